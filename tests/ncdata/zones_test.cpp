// Stored zones: the presentation of the safety zones (bounds, or width and centre), the writes
// they turn into, the tool-zone parameters, count clipping, the G232 rule and the checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kelvo32.h"
#include "sim/pmc_builder.h"
#include "tests/ncdata/punch_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// The type goes with how the value is stored: 3 for a single 32-bit value here, against the type 1
// bytes and the type 0 selected zone built below.
ParamSpec long_param(uint16_t number, int32_t v) {
  return {.number = number, .type = 3, .values = {v}};
}

// The zone parameters: option on, the form byte, safety zones A/C/E and the twelve tool zones.
std::vector<ParamSpec> zone_params(uint8_t form, int32_t a = 1000, int32_t c = 200) {
  // Entry 0 has to stay the option parameter, because ZoneChecks replaces its value by index.
  // Further parameters belong behind it, as the tests do with option_on.
  std::vector<ParamSpec> p = {{.number = 9957, .type = 1, .values = {0x04}},
                              {.number = 16500, .type = 1, .values = {form}},
                              {.number = 16534, .type = 0, .values = {3}}};
  // Each safety zone owns three consecutive numbers from 16502 + 3z: zone 1 has 16505 to 16507 and
  // zone 4 has 16514 to 16516. The values grow with z, so a read of the wrong zone shows: zone 3
  // holds A = 3000 and C = 600 by default.
  for (int32_t z = 1; z <= 4; ++z) {
    p.push_back(long_param(static_cast<uint16_t>(16502 + 3 * z), a * z));
    p.push_back(long_param(static_cast<uint16_t>(16503 + 3 * z), c * z));
    p.push_back(long_param(static_cast<uint16_t>(16504 + 3 * z), 7 * z));
  }
  for (int32_t z = 1; z <= 12; ++z) {
    // The tool zones lie in two runs of number pairs. Zones 1 to 8 start at 16517, 16519 and so on
    // to 16531, zones 9 to 12 at 16551 to 16557. The selected zone, 16534, lies in the gap between
    // them.
    const auto first = static_cast<uint16_t>(z <= 8 ? 16515 + 2 * z : 16533 + 2 * z);
    p.push_back(long_param(first, 100 * z));
    // The second value is the first one negated, so a pair read in the wrong order fails the
    // comparison.
    p.push_back(long_param(static_cast<uint16_t>(first + 1), -100 * z));
  }
  return p;
}

class ZoneTest : public PunchTest {
 protected:
  // Reads back through the library, so a test sees what the control holds after a write. A fatal
  // assertion cannot be used in a function that returns a value, hence EXPECT: a failed read is
  // recorded and the test goes on with p, which starts as zeros.
  int32_t param(int16_t number) {
    kv_param p{};
    EXPECT_EQ(cnc_rdparam(handle, number, 0, 8, &p), 0);
    return p.data.longs[0];
  }
  // Gives the parameter number of each logged write request, in sending order. Parameter reads do
  // not appear in this log, so calling param() does not disturb it.
  std::vector<uint16_t> written() {
    std::vector<uint16_t> numbers;
    for (const auto& r : server->log_of(18)) numbers.push_back(r.arguments[0]);
    return numbers;
  }
};

struct SafetyReadCase {
  const char* name;
  // Becomes parameter 16500: 0 presents the zone as bounds, 1 as width and centre.
  uint8_t form;
  // Values of zone 1; zone_params gives zone z the z-fold of them.
  int32_t a, c;
  int16_t first, count;
  // count_out is also checked when the call is refused, while the values below count only with
  // result 0.
  int16_t result, count_out;
  int32_t value1, value2;  // of the first zone read
};

class SafetyRead : public ZoneTest, public ::testing::WithParamInterface<SafetyReadCase> {};

