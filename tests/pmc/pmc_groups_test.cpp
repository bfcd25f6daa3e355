// The PMC control groups: the group count bounded by the table's room, the reads with their
// clipping and record checks, the count write against the room, the group writes checked whole
// against the D area before any field is written, and the path switch of paths 2 to 4 around
// the inner count read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/connection.h"
#include "kelvo32.h"
#include "pmc/pmc_state.h"
#include "sim/cnc_image.h"
#include "tests/pmc/pmc_fixture.h"

namespace kelvo::pmc::test {
namespace {

// Runs the four control group calls against a simulated group table and compares return codes,
// records and the bytes the CNC holds afterwards. `lay` builds the areas, groups and count word,
// `open` then puts the image on node 0, so the layout has to be finished before it. `held` and
// `held_count` read the outcome straight from simulated memory, not through the library. The
// parameterised suites start from the same three groups, so an expected group is either an element
// of `three` or one the case wrote.
struct group {
  uint8_t flags, data_type;
  uint16_t size, first;
  bool operator==(const group&) const = default;
};
std::ostream& operator<<(std::ostream& os, const group& g) {
  return os << "{" << int{g.flags} << " " << int{g.data_type} << " " << g.size << " " << g.first
            << "}";
}

// The PMC's three groups over D0 to D99.
const std::vector<group> three = {{0x10, 0, 20, 0}, {0x20, 1, 40, 20}, {0x30, 2, 40, 60}};
// Doubles as the mark for keeping the builder's size: `lay` sets an entry size just for other
// values, so a real size of 0 cannot be laid through it.
constexpr uint16_t default_entry_size = 0;  // the builder's: room for 128 groups

// Count word, groups and entry size are separate arguments of `lay`, so a case can state a count
// that disagrees with the table, such as 9 groups in room for 3.
class PmcGroups : public PmcTest {
 protected:
  // D0 to D99 (after an R area, so D is not the first area) and `groups` with `count` in the
  // count word.
  void lay(const std::vector<group>& groups, uint16_t count, uint16_t entry_size = 0,
           bool d_area = true) {
    pmc().area('R', 0, 50);
    if (d_area) pmc().area('D', 0, 100);
    for (size_t i = 0; i < groups.size(); ++i) {
      const group& g = groups[i];
      pmc().control_group(static_cast<uint16_t>(i + 1), g.flags, g.data_type, g.size, g.first);
    }
    pmc().control_groups(count);
    if (entry_size != default_entry_size) pmc().control_group_entry_size(entry_size);
  }
  void lay_three() { lay(three, 3); }

