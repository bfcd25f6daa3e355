// Diagnosis-data locator: the two number maps, the records and the spindle scaling.
#include "core/diagnosis_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/pmc_window.h"
#include "param_fixture.h"
#include "sim/pmc_builder.h"
#include "support/case_names.h"

namespace kelvo::testing {
namespace {

using sim::DiagSpec;

// ----- the maps -----

struct MapCase {
  uint16_t number;
  uint16_t m_table, m_base;  // table 0: not found
  uint16_t t_table, t_base;
};

std::ostream& operator<<(std::ostream& os, const MapCase& c) { return os << c.number; }

// The two lists run in parallel, table 40 with 0x58 up to table 498 with 0x204. SetUp walks them
// separately, so the pairing itself is checked by the MapCase values.
constexpr uint16_t diag_tables[] = {40,  41,  42,  43,  44,  45,  46,  47,  48,  166, 167, 168, 270,
                                    271, 272, 273, 320, 383, 400, 417, 418, 441, 450, 489, 498};
constexpr uint16_t diag_bases[] = {0x58,  0x5c,  0x60,  0x64,  0x68,  0x6c,  0x70,  0x74,  0x78,
                                   0xd8,  0xdc,  0x100, 0x104, 0x108, 0x10c, 0x110, 0x134, 0x198,
                                   0x1a8, 0x1c0, 0x1c8, 0x1d0, 0x1d8, 0x1fc, 0x204};

class DiagMapTest : public ParamFixture, public ::testing::WithParamInterface<MapCase> {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    auto path = cnc.path(1);
    // A table of size 0 counts as not found, so each gets 0x10 bytes.
    for (uint16_t t : diag_tables) path.empty_table(t, 0x10);
    // Adding the offset makes the addresses distinct: 0x58 holds 0x600058 and 0x5c holds 0x60005c,
    // so a locator that reads the wrong word fails on value_base.
    for (uint16_t off : diag_bases) path.config_long(off, 0x600000u + off);
    path.directory_count(512);
  }
  void check(int16_t (*locate)(uint16_t, core::param_area&), uint16_t table, uint16_t base) {
    core::param_area area;
    const int16_t result = locate(GetParam().number, area);
    if (table == 0) {
      EXPECT_EQ(result, -1);
      return;
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(area.table_number, table);
    EXPECT_EQ(area.base_offset, base);
    EXPECT_EQ(area.value_base, 0x600000u + base);
    EXPECT_EQ(area.table.address, cnc.path(1).table_address(table));
  }
};

TEST_P(DiagMapTest, MachiningCenterMap) {
  load();
  check(core::locate_diag_area_m, GetParam().m_table, GetParam().m_base);
}

// In the cases below this map differs from the machining-center map at 461 to 499 (table 167 for
// 43), 520 to 549 (271 for 44 to 46), 560 to 569 (272 for 273) and 900 to 999 (no table at all).
TEST_P(DiagMapTest, LatheMap) {
  load();
  check(core::locate_diag_area_t, GetParam().t_table, GetParam().t_base);
}

// Neighbouring numbers pin the range ends: 429 and 430, 444 and 445, 457 and 458, 749 and 750,
// 1349 and 1350. 65535, the largest uint16_t, must be refused and not wrap into a range.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DiagMapTest,
    ::testing::Values(MapCase{0, 40, 0x58, 40, 0x58}, MapCase{429, 40, 0x58, 40, 0x58},
                      MapCase{430, 168, 0x100, 168, 0x100}, MapCase{444, 168, 0x100, 168, 0x100},
                      MapCase{445, 270, 0x104, 270, 0x104}, MapCase{450, 41, 0x5c, 41, 0x5c},
                      MapCase{457, 41, 0x5c, 41, 0x5c}, MapCase{458, 441, 0x1d0, 441, 0x1d0},
                      MapCase{460, 441, 0x1d0, 441, 0x1d0}, MapCase{461, 43, 0x64, 167, 0xdc},
                      MapCase{499, 43, 0x64, 167, 0xdc}, MapCase{500, 43, 0x64, 43, 0x64},
                      MapCase{510, 166, 0xd8, 166, 0xd8}, MapCase{520, 44, 0x68, 271, 0x108},
                      MapCase{530, 45, 0x6c, 271, 0x108}, MapCase{549, 46, 0x70, 271, 0x108},
                      MapCase{550, 271, 0x108, 271, 0x108}, MapCase{560, 273, 0x110, 272, 0x10c},
                      MapCase{569, 273, 0x110, 272, 0x10c}, MapCase{570, 273, 0x110, 273, 0x110},
                      MapCase{580, 273, 0x110, 273, 0x110}, MapCase{581, 320, 0x134, 320, 0x134},
                      MapCase{670, 489, 0x1fc, 489, 0x1fc}, MapCase{680, 450, 0x1d8, 450, 0x1d8},
                      MapCase{690, 400, 0x1a8, 400, 0x1a8}, MapCase{700, 383, 0x198, 383, 0x198},
                      MapCase{710, 417, 0x1c0, 417, 0x1c0}, MapCase{749, 418, 0x1c8, 418, 0x1c8},
                      MapCase{750, 0, 0, 0, 0}, MapCase{899, 0, 0, 0, 0},
                      MapCase{900, 47, 0x74, 0, 0}, MapCase{950, 47, 0x74, 0, 0},
                      MapCase{990, 48, 0x78, 0, 0}, MapCase{999, 48, 0x78, 0, 0},
                      MapCase{1000, 0, 0, 0, 0}, MapCase{1099, 0, 0, 0, 0},
                      MapCase{1100, 498, 0x204, 498, 0x204}, MapCase{1349, 498, 0x204, 498, 0x204},
                      MapCase{1350, 0, 0, 0, 0}, MapCase{65535, 0, 0, 0, 0}),
    [](const auto& info) { return "Number" + case_names::number(info.param.number); });

TEST_F(ParamFixture, DiagTable78MovesTheRangeTo42) {
  auto path = cnc.path(1);
  for (uint16_t t : {41, 42, 441}) path.empty_table(t, 0x10);
  // With this byte set, 455 goes to table 42 at 0x60 in both maps; without it the same number
  // belongs to table 41 at 0x5c.
  path.table(78, {0x01});
  load();
  core::param_area area;
  ASSERT_EQ(core::locate_diag_area_m(455, area), 0);
  EXPECT_EQ(area.table_number, 42);
  EXPECT_EQ(area.base_offset, 0x60);
  ASSERT_EQ(core::locate_diag_area_t(455, area), 0);
  EXPECT_EQ(area.table_number, 42);
  ASSERT_EQ(core::locate_diag_area_t(458, area), 0);  // only 450-457 move
  EXPECT_EQ(area.table_number, 441);
}

TEST_F(ParamFixture, DiagAreaNeedsDirectoryAndSize) {
  auto path = cnc.path(1);
  // A count of 498 admits tables 0 to 497, so table 498 is one too far although it has data.
  path.empty_table(498, 0x10).directory_count(498);
  // An entry with an address but no size: the address alone does not make the table usable.
  path.entry(43, 0, 0, 0x123456);
  load();
  core::param_area area;
  EXPECT_EQ(core::locate_diag_area_m(1100, area), -1);  // 498 lies beyond the directory
  EXPECT_EQ(core::locate_diag_area_m(500, area), -1);   // size 0
}

// The map follows the machine type: " M" uses the machining-center map, everything else the
// lathe map (also "MM").
struct MachineCase {
  std::string name;
  // Length 0x26 lets machining_kind decide, 1 for the machining-center map; with 0x18 the kind is
  // ignored and the two characters of machine_type decide.
  uint16_t info_length;
  uint16_t machining_kind;
  uint16_t machine_type;
  bool m_map;
};

std::ostream& operator<<(std::ostream& os, const MachineCase& c) { return os << c.name; }

class DiagMachineTest : public ParamFixture, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(DiagMachineTest, ChoosesTheMap) {
  const MachineCase& c = GetParam();
  sim::SystemInfo& info = cnc.path(1).info();
  info.length = c.info_length;
  info.machining_kind = c.machining_kind;
  info.machine_type = c.machine_type;
  // Number 465 exists in both candidate tables with different values, 1 in table 43 and 2 in table
  // 167, so the value read tells which map was used. Number 950 is found through the
  // machining-center map alone.
  sim::DiagBuilder(cnc).route(461, 499, 43, 0x64).add({.number = 465, .values = {1}}).build();
  sim::DiagBuilder(cnc).route(461, 499, 167, 0xdc).add({.number = 465, .values = {2}}).build();
  sim::DiagBuilder(cnc).route(900, 989, 47, 0x74).add({.number = 950, .values = {3}}).build();
  load();

