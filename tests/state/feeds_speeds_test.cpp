// Feeds and spindle speeds: the gear schemes, the feed format, the meters and the spindle words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/state/dynamic_fixture.h"

namespace kelvo::state::test {
namespace {

struct GearCase {
  const char* name;
  uint8_t p9936, p9922, p3706;  // scheme switches
  uint8_t f34, g28, g29, g33;   // gear signals
  int16_t spindle, selector;
  uint16_t code;
  int16_t expected_rc;
  int32_t rpm;
};

// Gear maxima: 3741 4000, 3742 3000, 3743 2000, 3744 1000, 3811 1500, 3812 750.
const GearCase gear_cases[] = {
    {"scheme0_gear1", 0, 0, 0, 0x01, 0, 0, 0, 1, 1, 8192, 0, 2000},
    {"scheme0_full_code", 0, 0, 0, 0x01, 0, 0, 0, 1, 1, 16383, 0, 4000},
    {"scheme0_negative_code_magnitude", 0, 0, 0, 0x01, 0, 0, 0, 1, 1, 0xe000, 0, 2000},
    {"scheme0_gear2", 0, 0, 0, 0x02, 0, 0, 0, 1, 1, 16383, 0, 3000},
    {"scheme0_gear3", 0, 0, 0, 0x04, 0, 0, 0, 1, 1, 16383, 0, 2000},
    {"scheme0_no_gear", 0, 0, 0, 0x00, 0, 0, 0, 1, 1, 16383, 0, 0},
    {"scheme0_g33_takes_selector", 0, 0, 0, 0x01, 0, 0, 0x80, 1, 2, 16383, 0, 3000},
    {"scheme0_spindle2", 0, 0, 0, 0x01, 0, 0, 0, 2, 1, 16383, 3, 0},
    {"selector_out_of_range", 0, 0, 0, 0x01, 0, 0, 0, 1, 4, 16383, 4, 0},
    {"scheme1_by_3706", 0, 0, 0x10, 0, 0x04, 0, 0, 1, 1, 16383, 0, 2000},
    {"scheme1_by_9922_gear4", 0, 0x04, 0, 0, 0x06, 0, 0, 1, 1, 16383, 0, 1000},
    {"scheme2_spindle1", 0x20, 0, 0, 0, 0x02, 0, 0, 1, 1, 16383, 0, 3000},
    {"scheme2_spindle2_gear2", 0x20, 0, 0, 0, 0, 0x01, 0, 2, 1, 16383, 0, 750},
    {"scheme2_spindle2_gear1", 0x20, 0, 0, 0, 0, 0x00, 0, 2, 1, 16383, 0, 1500},
};

class GearScheme : public DynamicTest, public ::testing::WithParamInterface<GearCase> {};

TEST_P(GearScheme, ParametersAndSignalsGiveTheSpeed) {
  const GearCase& c = GetParam();
  cnc.path(1).info().spindles = 2;
  bit_param(9936, c.p9936);
  bit_param(9922, c.p9922);
  bit_param(3706, c.p3706);
  long_param(3741, 4000);
  long_param(3742, 3000);
  long_param(3743, 2000);
  long_param(3744, 1000);
  long_param(3811, 1500);
  long_param(3812, 750);
  f_bytes = {{34, c.f34}};
  g_bytes = {{28, c.g28}, {29, c.g29}, {33, c.g33}};
  values.codes = {c.code, c.code};
  open_dynamic();
  kv_spindle_rpm r;
  std::memset(&r, 0x5a, sizeof r);
  ASSERT_EQ(cnc_rdspdlspeed(h, c.spindle, c.selector, &r), c.expected_rc);
  if (c.expected_rc == 0) {
    EXPECT_EQ(r.rpm[0], c.rpm);
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, GearScheme, ::testing::ValuesIn(gear_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DynamicTest, AllSpindlesUnderScheme0StopAtTheSecond) {
  long_param(3741, 4000);
  f_bytes = {{34, 0x01}};
  values.codes = {8192, 0};
  open_dynamic();
  kv_spindle_rpm r;
  std::memset(&r, 0x5a, sizeof r);
  ASSERT_EQ(cnc_rdspdlspeed(h, -1, 1, &r), 0);
  EXPECT_EQ(r.rpm[0], 2000);
  EXPECT_EQ(r.rpm[1], 0x5a5a5a5a);
}

struct FeedCase {
  const char* name;
  uint8_t setting0, p3107, p3191, p3401;
  uint8_t modal, f0, f2, g46;
  bool turning;
  int16_t places, unit;
};

const FeedCase feed_cases[] = {
    {"metric_per_minute", 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0},
    {"inch_per_minute", 0x04, 0, 0, 0, 0, 0, 0, 0, false, 2, 1},
    {"no_places_by_3401", 0x04, 0, 0, 0x08, 0, 0, 0, 0, false, 0, 1},
    {"mill_per_revolution", 0, 0x08, 0, 0, 0x01, 0, 0, 0, false, 0, 3},
    {"mill_per_minute_with_3107", 0, 0x08, 0, 0, 0x00, 0, 0, 0, false, 0, 0},
    {"lathe_3191_bit5", 0, 0x08, 0x21, 0, 0, 0, 0, 0, true, 2, 3},
    {"lathe_signals", 0x04, 0x08, 0x01, 0, 0x01, 0x80, 0x40, 0x00, true, 3, 4},
    {"lathe_signals_g46_blocks", 0x04, 0x08, 0x01, 0, 0x01, 0x80, 0x40, 0x80, true, 2, 1},
    {"lathe_without_3191", 0, 0x08, 0, 0, 0x01, 0, 0, 0, true, 0, 3},
};

class FeedFormat : public DynamicTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedFormat, DecimalPlacesAndUnit) {
  const FeedCase& c = GetParam();
  if (c.turning) cnc = CncImage::lathe();
  bit_param(0, c.setting0);
  bit_param(3107, c.p3107);
  bit_param(3191, c.p3191);
  bit_param(3401, c.p3401);
  f_bytes = {{0, c.f0}, {2, c.f2}};
  g_bytes = {{46, c.g46}};
  open_dynamic([&] {
    std::vector<uint8_t> modal(256, 0);
    modal[162] = c.modal;
    cnc.path(1).table(23, modal);
  });
  kv_speed r{};
  ASSERT_EQ(cnc_rdspeed(h, -1, &r), 0);
  EXPECT_EQ(r.feed.value, 200);
  EXPECT_EQ(r.feed.places, c.places);
  EXPECT_EQ(r.feed.unit, c.unit);
  EXPECT_EQ(r.feed.name, 'F');
  EXPECT_EQ(r.speed.value, 1200);
  EXPECT_EQ(r.speed.unit, 2);
  EXPECT_EQ(r.speed.name, 'S');
}

INSTANTIATE_TEST_SUITE_P(Feeds, FeedFormat, ::testing::ValuesIn(feed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr int32_t lacks = INT32_MIN;

struct MeterCase {
  const char* name;
  uint16_t load, code;
  uint8_t state;                // table 139 byte 50: bit 3 with 4015 bit 2 picks 4093 first
  int32_t w4093, w4127, w4020;  // lacks: the CNC lacks the parameter
  uint8_t p4006;
  int16_t expected_rc;
  int32_t load_value, speed_value;
};

const MeterCase meter_cases[] = {
    {"full_load", 0x7fff, 8192, 0, 100, 100, 6000, 0, 0, 100, 3000},
    {"words_above_0x7fff_unsigned", 0xc000, 0xc000, 0, 100, 100, 6000, 0, 0, 150, 18001},
    {"negative_weights_positive", 0x7fff, 8192, 0, 100, -100, -6000, 0, 0, 100, 3000},
    {"weight_4093_when_chosen", 0x7fff, 0, 0x08, 60, 100, 6000, 0, 0, 60, 0},
    {"zero_4093_takes_4127", 0x7fff, 0, 0x08, 0, 50, 6000, 0, 0, 50, 0},
    {"weight_4093_unused_otherwise", 0x7fff, 0, 0, lacks, 100, 6000, 0, 0, 100, 0},
    {"speed_times_ten", 0, 16383, 0, 100, 100, 600, 0x04, 0, 0, 6000},
    {"weight_missing", 0x7fff, 0, 0, 100, lacks, 6000, 0, 3, 0, 0},
};

class MeterWeights : public DynamicTest, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(MeterWeights, LoadAndSpeedMeters) {
  const MeterCase& c = GetParam();
  auto per_spindle = [&](uint16_t number, uint8_t type, int32_t v) {
    param({.number = number, .type = type, .kind = ValueKind::per_spindle, .values = {v}});
  };
  for (auto [number, w] : {std::pair<uint16_t, int32_t>{4093, c.w4093}, {4127, c.w4127}}) {
    if (w != lacks) {
      per_spindle(number, 2, w);
    } else {
      params[1].erase(number);
    }
  }
  per_spindle(4015, 0, 0x04);
  per_spindle(4020, 2, c.w4020);
  per_spindle(4006, 0, c.p4006);
  values.loads = {c.load, 0};
  values.codes = {c.code, 0};
  open_dynamic([&] { cnc.path(1).table_bytes(139, 50, {c.state}); });
  kv_spindle_meter m[4] = {};
  int16_t count = 4;
  ASSERT_EQ(cnc_rdspmeter(h, -1, &count, m), c.expected_rc);
  if (c.expected_rc != 0) return;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(m[0].load.value, c.load_value);
  EXPECT_EQ(m[0].speed.value, c.speed_value);
  EXPECT_EQ(m[0].speed.unit, 1);
  EXPECT_EQ(std::string(m[0].load.name, 2), "S1");
  // Each meter alone gives the same value.
  kv_spindle_meter one[4] = {};
  count = 4;
  ASSERT_EQ(cnc_rdspmeter(h, 0, &count, one), 0);
  EXPECT_EQ(one[0].load.value, c.load_value);
  count = 4;
  ASSERT_EQ(cnc_rdspmeter(h, 1, &count, one), 0);
  EXPECT_EQ(one[0].speed.value, c.speed_value);
}

INSTANTIATE_TEST_SUITE_P(Meters, MeterWeights, ::testing::ValuesIn(meter_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DynamicTest, SpindleLoadOfAllReadsTwoSpindlesOnAOneSpindleCnc) {
  values.loads = {321, 45};
  open_dynamic();
  kv_spindle_words r;
  std::memset(&r, 0x77, sizeof r);
  ASSERT_EQ(cnc_rdspload(h, -1, &r), 0);
  EXPECT_EQ(r.spindle, -1);
  EXPECT_EQ(r.values[0], 321);
  EXPECT_EQ(r.values[1], 45);
  EXPECT_EQ(r.values[2], 0x7777);
  EXPECT_EQ(cnc_rdspload(h, 3, &r), 3);
  EXPECT_EQ(cnc_rdspload(h, 0, &r), 3);
}

TEST_F(DynamicTest, SpindleWordsNeedTheSecondSpindlesTable) {
  open_dynamic([&] { cnc.path(1).absent(120); });
  kv_spindle_words r{};
  EXPECT_EQ(cnc_rdspload(h, 1, &r), -7);
}

TEST_F(DynamicTest, ActualSpeedsFromTheTableOrTheGear) {
  values.speeds = {0};
  long_param(3741, 4000);
  f_bytes = {{34, 0x01}};
  values.codes = {8192, 0};
  open_dynamic();
  kv_spindle_speeds r{};
  // Milling without 9930 bit 4: computed from the gear.
  ASSERT_EQ(cnc_acts2(h, 1, &r), 0);
  EXPECT_EQ(r.spindle, 1);
  EXPECT_EQ(r.values[0], 2000);
  EXPECT_EQ(cnc_acts2(h, 2, &r), 3);
}

TEST_F(DynamicTest, CssValuesTimesTenByParameter3705) {
  bit_param(3705, 0x80);
  open_dynamic([&] {
    cnc.path(1).table(414, {0x0c, 0xfe}).table(415, {0x10, 0}).table(416, {0x20, 0});
  });
  kv_css r{};
  ASSERT_EQ(cnc_rdspcss(h, &r), 0);
  EXPECT_EQ(r.values[0], -5000);
  EXPECT_EQ(r.values[1], 160);
  EXPECT_EQ(r.values[2], 320);
}

TEST_F(DynamicTest, ControlSignalsOfEachSpindle) {
  g_bytes = {{70, 0x11}, {71, 0x22}, {72, 0x33}, {73, 0x44}};
  f_bytes = {{45, 0x55}, {48, 0x66}};
  open_dynamic();
  kv_control_signals in{}, out{};
  ASSERT_EQ(cnc_rdctrldi(h, &in), 0);
  ASSERT_EQ(cnc_rdctrldo(h, &out), 0);
  EXPECT_EQ(in.bytes[0][0], 0x11);
  EXPECT_EQ(in.bytes[0][3], 0x44);
  EXPECT_EQ(out.bytes[0][0], 0x55);
  EXPECT_EQ(out.bytes[0][3], 0x66);
}

}  // namespace
}  // namespace kelvo::state::test
