#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/board_fixture.h"

namespace kelvo::testing {
namespace {

constexpr uint8_t kWin = sim::window_space;
constexpr uint16_t kCode = sim::default_window_space_code;  // 0x40
constexpr uint16_t kOther = 0x55;

class MemoryTest : public BoardTest {};

// ----- routing -----

struct RouteCase {
  const char* name;
  std::function<void()> access;
  BusAccess reaches;
};

TEST_F(MemoryTest, SpaceAccessesReachTheWindowOrTheNamedSpace) {
  using namespace core;
  const std::vector<RouteCase> cases = {
      {"read_space_byte window", [] { read_space_byte(kCode, 0x1235); }, {'R', kWin, 0xc01235, 1}},
      {"read_space_byte other", [] { read_space_byte(kOther, 0x1235); }, {'R', 0x55, 0x1235, 1}},
      {"read_space_word other", [] { read_space_word(kOther, 0x1234); }, {'R', 0x55, 0x1234, 2}},
      {"read_space_long other", [] { read_space_long(kOther, 0x1234); }, {'R', 0x55, 0x1234, 4}},
      {"write_space_byte window",
       [] { write_space_byte(kCode, 0x1235, 1); },
       {'W', kWin, 0xc01235, 1}},
      {"write_space_word window",
       [] { write_space_word(kCode, 0x1234, 1); },
       {'W', kWin, 0xc01234, 2}},
      {"write_space_long other",
       [] { write_space_long(kOther, 0x1234, 1); },
       {'W', 0x55, 0x1234, 4}},
      {"fetch_space_long other", [] { fetch_space_long(kOther, 0x1234); }, {'R', 0x55, 0x1234, 4}},
      {"store_space_word other",
       [] { store_space_word(kOther, 0x1234, 1); },
       {'W', 0x55, 0x1234, 2}},
      {"read_cnc_string in the named space",
       [] {
         char text[4];
         read_cnc_string(kCode, 0x1234, 1, text);
       },
       {'R', 0x40, 0x1234, 1}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    board->clear_log();
    c.access();
    const auto log = bus_accesses();
    // fetch and store read the board's window space code first.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.reaches);
  }
}

TEST_F(MemoryTest, FetchFollowsTheBoardsCodeAndReadSpaceTheConnectionsCopy) {
  board->set_window_space_code(0, 0x41);  // the board changed; the connection keeps 0x40
  board->node(0).set_window32(0x300, 0x0a0b0c0d);
  board->node(0).poke32(0x40, 0x300, 0x40404040);
  board->node(0).poke32(0x41, 0x300, 0x41414141);
  EXPECT_EQ(core::read_space_long(0x40, 0x300), 0x0a0b0c0du);
  EXPECT_EQ(core::read_space_long(0x41, 0x300), 0x41414141u);
  EXPECT_EQ(core::fetch_space_long(0x40, 0x300), 0x40404040u);
  EXPECT_EQ(core::fetch_space_long(0x41, 0x300), 0x0a0b0c0du);
  EXPECT_EQ(core::window_space_code(), 0x41);

  uint8_t block[3] = {};
  board->clear_log();
  core::fetch_space_block(0x41, 0x301, block, 3);
  EXPECT_EQ(block[0], 0x0c);
  EXPECT_EQ(block[2], 0x0a);
  const std::vector<BusAccess> want = {
      {'R', 0x10, 0x110, 2}, {'R', kWin, 0xc00301, 1}, {'R', kWin, 0xc00302, 2}};
  EXPECT_EQ(bus_accesses(), want);

  core::store_space_byte(0x41, 0x310, 0x99);
  EXPECT_EQ(board->node(0).window8(0x310), 0x99);
}

TEST_F(MemoryTest, PathRelativeOffsetsAddThePathWindowAndRawOnesDoNot) {
  conn->current_path = 3;
  conn->path_offset = 0x20000;
  const std::vector<RouteCase> cases = {
      {"read_window_byte", [] { core::read_window_byte(0x11); }, {'R', kWin, 0xc20011, 1}},
      {"read_window_word", [] { core::read_window_word(0x10); }, {'R', kWin, 0xc20010, 2}},
      {"read_window_long", [] { core::read_window_long(0x10); }, {'R', kWin, 0xc20010, 4}},
      {"write_window_long", [] { core::write_window_long(0x10, 1); }, {'W', kWin, 0xc20010, 4}},
      {"read_window_raw_word", [] { core::read_window_raw_word(0x10); }, {'R', kWin, 0xc00010, 2}},
      {"write_window_raw_byte",
       [] { core::write_window_raw_byte(0x11, 1); },
       {'W', kWin, 0xc00011, 1}},
      {"read_space_word window",
       [] { core::read_space_word(kCode, 0x10); },
       {'R', kWin, 0xc00010, 2}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    board->clear_log();
    c.access();
    ASSERT_FALSE(bus_accesses().empty());
    EXPECT_EQ(bus_accesses().front(), c.reaches);
  }
}

// ----- blocks -----

TEST_F(MemoryTest, BlockReadsAreMadeOfAlignedPieces) {
  struct Case {
    uint32_t off;
    uint32_t n;
    std::vector<std::pair<uint32_t, uint32_t>> pieces;  // (offset, size)
  };
  const std::vector<Case> cases = {
      {0x101, 7, {{0x101, 1}, {0x102, 2}, {0x104, 4}}},
      {0x104, 7, {{0x104, 4}, {0x108, 2}, {0x10a, 1}}},
      {0x102, 6, {{0x102, 2}, {0x104, 4}}},
      {0x103, 1, {{0x103, 1}}},
      {0x103, 2, {{0x103, 1}, {0x104, 1}}},
      {0x101, 0, {}},
  };
  std::vector<uint8_t> image(32);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0x30 + i);
  board->node(0).poke_bytes(kWin, 0xc00100, image.data(), image.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.n << " bytes at 0x" << c.off);
    board->clear_log();
    std::vector<uint8_t> got(c.n + 1, 0xee);
    core::read_window_raw_block(c.off, got.data(), c.n);
    std::vector<uint8_t> want(image.begin() + (c.off - 0x100),
                              image.begin() + (c.off - 0x100 + c.n));
    want.push_back(0xee);  // nothing written beyond n
    EXPECT_EQ(got, want);
    std::vector<BusAccess> pieces;
    for (auto [off, size] : c.pieces) pieces.push_back({'R', kWin, 0xc00000 + off, size});
    EXPECT_EQ(bus_accesses(), pieces);
  }
}

TEST_F(MemoryTest, BlockWritesAreWholeLongsThenTailBytes) {
  conn->path_offset = 0x10000;
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  core::write_window_bytes(0x102, 6, data);
  core::write_window_raw_bytes(0x201, 6, data);
  const std::vector<BusAccess> want = {
      {'W', kWin, 0xc10102, 2}, {'W', kWin, 0xc10104, 2},  // one long at a 2-aligned offset
      {'W', kWin, 0xc10106, 1}, {'W', kWin, 0xc10107, 1}, {'W', kWin, 0xc00201, 1},
      {'W', kWin, 0xc00202, 2}, {'W', kWin, 0xc00204, 1}, {'W', kWin, 0xc00205, 1},
      {'W', kWin, 0xc00206, 1}};
  EXPECT_EQ(bus_accesses(), want);
  uint8_t got[6] = {};
  board->node(0).peek_bytes(kWin, 0xc10102, got, 6);
  EXPECT_EQ(std::memcmp(got, data, 6), 0);
  board->node(0).peek_bytes(kWin, 0xc00201, got, 6);
  EXPECT_EQ(std::memcmp(got, data, 6), 0);
}

TEST_F(MemoryTest, BlockWriteOfSixBytesIsOneLongAndTwoBytes) {
  const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
  core::write_window_raw_bytes(0x200, 6, data);
  const std::vector<BusAccess> want = {
      {'W', kWin, 0xc00200, 4}, {'W', kWin, 0xc00204, 1}, {'W', kWin, 0xc00205, 1}};
  EXPECT_EQ(bus_accesses(), want);
}

// ----- stable reads -----

TEST_F(MemoryTest, WindowWordsAndLongsAreReadUntilTwoReadingsAgree) {
  board->node(0).set_window32(0x400, 0x12345678);
  board->script_reads(0, kWin, 0xc00400, 4, {0x1, 0x2});
  EXPECT_EQ(core::read_space_long(kCode, 0x400), 0x12345678u);
  EXPECT_EQ(bus_accesses().size(), 4u);

  board->clear_log();
  board->script_reads(0, kWin, 0xc00400, 4, {0x1});
  EXPECT_EQ(core::read_space_word(kCode, 0x400), 0x5678);
  EXPECT_EQ(bus_accesses().size(), 3u);
}

TEST_F(MemoryTest, OtherReadsAreMadeOnce) {
  board->node(0).set_window32(0x400, 0x12345678);
  board->node(0).poke32(kOther, 0x400, 0x12345678);
  board->script_reads(0, kOther, 0x400, 4, {0x1});
  EXPECT_EQ(core::read_space_long(kOther, 0x400), 0x1u);
  board->script_reads(0, kWin, 0xc00400, 4, {0x1});
  EXPECT_EQ(core::fetch_space_long(kCode, 0x400), 0x1u);
  board->script_reads(0, kWin, 0xc00400, 4, {0x1});
  EXPECT_EQ(core::read_space_byte(kCode, 0x400), 0x1);
}

TEST_F(MemoryTest, AWindowValueThatNeverSettlesEndsWithTheLastReading) {
  core::bus_config().stable_reads = 6;
  std::vector<uint32_t> changing;
  for (uint32_t i = 1; i <= 100; ++i) changing.push_back(i);
  board->script_reads(0, kWin, 0xc00400, 4, changing);
  EXPECT_EQ(core::read_space_long(kCode, 0x400), 6u);
  EXPECT_EQ(bus_accesses().size(), 6u);
}

// ----- texts -----

TEST_F(MemoryTest, CncStringsStopAtZeroOrTheCount) {
  struct Case {
    std::string text;  // as stored, followed by a zero byte
    uint32_t count;
    uint32_t copied;
  };
  const std::vector<Case> cases = {
      {std::string(70, 'x'), 64, 64}, {"ABC", 64, 3}, {"ABC", 2, 2}, {"", 64, 0}, {"ABC", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.count));
    board->node(0).poke_bytes(kOther, 0x800, c.text.c_str(), c.text.size() + 1);
    std::string out(80, '#');
    EXPECT_EQ(core::read_cnc_string(kOther, 0x800, c.count, out.data()), c.copied);
    EXPECT_EQ(out.substr(0, c.copied), c.text.substr(0, c.copied));
    EXPECT_EQ(out[c.copied], '#');  // not terminated, nothing beyond
  }
}

TEST_F(MemoryTest, LinkDownDuringAWindowReadEndsTheCall) {
  board->set_link_up(0, false);
  enter_call();
  EXPECT_THROW(core::read_window_word(0x10), core::raised_error);
}

}  // namespace
}  // namespace kelvo::testing
