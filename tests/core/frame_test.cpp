// The frame of the exported calls: call-line formats, trace levels, the last-call record, the
// return point of nested calls and raised errors, and the worker checks.
#include "core/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "attached_fixture.h"
#include "support/case_names.h"

namespace kelvo::core::test {
namespace {

// ----- call-line formats -----
struct FormatCase {
  const char* name;
  std::function<std::string(line_kind)> format;  // the line for one argument, handle 7
  std::string call;                              // expected call line
  std::string out;                               // expected output line (before "(Out)")
};

template <class... Args>
std::string line_of(line_kind kind, const Args&... args) {
  call_line line;
  frame_detail::format_call(line, "cnc_x", 7, kind, args...);
  return std::string(line.view());
}

int16_t minus_two = -2;
uint16_t all_ones16 = 0xffff;
int32_t count32 = 123456;
const void* const p1234 = reinterpret_cast<const void*>(uintptr_t{0x1234});
std::string hex(const void* p) { return hex_pointer(p); }
// Wider than eight digits where pointers are (64-bit hosts); its low 32 bits elsewhere.
const uintptr_t wide_address = static_cast<uintptr_t>(UINT64_C(0x7ffe12345678));

std::vector<FormatCase> format_cases() {
  return {
      {"SignedByte", [](line_kind k) { return line_of(k, int8_t{-1}); }, "cnc_x(7 -1)", ""},
      {"UnsignedByte", [](line_kind k) { return line_of(k, uint8_t{200}); }, "cnc_x(7 200)", ""},
      {"Signed16SignExtended", [](line_kind k) { return line_of(k, int16_t{-32768}); },
       "cnc_x(7 -32768)", ""},
      {"Unsigned16", [](line_kind k) { return line_of(k, uint16_t{65535}); }, "cnc_x(7 65535)", ""},
      {"Signed32", [](line_kind k) { return line_of(k, int32_t{-100000}); }, "cnc_x(7 -100000)",
       ""},
      {"Unsigned32AsD", [](line_kind k) { return line_of(k, uint32_t{0xffffffff}); }, "cnc_x(7 -1)",
       ""},
      {"Pointer", [](line_kind k) { return line_of(k, p1234); }, "cnc_x(7 00001234H)", ""},
      {"NullPointer", [](line_kind k) { return line_of(k, static_cast<const int*>(nullptr)); },
       "cnc_x(7 00000000H)", ""},
      {"WidePointer",
       [](line_kind k) { return line_of(k, reinterpret_cast<const void*>(wide_address)); },
       sizeof(uintptr_t) > 4 ? "cnc_x(7 7FFE12345678H)" : "cnc_x(7 12345678H)", ""},
      {"Counted16", [](line_kind k) { return line_of(k, counted(&minus_two)); },
       "cnc_x(7 " + hex(&minus_two) + "(-2))", ""},
      {"CountedUnsigned16", [](line_kind k) { return line_of(k, counted(&all_ones16)); },
       "cnc_x(7 " + hex(&all_ones16) + "(65535))", ""},
      {"Counted32", [](line_kind k) { return line_of(k, counted(&count32)); },
       "cnc_x(7 " + hex(&count32) + "(123456))", ""},
      {"CountedNull",
       [](line_kind k) { return line_of(k, counted(static_cast<int32_t*>(nullptr))); },
       "cnc_x(7 00000000H(-1))", ""},
      {"Text", [](line_kind k) { return line_of(k, text("O1234 (A B)")); }, "cnc_x(7 O1234 (A B))",
       ""},
      {"NullText", [](line_kind k) { return line_of(k, text(nullptr)); }, "cnc_x(7 (null))", ""},
      {"ValueOnly", [](line_kind k) { return line_of(k, int16_t{1}, value_of(&count32)); },
       "cnc_x(7 1 123456)", ""},
      {"PointerThenValue", [](line_kind k) { return line_of(k, pointer_and_value(&count32)); },
       "cnc_x(7 " + hex(&count32) + " 123456)", ""},
      {"PointerAsNumber",
       [](line_kind k) {
         return line_of(k, pointer_as_number(reinterpret_cast<const void*>(wide_address)),
                        pointer_as_number(reinterpret_cast<const void*>(uintptr_t{0xfffffffe})));
       },
       "cnc_x(7 305419896 -2)", ""},
      {"Status", [](line_kind k) { return line_of(k, status(&minus_two)); },
       "cnc_x(7 " + hex(&minus_two) + ")", "cnc_x(7 " + hex(&minus_two) + "(-2))"},
      {"NullStatus",
       [](line_kind k) { return line_of(k, nullable(status(static_cast<int16_t*>(nullptr)))); },
       "cnc_x(7 00000000H)", "cnc_x(7 00000000H(-1))"},
      {"SpacedPointer", [](line_kind k) { return line_of(k, spaced_pointer(p1234), p1234); },
       "cnc_x(7  00001234H 00001234H)", ""},
      {"NoArguments", [](line_kind k) { return line_of(k); }, "cnc_x(7)", ""},
      {"Several",
       [](line_kind k) { return line_of(k, int16_t{-3}, uint16_t{4}, int32_t{5}, p1234); },
       "cnc_x(7 -3 4 5 00001234H)", ""},
  };
}

class CallLineFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CallLineFormat, ByArgumentType) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(c.format(line_kind::call), c.call);
  EXPECT_EQ(c.format(line_kind::out), c.out.empty() ? c.call : c.out);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CallLineFormat, ::testing::ValuesIn(format_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CallLineFormat, HandlePrintsUnsignedAndLongLinesAreCut) {
  call_line line;
  frame_detail::format_call(line, "cnc_x", 0xffff, line_kind::call);
  EXPECT_EQ(line.view(), "cnc_x(65535)");

  const std::string long_text(400, 'a');
  call_line cut;
  frame_detail::format_call(cut, "cnc_x", 1, line_kind::call, text(long_text.c_str()));
  EXPECT_EQ(cut.view().size(), call_line_limit);
  EXPECT_EQ(cut.view(), ("cnc_x(1 " + long_text).substr(0, call_line_limit));
  cut.add_text("(Out)");  // nothing goes past the limit
  EXPECT_EQ(cut.view().size(), call_line_limit);
}

// ----- exports built on the frame (for these tests only, not exported) -----
int16_t worker_result = 0;
int16_t test_rdparam(uint16_t h, int16_t number, int16_t axis, int16_t length, void* record) {
  return frame(
      "cnc_rdparam", h, [&] { return worker_result; }, number, axis, length, record);
}
int16_t test_rdnull(uint16_t h, int32_t* count, void* required, const char* name, void* optional) {
  return frame(
      "cnc_rdnull", h,
      [&] {
        ++worker_result;
        return int16_t{0};
      },
      counted(count), required, nullable(text(name)), nullable(optional));
}
int16_t test_rdcount(uint16_t h, int32_t* count) {
  return frame(
      "cnc_rdcount", h,
      [&] {
        *count = 9;
        return worker_result;
      },
      counted(count));
}
int16_t test_delete(uint16_t h, int16_t number) {
  return frame(
      {"cnc_delete", number}, h, [] { return int16_t{0}; }, number);
}
int16_t test_deleteo8(uint16_t h, int32_t number) {
  return frame(
      {"cnc_deleteo8", number}, h, [] { return int16_t{0}; }, number);
}
int16_t test_delrange(uint16_t h, int32_t first, int32_t last) {
  return frame(
      {"cnc_delrange", first}, h, [] { return int16_t{0}; }, first, last);
}
int16_t test_renameprog(uint16_t h, int32_t old_number, int32_t new_number) {
  return frame(
      {"cnc_renameprog", old_number}, h, [] { return int16_t{0}; }, old_number, new_number);
}

class FrameTest : public AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    worker_result = 0;
    h_ = open_handle();
    c_ = connection_of(h_);
  }
  void expect_record(const std::string& name, int16_t result, int32_t program) {
    EXPECT_STREQ(c_->last_call.name, name.c_str());
    EXPECT_EQ(c_->last_call.result, result);
    EXPECT_EQ(c_->last_call.program_number, program);
  }
  uint16_t h_ = 0;
  connection* c_ = nullptr;
};

