// Diagnosis data: the machining-center and lathe maps, single-bit data, range reads, and the
// information and number walks of both variants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

constexpr uint8_t untouched = 0xaa;

DiagSpec byte_datum(uint16_t number) {
  return {.number = number, .type = 1, .values = {int32_t(number & 0xff)}};
}

sim::CncImage mill() { return sim::CncImage::mill(); }
sim::CncImage lathe() { return sim::CncImage::lathe(); }

// ----- single reads -----

struct DiagCase {
  const char* name;
  sim::CncImage (*preset)();
  std::vector<DiagSpec> data;
  int16_t number, axis, length;
  int16_t code;
  std::vector<uint8_t> record;  // axis as a word
};

class DiagRead : public NcdataTest, public ::testing::WithParamInterface<DiagCase> {};

TEST_P(DiagRead, ReadsThroughTheMachinesMap) {
  const DiagCase& c = GetParam();
  cnc = c.preset();
  diags[1] = c.data;
  open();
  std::vector<uint8_t> buffer(48, untouched);
  ASSERT_EQ(
      cnc_diagnoss(handle, c.number, c.axis, c.length, reinterpret_cast<kv_diag*>(buffer.data())),
      c.code);
  std::vector<uint8_t> expected = c.record;
  expected.resize(buffer.size(), untouched);
  EXPECT_EQ(buffer, expected);
}

const std::vector<DiagSpec> per_axis_long = {
    {.number = 300, .type = 3, .per_axis = true, .values = {12, -8, 3}}};

