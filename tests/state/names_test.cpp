// Axis and spindle names: defaults, path suffixes on one and two paths, the display kinds of
// turning machines, the spindle names, and the counts.
#include "state/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

using sim::two_chars;

// The names as "name suffix" pairs, a suffix 0 shown as '-'.
std::string shown(const kv_axis_name* names, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += ' ';
    out += names[i].name;
    out += names[i].suffix == 0 ? '-' : names[i].suffix;
  }
  return out;
}

struct NameCase {
  const char* name;
  CncImage (*preset)();
  uint16_t path;
  std::function<void(CncImage&)> arrange;
  std::vector<int32_t> letters;   // parameter 1020
  std::vector<int32_t> suffixes;  // parameter 3131
  std::string expected;
};

CncImage mill() { return CncImage::mill(); }
CncImage lathe() { return CncImage::lathe(); }
CncImage two_path() { return CncImage::two_path(); }
CncImage loader() { return CncImage::with_loader(2); }
void as_is(CncImage&) {}

class AxisNames : public StateTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AxisNames, NameAndSuffixOfEachControlledAxis) {
  const NameCase& c = GetParam();
  cnc = c.preset();
  c.arrange(cnc);
  axis_params(1020, c.letters, c.path);
  axis_params(3131, c.suffixes, c.path);
  open(c.path);
  kv_axis_name names[KV_MAX_AXES];
  std::memset(names, 0xdd, sizeof names);
  int16_t count = KV_MAX_AXES;
  ASSERT_EQ(cnc_rdaxisname(h, &count, names), 0);
  EXPECT_EQ(shown(names, count), c.expected);
  EXPECT_EQ(names[count].name, char(0xdd));
}

