// Parameter locator and value readers against a simulated CNC.
#include "core/parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "param_fixture.h"

namespace kelvo::testing {
namespace {

using sim::ParamSpec;
using sim::ValueKind;

// ----- the number-to-area map -----

constexpr uint16_t area_tables[] = {34,  79,  502, 80, 81, 82,  35,  36,  37,  309,
                                    403, 401, 411, 39, 38, 319, 412, 393, 475, 454};
// Eighteen offsets serve the twenty tables above, because tables 403 and 411 are both expected
// with 0x1b8, and 319 and 412 with 0x144. For those pairs the base alone does not tell which table
// was picked.
constexpr uint16_t base_offsets[] = {0x28,  0xa4,  0x20c, 0xa8, 0xac, 0xb0,  0x2c,  0x30,  0x34,
                                     0x140, 0x1b8, 0x1b0, 0x3c, 0x38, 0x144, 0x1a0, 0x1f4, 0x1e0};
// The value stored at a configuration offset carries that offset: 0x28 holds 0x500028. A base read
// from the wrong word therefore fails the comparison with value_base.
constexpr uint32_t base_value(uint16_t offset) { return 0x500000u + offset; }

// One number looked up under one state of the directory. The defaults leave the tables of
// area_tables present on path 1, so a case names just what it takes away.
struct AreaCase {
  std::string name;
  uint16_t number;
  uint16_t table;  // 0: not found
  uint16_t base = 0;
  // A table is within reach while its number is below this count: with 403 entries number 12500
  // falls back to table 309, with 404 it finds table 403.
  uint16_t directory = 512;           // entry count of the directory
  std::vector<uint16_t> absent = {};  // size 0
  // Tables that keep a size but have address 0, which the locator must treat like absent ones.
  std::vector<uint16_t> no_address = {};
  uint16_t path = 1;
};

// GoogleTest prints a parameter through this operator, which gives the case name in place of the
// structure's raw bytes.
std::ostream& operator<<(std::ostream& os, const AreaCase& c) { return os << c.name; }

class AreaMapTest : public ParamFixture, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaMapTest, MapsNumberToTableAndBase) {
  const AreaCase& c = GetParam();
  // The image has to be replaced before the path object is taken from it, since the edits below go
  // through that object.
  if (c.path >= 5) cnc = sim::CncImage::with_loader(1);
  auto path = cnc.path(c.path);
  for (uint16_t t : area_tables) path.empty_table(t, 0x10);
  for (uint16_t off : base_offsets) path.config_long(off, base_value(off));
  path.directory_count(c.directory);
  // Size 0 with the address kept: the size alone has to mark the table as absent. The next loop
  // does the opposite and clears the address beside a size of 0x10.
  for (uint16_t t : c.absent) path.entry(t, 0, 0, path.table_address(t));
  for (uint16_t t : c.no_address) path.entry(t, 0x10, 0, 0);
  // The edits above change just the image. This copies it into node 0, so it has to come after
  // them.
  load(c.path);

