// Tool offsets: the tables of both layouts behind each type, the type numbers of the single
// calls, the split of tables 0 and 1 at number 100, clipping, scaling, absent tables, and the
// requests 62 a write sends (read back from the CNC).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ncdata/offset_common.h"
#include "tests/ncdata/offset_fixture.h"

namespace kelvo::ncdata::test {
namespace {

TEST(ScaleOffset, RoundsHalvesAwayFromZeroIn64Bits) {
  struct Case {
    int32_t value;
    uint32_t divisor;
    int32_t scaled;
  };
  const Case cases[] = {
      {125, 50, 3},
      {-124, 50, -2},
      {-125, 50, -3},
      {24, 50, 0},
      {25, 50, 1},
      {190, 127, 1},
      {191, 127, 2},
      {-191, 127, -2},
      {INT32_MIN, 50, -42949673},
      {INT32_MAX, 127, 16909320},
      {INT32_MIN, 0, INT32_MIN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scale_offset(c.value, c.divisor), c.scaled) << c.value << " / " << c.divisor;
}

// ----- reads by layout -----

struct LayoutCase {
  const char* name;
  bool lathe;
  uint16_t memory_type;
  int16_t caller_type;   // of cnc_rdtofs
  uint16_t stored_type;  // the CNC's type the value is laid into
  int16_t code;          // of cnc_rdtofs
};

class ToolTypeRead : public OffsetTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ToolTypeRead, ReachesTheTableOfTheTranslatedType) {
  const LayoutCase& c = GetParam();
  if (c.lathe) cnc = sim::CncImage::lathe();
  auto b = offsets();
  b.tool_offsets(c.memory_type, 120);
  const bool byte = c.lathe && c.stored_type == 0;
  const int32_t value = byte ? 3 : -7654321;
  b.tool(c.stored_type, 7, value);
  open_offsets();
  std::vector<uint8_t> record = canary_buffer(sizeof(kv_tool_offset));
  auto* r = reinterpret_cast<kv_tool_offset*>(record.data());
  ASSERT_EQ(cnc_rdtofs(handle, 7, c.caller_type, 8, r), c.code);
  if (c.code != 0) return;
  EXPECT_EQ(r->number, 7);
  EXPECT_EQ(r->type, c.caller_type);
  EXPECT_EQ(r->value, value);  // the byte type: a u16 with the high half cleared
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ToolTypeRead,
    ::testing::Values(LayoutCase{"LatheType1CallerType0", true, 1, 0, 5, 0},
                      LayoutCase{"LatheType1CallerType6IsTheByteType", true, 1, 6, 0, 0},
                      LayoutCase{"LatheType1CallerType7IsTheByteTypeToo", true, 1, 7, 0, 0},
                      LayoutCase{"LatheType1CallerType9", true, 1, 9, 2, 0},
                      LayoutCase{"LatheType0CallerType8", true, 0, 8, 2, 0},
                      LayoutCase{"LatheType0CallerType1Rejected", true, 0, 1, 1, 4},
                      LayoutCase{"LatheCallerType10Rejected", true, 1, 10, 1, 4},
                      LayoutCase{"NegativeCallerType", true, 1, -1, 1, 4},
                      LayoutCase{"MillType0Unchanged", false, 0, 0, 0, 0},
                      LayoutCase{"MillType1Swapped", false, 1, 0, 1, 0},
                      LayoutCase{"MillType2Reversed", false, 2, 0, 3, 0},
                      LayoutCase{"MillType2Reversed3", false, 2, 3, 0, 0},
                      LayoutCase{"MillType0HasOneType", false, 0, 1, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffsetTest, MillTables0And1SplitAtNumber100BothWays) {
  offsets()
      .tool_offsets(0, 200)
      .tool(0, 98, 980)
      .tool(0, 99, 990)
      .tool(0, 100, 1000)
      .tool(0, 101, 1010);
  open_offsets();
  kv_tool_offsets r{};
  ASSERT_EQ(cnc_rdtofsr(handle, 98, 0, 101, 8 + 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.data.values, r.data.values + 4),
            (std::vector<int32_t>{980, 990, 1000, 1010}));
  EXPECT_EQ(cnc.peek32(0, cnc.path(1).table_address(1)), 1000u);  // table 1 starts at 100

  kv_tool_offsets w{};
  w.first = 98;
  w.type = 0;
  w.last = 101;
  for (int i = 0; i < 4; ++i) w.data.values[i] = -(i + 1);
  ASSERT_EQ(cnc_wrtofsr(handle, 8 + 16, &w), 0);
  const auto log = server->log_of(62);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{98, 0, 99}));
  EXPECT_EQ(log[1].arguments, (std::array<uint16_t, 3>{100, 0, 101}));
  EXPECT_EQ(trailing_address(log[0]), cnc.path(1).table_address(0) + 97 * 4);
  EXPECT_EQ(trailing_address(log[1]), cnc.path(1).table_address(1));
  EXPECT_EQ(log[0].slot_length, 8 + 16);
  ASSERT_EQ(cnc_rdtofsr(handle, 98, 0, 101, 8 + 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.data.values, r.data.values + 4),
            (std::vector<int32_t>{-1, -2, -3, -4}));
}

TEST_F(OffsetTest, RangeBeyondTheCountIsClippedAndReported) {
  offsets().tool_offsets(2, 10).tool(3, 9, 9).tool(3, 10, 10);
  open_offsets();
  kv_tool_offsets r{};
  ASSERT_EQ(cnc_rdtofsr(handle, 9, 3, 30, sizeof r, &r), 0);
  EXPECT_EQ(r.first, 9);
  EXPECT_EQ(r.type, 3);
  EXPECT_EQ(r.last, 10);
  EXPECT_EQ(r.data.values[0], 9);
  EXPECT_EQ(r.data.values[1], 10);
  EXPECT_EQ(cnc_rdtofsr(handle, 11, 3, 30, sizeof r, &r), 3);
  EXPECT_EQ(r.first, -1);
  EXPECT_EQ(r.last, -1);
  EXPECT_EQ(r.type, 3);
}

TEST_F(OffsetTest, MillAllTypesReadEveryTableInOrder) {
  offsets().tool_offsets(2, 10).tool(0, 2, 30).tool(1, 2, 21).tool(2, 2, 12).tool(3, 2, 3);
  open_offsets();
  kv_tool_offsets r{};
  ASSERT_EQ(cnc_rdtofsr(handle, 2, -3, 2, 8 + 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.data.values, r.data.values + 4),
            (std::vector<int32_t>{30, 21, 12, 3}));
  EXPECT_EQ(cnc_rdtofsr(handle, 2, -3, 3, 8 + 16 + 15, &r), 2);
}

TEST_F(OffsetTest, LatheAllTypesScaleTheLongsButNotTheByte) {
  cnc = sim::CncImage::lathe();
  offsets()
      .tool_offsets(0, 16)
      .tool(0, 1, 125)
      .tool(1, 1, 125)
      .tool(2, 1, -124)
      .tool(3, 1, -125)
      .tool(4, 1, 50)
      .scaling(50);
  open_offsets();
  std::vector<uint8_t> record = canary_buffer(8 + 20);
  ASSERT_EQ(cnc_rdtofsr(handle, 1, -1, 1, 28, reinterpret_cast<kv_tool_offsets*>(record.data())),
            0);
  EXPECT_EQ(field<uint16_t>(record, 8), 125);
  EXPECT_EQ(field<uint16_t>(record, 10), 0xa5a5);  // not written
  EXPECT_EQ(field<int32_t>(record, 12), 3);
  EXPECT_EQ(field<int32_t>(record, 16), -2);
  EXPECT_EQ(field<int32_t>(record, 20), -3);
  EXPECT_EQ(field<int32_t>(record, 24), 1);
}

TEST_F(OffsetTest, Table77SelectsTheDivisor127) {
  offsets().tool_offsets(0, 4).tool(0, 1, 191).scaling(127);
  open_offsets();
  kv_tool_offset r{};
  ASSERT_EQ(cnc_rdtofs(handle, 1, 0, 8, &r), 0);
  EXPECT_EQ(r.value, 2);
}

struct AbsentCase {
  const char* name;
  bool lathe;
  uint16_t memory_type;
  uint16_t absent;  // table
  int16_t first, type, last;
  int16_t code;
};

class ToolAbsentTable : public OffsetTest, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(ToolAbsentTable, AnswersSixOrReadsZero) {
  const AbsentCase& c = GetParam();
  if (c.lathe) cnc = sim::CncImage::lathe();
  auto b = offsets();
  b.tool_offsets(c.memory_type, 120);
  if (c.lathe) b.tool(1, 3, 31);
  cnc.path(1).absent(c.absent);
  open_offsets();
  std::vector<uint8_t> record(8 + 4 * 36, 0xff);
  EXPECT_EQ(cnc_rdtofsr(handle, c.first, c.type, c.last, static_cast<int16_t>(record.size()),
                        reinterpret_cast<kv_tool_offsets*>(record.data())),
            c.code);
  if (c.code == 0 && c.lathe) {
    EXPECT_EQ(field<int32_t>(record, 8 + 4), 31);  // type 1
    EXPECT_EQ(field<int32_t>(record, 8 + 8), 0);   // type 2, absent
  }
  EXPECT_EQ(server->received(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ToolAbsentTable,
    ::testing::Values(AbsentCase{"LatheOptionalReadsZero", true, 0, 2, 3, -1, 3, 0},
                      AbsentCase{"LatheOptionalSingle", true, 0, 2, 3, 2, 3, 6},
                      AbsentCase{"LatheTable3", true, 0, 3, 3, -1, 3, 6},
                      AbsentCase{"LatheTable93", true, 1, 93, 3, 5, 3, 6},
                      AbsentCase{"MillTable1ReachedAt100", false, 0, 1, 99, 0, 100, 6},
                      AbsentCase{"MillTable1NotReached", false, 0, 1, 98, 0, 99, 0},
                      AbsentCase{"MillTable3", false, 2, 3, 1, -3, 1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffsetTest, LengthsAreCheckedBeforeTheRecordIsWritten) {
  cnc = sim::CncImage::lathe();
  offsets().tool_offsets(0, 8).tool(0, 1, 2);
  open_offsets();
  std::vector<uint8_t> record = canary_buffer(16);
  auto* r = reinterpret_cast<kv_tool_offsets*>(record.data());
  EXPECT_EQ(cnc_rdtofsr(handle, 1, 0, 1, 7, r), 2);
  EXPECT_EQ(record, canary_buffer(16));
  // The byte type in a 6-byte record: the value's low half only.
  auto* single = reinterpret_cast<kv_tool_offset*>(record.data());
  ASSERT_EQ(cnc_rdtofs(handle, 1, 6, 6, single), 0);
  EXPECT_EQ(field<uint16_t>(record, 4), 2);
  EXPECT_EQ(field<uint16_t>(record, 6), 0xa5a5);
  EXPECT_EQ(cnc_rdtofs(handle, 1, 0, 7, single), 2);  // a long needs 4 bytes
}

// ----- writes -----

TEST_F(OffsetTest, LatheAllTypesWriteSendsPackedItemsAndReadsBack) {
  cnc = sim::CncImage::lathe();
  offsets().tool_offsets(1, 16);
  open_offsets();
  std::vector<uint8_t> record(8 + 2 * 36, 0);
  set_field<int16_t>(record, 0, 4);
  set_field<int16_t>(record, 2, -2);
  set_field<int16_t>(record, 4, 5);
  for (int n = 0; n < 2; ++n) {
    set_field<uint16_t>(record, 8 + 36 * n, static_cast<uint16_t>(n + 1));
    set_field<uint16_t>(record, 10 + 36 * n, 0xeeee);  // skipped
    for (int t = 1; t <= 8; ++t) set_field<int32_t>(record, 8 + 36 * n + 4 * t, 100 * n + t);
  }
  ASSERT_EQ(cnc_wrtofsr(handle, static_cast<int16_t>(record.size()),
                        reinterpret_cast<kv_tool_offsets*>(record.data())),
            0);
  const auto log = server->log_of(62);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, 2 * 34);
  EXPECT_EQ(log[0].data_word(0), 1);
  EXPECT_EQ(log[0].data_long(2), 1u);
  EXPECT_EQ(log[0].data_word(34), 2);
  std::vector<uint8_t> back(record.size(), 0);
  ASSERT_EQ(cnc_rdtofsr(handle, 4, -2, 5, static_cast<int16_t>(back.size()),
                        reinterpret_cast<kv_tool_offsets*>(back.data())),
            0);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(field<uint16_t>(back, 8 + 36 * n), n + 1);
    for (int t = 1; t <= 8; ++t) EXPECT_EQ(field<int32_t>(back, 8 + 36 * n + 4 * t), 100 * n + t);
  }
}

TEST_F(OffsetTest, SingleWriteTranslatesTheTypeAndIsSentUnscaled) {
  offsets().tool_offsets(2, 10).scaling(50);
  open_offsets();
  ASSERT_EQ(cnc_wrtofs(handle, 4, 0, 8, 5000), 0);  // caller type 0: the CNC's type 3, table 0
  const auto log = server->log_of(62);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{4, 3, 4}));
  EXPECT_EQ(log[0].data_long(0), 5000u);
  EXPECT_EQ(trailing_address(log[0]), cnc.path(1).table_address(0) + 12);
  kv_tool_offset r{};
  ASSERT_EQ(cnc_rdtofs(handle, 4, 0, 8, &r), 0);
  EXPECT_EQ(r.value, 100);  // read back scaled
}

struct SlotCase {
  const char* name;
  bool lathe;
  int16_t type;
  uint16_t slot_size;
  int16_t code;
  std::vector<std::array<uint16_t, 3>> requests;
};

class ToolSmallSlot : public OffsetTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(ToolSmallSlot, SplitsOrRefusesWithoutPostingEmptyRequests) {
  const SlotCase& c = GetParam();
  if (c.lathe) cnc = sim::CncImage::lathe();
  cnc.path(1).ring(sim::channel::request, 8, c.slot_size);
  offsets().tool_offsets(c.lathe ? 1 : 2, 16);
  open_offsets();
  std::vector<uint8_t> record(8 + 8 * 36, 0);
  set_field<int16_t>(record, 0, 1);
  set_field<int16_t>(record, 2, c.type);
  set_field<int16_t>(record, 4, 8);
  EXPECT_EQ(cnc_wrtofsr(handle, static_cast<int16_t>(record.size()),
                        reinterpret_cast<kv_tool_offsets*>(record.data())),
            c.code);
  const auto log = server->log_of(62);
  ASSERT_EQ(log.size(), c.requests.size());
  for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].arguments, c.requests[i]);
}

