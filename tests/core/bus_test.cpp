/*
 * Checks the bus reads and writes, the driver control calls and the port protocol against a
 * simulated board. A test pokes memory of a simulated node, calls the core function, then compares
 * both the result and the board's own log of accesses. TransportTest cases run once over the
 * device and once over the ports, BoardTest cases over the device, and PortTest cases over the
 * ports. The current connection, the process's device and board type and the bus configuration are
 * shared state that the fixture resets after a test. A test that expects an error calls enter_call
 * first, because without a return point a lost link shows as data.
 */
#include "core/bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "core/current.h"
#include "tests/core/board_fixture.h"

namespace kelvo::testing {
namespace {

using core::bus_config;
using core::raised_error;
using Kind = sim::SimBoard::Access::Kind;

constexpr uint8_t kWin = sim::window_space;

// The suite belongs to the fixture class, so the parameterised tests further down the file also
// run over both transports.
INSTANTIATE_TEST_SUITE_P(Both, TransportTest,
                         ::testing::Values(Transport::device, Transport::ports), transport_name);

// ----- alignment split -----

struct SplitCase {
  int width;
  uint32_t addr;
  std::vector<std::pair<uint32_t, uint32_t>> pieces;  // (address, size)
};

// An odd address starts with a single byte, so that what follows is word aligned. A long at
// 0xc00101 becomes 1 + 2 + 1 bytes, while one at 0xc00102 needs just two words and one at 0xc00100
// goes out whole.
const std::vector<SplitCase> split_cases = {
    {1, 0xc00101, {{0xc00101, 1}}},
    {2, 0xc00100, {{0xc00100, 2}}},
    {2, 0xc00101, {{0xc00101, 1}, {0xc00102, 1}}},
    {4, 0xc00100, {{0xc00100, 4}}},
    {4, 0xc00101, {{0xc00101, 1}, {0xc00102, 2}, {0xc00104, 1}}},
    {4, 0xc00102, {{0xc00102, 2}, {0xc00104, 2}}},
    {4, 0xc00103, {{0xc00103, 1}, {0xc00104, 2}, {0xc00106, 1}}},
};

// The addresses in the table lie below 0x1000000, so no folding applies and the log must show kWin
// itself.
std::vector<BusAccess> expected(char kind, const SplitCase& c) {
  std::vector<BusAccess> out;
  for (auto [addr, size] : c.pieces) out.push_back({kind, kWin, addr, size});
  return out;
}

TEST_P(TransportTest, ReadsAreSplitByAlignmentAndAssembledLowByteFirst) {
  // Distinct bytes make a swapped or shifted piece visible. The long at 0xc00101 is put together
  // from 0x22, 0x4433 and 0x55, which gives 0x55443322.
  const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  board->node(0).poke_bytes(kWin, 0xc00100, bytes, sizeof bytes);
  for (const SplitCase& c : split_cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " at 0x" << std::hex << c.addr);
    board->clear_log();
    uint32_t got = 0;
    uint32_t want = 0;
    if (c.width == 1) {
      got = core::bus_read_byte(kWin, c.addr);
      want = board->node(0).peek8(kWin, c.addr);
    } else if (c.width == 2) {
      got = core::bus_read_word(kWin, c.addr);
      want = board->node(0).peek16(kWin, c.addr);
    } else {
      got = core::bus_read_long(kWin, c.addr);
      want = board->node(0).peek32(kWin, c.addr);
    }
    EXPECT_EQ(got, want);
    // The peek for the wanted value came after the log was cleared, so this comparison relies on
    // peeks leaving no entry in the log.
    EXPECT_EQ(bus_accesses(), expected('R', c));
  }
}

TEST_P(TransportTest, WritesAreSplitByAlignment) {
  for (const SplitCase& c : split_cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " at 0x" << std::hex << c.addr);
    // Both longs are zeroed for each case, or bytes left by an earlier case could pass for a write
    // that did not happen. The pieces reach at most 0xc00106, inside these eight bytes.
    board->node(0).poke32(kWin, 0xc00100, 0);
    board->node(0).poke32(kWin, 0xc00104, 0);
    board->clear_log();
    if (c.width == 1) {
      core::bus_write_byte(kWin, c.addr, 0xa1);
      EXPECT_EQ(board->node(0).peek8(kWin, c.addr), 0xa1);
    } else if (c.width == 2) {
      core::bus_write_word(kWin, c.addr, 0xb2a1);
      EXPECT_EQ(board->node(0).peek16(kWin, c.addr), 0xb2a1);
    } else {
      // With four different bytes the pieces can be told apart: at 0xc00103 the byte 0xa1 goes
      // first, then the word 0xc3b2, then the byte 0xd4.
      core::bus_write_long(kWin, c.addr, 0xd4c3b2a1);
      EXPECT_EQ(board->node(0).peek32(kWin, c.addr), 0xd4c3b2a1u);
    }
    EXPECT_EQ(bus_accesses(), expected('W', c));
  }
}

