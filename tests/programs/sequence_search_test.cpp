// The sequence-number search: the line's number under the block-skip switches and comments,
// where the pointer goes, the CNC's own search, the state and pointer-write refusals, and the
// upload closed on every way out.
#include "programs/sequence_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/locks.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/machine_state_handlers.h"
#include "sim/presets.h"
#include "sim/program_state_data.h"
#include "sim/sequence_search_data.h"
#include "sim/upload_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

constexpr uint16_t pointer_request = 249;
constexpr uint16_t any_pointer_request = 233;
constexpr uint16_t own_search_request = 611;
constexpr uint32_t running = 1234;  // the mill preset's running program
constexpr uint16_t all_switches = 0x1ff;

// A kelvo-sim mill whose running program a test replaces, served with its handlers.
class SequenceSearchTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    server.reset();
    OpenTest::TearDown();
  }
  void program(const std::string& text) {
    sim::declare_running_program(machine, 1, running, text, 0);
  }
  void open() {
    const sim::CncImage cnc = machine.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }
  std::vector<sim::ReceivedRequest> pointer_writes() const {
    std::vector<sim::ReceivedRequest> all = server->log_of(pointer_request);
    for (const sim::ReceivedRequest& r : server->log_of(any_pointer_request)) all.push_back(r);
    return all;
  }
  // Nothing of the search stays open: no upload, no upload lock, and a new upload starts.
  void expect_upload_closed() {
    EXPECT_EQ(connection_of(h)->upload_active, 0);
    EXPECT_EQ(with_connection(h, [] { return core::held_count(core::upload_channel); }), 0);
    EXPECT_EQ(cnc_upstart(h, 1), 0);
    EXPECT_EQ(cnc_upend(h), 0);
  }

  sim::Machine machine = sim::make_machine(sim::Preset::mill);
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

// ----- the text search and where the pointer goes -----

const std::string sample = "O1234\nN10 G00 X0\n/N20 X1\nN30 X2\n%";

struct SearchCase {
  const char* name;
  std::string text;
  std::function<void(sim::Machine&)> arrange;
  int32_t number;
  int16_t expected;
  int32_t pointer_line;  // the line the pointer write carries (on 0)
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

void no_change(sim::Machine&) {}
void switch_1(sim::Machine& m) { sim::set_skip_switches(m, 1, 0x001); }
void every_switch(sim::Machine& m) {
  sim::set_skip_switches(m, 1, all_switches);
  sim::use_more_skip_switches(m, 1);
}
// Switches 2 to 9 on without parameter 9932 bit 6.
void more_without_parameter(sim::Machine& m) { sim::set_skip_switches(m, 1, 0x1fe); }

const std::string long_line = "G01" + std::string(594, 'X') + "N77";
const std::string wrapping = "O1234\n/0N5\n/12N6\nN99999999999\n%";

const SearchCase search_cases[] = {
    {"SwitchOffFindsTheSkippableLine", sample, no_change, 20, 0, 2},
    {"SwitchOnCutsAfterTheSlash", sample, switch_1, 20, 5, -1},
    {"SwitchOnKeepsUnskippedLines", sample, switch_1, 30, 0, 3},
    {"ZeroCodeNeverCuts", wrapping, every_switch, 5, 0, 1},
    {"CodeTwelveNeverCuts", wrapping, every_switch, 6, 0, 2},
    {"NoWrapOfElevenDigits", wrapping, every_switch, 1215752191, 5, -1},
    {"LastNOutsideComments", "O1234\nN5 (N7) N9\n%", no_change, 9, 0, 1},
    {"CommentedNIsNoNumber", "O1234\nN5 (N7) N9\n%", no_change, 7, 5, -1},
    {"NWithoutDigitsEndsTheNumber", "O1234\nN (N7)\nN3\n%", no_change, 7, 5, -1},
    {"SlashInCommentCutsNothing", "O1234\nG04 (1/2) N44\n%", switch_1, 44, 0, 1},
    {"SwitchTwoUnusedWithoutParameter", "O1234\n/2N40 X1\n%", more_without_parameter, 40, 0, 1},
    {"SwitchTwoInUse", "O1234\n/2N40 X1\n%",
     [](sim::Machine& m) {
       more_without_parameter(m);
       sim::use_more_skip_switches(m, 1);
     },
     40, 5, -1},
    {"TextBeforeTheCodeStays", "O1234\nN50 /1 N51\n%", switch_1, 50, 0, 1},
    {"NumberLine", "O1234 N8\nG00X1\n%", no_change, 8, 0, 0},
    {"LongLineScannedWhole", "O1234\nG00\n" + long_line + "\nM30\n%", no_change, 77, 0, 2},
    {"NotBeyondTheClosingPercent", "O1234\nN1\n%", no_change, 2, 5, -1},
    {"NegativeNeverMatches", "O1234\nN1\n%", no_change, -1, 5, -1},
};

class Searches : public SequenceSearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Searches, FindTheLineAndMoveThePointer) {
  const SearchCase& c = GetParam();
  program(c.text);
  c.arrange(machine);
  open();
  EXPECT_EQ(cnc_seqsrch2(h, c.number), c.expected);
  const std::vector<sim::ReceivedRequest> writes = pointer_writes();
  if (c.expected != 0) {
    EXPECT_TRUE(writes.empty());
  } else {
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].arguments[1], 2);
    EXPECT_EQ(writes[0].data_long(0), running);
    EXPECT_EQ(static_cast<int32_t>(writes[0].data_long(4)), c.pointer_line);
    // The CNC moved its pointer there: the pointer reads back as that block.
    int32_t number = 0, block = -1;
    EXPECT_EQ(cnc_rdactpt(h, &number, &block), 0);
    EXPECT_EQ(number, static_cast<int32_t>(running));
    EXPECT_EQ(block, c.pointer_line);
  }
  EXPECT_TRUE(server->log_of(own_search_request).empty());
  expect_upload_closed();
}