  std::vector<uint8_t> record(8, 0);
  int32_t length = 6;
  ASSERT_EQ(core::read_diag_to_record(465, 0, record.data(), length), 0);
  EXPECT_EQ(record[4], c.m_map ? 1 : 2);
  length = 6;
  EXPECT_EQ(core::read_diag_to_record(950, 0, record.data(), length), c.m_map ? 0 : 3);
}

// KindM and KindT carry the opposite machine_type, and ShortRecordM the opposite kind, so each
// shows which field won. ShortRecordMM has kind 1 but not the exact " M", and gets the lathe map.
INSTANTIATE_TEST_SUITE_P(
    Types, DiagMachineTest,
    ::testing::Values(MachineCase{"KindM", 0x26, 1, sim::two_chars(" T"), true},
                      MachineCase{"KindT", 0x26, 2, sim::two_chars(" M"), false},
                      MachineCase{"ShortRecordM", 0x18, 2, sim::two_chars(" M"), true},
                      MachineCase{"ShortRecordMM", 0x18, 1, sim::two_chars("MM"), false},
                      MachineCase{"ShortRecordT", 0x18, 1, sim::two_chars(" T"), false}),
    [](const auto& info) { return info.param.name; });

// ----- records -----

struct DiagCase {
  std::string name;
  DiagSpec def;
  // 0 asks for a value without an axis, 1 and up for one axis, -1 for all axes.
  int16_t axis;
  int32_t length;
  bool aligned;
  int16_t result;
  std::vector<uint8_t> bytes = {};
  int32_t left = 0;
};

std::ostream& operator<<(std::ostream& os, const DiagCase& c) { return os << c.name; }

class DiagRecordTest : public ParamFixture, public ::testing::WithParamInterface<DiagCase> {};

// Fills up to the next multiple of 4 with the buffer's own 0xcc, as the gap is skipped and not
// written: a 5-byte record becomes 8 bytes, the last three 0xcc.
std::vector<uint8_t> padded(std::vector<uint8_t> bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0xcc);
  return bytes;
}

