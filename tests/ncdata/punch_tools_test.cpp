// Punch-press tool data and its item tables: entry clipping, widths and signs by item, the
// fields an item of an unexpected width may touch, the write kinds with their range checks,
// the CNC's answers to request 189 and the detail words the caller sees, and the info record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/punch_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using sim::ItemSpec;

// Ten entries of every item; item 7 the 13-byte compound.
std::vector<ItemSpec> tool_items() {
  return {{.size = 2, .entries = 10, .values = {11, 12, 13}},
          {.size = 2, .entries = 10, .values = {21, 22, 23}},
          {.size = 4, .entries = 10, .values = {31, 32, 33}},
          {.size = 4, .entries = 10, .values = {41, 42, 43}},
          {.size = 4, .entries = 10, .values = {51, 52, 53}},
          {.size = 2, .entries = 10, .values = {61, 62, 63}},
          {.size = 2, .entries = 10, .values = {71, 72, 73}},
          {.size = 13, .entries = 10, .values = {-1, 81, 82, 83, 2, 84, 85, 86}},
          {.size = 4, .entries = 10, .values = {91, 92}},
          {.size = 4, .entries = 10, .values = {101, 102}}};
}

class ToolData : public PunchTest {
 protected:
  void open_with(const std::vector<ItemSpec>& items, bool size_switch = true) {
    base = sim::build_item_table(cnc, 1, 241, items);
    if (size_switch) cnc.path(1).config_word(0xf2, 1);
    open_punch();
  }
  std::vector<std::pair<uint16_t, uint16_t>> sent() {  // {entry, kind}
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const auto& r : server->log_of(189)) out.push_back({r.arguments[0], r.arguments[1]});
    return out;
  }
  uint32_t base = 0;
};

TEST_F(ToolData, ReadsEveryItemIntoItsField) {
  open_with(tool_items());
  kv_punch_tool t[2] = {};
  int16_t count = 2;
  ASSERT_EQ(cnc_rdtooldata(handle, 1, &count, t), 0);
  EXPECT_EQ(t[0].mask, 0x1fff);
  EXPECT_EQ(t[0].item0, 11);
  EXPECT_EQ(t[0].item1, 21);
  EXPECT_EQ(t[0].item2, 31);
  EXPECT_EQ(t[0].item5, 61);
  EXPECT_EQ(t[0].item6, 71);
  EXPECT_EQ(t[0].item7_byte, -1);
  EXPECT_EQ(t[0].item7[0], 81);
  EXPECT_EQ(t[0].item7[2], 83);
  EXPECT_EQ(t[0].item8, 91);
  EXPECT_EQ(t[0].item9, 101);
  EXPECT_EQ(t[1].item7_byte, 2);
  EXPECT_EQ(t[1].item7[1], 85);
}

struct ClipCase {
  const char* name;
  uint16_t entries;
  int16_t first, count;
  int16_t result, count_out;
};

class ToolClip : public ToolData, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ToolClip, ClipsTheCountToTheEntries) {
  const ClipCase& c = GetParam();
  // Item 0 of one-byte elements can claim more entries than an entry number reaches.
  open_with({ItemSpec{uint16_t(c.entries > 10000 ? 1 : 4), c.entries, {}}});
  std::vector<kv_punch_tool> t(8);
  int16_t count = c.count;
  EXPECT_EQ(cnc_rdtooldata(handle, c.first, &count, t.data()), c.result);
  EXPECT_EQ(count, c.count_out);
}