INSTANTIATE_TEST_SUITE_P(Texts, Searches, ::testing::ValuesIn(search_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceSearchTest, ThePointerShowsTheBlockFound) {
  program(sample);
  open();
  ASSERT_EQ(cnc_seqsrch2(h, 30), 0);
  char text[64] = {};
  int16_t length = sizeof text, blocks = 0;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, text), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)).substr(0, 6), "N30X2\n");
}

// ----- refusals and the CNC's own search -----

struct RefusalCase {
  const char* name;
  std::function<void(sim::Machine&)> arrange;
  int32_t number;
  int16_t expected;
  bool own_search;  // request 611 sent
  size_t pointer_writes;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase refusal_cases[] = {
    // The CNC's own search answers for itself: 3 for a number it cannot take, although the text
    // holds it.
    {"CncSearchesItself", [](sim::Machine& m) { sim::let_cnc_search(m, 1); }, 123456, 3, true, 0},
    {"CncSearchFinds", [](sim::Machine& m) { sim::let_cnc_search(m, 1); }, 20, 0, true, 0},
    {"NotInMemoryOperation",
     [](sim::Machine& m) { m.path(1).tables.push_back({.table = 28, .offset = 0, .bytes = {0}}); },
     10, 12, false, 0},
    {"PointerRefusedInMemoryOperation",
     [](sim::Machine& m) { m.answers[pointer_request] = sim::Answer::fail(12); }, 10, -7, false, 1},
    {"PointerStatusPassedOn",
     [](sim::Machine& m) { m.answers[pointer_request] = sim::Answer::fail(7); }, 10, 7, false, 1},
    // Without the G area the switches cannot be read: a line with a skip code fails.
    {"SwitchesUnreadable",
     [](sim::Machine& m) {
       std::erase_if(m.path(1).pmc_areas, [](const sim::PmcArea& a) { return a.letter == 'G'; });
       std::erase_if(m.path(1).pmc_bytes, [](const sim::PmcBytes& b) { return b.letter == 'G'; });
     },
     30, -6, false, 0},
};

class Refusals : public SequenceSearchTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AnswerAndCloseTheUpload) {
  const RefusalCase& c = GetParam();
  program(sample);
  c.arrange(machine);
  open();
  EXPECT_EQ(cnc_seqsrch2(h, c.number), c.expected);
  EXPECT_EQ(server->log_of(own_search_request).size(), c.own_search ? 1u : 0u);
  EXPECT_EQ(pointer_writes().size(), c.pointer_writes);
  expect_upload_closed();
}