// Address 0x201 + i holds i + 1, so the three words from 0x202 cover the values 2 to 7 and the two
// longs from 0x204 the values 4 to 11.
TEST_P(TransportTest, ElementRunsMakeOneAccessPerElement) {
  for (uint32_t i = 0; i < 16; ++i)
    board->node(0).poke8(0x41, 0x201 + i, static_cast<uint8_t>(i + 1));
  uint8_t bytes[3] = {};
  core::bus_read_bytes(0x41, 0x201, bytes, 3);
  EXPECT_EQ(bytes[2], 3);
  uint8_t words[6] = {};  // any alignment of the destination
  core::bus_read_words(0x41, 0x202, words, 3);
  EXPECT_EQ(words[0], 2);
  EXPECT_EQ(words[5], 7);
  uint8_t longs[8] = {};
  core::bus_read_longs(0x41, 0x204, longs, 2);
  EXPECT_EQ(longs[7], 11);
  // Three bytes, three words and two longs make eight accesses. The word and long runs start on
  // even addresses, so no element is split, and neighbouring elements are not merged into a larger
  // access.
  const std::vector<BusAccess> want = {
      {'R', 0x41, 0x201, 1}, {'R', 0x41, 0x202, 1}, {'R', 0x41, 0x203, 1}, {'R', 0x41, 0x202, 2},
      {'R', 0x41, 0x204, 2}, {'R', 0x41, 0x206, 2}, {'R', 0x41, 0x204, 4}, {'R', 0x41, 0x208, 4}};
  EXPECT_EQ(bus_accesses(), want);

  board->clear_log();
  // A count of zero must not touch the bus at all, for reads and writes alike.
  core::bus_read_bytes(0x41, 0x201, bytes, 0);
  core::bus_write_bytes(0x41, 0x201, bytes, 0);
  EXPECT_TRUE(bus_accesses().empty());
}

// ----- address folding -----

TEST(BusAddress, FoldsHighAddressesIntoTheSpace) {
  struct Case {
    uint16_t space;
    uint32_t addr;
    uint32_t bus;
  };
  // The result carries the space in its top byte and the low 24 bits of the address below it. A
  // top address byte of 1 adds 0x90 to the space (0x20 becomes 0xb0) and 2 adds 0xa0 (0x20 becomes
  // 0xc0), while 0, 3 and 0xff leave it as it is.
  const Case cases[] = {
      {0x20, 0xc01234, 0x20c01234},   {0x20, 0xffffff, 0x20ffffff},  {0x20, 0x1000000, 0xb0000000},
      {0x20, 0x1fffffe, 0xb0fffffe},  {0x20, 0x2000010, 0xc0000010}, {0x20, 0x3000010, 0x20000010},
      {0x20, 0xffffffff, 0x20ffffff}, {0x140, 0x10, 0x40000010},  // only the low byte of the space
      {0x80, 0x1000004, 0x10000004},                              // 0x80 + 0x90 keeps its low byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::map_bus_address(c.space, c.addr), c.bus)
        << std::hex << "space 0x" << c.space << " addr 0x" << c.addr;
  }
}

