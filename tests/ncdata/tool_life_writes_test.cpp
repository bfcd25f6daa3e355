// Tool-life writes and deletions: the requests the CNC receives (arguments, data and slot
// lengths, ranges split by what a slot holds), the checks that send nothing, the counter
// conversion, and what the CNC applies read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "tests/ncdata/tool_life_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using sim::ToolLifeGroup;

// Group 2 counts time and has no tools, so it serves the unit conversion of counters; tools 11 and
// 12 of group 1 serve the calls by number and by index.
std::vector<ToolLifeGroup> two_groups() {
  return {{.number = 1,
           .life = 100,
           .count = 10,
           .in_use = 1,
           .tools = {{.number = 11, .length = 1, .radius = 21, .status = 3},
                     {.number = 12, .length = 2, .radius = 22, .status = 1}}},
          {.number = 2, .life = 20, .count = 30, .time = true, .tools = {}}};
}

// Lays the values out as little-endian longs, the form request data takes: 70000 = 0x11170 becomes
// the bytes 70 11 01 00.
std::vector<uint8_t> longs(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

struct SingleCase {
  std::string name;
  bool eight_digit;
  std::function<int16_t(uint16_t)> call;
  uint16_t code;
  // A 32-bit tool number is split over the last two arguments, low word first: 12345678 becomes
  // 24910 and 188.
  std::array<uint16_t, 3> arguments;
  std::vector<uint8_t> data;
  // What the slot declares, which can be more than header and data: a tool write has 12 + 16 = 28
  // bytes of content in a slot of 44, while an inserted number takes 12 + 4 = 16.
  uint16_t slot_length;
};

class SingleRequests : public ToolLifeTest, public ::testing::WithParamInterface<SingleCase> {};

// Exactly one request may reach the CNC for a call. The clear of groups 1 to 50 shows that the
// range is clipped before sending, since its third argument is 8.
TEST_P(SingleRequests, CarryTheirArgumentsAndSlotLength) {
  const SingleCase& c = GetParam();
  shape.eight_digit = c.eight_digit;
  groups = two_groups();
  groups.push_back({.number = 3, .tools = {{.number = 12345678, .status = 1}}});
  arrange();
  ASSERT_EQ(c.call(handle), 0);
  const auto log = server->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].code, c.code);
  EXPECT_EQ(log[0].path, 1);
  EXPECT_EQ(log[0].arguments, c.arguments);
  EXPECT_EQ(log[0].data, c.data);
  EXPECT_EQ(log[0].slot_length, c.slot_length);
  // The bytes the slot declares beyond header and data are zeros.
  const size_t used = 12 + c.data.size();
  // Checked with ASSERT because the loop below indexes up to the slot length. For a tool write it
  // covers bytes 28 to 43. Code 84 is left out of the zero check because such a request carries an
  // address behind its data.
  ASSERT_EQ(log[0].record.size(), c.slot_length);
  for (size_t i = used; i < log[0].record.size() && c.code != 84; ++i)
    EXPECT_EQ(log[0].record[i], 0) << i;
}

// The last four values are the new tool's number, length, radius and status, the same four longs
// the requests are expected to carry. tool selects the entry to replace, by number or by index
// depending on the call.
kv_tlife_tool tool_record(int16_t group, int16_t tool) { return {group, tool, 13, 3, 23, 1}; }

