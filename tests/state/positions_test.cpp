// Axis positions: the length and axis checks in their order, the table each reader uses and the
// directory-length fallback of the second forms, the doubling and halving by the PMC signal, the
// inch/metric conversion and its rounding, the overlap readers and the two requests.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/locks.h"
#include "kelvo32.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

using reader = int16_t(KV_CALL*)(uint16_t, int16_t, int16_t, kv_axis_values*);

constexpr uint8_t untouched = 0xdd;

kv_axis_values untouched_record() {
  kv_axis_values r;
  std::memset(&r, untouched, sizeof r);
  return r;
}

// ----- length and axis checks -----

struct CheckCase {
  const char* name;
  reader read;
  uint16_t controlled;  // axes of the CNC (max axes 16 when above 8)
  int16_t axis;
  int16_t length;
  int16_t result;
};

class Checks : public StateTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Checks, LengthFirstThenAxis) {
  const CheckCase& c = GetParam();
  cnc.path(1).info().controlled_axes = c.controlled;
  if (c.controlled > 8) cnc.path(1).info().max_axes = 16;
  cnc.path(1).table(16, longs({11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  cnc.path(1).table(21, longs({21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
  open();
  std::vector<uint8_t> buffer(64, untouched);
  auto* r = reinterpret_cast<kv_axis_values*>(buffer.data());
  EXPECT_EQ(c.read(h, c.axis, c.length, r), c.result);
  if (c.result != 0) {
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, untouched));
    return;
  }
  EXPECT_EQ(r->axis, c.axis);
  EXPECT_EQ(r->reserved, 0xdddd);
  const int first = c.read == cnc_absolute ? 11 : 21;
  const size_t n = c.axis == -1 ? c.controlled : 1;
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(r->values[i], first + (c.axis == -1 ? int(i) : c.axis - 1)) << i;
  EXPECT_EQ(buffer[4 + 4 * n], untouched) << "nothing written past the values";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Checks,
    ::testing::Values(CheckCase{"Axis0Length4", cnc_absolute, 3, 0, 4, 2},
                      CheckCase{"Axis0Length8", cnc_absolute, 3, 0, 8, 4},
                      CheckCase{"AxisBelowAll", cnc_absolute, 3, -2, 8, 4},
                      CheckCase{"AxisAboveControlled", cnc_absolute, 3, 4, 8, 4},
                      CheckCase{"OneAxis", cnc_absolute, 3, 2, 8, 0},
                      CheckCase{"AllAxesExactRoom", cnc_absolute, 3, -1, 16, 0},
                      CheckCase{"AllAxesOneByteShort", cnc_absolute, 3, -1, 15, 2},
                      CheckCase{"NegativeLength", cnc_absolute, 3, 1, -8, 2},
                      CheckCase{"RelativeLength7", cnc_relative, 3, 1, 7, 2},
                      CheckCase{"RelativeLength8", cnc_relative, 3, 1, 8, 0},
                      CheckCase{"EightAxes", cnc_absolute, 8, -1, 36, 0},
                      CheckCase{"NineAxesAll", cnc_absolute, 9, -1, 40, 2},
                      CheckCase{"NinthAxis", cnc_absolute, 9, 9, 8, 2},
                      CheckCase{"EighthOfNine", cnc_absolute, 9, 8, 8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- tables -----

struct TableCase {
  const char* name;
  reader read;
  uint16_t table;
};

class Tables : public StateTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(Tables, EachReaderReadsItsTable) {
  for (uint16_t n : {16, 17, 18, 19, 20, 21, 22, 331, 332})
    cnc.path(1).table(n, longs({n * 10 + 1, n * 10 + 2, n * 10 + 3}));
  open();
  kv_axis_values r = untouched_record();
  ASSERT_EQ(GetParam().read(h, 3, 8, &r), 0);
  EXPECT_EQ(r.values[0], GetParam().table * 10 + 3);
}

INSTANTIATE_TEST_SUITE_P(Readers, Tables,
                         ::testing::Values(TableCase{"Absolute", cnc_absolute, 16},
                                           TableCase{"Absolute2", cnc_absolute2, 331},
                                           TableCase{"Machine", cnc_machine, 17},
                                           TableCase{"Relative", cnc_relative, 21},
                                           TableCase{"Relative2", cnc_relative2, 332},
                                           TableCase{"Distance", cnc_distance, 22},
                                           TableCase{"Distancem", cnc_distancem, 22},
                                           TableCase{"Skip", cnc_skip, 18},
                                           TableCase{"ServoDelay", cnc_srvdelay, 19},
                                           TableCase{"AccDecDelay", cnc_accdecdly, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FallbackCase {
  const char* name;
  uint16_t count;  // the directory's entry count
  reader read;
  int expected;  // the table read, or a result code below 0
};

class Fallback : public StateTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(Fallback, TheSecondFormFollowsTheDirectoryLength) {
  const FallbackCase& c = GetParam();
  for (uint16_t n : {16, 21, 331, 332}) cnc.path(1).table(n, longs({n}));
  open();
  directory_count_now(c.count);
  kv_axis_values r = untouched_record();
  const int16_t rc = c.read(h, 1, 8, &r);
  if (c.expected < 0) {
    EXPECT_EQ(rc, c.expected);
    EXPECT_EQ(r.axis, int16_t(0xdddd));
  } else {
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(r.values[0], c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Fallback,
    ::testing::Values(FallbackCase{"Absolute2With332", 332, cnc_absolute2, 331},
                      FallbackCase{"Absolute2With331", 331, cnc_absolute2, 16},
                      FallbackCase{"Absolute2With17", 17, cnc_absolute2, 16},
                      FallbackCase{"Absolute2With16", 16, cnc_absolute2, -7},
                      FallbackCase{"Relative2With333", 333, cnc_relative2, 332},
                      FallbackCase{"Relative2With332", 332, cnc_relative2, 21},
                      FallbackCase{"Relative2With22", 22, cnc_relative2, 21},
                      FallbackCase{"Relative2With21", 21, cnc_relative2, -7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, SkipPositionNeedsItsTable) {
  open();
  cnc.path(1).entry(18, 0, 0, 0x1000);
  install(cnc);
  kv_axis_values r = untouched_record();
  EXPECT_EQ(cnc_skip(h, 1, 8, &r), 6);
}

// ----- doubling and halving -----

struct ScaleCase {
  const char* name;
  bool turning;
  uint8_t p9906;
  int f296;  // -1: F296 cannot be read
  uint8_t p3194;
  std::vector<int32_t> p1006;  // per axis
  reader read;
  std::vector<int32_t> values;
  std::vector<int32_t> expected;
};

class Scaling : public StateTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(Scaling, FollowsTheSignalAndTheParameters) {
  const ScaleCase& c = GetParam();
  if (c.turning) cnc = CncImage::lathe();
  for (uint16_t table : {16, 17, 19, 22}) cnc.path(1).table(table, longs(c.values));
  if (c.f296 >= 0) f296(static_cast<uint8_t>(c.f296));
  byte_param(9906, c.p9906);
  byte_param(3194, c.p3194);
  axis_params(1006, c.p1006);
  open();
  kv_axis_values r = untouched_record();
  const auto axes = static_cast<int16_t>(c.values.size());
  ASSERT_EQ(c.read(h, -1, static_cast<int16_t>(4 + 4 * axes), &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + axes), c.expected);
  // One axis alone is scaled as in the list.
  for (int16_t a = 1; a <= axes; ++a) {
    kv_axis_values one = untouched_record();
    ASSERT_EQ(c.read(h, a, 8, &one), 0);
    EXPECT_EQ(one.values[0], c.expected[a - 1]) << a;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, Scaling,
    ::testing::Values(
        ScaleCase{
            "TurningHalvesAwayFromZero", true, 0x20, 1, 0, {8, 8}, cnc_absolute, {7, -7}, {4, -4}},
        ScaleCase{"TurningOddAndEven", true, 0x20, 1, 0, {8, 8}, cnc_absolute, {5, -6}, {3, -3}},
        ScaleCase{
            "TurningOnlyDiameterAxes", true, 0x20, 1, 0, {8, 0}, cnc_absolute, {7, 7}, {4, 7}},
        ScaleCase{"TurningWithout9906", true, 0x00, 1, 0, {8, 8}, cnc_absolute, {7, 7}, {7, 7}},
        ScaleCase{
            "TurningWithoutSignal", true, 0x20, 0xfe, 0, {8, 8}, cnc_absolute, {7, 7}, {7, 7}},
        ScaleCase{
            "TurningSignalUnreadable", true, 0x20, -1, 0, {8, 8}, cnc_absolute, {7, 7}, {7, 7}},
        ScaleCase{
            "Turning3194Bit0Stops", true, 0x20, 1, 0x01, {8, 8}, cnc_absolute, {7, 7}, {7, 7}},
        ScaleCase{"TurningMachineNeeds3194Bit1",
                  true,
                  0x20,
                  1,
                  0x00,
                  {8, 8},
                  cnc_machine,
                  {7, 7},
                  {7, 7}},
        ScaleCase{"TurningMachineWith3194Bit1",
                  true,
                  0x20,
                  1,
                  0x02,
                  {8, 8},
                  cnc_machine,
                  {7, -7},
                  {4, -4}},
        ScaleCase{"MillingDoublesBySignalBit",
                  false,
                  0x20,
                  0x02,
                  0,
                  {0, 0, 0},
                  cnc_absolute,
                  {5, 5, 5},
                  {5, 10, 5}},
        ScaleCase{"MillingNeverDoublesExcludedAxes",
                  false,
                  0x20,
                  0x07,
                  0,
                  {0, 8, 0},
                  cnc_absolute,
                  {5, -5, 0x40000001},
                  {10, -5, int32_t(0x80000002)}},
        ScaleCase{"Milling3194Bit2Stops",
                  false,
                  0x20,
                  0x07,
                  0x04,
                  {0, 0, 0},
                  cnc_distance,
                  {5, 5, 5},
                  {5, 5, 5}},
        ScaleCase{"MillingMachineNeeds3194Bit3",
                  false,
                  0x20,
                  0x07,
                  0x00,
                  {0, 0, 0},
                  cnc_machine,
                  {5, 5, 5},
                  {5, 5, 5}},
        ScaleCase{"MillingMachineWith3194Bit3",
                  false,
                  0x20,
                  0x07,
                  0x08,
                  {0, 0, 0},
                  cnc_machine,
                  {5, 5, 5},
                  {10, 10, 10}},
        ScaleCase{"NoCorrectionOfDelays",
                  false,
                  0x20,
                  0x07,
                  0,
                  {0, 0, 0},
                  cnc_srvdelay,
                  {5, 5, 5},
                  {5, 5, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- inch/metric conversion -----

struct UnitCase {
  const char* name;
  uint8_t p3104;
  uint8_t p1001;
  uint8_t table77;
  std::vector<int32_t> p1006;
  std::vector<int32_t> values;
  std::vector<int32_t> expected;
};

class InchMetric : public StateTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(InchMetric, ConvertsAndRoundsMachinePositions) {
  const UnitCase& c = GetParam();
  cnc.path(1).table(17, longs(c.values)).table_bytes(77, 0, {c.table77});
  byte_param(3104, c.p3104);
  byte_param(1001, c.p1001);
  axis_params(1006, c.p1006);
  open();
  kv_axis_values r = untouched_record();
  ASSERT_EQ(cnc_machine(h, -1, 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 3), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InchMetric,
    ::testing::Values(UnitCase{"InchToMetric", 1, 1, 0, {0, 0, 0}, {1, 25, -25}, {3, 64, -63}},
                      UnitCase{
                          "InchToMetricNegative", 1, 1, 0, {0, 0, 0}, {-1, -26, 0}, {-3, -66, 0}},
                      UnitCase{"MetricToInch", 1, 0, 0x04, {0, 0, 0}, {127, 1, -127}, {50, 0, -50}},
                      UnitCase{"MetricToInchLarge",
                               1,
                               0,
                               0x04,
                               {0, 0, 0},
                               {2000000000, -2000000000, 381},
                               {787401575, -787401575, 150}},
                      UnitCase{"ExcludedAxis", 1, 1, 0, {0, 1, 0}, {25, 25, 25}, {64, 25, 64}},
                      UnitCase{"SameUnit", 1, 1, 0x04, {0, 0, 0}, {25, 25, 25}, {25, 25, 25}},
                      UnitCase{"ConversionOff", 0, 1, 0, {0, 0, 0}, {25, 25, 25}, {25, 25, 25}}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- distance to go variants -----

TEST_F(StateTest, DistanceModuloKeepsTheSign) {
  cnc.path(1).table(22, longs({123456789, -123456789, 99999999}));
  open();
  kv_axis_values r = untouched_record();
  ASSERT_EQ(cnc_distancem(h, -1, 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 3),
            (std::vector<int32_t>{23456789, -23456789, 99999999}));
}

TEST_F(StateTest, Distance2HalvesAllButRadiusAxes) {
  cnc.path(1).table(22, longs({3, -3, -3}));
  axis_params(1006, {0x08, 0x09, 0x00});
  open();
  kv_axis_values r = untouched_record();
  ASSERT_EQ(cnc_distance2(h, -1, 16, &r), 0);
  EXPECT_EQ(r.reserved, 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 3), (std::vector<int32_t>{3, -2, -2}));
  r = untouched_record();
  EXPECT_EQ(cnc_distance2(h, 5, 8, &r), 4);
  EXPECT_EQ(r.reserved, 0) << "the head is written after the entry check";
  EXPECT_EQ(r.axis, 5);
  EXPECT_EQ(r.values[0], int32_t(0xdddddddd));
}

TEST_F(StateTest, Distance2NeedsTheOption) {
  byte_param(9968, 0);
  open();
  kv_axis_values r = untouched_record();
  EXPECT_EQ(cnc_distance2(h, 1, 8, &r), 6);
  EXPECT_EQ(r.reserved, 0xdddd);
}

// ----- overlaps -----

class Overlap : public StateTest {
 protected:
  void arrange() {
    cnc.path(1).table(103, {1, 0, 0, 0}).table(104, longs({25, 25, 1}));
    byte_param(1001, 1);  // inch machine: values x 254 / 100
    axis_params(1006, {0, 1, 0});
    open();
  }
};

TEST_F(Overlap, ListsConvertedAndUnconvertedValues) {
  arrange();
  kv_move_overlap r;
  std::memset(&r, untouched, sizeof r);
  ASSERT_EQ(cnc_rdmovrlap(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(r.reserved, 0xdddd);
  EXPECT_EQ(r.axis, -1);
  const int32_t none = int32_t(0xdddddddd);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 16),
            (std::vector<int32_t>{64, 25, 3, none, none, none, none, none, 25, 25, 1, none, none,
                                  none, none, none}));
}

TEST_F(Overlap, ChecksInTheirOrder) {
  arrange();
  kv_move_overlap r;
  EXPECT_EQ(cnc_rdmovrlap(h, -1, 4, &r), 2);
  EXPECT_EQ(cnc_rdmovrlap(h, 1, sizeof r, &r), 4);
  EXPECT_EQ(cnc_rdmovrlap(h, -1, sizeof r - 1, &r), 2);
  cnc.path(1).entry(103, 0, 0, 0x1000);
  install(cnc);
  EXPECT_EQ(cnc_rdmovrlap(h, 1, sizeof r, &r), 6);
}

TEST_F(Overlap, FixedRecordWritesOnlyTheControlledAxes) {
  arrange();
  kv_move_overlap_m r;
  std::memset(&r, untouched, sizeof r);
  EXPECT_EQ(cnc_rdmovrlapm(h, -1, sizeof r - 1, &r), 2);
  ASSERT_EQ(cnc_rdmovrlapm(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(r.reserved, 0xdddd);
  EXPECT_EQ(r.axis, -1);
  EXPECT_EQ(r.converted[0], 64);
  EXPECT_EQ(r.converted[2], 3);
  EXPECT_EQ(r.converted[3], int32_t(0xdddddddd));
  EXPECT_EQ(r.unconverted[0], 25);
  EXPECT_EQ(r.unconverted[2], 1);
  EXPECT_EQ(r.unconverted[31], int32_t(0xdddddddd));
}

TEST_F(StateTest, FixedOverlapRecordRefusesMoreThanEightSlots) {
  cnc.path(1).info().max_axes = 9;
  cnc.path(1).table(103, {1, 0, 0, 0});
  open();
  kv_move_overlap_m r;
  EXPECT_EQ(cnc_rdmovrlapm(h, -1, sizeof r, &r), 2);
}

// ----- requests -----

struct PresetCase {
  const char* name;
  int16_t axis;
  int16_t length;
  std::vector<int32_t> values;
  int16_t result;
  std::vector<uint32_t> data;  // what the CNC receives
  std::vector<int32_t> table;  // table 21 afterwards
};

class RelativePreset : public StateTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(RelativePreset, SendsRequest614) {
  const PresetCase& c = GetParam();
  cnc.path(1).table(21, longs({7, 8, 9}));
  open();
  kv_axis_values r{};
  r.axis = c.axis;
  std::copy(c.values.begin(), c.values.end(), r.values);
  EXPECT_EQ(cnc_wrrelpos(h, c.length, &r), c.result);
  const auto log = server->log_of(614);
  if (c.result != 0) {
    EXPECT_TRUE(log.empty());
  } else {
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, uint16_t(c.axis), 0}));
    std::vector<uint32_t> data;
    for (size_t i = 0; i < log[0].data.size() / 4; ++i) data.push_back(log[0].data_long(4 * i));
    EXPECT_EQ(data, c.data);
  }
  std::vector<int32_t> now;
  for (uint32_t i = 0; i < 3; ++i) now.push_back(int32_t(cnc_long(21, 4 * i)));
  EXPECT_EQ(now, c.table);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativePreset,
    ::testing::Values(
        PresetCase{"AllAxes", -1, 16, {1, 2, 3}, 0, {1, 2, 3, 0, 0, 0, 0, 0}, {1, 2, 3}},
        PresetCase{"OneAxis", 2, 8, {5}, 0, {5}, {7, 5, 9}},
        PresetCase{"HeadOnly", 2, 4, {5}, 2, {}, {7, 8, 9}},
        PresetCase{"AllAxesShort", -1, 15, {1, 2, 3}, 2, {}, {7, 8, 9}},
        PresetCase{"AxisAboveControlled", 4, 8, {5}, 4, {}, {7, 8, 9}},
        PresetCase{"AxisZero", 0, 8, {5}, 4, {}, {7, 8, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, RelativePresetKeepsTheCncsDetail) {
  open();
  server->answer(614, sim::Answer::fail(5, {0x02, 0x00, 0x04, 0x00}));
  kv_axis_values r{};
  r.axis = 1;
  EXPECT_EQ(cnc_wrrelpos(h, 8, &r), 5);
  kv_detail_error detail{};
  ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 2);
  EXPECT_EQ(detail.data, 4);
}

struct CancelCase {
  const char* name;
  int16_t axis;
  int16_t result;
  std::vector<int32_t> table;  // table 104 afterwards
};

class CancelOverlap : public StateTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelOverlap, SendsRequest616) {
  const CancelCase& c = GetParam();
  cnc = CncImage::two_path();
  cnc.path(2).table(104, longs({4, 5}));
  open(2);
  EXPECT_EQ(cnc_canmovrlap(h, c.axis), c.result);
  const auto log = server->log_of(616);
  if (c.result == 0) {
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, 2);
    EXPECT_EQ(log[0].length, 0);
    EXPECT_EQ(log[0].slot_length, 12);
    EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, uint16_t(c.axis), 0}));
  } else {
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ((std::vector<int32_t>{int32_t(cnc_long(104, 0, 2)), int32_t(cnc_long(104, 4, 2))}),
            c.table);
}

INSTANTIATE_TEST_SUITE_P(Axes, CancelOverlap,
                         ::testing::Values(CancelCase{"OneAxis", 2, 0, {4, 0}},
                                           CancelCase{"AllAxes", -1, 0, {0, 0}},
                                           CancelCase{"AxisZero", 0, 4, {4, 5}},
                                           CancelCase{"AxisAboveControlled", 3, 4, {4, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, RequestsRefuseAHeldRequestLock) {
  open();
  with_connection(h, [] { return core::take_lock(core::request_channel); });
  kv_axis_values r{};
  r.axis = 1;
  EXPECT_EQ(cnc_canmovrlap(h, 1), -6);
  EXPECT_EQ(cnc_wrrelpos(h, 8, &r), -6);
  EXPECT_EQ(cnc_clr5axpls(h, 1), -6);
  with_connection(h, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_EQ(server->received(), 0u);
}

}  // namespace
}  // namespace kelvo::state::test