TEST_P(SafetyRead, PresentsBoundsOrWidthAndCentre) {
  const SafetyReadCase& c = GetParam();
  params[1] = zone_params(c.form, c.a, c.c);
  params[1].push_back(option_on);
  open_punch();
  // Room for the largest count asked for, so a read that is not clipped at zone 4 shows in the
  // count instead of running past the array.
  kv_safety_zone zones[5] = {};
  int16_t count = c.count;
  ASSERT_EQ(cnc_rdsafetyzone(handle, c.first, &count, zones), c.result);
  EXPECT_EQ(count, c.count_out);
  if (c.result != 0) return;
  // One bit for each of the three values: 1 + 2 + 4 = 7.
  EXPECT_EQ(zones[0].valid, 7);
  EXPECT_EQ(zones[0].value[0], c.value1);
  EXPECT_EQ(zones[0].value[1], c.value2);
  // The third value does not depend on the form and comes through as stored.
  EXPECT_EQ(zones[0].value[2], 7 * c.first);
}

// Bounds come with C first: A = 1000 and C = 200 read as 200 and 1000. With form 1 the same zone
// reads as width 1000 - 200 = 800 and centre 1200 / 2 = 600. Five zones from zone 3 are cut to
// two, zones 3 and 4. A first zone of 0 or 5 is refused with 3 and a count of 0 with 2.
INSTANTIATE_TEST_SUITE_P(
    Zones, SafetyRead,
    ::testing::Values(SafetyReadCase{"Bounds", 0, 1000, 200, 1, 1, 0, 1, 200, 1000},
                      SafetyReadCase{"WidthAndCentre", 1, 1000, 200, 1, 1, 0, 1, 800, 600},
                      // (A + C) / 2 truncated toward zero: (-3 - 6) / 2 = -4
                      SafetyReadCase{"CentreTruncatesTowardZero", 1, -3, -6, 1, 1, 0, 1, 3, -4},
                      SafetyReadCase{"CountClippedToTheLastZone", 0, 1000, 200, 3, 5, 0, 2, 600,
                                     3000},
                      SafetyReadCase{"FirstBeyondTheZones", 0, 1000, 200, 5, 1, 3, 1, 0, 0},
                      SafetyReadCase{"FirstZero", 0, 1000, 200, 0, 1, 3, 1, 0, 0},
                      SafetyReadCase{"CountZero", 0, 1000, 200, 1, 0, 2, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SafetyWriteCase {
  const char* name;
  uint8_t form;
  // Bit 0 stands for value 1, bit 1 for value 2 and bit 2 for value 3. A value whose bit is clear
  // is neither sent nor checked for its range.
  uint16_t valid;
  int32_t value1, value2, value3;
  int16_t result;
  std::vector<uint16_t> written;  // parameter numbers in the order sent
  int32_t a, c;                   // zone 1 afterwards
};

class SafetyWrite : public ZoneTest, public ::testing::WithParamInterface<SafetyWriteCase> {};

// Zone 1 starts with A = 1000 and C = 200, the defaults of zone_params. In form 1 a width or
// centre given alone is completed from these, so a single value still turns into writes of both
// bounds.
TEST_P(SafetyWrite, WritesTheBoundsTheValuesStandFor) {
  const SafetyWriteCase& c = GetParam();
  params[1] = zone_params(c.form);
  params[1].push_back(option_on);
  open_punch();
  kv_safety_zone zone = {c.valid, 0, {c.value1, c.value2, c.value3}};
  int16_t count = 1;
  ASSERT_EQ(cnc_wrsafetyzone(handle, 1, &count, &zone), c.result);
  // For a refused call the expected list is empty: the range is checked before a write goes out.
  EXPECT_EQ(written(), c.written);
  EXPECT_EQ(param(16505), c.a);
  EXPECT_EQ(param(16506), c.c);
  if (c.result == 5) {
    EXPECT_EQ(detail().number, 1);  // zone 1
    EXPECT_EQ(detail().data, 1);    // value 1
  }
}

// Form 0 sends C (16506) before A (16505), form 1 sends A first. In WidthAndCentre the width 101
// is halved to 50 with the remainder dropped, so the bounds about centre 0 are 50 and -50.
// 100000000 is the smallest number with nine digits and so the first one refused.
INSTANTIATE_TEST_SUITE_P(
    Zones, SafetyWrite,
    ::testing::Values(
        SafetyWriteCase{"Bounds", 0, 7, 10, 20, 30, 0, {16506, 16505, 16507}, 20, 10},
        // A = 1000, C = 200: centre 600, a width of 900 gives 1050 and 150
        SafetyWriteCase{"WidthAlone", 1, 1, 900, 0, 0, 0, {16505, 16506}, 1050, 150},
        // the current half width 400 about a new centre
        SafetyWriteCase{"CentreAlone", 1, 2, 0, 5000, 0, 0, {16505, 16506}, 5400, 4600},
        SafetyWriteCase{"WidthAndCentre", 1, 3, 101, 0, 0, 0, {16505, 16506}, 50, -50},
        SafetyWriteCase{"ThirdValueOnly", 1, 4, 0, 0, 9, 0, {16507}, 1000, 200},
        SafetyWriteCase{"BeyondEightDigits", 0, 1, 100000000, 0, 0, 5, {}, 1000, 200},
        SafetyWriteCase{
            "BeyondEightDigitsWithItsBitClear", 0, 2, 100000000, 5, 0, 0, {16505}, 5, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoneTest, ToolZonesLieInTwoParameterRuns) {
  params[1] = zone_params(0);
  params[1].push_back(option_on);
  open_punch();
  kv_tool_zone zones[12] = {};
  int16_t count = 12;
  // Asks for twelve zones from zone 8 on, so one call has to clip the count and also cross from
  // the first parameter run to the second.
  ASSERT_EQ(cnc_rdtoolzone(handle, 8, &count, zones), 0);
  EXPECT_EQ(count, 5);  // zones 8 to 12
  EXPECT_EQ(zones[0].valid, 3);
  EXPECT_EQ(zones[0].value[0], 800);    // 16531
  EXPECT_EQ(zones[1].value[0], 900);    // 16551
  EXPECT_EQ(zones[4].value[1], -1200);  // 16558

  // Only bit 0 is set, so 77 must not be sent and 16552 keeps its -900.
  kv_tool_zone w = {1, 0, {4242, 77}};
  count = 1;
  ASSERT_EQ(cnc_wrtoolzone(handle, 9, &count, &w), 0);
  EXPECT_EQ(written(), (std::vector<uint16_t>{16551}));
  EXPECT_EQ(param(16551), 4242);
  EXPECT_EQ(param(16552), -900);

  // The call takes the count by pointer and may change it, so it is set again before each use that
  // depends on it.
  count = 1;
  EXPECT_EQ(cnc_rdtoolzone(handle, 13, &count, zones), 3);
  // Only bit 1 is set. The error detail names the zone and then the value, both counted from 1,
  // which gives 2 and 2.
  w = {2, 0, {0, -100000000}};
  EXPECT_EQ(cnc_wrtoolzone(handle, 2, &count, &w), 5);
  EXPECT_EQ(detail().number, 2);
  EXPECT_EQ(detail().data, 2);
}

struct ActiveCase {
  const char* name;
  uint8_t g232;
  // zone is compared only when result is 0.
  int16_t result, zone;
};

class ActiveZone : public ZoneTest, public ::testing::WithParamInterface<ActiveCase> {};

// The low four bits count from 0: 0xf2 gives 2 + 1 = zone 3 and 0x0b gives zone 12. 0x1c gives 13,
// one past the last tool zone, and is refused with 3.
TEST_P(ActiveZone, IsTheLowNibbleOfG232PlusOne) {
  const ActiveCase& c = GetParam();
  params[1] = zone_params(0);
  params[1].push_back(option_on);
  sim::PmcBuilder(cnc).area('G', 0, 300).set_bytes('G', 232, {c.g232});
  open_punch();
  // The -5 marks the structure, so the test can tell that a refused call left the zone number
  // untouched.
  kv_active_tool_zone active = {-5, 0, {-5, -5}};
  ASSERT_EQ(cnc_rdacttlzone(handle, &active), c.result);
  EXPECT_EQ(active.zone, c.result == 0 ? c.zone : -5);
  if (c.result == 0) {
    // The same two runs as in zone_params: zone 3 starts at 16521 and zone 12 at 16557.
    const uint16_t p = static_cast<uint16_t>(c.zone <= 8 ? 16515 + 2 * c.zone : 16533 + 2 * c.zone);
    EXPECT_EQ(active.value[0], param(static_cast<int16_t>(p)));
    EXPECT_EQ(active.value[1], param(static_cast<int16_t>(p + 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, ActiveZone,
                         ::testing::Values(ActiveCase{"Zone1", 0x00, 0, 1},
                                           ActiveCase{"HighBitsIgnored", 0xf2, 0, 3},
                                           ActiveCase{"Zone12", 0x0b, 0, 12},
                                           ActiveCase{"Zone13IsNoZone", 0x1c, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoneTest, SelectedZoneReadsAndWritesParameter16534) {
  params[1] = zone_params(0);
  params[1].push_back(option_on);
  open_punch();
  int16_t zone = -1;
  ASSERT_EQ(cnc_rdsetzone(handle, &zone), 0);
  // The 3 comes from zone_params.
  EXPECT_EQ(zone, 3);
  ASSERT_EQ(cnc_wrsetzone(handle, 4), 0);
  ASSERT_EQ(cnc_rdsetzone(handle, &zone), 0);
  EXPECT_EQ(zone, 4);
  const auto sent = server->log_of(18);
  // Fatal, because the next line reads the first entry. The two reads before it must not have
  // added one.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot_length, 5u);  // the 5-byte record as it stands
  // Zone 4 is the highest accepted; 5 and -1 lie outside the range.
  EXPECT_EQ(cnc_wrsetzone(handle, 5), 5);
  EXPECT_EQ(cnc_wrsetzone(handle, -1), 5);
}

struct CheckCase {
  const char* name;
  uint16_t machine_type;
  // Replaces the 0x04 that zone_params puts into parameter 9957.
  uint8_t option;
  int16_t result;
};

class ZoneChecks : public ZoneTest, public ::testing::WithParamInterface<CheckCase> {};

// Two of the four calls read and two write, and each has to report the same failed check.
TEST_P(ZoneChecks, NeedThePunchPressAndTheZoneOption) {
  const CheckCase& c = GetParam();
  params[1] = zone_params(0);
  params[1][0].values = {c.option};
  params[1].push_back(option_on);
  cnc.path(1).info().machine_type = c.machine_type;
  open_punch();
  kv_safety_zone zones[1] = {};
  kv_tool_zone tools[1] = {};
  int16_t count = 1, zone = 0;
  EXPECT_EQ(cnc_rdsafetyzone(handle, 1, &count, zones), c.result);
  // The zone is all zeros, with no valid bit set, so the expected error cannot come from a value.
  EXPECT_EQ(cnc_wrtoolzone(handle, 1, &count, tools), c.result);
  EXPECT_EQ(cnc_rdsetzone(handle, &zone), c.result);
  EXPECT_EQ(cnc_wrsetzone(handle, 1), c.result);
  EXPECT_TRUE(server->log_of(18).empty());
}

// Each case breaks one condition and keeps the other, so the results 1 and 6 can be told apart.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneChecks,
                         ::testing::Values(CheckCase{"NotAPunchPress", sim::two_chars(" M"), 4, 1},
                                           CheckCase{"ZoneOptionOff", sim::two_chars(" P"), 0, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
