// Dynamic data: the record forms and their length boundaries, and the single counters.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/state/dynamic_fixture.h"

namespace kelvo::state::test {
namespace {

// The tests read the same machine state through five record forms and compare their lengths, the
// fields they fill and how they treat the distance to go. The enumerators select the exported
// function in call_dynamic, which lets one parameterized suite check the length limits of all
// five. Other tests prefill a record to find the bytes a form leaves alone, or change one value
// and compare the forms. Values set in `values` take effect only if they are assigned before
// open_dynamic(), which builds the tables from them.
enum class Call { a, o8, b, c, m };

struct LengthCase {
  Call call;
  int16_t axis;
  int16_t length;
  int16_t expected;
};

int16_t call_dynamic(Call call, uint16_t h, int16_t axis, int16_t length, void* r) {
  switch (call) {
    case Call::a:
      return cnc_rddynamic(h, axis, length, static_cast<kv_dynamic*>(r));
    case Call::o8:
      return cnc_rddynamico8(h, axis, length, static_cast<kv_dynamic2*>(r));
    case Call::b:
      return cnc_rddynamic2(h, axis, length, static_cast<kv_dynamic2*>(r));
    case Call::c:
      return cnc_rddynamic3(h, axis, length, static_cast<kv_dynamic2*>(r));
    case Call::m:
      return cnc_rddynamic3m(h, axis, length, static_cast<kv_dynamic3m*>(r));
  }
  // No row expects -99, so a value without a case in the switch fails the comparison.
  return -99;
}

class DynamicLength : public DynamicTest, public ::testing::WithParamInterface<LengthCase> {};

// The mill has 8 axis slots: each form's record for axis -1 is sized by them.
TEST_P(DynamicLength, RecordLengthBoundary) {
  const LengthCase& c = GetParam();
  open_dynamic();
  // This is the largest of the record types, so every form can write into it whatever length the
  // row states.
  kv_dynamic3m record{};
  EXPECT_EQ(call_dynamic(c.call, h, c.axis, c.length, &record), c.expected);
}

// Each axis takes 16 bytes, four longs. Form a has a head of 24 bytes, giving 24 + 16 = 40 for one
// axis and 24 + 8 * 16 = 152 for all; the others have 28, giving 44 and 156. For form m, 540 is 28
// + 32 * 16, so its full record has room for 32 axes. One byte less answers 2.
INSTANTIATE_TEST_SUITE_P(
    Forms, DynamicLength,
    ::testing::Values(LengthCase{Call::a, -1, 152, 0}, LengthCase{Call::a, -1, 151, 2},
                      LengthCase{Call::a, 1, 40, 0}, LengthCase{Call::a, 1, 39, 2},
                      LengthCase{Call::a, 1, 3, 2}, LengthCase{Call::o8, -1, 156, 0},
                      LengthCase{Call::o8, -1, 155, 2}, LengthCase{Call::b, 2, 44, 0},
                      LengthCase{Call::b, 2, 43, 2}, LengthCase{Call::c, -1, 156, 0},
                      LengthCase{Call::c, -1, 155, 2}, LengthCase{Call::c, 1, 44, 0},
                      LengthCase{Call::c, 1, 43, 2}, LengthCase{Call::m, -1, 540, 0},
                      LengthCase{Call::m, -1, 539, 2}, LengthCase{Call::m, 3, 44, 0},
                      LengthCase{Call::m, 3, 43, 2}));

TEST_F(DynamicTest, FormAFillsEveryPartAndKeepsPaddingAndUnusedSlots) {
  open_dynamic();
  kv_dynamic r;
  // The fill makes untouched fields recognizable: reserved, padding and the slots behind the three
  // axes have to keep 0xab.
  std::memset(&r, 0xab, sizeof r);
  ASSERT_EQ(cnc_rddynamic(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(r.reserved, 0xabab);
  EXPECT_EQ(r.axis, -1);
  EXPECT_EQ(r.padding, 0xabab);
  EXPECT_EQ(r.sequence, 120);
  EXPECT_EQ(r.feed, 200);
  EXPECT_EQ(r.speed, 1200);
  EXPECT_EQ(r.pos.all.absolute[0], 125000);
  EXPECT_EQ(r.pos.all.machine[1], 56500);
  EXPECT_EQ(r.pos.all.distance[2], -2000);
  EXPECT_EQ(r.pos.all.absolute[3], static_cast<int32_t>(0xabababab));  // not controlled
}

TEST_F(DynamicTest, SpeedJoinsItsTwoWords) {
  // The value needs more than 16 bits: 0x0001 in the upper word and 0x2345 in the lower. Losing or
  // swapping a word changes the result.
  values.speed = 0x00012345;
  open_dynamic();
  kv_actual r{};
  ASSERT_EQ(cnc_acts(h, &r), 0);
  EXPECT_EQ(r.value, 0x00012345);
}

TEST_F(DynamicTest, O8FormKeepsTheAlarmFieldsUpperHalfAndForm2ClearsIt) {
  open_dynamic();
  kv_dynamic2 r;
  std::memset(&r, 0xcd, sizeof r);
  // This form has to come first. Both calls share the record, and after cnc_rddynamic2 the upper
  // half would be 0, with no pattern left to keep.
  ASSERT_EQ(cnc_rddynamico8(h, 1, 44, &r), 0);
  EXPECT_EQ(static_cast<uint32_t>(r.alarm) >> 16, 0xcdcdu);
  ASSERT_EQ(cnc_rddynamic2(h, 1, 44, &r), 0);
  EXPECT_EQ(static_cast<uint32_t>(r.alarm) >> 16, 0u);
  EXPECT_EQ(r.pos.one.absolute, 125000);
}

TEST_F(DynamicTest, WrongAxisAnswers4AfterTheHeadFields) {
  open_dynamic();
  kv_dynamic r{};
  // The head is filled before the axis is checked, so a caller that gets 4 holds a partly written
  // record.
  EXPECT_EQ(cnc_rddynamic(h, 0, sizeof r, &r), 4);
  EXPECT_EQ(r.sequence, 120);
  EXPECT_EQ(r.speed, 1200);
  EXPECT_EQ(r.axis, 0);  // not written
}

TEST_F(DynamicTest, Form3HalvesTheDistanceAnd3mReducesIt) {
  values.sequence = 7;
  open_dynamic();
  // The distance of axis 2 as the CNC holds it: halved by the third form, reduced by the fourth.
  sim::set_table_long_in(mem(), sim::table_entry_in(mem(), 1, 22), 4, 246913578);
  kv_dynamic r{};
  ASSERT_EQ(cnc_rddynamic(h, 2, 40, &r), 0);
  EXPECT_EQ(r.pos.one.distance, 246913578);
  kv_dynamic2 c{};
  ASSERT_EQ(cnc_rddynamic3(h, 2, 44, &c), 0);
  EXPECT_EQ(c.pos.one.distance, 123456789);
  kv_dynamic3m m{};
  ASSERT_EQ(cnc_rddynamic3m(h, 2, 44, &m), 0);
  EXPECT_EQ(m.pos.one.distance, 23456789);
  EXPECT_EQ(m.sequence, 7);
  // The form for all axes has to reduce the distance in the same way as the one for a single axis.
  ASSERT_EQ(cnc_rddynamic3m(h, -1, sizeof m, &m), 0);
  EXPECT_EQ(m.pos.all.distance[1], 23456789);
  EXPECT_EQ(m.pos.all.machine[0], 325000);
}

TEST_F(DynamicTest, MoreAxisSlotsThanTheRecordsHoldAnswer2) {
  cnc.path(1).info().max_axes = 10;
  open_dynamic();
  kv_dynamic3m r{};
  // 28 + 160 bytes would be enough for ten slots of 16 bytes, so the answer 2 comes from the
  // number of slots and not from a short length.
  EXPECT_EQ(cnc_rddynamic2(h, -1, 28 + 160, reinterpret_cast<kv_dynamic2*>(&r)), 2);
}

TEST_F(DynamicTest, CountersAndTheAbsentBlockCounter) {
  open_dynamic();
  kv_actual seq{}, feed{};
  ASSERT_EQ(cnc_rdseqnum(h, &seq), 0);
  ASSERT_EQ(cnc_actf(h, &feed), 0);
  EXPECT_EQ(seq.value, 120);
  EXPECT_EQ(feed.value, 200);
  uint32_t blocks = 0;
  ASSERT_EQ(cnc_rdblkcount(h, &blocks), 0);
  EXPECT_EQ(blocks, 57u);
}

TEST_F(DynamicTest, BlockCounterWithoutItsTableAnswers6) {
  // The table is removed in the callback because open_dynamic() lays the dynamic tables first.
  open_dynamic([&] { cnc.path(1).absent(109); });
  uint32_t blocks = 0;
  EXPECT_EQ(cnc_rdblkcount(h, &blocks), 6);
}

}  // namespace
}  // namespace kelvo::state::test
