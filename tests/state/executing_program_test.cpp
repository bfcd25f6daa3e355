// The executing program and the execution pointer: program numbers, the pointer kind by run
// mode and flags, block counts over program memory, the snapshots, the text of the executing
// block, the per-node caches of protected programs and the pointer write.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/connection.h"
#include "kelvo32.h"
#include "sim/program_builder.h"
#include "sim/program_state_data.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

constexpr uint32_t running = 1234;
const std::string program_text = "O1234\nL1\nL2\nL3\nL4\nL5\n%";

class ProgramTest : public StateTest {
 public:
  // The program in memory, running in memory operation with the pointer at line `line` and the
  // next block at line + 1.
  sim::RunningProgram run_at(uint32_t line, const std::string& text = program_text) {
    sim::ProgramBuilder programs(cnc);
    programs.add(running, text).build();
    first_chunk = programs.first_chunk(running);
    encoder = [programs](const std::string& s) { return programs.encode(s).size(); };
    sim::RunningProgram run;
    run.number = run.main = running;
    run.reference = first_chunk;
    run.position = position_of(text, line);
    run.next_position = position_of(text, line + 1);
    return run;
  }
  // The position of the start of a line.
  uint32_t position_of(const std::string& text, uint32_t line) {
    size_t at = 0;
    for (uint32_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return static_cast<uint32_t>(encoder(text.substr(0, at)));
  }
  // Pairs 2 and 3 (run mode 0) at lines of their own.
  void pairs_at(uint32_t pair2_line, uint32_t pair3_line) {
    cnc.path(1).table_long(158, 0, position_of(program_text, pair2_line));
    cnc.path(1).table_long(161, 0, position_of(program_text, pair3_line));
  }

  uint16_t first_chunk = 0;
  std::function<size_t(const std::string&)> encoder;
};

// ----- program numbers -----

TEST_F(ProgramTest, ProgramNumbers) {
  sim::RunningProgram run = run_at(2);
  run.main = 100;
  sim::set_running_program(cnc, 1, run);
  open();
  kv_program_numbers n;
  std::memset(&n, 0xaa, sizeof n);
  ASSERT_EQ(cnc_rdprgnum(h, &n), 0);
  EXPECT_EQ(n.running, 1234);
  EXPECT_EQ(n.main, 100);
  EXPECT_EQ(n.unused[0], 0xaa);
  kv_exec_program_name name{};
  ASSERT_EQ(cnc_exeprgname(h, &name), 0);
  EXPECT_STREQ(name.name, "O1234");
  EXPECT_EQ(name.number, 1234);
}

TEST_F(ProgramTest, ExecLocationsAreTheDirectoryEntriesOfThePointerTables) {
  cnc.path(1).empty_table(14, 4).empty_table(315, 6);
  open();
  kv_program_numbers n;
  ASSERT_EQ(cnc_rdprgnum(h, &n), 0);  // the handle's connection is the thread's current one
  uint8_t record[exec_locations_size];
  std::memset(record, 0xaa, sizeof record);
  copy_exec_locations(record);
  for (const auto& [offset, table] : {std::pair{0u, 12}, {8u, 14}, {176u, 315}}) {
    const sim::DirectoryEntry e = sim::table_entry_in(mem(), 1, static_cast<uint16_t>(table));
    uint16_t size = 0;
    uint32_t address = 0;
    std::memcpy(&size, record + offset, 2);
    std::memcpy(&address, record + offset + 4, 4);
    EXPECT_EQ(size, e.size) << "table " << table;
    EXPECT_EQ(address, e.address) << "table " << table;
  }
}

TEST_F(ProgramTest, EightDigitNumbers) {
  sim::ProgramBuilder programs(cnc);
  programs.eight_digit().add(12345678, "O12345678\nL1\n%").build();
  sim::RunningProgram run;
  run.number = 12345678;
  run.main = 23456789;
  run.eight_digit = true;
  sim::set_running_program(cnc, 1, run);
  byte_param(9964, 0x40);
  open();
  kv_program_numbers n{};
  EXPECT_EQ(cnc_rdprgnum(h, &n), 1);
  kv_program_numbers_o8 o8{};
  ASSERT_EQ(cnc_rdprgnumo8(h, &o8), 0);
  EXPECT_EQ(o8.running, 12345678);
  EXPECT_EQ(o8.main, 23456789);
}

TEST_F(ProgramTest, RunningNumberFromThePointerInRunModeThree) {
  sim::RunningProgram run = run_at(2);
  run.number = run.main = 55;  // table 12 differs from the program the pointer names
  run.run_mode = 3;
  sim::set_running_program(cnc, 1, run);
  open();
  kv_program_numbers_o8 n{};
  ASSERT_EQ(cnc_rdprgnumo8(h, &n), 0);
  EXPECT_EQ(n.running, 1234);
  EXPECT_EQ(n.main, 55);
  // No program at the pointer: 0.
  cnc.path(1).table_word(154, 0, 0xfff0);
  install(cnc);
  ASSERT_EQ(cnc_rdprgnumo8(h, &n), 0);
  EXPECT_EQ(n.running, 0);
}

TEST_F(ProgramTest, ProgramNumberTablesTooShort) {
  sim::set_running_program(cnc, 1, run_at(1));
  cnc.path(1).entry(13, 1, 0, cnc.path(1).table_address(13));
  open();
  kv_program_numbers_o8 n{};
  EXPECT_EQ(cnc_rdprgnumo8(h, &n), -3);
}

// ----- pointer kind by run mode and flags -----

struct KindCase {
  const char* name;
  uint8_t run_mode;
  uint8_t t139;
  uint8_t t153;
  uint8_t p9922;
  int16_t result;
  int32_t current_block;  // program 1234 in both records
  int32_t next_block;
};

class PointerKinds : public ProgramTest, public ::testing::WithParamInterface<KindCase> {};

// Pair 0 points at line 2, pair 1 at line 3, pair 2 at line 4 and pair 3 at line 1.
TEST_P(PointerKinds, ChooseThePairsOfTheRunState) {
  const KindCase& c = GetParam();
  sim::RunningProgram run = run_at(2);
  run.run_mode = c.run_mode;
  run.t139 = c.t139;
  run.t153 = c.t153;
  sim::set_running_program(cnc, 1, run);
  pairs_at(4, 1);
  byte_param(9922, c.p9922);
  open();
  kv_exec_pointer current{-5, -5}, next{-5, -5};
  ASSERT_EQ(cnc_rdexecpt(h, &current, &next), c.result);
  if (c.result != 0) {
    EXPECT_EQ(current.program, -5);
    return;
  }
  EXPECT_EQ(current.program, 1234);
  EXPECT_EQ(current.block, c.current_block);
  EXPECT_EQ(next.program, 1234);
  EXPECT_EQ(next.block, c.next_block);
  kv_exec_pointer m_current{}, m_next{};
  ASSERT_EQ(cnc_rdexecptm(h, &m_current, &m_next), 0);
  EXPECT_EQ(bytes_of(m_current), bytes_of(current));
  EXPECT_EQ(bytes_of(m_next), bytes_of(next));
}

INSTANTIATE_TEST_SUITE_P(RunModes, PointerKinds,
                         ::testing::Values(KindCase{"MemoryWithNextApart", 1, 0x80, 0, 0, 0, 2, 3},
                                           KindCase{"MemorySingle", 1, 0, 0, 0, 0, 2, 2},
                                           KindCase{"MdiPairs3And2", 0, 0, 0x08, 0, 0, 1, 4},
                                           KindCase{"MdiPairs3And1", 0, 0, 0x0a, 0, 0, 1, 3},
                                           KindCase{"MdiWithoutPointer", 0, 0, 0x00, 0, 13, 0, 0},
                                           KindCase{"RunModeThree", 3, 0, 0, 0, 0, 3, 3},
                                           KindCase{"RunModeSixPlain", 6, 0, 0, 0, 0, 2, 3},
                                           KindCase{"RunModeSixWith9922", 6, 0, 0, 0x80, 0, 3, 3},
                                           KindCase{"RunModeTwoHasNone", 2, 0, 0, 0, 12, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, UvPointerGivesTheFourthPair) {
  sim::RunningProgram run = run_at(2);
  run.t139 = 0;  // the pointer-reader mode makes it kind 1 all the same
  sim::set_running_program(cnc, 1, run);
  cnc.path(1).table(445,
                    {static_cast<uint8_t>(first_chunk), static_cast<uint8_t>(first_chunk >> 8)});
  cnc.path(1).table(446, longs({static_cast<int32_t>(position_of(program_text, 5))}, 4));
  open();
  int32_t program = -5, block = -5, block4 = -5;
  ASSERT_EQ(cnc_rduvactpt(h, &program, &block, &block4), 0);
  EXPECT_EQ(program, 1234);
  EXPECT_EQ(block, 2);
  EXPECT_EQ(block4, 5);
  // A refusal leaves the three zeroed.
  cnc.path(1).table_bytes(28, 0, {2});
  install(cnc);
  EXPECT_EQ(cnc_rduvactpt(h, &program, &block, &block4), 12);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(block4, 0);
}

// ----- snapshots -----

TEST_F(ProgramTest, SnapshotReadsAgainWhenTheRunModeChanges) {
  sim::set_running_program(cnc, 1, run_at(2));
  open();
  const uint32_t mode_at = cnc.path(1).table_address(28);
  // The first reading sees run mode 0 (no pointer there: 13); the next two agree on 1.
  board_->script_reads(0, CncImage::table_space, mode_at, 1, {0, 1, 1});
  kv_exec_pointer current{}, next{};
  ASSERT_EQ(cnc_rdexecpt(h, &current, &next), 0);
  EXPECT_EQ(current.block, 2);
  EXPECT_EQ(next.block, 3);
}

TEST_F(ProgramTest, SnapshotThatNeverSettlesIsBounded) {
  sim::set_running_program(cnc, 1, run_at(2));
  open();
  const uint32_t mode_at = cnc.path(1).table_address(28);
  std::vector<uint32_t> flapping(200);
  for (size_t i = 0; i < flapping.size(); ++i) flapping[i] = i % 2 == 0 ? 1 : 3;
  board_->script_reads(0, CncImage::table_space, mode_at, 1, flapping);
  kv_exec_pointer current{}, next{};
  EXPECT_EQ(cnc_rdexecpt(h, &current, &next), 13);
  board_->clear_faults();
}

// ----- block counts over program memory -----

struct BlockCase {
  const char* name;
  uint32_t line;
  int32_t block;
};

class BlockCounts : public ProgramTest, public ::testing::WithParamInterface<BlockCase> {};

// A program of 40 lines spans several chunks.
TEST_P(BlockCounts, CountTheEndsOfBlockBeforeThePointer) {
  std::string text = "O1234\n";
  for (int i = 1; i <= 40; ++i)
    text += "G01X" + std::to_string(i) + ".Y-" + std::to_string(i) + ".\n";
  text += "%";
  sim::RunningProgram run = run_at(GetParam().line, text);
  sim::set_running_program(cnc, 1, run);
  open();
  int32_t program = 0, block = 0;
  ASSERT_EQ(cnc_rdactpt(h, &program, &block), 0);
  EXPECT_EQ(program, 1234);
  EXPECT_EQ(block, GetParam().block);
  kv_exec_pointer current{}, next{};
  ASSERT_EQ(cnc_rdexecpt(h, &current, &next), 0);
  EXPECT_EQ(current.block, GetParam().block);
  EXPECT_EQ(next.block, GetParam().block + 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, BlockCounts,
                         ::testing::Values(BlockCase{"Start", 0, 0}, BlockCase{"First", 1, 1},
                                           BlockCase{"SecondChunk", 12, 12},
                                           BlockCase{"Last", 39, 39}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, ActptMapsTheProgramNumbers) {
  sim::RunningProgram run = run_at(2);
  run.number = 0;  // in the modal area: no program
  sim::set_running_program(cnc, 1, run);
  open();
  int32_t program = 5, block = 5;
  ASSERT_EQ(cnc_rdactpt(h, &program, &block), 0);
  EXPECT_EQ(program, -1);
  EXPECT_EQ(block, 0);
}

// ----- text of the executing block -----

TEST_F(ProgramTest, ExecprogDropsBlanksOutsideComments) {
  const std::string text = "O1234\nG01 X1. (A B)\nM30\n%";
  sim::RunningProgram run = run_at(1, text);
  sim::set_running_program(cnc, 1, run);
  open();
  char data[64];
  int16_t length = sizeof data, blocks = -1;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "G01X1.(A B)\nM30\n%");
  EXPECT_EQ(blocks, 1);
  length = 0;
  EXPECT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 2);
  length = -4;
  EXPECT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 2);
}

TEST_F(ProgramTest, ExecprogTextRingIndexesAreChecked) {
  sim::RunningProgram run = run_at(1);
  sim::set_running_program(cnc, 1, run);
  cnc.path(1).table(314, {0x40}).table(378, {0x80});  // the text ring shows the block
  cnc.path(1).table(310, {'G', '0', '1', '*', 'X', '2'});
  cnc.path(1).table(313, {0, 0}).table(311, {5, 0}).table(315, {0});
  open();
  char data[16];
  int16_t length = sizeof data, blocks = -1;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "G01\nX");
  EXPECT_EQ(blocks, 0);
  // An end index beyond the ring is no text.
  cnc.path(1).table_word(311, 0, 200);
  install(cnc);
  length = sizeof data;
  EXPECT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 5);
}

