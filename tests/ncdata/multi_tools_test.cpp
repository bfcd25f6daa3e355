// Multi-tool and magazine data: entry offsets in the requests, the caller's detail numbering,
// the kinds that need the size switch, the magazine's kind order and its configuration words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kelvo32.h"
#include "tests/ncdata/punch_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using sim::ItemSpec;

// Table 242 of the simulated CNC: six items of four entries, where a value's place in its list is
// its entry, so item 0 of entry 2 is 202. Item 3 differs: its 13 bytes are one signed byte and
// three 4-byte values, so -3, 7, 8 and 9 together make up entry 1.
std::vector<ItemSpec> multi_items() {
  return {{.size = 2, .entries = 4, .values = {201, 202}},
          {.size = 4, .entries = 4, .values = {1, 2}},
          {.size = 2, .entries = 4, .values = {90, -90}},
          {.size = 13, .entries = 4, .values = {-3, 7, 8, 9}},
          {.size = 4, .entries = 4, .values = {6000}},
          {.size = 2, .entries = 4, .values = {12}}};
}

// Table 243, with three entries to an item. The item sizes 4, 4, 2, 4 and 1 are the request
// lengths the write test expects, there in the order of the kinds.
std::vector<ItemSpec> magazine_items() {
  return {{.size = 4, .entries = 3, .values = {1, 2, 3}},
          {.size = 4, .entries = 3, .values = {101, 102, 103}},
          {.size = 2, .entries = 3, .values = {-1}},
          {.size = 4, .entries = 3, .values = {90000}},
          {.size = 1, .entries = 3, .values = {2}}};
}

class MultiTools : public PunchTest {
 protected:
  // The switch in word 0xf2 decides the offset added to a multi-tool entry and whether its kind 7
  // can be written. A magazine_word of 0 makes the magazine calls answer 6.
  void open_with(bool size_switch, uint16_t magazine_word = 1) {
    sim::build_item_table(cnc, 1, 242, multi_items());
    sim::build_item_table(cnc, 1, 243, magazine_items());
    cnc.path(1).config_word(0xf2, size_switch ? 1 : 0).config_word(0xee, 1);
    cnc.path(1).config_word(0xf0, magazine_word);
    open_punch();
  }
};

TEST_F(MultiTools, ReadsTheFieldsWithTheirSigns) {
  open_with(true);
  kv_multi_tool m[4] = {};
  // Five entries are asked for but the table has four, so count comes back as 4.
  int16_t count = 5;
  ASSERT_EQ(cnc_rdmultitldt(handle, 1, &count, m), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(m[0].mask, 0x1ff);
  EXPECT_EQ(m[0].item0, 201);
  EXPECT_EQ(m[1].item2, -90);
  EXPECT_EQ(m[0].item3_byte, -3);
  EXPECT_EQ(m[0].item3[2], 9);
  EXPECT_EQ(m[0].item4, 6000);
  EXPECT_EQ(m[0].item5, 12);
}

struct OffsetCase {
  const char* name;
  bool size_switch;
  uint16_t entry_word;
};

class MultiOffsets : public MultiTools, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(MultiOffsets, EntriesGoWithTheFamilysOffsetAndComeBackWithout) {
  const OffsetCase& c = GetParam();
  open_with(c.size_switch);
  // The CNC refuses the write and names the entry by its own number, low byte first: 5001 is
  // 0x1389 and goes as 0x89, 0x13. The export has to take the offset off again, 5001 - 5000 or 201
  // - 200, to answer entry 1.
  server->answer(189, sim::Answer::fail(5, {2, 0, static_cast<uint8_t>(c.entry_word & 0xff),
                                            static_cast<uint8_t>(c.entry_word >> 8)}));
  kv_multi_tool m{};
  m.mask = 1u << 2;  // kind 1
  int16_t count = 1;
  EXPECT_EQ(cnc_wrmultitldt(handle, 1, &count, &m), 5);
  const auto log = server->log_of(189);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], c.entry_word);
  EXPECT_EQ(log[0].arguments[2], c.entry_word);
  EXPECT_EQ(log[0].arguments[1], 1);
  EXPECT_EQ(detail().number, 3);  // the caller's mask bit 2 + 1
  EXPECT_EQ(detail().data, 1);
}