INSTANTIATE_TEST_SUITE_P(States, Refusals, ::testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A CNC that leaves memory operation as it refuses the pointer: its 12 stands.
TEST_F(SequenceSearchTest, PointerRefusedAfterLeavingMemoryOperation) {
  program(sample);
  open();
  sim::BusMemory* mem = &board_->node(0);
  server->on(pointer_request, [mem](const sim::ReceivedRequest&) {
    const sim::DirectoryEntry e = sim::table_entry_in(*mem, 1, 28);
    sim::set_table_long_in(*mem, e, 0, sim::table_long_in(*mem, e, 0) & ~0xffu);
    return sim::Answer::fail(12);
  });
  EXPECT_EQ(cnc_seqsrch2(h, 30), 12);
  EXPECT_EQ(server->log_of(pointer_request).size(), 1u);
}

// A running program inside the unlocked protected range is sent by the CNC; a CNC that accepts
// the upload and never sends ends the search after the CNC time-out, the upload closed.
TEST_F(SequenceSearchTest, CncThatNeverSendsEndsTheSearch) {
  sim::set_upload_range(machine.path(1), {.low = 1000, .high = 1999, .value = 77});
  program(sample);
  open();
  server->on(sim::upload::request, [](const sim::ReceivedRequest&) { return sim::Answer::ok(); });
  EXPECT_EQ(cnc_seqsrch2(h, 20), 13);
  EXPECT_EQ(server->log_of(sim::upload::request).size(), 1u);
  EXPECT_TRUE(pointer_writes().empty());
  EXPECT_EQ(connection_of(h)->upload_active, 0);
  EXPECT_EQ(with_connection(h, [] { return core::held_count(core::upload_channel); }), 0);
}

// The CNC's records (256 bytes at most) split lines: a line of 600 characters spans three.
TEST_F(SequenceSearchTest, CncSendsTheProtectedProgram) {
  struct {
    std::string text;
    int32_t number;
    uint32_t line;
  } const cases[] = {{sample, 30, 3}, {"O1234\nG00\n" + long_line + "\nM30\n%", 77, 2}};
  for (const auto& c : cases) {
    machine = sim::make_machine(sim::Preset::mill);
    sim::set_upload_range(machine.path(1), {.low = 1000, .high = 1999, .value = 77});
    program(c.text);
    open();
    EXPECT_EQ(cnc_seqsrch2(h, c.number), 0) << c.number;
    EXPECT_EQ(server->log_of(sim::upload::request).size(), 1u);
    ASSERT_EQ(pointer_writes().size(), 1u);
    EXPECT_EQ(pointer_writes()[0].data_long(4), c.line);
    EXPECT_EQ(with_connection(h, [] { return core::held_count(core::upload_channel); }), 0);
    cnc_freelibhndl(h);
    server.reset();
  }
}

// The second path reads its switches in its own block of PMC numbers (G1044 of path 1's PMC).
TEST_F(SequenceSearchTest, SecondPathReadsItsOwnSwitches) {
  machine = sim::make_machine(sim::Preset::two_path);
  sim::declare_running_program(machine, 2, 3, "O0003\n/N20 X1\nN30\n%", 0);
  sim::set_skip_switches(machine, 2, 0x001);
  open();
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  EXPECT_EQ(cnc_seqsrch2(h, 20), 5);
  EXPECT_EQ(cnc_seqsrch2(h, 30), 0);
  ASSERT_EQ(server->log_of(any_pointer_request).size(), 1u);
  EXPECT_EQ(server->log_of(any_pointer_request)[0].ring_path, 2);
}

// ----- the line scan -----

struct ScanCase {
  const char* line;
  uint16_t mask;
  int64_t number;
};

TEST(SequenceLineScan, NumbersUnderTheMask) {
  const ScanCase cases[] = {
      {"N10 G00", 0, 10},
      {"/N20", 1, no_sequence_number},
      {"/N20", 2, 20},
      {"/3N20", 4, no_sequence_number},
      {"/9N20", 0x100, no_sequence_number},
      {"/10N20", 0x1ff, 20},
      {"N5/", 1, 5},
      {"N99999999999", 0, 99999999999},
      {"N999999999999999999999999", 0, sequence_number_cap},
      {"N5(N7", 0, 5},
      {"N5 N", 0, no_sequence_number},
      {"N1(/)N2", 1, 2},
      {"", 0, no_sequence_number},
  };
  for (const ScanCase& c : cases) {
    uint16_t mask = c.mask;
    int reads = 0;
    struct context_t {
      uint16_t* mask;
      int* reads;
    } context{&mask, &reads};
    sequence_line_scan scan(
        [](void* p, uint16_t& m) -> int16_t {
          auto* ctx = static_cast<context_t*>(p);
          m = *ctx->mask;
          ++*ctx->reads;
          return 0;
        },
        &context);
    for (const char* s = c.line; *s != 0; ++s) ASSERT_EQ(scan.add(*s), 0);
    EXPECT_EQ(scan.finish(), c.number) << c.line;
    EXPECT_LE(reads, 1) << c.line;
  }
}

TEST(SequenceLineScan, SwitchesFromTheSignalWord) {
  EXPECT_EQ(block_skip_mask(0xff01, true), 0x1ff);
  EXPECT_EQ(block_skip_mask(0xff01, false), 0x001);
  EXPECT_EQ(block_skip_mask(0x00fe, true), 0x000);  // G44 bits 1 to 7 are no switches
  EXPECT_EQ(block_skip_mask(0x0100, true), 0x002);
}

}  // namespace
}  // namespace kelvo::programs::test