// The text from the start index runs past the ring's end on from its first byte, and stops at
// the caller's room.
TEST_F(ProgramTest, ExecprogTextRingWrapsAround) {
  sim::RunningProgram run = run_at(1);
  sim::set_running_program(cnc, 1, run);
  cnc.path(1).table(314, {0x40}).table(378, {0x80});
  cnc.path(1).table(310, {'X', '2', '*', 'G', '0', '1', '*'});
  cnc.path(1).table(313, {3, 0}).table(311, {2, 0}).table(315, {0});
  open();
  char data[16];
  int16_t length = sizeof data, blocks = -1;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "G01\nX2");
  length = 5;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "G01\nX");
}

TEST_F(ProgramTest, ExecprogCodeRingIndexesAreChecked) {
  sim::ProgramBuilder programs(cnc);
  programs.add(running, program_text).build();
  const std::vector<uint8_t> ring = programs.encode("G01X5\nM3");
  sim::RunningProgram run;
  run.number = running;
  sim::set_running_program(cnc, 1, run);
  cnc.path(1).table(378, {0x80}).table(387, {0x01});  // the code ring shows the block
  std::vector<uint8_t> table = ring;
  table.resize(32);
  cnc.path(1).table(306, table).table(308, {static_cast<uint8_t>(ring.size())});
  open();
  char data[16];
  int16_t length = sizeof data, blocks = -1;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "G01X5\nM3");
  EXPECT_EQ(blocks, 1);
  cnc.path(1).table(308, {200});  // an end index beyond the ring
  install(cnc);
  length = sizeof data;
  EXPECT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 5);
}

