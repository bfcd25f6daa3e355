// Tool-life reads of one group or one tool, on both layouts: group 0 and the current group, the
// time-counter rule, 8-digit tool numbers, status bits ending a group's list, the lathe status
// rule, and the entry checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/tool_life_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using sim::ToolLifeGroup;
using sim::ToolLifeTool;

// Three groups: 1 with two tools (the second in use), 2 empty, 3 counting time.
std::vector<ToolLifeGroup> three_groups() {
  // Group 2 is left out, which leaves it without tools. in_use counts from 1, so group 1's 2 means
  // tool 12. Group 3's counter of 899 reads as 59 when divided by 15, with the remainder dropped.
  return {{.number = 1,
           .life = 500,
           .count = 42,
           .in_use = 2,
           .tools = {{.number = 11, .length = 1, .radius = 21, .status = 2},
                     {.number = 12, .length = 2, .radius = 22, .status = 3}},
           .active = true},
          {.number = 3,
           .life = 60,
           .count = 899,
           .time = true,
           .in_use = 1,
           .tools = {{.number = 31, .length = 5, .radius = 25, .status = 3}}}};
}

enum class group_call { ntool, life, count };

struct GroupCase {
  std::string name;
  bool lathe;
  // The CNC's current group, which group 0 in a call stands for; 0 means there is none.
  uint16_t current;
  group_call call;
  int16_t group;
  int16_t result;
  int32_t value;
};

class GroupValues : public ToolLifeTest, public ::testing::WithParamInterface<GroupCase> {};

// Group 0 without a current group succeeds with value 0 on both layouts, while -1 and 9, past the
// maximum of 8, give 3. Group 2 exists but is empty, so it reads as 0 tools with no error.
TEST_P(GroupValues, ReadTheGroupOrTheCurrentGroup) {
  const GroupCase& c = GetParam();
  if (c.lathe) lathe();
  groups = three_groups();
  current = c.current;
  arrange();
  kv_tlife_value r{};
  r.group = 0x5555;
  r.data = 0x5555;
  const int16_t rc = c.call == group_call::ntool  ? cnc_rdntool(handle, c.group, &r)
                     : c.call == group_call::life ? cnc_rdlife(handle, c.group, &r)
                                                  : cnc_rdcount(handle, c.group, &r);
  EXPECT_EQ(rc, c.result);
  if (c.result == 0) {
    EXPECT_EQ(r.data, c.value);
    EXPECT_EQ(r.group, c.group);  // the caller's group, 0 included
  } else {
    EXPECT_EQ(r.data, 0x5555);  // nothing written on failure
  }
}

INSTANTIATE_TEST_SUITE_P(
    ToolLife, GroupValues,
    ::testing::Values(GroupCase{"MillTools", false, 0, group_call::ntool, 1, 0, 2},
                      GroupCase{"MillEmptyGroup", false, 0, group_call::ntool, 2, 0, 0},
                      GroupCase{"LatheTools", true, 0, group_call::ntool, 1, 0, 2},
                      GroupCase{"Life", false, 0, group_call::life, 1, 0, 500},
                      GroupCase{"UsesCounter", false, 0, group_call::count, 1, 0, 42},
                      GroupCase{"TimeCounterDivided", false, 0, group_call::count, 3, 0, 59},
                      GroupCase{"GroupZeroWithoutCurrent", false, 0, group_call::life, 0, 0, 0},
                      GroupCase{"GroupZeroLatheWithoutCurrent", true, 0, group_call::ntool, 0, 0,
                                0},
                      GroupCase{"GroupZeroIsTheCurrent", false, 3, group_call::life, 0, 0, 60},
                      GroupCase{"BeyondTheMaximum", false, 0, group_call::ntool, 9, 3, 0},
                      GroupCase{"Negative", true, 0, group_call::life, -1, 3, 0}),
    [](const auto& info) { return info.param.name; });

struct CounterCase {
  std::string name;
  bool lathe;
  bool group_time;  // the group's own flag
  bool lathe_time;  // table 98 bit 2
  // Bit 0x20 makes time counters divide by 60 instead of 15.
  int32_t p6801;
  int32_t p6803;
  int32_t count;
  int32_t type;
};

class TimeCounters : public ToolLifeTest, public ::testing::WithParamInterface<CounterCase> {};