  // Group g as the CNC holds it now.
  group held(uint16_t g) {
    // The table is a 2-byte count word followed by groups of 8 bytes: group 1 starts at offset 2,
    // group 3 at 2 + 8 * 2 = 18, and three groups end at byte 26.
    uint8_t b[8];
    mem().peek_bytes(CncImage::table_space, pmc().control_group_table() + 2 + 8u * (g - 1), b, 8);
    group out{b[0], b[1], 0, 0};
    std::memcpy(&out.size, b + 2, 2);
    std::memcpy(&out.first, b + 4, 2);
    return out;
  }
  uint16_t held_count() {
    uint16_t n = 0;
    mem().peek_bytes(CncImage::table_space, pmc().control_group_table(), &n, 2);
    return n;
  }
  // The -1 start values match no expected code, so a call that filled nothing shows up. EXPECT is
  // used because gtest's ASSERT needs a function returning void.
  kv_pmc_detail_error detail() {
    kv_pmc_detail_error d{-1, -1};
    EXPECT_EQ(pmc_getdtailerr(h, &d), 0);
    return d;
  }
};

group of(const kv_pmc_control_group& g) { return {g.flags, g.data_type, g.size, g.first}; }
kv_pmc_control_group to_record(const group& g) {
  return {g.flags, g.data_type, g.size, g.first, 0};
}

// Element i of the record stands for table group first + i, so the groups are filled in from
// element 0 whatever `first` is. The range is not compared with the number of groups, which lets a
// case pass a range that does not match them.
kv_pmc_control_data record_of(int16_t first, int16_t last, const std::vector<group>& groups) {
  kv_pmc_control_data r;
  std::memset(&r, 0, sizeof r);
  r.first = first;
  r.last = last;
  for (size_t i = 0; i < groups.size(); ++i) r.groups[i] = to_record(groups[i]);
  return r;
}

// ----- the group count -----

struct CountCase {
  std::string name;
  uint16_t count_word, entry_size;
  int16_t result, count;
};
std::ostream& operator<<(std::ostream& os, const CountCase& c) { return os << c.name; }

class GroupCount : public PmcGroups, public ::testing::WithParamInterface<CountCase> {};

TEST_P(GroupCount, IsBoundedByTheTablesRoom) {
  // The answer is the smaller of the count word and the whole groups that fit: 26 bytes give (26 -
  // 2) / 8 = 3, so a count word of 9 is reported as 3. An entry of 1 byte cannot hold even the
  // count word and gives 0 groups with success.
  const CountCase& c = GetParam();
  lay(three, c.count_word, c.entry_size);
  open();
  int16_t count = -100;
  EXPECT_EQ(pmc_rdcntlgrp(h, &count), c.result);
  EXPECT_EQ(count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Pmc, GroupCount,
    ::testing::Values(CountCase{"three", 3, default_entry_size, 0, 3},
                      CountCase{"none", 0, default_entry_size, 0, 0},
                      CountCase{"above_room_of_26_bytes", 9, 26, 0, 3},
                      CountCase{"entry_smaller_than_the_count_word", 2, 1, 0, 0},
                      CountCase{"negative", 0x8000, default_entry_size, 1, -100}),
    [](const auto& info) { return info.param.name; });

TEST_F(PmcGroups, NoGroupTableAnswers1ToEveryCall) {
  lay_three();
  // Overwrites the directory entry that lay_three made, so it has to come after it. The size stays
  // nonzero; the address of 0 is what makes the table count as absent.
  cnc.path(1).pmc_entry(2, 26, CncImage::table_space, 0);
  open();
  int16_t count = -100;
  auto r = record_of(1, 1, {three[0]});
  EXPECT_EQ(pmc_rdcntlgrp(h, &count), 1);
  EXPECT_EQ(count, -100);
  EXPECT_EQ(pmc_wrcntlgrp(h, 1), 1);
  EXPECT_EQ(pmc_rdcntldata(h, 1, 1, sizeof r, &r), 1);
  EXPECT_EQ(pmc_wrcntldata(h, sizeof r, &r), 1);
}

TEST_F(PmcGroups, WithoutThePmcEveryCallAnswers1) {
  lay_three();
  pmc().present(false);
  open();
  int16_t count = -100;
  // This group would fit both the D area and the count, so the answer 1 comes from the absent PMC
  // and not from a check of the record.
  auto r = record_of(1, 1, {{0, 0, 1, 0}});
  EXPECT_EQ(pmc_rdcntlgrp(h, &count), 1);
  EXPECT_EQ(pmc_wrcntlgrp(h, 1), 1);
  EXPECT_EQ(pmc_rdcntldata(h, 1, 1, sizeof r, &r), 1);
  EXPECT_EQ(pmc_wrcntldata(h, sizeof r, &r), 1);
  EXPECT_EQ(held(1), three[0]);
  EXPECT_EQ(held_count(), 3);
}

struct CountWriteCase {
  std::string name;
  int16_t count;
  int16_t result;
  uint16_t held;
};
std::ostream& operator<<(std::ostream& os, const CountWriteCase& c) { return os << c.name; }

class GroupCountWrite : public PmcGroups, public ::testing::WithParamInterface<CountWriteCase> {};

// A table of 26 bytes has room for 3 groups.
TEST_P(GroupCountWrite, StaysInTheTablesRoom) {
  const CountWriteCase& c = GetParam();
  // Starting from 2 keeps the outcomes apart: a refused write leaves 2, the accepted ones leave 3
  // or 0.
  lay(three, 2, 26);
  open();
  EXPECT_EQ(pmc_wrcntlgrp(h, c.count), c.result);
  EXPECT_EQ(held_count(), c.held);
  // Only the count word may change; even with a count of 0 the three groups keep their bytes.
  for (uint16_t g = 1; g <= 3; ++g) EXPECT_EQ(held(g), three[g - 1]) << "group " << g;
}

INSTANTIATE_TEST_SUITE_P(Pmc, GroupCountWrite,
                         ::testing::Values(CountWriteCase{"the_room", 3, 0, 3},
                                           CountWriteCase{"none", 0, 0, 0},
                                           CountWriteCase{"one_above", 4, 5, 2},
                                           CountWriteCase{"negative_is_above", -1, 5, 2}),
                         [](const auto& info) { return info.param.name; });

// ----- reading groups -----

struct ReadCase {
  std::string name;
  uint16_t count_word, entry_size;
  // The length is in bytes: a 6-byte header plus 8 for each group.
  int16_t first, last, length;
  int16_t result;
  int16_t last_read;  // on success: groups first to last_read
};
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class ReadControlData : public PmcGroups, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadControlData, CopiesTheGroupsOrLeavesTheRecord) {
  const ReadCase& c = GetParam();
  lay(three, c.count_word, c.entry_size);
  open();
  kv_pmc_control_data r;
  // The 0xee pattern marks what the call leaves alone: the record on a refusal, and on success
  // `reserved` and the group after the last one read.
  std::memset(&r, 0xee, sizeof r);
  EXPECT_EQ(pmc_rdcntldata(h, c.first, c.last, c.length, &r), c.result);
  if (c.result != 0) {
    EXPECT_EQ(r.first, int16_t(0xeeee)) << "the record is not touched";
    return;
  }
  EXPECT_EQ(r.first, c.first);
  EXPECT_EQ(r.reserved, int16_t(0xeeee));
  // The call stores the clipped end: asked for 2 to 9 with 3 groups present, it answers last = 3.
  EXPECT_EQ(r.last, c.last_read);
  const int n = c.last_read - c.first + 1;
  for (int i = 0; i < n; ++i) EXPECT_EQ(of(r.groups[i]), three[c.first - 1 + i]) << i;
  EXPECT_EQ(r.groups[n].flags, 0xee) << "nothing past the groups read";
}

// Two groups need 6 + 2 * 8 = 22 bytes, so 22 passes and 21 answers 2. The range 1 to 9 is clipped
// to 3 groups, which need 30 bytes, hence the refusal of 29. A last group above the count is
// clipped, but a first group above it answers 3.
INSTANTIATE_TEST_SUITE_P(
    Pmc, ReadControlData,
    ::testing::Values(ReadCase{"clipped_to_the_count", 3, default_entry_size, 2, 9, 70, 0, 3},
                      ReadCase{"one_group", 3, default_entry_size, 3, 3, 14, 0, 3},
                      ReadCase{"exact_room_for_two", 3, default_entry_size, 1, 2, 22, 0, 2},
                      ReadCase{"one_byte_short_for_two", 3, default_entry_size, 1, 2, 21, 2, 0},
                      ReadCase{"short_after_clipping", 3, default_entry_size, 1, 9, 29, 2, 0},
                      ReadCase{"negative_length", 3, default_entry_size, 1, 1, -2, 2, 0},
                      ReadCase{"first_0", 3, default_entry_size, 0, 2, 70, 3, 0},
                      ReadCase{"first_negative", 3, default_entry_size, -1, 2, 70, 3, 0},
                      ReadCase{"first_above_the_count", 3, default_entry_size, 4, 9, 70, 3, 0},
                      ReadCase{"first_above_last", 3, default_entry_size, 3, 2, 70, 3, 0},
                      ReadCase{"no_groups", 0, default_entry_size, 1, 1, 70, 3, 0},
                      ReadCase{"count_word_9_in_26_bytes", 9, 26, 1, 9, 100, 0, 3},
                      ReadCase{"past_the_room_of_26_bytes", 9, 26, 4, 9, 100, 3, 0},
                      ReadCase{"negative_count_word", 0x8000, default_entry_size, 1, 1, 70, 1, 0}),
    [](const auto& info) { return info.param.name; });

// ----- writing groups -----

struct WriteCase {
  std::string name;
  uint16_t count_word, entry_size;
  int16_t first, last;
  std::vector<group> groups;
  int16_t length;  // 0: exactly the groups'
  int16_t result;
  // `number` names the refused field (2 data type, 3 size, 4 first D number); `data` is the
  // group's number in the table, not its position in the record.
  kv_pmc_detail_error detail;
  std::vector<group> held;  // groups 1 to 3 afterwards
};
std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

class WriteControlData : public PmcGroups, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteControlData, WritesWholeGroupsOrNone) {
  const WriteCase& c = GetParam();
  lay(three, c.count_word, c.entry_size);
  open();
  const kv_pmc_control_data r = record_of(c.first, c.last, c.groups);
  const auto length =
      c.length != 0
          ? c.length
          : static_cast<int16_t>(KV_PMC_CONTROL_DATA_LENGTH(static_cast<int16_t>(c.groups.size())));
  EXPECT_EQ(pmc_wrcntldata(h, length, &r), c.result);
  // Range and length refusals concern no single group, so their expected detail stays {0, 0}.
  const kv_pmc_detail_error d = detail();
  EXPECT_EQ(d.number, c.detail.number);
  EXPECT_EQ(d.data, c.detail.data);
  for (uint16_t g = 1; g <= 3; ++g) EXPECT_EQ(held(g), c.held[g - 1]) << "group " << g;
  EXPECT_EQ(held_count(), c.count_word);
}

// 90 + 10 = 100, so bytes_d90 ends exactly at D99, the last number of the area.
const group bytes_d90{0x41, 0, 10, 90}, words_d0{0x42, 1, 8, 0};
const std::vector<group> two_new = {bytes_d90, words_d0};

// Groups are checked and written one after the other: when group 2 is refused for running from D90
// to D109, group 1 keeps its new value. The type is checked before the numbers, so type 3 with a
// run past D99 answers 2, and the first number before the size, so D100 with size 1 answers 4.
// 0xffff + 1 would be 0 in 16 bits, so the sum must be wider. Unlike a read, a write is not
// clipped: a last group above the count answers 3.
INSTANTIATE_TEST_SUITE_P(
    Pmc, WriteControlData,
    ::testing::Values(
        WriteCase{"two_groups", 3, 0, 1, 2, two_new, 0, 0, {0, 0}, {bytes_d90, words_d0, three[2]}},
        WriteCase{"last_d_number_size_1",
                  3,
                  0,
                  3,
                  3,
                  {{1, 0, 1, 99}},
                  0,
                  0,
                  {0, 0},
                  {three[0], three[1], {1, 0, 1, 99}}},
        WriteCase{"data_type_3", 3, 0, 1, 1, {{0x55, 3, 1, 0}}, 0, 5, {2, 1}, three},
        WriteCase{"data_type_negative", 3, 0, 1, 1, {{0x55, 0xff, 1, 0}}, 0, 5, {2, 1}, three},
        WriteCase{
            "runs_past_the_last_d_number", 3, 0, 1, 1, {{0x55, 0, 2, 99}}, 0, 5, {3, 1}, three},
        WriteCase{
            "starts_past_the_last_d_number", 3, 0, 1, 1, {{0x55, 0, 1, 100}}, 0, 5, {4, 1}, three},
        WriteCase{
            "largest_size_wraps_no_check", 3, 0, 1, 1, {{0x55, 0, 0xffff, 1}}, 0, 5, {3, 1}, three},
        WriteCase{"second_refused_first_written",
                  3,
                  0,
                  1,
                  2,
                  {bytes_d90, {0x66, 1, 20, 90}},
                  0,
                  5,
                  {3, 2},
                  {bytes_d90, three[1], three[2]}},
        WriteCase{"bounded_count_type_3", 9, 26, 2, 2, {{0x55, 3, 2, 99}}, 0, 5, {2, 2}, three},
        WriteCase{
            "bounded_count_past_the_end", 9, 26, 2, 2, {{0x55, 0, 2, 99}}, 0, 5, {3, 2}, three},
        WriteCase{"past_the_bounded_count", 9, 26, 3, 4, two_new, 0, 3, {0, 0}, three},
        WriteCase{"last_above_the_count", 3, 0, 3, 4, two_new, 0, 3, {0, 0}, three},
        WriteCase{"first_0", 3, 0, 0, 1, two_new, 0, 3, {0, 0}, three},
        WriteCase{"last_below_first", 3, 0, 2, 1, two_new, 0, 3, {0, 0}, three},
        WriteCase{"one_byte_short", 3, 0, 1, 2, two_new, 21, 2, {0, 0}, three},
        WriteCase{"negative_length", 3, 0, 1, 2, two_new, -1, 2, {0, 0}, three},
        WriteCase{"no_room_for_the_header", 3, 0, 1, 2, two_new, 5, 2, {0, 0}, three}),
    [](const auto& info) { return info.param.name; });

TEST_F(PmcGroups, AWriteThatFitsClearsTheDetailOfTheLastRefusal) {
  lay_three();
  open();
  auto r = record_of(1, 1, {{0, 3, 1, 0}});
  // Leaves a nonzero detail behind; without it the zeros checked below could be those of a fresh
  // connection.
  ASSERT_EQ(pmc_wrcntldata(h, KV_PMC_CONTROL_DATA_LENGTH(1), &r), 5);
  EXPECT_EQ(detail().number, 2);
  r.groups[0].data_type = 1;
  EXPECT_EQ(pmc_wrcntldata(h, KV_PMC_CONTROL_DATA_LENGTH(1), &r), 0);
  EXPECT_EQ(detail().number, 0);
  EXPECT_EQ(detail().data, 0);
}

TEST_F(PmcGroups, WithoutADAreaNoGroupIsTaken) {
  lay(three, 3, default_entry_size, /*d_area=*/false);
  open();
  const auto r = record_of(1, 1, {{0, 0, 1, 0}});
  EXPECT_EQ(pmc_wrcntldata(h, KV_PMC_CONTROL_DATA_LENGTH(1), &r), 5);
  // With no D area there is no valid first number, so the refusal names that field and not the
  // size.
  EXPECT_EQ(detail().number, 4);
  EXPECT_EQ(held(1), three[0]);
}

// ----- path 3 on path 1's PMC -----

// Three paths; path 3's own window carries a PMC directory of its own with one group, which a
// call on path 3 must never see.
class PmcGroupsThreePaths : public PmcGroups {
 protected:
  void SetUp() override {
    PmcGroups::SetUp();
    // The image is replaced before lay_three makes the builder, because the builder lays the PMC
    // into `cnc` and a later assignment would overwrite it.
    cnc = CncImage::two_path();
    sim::PathRef second = cnc.path(2), third = cnc.path(3);
    for (uint16_t n = 0; n < second.directory_count(); ++n) {
      const sim::DirectoryEntry e = second.entry_of(n);
      third.entry(n, e.size, e.space, e.address);
    }
    third.directory_count(second.directory_count());
    third.info() = second.info();
    // Runs after the copy of path 2's information, which brings path 2's path count along.
    for (uint16_t p = 1; p <= 3; ++p) cnc.path(p).info().path_count = 3;
    lay_three();
    decoy = std::make_unique<PmcBuilder>(cnc, 3);
    // Differs from path 1 in count and content: a call that used path 3's own window would report
    // 1 group and refuse a read from group 2.
    decoy->area('D', 0, 10).control_group(1, 0x77, 0, 1, 5).control_groups(1);
  }
  std::unique_ptr<PmcBuilder> decoy;
};

TEST_F(PmcGroupsThreePaths, Path3ReadsAndWritesPath1sGroupsAndStaysOnPath3) {
  open(3);
  // A copy, since conn() returns a reference to the live state, which would then be compared with
  // itself.
  const core::connection before = conn();
  kv_pmc_control_data r;
  std::memset(&r, 0, sizeof r);
  ASSERT_EQ(pmc_rdcntldata(h, 2, 9, KV_PMC_CONTROL_DATA_LENGTH(8), &r), 0);
  EXPECT_EQ(r.last, 3);
  EXPECT_EQ(of(r.groups[1]), three[2]);
  // 92 + 8 = 100 fits path 1's D0 to D99 but lies outside the decoy's D0 to D9, so success shows
  // which D area was checked.
  const auto w = record_of(3, 3, {{0x12, 2, 8, 92}});
  EXPECT_EQ(pmc_wrcntldata(h, KV_PMC_CONTROL_DATA_LENGTH(1), &w), 0);
  // `held` uses path 1's builder and so looks at path 1's table. The outer parentheses keep the
  // commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(held(3), (group{0x12, 2, 8, 92}));
  int16_t count = 0;
  EXPECT_EQ(pmc_rdcntlgrp(h, &count), 0);
  EXPECT_EQ(count, 3);
  const core::connection& c = conn();
  EXPECT_EQ(c.current_path, before.current_path);
  EXPECT_EQ(c.path_offset, before.path_offset);
  EXPECT_EQ(c.pmc_window_offset, before.pmc_window_offset);
  EXPECT_EQ(c.system_info_address, before.system_info_address);
  EXPECT_EQ(pmc_of(c).path_switched, 0);
}

}  // namespace
}  // namespace kelvo::pmc::test