  core::param_area area;
  const int16_t result = core::locate_param_area(c.number, area);
  if (c.table == 0) {
    EXPECT_EQ(result, -1);
    return;
  }
  ASSERT_EQ(result, 0);
  EXPECT_EQ(area.table_number, c.table);
  EXPECT_EQ(area.base_offset, c.base);
  // Shows that the locator really read the long at base_offset, not just that it named the right
  // offset.
  EXPECT_EQ(area.value_base, base_value(c.base));
  EXPECT_EQ(area.table.address, path.table_address(c.table));
  EXPECT_EQ(area.table.size, 0x10u);
}

// The numbers sit at the edges of the ranges, and the rest of the cases follow the fallbacks.
// Number 12500 tries table 403, then 411, then 309, and the base changes with the table: 0x1b8 for
// the first two, 0x140 for the last. Number 14950 tries 401, then 411, and has no third choice.
// Number 18000 goes from 319 to 412 with the same base, while 19899 goes from 393 to 412 and so
// from base 0x1a0 to 0x144. On loader path 5 number 5000 belongs to table 80, not to 82.
INSTANTIATE_TEST_SUITE_P(
    Numbers, AreaMapTest,
    ::testing::Values(
        AreaCase{"First", 0, 34, 0x28}, AreaCase{"Below2000", 1999, 34, 0x28},
        AreaCase{"From2000", 2000, 79, 0xa4}, AreaCase{"Upto2435", 2435, 79, 0xa4},
        AreaCase{"From2436With502", 2436, 502, 0x20c},
        AreaCase{"With502Absent", 2500, 79, 0xa4, 512, {502}},
        AreaCase{"With502NoAddress", 2500, 79, 0xa4, 512, {}, {502}},
        AreaCase{"With502BeyondDirectory", 2500, 79, 0xa4, 502},
        AreaCase{"From3000", 3999, 80, 0xa8}, AreaCase{"From4000", 4000, 81, 0xac},
        AreaCase{"From4800", 4800, 82, 0xb0}, AreaCase{"Upto8999", 8999, 82, 0xb0},
        AreaCase{"LoaderPath5000", 5000, 80, 0xa8, 512, {}, {}, 5},
        AreaCase{"From9000", 9000, 35, 0x2c}, AreaCase{"From9100", 9899, 36, 0x30},
        AreaCase{"From9900", 9999, 37, 0x34}, AreaCase{"From10000", 10000, 309, 0x140},
        AreaCase{"Upto12199", 12199, 309, 0x140}, AreaCase{"From12200", 12200, 403, 0x1b8},
        AreaCase{"Directory403", 12500, 309, 0x140, 403},
        AreaCase{"Directory404", 12500, 403, 0x1b8, 404},
        AreaCase{"No403Directory420", 12500, 411, 0x1b8, 420, {403}},
        AreaCase{"No403Directory410", 12500, 309, 0x140, 410, {403}},
        AreaCase{"No403Directory411", 14899, 309, 0x140, 411, {403}},
        AreaCase{"No403No411", 12500, 309, 0x140, 512, {403, 411}},
        AreaCase{"No403No411No309", 12500, 0, 0, 512, {403, 411, 309}},
        AreaCase{"From14900", 14900, 401, 0x1b0}, AreaCase{"No401", 14999, 411, 0x1b8, 512, {401}},
        AreaCase{"No401Directory411", 14950, 0, 0, 411, {401}},
        AreaCase{"No401No411", 14950, 0, 0, 512, {401, 411}},
        AreaCase{"Directory401", 14950, 0, 0, 401}, AreaCase{"From15000", 15000, 39, 0x3c},
        AreaCase{"From16000", 16999, 38, 0x38}, AreaCase{"From17000", 17000, 319, 0x144},
        AreaCase{"Directory319", 18000, 0, 0, 319},
        AreaCase{"No319", 18000, 412, 0x144, 512, {319}},
        AreaCase{"No319Directory412", 18000, 0, 0, 412, {319}},
        AreaCase{"No319No412Address", 18000, 0, 0, 512, {319}, {412}},
        AreaCase{"From19352", 19352, 393, 0x1a0}, AreaCase{"No393", 19899, 412, 0x144, 512, {393}},
        AreaCase{"Directory393", 19500, 0, 0, 393}, AreaCase{"From19900", 19900, 475, 0x1f4},
        AreaCase{"From20000", 20000, 454, 0x1e0}, AreaCase{"Upto29999", 29999, 454, 0x1e0},
        AreaCase{"From30000", 30000, 0}, AreaCase{"Highest", 65535, 0},
        AreaCase{"No34", 100, 0, 0, 512, {34}}, AreaCase{"Directory34", 100, 0, 0, 34}),
    [](const auto& info) { return info.param.name; });

// ----- the block and entry walk -----

class ParamWalkTest : public ParamFixture {
 protected:
  // max_gap(16) shapes the table that the cases rely on. The step from 1003 to 1010 is bridged by
  // a gap entry within the block, while the step of 90 from 1010 to 1100 exceeds the limit and
  // starts a second block.
  void SetUp() override {
    ParamFixture::SetUp();
    sim::ParamBuilder params(cnc);
    params.max_gap(16);
    // Each value is three times its number, 3000 for 1000 and 3309 for 1103, so a walk that stops
    // one entry early or late returns a different value. Number 1102 alone gets the longer entry,
    // and 1103 behind it shows whether the walk advanced by the right length.
    for (uint16_t n : {1000, 1001, 1002, 1003, 1010, 1100, 1102, 1103})
      params.add({.number = n, .values = {n * 3}, .long_entry = n == 1102});
    params.build();
    load();
  }
};

// Asks both lookups about the same numbers. They answer 0 or -1, unlike the record readers below,
// which return 3 for a missing number.
TEST_F(ParamWalkTest, FindsOnlyNumbersWithAnEntry) {
  struct Case {
    uint16_t number;
    bool found;
  };
  const Case cases[] = {
      {999, false},                                // below the first block's first number
      {1000, true},  {1003, true}, {1005, false},  // inside a gap entry
      {1010, true},                                // after the gap
      {1050, false},                               // after the first block's end mark
      {1100, true},                                // first number of the second block
      {1101, false},                               // gap
      {1102, true},                                // a 6-byte entry
      {1103, true},                                // the entry after it
      {1104, false},                               // after the last entry
      {1999, false},
  };
  for (const Case& c : cases) {
    uint16_t value = 0;
    EXPECT_EQ(core::read_param_word(c.number, value), c.found ? 0 : -1) << c.number;
    if (c.found) {
      EXPECT_EQ(value, c.number * 3) << c.number;
    }
    // Both start at 1, so the zero sum expected for a missing number shows that the call cleared
    // them and did not merely leave them alone.
    uint16_t space = 1;
    uint32_t address = 1;
    EXPECT_EQ(core::locate_parameter(c.number, space, address), c.found ? 0 : -1);
    if (!c.found) {
      EXPECT_EQ(space + address, 0u) << c.number;
    }
  }
}

// ----- records -----

enum class Form { plain, aligned, setting, setting_aligned };

// One read with its exact outcome. In a failing case the bytes stay empty, which the test turns
// into a buffer that must be untouched.
struct RecordCase {
  std::string name;
  uint16_t number;
  // Counted from 1 for axes and spindles; -1 asks for all of them, and 0 is used for a parameter
  // with a single value.
  int16_t axis;
  int32_t length;
  Form form;
  // 0 is success, 2 too little room, 3 a number that is missing or is not a setting when a setting
  // was asked for, and 4 an axis that does not suit the parameter.
  int16_t result;
  std::vector<uint8_t> bytes = {};  // the record written; nothing else changes
  int32_t left = 0;                 // length left on success
};

std::ostream& operator<<(std::ostream& os, const RecordCase& c) { return os << c.name; }

class ParamRecordTest : public ParamFixture, public ::testing::WithParamInterface<RecordCase> {
 protected:
  // The strides 0x80 and 0x40 differ, so an axis value fetched with the spindle stride would come
  // from the wrong place. Number 1423 carries the stride bit with just one value, where the bit
  // must have no effect. build has to run before load, or the node receives an image without these
  // parameters.
  void SetUp() override {
    ParamFixture::SetUp();
    sim::ParamBuilder(cnc)
        .add({.number = 1001, .type = 1, .values = {0x5a}})
        .add({.number = 1002, .type = 0, .values = {0x81}})
        .add({.number = 1003, .type = 2, .values = {0x1234}})
        .add({.number = 1004, .type = 3, .values = {123456789}})
        .add({.number = 1005, .type = 3, .values = {-123456789}})
        .add({.number = 1420, .type = 3, .kind = ValueKind::per_axis, .values = {100, -200, 300}})
        .add({.number = 1421,
              .type = 2,
              .kind = ValueKind::per_axis,
              .values = {11, 22, 33},
              .strided = true})
        .add({.number = 1422, .type = 1, .kind = ValueKind::per_spindle, .values = {7, 8}})
        .add({.number = 1423, .type = 2, .values = {9}, .strided = true})
        .add({.number = 3201, .type = 2, .setting = true, .values = {5}})
        .axis_stride(0x80)
        .spindle_stride(0x40)
        .build();
    load();
  }
};

// Runs the reader chosen by the form and compares the whole buffer, not just the record, so a byte
// written behind the record fails the test too.
TEST_P(ParamRecordTest, WritesTheRecordOrNothing) {
  const RecordCase& c = GetParam();
  std::vector<uint8_t> buffer(64, 0xcc);
  // The aligned forms advance this pointer, so that a range read can place the next record behind
  // the last one. read_param_to_record leaves it where it is.
  uint8_t* at = buffer.data();
  int32_t length = c.length;
  int16_t result = 0;
  switch (c.form) {
    case Form::plain:
      result = core::read_param_to_record(c.number, c.axis, at, length);
      break;
    case Form::setting:
      result = core::read_setting_to_record(c.number, c.axis, at, length);
      break;
    case Form::aligned:
      result = core::read_param_to_record_aligned(c.number, c.axis, at, length);
      break;
    case Form::setting_aligned:
      result = core::read_setting_to_record_aligned(c.number, c.axis, at, length);
      break;
  }
  ASSERT_EQ(result, c.result);
  std::vector<uint8_t> expected = c.bytes;
  expected.resize(buffer.size(), 0xcc);
  EXPECT_EQ(buffer, expected);
  // A failed read must leave the length and the pointer as they were.
  if (result != 0) {
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(at, buffer.data());
    return;
  }
  // The length left can be negative after a plain read of all axes: 16 bytes are offered, 36 are
  // deducted, and -20 remains.
  EXPECT_EQ(length, c.left);
  const bool aligned = c.form == Form::aligned || c.form == Form::setting_aligned;
  if (aligned) {
    // The pointer moves by what was taken from the length, padding included: a byte record read
    // with 10 bytes of room moves it by 8 and leaves 2.
    EXPECT_EQ(at - buffer.data(), c.length - c.left);
  }
}

// Record bytes padded with the untouched sentinel to a multiple of 4.
std::vector<uint8_t> padded(std::vector<uint8_t> bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0xcc);
  return bytes;
}

