// The exports against the rows of the call tables: each export has its row's signature (checked
// at compile time), every required pointer that is null answers 2 before the worker runs (the
// board sees only the frame's link check, the CNC receives nothing) with the error line and the
// last-call record of any failing call, every pointer that may be null runs with null, and the
// call lines that the call descriptions give are the lines the exports trace.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/call_table.h"
#include "core/trace_log.h"
#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::core::test {
namespace {

constexpr std::size_t max_arguments = 16;
constexpr std::size_t buffer_size = 64 * 1024;  // room for every record and range of the calls

// The arguments after the handle: a pointer or a number each.
struct call_arguments {
  std::array<void*, max_arguments> pointers{};
  std::array<int32_t, max_arguments> numbers{};
};

template <class T>
T argument(const call_arguments& a, std::size_t i) {
  if constexpr (std::is_pointer_v<T>)
    return static_cast<T>(a.pointers[i]);
  else
    return static_cast<T>(a.numbers[i]);
}
template <class... A, std::size_t... I>
int16_t call_with(int16_t(KV_CALL* f)(uint16_t, A...), uint16_t h, const call_arguments& a,
                  std::index_sequence<I...>) {
  return f(h, argument<A>(a, I)...);
}
template <class... A>
int16_t call_with(int16_t(KV_CALL* f)(uint16_t, A...), uint16_t h, const call_arguments& a) {
  return call_with(f, h, a, std::index_sequence_for<A...>{});
}

struct call_row {
  const char* name;
  std::vector<arg_info> args;
  int16_t (*call)(uint16_t, const call_arguments&);  // null for the handle's open and free
};

#define KELVO_INFO(a) kind_info::KELVO_ARG_KIND a,
#define KELVO_CALL(file, name, worker, ...)                                                        \
  static_assert(                                                                                   \
      std::is_same_v<decltype(&name), int16_t(KV_CALL*)(KELVO_ROW_PARAMETERS_TYPES(__VA_ARGS__))>, \
      #name " is declared as its row says");                                                       \
  const call_row row_##name{                                                                       \
      #name,                                                                                       \
      {KELVO_PP_FOR_EACH(KELVO_INFO, __VA_ARGS__)},                                                \
      [](uint16_t h, const call_arguments& a) { return call_with(&name, h, a); }};
#define KELVO_ROW_PARAMETERS_TYPES(...) uint16_t KELVO_PP_FOR_EACH(KELVO_COMMA_TYPE, __VA_ARGS__)
#define KELVO_CALL_OWN KELVO_CALL
#define KELVO_CALL_PLAIN(file, name, worker, first, ...)                                        \
  static_assert(                                                                                \
      std::is_same_v<decltype(&name), int16_t(KV_CALL*)(KELVO_ARG_TYPE first KELVO_PP_FOR_EACH( \
                                          KELVO_COMMA_TYPE, __VA_ARGS__))>,                     \
      #name " is declared as its row says");
#define KELVO_CALL_LINE(name, line)
#define KELVO_CALL_OUT_LINE(name, line)
#include "core/calls.def"
#include "diagnosis/calls.def"
#include "ncdata/calls.def"
#include "pmc/calls.def"
#include "programs/calls.def"
#include "state/calls.def"
#undef KELVO_CALL
#undef KELVO_CALL_OWN
#undef KELVO_CALL_PLAIN
#undef KELVO_CALL_LINE
#undef KELVO_CALL_OUT_LINE

#define KELVO_CALL(file, name, worker, ...) &row_##name,
#define KELVO_CALL_OWN KELVO_CALL
#define KELVO_CALL_PLAIN(file, name, worker, ...)
#define KELVO_CALL_LINE(name, line)
#define KELVO_CALL_OUT_LINE(name, line)
const call_row* const rows[] = {
#include "core/calls.def"
#include "diagnosis/calls.def"
#include "ncdata/calls.def"
#include "pmc/calls.def"
#include "programs/calls.def"
#include "state/calls.def"
#undef KELVO_CALL
#undef KELVO_CALL_OWN
#undef KELVO_CALL_PLAIN
#undef KELVO_CALL_LINE
#undef KELVO_CALL_OUT_LINE
};

struct quoted_line {
  const call_row* row;
  const char* line;
};
#define KELVO_CALL(file, name, worker, ...)
#define KELVO_CALL_OWN(file, name, worker, ...)
#define KELVO_CALL_PLAIN(file, name, worker, ...)
#define KELVO_CALL_LINE(name, line) {&row_##name, line},
#define KELVO_CALL_OUT_LINE(name, line)
const quoted_line quoted_lines[] = {
#include "core/calls.def"
#include "diagnosis/calls.def"
#include "ncdata/calls.def"
#include "pmc/calls.def"
#include "programs/calls.def"
#include "state/calls.def"
#undef KELVO_CALL
#undef KELVO_CALL_OWN
#undef KELVO_CALL_PLAIN
#undef KELVO_CALL_LINE
#undef KELVO_CALL_OUT_LINE
};
// The output lines that are not the call line followed by "(Out)".
#define KELVO_CALL(file, name, worker, ...)
#define KELVO_CALL_OWN(file, name, worker, ...)
#define KELVO_CALL_PLAIN(file, name, worker, ...)
#define KELVO_CALL_LINE(name, line)
#define KELVO_CALL_OUT_LINE(name, line) {&row_##name, line},
const quoted_line quoted_out_lines[] = {
#include "core/calls.def"
#include "diagnosis/calls.def"
#include "ncdata/calls.def"
#include "pmc/calls.def"
#include "programs/calls.def"
#include "state/calls.def"
#undef KELVO_CALL
#undef KELVO_CALL_OWN
#undef KELVO_CALL_PLAIN
#undef KELVO_CALL_LINE
#undef KELVO_CALL_OUT_LINE
};
#undef KELVO_INFO
#undef KELVO_ROW_PARAMETERS_TYPES

bool is_pointer(arg_form f) { return f != arg_form::number; }

// Buffers for every pointer of a call, zero-filled (an empty text), and numbers of 1.
struct call_buffers {
  call_buffers() {
    for (std::size_t i = 0; i < max_arguments; ++i) {
      arguments.pointers[i] = blocks[i].data();
      arguments.numbers[i] = 1;
    }
  }
  bool untouched() const {
    for (const auto& b : blocks)
      for (uint8_t byte : b)
        if (byte != 0) return false;
    return true;
  }
  std::vector<std::vector<uint8_t>> blocks{max_arguments, std::vector<uint8_t>(buffer_size)};
  call_arguments arguments;
};

struct null_case {
  const call_row* row;
  std::size_t index;  // the argument that is null
};

std::vector<null_case> null_cases(bool may_be_null) {
  std::vector<null_case> cases;
  for (const call_row* row : rows)
    for (std::size_t i = 0; i < row->args.size(); ++i)
      if (is_pointer(row->args[i].form) && row->args[i].may_be_null == may_be_null)
        cases.push_back({row, i});
  return cases;
}

std::string case_name(const null_case& k) {
  return std::string(k.row->name) + "_" + std::to_string(k.index + 1);
}

// Every family's data and handlers, as kelvo-sim serves its mill.
class ExportTest : public ncdata::test::NcdataTest {
 protected:
  void SetUp() override {
    NcdataTest::SetUp();
    open_preset(sim::Preset::mill);
    c_ = connection_of(handle);
    // What the frame's link check alone costs on the board: a call whose worker reads nothing.
    kv_detail_error detail{};
    const uint64_t before = board_->transfers();
    ASSERT_EQ(cnc_getdtailerr(handle, &detail), 0);
    link_check_transfers_ = board_->transfers() - before;
    server->clear_log();
  }
  void TearDown() override {
    // A start row leaves its transfer open, holding the download lock: end it.
    if (c_ != nullptr && c_->download_active != 0) cnc_dwnend(handle);
    NcdataTest::TearDown();
  }
  connection* c_ = nullptr;
  uint64_t link_check_transfers_ = 0;
};

class RequiredNull : public ExportTest, public ::testing::WithParamInterface<null_case> {};

TEST_P(RequiredNull, AnswersTwoBeforeTheWorker) {
  const null_case& k = GetParam();
  set_trace_level(1);
  c_->detail_words[0] = 11;
  c_->detail_words[1] = 22;
  auto buffers = std::make_unique<call_buffers>();
  buffers->arguments.pointers[k.index] = nullptr;
  mark_trace();
  const uint64_t before = board_->transfers();
  EXPECT_EQ(k.row->call(handle, buffers->arguments), 2);
  EXPECT_EQ(board_->transfers() - before, link_check_transfers_);
  EXPECT_TRUE(server->log().empty());
  EXPECT_TRUE(buffers->untouched());
  EXPECT_EQ(c_->detail_words[0], 11);
  EXPECT_EQ(c_->detail_words[1], 22);
  const std::vector<std::string> lines = trace_texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(std::string(k.row->name) + "(", 0), 0u) << lines[0];
  const arg_form form = k.row->args[k.index].form;
  if (form == arg_form::pointer || form == arg_form::counted) {
    EXPECT_NE(lines[0].find("00000000H"), std::string::npos) << lines[0];
  }
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " 2") << lines[0];
  EXPECT_STREQ(c_->last_call.name, k.row->name);
  EXPECT_EQ(c_->last_call.result, 2);
}

