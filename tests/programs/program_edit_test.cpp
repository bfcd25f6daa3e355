// Program delete, rename and selection against a simulated CNC: the request records the CNC
// receives, the statuses passed on, the checks that send nothing, and a round trip through
// program memory as the library's program readers see it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/program_memory.h"
#include "core/ring_records.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/program_edit_handlers.h"
#include "sim/program_store.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

using Bytes = std::vector<uint8_t>;

class ProgramEditTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    store.reset();
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Writes the CNC (4- or 8-digit mode, option byte, programs) and opens; with `edits` the
  // CNC carries the requests out on its program memory, else every request is answered 0.
  void open(bool eight_digit, bool option = true, bool edits = false) {
    sim::ParamBuilder params(cnc, 1);
    params.add({.number = 9968, .type = 0, .values = {option ? 1 : 0}});
    if (eight_digit) params.add({.number = 9964, .type = 0, .values = {0x40}});
    params.build();
    sim::ProgramBuilder memory(cnc, 1);
    memory.eight_digit(eight_digit).slots(16).memory_chunks(64);
    for (const auto& [number, text] : programs) memory.add(number, text);
    memory.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    if (edits) store = sim::install_program_edit_handlers(*server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  // The records of every request of the code, as the CNC took them.
  std::vector<Bytes> records(uint16_t code) const {
    std::vector<Bytes> out;
    for (const sim::ReceivedRequest& r : server->log_of(code)) out.push_back(r.record);
    return out;
  }
  uint16_t detail_number() {
    kv_detail_error d{};
    EXPECT_EQ(cnc_getdtailerr(h, &d), 0);
    return static_cast<uint16_t>(d.number);
  }
  // The program numbers of program memory, as the library's directory reader lists them.
  std::vector<uint32_t> listed() {
    return with_connection(h, [] {
      std::vector<uint32_t> numbers(64);
      numbers.resize(core::list_program_numbers(numbers.data(), 64));
      return numbers;
    });
  }

  sim::CncImage cnc = sim::CncImage::mill();
  std::vector<std::pair<uint32_t, std::string>> programs;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::ProgramEditCnc> store;
  uint16_t h = 0;
};

// Little-endian record pieces.
Bytes u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes u32(uint32_t v) {
  Bytes b = u16(static_cast<uint16_t>(v));
  const Bytes high = u16(static_cast<uint16_t>(v >> 16));
  b.insert(b.end(), high.begin(), high.end());
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// {code, path 1, data length, 0, 0}: the 10 bytes the longer records begin with.
Bytes head(uint16_t code, uint16_t length) {
  return cat({u16(code), u16(1), u16(length), u16(0), u16(0)});
}
Bytes form12(uint32_t number, uint8_t kind) {
  return cat({head(10, 5), {kind, 0}, u32(number), {0}});
}

struct RequestCase {
  const char* name;
  bool eight_digit;
  std::function<int16_t(uint16_t)> call;
  int16_t result;
  uint16_t code;
  std::vector<Bytes> sent;  // the records the CNC received, in order
  int32_t recorded;         // the program number in the last-call record
};

class RequestTest : public ProgramEditTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, SendsTheRecordOrNothing) {
  const RequestCase& c = GetParam();
  open(c.eight_digit);
  EXPECT_EQ(c.call(h), c.result);
  EXPECT_EQ(records(c.code), c.sent);
  EXPECT_EQ(connection_of(h)->last_call.program_number, c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RequestTest,
    ::testing::Values(
        RequestCase{"DeleteAll",
                    false,
                    [](uint16_t h) { return cnc_delall(h); },
                    0,
                    11,
                    {cat({u16(11), u16(1), u16(0)})},
                    0},
        RequestCase{"Delete4Digit",
                    false,
                    [](uint16_t h) { return cnc_delete(h, 12); },
                    0,
                    12,
                    {cat({head(12, 2), u16(12)})},
                    12},
        RequestCase{"DeleteUnsigned",
                    false,
                    [](uint16_t h) { return cnc_delete(h, 65535); },
                    0,
                    12,
                    {cat({head(12, 2), u16(65535)})},
                    65535},
        RequestCase{"DeleteZero",
                    false,
                    [](uint16_t h) { return cnc_delete(h, 0); },
                    0,
                    12,
                    {cat({head(12, 2), u16(0)})},
                    0},
        RequestCase{
            "DeleteIn8DigitMode", true, [](uint16_t h) { return cnc_delete(h, 1); }, 1, 12, {}, 1},
        RequestCase{"DeleteO84Digit",
                    false,
                    [](uint16_t h) { return cnc_deleteo8(h, 12); },
                    0,
                    12,
                    {cat({head(12, 2), u16(12)})},
                    12},
        RequestCase{"DeleteO8Highest4Digit",
                    false,
                    [](uint16_t h) { return cnc_deleteo8(h, 65535); },
                    0,
                    12,
                    {cat({head(12, 2), u16(65535)})},
                    65535},
        // Cut to 16 bits, 65537 would delete program 1.
        RequestCase{"DeleteO8Beyond16Bits",
                    false,
                    [](uint16_t h) { return cnc_deleteo8(h, 65537); },
                    5,
                    12,
                    {},
                    65537},
        RequestCase{"DeleteO8Negative4Digit",
                    false,
                    [](uint16_t h) { return cnc_deleteo8(h, -1); },
                    5,
                    12,
                    {},
                    -1},
        RequestCase{"DeleteO88Digit",
                    true,
                    [](uint16_t h) { return cnc_deleteo8(h, 12345678); },
                    0,
                    12,
                    {cat({head(12, 4), u32(12345678)})},
                    12345678},
        RequestCase{"DeleteRange",
                    false,
                    [](uint16_t h) { return cnc_delrange(h, 5, 900); },
                    0,
                    347,
                    {cat({head(347, 8), u16(0), u32(5), u32(900)})},
                    5},
        RequestCase{"DeleteRangeFirstAboveLast",
                    false,
                    [](uint16_t h) { return cnc_delrange(h, 900, 5); },
                    0,
                    347,
                    {cat({head(347, 8), u16(0), u32(900), u32(5)})},
                    900},
        RequestCase{"DeleteRangeNegativeFirst",
                    false,
                    [](uint16_t h) { return cnc_delrange(h, -1, 5); },
                    3,
                    347,
                    {},
                    -1},
        RequestCase{"DeleteRangeNegativeLast",
                    false,
                    [](uint16_t h) { return cnc_delrange(h, 1, -5); },
                    3,
                    347,
                    {},
                    1},
        RequestCase{"Rename",
                    true,
                    [](uint16_t h) { return cnc_renameprog(h, 12345678, 2); },
                    0,
                    234,
                    {cat({head(234, 8), u16(0), u32(12345678), u32(2)})},
                    12345678},
        RequestCase{"SearchAcceptedInForm1",
                    false,
                    [](uint16_t h) { return cnc_search(h, 7); },
                    0,
                    10,
                    {form12(7, 2)},
                    0},
        RequestCase{
            "SearchNegative", false, [](uint16_t h) { return cnc_search(h, -1); }, 5, 10, {}, 0},
        RequestCase{"SearchO8Above4Digit",
                    false,
                    [](uint16_t h) { return cnc_searcho8(h, 40000); },
                    5,
                    10,
                    {},
                    0},
        RequestCase{"SearchO8Highest4Digit",
                    false,
                    [](uint16_t h) { return cnc_searcho8(h, 32767); },
                    0,
                    10,
                    {form12(32767, 2)},
                    0},
        RequestCase{"SearchO88Digit",
                    true,
                    [](uint16_t h) { return cnc_searcho8(h, 40000); },
                    0,
                    10,
                    {form12(40000, 2)},
                    0},
        RequestCase{"SearchO8Negative8Digit",
                    true,
                    [](uint16_t h) { return cnc_searcho8(h, -1); },
                    5,
                    10,
                    {},
                    0},
        RequestCase{"Rewind",
                    false,
                    [](uint16_t h) { return cnc_rewind(h); },
                    0,
                    612,
                    {cat({u16(612), u16(1), u16(0)})},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// The forms of the selection, tried in order until the CNC accepts one.
struct FormCase {
  const char* name;
  bool eight_digit;
  std::vector<sim::Answer> answers;
  int16_t result;
  std::vector<Bytes> sent;
};

class FormTest : public ProgramEditTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormTest, TriesTheFormsInOrder) {
  const FormCase& c = GetParam();
  open(c.eight_digit);
  server->script(10, c.answers);
  EXPECT_EQ(cnc_searcho8(h, 321), c.result);
  EXPECT_EQ(records(10), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Search, FormTest,
    ::testing::Values(FormCase{"Form2",
                               false,
                               {sim::Answer::fail(5), sim::Answer::ok()},
                               0,
                               {form12(321, 2), form12(321, 1)}},
                      FormCase{"Form3",
                               false,
                               {sim::Answer::fail(5), sim::Answer::fail(5), sim::Answer::ok()},
                               0,
                               {form12(321, 2), form12(321, 1), cat({head(10, 2), u16(321)})}},
                      FormCase{"Form3Wide",
                               true,
                               {sim::Answer::fail(5), sim::Answer::fail(5), sim::Answer::ok()},
                               0,
                               {form12(321, 2), form12(321, 1), cat({head(10, 4), u32(321)})}},
                      FormCase{"AllRefusedAnswersTheLast",
                               false,
                               {sim::Answer::fail(5), sim::Answer::fail(3), sim::Answer::fail(7)},
                               7,
                               {form12(321, 2), form12(321, 1), cat({head(10, 2), u16(321)})}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramEditTest, SearchRefusedWhileTheCncCannotSelect) {
  for (const uint8_t flags : {uint8_t{0x10}, uint8_t{0xff}, uint8_t{0xef}}) {
    SCOPED_TRACE(flags);
    cnc.path(1).table(139, {flags, 0, 0, 0});
    open(false);
    const int16_t expected = (flags & 0x10) != 0 ? -1 : 0;
    EXPECT_EQ(cnc_search(h, 1), expected);
    EXPECT_EQ(cnc_searcho8(h, 1), expected);
    EXPECT_EQ(records(10).size(), expected == 0 ? 2u : 0u);
    cnc_freelibhndl(h);
    h = 0;
  }
}

struct RenameCase {
  const char* name;
  sim::Answer answer;
  int16_t result;
  uint16_t detail;
};

class RenameTest : public ProgramEditTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameTest, PassesTheRefusalOn) {
  const RenameCase& c = GetParam();
  open(false);
  server->answer(234, c.answer);
  EXPECT_EQ(cnc_renameprog(h, 1, 2), c.result);
  EXPECT_EQ(detail_number(), c.detail);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RenameTest,
    ::testing::Values(RenameCase{"WithDetail", sim::Answer::fail(5, {7, 0}), 5, 7},
                      RenameCase{"WithoutDetail", sim::Answer::fail(5), 2, 0},
                      RenameCase{"DetailLength1", sim::Answer::fail(5, {7}), 2, 0},
                      RenameCase{"DetailLength4", sim::Answer::fail(5, {7, 0, 1, 0}), 2, 0},
                      RenameCase{"OtherStatusWithDetail", sim::Answer::fail(3, {9, 1}), 3, 0x109}),
    [](const auto& info) { return std::string(info.param.name); });

// Entry refusals that send nothing: the option missing, and the request lock already held by
// the calling thread.
struct RefusalCase {
  const char* name;
  std::function<int16_t(uint16_t)> call;
  uint16_t code;
  int16_t without_option;
  int16_t lock_held;
};

class RefusalTest : public ProgramEditTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, SendsNothing) {
  const RefusalCase& c = GetParam();
  open(false, false);
  EXPECT_EQ(c.call(h), c.without_option);
  cnc_freelibhndl(h);
  h = 0;
  cnc = sim::CncImage::mill();
  open(false);
  ASSERT_EQ(with_connection(h, [] { return core::take_lock(core::request_channel); }), 0);
  EXPECT_EQ(c.call(h), c.lock_held);
  with_connection(h, [] { core::give_lock(core::request_channel); });
  EXPECT_TRUE(server->log_of(c.code).empty());
  EXPECT_EQ(c.call(h), 0) << "the lock was given back";
}

INSTANTIATE_TEST_SUITE_P(
    Entry, RefusalTest,
    ::testing::Values(
        RefusalCase{"DeleteAll", [](uint16_t h) { return cnc_delall(h); }, 11, 6, -6},
        RefusalCase{"Delete", [](uint16_t h) { return cnc_delete(h, 3); }, 12, 6, -6},
        RefusalCase{"DeleteO8", [](uint16_t h) { return cnc_deleteo8(h, 3); }, 12, 6, -6},
        RefusalCase{"DeleteRange", [](uint16_t h) { return cnc_delrange(h, 1, 2); }, 347, 6, -6},
        RefusalCase{"Rename", [](uint16_t h) { return cnc_renameprog(h, 1, 2); }, 234, 6, -1},
        RefusalCase{"Search", [](uint16_t h) { return cnc_search(h, 1); }, 10, 6, -6},
        RefusalCase{"Rewind", [](uint16_t h) { return cnc_rewind(h); }, 612, 6, -6}),
    [](const auto& info) { return std::string(info.param.name); });

// Busy (status 25): the run engine answers -1, the range delete passes it on.
TEST_F(ProgramEditTest, BusyStatusAsEachEngineReportsIt) {
  open(false);
  for (const uint16_t code : {11, 12, 347, 612}) server->answer(code, sim::Answer::busy());
  EXPECT_EQ(cnc_delall(h), -1);
  EXPECT_EQ(cnc_deleteo8(h, 4), -1);
  EXPECT_EQ(cnc_rewind(h), -1);
  EXPECT_EQ(cnc_delrange(h, 1, 2), 25);
}

// Round trips through program memory as the CNC changes it and the library's program readers
// see it afterwards.
struct RoundTripCase {
  const char* name;
  bool eight_digit;
  std::function<int16_t(uint16_t)> call;
  int16_t result;
  std::vector<uint32_t> left;  // the numbers the directory lists afterwards
};

class RoundTripTest : public ProgramEditTest,
                      public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, ProgramMemoryAsTheLibraryReadsIt) {
  const RoundTripCase& c = GetParam();
  programs = {{1, "O1\nG00X1\n%"}, {7, "O7\nG01Y2\n%"}, {65537, "O65537\nM30\n%"}};
  if (!c.eight_digit) programs.pop_back();
  open(c.eight_digit, true, true);
  EXPECT_EQ(c.call(h), c.result);
  EXPECT_EQ(listed(), c.left);
  for (const uint32_t n : c.left) {
    EXPECT_NE(with_connection(h, [n] { return core::find_program_current(n); }), 0) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memory, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"DeleteOne", false, [](uint16_t h) { return cnc_delete(h, 7); }, 0, {1}},
        RoundTripCase{
            "DeleteAbsent", false, [](uint16_t h) { return cnc_delete(h, 8); }, 5, {1, 7}},
        // Cut to 16 bits, this would have deleted program 1.
        RoundTripCase{"DeleteO8Beyond16Bits",
                      false,
                      [](uint16_t h) { return cnc_deleteo8(h, 65537); },
                      5,
                      {1, 7}},
        RoundTripCase{
            "DeleteO8Wide", true, [](uint16_t h) { return cnc_deleteo8(h, 65537); }, 0, {1, 7}},
        RoundTripCase{"DeleteAll", false, [](uint16_t h) { return cnc_delall(h); }, 0, {}},
        RoundTripCase{
            "DeleteRange", true, [](uint16_t h) { return cnc_delrange(h, 2, 70000); }, 0, {1}},
        RoundTripCase{
            "DeleteEmptyRange", false, [](uint16_t h) { return cnc_delrange(h, 9, 2); }, 5, {1, 7}},
        RoundTripCase{
            "Rename", false, [](uint16_t h) { return cnc_renameprog(h, 7, 9); }, 0, {1, 9}},
        RoundTripCase{"RenameOntoATakenNumber",
                      false,
                      [](uint16_t h) { return cnc_renameprog(h, 7, 1); },
                      5,
                      {1, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramEditTest, RenamedProgramAnswersUnderItsNewNumber) {
  programs = {{1, "O1\nG00X1\n%"}, {7, "O7\nG01Y2\n%"}};
  open(false, true, true);
  ASSERT_EQ(cnc_renameprog(h, 7, 9), 0);
  EXPECT_EQ(cnc_search(h, 7), 5) << "nothing under the old number";
  EXPECT_EQ(cnc_search(h, 9), 0);
  kv_program_numbers_o8 numbers{};
  ASSERT_EQ(cnc_rdprgnumo8(h, &numbers), 0);
  EXPECT_EQ(numbers.main, 9);
  EXPECT_EQ(store->selected(), 9u);
  EXPECT_EQ(cnc_renameprog(h, 7, 10), 5);
  EXPECT_EQ(detail_number(), sim::program_edit::no_such_program);
  EXPECT_EQ(sim::ProgramStore(board_->node(0), 1).text(9), "O7\nG01Y2\n%");
}

TEST_F(ProgramEditTest, SelectionFallsBackToTheFormTheCncAccepts) {
  programs = {{7, "O7\n%"}};
  open(true, true, true);
  store->set_options({.accepted_forms = {3}});
  EXPECT_EQ(cnc_searcho8(h, 7), 0);
  EXPECT_EQ(records(10).size(), 3u);
  EXPECT_EQ(store->selected(), 7u);
  store->set_options({.accepted_forms = {}});
  EXPECT_EQ(cnc_searcho8(h, 7), 5);
}

}  // namespace
}  // namespace kelvo::programs::test
