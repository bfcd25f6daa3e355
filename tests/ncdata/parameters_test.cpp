// Parameter and setting reads: single records, protected parameters, and the range reads with
// their skips, first numbers and endings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// Fill for the buffers; a byte that still holds it counts as not written by the call.
constexpr uint8_t untouched = 0xaa;

// ----- single reads -----

struct SingleCase {
  const char* name;
  bool setting;
  // length covers the 4 bytes of number and axis plus the values, so one byte value needs 5 and
  // three 4-byte values need 16.
  int16_t number, axis, length;
  int16_t code;
  std::vector<uint8_t> record;  // the record's bytes on success (axis as a 16-bit word)
};

class SingleRead : public NcdataTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleRead, FillsTheRecordOrAnswersItsCode) {
  const SingleCase& c = GetParam();
  // 3211 and 3221 are left out on purpose: their cases expect code 7 for numbers that do not
  // exist. 3210 and 3220 differ in being nonzero and zero.
  params[1] = {
      {.number = 0, .type = 0, .setting = true, .values = {0x11}},
      {.number = 1001, .type = 0, .values = {0x21}},
      {.number = 1420,
       .type = 3,
       .kind = ValueKind::per_axis,
       .values = {123456789, -123456789, 5}},
      {.number = 1825,
       .type = 2,
       .kind = ValueKind::per_axis,
       .values = {3000, 3001, 3002},
       .strided = true},
      {.number = 3741, .type = 3, .kind = ValueKind::per_spindle, .values = {6000, 5000}},
      {.number = 3210, .type = 3, .values = {5}},
      {.number = 3220, .type = 3, .values = {0}},
  };
  open();
  std::vector<uint8_t> buffer(64, untouched);
  auto* record = reinterpret_cast<kv_param*>(buffer.data());
  const int16_t rc = c.setting ? cnc_rdset(handle, c.number, c.axis, c.length, record)
                               : cnc_rdparam(handle, c.number, c.axis, c.length, record);
  ASSERT_EQ(rc, c.code);
  std::vector<uint8_t> expected = c.record;
  // On a failure c.record is empty, so the whole buffer must still hold the fill. On success this
  // catches a write past the end of the record.
  expected.resize(buffer.size(), untouched);
  EXPECT_EQ(buffer, expected);
}

// {number, axis as a word, values}
std::vector<uint8_t> widened(uint16_t number, int16_t axis, const std::vector<int64_t>& values,
                             uint32_t size) {
  // A single record has no type byte. The high byte of the axis word takes its place, so axis -1
  // gives 0xff 0xff and axis 2 gives 0x02 0x00.
  std::vector<uint8_t> r =
      record_bytes(number, uint8_t(axis), uint8_t(uint16_t(axis) >> 8), values, size);
  return r;
}