INSTANTIATE_TEST_SUITE_P(
    Diagnosis, DiagRead,
    ::testing::Values(DiagCase{"MillFindsIn43",
                               mill,
                               {{.number = 465, .values = {7}}},
                               465,
                               0,
                               6,
                               0,
                               record_bytes(465, 0, 0, {7}, 2)},
                      DiagCase{"LatheFindsIn167",
                               lathe,
                               {{.number = 465, .values = {8}}},
                               465,
                               0,
                               6,
                               0,
                               record_bytes(465, 0, 0, {8}, 2)},
                      DiagCase{"Only950OnTheMill",
                               mill,
                               {byte_datum(950)},
                               950,
                               0,
                               5,
                               0,
                               record_bytes(950, 0, 0, {950 & 0xff}, 1)},
                      DiagCase{"SingleBit",
                               mill,
                               {{.number = 0, .type = 0, .bit = 5, .values = {0x20}}},
                               0,
                               0,
                               5,
                               0,
                               record_bytes(0, 0, 0, {1}, 1)},
                      DiagCase{"ClearBit",
                               mill,
                               {{.number = 0, .type = 0, .bit = 4, .values = {0x20}}},
                               0,
                               0,
                               5,
                               0,
                               record_bytes(0, 0, 0, {0}, 1)},
                      DiagCase{"AllAxes", mill, per_axis_long, 300, -1, 16, 0,
                               record_bytes(300, 0xff, 0xff, {12, -8, 3}, 4)},
                      DiagCase{"AxisZeroOfPerAxis", mill, per_axis_long, 300, 0, 16, 4, {}},
                      DiagCase{"Length4", mill, per_axis_long, 300, 1, 4, 2, {}},
                      DiagCase{"Missing", mill, per_axis_long, 301, 0, 8, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lathe map does not look where the machining-center map keeps 465 and 950.
TEST_F(NcdataTest, LatheMapLooksElsewhere) {
  cnc = sim::CncImage::lathe();
  sim::DiagBuilder(cnc)
      .route(461, 499, 43, 0x64)
      .route(900, 989, 47, 0x74)
      .add({.number = 465, .values = {7}})
      .add(byte_datum(950))
      .build();
  open();
  kv_diag d{};
  EXPECT_EQ(cnc_diagnoss(handle, 465, 0, 6, &d), 3);
  EXPECT_EQ(cnc_diagnoss(handle, 950, 0, 5, &d), 3);
}

// ----- range reads -----

struct DiagRangeCase {
  const char* name;
  int16_t first, axis, last, length;
  int16_t code;
  int16_t first_out, last_out, length_out;
  std::vector<uint8_t> records;
};

class DiagRange : public NcdataTest, public ::testing::WithParamInterface<DiagRangeCase> {};

TEST_P(DiagRange, NeedsItsFirstNumberAndSkipsTheRest) {
  const DiagRangeCase& c = GetParam();
  diags[1] = {byte_datum(400), byte_datum(401),
              byte_datum(403), byte_datum(404),
              byte_datum(405), {.number = 0, .type = 0, .bit = 5, .values = {0x20}}};
  open();
  std::vector<uint8_t> buffer(64, untouched);
  int16_t first = c.first, last = c.last, length = c.length;
  EXPECT_EQ(cnc_diagnosr(handle, &first, c.axis, &last, &length, buffer.data()), c.code);
  EXPECT_EQ(first, c.first_out);
  EXPECT_EQ(last, c.last_out);
  EXPECT_EQ(length, c.length_out);
  std::vector<uint8_t> expected = c.records;
  expected.resize(buffer.size(), untouched);
  EXPECT_EQ(buffer, expected);
}

std::vector<uint8_t> byte_record(uint16_t n) {
  return padded(record_bytes(n, 0, 0, {n & 0xff}, 1), untouched);
}

INSTANTIATE_TEST_SUITE_P(
    Diagnosis, DiagRange,
    ::testing::Values(DiagRangeCase{"SkipsTheGap", 400, 0, 405, 64, 0, 400, 405, 40,
                                    concat({byte_record(400), byte_record(401), byte_record(403),
                                            byte_record(404), byte_record(405)})},
                      DiagRangeCase{"MissingFirst", 402, 0, 405, 64, 3, -1, -1, 0, {}},
                      DiagRangeCase{"LastMinusOne", 400, 0, -1, 64, 3, -1, -1, 0, {}},
                      DiagRangeCase{"RoomEnds", 400, 0, 405, 12, 2, 400, 400, 8, byte_record(400)},
                      DiagRangeCase{"SingleBitWhateverTheAxis", 0, -1, 0, 64, 0, 0, 0, 8,
                                    padded(record_bytes(0, 0, 4, {1}, 1), untouched)}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- information and number walks -----

struct DiagInfoCase {
  const char* name;
  sim::CncImage (*preset)();
  int16_t start, count;
  int16_t code;
  std::vector<uint16_t> listed;
  uint16_t previous, next;
};

class DiagInfo : public NcdataTest, public ::testing::WithParamInterface<DiagInfoCase> {};

// Data in most areas of both maps, 900 and 990 only where the machining-center map has them.
std::vector<DiagSpec> walk_data(bool mill) {
  std::vector<DiagSpec> d;
  for (uint16_t n : {10, 20, 440, 441, 442, 443, 444, 445, 458, 465, 470, 560, 740, 749, 1200})
    d.push_back(byte_datum(n));
  if (mill) {
    d.push_back(byte_datum(950));
    d.push_back(byte_datum(995));
  }
  return d;
}

TEST_P(DiagInfo, WalksTheVariantsSegments) {
  const DiagInfoCase& c = GetParam();
  cnc = c.preset();
  diags[1] = walk_data(c.preset == mill);
  open();
  kv_param_info info;
  std::memset(&info, 0xaa, sizeof info);
  ASSERT_EQ(cnc_rddiaginfo(handle, c.start, c.count, &info), c.code);
  if (c.code != 0) return;
  ASSERT_EQ(info.count, c.listed.size());
  for (size_t i = 0; i < c.listed.size(); ++i) {
    EXPECT_EQ(info.entries[i].number, c.listed[i]) << i;
    EXPECT_EQ(info.entries[i].type, 1) << i;
  }
  EXPECT_EQ(info.previous, c.previous);
  EXPECT_EQ(info.next, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Diagnosis, DiagInfo,
    ::testing::Values(
        DiagInfoCase{"LatheFrom440", lathe, 440, 6, 0, {440, 441, 442, 443, 444, 445}, 20, 458},
        // 461-469 is not walked from below on the lathe: 458, then 470.
        DiagInfoCase{"LatheSkips461To469", lathe, 458, 2, 0, {458, 470}, 445, 560},
        // On the mill 461-499 and 560-569 are not walked from below either.
        DiagInfoCase{"MillSkips461To499", mill, 458, 2, 0, {458, 740}, 445, 749},
        DiagInfoCase{"MillFrom740GoesOnAt900", mill, 740, 3, 0, {740, 749, 950}, 560, 995},
        DiagInfoCase{"MillStartWithoutAreaGoesOnAt990", mill, 800, 1, 0, {995}, 950, 1200},
        DiagInfoCase{"PreviousOfTheLowestIsTheHighest", mill, 0, 1, 0, {10}, 1200, 20},
        DiagInfoCase{"NextAfterTheHighestIsTheLowest", lathe, 1200, 1, 0, {1200}, 749, 10},
        DiagInfoCase{"CountZero", mill, 0, 0, 2, {}, 0, 0},
        DiagInfoCase{"NothingAbove", mill, 1201, 1, 3, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NcdataTest, DiagNumberCountsEachAreaOnce) {
  cnc = sim::CncImage::lathe();
  diags[1] = walk_data(false);
  open();
  kv_param_num num{};
  ASSERT_EQ(cnc_rddiagnum(handle, &num), 0);
  EXPECT_EQ(num.lowest, 10);
  EXPECT_EQ(num.highest, 1200);
  EXPECT_EQ(num.count, walk_data(false).size());  // 470 (table 167) and 560 (272) once each
}

}  // namespace
}  // namespace kelvo::ncdata::test