INSTANTIATE_TEST_SUITE_P(
    ToolLife, SingleRequests,
    ::testing::Values(SingleCase{"ByNumber",
                                 false,
                                 [](uint16_t h) {
                                   const kv_tlife_tool t = tool_record(1, 12);
                                   return cnc_wr1tlifedata(h, &t);
                                 },
                                 600,
                                 {1, 12, 0},
                                 longs({13, 3, 23, 1}),
                                 44},
                      SingleCase{"ByNumber32OnMill",
                                 true,
                                 [](uint16_t h) {
                                   const kv_tlife_tool2 t{3, 0, 12345678, 13, 3, 23, 1};
                                   return cnc_wr1tlifedat2(h, &t);
                                 },
                                 649,
                                 {3, 12345678 & 0xffff, 12345678 >> 16},
                                 longs({13, 3, 23, 1}),
                                 44},
                      SingleCase{"ByIndex",
                                 false,
                                 [](uint16_t h) {
                                   const kv_tlife_tool t = tool_record(1, 2);
                                   return cnc_wr2tlifedata(h, &t);
                                 },
                                 601,
                                 {1, 2, 0},
                                 longs({13, 3, 23, 1}),
                                 44},
                      SingleCase{
                          "Insert",
                          false,
                          [](uint16_t h) {
                            const kv_tlife_value t{1, 1, 70000};  // no range test of the number
                            return cnc_instlifedt(h, &t);
                          },
                          603,
                          {1, 1, 0},
                          longs({70000}),
                          16},
                      SingleCase{"DeleteTool",
                                 false,
                                 [](uint16_t h) { return cnc_deltlifedt(h, 1, 2); },
                                 605,
                                 {1, 2, 0},
                                 {},
                                 12},
                      SingleCase{"DeleteGroup",
                                 false,
                                 [](uint16_t h) { return cnc_deltlifegrp(h, 2); },
                                 604,
                                 {2, 0, 0},
                                 {},
                                 12},
                      SingleCase{"ClearCounters",
                                 false,
                                 [](uint16_t h) { return cnc_clrcntinfo(h, 1, 50); },
                                 606,
                                 {1, 0, 8},
                                 {},
                                 12}),
    [](const auto& info) { return info.param.name; });

// A lathe takes the 32-bit record with the same code 600 as the 16-bit call, where a mill with
// eight digits gets 649. The read back shows that 11 was replaced in place at index 1.
TEST_F(ToolLifeTest, ByNumberOnALatheSends600With32BitRecord) {
  lathe();
  groups = {{.number = 1, .tools = {{.number = 11}}}};
  arrange();
  const kv_tlife_tool2 t{1, 0, 11, 15, 0, 0, 0};
  ASSERT_EQ(cnc_wr1tlifedat2(handle, &t), 0);
  ASSERT_EQ(server->log().size(), 1u);
  EXPECT_EQ(server->log()[0].code, 600);
  kv_tlife_value v{};
  ASSERT_EQ(cnc_toolnum(handle, 1, 1, &v), 0);
  EXPECT_EQ(v.data, 15);
}

struct RefusalCase {
  std::string name;
  bool eight_digit;
  std::function<int16_t(uint16_t)> call;
  int16_t result;
};

class Refusals : public ToolLifeTest, public ::testing::WithParamInterface<RefusalCase> {};

