// PM items: names decoded from the CNC's one-byte codes (with the hexadecimal escape for
// double-byte characters) and encoded for the writes, the number range, the field checks of the
// item writes and the detail words they leave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rings.h"
#include "kelvo32.h"
#include "sim/pm_data.h"
#include "sim/pm_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// Exercises the PM item and name calls in both directions: CNC codes in the tables decoded to
// text, and text encoded into requests 769 and 770. Most tests call arrange(), which fills the
// tables, opens the connection and installs the handlers that carry out the writes, so a written
// name can be read back. Tests that need raw bytes or a missing table do these steps themselves.
// When a write is refused with 5, detail() fetches which field and which item were at fault.
const std::vector<uint8_t> tool_codes = {24, 12, 12, 30};          // "TOOL"
// Code 57 switches hexadecimal on and off. The four codes between are the digits 0, 2, 0, 0 of one
// double-byte character.
const std::vector<uint8_t> hiragana_codes = {57, 0, 2, 0, 0, 57};  // CNC code 0x0200
const char* const hiragana = "\x82\x9f";                           // its Shift-JIS character

class PmItemsTest : public NcdataTest {
 protected:
  // Options and tables must be in place before open(); the handlers come last because they take
  // the server and the board's memory. A test that changes the request ring does so before calling
  // this.
  void arrange(const std::vector<sim::PmItemSpec>& items = {},
               const std::vector<sim::PmNameSpec>& machine = {},
               const std::vector<sim::PmNameSpec>& cnc_names = {}) {
    params[1] = {option_on};
    sim::add_pm_tables(cnc.path(1), items, machine, cnc_names);
    cnc.path(1).table(74, {0x41, 0x23});  // CNC code 670: JIS 0x2341, as fixed code 4096 gives
    open();
    sim::install_pm_handlers(*server, board_->node(0));
  }
  // Must be called straight after the failed write. Number tells the field, data the item number.
  kv_detail_error detail() {
    kv_detail_error d{};
    cnc_getdtailerr(handle, &d);
    return d;
  }
};

struct RangeCase {
  int16_t first, count;
  int16_t result, count_out;
};
class PmRanges : public PmItemsTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PmRanges, CountIsCutToTheLastItem) {
  arrange();
  const RangeCase& c = GetParam();
  kv_pm_item items[10];
  kv_pm_name names[10];
  int16_t count = c.count;
  EXPECT_EQ(cnc_rdpm_item(handle, c.first, &count, items), c.result);
  EXPECT_EQ(count, c.count_out);
  // The first call has overwritten count with the number read, so it is set again before the
  // second.
  count = c.count;
  EXPECT_EQ(cnc_rdpm_mcnitem(handle, c.first, &count, names), c.result);
  EXPECT_EQ(count, c.count_out);
}

// Items are numbered 1 to 10. Five from 9 are cut to two, 9 and 10. A first number of 0 or 11
// answers 3 and a count of 0 answers 2, each leaving count as it was.
INSTANTIATE_TEST_SUITE_P(Numbers, PmRanges,
                         ::testing::Values(RangeCase{9, 5, 0, 2}, RangeCase{1, 10, 0, 10},
                                           RangeCase{10, 1, 0, 1}, RangeCase{0, 1, 3, 1},
                                           RangeCase{11, 1, 3, 1}, RangeCase{1, 0, 2, 0}));

TEST_F(PmItemsTest, ItemsDecodeNamesKindsAndSignedValues) {
  arrange(
      {{.number = 1, .kind = 0x41, .codes = tool_codes, .length = 4, .value1 = 1000, .value2 = 500},
       {.number = 2, .kind = 0x82, .codes = {15}, .length = 1, .value1 = 5, .value2 = 0},
       {.number = 3, .kind = 3, .codes = tool_codes, .length = 0, .value1 = 7},
       {.number = 4, .kind = 1, .codes = {15, 70, 16}, .length = 3},
       {.number = 5, .kind = 1, .codes = hiragana_codes, .length = 2}});
  kv_pm_item items[5];
  // A pattern other than zero shows which bytes the call writes and which it leaves.
  std::memset(items, 0xee, sizeof items);
  int16_t count = 5;
  ASSERT_EQ(cnc_rdpm_item(handle, 1, &count, items), 0);
  EXPECT_STREQ(items[0].name, "TOOL");
  EXPECT_EQ(items[0].kind, 1);  // bits 0-5 only
  EXPECT_EQ(items[0].value1, 1000);
  // The kind byte 0x82 holds kind 2 in its low six bits and the sign in bit 7, so the stored 5
  // reads as -5. In 0x41 only bit 6 is set on top of the kind, and its values stay positive.
  EXPECT_EQ(items[1].kind, 2);
  EXPECT_EQ(items[1].value1, -5);  // the sign flag
  EXPECT_EQ(items[1].value2, 0);
  EXPECT_EQ(static_cast<uint8_t>(items[0].name[63]), 0);  // a named item is cleared first
  EXPECT_STREQ(items[2].name, "");  // no name: an empty name, kind and values 0
  EXPECT_EQ(static_cast<uint8_t>(items[2].name[1]), 0xee);  // the rest of the name is left
  EXPECT_EQ(items[2].kind, 0);
  EXPECT_EQ(items[2].value1, 0);
  EXPECT_EQ(items[2].value2, 0);
  EXPECT_STREQ(items[3].name, "X");  // a code of 64 or above ends the name
  // The stated length of 2 does not cut the six codes of the escape short.
  EXPECT_STREQ(items[4].name, hiragana);
  for (const kv_pm_item& i : items) EXPECT_EQ(i.reserved, 0);
}