TEST_P(TransportTest, FoldedAddressReachesTheFoldedSpace) {
  // The value is placed at the folded location, 0x20 + 0x90 = 0xb0, with the address cut to its
  // low 24 bits. The log must show that form, not the one the caller passed.
  board->node(0).poke16(0xb0, 0x400, 0x5a5a);
  EXPECT_EQ(core::bus_read_word(kWin, 0x1000400), 0x5a5a);
  core::bus_write_byte(kWin, 0x2000401, 0x77);
  EXPECT_EQ(board->node(0).peek8(0xc0, 0x401), 0x77);
  const std::vector<BusAccess> want = {{'R', 0xb0, 0x400, 2}, {'W', 0xc0, 0x401, 1}};
  EXPECT_EQ(bus_accesses(), want);
}

// ----- all ones -----

TEST_P(TransportTest, AllOnesValuesAskTheLinkRegisterAndStandWhileTheLinkIsUp) {
  struct Case {
    int width;
    uint32_t value;
    bool checked;
  };
  // A long is suspect when its upper or lower 16-bit half is 0xffff. In 0x00ffff00 the ones
  // straddle the halves, so it is not checked, and 0xffffffff costs one link check, not two. A
  // word must be all ones as a whole: 0xff00 passes unchecked.
  const Case cases[] = {
      {1, 0xff, true},        {1, 0xfe, false},      {2, 0xffff, true},
      {2, 0xff00, false},     {4, 0x1234ffff, true}, {4, 0xffff1234, true},
      {4, 0x00ffff00, false}, {4, 0xffffffff, true}, {4, 0xfffeffff, true},
  };
  enter_call();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "value 0x" << c.value);
    // The full long is stored even for the narrow widths. Its low byte lies at the lowest address,
    // so a byte or word read at 0xc00200 sees the value of the case.
    board->node(0).poke32(kWin, 0xc00200, c.value);
    board->clear_log();
    uint32_t got = c.width == 1   ? core::bus_read_byte(kWin, 0xc00200)
                   : c.width == 2 ? core::bus_read_word(kWin, 0xc00200)
                                  : core::bus_read_long(kWin, 0xc00200);
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(link_register_reads(), c.checked ? 1 : 0);
  }
  // A check that finds the link up leaves the return point in place, so the call can go on.
  EXPECT_EQ(conn->return_point, &call);
}

TEST_P(TransportTest, EachPieceIsCheckedButNotTheCombinedValue) {
  enter_call();
  board->node(0).poke32(kWin, 0xc00300, 0x00ffff00);  // at 0x...301: bytes 0xff 0xff 0x00 ...
  core::bus_read_word(kWin, 0xc00301);                // two byte pieces, each 0xff
  // Checking the combined word 0xffff as well would make this three.
  EXPECT_EQ(link_register_reads(), 2);
}

TEST_P(TransportTest, LinkDownDuringAnAllOnesReadEndsTheCallWithMinus9) {
  conn->upload_active = 1;
  conn->reserved_channel = 2;
  // Both entries start at 1, so the test shows that losing the link clears the first and leaves
  // its neighbour alone.
  uint32_t slot[2] = {1, 1};
  conn->shared_slot = slot;
  board->set_link_up(0, false);  // the CNC's spaces now read as all ones
  enter_call();
  try {
    core::bus_read_long(kWin, 0xc00010);
    FAIL() << "no error raised";
  } catch (const raised_error& e) {
    EXPECT_EQ(e.code, -9);
  }
  // Raising the error uses up the return point and resets the connection's running state. A
  // further error could be raised on this connection only after another enter_call.
  EXPECT_EQ(conn->return_point, nullptr);
  EXPECT_EQ(conn->upload_active, 0);
  EXPECT_EQ(conn->reserved_channel, 0);
  EXPECT_EQ(slot[0], 0u);  // history-stop owner cleared
  EXPECT_EQ(slot[1], 1u);
}

TEST_P(TransportTest, AllOnesIsDataWithoutACallOrOnBoardsOfType1) {
  board->set_link_up(0, false);
  EXPECT_EQ(core::bus_read_word(kWin, 0xc00010), 0xffff);  // no return point
  core::process().board_type = 1;
  enter_call();
  EXPECT_EQ(core::bus_read_word(kWin, 0xc00010), 0xffff);
  // The log is not cleared between the two reads, so the zero covers both: the one without a
  // return point and the one on a board of type 1.
  EXPECT_EQ(link_register_reads(), 0);
}

