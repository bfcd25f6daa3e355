// Tool-life reads of group ranges: clipping to the maximum, the room the clipped range needs,
// the extended forms and where the extended area lies, the walk over groups with tools, the
// exchange bitmap, one group with its tools, and the head of a failed range read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/directory.h"
#include "kelvo32.h"
#include "tests/ncdata/tool_life_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using sim::ToolLifeGroup;

// Derives the counter and tool numbers from the group number, so a value read back shows which
// group it came from: group 3 with two tools counts 30 and holds tools 300 and 301. The index in
// use is 1 even when the group gets no tools.
ToolLifeGroup with_tools(uint16_t number, int tools, uint32_t life = 0) {
  ToolLifeGroup g;
  g.number = number;
  g.life = life;
  g.count = number * 10u;
  g.in_use = 1;
  for (int i = 0; i < tools; ++i)
    g.tools.push_back({.number = number * 100u + i, .length = 1, .radius = 2, .status = 1});
  return g;
}

// The range 6 to 20 is cut at group 8, the maximum. The buffer of 8 + 3 * 16 = 56 bytes fits only
// because the length is tested after the cut; 15 groups would need 248.
TEST_F(ToolLifeTest, GroupInfoClipsTheLastGroupAndNeedsRoomForTheClippedRangeOnly) {
  for (uint16_t g = 6; g <= 8; ++g) groups.push_back(with_tools(g, g - 5, 100u * g));
  groups.back().time = true;
  arrange();
  std::vector<uint8_t> rec(8 + 3 * 16, 0xee);
  ASSERT_EQ(cnc_rdgrpinfo(handle, 6, 20, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(word_at(rec, 0), 6);
  EXPECT_EQ(word_at(rec, 2), static_cast<int16_t>(0xeeee));  // left as it was
  EXPECT_EQ(word_at(rec, 4), 8);
  const int32_t expected[3][4] = {{1, 600, 60, 0}, {2, 700, 70, 0}, {3, 800, 80 / 15, 1}};
  for (int g = 0; g < 3; ++g)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(long_at(rec, 8 + 16 * g + 4 * k), expected[g][k]);
  // Groups 1 to 3 need 8 + 48 bytes.
  EXPECT_EQ(cnc_rdgrpinfo(handle, 1, 3, 55, rec.data()), 2);
  EXPECT_EQ(cnc_rdgrpinfo(handle, 1, 3, 8, rec.data()), 2);
  // Group 0 stands for no group in a range, unlike in the reads of one group. The room is enough
  // in these three calls, so 3 comes from the range alone.
  EXPECT_EQ(cnc_rdgrpinfo(handle, 0, 3, 56, rec.data()), 3);
  EXPECT_EQ(cnc_rdgrpinfo(handle, 3, 2, 56, rec.data()), 3);
  // Only the last group is clipped; a first group past the maximum of 8 is refused.
  EXPECT_EQ(cnc_rdgrpinfo(handle, 9, 9, 56, rec.data()), 3);
}

// Each item is a single 32-bit index behind the 8-byte head, so two groups need 16 bytes. An index
// past the maximum tools reads as 0, while an index of 2 in a group of two tools is returned as
// stored.
TEST_F(ToolLifeTest, InUseIndexesOfARangeStayWithinTheMaximumTools) {
  groups = {with_tools(1, 2), with_tools(2, 1)};
  groups[0].in_use = 2;
  groups[1].in_use = 9;  // beyond the 4 tools a group holds: no tool is in use
  arrange();
  std::vector<uint8_t> rec(8 + 8, 0);
  ASSERT_EQ(cnc_rdusetlno(handle, 1, 2, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(long_at(rec, 8), 2);
  EXPECT_EQ(long_at(rec, 12), 0);
}

struct ExtendedCase {
  std::string name;
  uint16_t max_groups;
  uint8_t max_tools;
  uint16_t offsets;  // configuration word 6
  uint32_t start;    // the extended area from table 85's address
  // Longs in each array of the area, which can exceed the maximum groups: 16 groups still get
  // arrays of 512. Group g's long in array k lies at start + 4 * n * k + 4 * (g - 1).
  uint32_t n;
};

class ExtendedArea : public ToolLifeTest, public ::testing::WithParamInterface<ExtendedCase> {};

// The expected places come from the case, not from the fixture's builder. Group 2 is used because
// its 4-byte offset within an array also tests the group index.
TEST_P(ExtendedArea, LiesBehindTheGroupRecords) {
  const ExtendedCase& c = GetParam();
  shape = {.mill = true, .eight_digit = true, .max_groups = c.max_groups, .max_tools = c.max_tools};
  cnc.path(1).config_word(6, c.offsets);
  groups = {with_tools(2, 1)};
  arrange();
  // Arrays 1 (counter), 2 and 3 of group 2, placed by hand.
  cnc.path(1).table_long(85, c.start + 4 * c.n * 1 + 4, 777);
  cnc.path(1).table_long(85, c.start + 4 * c.n * 2 + 4, 222);
  cnc.path(1).table_long(85, c.start + 4 * c.n * 3 + 4, 333);
  // The longs were added after arrange(), so the description is installed once more before the
  // reads.
  install(cnc);
  std::vector<uint8_t> rec(8 + 4, 0);
  // The calls and arrays cross: cnc_rdgrpinfo2 reads array 3 and cnc_rdgrpinfo3 reads array 2.
  // extra1 and extra2 of the walk below follow the calls' order, not the arrays'.
  ASSERT_EQ(cnc_rdgrpinfo2(handle, 2, 2, 12, rec.data()), 0);
  EXPECT_EQ(long_at(rec, 8), 333);
  ASSERT_EQ(cnc_rdgrpinfo3(handle, 2, 2, 12, rec.data()), 0);
  EXPECT_EQ(long_at(rec, 8), 222);
  kv_tlife_value v{};
  ASSERT_EQ(cnc_rdcount(handle, 2, &v), 0);
  EXPECT_EQ(v.data, 777);
  kv_tlife_grpinfo4 r[2]{};
  int16_t read = 0;
  ASSERT_EQ(cnc_rdgrpinfo4(handle, 1, 0, 2, &read, r), 0);
  ASSERT_EQ(read, 1);
  EXPECT_EQ(r[0].extra1, 333);
  EXPECT_EQ(r[0].extra2, 222);
}

INSTANTIATE_TEST_SUITE_P(ToolLife, ExtendedArea,
                         ::testing::Values(ExtendedCase{"Product256", 128, 2, 400, 128 * 21, 128},
                                           ExtendedCase{"Product512", 128, 4, 400, 512 * 33, 512},
                                           ExtendedCase{"LargeOffsets", 128, 2, 401, 128 * 25, 128},
                                           ExtendedCase{"Other", 16, 4, 200, 512 * 33, 512}),
                         [](const auto& info) { return info.param.name; });

struct ExtendedRefusal {
  std::string name;
  bool lathe;
  bool eight_digit;
  int16_t result;
};

class ExtendedForms : public ToolLifeTest, public ::testing::WithParamInterface<ExtendedRefusal> {};

// Both forms are refused alike: 6 for a mill with four digits, 1 for a lathe even with eight. The
// length of 12 is right for one group, so it cannot be the cause, and a refused call must leave
// the record as it was, head included.
TEST_P(ExtendedForms, NeedEightDigitsOnAMachiningCentre) {
  const ExtendedRefusal& c = GetParam();
  if (c.lathe) lathe();
  shape.eight_digit = c.eight_digit;
  groups = {with_tools(1, 1)};
  arrange();
  std::vector<uint8_t> rec(12, 0x11);
  EXPECT_EQ(cnc_rdgrpinfo2(handle, 1, 1, 12, rec.data()), c.result);
  EXPECT_EQ(cnc_rdgrpinfo3(handle, 1, 1, 12, rec.data()), c.result);
  if (c.result != 0) {
    EXPECT_EQ(rec, std::vector<uint8_t>(12, 0x11));
  }
}

INSTANTIATE_TEST_SUITE_P(ToolLife, ExtendedForms,
                         ::testing::Values(ExtendedRefusal{"MillEightDigits", false, true, 0},
                                           ExtendedRefusal{"MillFourDigits", false, false, 6},
                                           ExtendedRefusal{"LatheEightDigits", true, true, 1}),
                         [](const auto& info) { return info.param.name; });

struct WalkCase {
  std::string name;
  // Direction 0 walks up and 1 walks down; 2 is refused with 4. count is the number of records the
  // caller has room for.
  int16_t start, direction, count;
  int16_t result;
  std::vector<int16_t> groups;
};

class GroupWalk : public ToolLifeTest, public ::testing::WithParamInterface<WalkCase> {};

// Groups 2, 5, 6 and 7 have no tools. Starting at 2 and going up with room for two gives 3 and 4,
// and the walk stops before 8; going down from 8 with room for three gives 8, 4 and 3.
TEST_P(GroupWalk, SkipsGroupsWithoutTools) {
  const WalkCase& c = GetParam();
  groups = {with_tools(1, 1), with_tools(3, 2), with_tools(4, 1), with_tools(8, 4)};
  arrange();
  std::vector<kv_tlife_grpinfo4> r(8);
  int16_t read = -5;
  EXPECT_EQ(cnc_rdgrpinfo4(handle, c.start, c.direction, c.count, &read, r.data()), c.result);
  if (c.result != 0) {
    EXPECT_EQ(read, -5);
    return;
  }
  ASSERT_EQ(read, static_cast<int16_t>(c.groups.size()));
  for (size_t i = 0; i < c.groups.size(); ++i) {
    EXPECT_EQ(r[i].group, c.groups[i]);
    EXPECT_EQ(r[i].count, c.groups[i] * 10);
    EXPECT_EQ(r[i].extra1, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ToolLife, GroupWalk,
                         ::testing::Values(WalkCase{"Up", 2, 0, 2, 0, {3, 4}},
                                           WalkCase{"UpToTheEnd", 5, 0, 5, 0, {8}},
                                           WalkCase{"DownFromOne", 1, 1, 5, 0, {1}},
                                           WalkCase{"Down", 8, 1, 3, 0, {8, 4, 3}},
                                           WalkCase{"BadDirection", 1, 2, 1, 4, {}},
                                           WalkCase{"CountZero", 1, 0, 0, 2, {}},
                                           WalkCase{"StartZero", 0, 0, 1, 3, {}},
                                           WalkCase{"StartBeyond", 9, 1, 1, 3, {}}),
                         [](const auto& info) { return info.param.name; });

struct ExchangeCase {
  std::string name;
  bool lathe;
  bool eight_digit;
  std::vector<uint16_t> flagged;
  // On entry the number of records the caller has room for; the call replaces it with the number
  // it wrote.
  int16_t count;
  std::vector<kv_tlife_exchange> expected;
};

class ExchangeGroups : public ToolLifeTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(ExchangeGroups, ComeFromTheBitmapLowestFirst) {
  const ExchangeCase& c = GetParam();
  if (c.lathe) lathe();
  shape.eight_digit = c.eight_digit;
  for (uint16_t g = 1; g <= 8; ++g) {
    ToolLifeGroup group = with_tools(g, 1);
    // Set in every case, yet expected back only from a mill with eight digits; the other cases
    // must answer 0 instead of this value.
    group.extra1 = 1000u + g;
    for (uint16_t f : c.flagged) group.exchange = group.exchange || f == g;
    groups.push_back(group);
  }
  arrange();
  std::vector<kv_tlife_exchange> r(8, kv_tlife_exchange{-7, -7});
  int16_t count = c.count;
  ASSERT_EQ(cnc_rdexchgtgrp(handle, &count, r.data()), 0);
  ASSERT_EQ(count, static_cast<int16_t>(c.expected.size()));
  for (size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(r[i].group, c.expected[i].group);
    EXPECT_EQ(r[i].extra, c.expected[i].extra);
  }
  // The first record past the returned count still holds its fill, so the call wrote no further
  // than it reports. No case expects more than two groups, so the index stays inside the eight
  // records.
  EXPECT_EQ(r[c.expected.size()].group, -7);
}

INSTANTIATE_TEST_SUITE_P(
    ToolLife, ExchangeGroups,
    ::testing::Values(ExchangeCase{"TwoOfFive", false, false, {2, 3, 5, 7, 8}, 2, {{2, 0}, {3, 0}}},
                      ExchangeCase{"None", false, false, {}, 4, {}},
                      ExchangeCase{
                          "ExtendedValues", false, true, {4, 8}, 8, {{4, 1004}, {8, 1008}}},
                      // The lathe layout has no extended area to read.
                      ExchangeCase{"LatheEightDigits", true, true, {1}, 8, {{1, 0}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ToolLifeTest, ExchangeGroupsNeedTheirTableAndACount) {
  groups = {with_tools(1, 1)};
  arrange();
  std::vector<kv_tlife_exchange> r(2);
  int16_t count = 0;
  EXPECT_EQ(cnc_rdexchgtgrp(handle, &count, r.data()), 2);
  // The entry keeps its address but gets size 0 and space 0, which the call answers with -6 and
  // without touching the count. The change comes after arrange(), hence the second install.
  cnc.path(1).entry(419, 0, 0, cnc.path(1).table_address(419));
  install(cnc);
  count = 2;
  EXPECT_EQ(cnc_rdexchgtgrp(handle, &count, r.data()), -6);
  EXPECT_EQ(count, 2);
}

// The head takes 20 bytes and each tool 20 more, so three tools need 20 + 3 * 20 = 80 and a length
// of 79 is refused.
TEST_F(ToolLifeTest, ToolGroupHoldsEveryToolAndNeedsRoomForThem) {
  groups = {with_tools(2, 3, 900)};
  arrange();
  std::vector<uint8_t> rec(80, 0);
  EXPECT_EQ(cnc_rdtoolgrp(handle, 2, 79, rec.data()), 2);
  ASSERT_EQ(cnc_rdtoolgrp(handle, 2, 80, rec.data()), 0);
  EXPECT_EQ(word_at(rec, 0), 2);
  EXPECT_EQ(long_at(rec, 8), 3);
  EXPECT_EQ(long_at(rec, 12), 900);
  EXPECT_EQ(long_at(rec, 16), 20);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(long_at(rec, 20 + 20 * i), i + 1);
    EXPECT_EQ(long_at(rec, 24 + 20 * i), 200 + i);
    EXPECT_EQ(long_at(rec, 28 + 20 * i), 1);
    EXPECT_EQ(long_at(rec, 32 + 20 * i), 2);
    EXPECT_EQ(long_at(rec, 36 + 20 * i), 1);
  }
  // Group 0 without a current group: no tools, life and counter 0.
  std::vector<uint8_t> none(40, 0xee);
  ASSERT_EQ(cnc_rdtoolgrp(handle, 0, 40, none.data()), 0);
  EXPECT_EQ(long_at(none, 8), 0);
  EXPECT_EQ(long_at(none, 12), 0);
  EXPECT_EQ(long_at(none, 16), 0);
  EXPECT_EQ(cnc_rdtoolgrp(handle, 9, 40, none.data()), 3);
}

// A refused range leaves -1 as first and last group in the head. One group needs 8 + 12 = 20 bytes
// and two need 32, so lengths 19 and 31 are each one byte short.
TEST_F(ToolLifeTest, ToolRangeHeadStaysMinusOneWhenTheRangeFails) {
  groups = {with_tools(1, 2, 50), with_tools(2, 1, 60)};
  arrange();
  std::vector<uint8_t> rec(8 + 24, 0);
  EXPECT_EQ(cnc_rdtoolrng(handle, 5, 2, static_cast<int16_t>(rec.size()), rec.data()), 3);
  EXPECT_EQ(word_at(rec, 0), -1);
  EXPECT_EQ(word_at(rec, 4), -1);
  EXPECT_EQ(cnc_rdtoolrng(handle, 1, 2, 19, rec.data()), 2);
  EXPECT_EQ(cnc_rdtoolrng(handle, 1, 2, 31, rec.data()), 2);
  rec.assign(8 + 12 * 8, 0);
  ASSERT_EQ(cnc_rdtoolrng(handle, 1, 30, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(word_at(rec, 0), 1);
  EXPECT_EQ(word_at(rec, 4), 8);  // the maximum
  ASSERT_EQ(cnc_rdtoolrng(handle, 1, 2, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(word_at(rec, 4), 2);
  const int32_t expected[2][3] = {{2, 50, 10}, {1, 60, 20}};
  for (int g = 0; g < 2; ++g)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(long_at(rec, 8 + 12 * g + 4 * k), expected[g][k]);
}

// Table 85's size word is 16-bit and cannot state a large area: the groups are those of table
// 84's maximum, also when the size word covers fewer records; their records are read where the
// record size puts them.
class ShortSizeWord : public ToolLifeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShortSizeWord, GroupsRunToTheMaximum) {
  if (GetParam()) lathe();
  shape.max_groups = 6;
  for (uint16_t g = 1; g <= 6; ++g) groups.push_back(with_tools(g, 1, 100u * g));
  arrange();
  const sim::DirectoryEntry e = cnc.path(1).entry_of(85);
  // The size word now covers four records while table 84 still allows six, so groups 5 and 6 lie
  // past it. Space and address are carried over from the entry read before, since only the size is
  // to change.
  cnc.path(1).entry(85, static_cast<uint16_t>(4 * built.group_size()), e.space, e.address);
  install(cnc);

  kv_tlife_size size{};
  ASSERT_EQ(cnc_rdmaxgrp(handle, &size), 0);
  EXPECT_EQ(size.data, 6);
  kv_tlife_value v{};
  ASSERT_EQ(cnc_rdlife(handle, 6, &v), 0);
  EXPECT_EQ(v.data, 600);
  std::vector<uint8_t> rec(8 + 2 * 16, 0);
  ASSERT_EQ(cnc_rdgrpinfo(handle, 5, 99, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(word_at(rec, 4), 6);
  EXPECT_EQ(long_at(rec, 8 + 4), 500);
  EXPECT_EQ(long_at(rec, 8 + 16 + 4), 600);
  kv_tlife_grpinfo4 r[2]{};
  int16_t read = 0;
  ASSERT_EQ(cnc_rdgrpinfo4(handle, 6, 0, 2, &read, r), 0);
  ASSERT_EQ(read, 1);
  EXPECT_EQ(r[0].group, 6);
  EXPECT_EQ(r[0].life, 600);
  kv_tlife_grpid2 id{};
  // 600 is here the number of group 6's only tool, 6 * 100 + 0, though it also equals the group's
  // life. The search has to go past the four records the size word covers.
  ASSERT_EQ(cnc_rdgrpid2(handle, 600, &id), 0);
  EXPECT_EQ(id.group, 6);
  EXPECT_EQ(cnc_rdlife(handle, 7, &v), 3);
}

INSTANTIATE_TEST_SUITE_P(ToolLife, ShortSizeWord, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Lathe" : "Mill"; });

// A length short of the head and its first item: each -1 head field is written only where it
// lies within the length, and no byte at or past the length changes.
TEST_F(ToolLifeTest, ToolRangeWritesTheHeadFieldsOnlyWithinTheLength) {
  groups = {with_tools(1, 2, 50)};
  arrange();
  for (const int16_t length : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 19, INT16_MIN}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> rec(20, 0x5a);
    EXPECT_EQ(cnc_rdtoolrng(handle, 1, 1, length, rec.data()), 2);
    for (int i = 0; i < 20; ++i) {
      // Length 5 holds the first field at bytes 0 and 1 but only half of the second at 4 and 5, so
      // that one stays unwritten; length 6 gets both. Negative lengths get neither.
      const bool minus_one = (i < 2 && length >= 2) || (i >= 4 && i < 6 && length >= 6);
      EXPECT_EQ(rec[i], minus_one ? 0xff : 0x5a) << "byte " << i;
    }
  }
}

// A damaged size table: a maximum far beyond the records laid, a record size of 0 or one that
// puts the records past the end of the memory space. The calls keep to the maximum and read what
// the board answers there; the walks over all groups end.
struct DamagedSizeCase {
  std::string name;
  bool lathe;
  uint16_t max_groups;
  uint32_t record_size;  // 0x10000: the laid record size
};

class DamagedSizes : public ToolLifeTest, public ::testing::WithParamInterface<DamagedSizeCase> {
 protected:
  // Changes a word in the board's memory directly, so the table's directory entry stays as it is.
  // A table in the window space is reached through the window's base address, the others at their
  // own address in their space.
  void poke16(uint16_t table, uint32_t offset, uint16_t value) {
    const sim::DirectoryEntry e = cnc.path(1).entry_of(table);
    if (e.space == cnc.window_space_code)
      board_->node(0).poke16(sim::window_space, sim::window_base + e.address + offset, value);
    else
      board_->node(0).poke16(static_cast<uint8_t>(e.space), e.address + offset, value);
  }
};

TEST_P(DamagedSizes, CallsKeepToTheMaximum) {
  const DamagedSizeCase& c = GetParam();
  if (c.lathe) lathe();
  groups = {with_tools(1, 2), with_tools(3, 1), with_tools(8, 1)};
  arrange();
  board_->set_logging(false);  // the walks make millions of reads
  poke16(84, 0, c.max_groups);
  // 0x10000 does not fit the 16-bit word, so it can mark the laid size without taking a value from
  // the damaged ones; 0 is itself one of the cases.
  const uint32_t size = c.record_size == 0x10000 ? built.group_size() : c.record_size;
  poke16(84, 2, static_cast<uint16_t>(size));

  // Group numbers are passed as int16_t, so a maximum of 0xffff can be asked for only up to 32767.
  // The range then starts at 32758, ten groups, which is what the buffer holds; for a maximum of
  // 40 it runs from 31 to 40.
  const auto last = static_cast<int16_t>(std::min<int32_t>(c.max_groups, 0x7fff));
  const auto first = static_cast<int16_t>(std::max(1, last - 9));
  std::vector<uint8_t> rec(8 + 16 * 10, 0);
  ASSERT_EQ(cnc_rdgrpinfo(handle, first, 0x7fff, static_cast<int16_t>(rec.size()), rec.data()), 0);
  EXPECT_EQ(word_at(rec, 4), last);
  std::vector<kv_tlife_grpinfo4> walked(8);
  int16_t read = 0;
  EXPECT_EQ(cnc_rdgrpinfo4(handle, last, 1, 8, &read, walked.data()), 0);
  kv_tlife_value v{};
  EXPECT_EQ(cnc_rdlife(handle, last, &v), 0);
  EXPECT_EQ(cnc_rdntool(handle, last, &v), 0);
  // Only a maximum below 0x7fff leaves a group number past it that an int16_t can carry, such as
  // 41 for 40.
  if (c.max_groups < 0x7fff) {
    const auto past = static_cast<int16_t>(c.max_groups + 1);
    EXPECT_EQ(cnc_rdlife(handle, past, &v), 3);
    EXPECT_EQ(cnc_rdgrpinfo4(handle, past, 0, 8, &read, walked.data()), 3);
  }
  kv_tlife_grpid2 id{};
  EXPECT_EQ(cnc_rdgrpid2(handle, 4321, &id), 4);
  kv_tlife_ngrp groups_used{};
  EXPECT_EQ(cnc_rdngrp(handle, &groups_used), 0);
  kv_tlife_size max{};
  ASSERT_EQ(cnc_rdmaxgrp(handle, &max), 0);
  EXPECT_EQ(max.data, c.max_groups);
}

INSTANTIATE_TEST_SUITE_P(
    ToolLife, DamagedSizes,
    ::testing::Values(DamagedSizeCase{"MillMaximumBeyondTheTable", false, 0xffff, 0x10000},
                      DamagedSizeCase{"LatheMaximumBeyondTheTable", true, 0xffff, 0x10000},
                      DamagedSizeCase{"MillRecordSizeZero", false, 0xffff, 0},
                      DamagedSizeCase{"LatheRecordSizeZero", true, 40, 0},
                      DamagedSizeCase{"MillRecordsPastTheSpace", false, 0xffff, 0xffff},
                      DamagedSizeCase{"LatheRecordsPastTheSpace", true, 0x1000, 0xffff}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvo::ncdata::test