INSTANTIATE_TEST_SUITE_P(Exports, RequiredNull, ::testing::ValuesIn(null_cases(false)),
                         [](const auto& info) { return case_name(info.param); });

class MayBeNull : public ExportTest, public ::testing::WithParamInterface<null_case> {};

TEST_P(MayBeNull, Runs) {
  const null_case& k = GetParam();
  set_trace_level(4);
  auto buffers = std::make_unique<call_buffers>();
  buffers->arguments.pointers[k.index] = nullptr;
  mark_trace();
  k.row->call(handle, buffers->arguments);
  EXPECT_STREQ(c_->last_call.name, k.row->name);
  ASSERT_FALSE(trace_texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Exports, MayBeNull, ::testing::ValuesIn(null_cases(true)),
                         [](const auto& info) { return case_name(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MayBeNull);

// A call line as its description gives it, as a pattern of the traced text.
std::string line_pattern(const std::string& line) {
  std::string pattern;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "%d") == 0) {
      pattern += "-?[0-9]+";
      ++i;
    } else if (line.compare(i, 5, "%08XH") == 0) {
      pattern += "[0-9A-F]{8,}H";
      i += 4;
    } else if (line.compare(i, 2, "%s") == 0) {
      pattern += ".*";
      ++i;
    } else {
      if (std::strchr(R"(\^$.|?*+()[]{})", line[i]) != nullptr) pattern += '\\';
      pattern += line[i];
    }
  }
  return pattern;
}

