// High-speed parameter reads: the locations of a parameter on every path, the values read
// through them on the current path, the slot limits and the checks of the caller's locations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

constexpr uint8_t untouched = 0xaa;

const ParamSpec gains{.number = 1825,
                      .type = 2,
                      .kind = ValueKind::per_axis,
                      .values = {3000, 3001, 3002},
                      .strided = true};

class HsParams : public NcdataTest {
 protected:
  kv_hs_param_block locations(int32_t number, int16_t expected = 0) {
    kv_hs_param_block block;
    std::memset(&block, untouched, sizeof block);
    EXPECT_EQ(cnc_rdhsprminfo(handle, number, &block), expected);
    return block;
  }
  // Where the parameter locator finds the parameter on the current path.
  kv_hs_param_location located(uint16_t number) {
    kv_hs_param_location at{};
    std::memset(&at, untouched, sizeof at);
    with_connection(handle, [&] {
      uint16_t space = 0;
      uint32_t address = 0;
      EXPECT_EQ(core::locate_parameter(number, space, address), 0);
      at.number = number;
      at.space = space;
      at.address = address;
      return 0;
    });
    return at;
  }
};

// Table 79 of the preset is an empty table: it must not take 1825 from table 34's area.
TEST_F(HsParams, OnePathFillsItsRecordBesideAnEmptyAreaTable) {
  params[1] = {option_on, gains};
  open();
  const kv_hs_param_block block = locations(1825);
  const kv_hs_param_location expected = located(1825);
  EXPECT_EQ(block.paths[0].number, 1825);
  EXPECT_EQ(block.paths[0].attribute, 0x0e);  // word, per axis, with the axis stride
  EXPECT_EQ(block.paths[0].space, expected.space);
  EXPECT_EQ(block.paths[0].address, expected.address);
  EXPECT_EQ(block.paths[0].reserved, 0xaaaaaaaau);
  for (int p = 1; p < KV_HS_PATHS; ++p) {
    EXPECT_EQ(block.paths[p].number, -1) << p;
    EXPECT_EQ(block.paths[p].attribute, 0) << p;
    EXPECT_EQ(block.paths[p].space, 0) << p;
    EXPECT_EQ(block.paths[p].address, 0u) << p;
  }
}

struct InfoRefusal {
  const char* name;
  int32_t number;
  int16_t code;
};

class HsInfoRefusal : public HsParams, public ::testing::WithParamInterface<InfoRefusal> {};

TEST_P(HsInfoRefusal, AnswersItsCode) {
  params[1] = {option_on, gains, {.number = 3221, .type = 3, .values = {0}}};
  open();
  const kv_hs_param_block block = locations(GetParam().number, GetParam().code);
  if (GetParam().code == 7) {
    std::vector<uint8_t> bytes(sizeof block);
    std::memcpy(bytes.data(), &block, sizeof block);
    EXPECT_EQ(bytes, std::vector<uint8_t>(sizeof block, untouched));  // nothing written
  }
}