TEST_P(DiagRecordTest, WritesTheRecordOrNothing) {
  const DiagCase& c = GetParam();
  sim::DiagBuilder(cnc).add(c.def).build();
  load();
  std::vector<uint8_t> buffer(48, 0xcc);
  uint8_t* at = buffer.data();
  int32_t length = c.length;
  const int16_t result = c.aligned
                             ? core::read_diag_to_record_aligned(c.def.number, c.axis, at, length)
                             : core::read_diag_to_record(c.def.number, c.axis, at, length);
  ASSERT_EQ(result, c.result);
  // A failing case has no bytes, so expected becomes 48 times 0xcc and the comparison shows that
  // nothing was written. On success it also covers the bytes behind the record.
  std::vector<uint8_t> expected = c.bytes;
  expected.resize(buffer.size(), 0xcc);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(length, result == 0 ? c.left : c.length);
  // The aligned form also moves the cursor by as much as it takes off the length, so records can
  // follow one another; on failure both differences are 0.
  if (c.aligned) {
    EXPECT_EQ(at - buffer.data(), c.length - length);
  }
}

// Record of the aligned all-axes form: 4 header bytes and 8 slots, whatever the number of axes.
// Three words fill 4 + 3 x 2 = 10 bytes, and the other five slots keep 0xcc up to 4 + 8 x 2 = 20.
std::vector<uint8_t> all_axes(uint16_t number, uint8_t type, std::vector<int64_t> values,
                              uint32_t size) {
  std::vector<uint8_t> bytes = record_bytes(number, 0xff, type, values, size);
  bytes.resize(4 + 8 * size, 0xcc);
  return bytes;
}

