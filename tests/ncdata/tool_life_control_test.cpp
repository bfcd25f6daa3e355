// Tool-life control data: items by their sizes in table 240, fields written in their own width,
// and the write's answers item by item.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/punch_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using sim::ControlItemSpec;

class ToolLifeControl : public PunchTest {
 protected:
  void open_with(const std::vector<ControlItemSpec>& items) {
    sim::build_control_table(cnc, 1, items);
    open_punch();
  }
};

TEST_F(ToolLifeControl, ReadsTheItemsTheCncHas) {
  open_with({{2, -2}, {0, 0}, {4, 500}, {4, -1000}, {8, 0x0000000100000002}});
  kv_tool_life_control c;
  std::memset(&c, 0x5a, sizeof c);
  ASSERT_EQ(cnc_rdtlctldata(handle, &c), 0);
  EXPECT_EQ(c.mask, 0x1d);
  EXPECT_EQ(c.item0, -2);
  EXPECT_EQ(static_cast<uint16_t>(c.item1), 0x5a5a);  // untouched
  EXPECT_EQ(c.item2, 500);
  EXPECT_EQ(c.item3, -1000);
  EXPECT_EQ(c.item4[0], 2);
  EXPECT_EQ(c.item4[1], 1);
}

TEST_F(ToolLifeControl, AnEightByteItemFillsOnlyItsField) {
  open_with({{8, 0x1234567800000007}, {0, 0}});
  kv_tool_life_control c;
  std::memset(&c, 0x5a, sizeof c);
  ASSERT_EQ(cnc_rdtlctldata(handle, &c), 0);
  EXPECT_EQ(c.mask, 0x01);
  EXPECT_EQ(c.item0, 7);
  EXPECT_EQ(static_cast<uint16_t>(c.item1), 0x5a5a);
  EXPECT_EQ(c.reserved, 0x5a5a);
}

TEST_F(ToolLifeControl, AnItemOfAnOddSizeEndsTheRead) {
  open_with({{2, 1}, {3, 0}, {4, 9}});
  kv_tool_life_control c{};
  EXPECT_EQ(cnc_rdtlctldata(handle, &c), -6);
  EXPECT_EQ(c.mask, 0x01);
  EXPECT_EQ(c.item2, 0);
}

struct WriteCase {
  const char* name;
  uint16_t mask;
  std::vector<uint16_t> statuses;
  int16_t result;
  std::vector<uint16_t> items_sent;
};

class ControlWrite : public ToolLifeControl, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ControlWrite, AnswersItemByItem) {
  const WriteCase& c = GetParam();
  open_with({{2, 0}, {2, 0}, {4, 0}, {4, 0}, {8, 0}});
  std::vector<sim::Answer> answers;
  for (uint16_t s : c.statuses)
    answers.push_back(s == 0 ? sim::Answer::ok() : sim::Answer::fail(s));
  server->script(189, answers);
  kv_tool_life_control rec{};
  rec.mask = c.mask;
  rec.item0 = 11;
  rec.item1 = 22;
  rec.item3 = 33;
  EXPECT_EQ(cnc_wrtlctldata(handle, &rec), c.result);
  std::vector<uint16_t> sent;
  for (const auto& r : server->log_of(189)) {
    EXPECT_EQ(r.arguments[0], 0);
    EXPECT_EQ(r.arguments[2], 0);
    sent.push_back(r.arguments[1]);
  }
  EXPECT_EQ(sent, c.items_sent);
}

INSTANTIATE_TEST_SUITE_P(Punch, ControlWrite,
                         ::testing::Values(WriteCase{"NothingMarked", 0, {}, 0, {}},
                                           WriteCase{"SixAfterASuccess", 0x09, {0, 6}, 0, {0, 3}},
                                           WriteCase{"SixForBoth", 0x09, {6, 6}, 6, {0, 3}},
                                           WriteCase{"FourCountsAsSix", 0x09, {4, 4}, 6, {0, 3}},
                                           WriteCase{"FiveStops", 0x07, {0, 5}, 5, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolLifeControl, WritesReadBack) {
  open_with({{2, 0}, {2, 0}, {4, 0}, {4, 0}, {8, 0}});
  kv_tool_life_control rec{};
  rec.mask = 0x1f;
  rec.item0 = -4;
  rec.item1 = 5;
  rec.item2 = 6;
  rec.item3 = 70000;
  rec.item4[0] = 8;
  rec.item4[1] = 9;
  ASSERT_EQ(cnc_wrtlctldata(handle, &rec), 0);
  const auto log = server->log_of(189);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[4].length, 8);
  kv_tool_life_control back{};
  ASSERT_EQ(cnc_rdtlctldata(handle, &back), 0);
  EXPECT_EQ(back.item0, -4);
  EXPECT_EQ(back.item3, 70000);
  EXPECT_EQ(back.item4[1], 9);
}

}  // namespace
}  // namespace kelvo::ncdata::test