// 899 divides evenly by neither unit, so the three readings tell the rules apart: 899 for uses, 59
// for units of 15 and 14 for units of 60. Cases where the group flag and table 98 disagree show
// which of them the lathe obeys.
TEST_P(TimeCounters, FollowTheLayoutsRule) {
  const CounterCase& c = GetParam();
  if (c.lathe) lathe();
  groups = {
      {.number = 1, .life = 10, .count = 899, .time = c.group_time, .tools = {{.number = 1}}}};
  lathe_time = c.lathe_time;
  param6801 = c.p6801;
  param6803 = c.p6803;
  arrange();
  std::vector<uint8_t> rec(8 + 16, 0);
  // Read through the range form because its item returns the type at byte 12 next to the converted
  // counter at byte 8.
  ASSERT_EQ(cnc_rdgrpinfo(handle, 1, 1, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(long_at(rec, 8 + 8), c.count);
  EXPECT_EQ(long_at(rec, 8 + 12), c.type);
}

INSTANTIATE_TEST_SUITE_P(
    ToolLife, TimeCounters,
    ::testing::Values(CounterCase{"MillUses", false, false, false, 0, 0, 899, 0},
                      CounterCase{"MillTime15", false, true, false, 0, 0, 59, 1},
                      CounterCase{"MillTime60", false, true, false, 0x20, 0, 14, 1},
                      // Without 6803 bit 0 the lathe follows table 98, not the group flag.
                      CounterCase{"LatheTable98", true, false, true, 0, 0, 59, 1},
                      CounterCase{"LatheIgnoresGroupFlag", true, true, false, 0, 0, 899, 0},
                      CounterCase{"LatheGroupFlag", true, true, false, 0, 1, 59, 1},
                      CounterCase{"LatheGroupFlagIgnoresTable98", true, false, true, 0, 1, 899, 0}),
    [](const auto& info) { return info.param.name; });

// Life 123456, counter 70000 and the tool number are all too large for 16 bits, so a read that
// took only a word would return a different value.
TEST_F(ToolLifeTest, EightDigitToolNumbersWidenLifeAndTakeTheCounterFromTheExtendedArea) {
  shape.eight_digit = true;
  groups = {{.number = 2,
             .life = 123456,
             .count = 70000,
             .in_use = 1,
             .tools = {{.number = 12345678, .length = 3, .radius = 4, .status = 3}}}};
  arrange();
  kv_tlife_value v{};
  ASSERT_EQ(cnc_rdlife(handle, 2, &v), 0);
  EXPECT_EQ(v.data, 123456);
  ASSERT_EQ(cnc_rdcount(handle, 2, &v), 0);
  EXPECT_EQ(v.data, 70000);
  // The 16-bit tool number calls are refused; the 32-bit ones work.
  kv_tlife_tool t{};
  // Refused for the width of the tool number, not for the tool: number 0 with group 2 would ask
  // for the tool in use, which exists.
  EXPECT_EQ(cnc_rd1tlifedata(handle, 2, 0, &t), 1);
  EXPECT_EQ(cnc_rdgrpid(handle, 0, &v), 1);
  kv_tlife_tool2 t2{};
  ASSERT_EQ(cnc_rd1tlifedat2(handle, 2, 12345678, &t2), 0);
  EXPECT_EQ(t2.number, 12345678);
  EXPECT_EQ(t2.length, 3);
  EXPECT_EQ(t2.radius, 4);
  EXPECT_EQ(t2.status, 3);
  kv_tlife_grpid2 g{};
  ASSERT_EQ(cnc_rdgrpid2(handle, 12345678, &g), 0);
  EXPECT_EQ(g.group, 2);
  EXPECT_EQ(cnc_rdgrpid2(handle, 100000000, &g), 4);
}

// The list ends at tool 6, whose status is 0. Tool 7 is laid behind it but is not counted and
// cannot be found, so the group has one tool and still counts as a group with tools.
TEST_F(ToolLifeTest, AnEntryWithoutStatusBitsEndsTheGroupsList) {
  groups = {{.number = 1,
             .tools = {{.number = 5, .status = 1}, {.number = 6, .status = 0}, {.number = 7}}}};
  arrange();
  kv_tlife_value v{};
  ASSERT_EQ(cnc_rdntool(handle, 1, &v), 0);
  EXPECT_EQ(v.data, 1);
  EXPECT_EQ(cnc_rdgrpid(handle, 7, &v), 4);
  kv_tlife_ngrp n{};
  ASSERT_EQ(cnc_rdngrp(handle, &n), 0);
  EXPECT_EQ(n.data, 1);
}

struct ToolCase {
  std::string name;
  bool lathe;
  int16_t(KV_CALL* call)(uint16_t, int16_t, int16_t, kv_tlife_value*);
  int16_t group;
  int16_t tool;  // number or index
  int16_t result;
  int32_t value;
};

class ToolFields : public ToolLifeTest, public ::testing::WithParamInterface<ToolCase> {};

// Tool 0 means different things by call and layout: cnc_t1info takes the tool in use, and the
// lathe's cnc_t2info takes index 1. cnc_toolnum with index 0 on an empty group gives 4 on a mill
// but 0 on a lathe.
TEST_P(ToolFields, ByNumberAndByIndex) {
  const ToolCase& c = GetParam();
  if (c.lathe) lathe();
  groups = three_groups();
  // Group 4 has tools but none in use, so asking for the status of its tool in use answers 0
  // rather than failing.
  groups.push_back({.number = 4, .in_use = 0, .tools = {{.number = 41}, {.number = 42}}});
  arrange();
  kv_tlife_value r{};
  r.data = 0x5555;
  EXPECT_EQ(c.call(handle, c.group, c.tool, &r), c.result);
  EXPECT_EQ(r.data, c.result == 0 ? c.value : 0x5555);
}

// The lathe status depends on more than the stored one: group 1 is active and its tool in use
// reads 3, group 3 is not and its tool in use reads 1 although the list gives it 3, and tool 11
// reads 2. The lathe's cnc_rd1length succeeds with 0 once the tool is found in the group.
INSTANTIATE_TEST_SUITE_P(
    ToolLife, ToolFields,
    ::testing::Values(ToolCase{"MillLengthByNumber", false, cnc_rd1length, 1, 11, 0, 1},
                      ToolCase{"MillRadiusByNumber", false, cnc_rd1radius, 1, 12, 0, 22},
                      ToolCase{"MillNotInGroup", false, cnc_rd1length, 1, 31, 4, 0},
                      ToolCase{"MillNumberBeyond9999", false, cnc_rd1length, 1, 10000, 4, 0},
                      ToolCase{"MillBadGroup", false, cnc_rd1radius, 9, 11, 3, 0},
                      ToolCase{"MillStatusOfToolInUse", false, cnc_t1info, 1, 0, 0, 3},
                      ToolCase{"MillStatusNoneInUse", false, cnc_t1info, 4, 0, 0, 0},
                      ToolCase{"MillStatusByIndex", false, cnc_t2info, 1, 1, 0, 2},
                      ToolCase{"MillLengthByIndex", false, cnc_rd2length, 1, 2, 0, 2},
                      ToolCase{"MillIndexEmptyEntry", false, cnc_rd2radius, 3, 2, 4, 0},
                      ToolCase{"MillIndexBeyondMax", false, cnc_rd2radius, 1, 5, 4, 0},
                      ToolCase{"MillToolNumIndexZeroEmptyGroup", false, cnc_toolnum, 2, 0, 4, 0},
                      ToolCase{"MillToolNumIndexZeroInUse", false, cnc_toolnum, 1, 0, 0, 12},
                      ToolCase{"LatheLengthInGroup", true, cnc_rd1length, 1, 11, 0, 0},
                      ToolCase{"LatheLengthNotInGroup", true, cnc_rd1length, 1, 31, 4, 0},
                      ToolCase{"LatheStatusInUseFlagged", true, cnc_t1info, 1, 0, 0, 3},
                      ToolCase{"LatheStatusInUseNotFlagged", true, cnc_t1info, 3, 0, 0, 1},
                      ToolCase{"LatheStatusNoneInUse", true, cnc_t1info, 4, 0, 0, 0},
                      ToolCase{"LatheStatusUsedUp", true, cnc_t1info, 1, 11, 0, 2},
                      ToolCase{"LatheIndexZeroTakesIndexOne", true, cnc_t2info, 4, 0, 0, 1},
                      ToolCase{"LatheIndexBeyondTools", true, cnc_t2info, 4, 3, 4, 0},
                      ToolCase{"LatheToolNumIndexZeroEmptyGroup", true, cnc_toolnum, 2, 0, 0, 0},
                      ToolCase{"LatheToolNum", true, cnc_toolnum, 4, 2, 0, 42}),
    [](const auto& info) { return info.param.name; });

TEST_F(ToolLifeTest, ToolDataByNumberAndByIndex) {
  groups = three_groups();
  current = 1;
  arrange();
  kv_tlife_tool t{};
  t.tool = 0x5555;
  // Group 0 resolves to group 1 and number 0 to its index 2, hence tool 12. The record keeps the
  // group as the caller gave it and the tool field unwritten; the call by index below does fill
  // that field.
  ASSERT_EQ(cnc_rd1tlifedata(handle, 0, 0, &t), 0);  // the tool in use of the current group
  EXPECT_EQ(t.group, 0);
  EXPECT_EQ(t.tool, 0x5555);
  EXPECT_EQ(t.number, 12);
  EXPECT_EQ(t.length, 2);
  EXPECT_EQ(t.radius, 22);
  EXPECT_EQ(t.status, 3);
  kv_tlife_tool by_index{};
  ASSERT_EQ(cnc_rd2tlifedata(handle, 1, 1, &by_index), 0);
  EXPECT_EQ(by_index.tool, 1);
  EXPECT_EQ(by_index.number, 11);
  EXPECT_EQ(by_index.status, 2);
  kv_tlife_value g{};
  // Tool 0 stands for the current group, here 1; a real number such as 31 is looked up in the
  // groups.
  ASSERT_EQ(cnc_rdgrpid(handle, 0, &g), 0);
  EXPECT_EQ(g.data, 1);
  ASSERT_EQ(cnc_rdgrpid(handle, 31, &g), 0);
  EXPECT_EQ(g.data, 3);
}

TEST_F(ToolLifeTest, SizesAndUseGroupsLeaveTheOtherBytes) {
  groups = three_groups();
  current = 3;
  arrange();
  kv_tlife_size s;
  // The whole struct is filled, so the checks show that the call sets data and leaves the bytes
  // around it alone. s has no initialiser, so without this the comparisons would read
  // indeterminate bytes.
  std::memset(&s, 0x77, sizeof s);
  ASSERT_EQ(cnc_rdmaxgrp(handle, &s), 0);
  EXPECT_EQ(s.data, 8);
  EXPECT_EQ(s.dummy2, 0x7777);
  EXPECT_EQ(s.dummy[0], 0x7777);
  ASSERT_EQ(cnc_rdmaxtool(handle, &s), 0);
  EXPECT_EQ(s.data, 4);
  kv_tlife_usegrp u{};
  ASSERT_EQ(cnc_rdusegrpid(handle, &u), 0);
  EXPECT_EQ(u.current_group, 3);
}

struct EntryCase {
  std::string name;
  bool lathe;
  bool option;
  bool no_table84;
  uint16_t option_flags;
  int16_t result;
};

class EntryChecks : public ToolLifeTest, public ::testing::WithParamInterface<EntryCase> {};

// The two calls have different arguments and must still give the same result, since the check of
// option, table and flags comes before the group is looked at. Bit 0x08 of the option flags is
// refused with 1 on a lathe and ignored on a mill.
TEST_P(EntryChecks, AnswerBeforeReading) {
  const EntryCase& c = GetParam();
  if (c.lathe) lathe();
  groups = three_groups();
  cnc.path(1).info().option_flags = c.option_flags;
  if (!c.option) {
    params[1].push_back({.number = 9968, .type = 1, .values = {0}});
  }
  // Built here instead of through arrange() so that table 84 can be taken out between building and
  // open().
  sim::ToolLifeBuilder(cnc, 1, shape).build();
  if (c.no_table84) cnc.path(1).absent(84);
  // arrange() lays the area again; the absent entry is restored after it when asked.
  auto& p = params[1];
  p.push_back({.number = 9985, .type = 1, .values = {0}});
  if (c.option) p.push_back(option_on);
  open();
  kv_tlife_size s{};
  EXPECT_EQ(cnc_rdmaxgrp(handle, &s), c.result);
  kv_tlife_value v{};
  EXPECT_EQ(cnc_rdlife(handle, 1, &v), c.result);
}

INSTANTIATE_TEST_SUITE_P(ToolLife, EntryChecks,
                         ::testing::Values(EntryCase{"Open", false, true, false, 0, 0},
                                           EntryCase{"OptionOff", false, false, false, 0, 6},
                                           EntryCase{"NoToolLife", false, true, true, 0, 6},
                                           EntryCase{"Bit3OnLathe", true, true, false, 0x08, 1},
                                           EntryCase{"Bit3OnMill", false, true, false, 0x08, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ToolLifeTest, AMissingGroupTableAnswers6InsteadOfReadingAddressZero) {
  groups = three_groups();
  params[1].push_back(option_on);
  params[1].push_back({.number = 9985, .type = 1, .values = {0}});
  sim::ToolLifeBuilder b(cnc, 1, shape);
  for (const auto& g : groups) b.group(g);
  b.current(1).build();
  cnc.path(1).absent(85);
  open();
  kv_tlife_value v{};
  EXPECT_EQ(cnc_rdlife(handle, 1, &v), 6);
  // Group 0 stands for current group 1 here, so it needs a record from table 85 as well and is
  // refused the same way.
  EXPECT_EQ(cnc_rdlife(handle, 0, &v), 6);
}

}  // namespace
}  // namespace kelvo::ncdata::test