// A record of all axis slots (8 slots, the first filled).
std::vector<uint8_t> all_slots(uint16_t number, uint8_t type, std::vector<int64_t> values,
                               uint32_t size) {
  // The axis byte of a record of all axes is 0xff, the low byte of -1.
  std::vector<uint8_t> bytes = record_bytes(number, 0xff, type, values, size);
  // A 4-byte header and eight slots make 36 bytes for longs and 20 for words. Slots without a
  // controlled axis keep the sentinel, because the reader does not write them.
  bytes.resize(4 + 8 * size, 0xcc);
  return bytes;
}

// A record is a 4-byte header plus the value, so a byte needs 5, a word 6 and a long 8. The
// aligned forms round up to a multiple of 4: a byte takes 8, and 7 is too short. A long comes back
// as its remainder by 100000000 with the sign kept, 123456789 as 23456789. Asking a one-value
// parameter for all axes gives 4 in the plain form, but succeeds in the aligned form with axis
// byte 0. The plain read of both spindles needs room for 6 bytes and then deducts 12, the header
// and eight byte slots.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamRecordTest,
    ::testing::Values(
        RecordCase{"Byte", 1001, 0, 5, Form::plain, 0, record_bytes(1001, 0, 1, {0x5a}, 1), 0},
        RecordCase{"BitFlags", 1002, 0, 9, Form::plain, 0, record_bytes(1002, 0, 0, {0x81}, 1), 4},
        RecordCase{"Word", 1003, 0, 6, Form::plain, 0, record_bytes(1003, 0, 2, {0x1234}, 2), 0},
        RecordCase{"LongRemainder", 1004, 0, 8, Form::plain, 0,
                   record_bytes(1004, 0, 3, {23456789}, 4), 0},
        RecordCase{"NegativeLongRemainder", 1005, 0, 8, Form::plain, 0,
                   record_bytes(1005, 0, 3, {-23456789}, 4), 0},
        RecordCase{"ByteTooShort", 1001, 0, 4, Form::plain, 2},
        RecordCase{"LongTooShort", 1004, 0, 7, Form::plain, 2},
        RecordCase{"NegativeLength", 1001, 0, -1, Form::plain, 2},
        RecordCase{"OneValueAxis1", 1001, 1, 16, Form::plain, 4},
        RecordCase{"OneValueAllAxes", 1001, -1, 16, Form::plain, 4},
        RecordCase{"OneValueAllAxesInRange", 1001, -1, 8, Form::aligned, 0,
                   padded(record_bytes(1001, 0, 1, {0x5a}, 1)), 0},
        RecordCase{"ByteInRange", 1001, 0, 10, Form::aligned, 0,
                   padded(record_bytes(1001, 0, 1, {0x5a}, 1)), 2},
        RecordCase{"ByteInRangeTooShort", 1001, 0, 7, Form::aligned, 2},
        RecordCase{"WordInRange", 1003, 0, 8, Form::aligned, 0,
                   padded(record_bytes(1003, 0, 2, {0x1234}, 2)), 0},
        RecordCase{"LongInRange", 1004, 0, 8, Form::aligned, 0,
                   record_bytes(1004, 0, 3, {23456789}, 4), 0},
        RecordCase{"StrideBitWithOneValue", 1423, 0, 6, Form::plain, 0,
                   record_bytes(1423, 0, 2, {9}, 2), 0},
        RecordCase{"AxisValue", 1420, 3, 8, Form::plain, 0, record_bytes(1420, 3, 3, {300}, 4), 0},
        RecordCase{"AxisZero", 1420, 0, 8, Form::plain, 4},
        RecordCase{"AxisBeyondControlled", 1420, 4, 8, Form::plain, 4},
        RecordCase{"NegativeAxis", 1420, -2, 64, Form::plain, 4},
        // Plain all-axes read: room for the controlled axes is enough; the record counts 8 slots.
        RecordCase{"AllAxes", 1420, -1, 16, Form::plain, 0,
                   record_bytes(1420, 0xff, 3, {100, -200, 300}, 4), 16 - 36},
        RecordCase{"AllAxesTooShort", 1420, -1, 15, Form::plain, 2},
        RecordCase{"AllAxesInRange", 1420, -1, 36, Form::aligned, 0,
                   all_slots(1420, 3, {100, -200, 300}, 4), 0},
        RecordCase{"AllAxesInRangeTooShort", 1420, -1, 35, Form::aligned, 2},
        RecordCase{"StridedAxis", 1421, 2, 6, Form::plain, 0, record_bytes(1421, 2, 2, {22}, 2), 0},
        RecordCase{"StridedAllAxesInRange", 1421, -1, 20, Form::aligned, 0,
                   all_slots(1421, 2, {11, 22, 33}, 2), 0},
        RecordCase{"SpindleValue", 1422, 2, 5, Form::plain, 0, record_bytes(1422, 2, 1, {8}, 1), 0},
        RecordCase{"SpindleBeyondTwo", 1422, 3, 8, Form::plain, 4},
        RecordCase{"AllSpindles", 1422, -1, 6, Form::plain, 0,
                   record_bytes(1422, 0xff, 1, {7, 8}, 1), 6 - 12},
        RecordCase{"Missing", 1999, 0, 8, Form::plain, 3},
        RecordCase{"Setting", 3201, 0, 6, Form::setting, 0, record_bytes(3201, 0, 2, {5}, 2), 0},
        RecordCase{"NotASetting", 1003, 0, 6, Form::setting, 3},
        RecordCase{"SettingInRange", 3201, -1, 8, Form::setting_aligned, 0,
                   padded(record_bytes(3201, 0, 2, {5}, 2)), 0},
        RecordCase{"NotASettingInRange", 1003, 0, 8, Form::setting_aligned, 3}),
    [](const auto& info) { return info.param.name; });

