// Parameter and setting information: the walks across blocks, gaps, long entries and areas, the
// numbers before and after a list, and the lowest, highest and count of the number calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// A parameter whose value is its own number. The type is left at the default of ParamSpec, which
// the walks report as type word 2.
ParamSpec word(uint16_t number) { return {.number = number, .values = {int32_t{number}}}; }

// Blocks of table 34 (a gap of more than two numbers starts a new one): {0, 1, 2}, {10}, {100};
// the settings 0, 2400 and 3000; tables 37 and 309 on both sides of 10000-11999.
std::vector<ParamSpec> walked() {
  // Fifteen numbers, three of them settings; the number calls below expect exactly these counts. A
  // new entry here also shifts the neighbours that the walk cases expect.
  return {
      {.number = 0, .type = 0, .setting = true, .values = {1}},
      word(1),
      word(2),
      {.number = 10, .values = {10}, .long_entry = true},
      {.number = 100, .type = 1, .kind = ValueKind::per_spindle, .values = {1, 2}},
      {.number = 2400, .setting = true, .values = {1}},
      word(2410),
      {.number = 3000, .setting = true, .values = {1}},
      word(3001),
      word(9990),
      word(9995),
      word(9999),
      word(11000),  // never walked from below
      word(12005),
      word(12010),
  };
}

struct InfoCase {
  const char* name;
  bool setting;
  int16_t start, count;
  int16_t code;
  // The low digit is the type and a setting adds 0x10, so a setting of type 2 shows as 0x12.
  // Parameter 100, of type 1 with values per spindle, shows as 0x105.
  std::vector<std::pair<uint16_t, uint16_t>> listed;  // number, type word
  // The existing numbers next to the listed ones, of the same sort as the call: a settings walk
  // names settings here.
  uint16_t previous, next;
};

class InfoWalk : public NcdataTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoWalk, ListsTheNumbersThatExist) {
  const InfoCase& c = GetParam();
  params[1] = walked();
  // Has to be set before open(), which hands it to the builder. With 2 as the largest gap, 1 and 2
  // share a block while 10 starts another.
  max_gap[1] = 2;
  open();
  kv_param_info info;
  // The fill shows which fields the call wrote: 0xaaaa in a 16-bit field means it was left alone.
  std::memset(&info, 0xaa, sizeof info);
  const int16_t rc = c.setting ? cnc_rdsetinfo(handle, c.start, c.count, &info)
                               : cnc_rdparainfo(handle, c.start, c.count, &info);
  ASSERT_EQ(rc, c.code);
  if (c.code != 0) {
    EXPECT_EQ(info.count, 0xaaaa);  // nothing written
    return;
  }
  EXPECT_EQ(info.count, c.listed.size());
  EXPECT_EQ(info.previous, c.previous);
  EXPECT_EQ(info.next, c.next);
  for (size_t i = 0; i < c.listed.size(); ++i) {
    EXPECT_EQ(info.entries[i].number, c.listed[i].first) << i;
    EXPECT_EQ(info.entries[i].type, c.listed[i].second) << i;
  }
  // The slot after the last listed entry must still hold the fill, also when fewer numbers were
  // found than asked for.
  EXPECT_EQ(info.entries[c.listed.size()].number, 0xaaaa);
}