INSTANTIATE_TEST_SUITE_P(Punch, MultiOffsets,
                         ::testing::Values(OffsetCase{"SwitchOn", true, 5001},
                                           OffsetCase{"SwitchOff", false, 201}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiTools, KindsNeedingTheSwitchFailAloneAndTheByteGoesAsAWord) {
  open_with(false);
  kv_multi_tool m{};
  m.mask = (1u << 1) | (1u << 5);  // kind 7 (switch only) and kind 3 (the byte)
  // 0xf0 is -16 as a signed byte. Widened with its sign it is the word 0xfff0; without the sign it
  // would go out as 0x00f0.
  m.item3_byte = static_cast<int8_t>(0xf0);
  int16_t count = 1;
  // Leaving out kind 7 does not fail the call: it answers 0, and the single request logged is the
  // one for kind 3.
  EXPECT_EQ(cnc_wrmultitldt(handle, 2, &count, &m), 0);
  const auto log = server->log_of(189);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[1], 3);
  EXPECT_EQ(log[0].length, 2);
  EXPECT_EQ(log[0].data_word(0), 0xfff0);
  kv_multi_tool back{};
  ASSERT_EQ(cnc_rdmultitldt(handle, 2, &count, &back), 0);
  EXPECT_EQ(back.item3_byte, -16);
}

TEST_F(MultiTools, ARangeCheckOnATwoByteItemNamesTheCallersEntry) {
  open_with(true);
  kv_multi_tool m[2] = {};
  // The call starts at entry 2, so m[1] is entry 3, the number expected in the detail. Both masks
  // are zero, yet item 5 is still checked. -40000 is below the 16-bit minimum of -32768, and the
  // call fails before any request goes out.
  m[1].item5 = -40000;  // kind 8, item 5 of two bytes
  int16_t count = 2;
  EXPECT_EQ(cnc_wrmultitldt(handle, 2, &count, m), 5);
  EXPECT_EQ(detail().number, 4);
  EXPECT_EQ(detail().data, 3);
  EXPECT_TRUE(server->log_of(189).empty());
}

// The fields are set in the order they are sent: items 0, 3, 4, 1 and 2 go as kinds 0, 7, 8, 1 and
// 6. Kind 7 goes out here with the size switch off, unlike that of a multi-tool.
TEST_F(MultiTools, TheMagazineSendsItsKindsInItsOwnOrder) {
  open_with(false);
  kv_magazine_tool g{};
  g.mask = 0x1f;
  g.item0 = 9;
  g.item3 = 180000;
  g.item4 = 3;
  g.item1 = 777;
  g.item2 = -5;
  int16_t count = 1;
  ASSERT_EQ(cnc_wrmtapdata(handle, 2, &count, &g), 0);
  std::vector<uint16_t> kinds, sizes;
  for (const auto& r : server->log_of(189)) {
    // Entry 2 with the magazine's own offset of 400.
    EXPECT_EQ(r.arguments[0], 402);
    kinds.push_back(r.arguments[1]);
    sizes.push_back(r.length);
  }
  EXPECT_EQ(kinds, (std::vector<uint16_t>{0, 7, 8, 1, 6}));
  EXPECT_EQ(sizes, (std::vector<uint16_t>{4, 4, 1, 4, 2}));
  kv_magazine_tool back{};
  ASSERT_EQ(cnc_rdmtapdata(handle, 2, &count, &back), 0);
  EXPECT_EQ(back.mask, 0x1f);
  EXPECT_EQ(back.item1, 777);
  EXPECT_EQ(back.item2, -5);
  EXPECT_EQ(back.item4, 3);
}

TEST_F(MultiTools, TheMagazineNeedsItsConfigurationWords) {
  // The tables and the other configuration words are set as usual, so the 6 comes from word 0xf0
  // being 0.
  open_with(true, 0);
  kv_magazine_tool g{};
  int16_t count = 1;
  EXPECT_EQ(cnc_rdmtapdata(handle, 1, &count, &g), 6);
  EXPECT_EQ(cnc_wrmtapdata(handle, 1, &count, &g), 6);
}

}  // namespace
}  // namespace kelvo::ncdata::test
