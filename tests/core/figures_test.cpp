// Axis figures: figures, places and units from an axis_unit_record, the record built from the
// parameters of a simulated CNC, and cnc_getfigure through the frame on each path.
#include "core/figures.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "attached_fixture.h"
#include "core/directory.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "param_fixture.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"

namespace kelvo::core {
namespace {

using sim::ParamSpec;
using sim::ValueKind;
using words = std::array<int16_t, 10>;

constexpr int16_t untouched = -7;
constexpr words all_untouched = {untouched, untouched, untouched, untouched, untouched,
                                 untouched, untouched, untouched, untouched, untouched};

// A record of `slots` axes, every axis code the path code, no flags.
axis_unit_record record(uint16_t slots, uint8_t path_code) {
  axis_unit_record r{};
  r.axis_slots = slots;
  r.unit_axes = slots;
  r.path_code = path_code;
  for (uint8_t& code : r.axis_codes) code = path_code;
  return r;
}

// ----- figures and places from a record -----

struct FigureCase {
  const char* name;
  axis_unit_record record;
  int16_t data_type;
  int16_t figures;
  words a;  // the places A array (or word 0) after the call
  words b;
};

class FiguresOf : public ::testing::TestWithParam<FigureCase> {};

TEST_P(FiguresOf, FillsFiguresAndPlaces) {
  const FigureCase& c = GetParam();
  int16_t figures = untouched;
  words a = all_untouched, b = all_untouched;
  ASSERT_EQ(figures_of(c.record, c.data_type, &figures, a.data(), b.data()), 0);
  EXPECT_EQ(figures, c.figures);
  EXPECT_EQ(a, c.a);
  EXPECT_EQ(b, c.b);
}

constexpr int16_t u = untouched;

// Four axes with codes 1, 1, 2, 3; axis 3 has its own unit (axis flag); flag A set.
axis_unit_record mixed() {
  axis_unit_record r = record(4, 1);
  r.axis_codes[2] = 2;
  r.axis_codes[3] = 3;
  r.axis_flags[3] = 1;
  r.flag_a = 1;
  return r;
}
axis_unit_record with(axis_unit_record r, void (*change)(axis_unit_record&)) {
  change(r);
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FiguresOf,
    ::testing::Values(FigureCase{"PerAxis",
                                 mixed(),
                                 0,
                                 8,
                                 {4, 4, 5, 5, u, u, u, u, u, u},
                                 {3, 3, 4, 5, u, u, u, u, u, u}},
                      FigureCase{"PerAxisFlagB",
                                 with(mixed(),
                                      [](auto& r) {
                                        r.flag_a = 0;
                                        r.flag_b = 1;
                                      }),
                                 0,
                                 8,
                                 {3, 3, 4, 5, u, u, u, u, u, u},
                                 {4, 4, 5, 5, u, u, u, u, u, u}},
                      FigureCase{"OffsetsLikePerAxis",
                                 mixed(),
                                 3,
                                 8,
                                 {4, 4, 5, 5, u, u, u, u, u, u},
                                 {3, 3, 4, 5, u, u, u, u, u, u}},
                      FigureCase{"OffsetsFlagCTakesPlacesA",
                                 with(mixed(), [](auto& r) { r.flag_c = 1; }),
                                 3,
                                 8,
                                 {4, 4, 5, 5, u, u, u, u, u, u},
                                 {4, 4, 5, 5, u, u, u, u, u, u}},
                      // Unit axes 2 with the unit-axes flag: axes from 2 on keep their own unit.
                      FigureCase{"UnitAxes",
                                 with(mixed(),
                                      [](auto& r) {
                                        r.unit_axes = 2;
                                        r.unit_axes_flag = 1;
                                      }),
                                 0,
                                 8,
                                 {4, 4, 4, 5, u, u, u, u, u, u},
                                 {3, 3, 4, 5, u, u, u, u, u, u}},
                      FigureCase{"UnitAxesWithoutFlag",
                                 with(mixed(), [](auto& r) { r.unit_axes = 2; }),
                                 0,
                                 8,
                                 {4, 4, 5, 5, u, u, u, u, u, u},
                                 {3, 3, 4, 5, u, u, u, u, u, u}},
                      // The loops stop at the 8 axes a record holds, whatever the slot count says.
                      FigureCase{"NeverPastEightAxes",
                                 record(12, 0),
                                 0,
                                 8,
                                 {2, 2, 2, 2, 2, 2, 2, 2, u, u},
                                 {2, 2, 2, 2, 2, 2, 2, 2, u, u}},
                      FigureCase{"NoAxes", record(0, 1), 0, 8, all_untouched, all_untouched},
                      FigureCase{"PathCode1",
                                 record(4, 1),
                                 1,
                                 6,
                                 {3, u, u, u, u, u, u, u, u, u},
                                 {0, u, u, u, u, u, u, u, u, u}},
                      FigureCase{"PathCode2",
                                 with(record(4, 2), [](auto& r) { r.flag_a = 1; }),
                                 1,
                                 7,
                                 {5, u, u, u, u, u, u, u, u, u},
                                 {0, u, u, u, u, u, u, u, u, u}},
                      FigureCase{"PathCode3FlagD",
                                 with(record(4, 3), [](auto& r) { r.flag_d = 1; }),
                                 1,
                                 8,
                                 {5, u, u, u, u, u, u, u, u, u},
                                 {0, u, u, u, u, u, u, u, u, u}},
                      FigureCase{"FeedCode0GivesThree",
                                 record(4, 0),
                                 2,
                                 8,
                                 {3, u, u, u, u, u, u, u, u, u},
                                 {0, u, u, u, u, u, u, u, u, u}},
                      FigureCase{"FeedCode3",
                                 with(record(4, 3), [](auto& r) { r.flag_a = 1; }),
                                 2,
                                 8,
                                 {6, u, u, u, u, u, u, u, u, u},
                                 {0, u, u, u, u, u, u, u, u, u}},
                      FigureCase{"PathPlaces",
                                 with(record(4, 2), [](auto& r) { r.flag_b = 1; }),
                                 4,
                                 8,
                                 {4, u, u, u, u, u, u, u, u, u},
                                 {5, u, u, u, u, u, u, u, u, u}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FiguresOf, OtherDataTypesAnswer4AndWriteNothing) {
  for (int16_t type : {int16_t{5}, int16_t{-1}, int16_t{100}}) {
    int16_t figures = untouched;
    words a = all_untouched, b = all_untouched;
    EXPECT_EQ(figures_of(mixed(), type, &figures, a.data(), b.data()), 4) << type;
    EXPECT_EQ(figures, untouched);
    EXPECT_EQ(a, all_untouched);
    EXPECT_EQ(b, all_untouched);
  }
}

// ----- units from a record -----

struct UnitCase {
  const char* name;
  axis_unit_record record;
  int16_t kind;
  words a;
  words b;
};

class UnitFlagsOf : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitFlagsOf, FillsUnits) {
  const UnitCase& c = GetParam();
  words a = all_untouched, b = all_untouched;
  ASSERT_EQ(unit_flags_of(c.record, c.kind, a.data(), b.data()), 0);
  EXPECT_EQ(a, c.a);
  EXPECT_EQ(b, c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitFlagsOf,
    ::testing::Values(
        UnitCase{
            "Single", mixed(), 0, {1, u, u, u, u, u, u, u, u, u}, {0, u, u, u, u, u, u, u, u, u}},
        UnitCase{
            "PerAxis", mixed(), 1, {1, 1, 1, 2, u, u, u, u, u, u}, {0, 0, 0, 2, u, u, u, u, u, u}},
        UnitCase{"PerAxisFlagCIgnored",
                 with(mixed(), [](auto& r) { r.flag_c = 1; }),
                 1,
                 {1, 1, 1, 2, u, u, u, u, u, u},
                 {0, 0, 0, 2, u, u, u, u, u, u}},
        UnitCase{"FlagCTakesFlagA",
                 with(mixed(), [](auto& r) { r.flag_c = 1; }),
                 2,
                 {1, 1, 1, 2, u, u, u, u, u, u},
                 {1, 1, 1, 2, u, u, u, u, u, u}},
        UnitCase{"NeverPastEightAxes",
                 record(12, 1),
                 1,
                 {0, 0, 0, 0, 0, 0, 0, 0, u, u},
                 {0, 0, 0, 0, 0, 0, 0, 0, u, u}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnitFlagsOf, OtherKindsAnswer4AndWriteNothing) {
  for (int16_t kind : {int16_t{3}, int16_t{-1}}) {
    words a = all_untouched, b = all_untouched;
    EXPECT_EQ(unit_flags_of(mixed(), kind, a.data(), b.data()), 4) << kind;
    EXPECT_EQ(a, all_untouched);
    EXPECT_EQ(b, all_untouched);
  }
}

// ----- the record of a simulated CNC's parameters -----

struct RecordCase {
  const char* name;
  std::vector<ParamSpec> params;
  uint16_t machine_type;
  uint8_t path_code;
  std::array<uint8_t, 8> axis_codes;
  std::array<uint32_t, 8> axis_flags;
  uint16_t unit_axes;
  uint8_t unit_axes_flag;
  std::array<uint32_t, 4> flags;  // A, B, C, D
};

ParamSpec bits(uint16_t number, int32_t value) {
  return {.number = number, .type = 0, .values = {value}};
}
ParamSpec axis_bits(uint16_t number, std::vector<int32_t> values) {
  return {.number = number, .type = 0, .kind = ValueKind::per_axis, .values = std::move(values)};
}

constexpr std::array<uint8_t, 8> codes(uint8_t c) { return {c, c, c, c, c, c, c, c}; }
constexpr std::array<uint32_t, 8> no_flags = {};
const uint16_t mill_type = two_chars(" M");
const uint16_t lathe_type = two_chars(" T");

class AxisUnitRecord : public kelvo::testing::ParamFixture,
                       public ::testing::WithParamInterface<RecordCase> {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    clear_param_caches();
  }
  void TearDown() override {
    clear_param_caches();
    ParamFixture::TearDown();
  }
};

TEST_P(AxisUnitRecord, FollowsTheParameters) {
  const RecordCase& c = GetParam();
  cnc.path(1).info().machine_type = c.machine_type;
  sim::ParamBuilder builder(cnc);
  for (const ParamSpec& p : c.params) builder.add(p);
  builder.build();
  load();
  build_param_location_cache(0);

  const axis_unit_record r = read_axis_unit_record();
  EXPECT_EQ(r.axis_slots, 8);
  EXPECT_EQ(r.path_code, c.path_code);
  EXPECT_EQ(std::to_array(r.axis_codes), c.axis_codes);
  EXPECT_EQ(std::to_array(r.axis_flags), c.axis_flags);
  EXPECT_EQ(r.unit_axes, c.unit_axes);
  EXPECT_EQ(r.unit_axes_flag, c.unit_axes_flag);
  EXPECT_EQ((std::array<uint32_t, 4>{r.flag_a, r.flag_b, r.flag_c, r.flag_d}), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AxisUnitRecord,
    ::testing::Values(
        RecordCase{"NoParameters", {}, mill_type, 1, codes(1), no_flags, 8, 0, {}},
        RecordCase{"Bit0Wins",
                   {bits(1004, 0x03), bits(9931, 0x80)},
                   mill_type,
                   0,
                   codes(0),
                   no_flags,
                   8,
                   0,
                   {}},
        RecordCase{"Bit1With9931",
                   {bits(1004, 0x02), bits(9931, 0x80)},
                   mill_type,
                   2,
                   codes(2),
                   no_flags,
                   8,
                   0,
                   {}},
        RecordCase{"Bit1Alone", {bits(1004, 0x02)}, mill_type, 1, codes(1), no_flags, 8, 0, {}},
        RecordCase{"Bit2With9993",
                   {bits(1004, 0x04), bits(9993, 0x10)},
                   mill_type,
                   3,
                   codes(3),
                   no_flags,
                   8,
                   0,
                   {}},
        RecordCase{"Bit2Alone", {bits(1004, 0x04)}, mill_type, 1, codes(1), no_flags, 8, 0, {}},
        // Axes 0 and 1 have parameter 1006 bit 7; axis 1's 3115 bit 7 keeps its code; 3109
        // moves the path code. Axis 1 has its own unit (1006 bit 0).
        RecordCase{"AxisCodes",
                   {bits(9931, 0x80), axis_bits(1006, {0x80, 0x81, 0x00}),
                    axis_bits(3115, {0x00, 0x80, 0x00}), bits(3109, 0x01)},
                   mill_type,
                   2,
                   {2, 1, 1, 1, 1, 1, 1, 1},
                   {0, 1, 0, 0, 0, 0, 0, 0},
                   8,
                   0,
                   {}},
        RecordCase{"AxisCodesNeed9931",
                   {axis_bits(1006, {0x80, 0x80, 0x80}), bits(3109, 0x01)},
                   mill_type,
                   1,
                   codes(1),
                   no_flags,
                   8,
                   0,
                   {}},
        RecordCase{"AxisCodeOnlyFromCode1",
                   {bits(1004, 0x04), bits(9993, 0x10), bits(9931, 0x80),
                    axis_bits(1006, {0x80, 0, 0}), bits(3109, 0x01)},
                   mill_type,
                   3,
                   codes(3),
                   no_flags,
                   8,
                   0,
                   {}},
        RecordCase{"UnitAxes",
                   {bits(9930, 0x20), {.number = 1010, .type = 1, .values = {3}}, bits(8003, 0x01)},
                   mill_type,
                   1,
                   codes(1),
                   no_flags,
                   3,
                   1,
                   {}},
        RecordCase{"UnitAxesNeed9930",
                   {{.number = 1010, .type = 1, .values = {3}}, bits(8003, 1)},
                   mill_type,
                   1,
                   codes(1),
                   no_flags,
                   8,
                   0,
                   {}},
        RecordCase{"Flags",
                   {bits(0, 0x04), bits(1001, 0x01), bits(3104, 0x01), bits(9940, 0x08)},
                   lathe_type,
                   1,
                   codes(1),
                   no_flags,
                   8,
                   0,
                   {1, 1, 1, 1}},
        RecordCase{"FlagDOnlyOnLathe",
                   {bits(9940, 0x08)},
                   mill_type,
                   1,
                   codes(1),
                   no_flags,
                   8,
                   0,
                   {0, 0, 0, 0}},
        RecordCase{"OtherBitsAreNotFlags",
                   {bits(0, 0xfb), bits(1001, 0xfe), bits(3104, 0xfe), bits(9940, 0xf7)},
                   lathe_type,
                   1,
                   codes(1),
                   no_flags,
                   8,
                   0,
                   {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With parameter 9930 bit 5, 1010 = 3 and 8003 bit 0, axes 0 to 2 take flag A and axis 3 not.
TEST_F(AxisUnitRecord, UnitAxesTakeFlagA) {
  sim::ParamBuilder(cnc)
      .add(bits(9930, 0x20))
      .add({.number = 1010, .type = 1, .values = {3}})
      .add(bits(8003, 0x01))
      .add(bits(0, 0x04))
      .build();
  load();
  build_param_location_cache(0);
  int16_t figures = untouched;
  words a = all_untouched, b = all_untouched;
  ASSERT_EQ(compute_figures(1, 0, &figures, a.data(), b.data()), 0);
  EXPECT_EQ(a, (words{4, 4, 4, 3, 3, 3, 3, 3, u, u}));
  EXPECT_EQ(b, (words{3, 3, 3, 3, 3, 3, 3, 3, u, u}));
}

// A CNC of 10 axes: the record and the caller's arrays are filled for 8 axes only.
TEST_F(AxisUnitRecord, TenAxesFillEight) {
  cnc.path(1).info().max_axes = 10;
  cnc.path(1).info().controlled_axes = 10;
  sim::ParamBuilder(cnc)
      .add(axis_bits(1006, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}))
      .add(bits(1004, 0x01))
      .build();
  load();
  build_param_location_cache(0);
  const axis_unit_record r = read_axis_unit_record();
  EXPECT_EQ(r.axis_slots, 8);
  int16_t figures = untouched;
  words a = all_untouched, b = all_untouched;
  ASSERT_EQ(compute_figures(1, 0, &figures, a.data(), b.data()), 0);
  EXPECT_EQ(a, (words{2, 2, 2, 2, 2, 2, 2, 2, u, u}));
  ASSERT_EQ(compute_unit_flags(1, 1, a.data(), b.data()), 0);
  EXPECT_EQ(a, (words{2, 2, 2, 2, 2, 2, 2, 2, u, u}));
}

// A data type or kind that is not known reads nothing of the CNC.
TEST_F(AxisUnitRecord, BadArgumentsReadNothing) {
  load();
  board->clear_log();
  int16_t figures = untouched;
  words a = all_untouched, b = all_untouched;
  EXPECT_EQ(compute_figures(1, 5, &figures, a.data(), b.data()), 4);
  EXPECT_EQ(compute_unit_flags(1, 3, a.data(), b.data()), 4);
  EXPECT_TRUE(bus_accesses().empty());
  EXPECT_EQ(figures, untouched);
  EXPECT_EQ(a, all_untouched);
}

// ----- cnc_getfigure through the frame -----

// The open's CNC step as far as these tests need it: the path's rings and system information.
int16_t figure_init_cnc() {
  test::board_init_cnc();
  current_connection()->window_space_code = window_space_code();
  load_ring_descriptors();
  load_system_info_address();
  return 0;
}

class GetFigure : public test::AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    clear_param_caches();
    // Path 1 keeps every default; path 2 has increment code 3, flags A, B and D, and axis 1
    // with its own unit.
    sim::CncImage cnc = sim::CncImage::two_path();
    sim::ParamBuilder(cnc, 2)
        .add(bits(1004, 0x04))
        .add(bits(9993, 0x10))
        .add(bits(0, 0x04))
        .add(bits(1001, 0x01))
        .add(bits(9940, 0x08))
        .add(axis_bits(1006, {0, 1}))
        .build();
    cnc.write_to(board_->node(0));
    handle_open_steps().init_cnc = &figure_init_cnc;
    handle_open_steps().build_param_location_cache = &build_param_location_cache;
    handle_ = open_handle();
  }
  void TearDown() override {
    clear_param_caches();
    AttachedTest::TearDown();
  }
  void use_path(uint16_t path) {
    connection* c = connection_of(handle_);
    c->current_path = path;
    c->path_offset = static_cast<uint32_t>(path - 1) << 16;
    set_current_connection(c);
    load_ring_descriptors();
    load_system_info_address();
  }
  uint16_t handle_ = 0;
};

struct PathCase {
  uint16_t path;
  int16_t data_type;
  int16_t figures;
  words a;
  words b;
};

TEST_F(GetFigure, PerPathAndAxis) {
  const PathCase cases[] = {
      {1, 0, 8, {3, 3, 3, 3, 3, 3, 3, 3, u, u}, {3, 3, 3, 3, 3, 3, 3, 3, u, u}},
      {1, 1, 6, {3, u, u, u, u, u, u, u, u, u}, {0, u, u, u, u, u, u, u, u, u}},
      {1, 4, 8, {3, u, u, u, u, u, u, u, u, u}, {3, u, u, u, u, u, u, u, u, u}},
      {2, 0, 8, {6, 5, 6, 6, 6, 6, 6, 6, u, u}, {6, 5, 6, 6, 6, 6, 6, 6, u, u}},
      {2, 1, 8, {6, u, u, u, u, u, u, u, u, u}, {0, u, u, u, u, u, u, u, u, u}},
      {2, 2, 8, {6, u, u, u, u, u, u, u, u, u}, {0, u, u, u, u, u, u, u, u, u}},
      {2, 4, 8, {6, u, u, u, u, u, u, u, u, u}, {6, u, u, u, u, u, u, u, u, u}},
  };
  for (const PathCase& c : cases) {
    use_path(c.path);
    int16_t figures = untouched;
    words a = all_untouched, b = all_untouched;
    ASSERT_EQ(cnc_getfigure(handle_, c.data_type, &figures, a.data(), b.data()), 0);
    EXPECT_EQ(figures, c.figures) << c.path << " " << c.data_type;
    EXPECT_EQ(a, c.a) << c.path << " " << c.data_type;
    EXPECT_EQ(b, c.b) << c.path << " " << c.data_type;
  }
}

TEST_F(GetFigure, UnknownDataTypeAnswers4AndIsTraced) {
  set_trace_level(3);
  mark_trace();
  int16_t figures = untouched;
  words a = all_untouched, b = all_untouched;
  EXPECT_EQ(cnc_getfigure(handle_, 5, &figures, a.data(), b.data()), 4);
  EXPECT_EQ(figures, untouched);
  EXPECT_EQ(a, all_untouched);
  EXPECT_EQ(b, all_untouched);
  const std::string line = "cnc_getfigure(" + std::to_string(handle_) + " 5 " +
                           test::hex_pointer(&figures) + " " + test::hex_pointer(a.data()) + " " +
                           test::hex_pointer(b.data()) + ")";
  const std::vector<std::string> texts = trace_texts();
  ASSERT_EQ(texts.size(), 2u);  // the call line and the error line
  EXPECT_EQ(texts[0], line);
  EXPECT_NE(texts[1].find(line), std::string::npos);
}

TEST_F(GetFigure, BadHandle) {
  int16_t figures = untouched;
  words a = all_untouched, b = all_untouched;
  EXPECT_EQ(cnc_getfigure(static_cast<uint16_t>(handle_ + 1), 0, &figures, a.data(), b.data()), -8);
  EXPECT_EQ(figures, untouched);
}

}  // namespace
}  // namespace kelvo::core