// The start need not exist: 2436 lists 3000, with 2410 before it and 3001 after. A walk from 9995
// passes over 11000 to 12005, while a start of 10500 does list 11000. Below the lowest number,
// previous wraps to the highest, 12010. After the last number next is 0, which is also the lowest
// number here. A count of 0 answers 2; a negative start, or one with nothing at or above it,
// answers 3. Start 3001 fails for settings although a parameter has that number.
INSTANTIATE_TEST_SUITE_P(
    Parameters, InfoWalk,
    ::testing::Values(
        InfoCase{"CrossesBlocksGapsAndLongEntries",
                 false,
                 1,
                 4,
                 0,
                 {{1, 2}, {2, 2}, {10, 2}, {100, 0x105}},
                 0,
                 2400},
        InfoCase{"Past9999ItGoesOnAt12000",
                 false,
                 9995,
                 4,
                 0,
                 {{9995, 2}, {9999, 2}, {12005, 2}, {12010, 2}},
                 9990,
                 0},
        InfoCase{"FromZeroThePreviousIsTheHighest", false, 0, 1, 0, {{0, 0x10}}, 12010, 1},
        InfoCase{"StartInside10000To11999", false, 10500, 1, 0, {{11000, 2}}, 9999, 12005},
        InfoCase{"PastTheLastFewerAreListed", false, 12006, 5, 0, {{12010, 2}}, 12005, 0},
        InfoCase{"StartBetweenSegments", false, 2436, 1, 0, {{3000, 0x12}}, 2410, 3001},
        InfoCase{"SettingsGoOnAt3000", true, 2400, 2, 0, {{2400, 0x12}, {3000, 0x12}}, 0, 0},
        InfoCase{"SettingsSkipOtherEntries", true, 1, 1, 0, {{2400, 0x12}}, 0, 3000},
        InfoCase{"CountZero", false, 0, 0, 2, {}, 0, 0},
        InfoCase{"NegativeStart", false, -1, 5, 3, {}, 0, 0},
        InfoCase{"NothingAboveTheStart", false, 12011, 5, 3, {}, 0, 0},
        InfoCase{"NoSettingAboveTheStart", true, 3001, 5, 3, {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumCase {
  const char* name;
  bool setting;
  kv_param_num expected;
};

class NumberCall : public NcdataTest, public ::testing::WithParamInterface<NumCase> {};

TEST_P(NumberCall, GivesLowestHighestAndCount) {
  params[1] = walked();
  max_gap[1] = 2;
  open();
  kv_param_num num{};
  ASSERT_EQ(GetParam().setting ? cnc_rdsetnum(handle, &num) : cnc_rdparanum(handle, &num), 0);
  EXPECT_EQ(num.lowest, GetParam().expected.lowest);
  EXPECT_EQ(num.highest, GetParam().expected.highest);
  EXPECT_EQ(num.count, GetParam().expected.count);
}

// The 15 includes 11000, which a walk from below passes over.
INSTANTIATE_TEST_SUITE_P(Parameters, NumberCall,
                         ::testing::Values(NumCase{"Parameters", false, {0, 12010, 15}},
                                           NumCase{"Settings", true, {0, 3000, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The three numbers lie in two tables. Counting 14950 under both would give more than 3, and
// stopping after the first table would miss the highest number.
TEST_F(NcdataTest, NumberCallCountsTables403And411Once) {
  // 12200-14899 in table 403, 14900-14999 in table 411 (table 401 is absent).
  params[1] = {word(12300), word(12400), word(14950)};
  routes[1] = {{14900, 14999, 411, 0x1b8}};
  open();
  kv_param_num num{};
  ASSERT_EQ(cnc_rdparanum(handle, &num), 0);
  EXPECT_EQ(num.count, 3);
  EXPECT_EQ(num.highest, 14950);
}

// 3000 and 5000 come from two number ranges kept in one table, so going through that table once
// per range would count them twice.
TEST_F(NcdataTest, NumberCallOfALoaderPathCountsTable80Once) {
  // Loader paths keep 4800-8999 in table 80 beside 3000-3999.
  cnc = sim::CncImage::with_loader(2);
  // The list belongs to path 5, so the handle is moved there before the number call.
  params[5] = {word(3000), word(5000)};
  open();
  ASSERT_EQ(cnc_setpath(handle, 5), 0);
  kv_param_num num{};
  ASSERT_EQ(cnc_rdparanum(handle, &num), 0);
  EXPECT_EQ(num.count, 2);
  EXPECT_EQ(num.highest, 5000);
}

}  // namespace
}  // namespace kelvo::ncdata::test