INSTANTIATE_TEST_SUITE_P(Writes, ToolSmallSlot,
                         ::testing::Values(
                             // 40-byte slots hold 24 data bytes: six longs.
                             SlotCase{"SixLongsARequest", false, 1, 40, 0, {{1, 1, 6}, {7, 1, 8}}},
                             SlotCase{"OneSetOf16Bytes",
                                      false,
                                      -3,
                                      40,
                                      0,
                                      {{1, 0xfffd, 1},
                                       {2, 0xfffd, 2},
                                       {3, 0xfffd, 3},
                                       {4, 0xfffd, 4},
                                       {5, 0xfffd, 5},
                                       {6, 0xfffd, 6},
                                       {7, 0xfffd, 7},
                                       {8, 0xfffd, 8}}},
                             SlotCase{"LatheSetBeyondTheSlot", true, -2, 40, 2, {}},
                             SlotCase{"NoLongFits", false, 1, 18, 2, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffsetTest, WriteFailuresAnswerBeforeSending) {
  offsets().tool_offsets(0, 10);
  open_offsets();
  EXPECT_EQ(cnc_wrtofs(handle, 1, 0, 3, 1), 2);
  EXPECT_EQ(cnc_wrtofs(handle, 11, 0, 8, 1), 3);
  EXPECT_EQ(cnc_wrtofs(handle, 1, 1, 8, 1), 4);
  EXPECT_EQ(with_request_lock_held([&] { return cnc_wrtofs(handle, 1, 0, 8, 1); }), -6);
  EXPECT_EQ(server->received(), 0u);
  server->answer(62, sim::Answer::fail(5));
  EXPECT_EQ(cnc_wrtofs(handle, 1, 0, 8, 1), 5);
}

TEST_F(OffsetTest, InfoGivesTheMemoryTypeAndCount) {
  offsets().tool_offsets(1, 200);
  open_offsets();
  kv_tool_offset_info info{};
  ASSERT_EQ(cnc_rdtofsinfo(handle, &info), 0);
  EXPECT_EQ(info.memory_type, 1);
  EXPECT_EQ(info.count, 200);
}

TEST_F(OffsetTest, OptionByteClearAnswers6) {
  offsets().tool_offsets(0, 10);
  open();  // no option byte
  kv_tool_offset_info info{};
  EXPECT_EQ(cnc_rdtofsinfo(handle, &info), 6);
  kv_tool_offset r{};
  EXPECT_EQ(cnc_rdtofs(handle, 1, 0, 8, &r), 6);
}

}  // namespace
}  // namespace kelvo::ncdata::test