// The last unprotected state is kept per node: a second CNC whose program is protected shows
// nothing of the first CNC's program.
TEST_F(ProgramTest, ProtectedProgramsFallBackToTheirOwnNodesState) {
  sim::set_running_program(cnc, 1, run_at(1));
  open();
  char data[64];
  int16_t length = sizeof data, blocks = 0;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  ASSERT_GT(length, 0);

  CncImage other = CncImage::mill();
  sim::ProgramBuilder programs(other);
  // Program 1234 is here too: the first node's state would show it.
  programs.add(9001, "O9001\nSECRET\n%").add(1234, "O1234\nL1\nL2\n%").build();
  sim::RunningProgram run;
  run.number = run.main = 9001;
  run.reference = programs.first_chunk(9001);
  run.position = static_cast<uint32_t>(programs.encode("O9001\n").size());
  sim::set_running_program(other, 1, run);
  sim::ParamBuilder params(other, 1);
  params.add({.number = 9968, .type = 0, .values = {1}});
  params.add({.number = 3202, .type = 0, .values = {0x10}});  // 9000 to 9999 protected
  params.build();
  const uint16_t h1 = open_on(other, 1);
  ASSERT_NE(h1, 0);
  length = sizeof data;
  blocks = -1;
  ASSERT_EQ(cnc_rdexecprog(h1, &length, &blocks, data), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(blocks, 0);
  // The first node still shows its own program.
  length = sizeof data;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, 3), "L1\n");
  cnc_freelibhndl(h1);
}