class QuotedLine : public ExportTest, public ::testing::WithParamInterface<quoted_line> {};

TEST_P(QuotedLine, IsTheTracedCallLineAndOutputLine) {
  const quoted_line& k = GetParam();
  set_trace_level(4);
  auto buffers = std::make_unique<call_buffers>();
  mark_trace();
  const int16_t result = k.row->call(handle, buffers->arguments);
  const std::vector<std::string> lines = trace_texts();
  ASSERT_GE(lines.size(), 2u);
  const std::string call = line_pattern(k.line);
  EXPECT_TRUE(std::regex_match(lines.front(), std::regex(call)))
      << lines.front() << " ~ " << k.line;
  std::string out = call + "\\(Out\\)";
  for (const quoted_line& o : quoted_out_lines)
    if (o.row == k.row) out = line_pattern(o.line);
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(out)))
      << lines.back() << " ~ " << k.line << " (result " << result << ")";
}

INSTANTIATE_TEST_SUITE_P(Exports, QuotedLine, ::testing::ValuesIn(quoted_lines),
                         [](const auto& info) { return std::string(info.param.row->name); });

// The line patterns themselves: a line of another argument kind does not match.
TEST(LinePattern, TellsTheArgumentKindsApart) {
  const std::regex p(line_pattern("cnc_x(%d %d %08XH(%d) %08XH)"));
  EXPECT_TRUE(std::regex_match("cnc_x(1 -2 0000ABCDH(3) 00000000H)", p));
  EXPECT_FALSE(std::regex_match("cnc_x(1 -2 0000ABCDH 00000000H)", p));
  EXPECT_FALSE(std::regex_match("cnc_x(1 -2 0000ABCDH(3) 0)", p));
  EXPECT_FALSE(std::regex_match("cnc_x(1 -2 3 00000000H)", p));
}

}  // namespace
}  // namespace kelvo::core::test
