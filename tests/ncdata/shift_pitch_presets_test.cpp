// The work shift sets, coordinate-system count, B-axis offsets and pitch error data of the
// kelvo-sim presets, read, written and read back through the exports with the presets' own
// request handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/presets.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

struct PresetCase {
  const char* name;
  sim::Preset preset;
  int16_t path;
  int16_t shift_rc;     // the work shift calls: 0, or 1 off the lathes
  int32_t shift[2][2];  // sets 0 and 1, axes 1 and 2
  uint16_t systems;     // cnc_rdcoordnum
  int16_t b_rc;         // the B-axis calls: 0, or 1 off the lathes
};

class ShiftPitchPresets : public NcdataTest, public ::testing::WithParamInterface<PresetCase> {
 protected:
  void SetUp() override {
    NcdataTest::SetUp();
    const PresetCase& c = GetParam();
    open_preset(c.preset);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(cnc_setpath(handle, c.path), 0);
  }
  kv_work_shift read_shift(int set, int16_t axis) {
    kv_work_shift s{};
    const auto length = static_cast<int16_t>(axis == -1 ? sizeof s : 8);
    const int16_t rc = set == 0 ? cnc_rdwkcdshft(handle, axis, length, &s)
                                : cnc_rdwkcdsfms(handle, axis, length, &s);
    EXPECT_EQ(rc, GetParam().shift_rc) << "set " << set;
    return s;
  }
};

TEST_P(ShiftPitchPresets, PitchErrorReadsAndWritesBack) {
  uint16_t points = 0;
  ASSERT_EQ(cnc_rdpitchinfo(handle, &points), 0);
  EXPECT_EQ(points, 1024);
  kv_pitch_error p{};
  ASSERT_EQ(cnc_rdpitchr(handle, 0, 7, 6 + 8, &p), 0);
  EXPECT_EQ(std::vector<int8_t>(p.values, p.values + 8),
            (std::vector<int8_t>{3, 0, 1, 2, 1, 1, 0, -1}));  // the first axis's block
  // (numbers 0 and 1 are byte 0 of table 29, which the presets also set to 3 to let the PMC
  // parameter text be read)
  ASSERT_EQ(cnc_rdpitchr(handle, 128, 132, 6 + 5, &p), 0);  // the second axis's block
  EXPECT_EQ(std::vector<int8_t>(p.values, p.values + 5), (std::vector<int8_t>{0, -1, -1, 0, 1}));

  // Numbers 5 and 6 lie in two bytes; their neighbours 4 and 7 keep their nibbles.
  kv_pitch_error w{.first = 5, .reserved = 0, .last = 6, .values = {-8, 7}};
  ASSERT_EQ(cnc_wrpitchr(handle, 6 + 2, &w), 0);
  ASSERT_EQ(cnc_rdpitchr(handle, 4, 7, 6 + 4, &p), 0);
  EXPECT_EQ(std::vector<int8_t>(p.values, p.values + 4), (std::vector<int8_t>{1, -8, 7, -1}));
}

TEST_P(ShiftPitchPresets, WorkShiftAndCoordinateCount) {
  const PresetCase& c = GetParam();
  uint16_t systems = 0;
  ASSERT_EQ(cnc_rdcoordnum(handle, &systems), 0);
  EXPECT_EQ(systems, c.systems);

  for (int set = 0; set <= 1; ++set) {
    const kv_work_shift s = read_shift(set, -1);
    if (c.shift_rc != 0) continue;
    EXPECT_EQ(s.axis, -1);
    EXPECT_EQ(s.values[0], c.shift[set][0]) << "set " << set;
    EXPECT_EQ(s.values[1], c.shift[set][1]) << "set " << set;
  }

  // One axis of the first set, then every axis of the second: each set keeps to its table.
  const kv_work_shift one{.reserved = 0, .axis = 2, .values = {-2222}};
  EXPECT_EQ(cnc_wrwkcdshft(handle, 8, &one), c.shift_rc);
  const kv_work_shift all{.reserved = 0, .axis = -1, .values = {11, 22}};
  EXPECT_EQ(cnc_wrwkcdsfms(handle, sizeof all, &all), c.shift_rc);
  if (c.shift_rc != 0) return;
  const kv_work_shift first = read_shift(0, -1);
  EXPECT_EQ(first.values[0], c.shift[0][0]);
  EXPECT_EQ(first.values[1], -2222);
  const kv_work_shift second = read_shift(1, 2);
  EXPECT_EQ(second.values[0], 22);
}

TEST_P(ShiftPitchPresets, BAxisOffsets) {
  const PresetCase& c = GetParam();
  kv_b_offset_info info{};
  ASSERT_EQ(cnc_rdbtofsinfo(handle, &info), c.b_rc);
  kv_b_offsets b{};
  ASSERT_EQ(cnc_rdbtofsr(handle, 1, -2, 9, sizeof b, &b), c.b_rc);
  kv_b_offsets w{.first = 9, .type = 1, .last = 9, .reserved = 0, .values = {-2000}};
  ASSERT_EQ(cnc_wrbtofsr(handle, 12, &w), c.b_rc);
  if (c.b_rc != 0) return;
  EXPECT_EQ(info.memory_type, 1);
  EXPECT_EQ(info.count, 9);
  EXPECT_EQ(info.flags, 0);
  EXPECT_EQ(b.first, 1);
  EXPECT_EQ(b.last, 9);
  // Per number type 0 (wear), then type 1 (geometry); numbers 5 to 9 are unset.
  const int32_t* v = b.values;
  EXPECT_EQ(std::vector<int32_t>(v, v + 10),
            (std::vector<int32_t>{4, 127500, -12, 130000, 12, 132500, -24, 135000, 0, 0}));

  ASSERT_EQ(cnc_rdbtofsr(handle, 9, 1, 9, 12, &b), 0);
  EXPECT_EQ(b.values[0], -2000);
  ASSERT_EQ(cnc_rdbtofsr(handle, 9, 0, 9, 12, &b), 0);
  EXPECT_EQ(b.values[0], 0);  // the other type's table is untouched
}

INSTANTIATE_TEST_SUITE_P(
    Presets, ShiftPitchPresets,
    ::testing::Values(
        PresetCase{"Mill", sim::Preset::mill, 1, 1, {}, 54, 1},
        PresetCase{"Lathe", sim::Preset::lathe, 1, 0, {{0, 12500}, {-400, 1500}}, 6, 0},
        PresetCase{"TwoPathMain", sim::Preset::two_path, 1, 0, {{0, 12500}, {-400, 1500}}, 6, 0},
        PresetCase{"TwoPathSub", sim::Preset::two_path, 2, 0, {{0, 12500}, {-400, 1500}}, 6, 0},
        PresetCase{"Loader", sim::Preset::loader, 1, 1, {}, 54, 1},
        PresetCase{"Punch", sim::Preset::punch, 1, 1, {}, 54, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