// A protected program shows the block of its caller where the call stands; a nesting depth
// beyond the nesting table is cut to the levels it holds.
TEST_F(ProgramTest, ProtectedProgramShowsItsCaller) {
  sim::ProgramBuilder programs(cnc);
  const std::string caller = "O100\nG00X0\nM98P9001\nM30\n%";
  programs.add(100, caller).add(9001, "O9001\nSECRET\n%").build();
  sim::RunningProgram run;
  run.number = 9001;
  run.main = 100;
  run.reference = programs.first_chunk(9001);
  run.position = static_cast<uint32_t>(programs.encode("O9001\n").size());
  sim::set_running_program(cnc, 1, run);
  byte_param(3202, 0x10);  // 9000 to 9999 protected
  // One level: program 100 calls at a position inside its third line (a program the nesting
  // table does not hold, so that the walk goes on to the depth the CNC states).
  std::vector<uint8_t> level(21);
  const uint32_t number = 100, called = 9002;
  const auto inside = static_cast<uint32_t>(programs.encode("O100\nG00X0\nM98").size());
  std::memcpy(level.data(), &number, 4);
  std::memcpy(level.data() + 8, &called, 4);
  std::memcpy(level.data() + 16, &inside, 4);
  // The table's one level at the start of a room of its own.
  const uint32_t table = cnc.alloc(0x1000);
  cnc.poke_bytes(CncImage::table_space, table, level);
  cnc.path(1).entry(485, 21, CncImage::table_space, table).table(486, {0x7e});
  open();
  char data[64];
  int16_t length = sizeof data, blocks = -1;
  ASSERT_EQ(cnc_rdexecprog(h, &length, &blocks, data), 0);
  EXPECT_EQ(std::string(data, static_cast<size_t>(length)), "M98P9001\nM30\n%");
  EXPECT_EQ(blocks, 0);
  // Nothing was read beyond the nesting table's one level.
  for (const sim::SimBoard::Access& a : board_->log()) {
    if (a.kind == sim::SimBoard::Access::Kind::Read && a.space == CncImage::table_space) {
      EXPECT_FALSE(a.addr >= table + 21 && a.addr < table + 0x1000) << std::hex << a.addr;
    }
  }
}