// Byte 0 of an item record and of a machine name record is not read: an item has its kind at
// byte 1, its codes from byte 2, its length at 53 and its values at 54 and 56; a machine name
// its codes from byte 1 and its length at 52.
TEST_F(PmItemsTest, RecordsAreReadAtTheirOffsets) {
  // Places raw bytes for the second record of each table: item records are 62 bytes apart, machine
  // names 53. Bytes 0xe8 0x03 are 1000 and 0xf4 0x01 are 500, low byte first. Kind byte 0x83 gives
  // kind 3 and turns both values negative. The 0x3f bytes sit next to the fields, so an offset
  // wrong by one would show.
  sim::add_pm_tables(cnc.path(1));
  cnc.path(1)
      .table_bytes(481, 62, {0x3f, 0x83, 24, 12, 12, 30})
      .table_bytes(481, 62 + 52, {0x3f, 4, 0xe8, 0x03, 0xf4, 0x01})
      .table_bytes(482, 53, {0x3f, 23, 33, 31, 30})
      .table_bytes(482, 53 + 51, {0x3f, 4});
  params[1] = {option_on};
  open();
  kv_pm_item item{};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdpm_item(handle, 2, &count, &item), 0);
  EXPECT_STREQ(item.name, "TOOL");
  EXPECT_EQ(item.kind, 3);
  EXPECT_EQ(item.value1, -1000);
  EXPECT_EQ(item.value2, -500);
  kv_pm_name name{};
  ASSERT_EQ(cnc_rdpm_mcnitem(handle, 2, &count, &name), 0);
  EXPECT_STREQ(name.name, "SPDL");
}

TEST_F(PmItemsTest, MachineNameOfLengthZeroLeavesTheElement) {
  arrange({},
          {{.number = 1, .bytes = tool_codes, .length = 4}, {.number = 2, .bytes = tool_codes}});
  kv_pm_name names[2];
  // A machine name of length zero does not touch the caller's element, unlike an item without a
  // name, which gets an empty one. Callers who need an empty string must clear the array
  // themselves.
  std::strcpy(names[0].name, "old");
  std::strcpy(names[1].name, "old");
  int16_t count = 2;
  ASSERT_EQ(cnc_rdpm_mcnitem(handle, 1, &count, names), 0);
  EXPECT_STREQ(names[0].name, "TOOL");
  EXPECT_STREQ(names[1].name, "old");
}

TEST_F(PmItemsTest, CncNamesEndAtTheMarkAndConvertTwoByteCodes) {
  arrange({}, {},
          {{.number = 1, .bytes = {'P', 'M', '1', '!', 'X'}},
           {.number = 2, .bytes = {'A', 0x02, 0x00, 'B', '!'}}});
  kv_pm_name names[2];
  int16_t count = 2;
  // These names hold plain characters and end at "!", so the X behind it is dropped. The bytes
  // 0x02 0x00 form code 0x0200, the same character as in the hexadecimal escape.
  ASSERT_EQ(cnc_rdpm_cncitem(handle, 1, &count, names), 0);
  EXPECT_STREQ(names[0].name, "PM1");
  EXPECT_EQ(std::string(names[1].name), std::string("A") + hiragana + "B");
}

TEST_F(PmItemsTest, TableBeyondTheDirectoryAnswersMinus7) {
  // No PM tables are added here, so the directory does not reach them and the call answers -7. The
  // next test has the directory entry but marks the table absent, which answers 6.
  params[1] = {option_on};
  open();
  kv_pm_item items[1];
  int16_t count = 1;
  EXPECT_EQ(cnc_rdpm_item(handle, 1, &count, items), -7);
}