INSTANTIATE_TEST_SUITE_P(HighSpeed, HsInfoRefusal,
                         ::testing::Values(InfoRefusal{"Negative", -1, 3},
                                           InfoRefusal{"OnNoPath", 1826, 3},
                                           InfoRefusal{"BeyondTheNumbers", 0x10000 + 1825, 3},
                                           InfoRefusal{"Protected3211", 3211, 7},
                                           InfoRefusal{"Protected3221", 3221, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HsParams, WithoutTheOptionAnswers6) {
  params[1] = {gains};
  open();
  kv_hs_param_block block{};
  kv_hs_param_value value{};
  EXPECT_EQ(cnc_rdhsprminfo(handle, 1825, &block), 6);
  EXPECT_EQ(cnc_rdhsparam(handle, 1, &block, &value), 6);
}

// ----- value reads -----

struct ValueCase {
  const char* name;
  uint16_t axes, spindles;  // of path 1
  ParamSpec param;
  std::vector<uint8_t> slot;  // its values as written, the rest left as it was
  int16_t code;
};

class HsValues : public HsParams, public ::testing::WithParamInterface<ValueCase> {};

std::vector<uint8_t> values_of(const std::vector<int64_t>& v, uint32_t size) {
  const std::vector<uint8_t> record = record_bytes(0, 0, 0, v, size);
  return {record.begin() + 4, record.end()};
}

TEST_P(HsValues, FillsTheSlotFromTheLocation) {
  const ValueCase& c = GetParam();
  cnc.path(1).info().max_axes = std::max<uint16_t>(8, c.axes);
  cnc.path(1).info().controlled_axes = c.axes;
  cnc.path(1).info().spindles = c.spindles;
  params[1] = {option_on, c.param};
  open();
  const kv_hs_param_block block = locations(c.param.number);
  kv_hs_param_value slots[2];
  std::memset(slots, untouched, sizeof slots);
  EXPECT_EQ(cnc_rdhsparam(handle, 1, &block, slots), c.code);
  std::vector<uint8_t> expected = c.slot;
  expected.resize(sizeof slots, untouched);
  std::vector<uint8_t> bytes(sizeof slots);
  std::memcpy(bytes.data(), slots, sizeof slots);
  EXPECT_EQ(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(
    HighSpeed, HsValues,
    ::testing::Values(
        ValueCase{"PerAxisThroughTheStride", 3, 1, gains, values_of({3000, 3001, 3002}, 2), 0},
        ValueCase{"PerSpindleWordsOfThreeSpindles", 3, 3,
                  ParamSpec{.number = 4020,
                            .type = 2,
                            .kind = ValueKind::per_spindle,
                            .values = {6000, 5000, 4000}},
                  values_of({6000, 5000, 4000}, 2), 0},
        ValueCase{"LongsRawWithoutRemainder", 3, 1,
                  ParamSpec{.number = 6711, .type = 3, .values = {123456789}},
                  values_of({123456789}, 4), 0},
        // Ten long values need 40 bytes: the slot takes eight, the next slot keeps its bytes.
        ValueCase{"StopsAtTheSlot", 10, 1,
                  ParamSpec{.number = 1420,
                            .type = 3,
                            .kind = ValueKind::per_axis,
                            .values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                  values_of({1, 2, 3, 4, 5, 6, 7, 8}, 4), 0},
        ValueCase{"Password3210ZeroedAnd7", 3, 1,
                  ParamSpec{.number = 3210, .type = 3, .values = {5}}, values_of({0}, 4), 7},
        ValueCase{"Password3210Unset", 3, 1, ParamSpec{.number = 3210, .type = 3, .values = {0}},
                  values_of({0}, 4), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HsParams, CountBelowOneAnswers2) {
  params[1] = {option_on, gains};
  open();
  const kv_hs_param_block block = locations(1825);
  kv_hs_param_value value;
  kv_hs_param_wide wide;
  EXPECT_EQ(cnc_rdhsparam(handle, 0, &block, &value), 2);
  EXPECT_EQ(cnc_rdhsparamm(handle, 0, &block, &wide), 2);
}

// Locations handed back by the caller are checked against the parameter areas of the path.
struct Tampering {
  const char* name;
  void (*change)(kv_hs_param_location&);
};

class HsTampered : public HsParams, public ::testing::WithParamInterface<Tampering> {};

TEST_P(HsTampered, Answers3AndReadsNothing) {
  params[1] = {option_on, gains};
  open();
  kv_hs_param_block block = locations(1825);
  GetParam().change(block.paths[0]);
  kv_hs_param_value value;
  std::memset(&value, untouched, sizeof value);
  EXPECT_EQ(cnc_rdhsparam(handle, 1, &block, &value), 3);
  EXPECT_EQ(value.words[0], int16_t(0xaaaa));
}

INSTANTIATE_TEST_SUITE_P(
    HighSpeed, HsTampered,
    ::testing::Values(
        Tampering{"NumberMinusOne", [](kv_hs_param_location& at) { at.number = -1; }},
        Tampering{"AddressBeyondTheArea", [](kv_hs_param_location& at) { at.address += 0x20000; }},
        Tampering{"AddressBelowTheArea", [](kv_hs_param_location& at) { at.address -= 0x1000; }},
        Tampering{"AnotherSpace", [](kv_hs_param_location& at) { at.space ^= 0x30; }},
        Tampering{"NumberBeyondTheNumbers",
                  [](kv_hs_param_location& at) { at.number = 0x7fffffff; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HsParams, TwoPathsReadTheCurrentPathsLocation) {
  cnc = sim::CncImage::two_path();  // lathe paths of two axes
  params[1] = {option_on,
               {.number = 1825, .type = 2, .kind = ValueKind::per_axis, .values = {1, 2}}};
  params[2] = {{.number = 1825, .type = 2, .kind = ValueKind::per_axis, .values = {5, 6}}};
  open();
  const kv_hs_param_block block = locations(1825);
  EXPECT_EQ(block.paths[0].number, 1825);
  EXPECT_EQ(block.paths[1].number, 1825);
  EXPECT_NE(block.paths[0].address, block.paths[1].address);
  EXPECT_EQ(block.paths[2].number, -1);
  kv_hs_param_value value{};
  ASSERT_EQ(cnc_rdhsparam(handle, 1, &block, &value), 0);
  EXPECT_EQ(value.words[0], 1);
  EXPECT_EQ(value.words[1], 2);
  ASSERT_EQ(cnc_setpath(handle, 2), 0);
  ASSERT_EQ(cnc_rdhsparam(handle, 1, &block, &value), 0);
  EXPECT_EQ(value.words[0], 5);
  EXPECT_EQ(value.words[1], 6);
}

TEST_F(HsParams, WideFormWritesTheFirst32BytesOfEach256) {
  params[1] = {option_on, gains, {.number = 6711, .type = 3, .values = {42}}};
  open();
  kv_hs_param_block blocks[2] = {locations(1825), locations(6711)};
  std::vector<kv_hs_param_wide> wide(2);
  std::memset(wide.data(), untouched, 2 * sizeof(kv_hs_param_wide));
  ASSERT_EQ(cnc_rdhsparamm(handle, 2, blocks, wide.data()), 0);
  std::vector<uint8_t> expected(2 * sizeof(kv_hs_param_wide), untouched);
  const auto first = values_of({3000, 3001, 3002}, 2);
  const auto second = values_of({42}, 4);
  std::copy(first.begin(), first.end(), expected.begin());
  std::copy(second.begin(), second.end(), expected.begin() + 256);
  std::vector<uint8_t> bytes(expected.size());
  std::memcpy(bytes.data(), wide.data(), bytes.size());
  EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace kelvo::ncdata::test