// More controlled axes than axis slots: the range form fills only the record's slots.
TEST_F(ParamFixture, RangeRecordNeverFillsMoreThanItsSlots) {
  // Ten controlled axes exceed the mill's 8 axis slots, and the distinct values 1 to 10 show which
  // of them were copied.
  cnc.path(1).info().controlled_axes = 10;
  std::vector<int32_t> values;
  for (int32_t i = 1; i <= 10; ++i) values.push_back(i);
  sim::ParamBuilder(cnc)
      .add({.number = 1420, .type = 3, .kind = ValueKind::per_axis, .values = values})
      .build();
  load();

  std::vector<uint8_t> buffer(64, 0xcc);
  uint8_t* at = buffer.data();
  // Exactly a header and eight longs, 4 + 8 * 4. All ten values would need 44 bytes and run past
  // the room offered.
  int32_t length = 36;
  ASSERT_EQ(core::read_param_to_record_aligned(1420, -1, at, length), 0);
  std::vector<uint8_t> expected = record_bytes(1420, 0xff, 3, {1, 2, 3, 4, 5, 6, 7, 8}, 4);
  expected.resize(64, 0xcc);
  EXPECT_EQ(buffer, expected);
  EXPECT_EQ(length, 0);

  // The plain form checks room for every value it fills.
  std::vector<uint8_t> plain(64, 0xcc);
  // Ten longs need 4 + 10 * 4 = 44 bytes, so 43 is one short and 44 is just enough.
  length = 43;
  EXPECT_EQ(core::read_param_to_record(1420, -1, plain.data(), length), 2);
  length = 44;
  ASSERT_EQ(core::read_param_to_record(1420, -1, plain.data(), length), 0);
  expected = record_bytes(1420, 0xff, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
  expected.resize(64, 0xcc);
  EXPECT_EQ(plain, expected);
}

// From 2436 on, strided axis values use configuration word 0x214 while table 502 exists, and
// word 0xc4 when the numbers live in table 79.
TEST_F(ParamFixture, AxisStrideFollowsTable502) {
  for (bool with502 : {true, false}) {
    SCOPED_TRACE(with502);
    // Each round starts from a fresh image, so the strides and tables of the first cannot carry
    // over into the second.
    cnc = sim::CncImage::mill();
    sim::ParamBuilder params(cnc);
    // Puts number 2500 into table 79 with base 0xa4, the pair that the locator falls back to
    // without table 502.
    if (!with502) params.route(2436, 2999, 79, 0xa4);
    // The strides must differ for the test to tell the two words apart. Axis 3 lies two strides
    // behind axis 1, at 0x100 with the first and at 0x200 with the second.
    params.axis_stride(0x80).axis_stride_502(0x100);
    params
        .add({.number = 2500,
              .type = 2,
              .kind = ValueKind::per_axis,
              .values = {1, 2, 3},
              .strided = true})
        .build();
    load();
    uint16_t value = 0;
    ASSERT_EQ(core::read_param_word_axis(2500, 3, value), 0);
    EXPECT_EQ(value, 3);
  }
}

// ----- small readers -----

class ParamReaderTest : public ParamFixture {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    sim::ParamBuilder(cnc)
        .add({.number = 1001, .type = 1, .values = {0x5a}})
        .add({.number = 1003, .type = 2, .values = {0x1234}})
        .add({.number = 1004, .type = 3, .values = {123456789}})
        .add({.number = 1420, .type = 2, .kind = ValueKind::per_axis, .values = {10, 20, 30}})
        .add({.number = 3210, .type = 3, .values = {0}})
        .add({.number = 3220, .type = 3, .values = {1}})
        .add({.number = 3211, .type = 3, .values = {0}})
        .build();
    load();
  }
};