TEST_F(PmItemsTest, AbsentTableAnswers6) {
  sim::add_pm_tables(cnc.path(1));
  cnc.path(1).absent(481);
  params[1] = {option_on};
  open();
  kv_pm_item items[1];
  int16_t count = 1;
  EXPECT_EQ(cnc_rdpm_item(handle, 1, &count, items), 6);
}

struct NameCase {
  std::string text;
  int16_t result;
  std::vector<uint8_t> codes;  // sent when the result is 0
  // Kept apart from text because a name that is accepted need not read back the same.
  std::string read_back;
};
class PmNameWrites : public PmItemsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PmNameWrites, NamesAreEncodedOrRefused) {
  arrange();
  const NameCase& c = GetParam();
  kv_pm_name names[2]{};
  // The first name is valid in every case and is written before the second is encoded. A refusal
  // of the second therefore leaves one request in the log, and the detail data is 3 + 1 = 4, the
  // number of the name at fault.
  std::strcpy(names[0].name, "M");
  std::strncpy(names[1].name, c.text.c_str(), sizeof names[1].name - 1);
  EXPECT_EQ(cnc_wrpm_mcnitem(handle, 3, 2, names), c.result);
  const auto sent = server->log_of(770);
  if (c.result != 0) {
    ASSERT_EQ(sent.size(), 1u);  // the first name stays written
    const kv_detail_error d = detail();
    EXPECT_EQ(d.number, 1);
    EXPECT_EQ(d.data, 4);
    return;
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].path, 0);  // these requests carry no path number
  EXPECT_EQ(sent[1].arguments[0], 4);
  EXPECT_EQ(sent[1].arguments[1], 1);
  // One length byte and room for 50 codes, which is why the case with 51 letters is refused.
  ASSERT_EQ(sent[1].data.size(), 51u);
  EXPECT_EQ(sent[1].data[0], c.codes.size());
  EXPECT_EQ(std::vector<uint8_t>(sent[1].data.begin() + 1,
                                 sent[1].data.begin() + 1 + static_cast<long>(c.codes.size())),
            c.codes);
  kv_pm_name back[1]{};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdpm_mcnitem(handle, 4, &count, back), 0);
  EXPECT_EQ(std::string(back[0].name), c.read_back);
}

// A double-byte character costs six codes. For "\x82\x60" the word arrange() puts in table 74
// would also match, as code 670, but the fixed range is tried first and gives 4096, sent as the
// digits 1, 0, 0, 0. In "A*B" the star becomes code 57, which opens an escape on reading, so only
// "A" returns.
INSTANTIATE_TEST_SUITE_P(
    Texts, PmNameWrites,
    ::testing::Values(NameCase{"SPDL", 0, {23, 33, 31, 30}, "SPDL"},
                      NameCase{"O;", 0, {12, 39}, "O;"},
                      NameCase{std::string("A") + hiragana + "B",
                               0,
                               {35, 57, 0, 2, 0, 0, 57, 36},
                               std::string("A") + hiragana + "B"},
                      // the fixed ranges are searched before the words of tables 74 and 75
                      NameCase{"\x82\x60", 0, {57, 1, 0, 0, 0, 57}, "\x82\x60"},
                      NameCase{"A*B", 0, {35, 57, 36}, "A"},  // "*" reads back as the switch
                      NameCase{"A!B", 5, {}, ""}, NameCase{"A:B", 5, {}, ""},
                      NameCase{"a", 5, {}, ""}, NameCase{std::string(51, 'X'), 5, {}, ""}));

struct ItemCase {
  // -1 writes the whole item, 1 the name, 2 the kind, 3 value1 and 4 value2. The detail number of
  // a refused field is the same as its selector.
  int16_t selector;
  kv_pm_item item;
  int16_t result, detail;  // detail number when 5
  uint16_t flags;          // sent when 0
};
class PmItemWrites : public PmItemsTest, public ::testing::WithParamInterface<ItemCase> {};

kv_pm_item item(const char* name, int32_t kind, int32_t v1, int32_t v2) {
  kv_pm_item i{};
  std::strcpy(i.name, name);
  i.kind = kind;
  i.value1 = v1;
  i.value2 = v2;
  return i;
}

TEST_P(PmItemWrites, FieldsAreCheckedAndSent) {
  arrange();
  const ItemCase& c = GetParam();
  EXPECT_EQ(cnc_wrpm_item(handle, 2, c.selector, 1, &c.item), c.result);
  const auto sent = server->log_of(769);
  if (c.result == 5) {
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(detail().number, c.detail);
    EXPECT_EQ(detail().data, 2);
  }
  // The unknown selector 7 answers 4 and ends here; no detail is checked for it.
  if (c.result != 0) return;
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, 0);
  EXPECT_EQ(sent[0].arguments[0], 2);
  EXPECT_EQ(sent[0].arguments[1], c.flags);
  EXPECT_EQ(sent[0].data.size(), 56u);
}