TEST_F(BoardTest, FailedDeviceReadCountsAsAllOnes) {
  board->node(0).poke16(kWin, 0xc00010, 0x1234);
  // Just one read fails. The link register read that follows it already succeeds and reports the
  // link as up.
  board->fail_reads(1);
  enter_call();
  EXPECT_EQ(core::bus_read_word(kWin, 0xc00010), 0xffff);
  EXPECT_EQ(link_register_reads(), 1);  // the check ran; the link is up, so the value stands
  EXPECT_EQ(core::bus_read_word(kWin, 0xc00010), 0x1234);
}

// ----- blocks -----

TEST_F(BoardTest, BlockReadIsOneTransferAndChecksItsFirstAllOnesByte) {
  // Two bytes are 0xff, yet the expected log holds a single link register read. The block starts
  // at an odd address and is still one access of 6 bytes, unlike a word or long.
  const uint8_t data[6] = {1, 0xff, 3, 0xff, 5, 6};
  board->node(0).poke_bytes(kWin, 0xc00501, data, sizeof data);
  enter_call();
  uint8_t got[6] = {};
  core::bus_read_block(kWin, 0xc00501, got, 6);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 6), std::vector<uint8_t>(data, data + 6));
  const std::vector<BusAccess> want = {{'R', kWin, 0xc00501, 6},
                                       {'R', sim::board_registers, sim::link_register_addr, 2}};
  EXPECT_EQ(bus_accesses(), want);

  board->set_link_up(0, false);
  // The return point set above is still there because the first check passed, so the lost link now
  // raises instead of handing back data.
  EXPECT_THROW(core::bus_read_block(kWin, 0xc00501, got, 6), raised_error);
}

TEST_F(BoardTest, BlockWriteIsOneTransfer) {
  const uint8_t data[5] = {9, 8, 7, 6, 5};
  // 0x41 + 0x90 = 0xd1, and address 0x1000003 shrinks to 3.
  core::bus_write_block(0x41, 0x1000003, data, 5);  // folded like every access
  uint8_t got[5] = {};
  board->node(0).peek_bytes(0xd1, 3, got, 5);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 5), std::vector<uint8_t>(data, data + 5));
  EXPECT_EQ(bus_accesses(), (std::vector<BusAccess>{{'W', 0xd1, 3, 5}}));
}

TEST_P(TransportTest, StableReadRepeatsUntilTwoReadingsAgree) {
  board->node(0).poke8(kWin, 0xc00603, 1);
  board->node(0).poke32(kWin, 0xc00604, 0x11223344);
  // The long changes for its first two readings, so readings 1, 2 and 3 differ pairwise.
  board->script_reads(0, kWin, 0xc00604, 4, {0xa, 0xb});
  const core::stable_reading r = core::bus_read_stable(kWin, 0xc00603);
  EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(r.value, 0x11223344u);
  // The long reads 0xa, 0xb, 0x11223344 and 0x11223344 again. Only the fourth reading matches the
  // one before it, hence four reads of the flag byte.
  int flag_reads = 0;
  for (const auto& a : bus_accesses()) flag_reads += a.addr == 0xc00603 && a.size == 1;
  EXPECT_EQ(flag_reads, 4);
}

