// Cutting-condition selection: the parameters each type reads, the mask and the fields it
// leaves, zero divisors of the derived sets, and the selection's checks and its stop on a failed
// parameter write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/interference_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

ParamSpec byte_p(uint16_t n, int32_t v) { return {.number = n, .type = 1, .values = {v}}; }
ParamSpec word_p(uint16_t n, int32_t v) { return {.number = n, .type = 2, .values = {v}}; }
ParamSpec long_p(uint16_t n, int32_t v) { return {.number = n, .type = 3, .values = {v}}; }

class CuttingTest : public NcdataTest {
 protected:
  void arrange(std::vector<ParamSpec> extra = {}, uint8_t t476 = 0x08, uint8_t t477 = 0x01) {
    cnc.path(1).table(476, {t476}).table(477, {t477}).table(478, {0}).table(28, {run, 0, 0, 0, 0});
    params[1] = {option_on, byte_p(9909, p9909), byte_p(1001, 0), byte_p(13634, 0),
                 byte_p(13680, 0)};
    for (uint16_t n = 13610; n <= 13612; ++n) params[1].push_back(long_p(n, n));
    params[1].push_back(byte_p(13613, 13));
    params[1].push_back(byte_p(13612 + 100, 0));  // 13712: unused neighbour
    for (ParamSpec& p : extra) params[1].push_back(p);
    open();
    sim::install_interference_handlers(*server, board_->node(0));
  }
  uint8_t run = 0;       // table 28 byte 0
  uint8_t p9909 = 0x08;  // bit 4 adds the fields of 0x01c to the mask
};

struct TypeCase {
  int16_t type;
  int16_t result, mask;
  int32_t first_value;
};
class CuttingTypes : public CuttingTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(CuttingTypes, TypesReadTheirParameters) {
  arrange();
  const TypeCase& c = GetParam();
  kv_cutting_conditions r;
  std::memset(&r, 0xee, sizeof r);
  int16_t mask = -1;
  EXPECT_EQ(cnc_rdcdslctprm(handle, c.type, &mask, &r), c.result);
  if (c.result != 0) return;
  EXPECT_EQ(mask, c.mask);
  EXPECT_EQ(r.values.values1[0], c.first_value);
  EXPECT_EQ(static_cast<uint8_t>(r.values.value5), 0xee);  // not in the mask: untouched
  EXPECT_EQ(r.record_a.number, 0xeeee);                    // 13628 is 0
}

INSTANTIATE_TEST_SUITE_P(Types, CuttingTypes,
                         ::testing::Values(TypeCase{2, 0, 0x1e1, 13611},
                                           TypeCase{1, 0, 0x1e1, 13610}, TypeCase{4, 4, 0, 0},
                                           TypeCase{0, 4, 0, 0}, TypeCase{3, 0, 0x1e1, 0}));

struct MissingCase {
  int16_t type;
  uint32_t value2;  // value 2 after the call: a byte parameter's field is cleared first
};
class CuttingMissing : public CuttingTest, public ::testing::WithParamInterface<MissingCase> {};

// A parameter the CNC does not have leaves the field it would fill as the caller had it.
TEST_P(CuttingMissing, MissingParametersLeaveTheirFields) {
  p9909 = 0x18;
  arrange({byte_p(9978, 0x04)});  // value 2 in the mask of types 1 to 3
  kv_cutting_conditions r;
  std::memset(&r, 0xee, sizeof r);
  int16_t mask = 0;
  ASSERT_EQ(cnc_rdcdslctprm(handle, GetParam().type, &mask, &r), 0);
  ASSERT_EQ(mask & 0x05e, 0x05e);
  EXPECT_EQ(static_cast<uint32_t>(r.values.value2), GetParam().value2);
  EXPECT_EQ(static_cast<uint32_t>(r.values.values3[7]), 0xeeeeeeeeu);
  EXPECT_EQ(r.values.value5, 0xee);
  EXPECT_EQ(static_cast<uint16_t>(r.values.values7[0]), 0xeeee);
}

INSTANTIATE_TEST_SUITE_P(Types, CuttingMissing,
                         ::testing::Values(MissingCase{2, 13}, MissingCase{12, 0xeeeeeeee},
                                           MissingCase{3, 0}, MissingCase{13, 0xeeeeeeee}));

TEST_F(CuttingTest, DerivedSetWithZeroDivisorGivesZero) {
  arrange({long_p(1770, 5000), word_p(1771, 0)});
  kv_cutting_conditions r{};
  int16_t mask = 0;
  ASSERT_EQ(cnc_rdcdslctprm(handle, 3, &mask, &r), 0);
  EXPECT_EQ(r.values.values1[0], 0);
}