// With -1, value2 may not exceed value1: 10 and 20 are refused on field 4, 20 and 10 pass. A
// single selector checks its own field only, so kind 9 goes through with selector 3 although kind
// 5 is refused with selector 2. The flags sent are 15 for the whole item and 2 for value1 alone.
INSTANTIATE_TEST_SUITE_P(Selectors, PmItemWrites,
                         ::testing::Values(ItemCase{3, item("", 0, 70000, 0), 5, 3, 0},
                                           ItemCase{-1, item("T", 1, 10, 20), 5, 4, 0},
                                           ItemCase{2, item("", 5, 0, 0), 5, 2, 0},
                                           ItemCase{4, item("", 0, 0, -1), 5, 4, 0},
                                           ItemCase{1, item("T!", 0, 0, 0), 5, 1, 0},
                                           ItemCase{7, item("", 0, 0, 0), 4, 0, 0},
                                           ItemCase{-1, item("T", 1, 20, 10), 0, 0, 15},
                                           ItemCase{3, item("", 9, 70, 0), 0, 0, 2},
                                           ItemCase{0, item("", 0, 0, 0), 0, 0, 0}));

TEST_F(PmItemsTest, WrittenItemReadsBack) {
  arrange();
  const kv_pm_item w = item("TOOL", 3, 2000, 100);
  ASSERT_EQ(cnc_wrpm_item(handle, 7, -1, 1, &w), 0);
  kv_pm_item r{};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdpm_item(handle, 7, &count, &r), 0);
  EXPECT_STREQ(r.name, "TOOL");
  EXPECT_EQ(r.kind, 3);
  EXPECT_EQ(r.value1, 2000);
  EXPECT_EQ(r.value2, 100);
}

TEST_F(PmItemsTest, CncDetailNumbersAreRenumbered) {
  arrange();
  const kv_pm_item w = item("", 0, 1, 0);
  // The CNC numbers the fields name, value1, value2, kind; the library numbers them name, kind,
  // value1, value2. Inside the loop, cnc is the CNC's detail number and hides the fixture's member
  // of that name.
  for (const auto& [cnc, library] :
       std::vector<std::pair<uint8_t, int16_t>>{{2, 3}, {3, 4}, {4, 2}, {1, 1}}) {
    server->answer(769, sim::Answer::fail(5, {cnc, 0, 9, 0}));
    EXPECT_EQ(cnc_wrpm_item(handle, 6, 3, 1, &w), 5);
    EXPECT_EQ(detail().number, library);
    // The data is the item number passed to the call, 6, and not the 9 in the CNC's answer.
    EXPECT_EQ(detail().data, 6);
  }
  // Status 2 from the CNC reaches the caller as 5 with detail number 1.
  server->answer(769, sim::Answer::fail(2));
  EXPECT_EQ(cnc_wrpm_item(handle, 6, 3, 1, &w), 5);
  EXPECT_EQ(detail().number, 1);
}

// Statuses other than 2 and 5 are the writes' results as the CNC gave them, busy (25) too.
TEST_F(PmItemsTest, OtherCncStatusesPassThrough) {
  arrange();
  const kv_pm_item w = item("", 0, 1, 0);
  kv_pm_name name{};
  std::strcpy(name.name, "M");
  for (int16_t status : {25, 13}) {
    server->answer(769, sim::Answer::fail(status));
    server->answer(770, sim::Answer::fail(status));
    EXPECT_EQ(cnc_wrpm_item(handle, 1, 3, 1, &w), status);
    EXPECT_EQ(cnc_wrpm_mcnitem(handle, 1, 1, &name), status);
  }
}

// A request slot too small for a write's data answers 2 and sends nothing (not a cut request).
TEST_F(PmItemsTest, WritesThatOutgrowTheSlotAreRefused) {
  // Slots of 40 bytes cannot take the 56 data bytes of an item or the 51 of a name. The ring is
  // set before arrange() because that opens the connection.
  cnc.path(1).ring(sim::channel::request, 8, 40);
  arrange();
  const kv_pm_item w = item("TOOL", 3, 2000, 100);
  kv_pm_name name{};
  std::strcpy(name.name, "M");
  EXPECT_EQ(cnc_wrpm_item(handle, 1, -1, 1, &w), 2);
  EXPECT_EQ(cnc_wrpm_mcnitem(handle, 1, 1, &name), 2);
  EXPECT_EQ(server->received(), 0u);
}

}  // namespace
}  // namespace kelvo::ncdata::test