// The byte and word readers refuse a wider parameter with 2 instead of cutting it off. Axis 0 is
// right for a single value but gives 4 for the per-axis number 1420.
TEST_F(ParamReaderTest, AxisReadersMatchTheParameterWidth) {
  uint8_t byte = 0;
  uint16_t word = 0;
  int32_t value = 0;
  EXPECT_EQ(core::read_param_byte_axis(1001, 0, byte), 0);
  EXPECT_EQ(byte, 0x5a);
  EXPECT_EQ(core::read_param_byte_axis(1003, 0, byte), 2);  // a word does not fit
  EXPECT_EQ(core::read_param_word_axis(1003, 0, word), 0);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(core::read_param_word_axis(1004, 0, word), 2);
  EXPECT_EQ(core::read_param_word_axis(1420, 2, word), 0);
  EXPECT_EQ(word, 20);
  EXPECT_EQ(core::read_param_word_axis(1420, 0, word), 4);
  EXPECT_EQ(core::read_param_long_axis(1004, 0, value), 0);
  EXPECT_EQ(value, 23456789);
  EXPECT_EQ(core::read_param_long_axis(1001, 0, value), 0);  // narrower: zero-extended
  EXPECT_EQ(value, 0x5a);
  EXPECT_EQ(core::read_param_long_axis(1999, 0, value), 3);
}

