/*
 * Drives the simulated bus memory and the in-process board directly, on one thread. A test puts
 * values behind the board with poke, goes through a device entry (read, write, control or port
 * cycles), then checks the result with peek or the access log. Poke and peek bypass the hooks,
 * faults and log, so they show what is really stored even when a device read is being falsified.
 * Faults stay on the board between calls, so their order within a test matters.
 */
#include "sim/sim_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kelvo::sim {
namespace {

// Packs node, space and a 24-bit address: node 3, space 0x55, address 0x1000 gives 0x355001000.
// The address is not masked, so one above 0xffffff would spill into the space bits.
uint64_t position(uint8_t node, uint8_t space, uint32_t addr) {
  return (uint64_t{node} << 32) | (uint32_t{space} << 24) | addr;
}

TEST(BusMemory, IsSparseLittleEndianAndWrapsWithinItsSpace) {
  BusMemory m;
  EXPECT_EQ(m.peek32(0x20, 0x123456), 0u);
  m.poke32(0x20, 0xfffffe, 0x44332211);  // the last two bytes wrap to address 0
  EXPECT_EQ(m.peek8(0x20, 0xffffff), 0x22);
  EXPECT_EQ(m.peek16(0x20, 0), 0x4433);
  EXPECT_EQ(m.peek16(0x21, 0), 0);  // spaces are apart
  // The window offset is relative to 0xc00000 of space 0x20, hence 0xcd0024 below.
  m.set_window16(0xd0024, 0xabcd);
  EXPECT_EQ(m.peek16(0x20, 0xcd0024), 0xabcd);
}

TEST(BusMemory, HooksRunOnBusWritesThatTouchTheirRange) {
  BusMemory m;
  std::vector<uint32_t> seen;
  // The range is 0x100 to 0x103. The hook gets the write's own start and size, not the part that
  // overlaps.
  const int id = m.on_write(0x20, 0x100, 4, [&](uint8_t, uint32_t addr, uint32_t size) {
    seen.push_back(addr);
    seen.push_back(size);
    EXPECT_EQ(m.peek8(0x20, addr), 7);  // the bytes are stored before the hook runs
  });
  const uint8_t v[2] = {7, 7};
  m.bus_write(0x20, 0xfe, v, 2);   // ends just before the range
  m.bus_write(0x20, 0x103, v, 2);  // touches its last byte
  m.bus_write(0x21, 0x100, v, 2);  // another space
  m.poke8(0x20, 0x100, 1);         // not a bus write
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x103, 2}));
  m.remove_hook(id);
  m.bus_write(0x20, 0x100, v, 1);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(SimBoard, StartsHealthy) {
  SimBoard b;
  for (uint8_t n = 0; n < node_count; ++n) {
    EXPECT_EQ(b.link_register(n), 0x120);
    EXPECT_EQ(b.window_space_code(n), 0x40);
    EXPECT_EQ(b.node(n).peek16(board_area, 0x404), 0);
    EXPECT_EQ(b.node(n).window16(0xd0002) & 1, 1);
  }
  EXPECT_THROW(b.node(8), std::out_of_range);
}

TEST(SimBoard, DeviceReadsAndWritesCarryNodeAndBusAddress) {
  SimBoard b;
  b.node(3).poke32(0x55, 0x1000, 0xcafef00d);
  uint32_t v = 0;
  ASSERT_TRUE(b.read(position(3, 0x55, 0x1000), &v, 4));
  EXPECT_EQ(v, 0xcafef00du);
  // Two of the four bytes go out, the low half in little-endian order, so the upper half of node
  // 5's word stays zero.
  ASSERT_TRUE(b.write(position(5, 0x55, 0x1000), &v, 2));
  EXPECT_EQ(b.node(5).peek32(0x55, 0x1000), 0xf00du);
  EXPECT_FALSE(b.read(position(8, 0x55, 0x1000), &v, 4));
  const auto log = b.log();
  // The refused read of node 8 is logged and counted too; the pokes and peeks are not.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].kind, SimBoard::Access::Kind::Write);
  EXPECT_EQ(log[1].node, 5);
  EXPECT_EQ(log[1].value, 0xf00du);
  EXPECT_EQ(b.transfers(), 3u);
}