INSTANTIATE_TEST_SUITE_P(
    Punch, ToolClip,
    ::testing::Values(ClipCase{"ToTheLastEntry", 10, 8, 5, 0, 3},
                      ClipCase{"WithinTheEntries", 10, 1, 5, 0, 5},
                      ClipCase{"FirstBeyond", 10, 11, 1, 3, 1},
                      ClipCase{"FirstZero", 10, 0, 1, 3, 1}, ClipCase{"CountZero", 10, 1, 0, 2, 0},
                      ClipCase{"NoEntries", 0, 1, 1, -6, 1},
                      // 65535 one-byte entries: entry numbers end at 32767
                      ClipCase{"EntriesBeyondAnEntryNumber", 65535, 32767, 5, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignCase {
  const char* name;
  uint16_t item;
  uint16_t size;
  int64_t raw;
  int32_t expected;
};

class ToolSigns : public ToolData, public ::testing::WithParamInterface<SignCase> {};

TEST_P(ToolSigns, ReadsEachItemWithItsSign) {
  const SignCase& c = GetParam();
  std::vector<ItemSpec> items(10);
  items[0] = {.size = 2, .entries = 1, .values = {0}};  // the entry count
  items[c.item] = {.size = c.size, .entries = 1, .values = {c.raw}};
  open_with(items);
  kv_punch_tool t{};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdtooldata(handle, 1, &count, &t), 0);
  const int32_t fields[10] = {t.item0, t.item1, t.item2, t.item3, t.item4,
                              t.item5, t.item6, 0,       t.item8, t.item9};
  EXPECT_EQ(fields[c.item], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Punch, ToolSigns,
                         ::testing::Values(SignCase{"Item0Signed", 0, 2, 0xffff, -1},
                                           SignCase{"Item1Unsigned", 1, 2, 0xffff, 65535},
                                           SignCase{"Item2Signed", 2, 2, 0xffff, -1},
                                           SignCase{"Item5Signed", 5, 2, 0xffff, -1},
                                           SignCase{"Item6Unsigned", 6, 2, 0xffff, 65535},
                                           SignCase{"Item1ByteSigned", 1, 1, 0xff, -1},
                                           SignCase{"Item4Long", 4, 4, 0xffffffff, -1},
                                           SignCase{"Item8EightBytesFirstLong", 8, 8,
                                                    0x7777777700000005, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolData, AnEightByteItemTouchesOnlyItsField) {
  std::vector<ItemSpec> items(10);
  items[0] = {.size = 2, .entries = 1, .values = {0}};
  items[9] = {.size = 8, .entries = 1, .values = {0x1111111122222222}};  // field +32, then +36
  open_with(items);
  kv_punch_tool t;
  std::memset(&t, 0x5a, sizeof t);
  int16_t count = 1;
  ASSERT_EQ(cnc_rdtooldata(handle, 1, &count, &t), 0);
  EXPECT_EQ(t.mask, 1u | 1u << 7);
  EXPECT_EQ(t.item9, 0x22222222);
  EXPECT_EQ(static_cast<uint32_t>(t.item8), 0x5a5a5a5au);  // item 8 absent: untouched
}

TEST_F(ToolData, ItemsBeyondTheTableAreAbsent) {
  // A table of three descriptors: items 3 to 9 are not read from what lies beyond it.
  std::vector<ItemSpec> items = tool_items();
  items.resize(3);
  open_with(items);
  kv_punch_tool t{};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdtooldata(handle, 1, &count, &t), 0);
  EXPECT_EQ(t.mask, 0x23);  // items 0, 1, 2
}

TEST_F(ToolData, WritesKindByKindAndEntryByEntry) {
  open_with(tool_items());
  kv_punch_tool t[2] = {};
  t[0].mask = 0x1fff;
  t[0].item0 = 500;
  t[0].item1 = 65535;
  t[0].item2 = -7;
  t[0].item7_byte = -16;
  t[0].item7[2] = 999;
  t[0].item9 = 1234;
  t[1].mask = 0x0001;
  t[1].item0 = 600;
  int16_t count = 2;
  ASSERT_EQ(cnc_wrtooldata(handle, 3, &count, t), 0);
  const auto log = server->log_of(189);
  std::vector<std::pair<uint16_t, uint16_t>> expected = {{3, 0}, {4, 0}};
  for (uint16_t k = 1; k <= 12; ++k) expected.push_back({3, k});
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(log[0].length, 2);  // item 0's element size
  EXPECT_EQ(log[0].arguments[2], 3);
  EXPECT_EQ(log[8].length, 2);  // kind 7: the byte as 16 bits
  EXPECT_EQ(log[8].data_word(0), 0xfff0);

  kv_punch_tool back[2] = {};
  ASSERT_EQ(cnc_rdtooldata(handle, 3, &count, back), 0);
  EXPECT_EQ(back[0].item0, 500);
  EXPECT_EQ(back[1].item0, 600);
  EXPECT_EQ(back[0].item1, 65535);
  EXPECT_EQ(back[0].item2, -7);
  EXPECT_EQ(back[0].item7_byte, -16);
  EXPECT_EQ(back[0].item7[2], 999);
  EXPECT_EQ(back[0].item9, 1234);
}

TEST_F(ToolData, WithoutTheSizeSwitchTheFixedSizesGoAndKinds11And12Stay) {
  open_with(tool_items(), false);
  kv_punch_tool t{};
  t.mask = 0x1ff;  // bits 0 to 8
  int16_t count = 1;
  ASSERT_EQ(cnc_wrtooldata(handle, 1, &count, &t), 0);
  std::vector<uint16_t> kinds, sizes;
  for (const auto& r : server->log_of(189)) {
    kinds.push_back(r.arguments[1]);
    sizes.push_back(r.length);
  }
  EXPECT_EQ(kinds, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(sizes, (std::vector<uint16_t>{2, 4, 4, 4, 4, 2, 4}));
}

TEST_F(ToolData, AMaskOfZeroSendsNothing) {
  open_with(tool_items());
  kv_punch_tool t[3] = {};
  int16_t count = 3;
  EXPECT_EQ(cnc_wrtooldata(handle, 1, &count, t), 0);
  EXPECT_TRUE(server->log_of(189).empty());
}

TEST_F(ToolData, AFourByteItemHasNoRangeCheck) {
  open_with(tool_items());
  kv_punch_tool t{};
  t.mask = 1u << 1;
  t.item2 = 40000;
  int16_t count = 1;
  EXPECT_EQ(cnc_wrtooldata(handle, 1, &count, &t), 0);
  EXPECT_EQ(server->log_of(189).size(), 1u);
}

TEST_F(ToolData, AValueBeyondATwoByteItemAnswers5BeforeItsKind) {
  std::vector<ItemSpec> items = tool_items();
  items[2].size = 2;
  open_with(items);
  kv_punch_tool t[2] = {};
  t[0].mask = 0x23;
  t[1].item2 = 40000;  // no bit 1 in this record's mask
  int16_t count = 2;
  EXPECT_EQ(cnc_wrtooldata(handle, 4, &count, t), 5);
  EXPECT_EQ(sent(), (std::vector<std::pair<uint16_t, uint16_t>>{{4, 0}, {4, 1}}));
  EXPECT_EQ(detail().number, 2);  // mask bit 1 + 1
  EXPECT_EQ(detail().data, 5);    // entry 4 + 1
}

struct AnswerCase {
  const char* name;
  std::vector<uint16_t> statuses;  // for kinds 0, 1, 2 in turn
  int16_t result;
  size_t sent;
};

class ToolAnswers : public ToolData, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ToolAnswers, SkipFourAndSixAndStopOnOthers) {
  const AnswerCase& c = GetParam();
  open_with(tool_items());
  std::vector<sim::Answer> answers;
  for (uint16_t s : c.statuses)
    answers.push_back(s == 0 ? sim::Answer::ok() : sim::Answer::fail(s, {3, 0, 1, 0}));
  server->script(189, answers);
  kv_punch_tool t{};
  t.mask = 0x23;
  int16_t count = 1;
  EXPECT_EQ(cnc_wrtooldata(handle, 1, &count, &t), c.result);
  EXPECT_EQ(server->log_of(189).size(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Punch, ToolAnswers,
                         ::testing::Values(AnswerCase{"AllTaken", {0, 0, 0}, 0, 3},
                                           AnswerCase{"LastRefusedWithOneTaken", {0, 6, 6}, 0, 3},
                                           AnswerCase{"FourCountsAsSix", {4, 0, 4}, 0, 3},
                                           AnswerCase{"NoneTaken", {6, 4, 6}, 6, 3},
                                           AnswerCase{"OtherStops", {0, 3, 0}, 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolData, TheCnCsDetailIsRenumberedForTheCaller) {
  std::vector<ItemSpec> items = tool_items();
  items[4].size = 2;  // kind 4 sends 4 bytes; the CNC's element cannot hold 70000
  open_with(items);
  kv_punch_tool t{};
  t.mask = 1u << 3;
  t.item4 = 70000;
  int16_t count = 1;
  EXPECT_EQ(cnc_wrtooldata(handle, 2, &count, &t), 5);
  EXPECT_EQ(detail().number, 4);  // the caller's bit 3 + 1, not the CNC's kind 4 + 1
  EXPECT_EQ(detail().data, 2);
}

TEST_F(ToolData, InfoReportsCountsAndWidths) {
  base = sim::build_item_table(cnc, 1, 241, tool_items());
  sim::build_item_table(cnc, 1, 242,
                        {ItemSpec{2, 4, {}}, ItemSpec{4, 4, {}}, ItemSpec{2, 4, {}},
                         ItemSpec{12, 4, {}},  // not the 13-byte compound
                         ItemSpec{4, 4, {}}, ItemSpec{1, 4, {}}});
  sim::build_item_table(cnc, 1, 243, {ItemSpec{}, ItemSpec{4, 3, {}}});
  open_punch();
  kv_punch_tool_info info;
  std::memset(&info, 0x5a, sizeof info);
  ASSERT_EQ(cnc_rdtoolinfo(handle, &info), 0);
  EXPECT_EQ(info.tools, 10);
  EXPECT_EQ(info.multi_tools, 4);
  EXPECT_EQ(info.magazines, 0);
  const std::vector<int16_t> tool(info.tool_widths, info.tool_widths + 13);
  EXPECT_EQ(tool, (std::vector<int16_t>{2, 4, 4, 4, 2, 2, 2, 4, 4, 1, 4, 4, 4}));
  EXPECT_EQ(info.tool_widths[13], 0x5a5a);  // not written
  const std::vector<int16_t> multi(info.multi_tool_widths, info.multi_tool_widths + 9);
  EXPECT_EQ(multi, (std::vector<int16_t>{2, 4, 4, 1, 2, 0, 0, 0, 0}));
  for (int16_t w : info.magazine_widths) EXPECT_EQ(w, 0);
}

struct PrologueCase {
  const char* name;
  uint16_t machine_type;
  bool table;
  int16_t result;
};

class ToolPrologue : public ToolData, public ::testing::WithParamInterface<PrologueCase> {};

TEST_P(ToolPrologue, ChecksTheMachineAndTheTable) {
  const PrologueCase& c = GetParam();
  cnc.path(1).info().machine_type = c.machine_type;
  if (c.table) sim::build_item_table(cnc, 1, 241, tool_items());
  open_punch();
  kv_punch_tool t{};
  kv_punch_tool_info info{};
  int16_t count = 1;
  EXPECT_EQ(cnc_rdtooldata(handle, 1, &count, &t), c.result);
  EXPECT_EQ(cnc_wrtooldata(handle, 1, &count, &t), c.result);
  EXPECT_EQ(cnc_rdtoolinfo(handle, &info), c.result);
}

INSTANTIATE_TEST_SUITE_P(Punch, ToolPrologue,
                         ::testing::Values(PrologueCase{"NotAPunchPress", sim::two_chars(" M"),
                                                        true, 1},
                                           PrologueCase{"NoTable", sim::two_chars(" P"), false, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