// These readers take a count of values in place of an axis and start at the first one. A missing
// number gives -1 here, where the axis readers give 3.
TEST_F(ParamReaderTest, RawRunsReadConsecutiveValues) {
  uint16_t words[3] = {};
  EXPECT_EQ(core::read_param_words(1420, words, 3), 0);
  EXPECT_EQ(words[0], 10);
  EXPECT_EQ(words[2], 30);
  uint32_t raw = 0;
  EXPECT_EQ(core::read_param_longs(1004, &raw, 1), 0);
  EXPECT_EQ(raw, 123456789u);  // no remainder
  EXPECT_EQ(core::read_param_bytes(1999, nullptr, 0), -1);
}

// Number 3211 is protected although it holds 0, so its value does not matter, while 3210 and 3220
// are decided by their value.
TEST_F(ParamReaderTest, ProtectedParameters) {
  EXPECT_EQ(core::check_protected_param(3211), -1);
  EXPECT_EQ(core::check_protected_param(3221), -1);  // protected even where it does not exist
  EXPECT_EQ(core::check_protected_param(3210), 0);   // value 0
  EXPECT_EQ(core::check_protected_param(3220), -1);  // value 1
  EXPECT_EQ(core::check_protected_param(3212), 0);
  cnc.path(1).absent(80);  // 3210 and 3220 cannot be read: not protected
  // The node holds a copy, so the removal of table 80 takes effect with this second load. The same
  // number 3220 answered -1 before it.
  load();
  EXPECT_EQ(core::check_protected_param(3220), 0);
}