// The count of received requests, not just the result, proves that the checks come before sending;
// the CNC could answer with the same codes.
TEST_P(Refusals, SendNothing) {
  const RefusalCase& c = GetParam();
  shape.eight_digit = c.eight_digit;
  groups = two_groups();
  arrange();
  EXPECT_EQ(c.call(handle), c.result);
  EXPECT_EQ(server->received(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ToolLife, Refusals,
    ::testing::Values(
        RefusalCase{"ShortNumberOnEightDigitMill", true,
                    [](uint16_t h) {
                      // A mill with eight-digit numbers refuses the 16-bit record with 1 although
                      // group 1 and tool 11 exist.
                      const kv_tlife_tool t{1, 11, 0, 0, 0, 0};
                      return cnc_wr1tlifedata(h, &t);
                    },
                    1},
        RefusalCase{"GroupZero", false,
                    [](uint16_t h) {
                      // Group 0 is no shorthand for the current group in a write, unlike in the
                      // reads.
                      const kv_tlife_tool t{0, 11, 0, 0, 0, 0};
                      return cnc_wr1tlifedata(h, &t);
                    },
                    3},
        RefusalCase{"ToolZero", false,
                    [](uint16_t h) {
                      const kv_tlife_tool t{1, 0, 0, 0, 0, 0};
                      return cnc_wr1tlifedata(h, &t);
                    },
                    4},
        RefusalCase{"ToolBeyond9999", false,
                    [](uint16_t h) {
                      // Four digits end at 9999, and the wider field of this record does not raise
                      // that limit.
                      const kv_tlife_tool2 t{1, 0, 10000, 0, 0, 0, 0};
                      return cnc_wr1tlifedat2(h, &t);
                    },
                    4},
        RefusalCase{"IndexBeyondMax", false,
                    [](uint16_t h) {
                      const kv_tlife_tool t{1, 5, 0, 0, 0, 0};
                      return cnc_wr2tlifedata(h, &t);
                    },
                    4},
        RefusalCase{"DeleteGroupZero", false, [](uint16_t h) { return cnc_deltlifegrp(h, 0); }, 3},
        RefusalCase{"DeleteToolIndexZero", false,
                    [](uint16_t h) { return cnc_deltlifedt(h, 1, 0); }, 4},
        RefusalCase{"ClearBadRange", false, [](uint16_t h) { return cnc_clrcntinfo(h, 3, 2); }, 3},
        RefusalCase{"GroupInfoTooShort", false,
                    [](uint16_t h) {
                      // Groups 1 to 3 need 8 + 3 * 16 = 56 bytes. The buffer has them, but the
                      // length passed is 44, and the length decides.
                      std::vector<uint8_t> r(56, 0);
                      r[0] = 1;
                      r[4] = 3;
                      return cnc_wrgrpinfo(h, 44, r.data());
                    },
                    2},
        RefusalCase{"GroupInfoNoItems", false,
                    [](uint16_t h) {
                      std::vector<uint8_t> r(8, 0);
                      return cnc_wrgrpinfo(h, 8, r.data());
                    },
                    2},
        RefusalCase{"CountersTooShort", false,
                    [](uint16_t h) {
                      // Counter items take 12 bytes, so two groups need 32 and 31 is one short.
                      std::vector<uint8_t> r(32, 0);
                      r[0] = 1;
                      r[4] = 2;
                      return cnc_wrcountr(h, 31, r.data());
                    },
                    2},
        RefusalCase{"NegativeCounter", false,
                    [](uint16_t h) {
                      // The length of 20 is exact for one item, so 5 comes from the value:
                      // 0xffffffff read as signed is -1.
                      std::vector<uint8_t> r(8, 0);
                      r[0] = 1;
                      r[4] = 1;
                      const auto item = longs({0, 0, 0xffffffffu});
                      r.insert(r.end(), item.begin(), item.end());
                      return cnc_wrcountr(h, 20, r.data());
                    },
                    5}),
    [](const auto& info) { return info.param.name; });

TEST_F(ToolLifeTest, ARequestLockHeldAlreadyAnswersMinus6) {
  groups = two_groups();
  arrange();
  // The lock is taken in the handle's own connection, so the call finds it held and gives up with
  // -6 before a request is placed.
  with_connection(handle, [] { return core::take_lock(core::request_channel); });
  EXPECT_EQ(cnc_deltlifegrp(handle, 1), -6);
  with_connection(handle, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_EQ(server->received(), 0u);
}

// A range record: head and items.
std::vector<uint8_t> range(int16_t first, int16_t last, const std::vector<uint8_t>& items) {
  std::vector<uint8_t> r(8, 0);
  std::memcpy(r.data(), &first, 2);
  std::memcpy(r.data() + 4, &last, 2);
  r.insert(r.end(), items.begin(), items.end());
  return r;
}

struct RangeCase {
  std::string name;
  uint16_t code;
  uint32_t item_size;
  uint32_t per_request;  // groups a 0x400-byte slot takes
};

class RangeRequests : public ToolLifeTest, public ::testing::WithParamInterface<RangeCase> {};

// The slot sets the split: 16-byte items give (1024 - 12) / 16 = 63 groups, so the requests cover
// 1 to 63 and 64 to 100. Counters lose 4 more bytes to an address and give (1024 - 16) / 12 = 84.
// The extended forms send only 4 bytes a group and are still split at 63.
TEST_P(RangeRequests, SplitByWhatASlotHolds) {
  const RangeCase& c = GetParam();
  shape = {.mill = true, .eight_digit = true, .max_groups = 100, .max_tools = 2};
  // Sets the limit for use counters, which has to admit the counters of 1 to 100 written below.
  cnc.path(1).config_word(0xce, 1000);
  arrange();
  std::vector<uint8_t> items;
  for (uint32_t g = 1; g <= 100; ++g) {
    std::vector<uint8_t> item = c.item_size == 16   ? longs({0, 1000 + g, g, 0})
                                : c.item_size == 12 ? longs({0, 1000 + g, g})
                                                    : longs({5000 + g});
    items.insert(items.end(), item.begin(), item.end());
  }
  // The head asks for groups up to 120 while the record holds 100 items, which is enough because
  // the range is cut to the maximum before the length is tested.
  const std::vector<uint8_t> rec = range(1, 120, items);
  const auto length = static_cast<int16_t>(rec.size());
  const int16_t rc = c.code == 602   ? cnc_wrgrpinfo(handle, length, rec.data())
                     : c.code == 654 ? cnc_wrgrpinfo2(handle, length, rec.data())
                     : c.code == 655 ? cnc_wrgrpinfo3(handle, length, rec.data())
                                     : cnc_wrcountr(handle, length, rec.data());
  ASSERT_EQ(rc, 0);
  const auto log = server->log_of(c.code);
  ASSERT_EQ(log.size(), 2u);
  const uint32_t counter_header = c.code == 84 ? 4 : 0;
  uint32_t first = 1;
  for (const auto& r : log) {
    const uint32_t last = std::min<uint32_t>(100, first + c.per_request - 1);
    EXPECT_EQ(r.arguments[0], first);
    EXPECT_EQ(r.arguments[1], 0);
    EXPECT_EQ(r.arguments[2], last);
    EXPECT_EQ(r.length, c.item_size * (last - first + 1));
    EXPECT_EQ(r.slot_length, 12 + r.length + counter_header);
    if (c.code == 84) {
      // The counter word of the request's first group follows the items.
      uint32_t address = 0;
      ASSERT_GE(r.record.size(), 16u + r.length);
      std::memcpy(&address, r.record.data() + 12 + r.length, 4);
      // The counter word lies 2 bytes into a group's record. For the second request first is 85,
      // so the address is 84 records further on.
      EXPECT_EQ(address, cnc.path(1).table_address(85) + (first - 1) * built.group_size() + 2);
    }
    first = last + 1;
  }
  // What the CNC applied reads back.
  kv_tlife_value v{};
  // Group 90 falls in the second request for every form, so the read back fails if only the first
  // was applied.
  if (c.code == 602 || c.code == 84) {
    ASSERT_EQ(cnc_rdlife(handle, 90, &v), 0);
    EXPECT_EQ(v.data, 1090);
    ASSERT_EQ(cnc_rdcount(handle, 90, &v), 0);
    EXPECT_EQ(v.data, 90);
  } else {
    std::vector<uint8_t> back(12, 0);
    ASSERT_EQ((c.code == 654 ? cnc_rdgrpinfo2 : cnc_rdgrpinfo3)(handle, 90, 90, 12, back.data()),
              0);
    EXPECT_EQ(long_at(back, 8), 5090);
  }
}

INSTANTIATE_TEST_SUITE_P(ToolLife, RangeRequests,
                         ::testing::Values(RangeCase{"GroupInfo", 602, 16, (0x400 - 12) / 16},
                                           RangeCase{"Extended1", 654, 4, (0x400 - 12) / 16},
                                           RangeCase{"Extended2", 655, 4, (0x400 - 12) / 16},
                                           RangeCase{"Counters", 84, 12, (0x400 - 16) / 12}),
                         [](const auto& info) { return info.param.name; });

// A request slot too small for one group behind the 12-byte head: the range writes refuse with
// 2 and send nothing.
struct SmallSlotCase {
  std::string name;
  uint16_t code;
  uint16_t slot_size;
};

class SmallSlots : public ToolLifeTest, public ::testing::WithParamInterface<SmallSlotCase> {};

// 8 bytes are less than the 12-byte head, so the room must not be worked out as an unsigned
// difference that wraps. A slot of 27 is one byte short of the head and one 16-byte group.
TEST_P(SmallSlots, RangeWritesSendNothing) {
  const SmallSlotCase& c = GetParam();
  shape = {.mill = true, .eight_digit = true, .max_groups = 8, .max_tools = 2};
  cnc.path(1).ring(sim::channel::request, 8, c.slot_size);
  arrange();
  // 32 bytes of items are enough for two groups in each of the forms, so 2 can only come from the
  // slot size.
  const std::vector<uint8_t> rec = range(1, 2, std::vector<uint8_t>(2 * 16, 0));
  const auto length = static_cast<int16_t>(rec.size());
  const int16_t rc = c.code == 602   ? cnc_wrgrpinfo(handle, length, rec.data())
                     : c.code == 654 ? cnc_wrgrpinfo2(handle, length, rec.data())
                     : c.code == 655 ? cnc_wrgrpinfo3(handle, length, rec.data())
                                     : cnc_wrcountr(handle, length, rec.data());
  EXPECT_EQ(rc, 2);
  EXPECT_TRUE(server->log_of(c.code).empty());
}

INSTANTIATE_TEST_SUITE_P(ToolLife, SmallSlots,
                         ::testing::Values(SmallSlotCase{"GroupInfoBelowTheHead", 602, 8},
                                           SmallSlotCase{"Extended1BelowTheHead", 654, 8},
                                           SmallSlotCase{"Extended2BelowTheHead", 655, 8},
                                           SmallSlotCase{"CountersBelowTheHead", 84, 8},
                                           SmallSlotCase{"GroupInfoNoRoomForAGroup", 602, 27}),
                         [](const auto& info) { return info.param.name; });

struct ConversionCase {
  std::string name;
  bool time;
  int32_t p6801;
  uint32_t counter;
  int16_t result;
  uint32_t sent;
};

class CounterConversion : public ToolLifeTest,
                          public ::testing::WithParamInterface<ConversionCase> {};

// The limit is tested on the caller's value and the conversion comes after: 1000 equals the time
// limit and is sent as 1000 * 15 = 15000, while 1001 is refused. With bit 0x20 of 6801 the factor
// is 60, so 7 is sent as 420.
TEST_P(CounterConversion, UsesTheUnitsAndLimits) {
  const ConversionCase& c = GetParam();
  groups = {{.number = 1, .time = c.time, .tools = {}}};
  param6801 = c.p6801;
  // 0xcc limits time counters and 0xce use counters; the values differ, so a mix-up of the two
  // would let 501 uses through.
  cnc.path(1).config_word(0xcc, 1000).config_word(0xce, 500);
  arrange();
  const std::vector<uint8_t> rec = range(1, 1, longs({0, 0, c.counter}));
  EXPECT_EQ(cnc_wrcountr(handle, static_cast<int16_t>(rec.size()), rec.data()), c.result);
  const auto log = server->log_of(84);
  if (c.result != 0) {
    EXPECT_TRUE(log.empty());
    return;
  }
  ASSERT_EQ(log.size(), 1u);
  // The counter is the third long of its item, at byte 8.
  EXPECT_EQ(log[0].data_long(8), c.sent);
}

INSTANTIATE_TEST_SUITE_P(ToolLife, CounterConversion,
                         ::testing::Values(ConversionCase{"UsesAsGiven", false, 0, 500, 0, 500},
                                           ConversionCase{"ZeroIsValid", false, 0, 0, 0, 0},
                                           ConversionCase{"UsesAboveLimit", false, 0, 501, 5, 0},
                                           ConversionCase{"TimeTimes15", true, 0, 1000, 0, 15000},
                                           ConversionCase{"TimeTimes60", true, 0x20, 7, 0, 420},
                                           ConversionCase{"TimeAboveLimit", true, 0, 1001, 5, 0}),
                         [](const auto& info) { return info.param.name; });

// A range write is not all or nothing. The groups before the bad one go out as a request and take
// effect, and the call still returns 5, so a caller cannot take 5 to mean that nothing changed.
TEST_F(ToolLifeTest, ABadCounterAfterTheFirstGroupEndsTheRequestBeforeIt) {
  groups = two_groups();
  cnc.path(1).config_word(0xcc, 1000).config_word(0xce, 500);
  arrange();
  const std::vector<uint8_t> rec =
      range(1, 3, longs({0, 7, 5, 0, 8, 6, 0, 9, 0xffffffffu}));  // group 3: negative
  EXPECT_EQ(cnc_wrcountr(handle, static_cast<int16_t>(rec.size()), rec.data()), 5);
  const auto log = server->log_of(84);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 1);
  EXPECT_EQ(log[0].arguments[2], 2);
  // Byte 20 is the second item's counter, 12 + 8. The read below divides the 90 by 15 again and
  // gives back 6.
  EXPECT_EQ(log[0].data_long(20), 6 * 15u);  // group 2 counts time
  kv_tlife_value v{};
  ASSERT_EQ(cnc_rdcount(handle, 2, &v), 0);
  EXPECT_EQ(v.data, 6);
}

// Each step builds on the one before, so their order matters. Group 1 goes from tools 11, 12 to
// 11, 99, then 55, 11, 99 after the insert, and back to 11, 99 after the deletion.
TEST_F(ToolLifeTest, ToolWritesAndDeletionsReadBack) {
  groups = two_groups();
  arrange();
  kv_tlife_tool t{1, 12, 99, 4, 24, 2};
  ASSERT_EQ(cnc_wr1tlifedata(handle, &t), 0);
  kv_tlife_tool back{};
  ASSERT_EQ(cnc_rd2tlifedata(handle, 1, 2, &back), 0);
  EXPECT_EQ(back.number, 99);
  EXPECT_EQ(back.length, 4);
  EXPECT_EQ(back.radius, 24);
  EXPECT_EQ(back.status, 2);
  const kv_tlife_value insert{1, 1, 55};
  ASSERT_EQ(cnc_instlifedt(handle, &insert), 0);
  kv_tlife_value v{};
  ASSERT_EQ(cnc_rdntool(handle, 1, &v), 0);
  EXPECT_EQ(v.data, 3);
  ASSERT_EQ(cnc_toolnum(handle, 1, 1, &v), 0);
  EXPECT_EQ(v.data, 55);
  ASSERT_EQ(cnc_deltlifedt(handle, 1, 1), 0);
  ASSERT_EQ(cnc_toolnum(handle, 1, 1, &v), 0);
  EXPECT_EQ(v.data, 11);
  ASSERT_EQ(cnc_clrcntinfo(handle, 1, 2), 0);
  ASSERT_EQ(cnc_rdcount(handle, 1, &v), 0);
  EXPECT_EQ(v.data, 0);
  ASSERT_EQ(cnc_deltlifegrp(handle, 1), 0);
  // A group without tools is still a valid group: the read gives 0 tools, not an error. The
  // deletion after it is refused because nothing is left at index 1.
  ASSERT_EQ(cnc_rdntool(handle, 1, &v), 0);
  EXPECT_EQ(v.data, 0);
  // The CNC's refusal is the call's result.
  EXPECT_EQ(cnc_deltlifedt(handle, 1, 1), 4);
}

}  // namespace
}  // namespace kelvo::ncdata::test
