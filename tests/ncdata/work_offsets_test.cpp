// Work zero offsets (tables 4 and 5, request 64), work shift (tables 236 and 237, requests 632
// and 633), the work coordinate preset (615) and the number of work coordinate systems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ncdata/offset_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// The mill image: 8 axis slots, 3 controlled axes.
constexpr int slots = 8;

TEST_F(OffsetTest, NumbersSixAndSevenLieInTables4And5) {
  offsets().work_offsets(10).work(5, 1, 50).work(6, 1, 60).work(7, 1, 70).work(8, 1, 80);
  open_offsets();
  kv_work_offsets r{};
  ASSERT_EQ(cnc_rdzofsr(handle, 5, 1, 8, 8 + 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 4), (std::vector<int32_t>{50, 60, 70, 80}));
  EXPECT_EQ(cnc.peek32(0, cnc.path(1).table_address(5)), 70u);

  kv_work_offsets w{};
  w.first = 5;
  w.axis = 1;
  w.last = 8;
  for (int i = 0; i < 4; ++i) w.values[i] = 500 + i;
  ASSERT_EQ(cnc_wrzofsr(handle, 8 + 16, &w), 0);
  const auto log = server->log_of(64);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{5, 1, 6}));
  EXPECT_EQ(log[1].arguments, (std::array<uint16_t, 3>{7, 1, 8}));
  EXPECT_EQ(trailing_address(log[0]), cnc.path(1).table_address(4) + 5 * slots * 4);
  EXPECT_EQ(trailing_address(log[1]), cnc.path(1).table_address(5));
  ASSERT_EQ(cnc_rdzofsr(handle, 5, 1, 8, 8 + 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 4),
            (std::vector<int32_t>{500, 501, 502, 503}));
}