TEST_F(BoardTest, StableReadOfAValueThatNeverSettlesEndsWithTheLastReading) {
  bus_config().stable_reads = 5;
  // The script holds more values than the limit of 5 readings, so a result of 5 shows that reading
  // stopped at the limit.
  board->script_reads(0, kWin, 0xc00604, 4, {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(core::bus_read_stable(kWin, 0xc00603).value, 5u);
}

// ----- control calls -----

struct ControlCase {
  const char* name;
  std::function<int32_t()> call;
  // Sent when the process's platform_nt is set, as attach does for the device transport; otherwise
  // w9x_code is sent. For driver_level both are 3.
  uint32_t nt_code;
  uint32_t w9x_code;
  uint32_t input;  // first input word: the node (queries) or the value sent
  int32_t answer;
};

TEST_P(TransportTest, ControlCallsUseTheCodesOfThePlatformFamily) {
  conn->node = 3;
  board->board_type = 7;
  board->driver_status = 0;
  board->driver_level = 2;
  board->screen = 12;
  board->set_port_base(3, 0x360);
  // Order matters: read_current_screen expects the 12 set above, and select_screen then changes
  // the board's screen to 5.
  const std::vector<ControlCase> cases = {
      {"check_driver", core::check_driver, 0x9c406004, 1, 3, 0},
      {"query_board_type", core::query_board_type, 0x9c406008, 2, 3, 7},
      {"query_port_base", core::query_port_base, 0x9c406010, 4, 3, 0x360},
      {"driver_level", core::driver_level, 3, 3, 3, 2},
      {"read_current_screen", core::read_current_screen, 0x9c406020, 8, 3, 12},
      {"select_screen", [] { return core::select_screen(5); }, 0x9c402024, 9, 5, 5},
  };
  const bool nt = GetParam() == Transport::device;
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t code = nt ? c.nt_code : c.w9x_code;
    board->clear_log();
    EXPECT_EQ(c.call(), c.answer);
    const auto log = board->log();
    // This has to stop the test on a mismatch, since the lines below index the first entry.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, Kind::Control);
    EXPECT_EQ(log[0].addr, code);
    EXPECT_EQ(log[0].size, 4u);
    EXPECT_EQ(log[0].value, c.input);

    // The failure is armed for the code just used, so the repeated call also confirms that a
    // refused control call comes back as -2.
    board->fail_control(code, 1);
    EXPECT_EQ(c.call(), -2);
  }
  EXPECT_EQ(board->screen, 5u);
}

TEST_F(BoardTest, SendWithNodeSendsNodeAndBothHalvesOfTheValue) {
  conn->node = 2;
  EXPECT_EQ(core::driver_send_node(sim::SimBoard::w9x_lock, 0x0304), 0x0304);
  EXPECT_TRUE(board->lock_held(2, 0x0304));
  const auto log = board->log();
  ASSERT_EQ(log.size(), 1u);
  // A plain control call sends 4 bytes; this form sends 12, with the node as the first word.
  EXPECT_EQ(log[0].size, 12u);
  EXPECT_EQ(log[0].value, 2u);
  // Without a node in its input the unlock applies to node 0, so the lock of node 2 has to survive
  // it. The later driver_send_node releases that one.
  EXPECT_EQ(core::driver_send(sim::SimBoard::w9x_unlock, 0x0304), 0x0304);  // node 0's lock
  EXPECT_TRUE(board->lock_held(2, 0x0304));
  board->fail_control(sim::SimBoard::w9x_unlock, 1);
  EXPECT_EQ(core::driver_send_node(sim::SimBoard::w9x_unlock, 0x0304), -2);
  EXPECT_EQ(core::driver_send_node(sim::SimBoard::w9x_unlock, 0x0304), 0x0304);
  EXPECT_FALSE(board->lock_held(2, 0x0304));
}

TEST_F(BoardTest, LoadPortBaseKeepsTheAnswerOrReturnsTheFailure) {
  board->set_port_base(0, 0x2e0);
  EXPECT_EQ(core::load_port_base(), 0x2e0);
  EXPECT_EQ(conn->port_base, 0x2e0);
  board->fail_control(sim::SimBoard::nt_port_base, 1);
  EXPECT_EQ(core::load_port_base(), -2);
  EXPECT_EQ(conn->port_base, 0x2e0);
  // The status port is at base + 9, and 0xfff8 + 9 = 0x10001 does not fit 16 bits. The driver's
  // answer is then treated as a failure and the stored base stays 0x2e0.
  board->set_port_base(0, 0xfff8);  // its status port would lie beyond 0xffff
  EXPECT_EQ(core::load_port_base(), -2);
  EXPECT_EQ(conn->port_base, 0x2e0);
}

TEST(BusWithoutDevice, ControlCallsFailAndReadsAreAllOnes) {
  // Zeroed, so it has no return point and the all-ones long is returned instead of raising an
  // error. It must stop being current before it goes out of scope.
  core::connection c{};
  core::set_current_connection(&c);
  core::process().device.reset();
  EXPECT_EQ(core::check_driver(), -2);
  EXPECT_EQ(core::bus_read_long(0x20, 0xc00000), 0xffffffffu);
  core::set_current_connection(nullptr);
}

// ----- port protocol -----

class PortTest : public ::testing::Test, public BoardFixture {
 protected:
  void SetUp() override { attach(Transport::ports); }
  void TearDown() override { detach(); }

  // Counts the polls of the status port, which lies at base + 9.
  int status_reads() const {
    int n = 0;
    for (const auto& a : board->log())
      n += a.kind == Kind::PortIn && a.addr == conn->port_base + 9u;
    return n;
  }
};

TEST_F(PortTest, ReadCycleWritesAddressThenCommandThenReadsData) {
  board->node(0).poke16(0x41, 0x1000, 0xbeef);
  EXPECT_EQ(core::bus_read_word(0x41, 0x1000), 0xbeef);
  const uint16_t p = conn->port_base;
  std::vector<std::pair<Kind, uint32_t>> ports;
  // The log also records the resulting bus reads and writes, so only port accesses are kept for
  // the comparison.
  for (const auto& a : board->log()) {
    if (a.kind == Kind::PortIn || a.kind == Kind::PortOut) ports.push_back({a.kind, a.addr});
  }
  // The status port is read twice, once before the address goes out and once before the data is
  // fetched. Data taken before the second poll could belong to an unfinished cycle.
  const std::vector<std::pair<Kind, uint32_t>> want = {{Kind::PortIn, p + 9u},
                                                       {Kind::PortOut, p + 4u},
                                                       {Kind::PortOut, p + 8u},
                                                       {Kind::PortIn, p + 9u},
                                                       {Kind::PortIn, p + 0u}};
  EXPECT_EQ(ports, want);
}

TEST_F(PortTest, BusyBoardIsPolledUntilFree) {
  board->node(0).poke32(0x41, 0x1000, 0x12345678);
  board->set_port_busy(0, 3);
  EXPECT_EQ(core::bus_read_long(0x41, 0x1000), 0x12345678u);
  // Three polls find the board busy, a fourth finds it free, and one more comes before the data is
  // read.
  EXPECT_EQ(status_reads(), 3 + 1 + 1);
}

struct BusyCase {
  const char* name;
  uint16_t board_type;
  bool write;
};

// PortTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BusyForever : public PortTest, public ::testing::WithParamInterface<BusyCase> {};

// A board that stays busy ends the call with -9 on either board type: a read hands back no all
// ones as data, a write is not dropped under a result of 0. Only the second form drops the link.
TEST_P(BusyForever, EndsTheCallWithALostLink) {
  const BusyCase& c = GetParam();
  core::process().board_type = c.board_type;
  bus_config().port_busy_polls = 50;
  board->set_port_busy(0, -1);
  board->node(0).poke16(0x41, 0x1000, 0x1234);
  conn->dnc_active = 1;
  enter_call();
  try {
    if (c.write) {
      core::bus_write_word(0x41, 0x1000, 0x4321);
    } else {
      core::bus_read_word(0x41, 0x1000);
    }
    FAIL() << "no error raised";
  } catch (const raised_error& e) {
    EXPECT_EQ(e.code, -9);
  }
  // A limit of 50 gives 51 status reads. A second wait would add more, so the cycle is abandoned
  // in its first one.
  EXPECT_EQ(status_reads(), 51);
  EXPECT_EQ(board->node(0).peek16(0x41, 0x1000), 0x1234);
  // A type 2 board has its connection state cleared along with the error, whereas type 1 raises
  // the same -9 and keeps dnc_active.
  EXPECT_EQ(conn->dnc_active, c.board_type == 1 ? 1 : 0) << "the link dropped or kept";
}

INSTANTIATE_TEST_SUITE_P(Cases, BusyForever,
                         ::testing::Values(BusyCase{"Type1Read", 1, false},
                                           BusyCase{"Type1Write", 1, true},
                                           BusyCase{"Type2Read", 2, false},
                                           BusyCase{"Type2Write", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two boards have a port mutex each: a board stuck busy in one thread's cycle does not hold up
// the cycles of another board.
TEST_F(PortTest, ABoardStuckBusyDoesNotHoldUpAnother) {
  // Otherwise each of the millions of polls would add an entry to the log.
  board->set_logging(false);
  bus_config().port_busy_polls = 20000000;
  // Far above the poll limit, so the board does not become free by itself. The count falls with
  // each poll, and the main thread takes the first drop as the sign that the other thread is
  // inside its cycle.
  constexpr int busy = 1 << 30;
  board->set_port_busy(0, busy);
  board->node(1).poke16(0x41, 0x10, 0x4321);
  std::atomic<bool> first_done{false};
  std::thread first([&] {
    core::connection c{};
    c.port_base = board->port_base(0);
    core::set_current_connection(&c);
    core::bus_read_word(0x41, 0x1000);
    first_done = true;
    core::set_current_connection(nullptr);
  });
  while (board->port_busy(0) == busy) std::this_thread::yield();  // inside its cycle now
  core::connection second{};
  second.node = 1;
  second.port_base = board->port_base(1);
  core::set_current_connection(&second);
  EXPECT_EQ(core::bus_read_word(0x41, 0x10), 0x4321);
  EXPECT_FALSE(first_done.load()) << "the second board waited for the first";
  // Frees the first board so its thread can finish; without this the join would wait until the
  // poll limit runs out.
  board->set_port_busy(0, 0);
  first.join();
  // The local connection is about to go out of scope and must not remain current.
  core::set_current_connection(conn.get());
}

TEST_F(PortTest, BoardBusyForeverOutsideACallGivesUpTheCycle) {
  bus_config().port_busy_polls = 50;
  board->set_port_busy(0, -1);
  board->node(0).poke16(0x41, 0x1000, 0x1234);
  // With no return point the failed read gives all ones, and the write below is dropped without an
  // error.
  EXPECT_EQ(core::bus_read_word(0x41, 0x1000), 0xffff);
  core::bus_write_word(0x41, 0x1000, 0x4321);
  EXPECT_EQ(board->node(0).peek16(0x41, 0x1000), 0x1234);
  EXPECT_TRUE(bus_accesses().empty());
}

TEST_F(PortTest, ClearAliveBitEndsTheCallBeforeTheCycle) {
  board->set_link_up(0, false);
  enter_call();
  EXPECT_THROW(core::bus_read_byte(0x41, 0x1000), raised_error);
  // Not even the link register was read: over the ports the lost link is noticed before a cycle
  // starts, not from an all-ones value.
  EXPECT_TRUE(bus_accesses().empty());
}

TEST_F(PortTest, CyclesOfTwoThreadsNeverInterleave) {
  board->yield_in_port_cycles = true;
  // All four bytes of a long equal its index, so data mixed from two cycles does not match either
  // value.
  for (uint32_t i = 0; i < 64; ++i) board->node(0).poke32(0x41, 4 * i, 0x01010101u * i);
  std::atomic<int> wrong{0};
  auto worker = [&](uint32_t first) {
    core::connection c{};
    c.port_base = conn->port_base;
    core::set_current_connection(&c);
    for (int round = 0; round < 200; ++round) {
      // One thread takes the even indices and the other the odd ones, so they share the board's
      // ports but never an address.
      for (uint32_t i = first; i < 64; i += 2) {
        if (core::bus_read_long(0x41, 4 * i) != 0x01010101u * i) ++wrong;
        core::bus_write_word(0x42, 2 * i, static_cast<uint16_t>(i));
      }
    }
    core::set_current_connection(nullptr);
  };
  // The two threads run 2 x 200 x 32 x 2 = 25600 cycles, which would otherwise all be logged.
  board->set_logging(false);
  std::thread a(worker, 0);
  std::thread b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(board->interleaved_cycles(), 0u);
  // A write that used the other thread's address or data would leave a wrong word here.
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(board->node(0).peek16(0x42, 2 * i), i);
}

}  // namespace
}  // namespace kelvo::testing