// ----- damaged index tables -----

// Table 34 of `size` bytes at a place of its own, followed by bytes that an unbounded walk would
// take for an entry of the number asked.
struct DamagedCase {
  std::string name;
  // Four header words come first. A block then has three words of its own, the first giving the
  // byte length of the entries behind them and the second the first number.
  std::vector<uint16_t> table;  // the table as words, header included
  uint16_t number;
  std::vector<uint16_t> bait = {};  // words right after the table
};

std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }

class DamagedTableTest : public ParamFixture, public ::testing::WithParamInterface<DamagedCase> {};

// Both readers must report the number as missing, and the bus log must show no table read outside
// the table. The results alone would not do, since a walk could stray and still find nothing.
TEST_P(DamagedTableTest, AnswersMissingWithoutLeavingTheTable) {
  const DamagedCase& c = GetParam();
  std::vector<uint8_t> bytes;
  for (uint16_t w : c.table) {
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  // Taken before the bait is appended, so the directory entry declares the table alone and the
  // bait lies outside it.
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  const uint32_t address = cnc.alloc(0x20000);
  for (uint16_t w : c.bait) {
    bytes.push_back(uint8_t(w));
    bytes.push_back(uint8_t(w >> 8));
  }
  bytes.resize(0x20000, 0);
  // Bait also where a block length of 0xfff0 would lead.
  const std::vector<uint16_t> far_bait = {0x10, c.number, 0, 2, 0, 0x8000, 0};
  // The 8 header bytes, the block's own 6 bytes and its length 0xfff0 lead to offset 0xfffe. The
  // far bait ends at 0x1000b, which is why the area is larger than 64 KB.
  for (size_t i = 0; i < far_bait.size(); ++i) {
    bytes[8 + 0xfff0 + 6 + 2 * i] = uint8_t(far_bait[i]);
    bytes[8 + 0xfff0 + 6 + 2 * i + 1] = uint8_t(far_bait[i] >> 8);
  }
  cnc.poke_bytes(sim::CncImage::table_space, address, bytes);
  cnc.path(1).entry(34, static_cast<uint16_t>(size), sim::CncImage::table_space, address);
  load();
  // Drops the accesses logged so far, so that the loop at the end judges just the two reads below.
  board->clear_log();

  uint16_t value = 0;
  EXPECT_EQ(core::read_param_word(c.number, value), -1);
  std::vector<uint8_t> record(16, 0);
  int32_t length = 16;
  EXPECT_EQ(core::read_param_to_record(c.number, 0, record.data(), length), 3);
  for (const auto& a : bus_accesses()) {
    if (a.space != sim::CncImage::table_space) continue;
    // The end of an access counts as well as its start: a 2-byte read at the table's last byte
    // would fail.
    EXPECT_TRUE(a.addr >= address && a.addr + a.size <= address + size)
        << std::hex << "read at 0x" << a.addr << ", table 0x" << address << "+" << size;
  }
}

// In NextBlockBeyondTable the entries take 2 bytes, so the next block would start at 8 + 6 + 2 =
// 16, just where the table ends and the bait begins. In GapSumWraps the first number is 10 and the
// gap 0xfffa; their sum 0x10004 cut to 16 bits is 4, from which the entries behind it could count
// up to the 8 asked for. Since 8 lies below the first number, it has to be missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTableTest,
    ::testing::Values(
        DamagedCase{"Empty", {0, 0, 0, 0, 0, 0, 0}, 10},
        DamagedCase{"ShorterThanHeader", {0, 0, 0}, 10},
        DamagedCase{"HeaderOnly", {0, 0, 0, 0}, 10},
        // A block whose length leads far beyond the table.
        DamagedCase{"BlockLengthBeyondTable", {0, 0, 0, 0, 0xfff0, 5, 0, 0x8000}, 10},
        // A second block whose header lies beyond the table.
        DamagedCase{"NextBlockBeyondTable",
                    {0, 0, 0, 0, 2, 5, 0, 0x8000},
                    10,
                    {0x10, 10, 0, 2, 0, 0x8000, 0}},
        // Entries without an end mark run up to the table's end.
        DamagedCase{"NoEndMark", {0, 0, 0, 0, 4, 5, 0, 2, 0, 0, 0, 0}, 10, {0, 2, 0, 2, 0, 2, 0}},
        // Gap counts that would wrap a 16-bit number back below the number asked.
        DamagedCase{"GapSumWraps",
                    {0, 0, 0, 0, 0x30, 10, 0, 0x4000, 0xfffa, 2, 0,      2, 0, 2, 0,
                     2, 0, 2, 0, 2,    0,  2, 0,      2,      0, 0x8000, 0, 0, 0},
                    8}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvo::testing
