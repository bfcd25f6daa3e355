// cnc_rdfbusmem and cnc_wrfbusmem through the frame, on a handle of a simulated mill.
#include "core/memory_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "attached_fixture.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "support/case_names.h"

namespace kelvo::core::test {
namespace {

constexpr uint8_t kOwn = sim::default_window_space_code;  // the CNC's own space
constexpr uint8_t kOther = 0x01;

// The open as the board answers it, with the window space code the connection keeps.
int16_t init_with_window_space() {
  board_init_cnc();
  current_connection()->window_space_code = window_space_code();
  return 0;
}

class BusMemoryTest : public AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    handle_open_steps().init_cnc = &init_with_window_space;
    cnc_.write_to(board_->node(0));
    h_ = open_handle();
  }
  sim::BusMemory& mem() { return board_->node(0); }
  // Reads of CNC memory the board saw since the log was cleared, but those of the link checks
  // (board words and registers, the window words from 0xd0000 on).
  int memory_reads() const {
    int n = 0;
    for (const auto& a : board_->log()) {
      const bool link_check =
          a.space == sim::board_area || a.space == sim::board_registers ||
          (a.space == sim::window_space && a.addr >= sim::window_base + 0xd0000);
      n += a.kind == sim::SimBoard::Access::Kind::Read && !link_check;
    }
    return n;
  }
  sim::CncImage cnc_ = sim::CncImage::mill();
  uint16_t h_ = 0;
};

struct CheckCase {
  int16_t type;
  uint8_t space;
  uint32_t address;
  int32_t count;
  int16_t rc;
};

class BusMemoryChecks : public BusMemoryTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BusMemoryChecks, RefuseBeforeMovingAnything) {
  const CheckCase& c = GetParam();
  board_->set_logging(c.rc == 0 ? false : true);
  board_->clear_log();
  std::vector<uint8_t> buffer(0x10000 + 8, 0xee);
  EXPECT_EQ(cnc_rdfbusmem(h_, c.type, c.space, c.address, c.count, buffer.data()), c.rc);
  if (c.rc != 0) {
    EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xee));
    EXPECT_EQ(memory_reads(), 0);
  }
  board_->set_logging(true);
  board_->clear_log();
  EXPECT_EQ(cnc_wrfbusmem(h_, c.type, c.space, c.address, c.count, buffer.data()), c.rc);
  if (c.rc != 0) {
    for (const auto& a : board_->log())
      EXPECT_NE(a.kind, sim::SimBoard::Access::Kind::Write) << std::hex << a.addr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusMemoryChecks,
    ::testing::Values(CheckCase{3, kOther, 0, 1, 4}, CheckCase{-1, kOther, 0, 1, 4},
                      CheckCase{2, kOwn, 0xffffc, 1, 0}, CheckCase{2, kOwn, 0xffffd, 1, 3},
                      CheckCase{1, kOwn, 0xffffe, 1, 0}, CheckCase{1, kOwn, 0xffffe, 2, 2},
                      CheckCase{0, kOwn, 0xfffff, 1, 0}, CheckCase{0, kOwn, 0x100000, 1, 3},
                      CheckCase{0, kOther, 0x2ffffff, 1, 0}, CheckCase{0, kOther, 0x2ffffff, 2, 2},
                      CheckCase{2, kOther, 0x2fffffc, 1, 0}, CheckCase{2, kOther, 0x2fffffd, 1, 3},
                      CheckCase{0, kOther, 0, 0, 2}, CheckCase{0, kOther, 0, -1, 2},
                      CheckCase{0, kOther, 0, 65536, 0}, CheckCase{0, kOther, 0, 65537, 2},
                      CheckCase{1, kOther, 0, 32768, 0}, CheckCase{1, kOther, 0, 32769, 2},
                      CheckCase{2, kOther, 0, 16384, 0}, CheckCase{2, kOther, 0, 16385, 2},
                      CheckCase{2, kOther, 0xffffffff, 1, 3},
                      CheckCase{0, kOther, 0x2ffff00, 0x10000, 2}),
    [](const auto& info) {
      const CheckCase& c = info.param;
      return "Type" + case_names::number(c.type) + (c.space == kOwn ? "_Own_" : "_Other_") +
             case_names::hex(c.address) + "_Count" + case_names::number(c.count);
    });

TEST_F(BusMemoryTest, OwnSpaceIsReadThroughTheWindow) {
  // The directory count of path 1, at window offset 0x1c.
  uint16_t count = 0;
  ASSERT_EQ(cnc_rdfbusmem(h_, 1, kOwn, sim::window_header::directory_count, 1, &count), 0);
  EXPECT_EQ(count, sim::CncImage::default_directory_count);
  mem().set_window32(0x2000, 0x11223344);
  mem().poke32(kOwn, 0x2000, 0x55667788);  // the space itself is not read
  uint32_t v = 0;
  ASSERT_EQ(cnc_rdfbusmem(h_, 2, kOwn, 0x2000, 1, &v), 0);
  EXPECT_EQ(v, 0x11223344u);
  ASSERT_EQ(cnc_rdfbusmem(h_, 2, kOwn + 1, 0x2000, 1, &v), 0);
  EXPECT_EQ(v, 0u);
}

