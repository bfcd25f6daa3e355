// Axis data by kind: labelled positions, display flags, the hidden distance to go, the cached
// inch/metric conversion and the class and type dispatch of cnc_rdaxisdata.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/state/dynamic_fixture.h"

namespace kelvo::state::test {
namespace {

// The tests lay axis tables and parameters over the simulated mill, open it with open_dynamic()
// and compare what the position and axis data calls return. Parameters and `values` have to be set
// before open_dynamic(), which builds the tables and opens the connection. Changes to individual
// tables go into its callback, which runs after the standard tables are laid and so replaces them.
// The dispatch suite runs one table of class and type combinations through cnc_rdaxisdata.
class AxisDataTest : public DynamicTest {
 public:
  AxisDataTest() { axis_params(1020, {'X', 'Y', 'Z'}); }
};

TEST_F(AxisDataTest, PositionsWithTheirNamesAndFlags) {
  param({.number = 3115, .type = 0, .kind = ValueKind::per_axis, .values = {0x01, 0x02, 0}});
  open_dynamic();
  kv_position p[8] = {};
  // The count is room on entry and the number of axes on return: 8 goes in and 3 comes back.
  int16_t count = 8;
  ASSERT_EQ(cnc_rdposition(h, -1, &count, p), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(p[0].absolute.value, 125000);
  EXPECT_EQ(p[1].machine.value, 56500);
  EXPECT_EQ(p[2].relative.value, 7000);
  // Table 22 holds -2000 for axis 3, and half of that is expected.
  EXPECT_EQ(p[2].distance.value, -1000);  // halved: not a diameter axis
  EXPECT_EQ(p[1].absolute.name, 'Y');
  // Bit 0 hides every value of axis 1; bit 1 alone keeps the machine value of axis 2 shown.
  EXPECT_EQ(p[0].absolute.display, 0);
  EXPECT_EQ(p[0].machine.display, 0);
  EXPECT_EQ(p[1].absolute.display, 0);
  EXPECT_EQ(p[1].machine.display, 1);
  EXPECT_EQ(p[2].relative.display, 1);
}

TEST_F(AxisDataTest, StatusHidesTheDistanceToGo) {
  // The first byte of table 28 is set to 5 here. The distance then reads 0 with places -1 instead
  // of -1000, while the absolute position stays visible.
  open_dynamic([&] { cnc.path(1).table(28, {5, 0, 0, 0, 0, 0, 0, 0}); });
  kv_position p[3] = {};
  int16_t count = 3;
  ASSERT_EQ(cnc_rdposition(h, -1, &count, p), 0);
  EXPECT_EQ(p[2].distance.value, 0);
  EXPECT_EQ(p[2].distance.places, -1);
  EXPECT_EQ(p[2].absolute.value, 25000);
}

TEST_F(AxisDataTest, CachedInchMetricRoundsHalfAwayFromZero) {
  bit_param(3104, 0x01);
  bit_param(1001, 0x01);  // an inch machine, metric input
  // With the factor 2.54, -25 gives -63.5 and rounds to -64, 25 gives 63.5 and rounds to 64, and 1
  // gives 2.54 and rounds to 3. The two halves differ only in sign, which tells this rounding from
  // rounding upwards.
  open_dynamic([&] { cnc.path(1).table(17, longs({-25, 25, 1})); });
  kv_position p[3] = {};
  int16_t count = 3;
  ASSERT_EQ(cnc_rdposition(h, 1, &count, p), 0);
  EXPECT_EQ(p[0].machine.value, -64);
  EXPECT_EQ(p[1].machine.value, 64);
  EXPECT_EQ(p[2].machine.value, 3);
}

TEST_F(AxisDataTest, CountAndTypeChecks) {
  open_dynamic();
  kv_position p[3] = {};
  int16_t count = 0;
  EXPECT_EQ(cnc_rdposition(h, -1, &count, p), 2);
  // The room is valid again, so the next answers, 4, can only come from the type.
  count = 3;
  EXPECT_EQ(cnc_rdposition(h, 4, &count, p), 4);
  kv_hndintrpt hi[3] = {};
  EXPECT_EQ(cnc_rdhndintrpt(h, 2, &count, hi), 4);
}

struct DispatchCase {
  const char* name;
  int16_t cls;
  std::vector<int16_t> types;
  int16_t expected;
  int16_t count_after;  // with 8 on entry
  // Entries are grouped by type and then by axis, and an empty list compares nothing.
  std::vector<int32_t> values;
  std::vector<int16_t> units;
};

// For two position types the count comes back as 3, the axes per type, though six entries are
// filled. The second type starts at entry 3, directly behind the first, not at the 8 entries of
// room. Feed and speed leave the count at 8.
const DispatchCase dispatch_cases[] = {
    {"positions_absolute_then_machine",
     1,
     {0, 1},
     0,
     3,
     {125000, -43500, 25000, 325000, 56500, -150000},
     {}},
    {"skip_and_servo_delay", 1, {12, 13}, 0, 3, {0, 0, 0, 4, 4, 4}, {}},
    {"feed_and_speed", 5, {0, 1}, 0, 8, {200, 1200}, {3, 5}},
    {"spindle_load_meter", 3, {0}, 0, 1, {35}, {8}},
    {"spindle_speed", 3, {2}, 0, 1, {1200}, {5}},
    {"class_4_not_served", 4, {0}, 1, 8, {}, {}},
    {"class_6", 6, {0}, 3, 8, {}, {}},
    {"no_types", 1, {}, 4, 8, {}, {}},
    {"five_types", 1, {0, 1, 2, 3, 4}, 4, 8, {}, {}},
    {"type_the_class_lacks", 2, {1}, 1, 8, {}, {}},
    {"position_type_6", 1, {6}, 1, 8, {}, {}},
};

class AxisDataDispatch : public AxisDataTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(AxisDataDispatch, ClassAndTypes) {
  const DispatchCase& c = GetParam();
  // 11469 * 100 / 32767 is about 35.002, which gives the 35 of the load meter row.
  values.loads = {11469, 0};  // 35 % of 32767 with weight 100
  f_bytes = {{34, 0x01}};     // gear 1: the milling spindle speed is computed from it
  open_dynamic([&] { cnc.path(1).table(18, longs({0, 0, 0})).table(19, longs({4, 4, 4})); });
  // 32 entries are enough for four types with 8 axes each; a row with five types is refused.
  std::vector<kv_axis_datum> out(32);
  int16_t count = 8;
  const int16_t* types = c.types.empty() ? nullptr : c.types.data();
  // data() of an empty vector may be null, so the row without types passes this address instead
  // and tests the number 0, not a null pointer.
  const int16_t none = 0;
  ASSERT_EQ(cnc_rdaxisdata(h, c.cls, types != nullptr ? types : &none,
                           static_cast<int16_t>(c.types.size()), &count, out.data()),
            c.expected);
  // Rows that expect a refusal end here, so only their return code is checked.
  if (c.expected != 0) return;
  EXPECT_EQ(count, c.count_after);
  for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(out[i].value, c.values[i]) << i;
  for (size_t i = 0; i < c.units.size(); ++i) EXPECT_EQ(out[i].unit, c.units[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Axes, AxisDataDispatch, ::testing::ValuesIn(dispatch_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AxisDataTest, EntriesCarryNamesAndTheFlagsLowBit) {
  open_dynamic();
  const int16_t types[] = {0};
  kv_axis_datum out[3] = {};
  int16_t count = 3;
  ASSERT_EQ(cnc_rdaxisdata(h, 1, types, 1, &count, out), 0);
  EXPECT_EQ(out[2].name, 'Z');
  EXPECT_EQ(out[2].display, 1);
  EXPECT_EQ(out[2].third, 0);
  const int16_t spindle[] = {2};
  count = 1;
  ASSERT_EQ(cnc_rdaxisdata(h, 3, spindle, 1, &count, out), 0);
  // The letter S and the digit 1 of the first spindle stand in neighbouring bytes of the entry.
  EXPECT_EQ(std::string(&out[0].name, 2), "S1");
}

// Class 5 takes the count as room like the other classes: below 1 answers 2, nothing written.
TEST_F(AxisDataTest, FeedAndSpeedNeedACountOfOne) {
  open_dynamic();
  const int16_t types[] = {0, 1};
  for (const int16_t room : {0, -1, INT16_MIN}) {
    SCOPED_TRACE(room);
    // The buffer has space for both types, so a write despite the refusal would change the 0x5a
    // pattern and show up in the comparison below.
    std::vector<uint8_t> out(2 * sizeof(kv_axis_datum), 0x5a);
    int16_t count = room;
    EXPECT_EQ(cnc_rdaxisdata(h, 5, types, 2, &count, reinterpret_cast<kv_axis_datum*>(out.data())),
              2);
    EXPECT_EQ(count, room);
    EXPECT_EQ(out, std::vector<uint8_t>(2 * sizeof(kv_axis_datum), 0x5a));
  }
}

}  // namespace
}  // namespace kelvo::state::test