TEST_F(CuttingTest, DerivedSetFormula) {
  arrange({long_p(1770, 6000), word_p(1771, 10)});
  kv_cutting_conditions r{};
  int16_t mask = 0;
  ASSERT_EQ(cnc_rdcdslctprm(handle, 3, &mask, &r), 0);
  EXPECT_EQ(r.values.values1[0], 10000000);  // 6000 x 100 / 60 x 1000
}

struct RecordCase {
  const char* name;
  int16_t type;
  ParamSpec named;              // the parameter that 13628 (type 3) or 13674 (type 13) names
  std::vector<uint8_t> record;  // record A as read; the caller's bytes after it stay
};
class CuttingRecords : public CuttingTest, public ::testing::WithParamInterface<RecordCase> {};

// The records of the derived sets are range-read records of their one parameter: the data type
// in its byte, a parameter with one value as a record of axis 0.
TEST_P(CuttingRecords, RecordIsReadAsARangeRecord) {
  const RecordCase& c = GetParam();
  arrange({c.named, word_p(13628, c.named.number), word_p(13674, c.named.number)});
  kv_cutting_conditions r;
  std::memset(&r, 0xee, sizeof r);
  int16_t mask = 0;
  ASSERT_EQ(cnc_rdcdslctprm(handle, c.type, &mask, &r), 0);
  EXPECT_NE(mask & 0x200, 0);
  std::vector<uint8_t> want = c.record;
  want.resize(sizeof r.record_a, 0xee);
  const auto* got = reinterpret_cast<const uint8_t*>(&r.record_a);
  EXPECT_EQ(std::vector<uint8_t>(got, got + sizeof r.record_a), want);
}

const ParamSpec axis_longs{
    .number = 1420, .type = 3, .kind = ValueKind::per_axis, .values = {11, 22, 33}};

INSTANTIATE_TEST_SUITE_P(Records, CuttingRecords,
                         ::testing::Values(RecordCase{"axes3", 3, axis_longs,
                                                      record_bytes(1420, 0xff, 3, {11, 22, 33}, 4)},
                                           RecordCase{"axes13", 13, axis_longs,
                                                      record_bytes(1420, 0xff, 3, {11, 22, 33}, 4)},
                                           RecordCase{"one_word", 3, word_p(1421, 5),
                                                      record_bytes(1421, 0, 2, {5}, 2)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CuttingTest, SecondFunctionNeedsItsTableBits) {
  arrange({}, 0x08, 0x00);
  kv_cutting_conditions r{};
  int16_t mask = 0;
  EXPECT_EQ(cnc_rdcdslctprm(handle, 12, &mask, &r), 6);
}

TEST_F(CuttingTest, LargeRecordZeroesFieldsOutsideTheMask) {
  arrange();
  std::vector<uint8_t> buffer(sizeof(kv_cutting_conditions_m), 0xee);
  auto* r = reinterpret_cast<kv_cutting_conditions_m*>(buffer.data());
  int16_t mask = 0;
  ASSERT_EQ(cnc_rdcdslctprmm(handle, 2, &mask, r), 0);
  EXPECT_EQ(r->values.values1[0], 13611);
  EXPECT_EQ(r->values.value5, 0);
  EXPECT_EQ(r->record_a.number, 0);
  EXPECT_EQ(r->reserved[0], 0xee);
  EXPECT_EQ(r->slot_a[0], 0xee);
  for (uint8_t b : r->values.pad) EXPECT_EQ(b, 0xee);  // only the byte of value 5 is copied
}

struct SelectCase {
  int16_t function, set;
  int16_t result;
  bool sent;
};
class CuttingSelect : public CuttingTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(CuttingSelect, SetIsWrittenThenApplied) {
  arrange();
  const SelectCase& c = GetParam();
  EXPECT_EQ(cnc_cdautoset(handle, c.function, c.set), c.result);
  EXPECT_EQ(server->log_of(698).size(), c.sent ? 1u : 0u);
  if (c.sent) {
    EXPECT_EQ(server->log_of(698)[0].arguments[0], c.function);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, CuttingSelect,
                         ::testing::Values(SelectCase{0, 3, 0, true}, SelectCase{1, 10, 0, true},
                                           SelectCase{0, 0, 4, false}, SelectCase{0, 11, 4, false},
                                           SelectCase{2, 1, 5, false}));

TEST_F(CuttingTest, FailedParameterWriteStopsTheSelection) {
  arrange();
  server->answer(18, sim::Answer::fail(7));
  EXPECT_EQ(cnc_cdautoset(handle, 0, 3), 7);
  EXPECT_TRUE(server->log_of(698).empty());
}

TEST_F(CuttingTest, RunningCncRefusesTheSelection) {
  run = 1;
  arrange();
  EXPECT_EQ(cnc_cdautoset(handle, 0, 3), 12);
}

}  // namespace
}  // namespace kelvo::ncdata::test