// The type of the definition is not the type of the record: 0, 1, 2, 3 become 3, 0, 1, 2, and a
// bit becomes 4 with the value 0 or 1. AllAxes needs just the 4 + 3 x 2 = 10 bytes in use but
// takes off all 20, hence 10 - 20 = -10; the aligned form demands the 20 at once, so 19 fails.
// InRangeTooShort needs 6 bytes rounded up to 8, so 7 fails. Number 418 swaps the halves of its
// long, 419 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagRecordTest,
    ::testing::Values(
        DiagCase{"Flags",
                 {.number = 10, .type = 0, .values = {0xa5}},
                 0,
                 5,
                 false,
                 0,
                 record_bytes(10, 0, 3, {0xa5}, 1)},
        DiagCase{"Byte",
                 {.number = 10, .type = 1, .values = {0x7f}},
                 0,
                 5,
                 false,
                 0,
                 record_bytes(10, 0, 0, {0x7f}, 1)},
        DiagCase{"Word",
                 {.number = 10, .type = 2, .values = {0x1234}},
                 0,
                 8,
                 false,
                 0,
                 record_bytes(10, 0, 1, {0x1234}, 2),
                 2},
        DiagCase{"Long",
                 {.number = 10, .type = 3, .values = {123456789}},
                 0,
                 8,
                 false,
                 0,
                 record_bytes(10, 0, 2, {123456789}, 4)},  // no remainder for diagnosis data
        DiagCase{"BitSet",
                 {.number = 10, .bit = 5, .values = {0x20}},
                 0,
                 5,
                 false,
                 0,
                 record_bytes(10, 0, 4, {1}, 1)},
        DiagCase{"BitClear",
                 {.number = 10, .bit = 4, .values = {0x20}},
                 0,
                 5,
                 false,
                 0,
                 record_bytes(10, 0, 4, {0}, 1)},
        DiagCase{"BitAllAxesInRange",
                 {.number = 10, .bit = 7, .values = {0x80}},
                 -1,
                 8,
                 true,
                 0,
                 padded(record_bytes(10, 0, 4, {1}, 1))},
        DiagCase{"BitAllAxesSingle", {.number = 10, .bit = 7, .values = {0x80}}, -1, 8, false, 4},
        DiagCase{"HalvesExchanged",
                 {.number = 418, .type = 3, .values = {0x12345678}},
                 0,
                 8,
                 false,
                 0,
                 record_bytes(418, 0, 2, {0x56781234}, 4)},
        DiagCase{"HalvesKept",
                 {.number = 419, .type = 3, .values = {0x12345678}},
                 0,
                 8,
                 false,
                 0,
                 record_bytes(419, 0, 2, {0x12345678}, 4)},
        DiagCase{"AxisValue",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 2,
                 6,
                 false,
                 0,
                 record_bytes(300, 2, 1, {6}, 2)},
        DiagCase{"AxisZero",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 0,
                 6,
                 false,
                 4},
        DiagCase{"AxisBeyond",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 4,
                 6,
                 false,
                 4},
        DiagCase{"AllAxes",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 -1,
                 10,
                 false,
                 0,
                 record_bytes(300, 0xff, 1, {5, 6, 7}, 2),
                 10 - 20},
        DiagCase{"AllAxesTooShort",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 -1,
                 9,
                 false,
                 2},
        DiagCase{"AllAxesInRange",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 -1,
                 20,
                 true,
                 0,
                 all_axes(300, 1, {5, 6, 7}, 2)},
        DiagCase{"AllAxesInRangeTooShort",
                 {.number = 300, .type = 2, .per_axis = true, .values = {5, 6, 7}},
                 -1,
                 19,
                 true,
                 2},
        DiagCase{"OneValueAllAxesInRange",
                 {.number = 10, .type = 1, .values = {9}},
                 -1,
                 8,
                 true,
                 0,
                 padded(record_bytes(10, 0, 0, {9}, 1))},
        DiagCase{"OneValueAllAxes", {.number = 10, .type = 1, .values = {9}}, -1, 8, false, 4},
        DiagCase{"OneValueAxis1", {.number = 10, .type = 1, .values = {9}}, 1, 8, true, 4},
        DiagCase{"TooShort", {.number = 10, .type = 2, .values = {9}}, 0, 5, false, 2},
        DiagCase{"InRangeTooShort", {.number = 10, .type = 2, .values = {9}}, 0, 7, true, 2},
        DiagCase{"ZeroLength", {.number = 10, .type = 1, .values = {9}}, 0, 0, false, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(ParamFixture, DiagMissingNumbers) {
  sim::DiagBuilder diag(cnc);
  diag.add({.number = 10, .values = {1}}).build();
  load();
  std::vector<uint8_t> record(8, 0);
  // Three ways to be missing: 11 shares a table with 10 but was not added, 750 falls in a gap of
  // the map, and 1400 lies above its last range.
  for (uint16_t number : {11, 750, 1400}) {
    int32_t length = 8;
    EXPECT_EQ(core::read_diag_to_record(number, 0, record.data(), length), 3) << number;
  }
  uint16_t space = 1;
  uint32_t address = 1;
  core::locate_diag_item(11, space, address);
  EXPECT_EQ(space + address, 0u);
  core::locate_diag_item(10, space, address);
  EXPECT_EQ(address, diag.area(40).value_base);
}

// More controlled axes than axis slots: the range form fills only the record's slots.
TEST_F(ParamFixture, DiagRangeRecordNeverFillsMoreThanItsSlots) {
  cnc.path(1).info().controlled_axes = 10;
  sim::DiagBuilder(cnc)
      .add({.number = 300, .type = 3, .per_axis = true, .values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}})
      .build();
  load();
  std::vector<uint8_t> buffer(64, 0xcc);
  uint8_t* at = buffer.data();
  // Exactly 4 + 8 x 4 bytes, the size of a record with 8 slots. Ten values would need 44 and run
  // past the caller's record, so 9 and 10 are dropped and the bytes from 36 on stay 0xcc.
  int32_t length = 36;
  ASSERT_EQ(core::read_diag_to_record_aligned(300, -1, at, length), 0);
  std::vector<uint8_t> expected = record_bytes(300, 0xff, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 4);
  expected.resize(64, 0xcc);
  EXPECT_EQ(buffer, expected);
}

TEST_F(BoardTest, ReadDiagChecksTheLinkAndTheLength) {
  sim::CncImage cnc = sim::CncImage::mill();
  sim::DiagBuilder(cnc).add({.number = 400, .type = 1, .values = {7}}).build();
  cnc.write_to(board->node(0));
  core::switch_to_path(1);

  std::vector<uint8_t> record(8, 0xcc);
  int32_t used = 0;
  // The record needs 4 + 1 bytes, so a length of 4 fails with 2. The codes 3 and 4 follow for a
  // missing number and for an axis on a value that has none; the three failures leave the record
  // as it was.
  EXPECT_EQ(core::read_diag(400, 0, record.data(), 4, &used), 2);
  EXPECT_EQ(core::read_diag(401, 0, record.data(), 8, &used), 3);
  EXPECT_EQ(core::read_diag(400, 1, record.data(), 8, &used), 4);
  EXPECT_EQ(record, std::vector<uint8_t>(8, 0xcc));
  ASSERT_EQ(core::read_diag(400, 0, record.data(), 5, &used), 0);
  EXPECT_EQ(used, 5);
  EXPECT_EQ(record[4], 7);

  board->set_link_up(0, false);
  record.assign(8, 0xcc);
  EXPECT_EQ(core::read_diag(400, 0, record.data(), 8, &used), -9);
  EXPECT_EQ(record, std::vector<uint8_t>(8, 0xcc));
}

// ----- spindle scaling -----

class SpindleScalingTest : public ParamFixture {
 protected:
  // Spindle parameters with the same value for each of 4 spindles.
  void make(std::vector<sim::ParamSpec> params, uint8_t state1 = 0) {
    cnc.path(1).info().spindles = 4;
    std::vector<uint8_t> table139(0xb0, 0);
    // Byte 46 of table 139 holds the state bits of the first spindle; the tests pass 2 for bit 1,
    // the second parameter set, and 8 for bit 3.
    table139[46] = state1;
    cnc.path(1).table(139, table139);
    sim::ParamBuilder builder(cnc);
    for (auto& p : params) {
      p.kind = sim::ValueKind::per_spindle;
      builder.add(p);
    }
    builder.build();
    load();
  }
  static sim::ParamSpec word(uint16_t number, int32_t value) {
    return {.number = number, .type = 2, .values = {value, value, value, value}};
  }
  static sim::ParamSpec byte(uint16_t number, int32_t value) {
    return {.number = number, .type = 1, .values = {value, value, value, value}};
  }
};

TEST_F(SpindleScalingTest, LoadIsScaledByItsParameters) {
  struct Case {
    const char* name;
    uint8_t state;
    uint16_t number;
    uint16_t raw;
    uint16_t expected;
  };
  // Both sets of parameters are present. 4020 = 16383 with 4006 = 0 gives factor 1, so state 0
  // shows the bare magnitude of -100. State bit 1 selects 4196 and 4182, whose 4 stands for a
  // factor of 10: 100 x 8000 x 10 / 16383 = 488, the fraction cut off. For -32768 the result is
  // about 160000 and stops at 0xffff; the product 2621440000 on the way does not fit a signed
  // 32-bit integer.
  make({word(4020, 16383), byte(4006, 0), word(4196, 8000), byte(4182, 4)});
  const Case cases[] = {
      {"MagnitudeOfNegative", 0, 411, static_cast<uint16_t>(-100), 100},
      {"SecondSet", 2, 411, 100, 100 * 8000 * 10 / 16383},
      {"Saturates", 2, 411, static_cast<uint16_t>(-32768), 0xffff},
  };
  for (const Case& c : cases) {
    cnc.path(1).table_bytes(139, 46, {c.state});
    cnc.write_to(board->node(0));
    EXPECT_EQ(core::scale_spindle_diag(c.number, c.raw), c.expected) << c.name;
  }
}

TEST_F(SpindleScalingTest, SpeedPicksItsParameter) {
  struct Case {
    const char* name;
    uint8_t state;
    uint16_t p4093;
    uint16_t raw;
    uint16_t expected;
  };
  // State 0 uses 4127, bit 3 uses 4093 unless that is 0, bit 1 uses 4274, and both bits use 4279.
  // The expected values come to 488, 610, 488, 915 and 122. The last case would give 60000 x 65535
  // / 32767 = 120001 and stops at 0xffff.
  const Case cases[] = {
      {"Plain4127", 0, 20000, 1000, 1000 * 16000 / 32767},
      {"Bit3Uses4093", 8, 20000, 1000, 1000 * 20000 / 32767},
      {"Bit3With4093Zero", 8, 0, 1000, 1000 * 16000 / 32767},
      {"SecondSet4274", 2, 20000, 1000, 1000 * 30000 / 32767},
      {"SecondSetBit3Uses4279", 10, 20000, 1000, 1000 * 4000 / 32767},
      {"BeyondSixteenBits", 8, 65535, 60000, 0xffff},
  };
  for (const Case& c : cases) {
    // A new image for each case, so that parameters of the case before do not remain in it.
    cnc = sim::CncImage::mill();
    make({word(4093, c.p4093), word(4127, 16000), word(4274, 30000), word(4279, 4000)}, c.state);
    EXPECT_EQ(core::scale_spindle_diag(410, c.raw), c.expected) << c.name;
  }
}

TEST_F(SpindleScalingTest, UnreadableStateOrParameterLeavesTheRaw) {
  make({word(4127, 16000)});
  EXPECT_EQ(core::scale_spindle_diag(411, 100), 100);  // 4020 does not exist
  EXPECT_EQ(core::scale_spindle_diag(409, 100), 100);  // not a spindle datum
  EXPECT_EQ(core::scale_spindle_diag(412, 32767), 16000);
  EXPECT_EQ(core::scale_spindle_diag(442, 32767), 32767);  // the PMC has no F area
}

// Spindle 4 takes its state from the PMC signal F267 of the path.
TEST_F(SpindleScalingTest, FourthSpindleStateFromThePmc) {
  sim::PmcBuilder pmc(cnc);
  pmc.area('F', 0, 1000).set_bytes('F', 267, {0x02});
  // The state byte in table 139 stays 0 here, so the second set can be chosen through F267 alone.
  make({word(4127, 16000), word(4274, 30000)});
  // The area table is loaded after make() has loaded the image that holds the PMC, and after the
  // window offset is set; without the table F267 could not be found.
  core::set_pmc_window_offset(1);
  core::load_pmc_area_table();
  EXPECT_EQ(core::scale_spindle_diag(442, 32767), 30000);  // state bit 1: the second set
}

TEST_F(SpindleScalingTest, WordRecordsAreScaled) {
  // 4006 = 4 gives a factor of 10 and 4020 = 16383 a factor of 1, so -7 is stored as 7 x 10 = 70.
  make({word(4020, 16383), byte(4006, 4)});
  sim::DiagBuilder(cnc).add({.number = 411, .type = 2, .values = {-7}}).build();
  // make() loaded the image before the diagnosis value was added, so it is loaded a second time.
  load();
  std::vector<uint8_t> record(6, 0);
  int32_t length = 6;
  ASSERT_EQ(core::read_diag_to_record(411, 0, record.data(), length), 0);
  EXPECT_EQ(record, record_bytes(411, 0, 1, {70}, 2));
}

}  // namespace
}  // namespace kelvo::testing