TEST_F(OffsetTest, AllAxesUseTheControlledSlotsOnly) {
  offsets().work_offsets(7).work(1, 1, 11).work(1, 2, 12).work(1, 3, 13).work(1, 4, 14);
  open_offsets();
  // A record of 4 + 4 x 3 controlled axes is enough, although the CNC has 8 slots.
  std::vector<uint8_t> record = canary_buffer(sizeof(kv_work_offset));
  auto* r = reinterpret_cast<kv_work_offset*>(record.data());
  ASSERT_EQ(cnc_rdzofs(handle, 1, -1, 16, r), 0);
  EXPECT_EQ(r->number, 1);
  EXPECT_EQ(r->axis, -1);
  EXPECT_EQ(std::vector<int32_t>(r->values, r->values + 3), (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(field<uint32_t>(record, 16), 0xa5a5a5a5u);
  EXPECT_EQ(cnc_rdzofs(handle, 1, -1, 15, r), 2);

  kv_work_offset w{};
  w.number = 2;
  w.axis = -1;
  w.values[0] = 21, w.values[1] = 22, w.values[2] = 23, w.values[3] = 99;
  ASSERT_EQ(cnc_wrzofs(handle, 16, &w), 0);
  const auto log = server->log_of(64);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, slots * 4);
  EXPECT_EQ(log[0].data_long(12), 0u);  // beyond the controlled axes: not the caller's 99
  kv_work_offset back{};
  ASSERT_EQ(cnc_rdzofs(handle, 2, 2, 8, &back), 0);
  EXPECT_EQ(back.values[0], 22);
}

struct RangeCase {
  const char* name;
  int16_t first, axis, last, length;
  int16_t code;
  int16_t first_out, last_out;
};

class WorkRange : public OffsetTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(WorkRange, ChecksNumbersAxisAndLength) {
  const RangeCase& c = GetParam();
  offsets().work_offsets(7);
  open_offsets();
  kv_work_offsets r{};
  EXPECT_EQ(cnc_rdzofsr(handle, c.first, c.axis, c.last, c.length, &r), c.code);
  EXPECT_EQ(r.first, c.first_out);
  EXPECT_EQ(r.last, c.last_out);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, WorkRange,
    ::testing::Values(RangeCase{"LastClippedToTheLastSet", 5, 2, 40, 100, 0, 5, 6},
                      RangeCase{"FirstEqualToTheCount", 7, 2, 9, 100, 3, -1, -1},
                      RangeCase{"Negative", -1, 2, 3, 100, 3, -1, -1},
                      RangeCase{"AxisBeyondTheControlled", 0, 4, 0, 100, 4, -1, -1},
                      RangeCase{"AllAxesNeedEverySlot", 0, -1, 1, 8 + 63, 2, -1, -1},
                      RangeCase{"AllAxesTwoNumbers", 0, -1, 1, 8 + 64, 0, 0, 1},
                      RangeCase{"ShortRecordUntouched", 0, 1, 0, 11, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffsetTest, AbsentWorkOffsetTables) {
  offsets().work_offsets(7);
  cnc.path(1).config_word(0x0a, 10);  // numbers 7 to 9 without their table 5
  open_offsets();
  kv_work_offsets r{};
  EXPECT_EQ(cnc_rdzofsr(handle, 6, 1, 7, sizeof r, &r), 6);
  EXPECT_EQ(cnc_rdzofsr(handle, 5, 1, 6, sizeof r, &r), 0);
  kv_work_offset_info info{};
  ASSERT_EQ(cnc_rdzofsinfo(handle, &info), 0);
  EXPECT_EQ(info.count, 10);
}

TEST_F(OffsetTest, NoTable4Answers6) {
  open_offsets();
  kv_work_offset_info info{};
  EXPECT_EQ(cnc_rdzofsinfo(handle, &info), 6);
  kv_work_offset r{};
  EXPECT_EQ(cnc_rdzofs(handle, 0, 1, 8, &r), 6);
}

TEST_F(OffsetTest, WorkOffsetWriteWithSmallSlots) {
  cnc.path(1).ring(sim::channel::request, 8, 40);  // 24 data bytes: not one set of 8 slots
  offsets().work_offsets(7);
  open_offsets();
  kv_work_offset w{};
  w.number = 1;
  w.axis = -1;
  EXPECT_EQ(cnc_wrzofs(handle, sizeof w, &w), 2);
  EXPECT_EQ(server->received(), 0u);
  w.axis = 1;
  EXPECT_EQ(cnc_wrzofs(handle, 8, &w), 0);
}

// A damaged CNC whose axis slots per number are fewer than its controlled axes, or none: the
// axes the table does not hold answer 4 and nothing is sent.
struct SlotCase {
  const char* name;
  uint16_t max_axes;
  int16_t axis;
  int16_t code;
};

class DamagedAxisSlots : public OffsetTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(DamagedAxisSlots, AxesBeyondTheSlotsAnswer4) {
  const SlotCase& c = GetParam();
  offsets().work_offsets(7).work(1, 1, 11);
  cnc.path(1).info().max_axes = c.max_axes;
  open_offsets();
  kv_work_offset one{};
  EXPECT_EQ(cnc_rdzofs(handle, 1, c.axis, sizeof one, &one), c.code);
  kv_work_offsets range{};
  EXPECT_EQ(cnc_rdzofsr(handle, 0, c.axis, 1, sizeof range, &range), c.code);
  kv_work_offset w{};
  w.number = 1;
  w.axis = c.axis;
  EXPECT_EQ(cnc_wrzofs(handle, sizeof w, &w), c.code);
  kv_work_offsets ws{};
  ws.first = 0;
  ws.axis = c.axis;
  ws.last = 1;
  EXPECT_EQ(cnc_wrzofsr(handle, sizeof ws, &ws), c.code);
  if (c.code != 0) {
    EXPECT_TRUE(server->log_of(64).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, DamagedAxisSlots,
                         ::testing::Values(SlotCase{"NoSlotsAllAxes", 0, -1, 4},
                                           SlotCase{"NoSlotsOneAxis", 0, 1, 4},
                                           SlotCase{"AxisBeyondTheSlots", 2, 3, 4},
                                           SlotCase{"AllAxesInFewerSlots", 2, -1, 0},
                                           SlotCase{"AxisInsideTheSlots", 2, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- work shift, preset, coordinate systems -----

struct ShiftCase {
  const char* name;
  bool lathe;
  bool shift_table;  // tables 236 and 237 there
  uint8_t param_1201;
  int16_t code;
};

class WorkShift : public OffsetTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(WorkShift, ReadsAndWritesBothSets) {
  const ShiftCase& c = GetParam();
  if (c.lathe) cnc = sim::CncImage::lathe();
  if (c.shift_table) offsets().work_shift(0, 2, 250).work_shift(1, 2, -250);
  if (!c.shift_table) cnc.path(1).entry(236, 0, 0, 0x123400).entry(237, 0, 0, 0x123400);
  params[1].push_back({.number = 1201, .type = 0, .values = {c.param_1201}});
  open_offsets();
  kv_work_shift r{};
  EXPECT_EQ(cnc_rdwkcdshft(handle, 2, 8, &r), c.code);
  if (c.code == 0) {
    EXPECT_EQ(r.values[0], 250);
  }
  EXPECT_EQ(cnc_rdwkcdsfms(handle, 2, 8, &r), c.code);
  if (c.code == 0) {
    EXPECT_EQ(r.values[0], -250);
  }
  kv_work_shift w{};
  w.axis = -1;
  w.values[0] = 7, w.values[1] = 8;
  EXPECT_EQ(cnc_wrwkcdsfms(handle, 4 + 12, &w), c.code);  // room for the mill's 3 axes
  if (c.code != 0) {
    EXPECT_EQ(server->received(), 0u);
    return;
  }
  ASSERT_EQ(server->log_of(633).size(), 1u);
  EXPECT_EQ(server->log_of(633)[0].arguments[1], 0xffff);
  ASSERT_EQ(cnc_rdwkcdsfms(handle, -1, 4 + 4 * slots, &r), 0);
  EXPECT_EQ(r.axis, -1);
  EXPECT_EQ(r.values[0], 7);
  EXPECT_EQ(r.values[1], 8);
}

INSTANTIATE_TEST_SUITE_P(Sets, WorkShift,
                         ::testing::Values(ShiftCase{"Lathe", true, true, 0x00, 0},
                                           ShiftCase{"MillAnswers1", false, true, 0x00, 1},
                                           ShiftCase{"SizeZeroAnswers9", true, false, 0x00, 9},
                                           ShiftCase{"Param1201Bit6", true, true, 0x40, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffsetTest, WorkShiftBeyondTheDirectoryAnswersMinus7) {
  cnc = sim::CncImage::lathe();
  cnc.path(1).directory_count(236);
  open_offsets();
  kv_work_shift r{};
  EXPECT_EQ(cnc_rdwkcdshft(handle, 1, 8, &r), -7);
  uint16_t count = 0;
  EXPECT_EQ(cnc_rdcoordnum(handle, &count), -7);
}

TEST_F(OffsetTest, PresetSendsTheControlledAxesAndKeepsTheDetail) {
  open_offsets();
  kv_work_shift p{};
  p.axis = -1;
  p.values[0] = 1000, p.values[1] = 2000, p.values[2] = 3000, p.values[3] = 4000;
  EXPECT_EQ(cnc_prstwkcd(handle, 4, &p), 2);
  ASSERT_EQ(cnc_prstwkcd(handle, 16, &p), 0);
  const auto log = server->log_of(615);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data_long(8), 3000u);
  EXPECT_EQ(log[0].data_long(12), 0u);
  EXPECT_EQ(cnc.peek32(0, cnc.path(1).table_address(16) + 8), 0u);  // the image, not the CNC
  EXPECT_EQ(board_->node(0).peek32(0, cnc.path(1).table_address(16) + 8), 3000u);

  server->answer(615, sim::Answer::fail(5, {0x03, 0x00, 0x02, 0x00}));
  EXPECT_EQ(cnc_prstwkcd(handle, 16, &p), 5);
  kv_detail_error detail{};
  ASSERT_EQ(cnc_getdtailerr(handle, &detail), 0);
  EXPECT_EQ(detail.number, 3);
}

TEST_F(OffsetTest, CoordinateSystemCount) {
  offsets().coordinate_systems(48);
  open_offsets();
  uint16_t count = 0;
  ASSERT_EQ(cnc_rdcoordnum(handle, &count), 0);
  EXPECT_EQ(count, 48);
}

TEST_F(OffsetTest, NoCoordinateSystemTableAnswers6) {
  open_offsets();
  uint16_t count = 0;
  EXPECT_EQ(cnc_rdcoordnum(handle, &count), 6);
}

}  // namespace
}  // namespace kelvo::ncdata::test