// ----- repeat counters -----

TEST_F(ProgramTest, RepeatValues) {
  cnc.path(1).table(426, {3, 0, 0xff, 0xff});
  open();
  int32_t count = 0, second = 0;
  ASSERT_EQ(cnc_rdrepeatval(h, &count), 0);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(cnc_rdrepeatval_ext(h, &count, &second), 0);
  EXPECT_EQ(second, -1);
}

TEST_F(ProgramTest, RepeatValuesWithoutTable) {
  cnc.path(1).table(426, {3, 0});
  open();
  int32_t count = 0, second = 0;
  ASSERT_EQ(cnc_rdrepeatval(h, &count), 0);
  EXPECT_EQ(cnc_rdrepeatval_ext(h, &count, &second), 1);
}

// ----- pointer write -----

struct WriteCase {
  const char* name;
  int32_t program;
  std::vector<uint32_t> programs;  // the CNC's
  std::vector<uint16_t> codes;     // the requests sent
  int16_t result;
};

class PointerWrites : public ProgramTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PointerWrites, RetryForTheRunningProgram) {
  const WriteCase& c = GetParam();
  sim::set_running_program(cnc, 1, run_at(1));
  program_options.programs = c.programs;
  open();
  int32_t value = 0;
  ASSERT_EQ(cnc_wractpt(h, c.program, 1, &value), c.result);
  std::vector<uint16_t> codes;
  for (const sim::ReceivedRequest& r : server->log()) codes.push_back(r.code);
  EXPECT_EQ(codes, c.codes);
  const sim::ReceivedRequest first = server->log().at(0);
  EXPECT_EQ(first.arguments[1], 1);
  EXPECT_EQ(first.length, 8);
  EXPECT_EQ(static_cast<int32_t>(first.data_long(0)), c.program);
  EXPECT_EQ(value, static_cast<int32_t>(cnc_long(155, 0)));
}

INSTANTIATE_TEST_SUITE_P(Programs, PointerWrites,
                         ::testing::Values(WriteCase{"AnyProgram", -1, {}, {233}, 0},
                                           WriteCase{"KnownProgram", 1234, {1234}, {249}, 0},
                                           WriteCase{
                                               "UnknownProgramRetried", 77, {1234}, {249, 233}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::state::test