TEST_F(BusMemoryTest, ItemsOfEveryWidthInTheCallersOrder) {
  const uint32_t area = cnc_.system_area();
  mem().poke_bytes(0, area, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}.data(), 8);
  uint8_t b[8] = {};
  ASSERT_EQ(cnc_rdfbusmem(h_, 0, 0, area + 1, 3, b), 0);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{2, 3, 4, 0}));
  uint8_t w[6] = {};
  ASSERT_EQ(cnc_rdfbusmem(h_, 1, 0, area + 1, 3, w), 0);  // unaligned words
  EXPECT_EQ(std::vector<uint8_t>(w, w + 6), (std::vector<uint8_t>{2, 3, 4, 5, 6, 7}));
  uint32_t l[2] = {};
  ASSERT_EQ(cnc_rdfbusmem(h_, 2, 0, area, 2, l), 0);
  EXPECT_EQ(l[0], 0x04030201u);
  EXPECT_EQ(l[1], 0x08070605u);
}

TEST_F(BusMemoryTest, OwnSpaceWordsAndLongsAreReadUntilTwoReadingsAgree) {
  mem().set_window32(0x3000, 0x33333333);
  board_->script_reads(0, sim::window_space, sim::window_base + 0x3000, 4, {0x1, 0x2});
  uint32_t v = 0;
  ASSERT_EQ(cnc_rdfbusmem(h_, 2, kOwn, 0x3000, 1, &v), 0);
  EXPECT_EQ(v, 0x33333333u);
  // Bytes are taken as they come, and other spaces are read once.
  mem().set_window8(0x3000, 0x44);
  board_->script_reads(0, sim::window_space, sim::window_base + 0x3000, 1, {0x7f});
  uint8_t b = 0;
  ASSERT_EQ(cnc_rdfbusmem(h_, 0, kOwn, 0x3000, 1, &b), 0);
  EXPECT_EQ(b, 0x7f);
  mem().poke32(kOther, 0x3000, 0x99);
  board_->script_reads(0, kOther, 0x3000, 4, {0x5});
  ASSERT_EQ(cnc_rdfbusmem(h_, 2, kOther, 0x3000, 1, &v), 0);
  EXPECT_EQ(v, 0x5u);
}

TEST_F(BusMemoryTest, WritesGoToTheWindowOrTheNamedSpace) {
  const uint16_t words[3] = {0x1111, 0x2222, 0x3333};
  ASSERT_EQ(cnc_wrfbusmem(h_, 1, kOwn, 0x4000, 3, words), 0);
  EXPECT_EQ(mem().window16(0x4000), 0x1111);
  EXPECT_EQ(mem().window16(0x4004), 0x3333);
  EXPECT_EQ(mem().peek16(kOwn, 0x4000), 0);
  const uint32_t longs[2] = {0xaabbccdd, 0x01020304};
  ASSERT_EQ(cnc_wrfbusmem(h_, 2, kOther, 0x4001, 2, longs), 0);
  EXPECT_EQ(mem().peek32(kOther, 0x4001), 0xaabbccddu);
  EXPECT_EQ(mem().peek32(kOther, 0x4005), 0x01020304u);
  const uint8_t bytes[2] = {0x5a, 0xa5};
  ASSERT_EQ(cnc_wrfbusmem(h_, 0, kOther, 0x10, 2, bytes), 0);
  EXPECT_EQ(mem().peek16(kOther, 0x10), 0xa55a);
}

TEST_F(BusMemoryTest, TracedWithItsArguments) {
  set_trace_level(4);
  mark_trace();
  uint16_t buffer[4];
  ASSERT_EQ(cnc_rdfbusmem(h_, 1, 1, 0x10, 4, buffer), 0);
  EXPECT_EQ(cnc_wrfbusmem(h_, 5, -1, 0x20, 1, buffer), 4);
  const std::string p = hex_pointer(buffer);
  const std::vector<std::string> lines = trace_texts();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "cnc_rdfbusmem(1 1 1 16 4 " + p + ")");
  EXPECT_EQ(lines[1], "cnc_rdfbusmem(1 1 1 16 4 " + p + ")(Out)");
  EXPECT_EQ(lines[2], "cnc_wrfbusmem(1 5 -1 32 1 " + p + ")");
  EXPECT_STREQ(connection_of(h_)->last_call.name, "cnc_wrfbusmem");
  EXPECT_EQ(connection_of(h_)->last_call.result, 4);
}

TEST_F(BusMemoryTest, WorkersCheckTheHandle) {
  uint8_t b = 0;
  EXPECT_EQ(cnc_rdfbusmem(h_ + 1, 0, 0, 0, 1, &b), -8);
  EXPECT_EQ(read_bus_memory(h_ + 1, 0, 0, 0, 1, &b), -8);
  EXPECT_EQ(write_bus_memory(0, 0, 0, 0, 1, &b), -8);
  EXPECT_EQ(read_bus_memory(h_, 0, 1, 0, 1, &b), 0);
}

}  // namespace
}  // namespace kelvo::core::test