INSTANTIATE_TEST_SUITE_P(
    Machines, AxisNames,
    ::testing::Values(
        NameCase{"MillLetters", mill, 1, as_is, {'X', 'Y', 'Z'}, {0, 0, 0}, "X- Y- Z-"},
        NameCase{"OtherLettersDefaultToTheAxisDigit",
                 mill,
                 1,
                 as_is,
                 {'A', 'E', 'Q'},
                 {0, 0, 0},
                 "A- 2- 3-"},
        NameCase{"SuffixParameter", mill, 1, as_is, {'X', 'Y', 'Z'}, {'1', 0, 'M'}, "X1 Y- ZM"},
        NameCase{"LatheKeepsE", lathe, 1, as_is, {'X', 'E'}, {0, 0}, "X- E-"},
        NameCase{"PunchPressKeepsT",
                 mill,
                 1,
                 [](CncImage& c) { c.path(1).info().machine_type = two_chars(" P"); },
                 {'T', 'E'},
                 {0, 0},
                 "T- 2- 3-"},
        NameCase{"TwoPathsFirstPath", two_path, 1, as_is, {'X', 'Z'}, {0, 0}, "X1 Z1"},
        NameCase{"TwoPathsSecondPath", two_path, 2, as_is, {'X', 'Z'}, {0, 0}, "X2 Z2"},
        NameCase{"TwoPathsBlankSuffix",
                 two_path,
                 2,
                 [](CncImage& c) { c.path(2).info().option_flags = 0x08; },
                 {'X', 'Z'},
                 {0, 'S'},
                 "X  ZS"},
        NameCase{"LoaderPathKeepsItsDigit",
                 loader,
                 5,
                 [](CncImage& c) { c.path(5).info().option_flags |= 0x08; },
                 {'X', 'Y'},
                 {0, 0},
                 "X5 Y5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, DefaultNameOfTheTenthAxisIsTheCharacterAfterNine) {
  open();
  EXPECT_EQ(with_connection(h, [] { return default_axis_name(9, 'Q'); }), ':');
  EXPECT_EQ(with_connection(h, [] { return default_axis_name(12, 'W'); }), 'W');
}

// ----- display kinds on turning machines -----

struct KindCase {
  const char* name;
  uint8_t p9920;
  uint8_t p3401;
  uint8_t p3115;
  uint8_t p3131;
  std::string kinds;  // name and suffix of kinds 0 to 3 of the X axis, '-' for none
};

class Kinds : public StateTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, TurningMachinesNameTheRelativeAxisByGCodeSystem) {
  const KindCase& c = GetParam();
  cnc = CncImage::two_path();
  byte_param(9920, c.p9920, 2);
  byte_param(3401, c.p3401, 2);
  axis_params(1020, {'X', 'C'}, 2);
  axis_params(3131, {c.p3131, 0}, 2);
  axis_params(3115, {c.p3115, 0}, 2);
  open(2);
  uint8_t out[16 * 8] = {};
  int16_t room = sizeof out;
  ASSERT_EQ(with_connection(h, [&] { return read_names_by_kind(-1, room, out); }), 0);
  EXPECT_EQ(room, 16 * 8);
  std::string kinds;
  for (int k = 0; k < 4; ++k) {
    kinds += char(out[4 * k]);
    kinds += out[4 * k + 1] == 0 ? '-' : char(out[4 * k + 1]);
    EXPECT_EQ(out[4 * k + 2], 0);
    EXPECT_EQ(out[4 * k + 3], 0);
  }
  EXPECT_EQ(kinds, c.kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, Kinds,
    ::testing::Values(KindCase{"SystemA", 0x40, 0x00, 0, 0, "X2X2X2U2"},
                      KindCase{"SystemAWithout9920", 0x00, 0x40, 0, 0, "X2X2X2U2"},
                      KindCase{"SystemB", 0x40, 0x40, 0, 0, "X2X2X2X2"},
                      KindCase{"SystemC", 0x40, 0x80, 0, 0, "X2X2X2X2"},
                      KindCase{"SystemCode3", 0x40, 0xc0, 0, 0, "X2X2X2U2"},
                      // A suffix letter of 3131: kinds 1 and 3 drop it when 3115 bit 2 is set
                      // (and, the three locations holding one parameter, show it as the name).
                      KindCase{"SuffixDroppedBy3115", 0x00, 0x00, 0x04, 'A', "XAA2AAA2"},
                      KindCase{"SuffixKept", 0x00, 0x00, 0x00, 'A', "XAAAAAAA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, RelativeNamesOfSystemAMapCToH) {
  cnc = CncImage::lathe();
  axis_params(1020, {'X', 'C'});
  open();
  uint8_t out[4 * 8] = {};
  int16_t room = sizeof out;
  ASSERT_EQ(with_connection(h, [&] { return read_names_by_kind(3, room, out); }), 0);
  EXPECT_EQ(out[0], 'U');
  EXPECT_EQ(out[4], 'H');
  EXPECT_EQ(out[1], 0);
}

TEST_F(StateTest, NamesByKindCheckRoomAndKind) {
  open();
  uint8_t out[16 * 8] = {};
  int16_t room = 4 * 8 - 1;
  EXPECT_EQ(with_connection(h, [&] { return read_names_by_kind(0, room, out); }), 2);
  room = 16 * 8 - 1;
  EXPECT_EQ(with_connection(h, [&] { return read_names_by_kind(-1, room, out); }), 2);
  room = sizeof out;
  EXPECT_EQ(with_connection(h, [&] { return read_names_by_kind(4, room, out); }), 4);
  EXPECT_EQ(with_connection(h, [&] { return read_names_by_kind(-2, room, out); }), 4);
}

// ----- counts -----

struct CountCase {
  const char* name;
  uint16_t controlled;
  int16_t count;
  int16_t result;
  int16_t written;
};

class Counts : public StateTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Counts, WriteAtMostTheControlledAxesAndTheHeldOnes) {
  const CountCase& c = GetParam();
  cnc.path(1).info().controlled_axes = c.controlled;
  cnc.path(1).info().max_axes = 16;
  open();
  kv_axis_name names[16];
  int16_t count = c.count;
  EXPECT_EQ(cnc_rdaxisname(h, &count, names), c.result);
  EXPECT_EQ(count, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Counts,
    ::testing::Values(CountCase{"Zero", 3, 0, 2, 0}, CountCase{"Negative", 3, -1, 2, -1},
                      CountCase{"Fewer", 3, 2, 0, 2}, CountCase{"More", 3, 16, 0, 3},
                      CountCase{"EightOfTen", 10, 8, 0, 8}, CountCase{"TenOfTen", 10, 10, 2, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, ExtendedNamesOfAxesAndSpindles) {
  axis_params(1020, {'X', 'Y', 'Z'});
  axis_params(3131, {0, 'B', 0});
  param({.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = {0}});
  open();
  kv_name_entry names[8];
  std::memset(names, 0xdd, sizeof names);
  int16_t count = 8;
  ASSERT_EQ(cnc_exaxisname(h, 0, &count, names), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::string(names[1].text, 4), std::string("YB\0\0", 4));
  count = 8;
  ASSERT_EQ(cnc_exaxisname(h, 1, &count, names), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(names[0].text, 4), std::string("S1\0\0", 4));
  EXPECT_EQ(cnc_exaxisname(h, 2, &count, names), 4);
}

// ----- spindles -----

struct SpindleCase {
  const char* name;
  uint16_t spindles;
  std::vector<int32_t> p4014;  // empty: the parameter does not exist
  uint8_t table139_50;
  int16_t count;
  int16_t result;
  std::vector<std::string> names;
};

class Spindles : public StateTest, public ::testing::WithParamInterface<SpindleCase> {};

TEST_P(Spindles, NameEachSpindle) {
  const SpindleCase& c = GetParam();
  cnc.path(1).info().spindles = c.spindles;
  std::vector<uint8_t> t139(0x120);
  t139[50] = c.table139_50;
  t139[169] = 0x02;
  cnc.path(1).table(139, t139);
  if (!c.p4014.empty())
    param({.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = c.p4014});
  open();
  kv_name_entry names[8];
  std::memset(names, 0xdd, sizeof names);
  int16_t count = c.count;
  EXPECT_EQ(cnc_rdspdlname(h, &count, names), c.result);
  if (c.result != 0) return;
  ASSERT_EQ(count, static_cast<int16_t>(c.names.size()));
  for (size_t i = 0; i < c.names.size(); ++i)
    EXPECT_EQ(std::string(names[i].text, 4), c.names[i]) << i;
  EXPECT_EQ(names[count].text[0], char(0xdd));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spindles,
    ::testing::Values(
        SpindleCase{
            "Plain", 2, {0, 0}, 0, 4, 0, {std::string("S1\0\0", 4), std::string("S2\0\0", 4)}},
        SpindleCase{"SuffixByTable139",
                    3,
                    {1, 1, 1},
                    0x02,
                    4,
                    0,
                    {std::string("S12\0", 4), std::string("S22\0", 4), std::string("S31\0", 4)}},
        SpindleCase{"CountLimits", 2, {0, 0}, 0, 1, 0, {std::string("S1\0\0", 4)}},
        SpindleCase{"CountZero", 2, {0, 0}, 0, 0, 2, {}},
        SpindleCase{"NoParameter", 2, {}, 0, 4, 1, {}},
        SpindleCase{"FiveSpindles", 5, {0, 0, 0, 0, 0}, 0, 8, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, SpindleDisplayWithoutNames) {
  param({.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = {0}});
  byte_param(3701, 0x02);
  byte_param(3702, 0x60);
  open();
  kv_name_entry names[4];
  int16_t count = 4;
  ASSERT_EQ(cnc_rdspdlnamem(h, &count, names), 0);
  EXPECT_EQ(count, 0);
  count = 4;
  ASSERT_EQ(cnc_rdspdlname(h, &count, names), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(StateTest, SpindleDisplayWithNames) {
  param({.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = {0}});
  byte_param(3701, 0x02);
  byte_param(3702, 0x20);
  open();
  kv_name_entry names[4];
  int16_t count = 4;
  ASSERT_EQ(cnc_rdspdlnamem(h, &count, names), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(StateTest, NameCallsNeedTheOption) {
  byte_param(9968, 0);
  param({.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = {0}});
  open();
  kv_axis_name axes[8];
  kv_name_entry names[8];
  int16_t count = 4;
  EXPECT_EQ(cnc_rdaxisname(h, &count, axes), 6);
  EXPECT_EQ(cnc_exaxisname(h, 0, &count, names), 6);
  EXPECT_EQ(cnc_rdspdlname(h, &count, names), 6);
  EXPECT_EQ(cnc_rdspdlnamem(h, &count, names), 6);
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace kelvo::state::test