struct LevelCase {
  uint16_t level;
  int16_t result;
  std::vector<std::string> lines;  // "call", "error", "out"
};

class FrameLevels : public FrameTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(FrameLevels, TraceLinesByLevel) {
  const LevelCase& lc = GetParam();
  set_trace_level(lc.level);
  worker_result = lc.result;
  c_->detail_words[0] = 11;
  c_->detail_words[1] = 22;
  int32_t count = 5;
  mark_trace();
  EXPECT_EQ(test_rdcount(h_, &count), lc.result);
  const std::string call = "cnc_rdcount(1 " + hex_pointer(&count) + "(5))";
  std::vector<std::string> expected;
  for (const std::string& kind : lc.lines) {
    if (kind == "call") expected.push_back(call);
    if (kind == "error") expected.push_back(call + " " + std::to_string(lc.result) + " 11 22");
    if (kind == "out") expected.push_back("cnc_rdcount(1 " + hex_pointer(&count) + "(9))(Out)");
  }
  EXPECT_EQ(trace_texts(), expected);
  expect_record("cnc_rdcount", lc.result, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameLevels,
                         ::testing::Values(LevelCase{4, 0, {"call", "out"}},
                                           LevelCase{3, 0, {"call"}}, LevelCase{2, 0, {}},
                                           LevelCase{1, 0, {}}, LevelCase{0, 0, {}},
                                           LevelCase{0, 13, {}}, LevelCase{1, 13, {"error"}},
                                           LevelCase{2, 13, {"error"}},
                                           LevelCase{3, 13, {"call", "error"}},
                                           LevelCase{4, 13, {"call", "error", "out"}}),
                         [](const auto& info) {
                           return "Level" + case_names::number(info.param.level) + "_Result" +
                                  case_names::number(info.param.result);
                         });

TEST_F(FrameTest, NullRequiredPointerAnswersTwoBeforeTheWorker) {
  set_trace_level(1);
  int32_t count = 4;
  char buffer[4];
  struct Case {
    int32_t* count;
    void* required;
    int16_t result;
  };
  for (const Case& k :
       {Case{&count, buffer, 0}, Case{nullptr, buffer, 2}, Case{&count, nullptr, 2}}) {
    worker_result = 0;
    mark_trace();
    EXPECT_EQ(test_rdnull(h_, k.count, k.required, nullptr, nullptr), k.result);
    EXPECT_EQ(worker_result, k.result == 0 ? 1 : 0);  // the worker ran only when nothing was null
    EXPECT_EQ(trace_texts().size(), k.result == 0 ? 0u : 1u);
    expect_record("cnc_rdnull", k.result, 0);
  }
  mark_trace();
  EXPECT_EQ(test_rdnull(h_, &count, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(trace_texts(), (std::vector<std::string>{"cnc_rdnull(1 " + hex_pointer(&count) +
                                                     "(4) 00000000H (null) 00000000H) 2"}));
}

TEST_F(FrameTest, BadHandleAndFailedLinkLeaveTheRecordAndTraceNothing) {
  set_trace_level(4);
  worker_result = 3;
  char record[8];
  EXPECT_EQ(test_rdparam(h_, 6712, 0, 8, record), 3);
  mark_trace();
  worker_result = 0;
  EXPECT_EQ(test_rdparam(h_ + 1, 1, 0, 8, record), -8);
  EXPECT_EQ(test_rdparam(0, 1, 0, 8, record), -8);
  board_->set_link_up(0, false);
  EXPECT_EQ(test_rdparam(h_, 1, 0, 8, record), -9);
  EXPECT_TRUE(trace_texts().empty());
  expect_record("cnc_rdparam", 3, 0);
  EXPECT_EQ(c_->return_point, nullptr);
}

struct ProgramCase {
  const char* name;
  std::function<int16_t(uint16_t)> call;
  int32_t program;
};

class FrameProgramNumbers : public FrameTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(FrameProgramNumbers, AreRecordedForTheDeletingAndRenamingCalls) {
  c_->last_call.program_number = 99;
  EXPECT_EQ(GetParam().call(h_), 0);
  expect_record(GetParam().name, 0, GetParam().program);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FrameProgramNumbers,
    ::testing::Values(
        ProgramCase{"cnc_delete", [](uint16_t h) { return test_delete(h, -1); }, -1},
        ProgramCase{"cnc_deleteo8", [](uint16_t h) { return test_deleteo8(h, 12345678); },
                    12345678},
        ProgramCase{"cnc_delrange", [](uint16_t h) { return test_delrange(h, 100, 200); }, 100},
        ProgramCase{"cnc_renameprog", [](uint16_t h) { return test_renameprog(h, 7, 8); }, 7},
        ProgramCase{"cnc_rdparam",
                    [](uint16_t h) {
                      char record[8];
                      return test_rdparam(h, 1, 0, 8, record);
                    },
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- exceptions other than a raised code -----
struct ThrowCase {
  const char* name;
  std::function<void()> raise;
};

class FrameExceptions : public FrameTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(FrameExceptions, AnswerMinusOneTracedAndRecordedAfterTheGuardsRan) {
  set_trace_level(1);
  int32_t count = 5;
  bool undone = false;
  mark_trace();
  const int16_t rc = frame(
      "cnc_rdcount", h_,
      [&]() -> int16_t {
        struct guard {
          bool& undone;
          ~guard() { undone = true; }
        } g{undone};
        count = 9;
        GetParam().raise();
        return 0;
      },
      counted(&count));
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(undone);
  EXPECT_EQ(c_->return_point, nullptr);
  // The error line shows the count as it was before the worker.
  EXPECT_EQ(trace_texts(),
            (std::vector<std::string>{"cnc_rdcount(1 " + hex_pointer(&count) + "(5)) -1"}));
  expect_record("cnc_rdcount", -1, 0);
}

INSTANTIATE_TEST_SUITE_P(Thrown, FrameExceptions,
                         ::testing::Values(ThrowCase{"BadAlloc", [] { throw std::bad_alloc(); }},
                                           ThrowCase{"RuntimeError",
                                                     [] { throw std::runtime_error("x"); }},
                                           ThrowCase{"NotAnException", [] { throw 42; }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameTest, ExceptionInAnInnerCallEndsOnlyThatCall) {
  set_trace_level(3);
  int16_t inner = 0;
  call_context* outer_point = nullptr;
  mark_trace();
  EXPECT_EQ(frame("cnc_outer", h_,
                  [&] {
                    outer_point = c_->return_point;
                    inner = frame("pmc_rdpmcrng", h_, []() -> int16_t { throw std::bad_alloc(); });
                    EXPECT_EQ(c_->return_point, outer_point);
                    return int16_t{0};
                  }),
            0);
  EXPECT_EQ(inner, -1);
  EXPECT_NE(outer_point, nullptr);
  EXPECT_EQ(c_->return_point, nullptr);
  EXPECT_EQ(trace_texts(),
            (std::vector<std::string>{"cnc_outer(1)", "pmc_rdpmcrng(1)", "pmc_rdpmcrng(1) -1"}));
  expect_record("cnc_outer", 0, 0);
}

// ----- nested calls and raised errors -----
int16_t inner_raise = 0;

int16_t test_inner(uint16_t h) {
  return frame("pmc_rdpmcrng", h, [] {
    if (inner_raise != 0) raise_error(inner_raise);
    return int16_t{0};
  });
}

TEST_F(FrameTest, RaisedErrorEndsTheInnerCallAndTheOuterReturnPointComesBack) {
  set_trace_level(4);
  std::vector<int16_t> inner_results;
  std::vector<bool> outer_point_back;
  auto outer = [&](int16_t outer_raise) {
    return frame("cnc_outer", h_, [&] {
      call_context* mine = c_->return_point;
      for (int16_t raise : {int16_t{-9}, int16_t{0}}) {
        inner_raise = raise;
        inner_results.push_back(test_inner(h_));
        outer_point_back.push_back(c_->return_point == mine && mine != nullptr);
      }
      if (outer_raise != 0) raise_error(outer_raise);
      return int16_t{0};
    });
  };

  mark_trace();
  EXPECT_EQ(outer(0), 0);
  EXPECT_EQ(inner_results, (std::vector<int16_t>{-9, 0}));
  EXPECT_EQ(outer_point_back, (std::vector<bool>{true, true}));
  EXPECT_EQ(c_->return_point, nullptr);
  expect_record("cnc_outer", 0, 0);
  // The raised inner call traced its call line only; the later one its own full frame.
  EXPECT_EQ(trace_texts(),
            (std::vector<std::string>{"cnc_outer(1)", "pmc_rdpmcrng(1)", "pmc_rdpmcrng(1)",
                                      "pmc_rdpmcrng(1)(Out)", "cnc_outer(1)(Out)"}));

  // A code raised later in the outer call ends it through its own return point, unrecorded.
  c_->last_call.result = 55;
  mark_trace();
  EXPECT_EQ(outer(-4), -4);
  EXPECT_EQ(c_->return_point, nullptr);
  EXPECT_EQ(c_->last_call.result, 0);  // written by the inner call that ended normally
  EXPECT_STREQ(c_->last_call.name, "pmc_rdpmcrng");
  EXPECT_EQ(trace_texts().size(), 4u);  // no error or output line of the outer call
}

TEST_F(FrameTest, InnerCallOnAnotherHandleGivesTheOuterItsConnectionBack) {
  const uint16_t other = open_handle(1);
  connection* during = nullptr;
  EXPECT_EQ(frame("cnc_outer", h_,
                  [&] {
                    test_inner(other);
                    during = current_connection();
                    return int16_t{0};
                  }),
            0);
  EXPECT_EQ(during, c_);
  EXPECT_STREQ(connection_of(other)->last_call.name, "pmc_rdpmcrng");
}

TEST_F(FrameTest, WorkerChecks) {
  c_->option_byte = 0;
  EXPECT_EQ(check_option_flag(), 6);
  EXPECT_EQ(check_call_entry(h_), 6);
  c_->option_byte = 1;
  EXPECT_EQ(check_call_entry(h_), 0);
  EXPECT_EQ(check_handle_and_link(h_ + 1), -8);
  EXPECT_EQ(check_link_after(5), 5);
  EXPECT_EQ(check_link_exit(5), 5);
  board_->set_link_up(0, false);
  EXPECT_EQ(check_call_entry(h_), -9);
  EXPECT_EQ(check_link_after(5), -9);
  EXPECT_EQ(check_link_entry(), -9);
}

}  // namespace
}  // namespace kelvo::core::test
