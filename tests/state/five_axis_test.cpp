// 5-axis machining data: the manual-handle record, the overlap of one or all axes with its
// halving, and the pulse clear request.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

std::vector<uint8_t> five_axis_table() {
  std::vector<uint8_t> t = longs({10, -5, 7, 9, 11, 13, 15, 17}, 80);
  for (int32_t i = 0; i < 11; ++i) {
    const int32_t v = 100 + i;
    std::memcpy(t.data() + 32 + 4 * i, &v, 4);
  }
  t[76] = 3;
  t[77] = 0xf1;
  t[78] = 2;
  return t;
}

TEST_F(StateTest, ManualDataRecord) {
  cnc.path(1).table(430, five_axis_table());
  open();
  kv_5ax_manual r;
  std::memset(&r, 0xdd, sizeof r);
  ASSERT_EQ(cnc_rd5axmandt(h, &r), 0);
  EXPECT_EQ(r.first, 0xf1);
  EXPECT_EQ(r.second, 2);
  EXPECT_EQ(r.third, 3);
  EXPECT_EQ(r.unused[0], 0xdd);
  EXPECT_EQ(std::vector<int32_t>(r.first_group, r.first_group + 5),
            (std::vector<int32_t>{100, 101, 102, 103, 104}));
  EXPECT_EQ(r.zero, 0);
  EXPECT_EQ(std::vector<int32_t>(r.second_group, r.second_group + 6),
            (std::vector<int32_t>{105, 106, 107, 108, 109, 110}));
}

TEST_F(StateTest, FiveAxisTableAndOption) {
  open();
  kv_5ax_manual m;
  kv_axis_values v;
  EXPECT_EQ(cnc_rd5axmandt(h, &m), 6);
  EXPECT_EQ(cnc_rd5axovrlap(h, 1, 8, &v), 6);
  directory_count_now(430);
  EXPECT_EQ(cnc_rd5axmandt(h, &m), -7);
  EXPECT_EQ(cnc_rd5axovrlap(h, 1, 8, &v), -7);
}

struct OverlapCase {
  const char* name;
  int16_t axis;
  int16_t length;
  std::vector<int32_t> p1006;
  int16_t result;
  std::vector<int32_t> values;  // the record's values
  size_t cleared;               // bytes of the record cleared or written
};

class FiveAxisOverlap : public StateTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(FiveAxisOverlap, HalvesAllButRadiusAxes) {
  const OverlapCase& c = GetParam();
  cnc.path(1).table(430, five_axis_table());
  axis_params(1006, c.p1006);
  open();
  std::vector<uint8_t> buffer(48, 0xdd);
  auto* r = reinterpret_cast<kv_axis_values*>(buffer.data());
  EXPECT_EQ(cnc_rd5axovrlap(h, c.axis, c.length, r), c.result);
  if (c.result != 0) {
    EXPECT_EQ(buffer, std::vector<uint8_t>(48, 0xdd));
    return;
  }
  EXPECT_EQ(r->reserved, 0);
  EXPECT_EQ(r->axis, c.axis);
  EXPECT_EQ(std::vector<int32_t>(r->values, r->values + c.values.size()), c.values);
  for (size_t i = 4 + 4 * c.values.size(); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], i < c.cleared ? 0 : 0xdd) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FiveAxisOverlap,
    ::testing::Values(OverlapCase{"SecondAxis", 2, 8, {0, 0, 0}, 0, {-3}, 8},
                      OverlapCase{"SecondAxisRadius", 2, 8, {0, 8, 0}, 0, {-5}, 8},
                      OverlapCase{"SecondAxisLongRecord", 2, 40, {0, 0, 0}, 0, {-3}, 36},
                      OverlapCase{"AllSlots", -1, 36, {8, 0, 0}, 0, {10, -3, 3, 4, 5, 6, 7, 8}, 36},
                      OverlapCase{"AllSlotsShort", -1, 35, {0, 0, 0}, 2, {}, 0},
                      OverlapCase{"SingleShort", 1, 7, {0, 0, 0}, 2, {}, 0},
                      OverlapCase{"AxisZero", 0, 8, {0, 0, 0}, 4, {}, 0},
                      OverlapCase{"AxisAboveSlots", 9, 8, {0, 0, 0}, 4, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, FiveAxisOverlapHoldsEightSlots) {
  cnc.path(1).info().max_axes = 9;
  cnc.path(1).table(430, five_axis_table());
  open();
  uint8_t buffer[64];
  EXPECT_EQ(cnc_rd5axovrlap(h, -1, sizeof buffer, reinterpret_cast<kv_axis_values*>(buffer)), 2);
  EXPECT_EQ(cnc_rd5axovrlap(h, 9, 8, reinterpret_cast<kv_axis_values*>(buffer)), 2);
}

struct ClearCase {
  const char* name;
  int16_t axis;
  int16_t result;
  uint16_t mask;
};

class ClearPulses : public StateTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearPulses, SendsTheAxisMask) {
  const ClearCase& c = GetParam();
  cnc.path(1).table(430, five_axis_table());
  open();
  EXPECT_EQ(cnc_clr5axpls(h, c.axis), c.result);
  const auto log = server->log_of(697);
  if (c.result != 0) {
    EXPECT_TRUE(log.empty());
    return;
  }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].slot_length, 6);
  EXPECT_EQ(log[0].length, 0);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, c.mask, 0}));
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(cnc_long(430, 4 * i) == 0, ((c.mask >> i) & 1) != 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Axes, ClearPulses,
                         ::testing::Values(ClearCase{"Third", 3, 0, 0x04},
                                           ClearCase{"Eighth", 8, 0, 0x80},
                                           ClearCase{"All", -1, 0, 0xff},
                                           ClearCase{"Zero", 0, 3, 0}, ClearCase{"Ninth", 9, 3, 0},
                                           ClearCase{"BelowAll", -2, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, FiveAxisCallsNeedTheOption) {
  byte_param(9968, 0);
  cnc.path(1).table(430, five_axis_table());
  open();
  kv_5ax_manual m;
  kv_axis_values v;
  EXPECT_EQ(cnc_rd5axmandt(h, &m), 6);
  EXPECT_EQ(cnc_rd5axovrlap(h, 1, 8, &v), 6);
  EXPECT_EQ(cnc_clr5axpls(h, 1), 6);
  EXPECT_EQ(server->received(), 0u);
}

}  // namespace
}  // namespace kelvo::state::test