TEST(SimBoard, FaultHooksShapeWhatReadsSee) {
  SimBoard b;
  b.node(0).poke32(0x55, 0x10, 0x11223344);
  uint32_t v = 0;
  b.set_all_ones(0, 0x55, 0x11, 1);
  b.read(position(0, 0x55, 0x10), &v, 4);
  EXPECT_EQ(v, 0x1122ff44u);
  b.clear_faults();
  // One scripted value is used up per read that touches the range, even by a read of one byte,
  // which gets 0xbb of 0xbbbb. The third read finds the script empty and sees memory again.
  b.script_reads(0, 0x55, 0x12, 2, {0xaaaa, 0xbbbb});
  b.read(position(0, 0x55, 0x10), &v, 4);
  EXPECT_EQ(v, 0xaaaa3344u);
  b.read(position(0, 0x55, 0x12), &v, 1);
  EXPECT_EQ(v & 0xff, 0xbbu);
  b.read(position(0, 0x55, 0x10), &v, 4);
  EXPECT_EQ(v, 0x11223344u);
  b.fail_reads(1);
  EXPECT_FALSE(b.read(position(0, 0x55, 0x10), &v, 4));
  EXPECT_TRUE(b.read(position(0, 0x55, 0x10), &v, 4));
  b.set_link_up(0, false);
  b.read(position(0, 0x55, 0x10), &v, 4);
  EXPECT_EQ(v, 0xffffffffu);
  b.read(position(0, board_registers, link_register_addr), &v, 2);
  EXPECT_EQ(v & 0xffff, 0x20u);  // the board itself still answers
}

TEST(SimBoard, ControlCallsAnswerBothFamiliesAndFailOnRequest) {
  SimBoard b;
  b.board_type = 1;
  const uint32_t node = 2;
  int32_t out = 0;
  uint32_t returned = 0;
  for (uint32_t code : {SimBoard::nt_board_type, SimBoard::w9x_board_type}) {
    out = 0;
    ASSERT_TRUE(b.control(code, &node, 4, &out, 4, &returned));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(returned, 4u);
  }
  ASSERT_TRUE(b.control(SimBoard::nt_port_base, &node, 4, &out, 4, &returned));
  EXPECT_EQ(out, 0x340);
  const uint32_t bad_node = 8;
  EXPECT_FALSE(b.control(SimBoard::nt_board_type, &bad_node, 4, &out, 4, &returned));
  EXPECT_FALSE(b.control(0x12345678, &node, 4, &out, 4, &returned));
  // The count belongs to this code: two calls fail and the third succeeds.
  b.fail_control(SimBoard::w9x_check_driver, 2);
  EXPECT_FALSE(b.control(SimBoard::w9x_check_driver, &node, 4, &out, 4, &returned));
  EXPECT_FALSE(b.control(SimBoard::w9x_check_driver, &node, 4, &out, 4, &returned));
  EXPECT_TRUE(b.control(SimBoard::w9x_check_driver, &node, 4, &out, 4, &returned));
}

TEST(SimBoard, PortCyclesReadAndWriteTheNodeOfThePortBase) {
  SimBoard b;
  b.set_port_base(1, 0x280);
  b.node(1).poke16(0x55, 0x20, 0x1234);
  EXPECT_EQ(b.port_in(0x289, 1), 0x40u);  // alive, not busy
  b.port_out(0x284, 4, 0x55000020);
  // The command byte starts the cycle, so the address must be latched first, and for a write the
  // data too. Bit 0x80 selects a read and the low bits give the size in bytes.
  b.port_out(0x288, 1, 0x82);
  EXPECT_EQ(b.port_in(0x280, 2), 0x1234u);
  b.port_out(0x280, 1, 0x9a);
  b.port_out(0x284, 4, 0x55000021);
  b.port_out(0x288, 1, 0x01);
  EXPECT_EQ(b.node(1).peek16(0x55, 0x20), 0x9a34);
  // Busy for one status read: 0x80 joins 0x40, and the next read is back to 0x40.
  b.set_port_busy(1, 1);
  EXPECT_EQ(b.port_in(0x289, 1), 0xc0u);
  EXPECT_EQ(b.port_in(0x289, 1), 0x40u);
  b.set_link_up(1, false);
  EXPECT_EQ(b.port_in(0x289, 1), 0x00u);
  EXPECT_EQ(b.interleaved_cycles(), 0u);
}

}  // namespace
}  // namespace kelvo::sim