// Long values come back as remainders of 100000000 with their sign kept: -123456789 reads as
// -23456789. Axis -1 needs room for the three controlled axes, 4 + 3 * 4 = 16, so 15 answers 2.
// With one spindle, 3741 still gives two values. A parameter with one value refuses axis -1 with
// 4, and a per-axis one refuses axis 0 and axis 4 with the same code. 3211 answers 7 as a
// parameter but 3 as a setting, since the protection does not apply to cnc_rdset.
INSTANTIATE_TEST_SUITE_P(
    Parameters, SingleRead,
    ::testing::Values(
        SingleCase{"Length4TouchesNothing", false, 1001, 0, 4, 2, {}},
        SingleCase{"NegativeLength", false, 1001, 0, -1, 2, {}},
        SingleCase{"ProtectedEvenWhenMissing3211", false, 3211, 0, 8, 7, {}},
        SingleCase{"ProtectedEvenWhenMissing3221", false, 3221, 0, 8, 7, {}},
        SingleCase{"ProtectedWhileNonzero3210", false, 3210, 0, 8, 7, {}},
        SingleCase{"NotProtectedAtZero3220", false, 3220, 0, 8, 0, widened(3220, 0, {0}, 4)},
        SingleCase{"BitParameter", false, 1001, 0, 5, 0, widened(1001, 0, {0x21}, 1)},
        SingleCase{"AllAxesLongsAsRemainders", false, 1420, -1, 16, 0,
                   widened(1420, -1, {23456789, -23456789, 5}, 4)},
        SingleCase{"AllAxesNeedTheFilledSlots", false, 1420, -1, 15, 2, {}},
        SingleCase{"OneAxisThroughTheStride", false, 1825, 2, 6, 0, widened(1825, 2, {3001}, 2)},
        SingleCase{"AxisZeroOfPerAxis", false, 1825, 0, 8, 4, {}},
        SingleCase{"AxisBeyondTheControlledAxes", false, 1825, 4, 8, 4, {}},
        SingleCase{"AllValuesOfOneValue", false, 1001, -1, 8, 4, {}},
        SingleCase{"SpindleValuesAtLeastTwo", false, 3741, -1, 12, 0,
                   widened(3741, -1, {6000, 5000}, 4)},
        SingleCase{"Missing", false, 1002, 0, 8, 3, {}},
        SingleCase{"SettingRead", true, 0, 0, 5, 0, widened(0, 0, {0x11}, 1)},
        SingleCase{"NotASetting", true, 1001, 0, 5, 3, {}},
        SingleCase{"SettingsAreNotProtected", true, 3211, 0, 8, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- range reads -----

struct RangeCase {
  const char* name;
  bool setting;
  int16_t first, axis, last, length;
  int16_t code;
  // What the call leaves in its in/out arguments: the first and last number read and the bytes
  // used. When nothing was read they are -1, -1 and 0.
  int16_t first_out, last_out, length_out;
  std::vector<uint8_t> records;  // the buffer's bytes, padding left as it was
};

class RangeRead : public NcdataTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeRead, ReadsSkipsAndEnds) {
  const RangeCase& c = GetParam();
  // 3211 is a protected number inside the range of the first case. 3301 lies between two settings
  // without being one.
  params[1] = {
      {.number = 3200, .type = 2, .values = {7}},
      {.number = 3205, .type = 1, .values = {8}},
      {.number = 3211, .type = 3, .values = {9}},
      {.number = 3215, .type = 3, .values = {10}},
      {.number = 3218, .type = 2, .kind = ValueKind::per_axis, .values = {1, 2, 3}},
      {.number = 3219, .type = 2, .values = {4}},
      {.number = 3300, .type = 1, .setting = true, .values = {5}},
      {.number = 3301, .type = 1, .values = {6}},
      {.number = 3302, .type = 1, .setting = true, .values = {7}},
  };
  open();
  std::vector<uint8_t> buffer(64, untouched);
  int16_t first = c.first, last = c.last, length = c.length;
  const int16_t rc = c.setting ? cnc_rdsetr(handle, &first, c.axis, &last, &length, buffer.data())
                               : cnc_rdparar(handle, &first, c.axis, &last, &length, buffer.data());
  EXPECT_EQ(rc, c.code);
  EXPECT_EQ(first, c.first_out);
  EXPECT_EQ(last, c.last_out);
  EXPECT_EQ(length, c.length_out);
  std::vector<uint8_t> expected = c.records;
  expected.resize(buffer.size(), untouched);
  EXPECT_EQ(buffer, expected);
}

// Pads with the buffer's fill, not with zeros, because the call skips the padding bytes without
// writing them.
std::vector<uint8_t> aligned(std::vector<uint8_t> r) { return padded(std::move(r), untouched); }

// Records start on multiples of 4 bytes: 3200, 3205 and 3215 take 6, 5 and 8 bytes, which makes 8
// + 8 + 8 = 24. With all axes the length counts the 8 axis slots, 4 + 8 * 2 = 20, though three
// values are written. An error after the first record keeps what was read: with room for 12 the
// second record would end at 16, so the call answers 2 with 3200 in place. A protected number is
// skipped inside a range but answers 7 when alone. A parameter range may start at a missing
// number; a setting range may not.
INSTANTIATE_TEST_SUITE_P(
    Parameters, RangeRead,
    ::testing::Values(
        RangeCase{
            "SkipsTheProtectedNumber", false, 3200, 0, 3216, 64, 0, 3200, 3215, 24,
            concat({aligned(record_bytes(3200, 0, 2, {7}, 2)),
                    aligned(record_bytes(3205, 0, 1, {8}, 1)), record_bytes(3215, 0, 3, {10}, 4)})},
        RangeCase{"OneProtectedNumber", false, 3211, 0, 3211, 64, 7, -1, -1, 0, {}},
        RangeCase{"FirstNumberFound", false, 3201, 0, 3206, 64, 0, 3205, 3205, 8,
                  aligned(record_bytes(3205, 0, 1, {8}, 1))},
        RangeCase{"OneValueWithAxisOneEnds4", false, 3218, 1, 3219, 64, 4, 3218, 3218, 8,
                  aligned(record_bytes(3218, 1, 2, {1}, 2))},
        RangeCase{"AllAxesSpanTheMaximum", false, 3218, -1, 3218, 64, 0, 3218, 3218, 20,
                  record_bytes(3218, 0xff, 2, {1, 2, 3}, 2)},
        RangeCase{"OneValueTakesAllAxes", false, 3219, -1, 3219, 64, 0, 3219, 3219, 8,
                  aligned(record_bytes(3219, 0, 2, {4}, 2))},
        RangeCase{"RoomEndsTheRead", false, 3200, 0, 3215, 12, 2, 3200, 3200, 8,
                  aligned(record_bytes(3200, 0, 2, {7}, 2))},
        RangeCase{"NothingFound", false, 3201, 0, 3204, 64, 3, -1, -1, 0, {}},
        RangeCase{"FirstAboveLast", false, 3205, 0, 3200, 64, 3, -1, -1, 0, {}},
        RangeCase{"NegativeFirst", false, -1, 0, 3200, 64, 3, -1, -1, 0, {}},
        RangeCase{"Length4", false, 3200, 0, 3205, 4, 2, -1, -1, 0, {}},
        RangeCase{"SettingsSkipOthers", true, 3300, 0, 3302, 64, 0, 3300, 3302, 16,
                  concat({aligned(record_bytes(3300, 0, 1, {5}, 1)),
                          aligned(record_bytes(3302, 0, 1, {7}, 1))})},
        RangeCase{"SettingRangeNeedsItsFirst", true, 3301, 0, 3302, 64, 3, -1, -1, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NcdataTest, RangeReadTracesItsInOutValues) {
  params[1] = {{.number = 3200, .type = 2, .values = {7}}};
  open();
  platform::set_registry_dword(platform::Hive::CurrentUser, "Software\\TORVA\\KelvoEth", "LogLevel",
                               4);
  // The level is put in the registry before the log is opened, and the mark follows, so that the
  // lines compared are those of the call below.
  core::open_trace_log();
  mark_trace();
  uint8_t buffer[16];
  // 3201 does not exist, so one record is read: 4 + 2 bytes, padded to 8. That is the length the
  // output line has to show in place of 16.
  int16_t first = 3200, last = 3201, length = 16;
  ASSERT_EQ(cnc_rdparar(handle, &first, 0, &last, &length, buffer), 0);
  const auto lines = trace_texts();
  ASSERT_EQ(lines.size(), 2u);
  const std::string call =
      "cnc_rdparar(" + std::to_string(handle) + " " + core::test::hex_pointer(&first) +
      "(3200) 0 " + core::test::hex_pointer(&last) + "(3201) " + core::test::hex_pointer(&length) +
      "(16) " + core::test::hex_pointer(buffer) + ")";
  EXPECT_EQ(lines[0], call);
  EXPECT_NE(lines[1].find("(3200) 0 "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("(8) "), std::string::npos) << lines[1];
}

TEST_F(NcdataTest, NullRecordAnswers2) {
  open();
  // No parameter is arranged, so 1001 is missing too. The answer is 2 and not 3, because the null
  // record is found before the number is looked up.
  EXPECT_EQ(cnc_rdparam(handle, 1001, 0, 8, nullptr), 2);
  int16_t first = 0, length = 8;
  // The null argument is the last number; &first merely stands in as a buffer that is not null.
  EXPECT_EQ(cnc_rdparar(handle, &first, 0, nullptr, &length, &first), 2);
}

}  // namespace
}  // namespace kelvo::ncdata::test
