// System identity and configuration: the records as the CNC's tables and areas give them, the
// fields left as the caller had them, and the codes of missing tables and areas.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/locks.h"
#include "kelvo32.h"
#include "sim/machine_state_data.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

using sim::four_chars;
using sim::two_chars;

// ----- cnc_sysinfo, cnc_rdnspdl -----

TEST_F(StateTest, SysinfoGivesTheSystemRecordAsStored) {
  // The record belongs to the simulated image, so it is filled in before open(). Tests that change
  // the image later have to call install(cnc) for the change to count.
  sim::SystemInfo& info = cnc.path(1).info();
  info.option_flags = 0x0002;
  info.series = four_chars("QD07");
  info.spindles = 2;
  open();
  kv_sysinfo r;
  // The fill is nonzero, so a field the call skipped would show 0xaa bytes instead of passing as
  // an empty value.
  std::memset(&r, 0xaa, sizeof r);
  ASSERT_EQ(cnc_sysinfo(h, &r), 0);
  EXPECT_EQ(r.option_flags, 2);
  EXPECT_EQ(r.max_axes, 8);
  // This test sets only the option flags, the series and the spindle count. The type, machine,
  // version and axis texts are the values the fixture's image starts with.
  EXPECT_EQ(std::string(r.cnc_type, 2), " Q");
  EXPECT_EQ(std::string(r.machine_type, 2), " M");
  EXPECT_EQ(std::string(r.series, 4), "QD07");
  EXPECT_EQ(std::string(r.version, 4), "0012");
  EXPECT_EQ(std::string(r.axes, 2), " 3");
  uint16_t spindles = 0;
  ASSERT_EQ(cnc_rdnspdl(h, &spindles), 0);
  EXPECT_EQ(spindles, 2);
  // A null record pointer is answered with 2, on a handle that has just worked, so the code comes
  // from the argument and not from the connection.
  EXPECT_EQ(cnc_sysinfo(h, nullptr), 2);
}

TEST_F(StateTest, SysinfoOptionFlagsNeedALongEnoughRecord) {
  cnc.path(1).info().option_flags = 0x0002;
  // The flags are stored as 2 just as in the test above, but a record length of 0x1a (26 bytes)
  // makes the call report 0 for them, so the length decides and not the stored value.
  cnc.path(1).info().length = 0x1a;
  open();
  kv_sysinfo r{};
  ASSERT_EQ(cnc_sysinfo(h, &r), 0);
  EXPECT_EQ(r.option_flags, 0);
}

// ----- cnc_statinfo, cnc_statinfo2 -----

struct StatusCase {
  // Becomes the suffix of the generated test's name, so it has to be unique within the suite and
  // made of letters, digits and underscores.
  const char* name;
  // Runs after table 28 is laid and before open(), so a case can add, empty or cut off tables 369
  // and 501 while the image is still being built.
  std::function<void(CncImage&)> arrange;
  uint16_t flag;  // 0xbbbb: left as the caller had it
  uint16_t code;
};

class Status : public StateTest, public ::testing::WithParamInterface<StatusCase> {};

// Checks the longer record field by field, then uses it as the reference for the shorter one.
TEST_P(Status, ReadsTheStatusBytesFlagAndCode) {
  const StatusCase& c = GetParam();
  cnc.path(1).table(28, {1, 2, 3, 4, 5, 6, 7, 8});
  c.arrange(cnc);
  open();
  kv_statinfo2 r;
  // With 0xbb in every byte, a 16-bit field the call leaves alone reads 0xbbbb. That is how the
  // cases tell a flag that was not written from a flag written as 0.
  std::memset(&r, 0xbb, sizeof r);
  ASSERT_EQ(cnc_statinfo2(h, &r), 0);
  EXPECT_EQ(r.reserved, 0xbbbb);
  EXPECT_EQ(r.flag, c.flag);
  // Each status byte is widened to a word of its own: byte 0 (value 1) to status[0], up to byte 6
  // (value 7) to status[6]. The eighth byte of table 28 is not among them.
  for (uint16_t i = 0; i < 7; ++i) EXPECT_EQ(r.status[i], i + 1);
  EXPECT_EQ(r.zero_a[0], 0);
  EXPECT_EQ(r.zero_a[1], 0);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.zero_b, 0);

  kv_statinfo first;
  // The fill has to match the one used for r. The comparison below covers the unwritten bytes too,
  // and these agree only if both records started alike. It also requires the short record to be a
  // byte-for-byte prefix of the long one.
  std::memset(&first, 0xbb, sizeof first);
  ASSERT_EQ(cnc_statinfo(h, &first), 0);
  EXPECT_EQ(0, std::memcmp(&first, &r, sizeof first));
}

// The flag follows bit 0 of table 369: 0xff gives 1 and 0xfe gives 0. An empty or unreachable
// table leaves the caller's value. Table 501 is translated: 1 gives 3, 2 gives 1, 4 gives 2, and 3
// gives 0. 0xf9 counts as 1 because its low three bits are 001. Without a usable table 501 the
// code is written as 0, not left alone.
INSTANTIATE_TEST_SUITE_P(
    Tables, Status,
    ::testing::Values(
        StatusCase{"NoFlagTableNoCodeTable", [](CncImage&) {}, 0xbbbb, 0},
        StatusCase{"FlagBitSet", [](CncImage& c) { c.path(1).table(369, {0xff}); }, 1, 0},
        StatusCase{"FlagBitClear", [](CncImage& c) { c.path(1).table(369, {0xfe}); }, 0, 0},
        StatusCase{"FlagTableEmpty", [](CncImage& c) { c.path(1).entry(369, 0, 0, 0x1000); },
                   0xbbbb, 0},
        StatusCase{"FlagTableBeyondDirectory",
                   [](CncImage& c) {
                     // The table is really there. Cutting the directory to 369 entries makes 368
                     // the highest valid number, so the call has to check the count before it
                     // looks at the entry.
                     c.path(1).table(369, {1});
                     c.path(1).directory_count(369);
                   },
                   0xbbbb, 0},
        StatusCase{"Code1Gives3", [](CncImage& c) { c.path(1).table(501, {0xf9}); }, 0xbbbb, 3},
        StatusCase{"Code2Gives1", [](CncImage& c) { c.path(1).table(501, {2}); }, 0xbbbb, 1},
        StatusCase{"Code4Gives2", [](CncImage& c) { c.path(1).table(501, {4}); }, 0xbbbb, 2},
        StatusCase{"Code3Gives0", [](CncImage& c) { c.path(1).table(501, {3}); }, 0xbbbb, 0},
        StatusCase{"CodeTableEmpty", [](CncImage& c) { c.path(1).entry(501, 0, 0, 0x1000); },
                   0xbbbb, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- cnc_sysconfig, cnc_rdsyssoft -----

// Modules: slot codes, the slot words of the system area and the module tables.
void modules(CncImage& cnc, const std::vector<uint8_t>& codes) {
  // 0xff marks the end of the list, so unused places must hold it and not 0. The copy below has no
  // bounds check: codes may have at most 16 elements.
  std::vector<uint8_t> slots(16, 0xff);
  std::copy(codes.begin(), codes.end(), slots.begin());
  // The IDs are two lists of 32 words, the first at byte 0 and the second at byte 0x40. The texts
  // are 48 bytes for each of 16 slots, with the series at byte 0 and the version at byte 4.
  std::vector<uint8_t> ids(0x80), texts(48 * 16);
  for (uint8_t i = 0; i < 32; ++i) {
    // Each ID carries its own word index, so an expected value shows which word was read: 0x113 is
    // word 0x13 (19) of the first list, and its partner in the second list is 0x213.
    const uint16_t first = uint16_t(0x100 + i), second = uint16_t(0x200 + i);
    std::memcpy(ids.data() + 2 * i, &first, 2);
    std::memcpy(ids.data() + 0x40 + 2 * i, &second, 2);
  }
  for (uint8_t i = 0; i < 16; ++i) {
    // The last character of the text is the top byte of the little-endian word, so adding i << 24
    // counts it up: slot 7 gets "SR07" and "VR07".
    const uint32_t series = four_chars("SR00") + (uint32_t(i) << 24);
    const uint32_t version = four_chars("VR00") + (uint32_t(i) << 24);
    std::memcpy(texts.data() + 48 * i, &series, 4);
    std::memcpy(texts.data() + 48 * i + 4, &version, 4);
  }
  cnc.path(1).table(145, slots).table(140, ids).table(141, texts);
}

// One list of slot codes, the modules found in the system area, and what both calls must make of
// them. The three expected lists may end at different places.
struct ModuleCase {
  const char* name;
  std::vector<uint8_t> codes;                      // listed slot codes
  std::vector<std::pair<uint8_t, uint8_t>> slots;  // (slot, module ID) in the system area
  std::vector<uint8_t> positions;                  // the 16 position bytes
  std::vector<uint16_t> first_ids;                 // of the listed slots, then 0xffff
  int texts;                                       // text entries written
};

class Modules : public StateTest, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(Modules, PositionsIdsAndTextsEndWhereTheirListEnds) {
  const ModuleCase& c = GetParam();
  modules(cnc, c.codes);
  for (auto [slot, id] : c.slots) cnc.module_slot(slot, id, 0);
  // Byte 3680 of table 297 must be nonzero here. With 0 in it cnc_rdsyssoft answers -7 and this
  // test would stop at its ASSERT.
  cnc.path(1).table(297, std::vector<uint8_t>(0x1000)).table_bytes(297, 3680, {1});
  open();
  kv_sysconfig config;
  kv_syssoft soft;
  std::memset(&config, 0xcc, sizeof config);
  std::memset(&soft, 0xcc, sizeof soft);
  ASSERT_EQ(cnc_sysconfig(h, &config), 0);
  ASSERT_EQ(cnc_rdsyssoft(h, &soft), 0);
  // The two records share one layout for this part, so both are checked as raw bytes: positions at
  // 16, first IDs at 32, second IDs at 64, series texts at 96 and version texts at 176, with five
  // bytes to a text.
  for (const auto* r :
       {reinterpret_cast<const uint8_t*>(&config), reinterpret_cast<const uint8_t*>(&soft)}) {
    EXPECT_EQ(std::vector<uint8_t>(r + 16, r + 32), c.positions);
    for (size_t i = 0; i < 16; ++i) {
      uint16_t first, second;
      std::memcpy(&first, r + 32 + 2 * i, 2);
      std::memcpy(&second, r + 64 + 2 * i, 2);
      // Entries past the listed slots are expected as 0xffff in both ID lists. They are written by
      // the call, since the fill would read 0xcccc.
      const uint16_t want = i < c.first_ids.size() ? c.first_ids[i] : 0xffff;
      EXPECT_EQ(first, want) << i;
      EXPECT_EQ(second, want == 0xffff ? 0xffff : want + 0x100) << i;
    }
    for (int i = 0; i < 16; ++i) {
      const char* series = reinterpret_cast<const char*>(r + 96 + 5 * i);
      const char* version = reinterpret_cast<const char*>(r + 176 + 5 * i);
      if (i < c.texts) {
        // The text is chosen by the slot's position, not by its place in the list. In TwoSlots the
        // second entry has position 7, so its series ends in '7' and not in '1'.
        const int position = r[16 + i];
        EXPECT_EQ(std::string(series, 3), "SR0") << i;
        EXPECT_EQ(series[3], '0' + position) << i;
        EXPECT_EQ(std::string(version, 3), "VR0") << i;
      } else {
        EXPECT_EQ(std::string(series, 5), std::string(5, '\0')) << i;
        EXPECT_EQ(std::string(version, 5), std::string(5, '\0')) << i;
      }
    }
  }
}

// A position list is closed by 0xff and then filled with 0. A code with no module in the system
// area, such as 0x35, also gets 0xff, yet the positions and IDs go on past it (0x105, then 0x113).
// The texts stop at the first 0xff, so that case has one text although three slots are listed.
INSTANTIATE_TEST_SUITE_P(
    Lists, Modules,
    ::testing::Values(
        ModuleCase{"EmptyList", {}, {}, {0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0},
        // Slot code 0x83: ID word 0x20 + 6 from the start of the table, i.e. word 19.
        ModuleCase{"TwoSlots",
                   {0x21, 0x83},
                   {{4, 0x21}, {7, 0x83}},
                   {4, 7, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   {0x101, 0x113},
                   2},
        ModuleCase{"UnknownSlotEndsTheTexts",
                   {0x21, 0x35, 0x83},
                   {{4, 0x21}, {7, 0x83}},
                   {4, 0xff, 7, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   {0x101, 0x105, 0x113},
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, SysconfigCopiesTheSmallTablesAndLeavesTheReservedBytes) {
  cnc.path(1).table(146, {1, 2}).table(147, {3, 4}).table(150, {5, 6, 7, 8, 9, 10, 11, 12});
  cnc.path(1).table(151, {21, 22, 23, 24, 25, 26, 27}).table(148, {31, 32, 33, 34, 35, 36});
  std::vector<uint8_t> config(72);
  // The values pass through 0xff back to 0 at index 16, so the table holds bytes with and without
  // the sign bit: byte 0 is 0xf0 and byte 39 is 0x17.
  for (size_t i = 0; i < config.size(); ++i) config[i] = uint8_t(0xf0 + i);
  cnc.path(1).table(142, config);
  open();
  kv_sysconfig r;
  std::memset(&r, 0xcc, sizeof r);
  ASSERT_EQ(cnc_sysconfig(h, &r), 0);
  EXPECT_EQ(r.reserved[0], 0xcc);
  EXPECT_EQ(r.reserved[15], 0xcc);
  EXPECT_EQ(r.reserved2, 0xcc);
  EXPECT_EQ(r.table146[1], 2);
  EXPECT_EQ(r.table147[0], 0xcc) << "one path: not written";
  EXPECT_EQ(r.table150[7], 12);
  EXPECT_EQ(r.table151[6], 27);
  EXPECT_EQ(r.table148[5], 36);
  // Configuration bytes are sign-extended into words: 0xf0 becomes -16.
  EXPECT_EQ(r.module_config[0], int16_t(int8_t(0xf0)));
  EXPECT_EQ(r.module_config[32], int16_t(int8_t(0xf0 + 32)));
  // Words 0 and 32 come from the bytes of the same number, but word 33 comes from byte 39 and word
  // 42 from byte 48, so bytes 33 to 38 are passed over. Byte 39 holds 240 + 39 - 256 = 23.
  EXPECT_EQ(r.module_config[33], int16_t(int8_t(0xf0 + 39)));
  EXPECT_EQ(r.module_config[42], int16_t(int8_t(0xf0 + 48)));
}

TEST_F(StateTest, SysconfigOnTwoPathsWritesTheSecondPathsBytes) {
  // This replaces the whole image, so tables must be added after it or they are lost.
  cnc = CncImage::two_path();
  cnc.path(1).table(147, {3, 4});
  open();
  kv_sysconfig r;
  std::memset(&r, 0xcc, sizeof r);
  ASSERT_EQ(cnc_sysconfig(h, &r), 0);
  // With a second path the same field that stayed 0xcc on a one-path CNC is now filled from table
  // 147.
  EXPECT_EQ(r.table147[0], 3);
  EXPECT_EQ(r.table147[1], 4);
}

// ----- areas the CNC type may not have -----

struct AreaCase {
  // The calls take different record types. Wrapping each in a function that needs just the handle
  // lets one parameterized test run them all.
  const char* name;
  int16_t (*call)(uint16_t h);
};

int16_t call_sysconfig(uint16_t h) {
  kv_sysconfig r;
  return cnc_sysconfig(h, &r);
}
int16_t call_syssoft(uint16_t h) {
  kv_syssoft r;
  return cnc_rdsyssoft(h, &r);
}
int16_t call_syssoft2(uint16_t h) {
  kv_syssoft2 r;
  return cnc_rdsyssoft2(h, &r);
}
int16_t call_model(uint16_t h) {
  uint16_t model = 0xbbbb;
  const int16_t rc = cnc_getcncmodel(h, &model);
  // The wrapper also checks that a refused call leaves the caller's word alone. It uses EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  EXPECT_EQ(model, 0xbbbb);
  return rc;
}

class UnknownArea : public StateTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(UnknownArea, AnswersMinus7WithoutReading) {
  // A CNC type with no fixed area and no table 169: no system or configuration area. The path's
  // own area (table 297) is there, so that the software reader gets as far as the CNC-wide one.
  cnc.path(1).table(297, std::vector<uint8_t>(0x2000)).table_bytes(297, 3680, {1});
  open();
  // The connection is opened on the ordinary image. The type and table 169 change afterwards, and
  // install(cnc) then makes the changed image the one the calls meet.
  cnc.path(1).info().type_code = two_chars("ZZ");
  cnc.path(1).absent(169);
  install(cnc);
  EXPECT_EQ(GetParam().call(h), -7);
}

INSTANTIATE_TEST_SUITE_P(Calls, UnknownArea,
                         ::testing::Values(AreaCase{"Sysconfig", call_sysconfig},
                                           AreaCase{"Syssoft", call_syssoft},
                                           AreaCase{"Syssoft2", call_syssoft2},
                                           AreaCase{"Model", call_model}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, ModelIsTheLowNibbleOfTheSystemAreaByte) {
  // The high nibble is set on purpose: returning the whole byte would give 0xa7 (167) instead of
  // 7.
  cnc.poke8(CncImage::table_space, cnc.system_area() + 0x400, 0xa7);
  open();
  uint16_t model = 0;
  ASSERT_EQ(cnc_getcncmodel(h, &model), 0);
  EXPECT_EQ(model, 7);
}

// ----- cnc_rdsyssoft texts -----

TEST_F(StateTest, SyssoftAnswersMinus7WhenTheCncOffersNoTexts) {
  // The table is present but all zero, so byte 3680 is 0 and the call answers -7. The next test
  // puts 1 there and the same missing table 145 then gives 6, which shows the order of the two
  // checks.
  cnc.path(1).table(297, std::vector<uint8_t>(0x2000));
  open();
  cnc.path(1).absent(145);  // would answer 6 if it were looked at
  install(cnc);
  kv_syssoft r;
  std::memset(&r, 0xcc, sizeof r);
  EXPECT_EQ(cnc_rdsyssoft(h, &r), -7);
  // The fill is still in place, so the refusal comes before the slot codes are written.
  EXPECT_EQ(r.slot_codes[0], 0xcc);
}

TEST_F(StateTest, SyssoftNeedsTheSlotTable) {
  cnc.path(1).table(297, std::vector<uint8_t>(0x2000)).table_bytes(297, 3680, {1});
  open();
  cnc.path(1).absent(145);
  install(cnc);
  kv_syssoft r;
  EXPECT_EQ(cnc_rdsyssoft(h, &r), 6);
}

// Covers how the second text of table 143 is formed. Option flag 0x0002 decides whether the stored
// value is taken as a two-character word or as four characters.
struct VersionFormCase {
  const char* name;
  uint16_t option_flags;
  uint32_t stored;   // the u32 at table 143 + 4
  std::string text;  // the five bytes
};

class VersionForm : public StateTest, public ::testing::WithParamInterface<VersionFormCase> {};

TEST_P(VersionForm, ShowsTheSecondTextOfTable143) {
  const VersionFormCase& c = GetParam();
  cnc.path(1).info().option_flags = c.option_flags;
  std::vector<uint8_t> t143(8);
  const uint32_t series = four_chars("QB01");
  std::memcpy(t143.data(), &series, 4);
  std::memcpy(t143.data() + 4, &c.stored, 4);
  cnc.path(1).table(143, t143);
  cnc.path(1).table(297, std::vector<uint8_t>(0x2000)).table_bytes(297, 3680, {1});
  open();
  kv_syssoft r;
  std::memset(&r, 0xcc, sizeof r);
  ASSERT_EQ(cnc_rdsyssoft(h, &r), 0);
  // The explicit length 5 keeps the closing zero byte in the comparison; a string built from the
  // literal alone would stop before it. The first text is four characters whatever the option
  // flags are.
  EXPECT_EQ(std::string(r.table143_texts[0], 5), std::string("QB01\0", 5));
  EXPECT_EQ(std::string(r.table143_texts[1], 5), c.text);
}

// Without the flag the word is widened to four characters: "A1" gets two zeros in front, while two
// blanks become four blanks. With the flag the four stored characters appear as they are. 0 and
// all ones, 0xffff or 0xffffffff according to the form, give five zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, VersionForm,
    ::testing::Values(VersionFormCase{"Word", 0, two_chars("A1"), std::string("00A1\0", 5)},
                      VersionFormCase{"Blanks", 0, two_chars("  "), std::string("    \0", 5)},
                      VersionFormCase{"ZeroWord", 0, 0, std::string(5, '\0')},
                      VersionFormCase{"AllOnesWord", 0, 0xffff, std::string(5, '\0')},
                      VersionFormCase{"LongText", 2, four_chars("0123"), std::string("0123\0", 5)},
                      VersionFormCase{"LongTextNone", 2, 0xffffffff, std::string(5, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, SyssoftShortTextsHideEmptyValuesButModuleTextsKeepThem) {
  modules(cnc, {0x21});
  cnc.module_slot(4, 0x21, 0);
  std::vector<uint8_t> texts(48 * 16, 0xff);  // the module's series and version: 0xffffffff
  // Must follow modules(), which lays its own table 141 with readable texts.
  cnc.path(1).table(141, texts);
  // The size has to reach past the pointer at 8168; 0x2000 is 8192 bytes, so the long there still
  // fits.
  std::vector<uint8_t> area(0x2000);
  area[3680] = 0xc1;
  area[3681] = 9;
  const uint32_t software = four_chars("QA10"), none = 0xffffffff, pair = four_chars("QE01");
  // Short texts lie four bytes apart from 3684, so "QA10" is software[0] and the all-ones value at
  // 3688 is software[1]. Pairs take eight bytes: 3756 + 8 is the first text of pair 1, and 5576 +
  // 4 is the second text of pair 0.
  std::memcpy(area.data() + 3684, &software, 4);
  std::memcpy(area.data() + 3688, &none, 4);
  std::memcpy(area.data() + 3756 + 8, &pair, 4);
  std::memcpy(area.data() + 5576 + 4, &pair, 4);
  cnc.path(1).table(297, area);
  // The first optional list through the pointer at 8168 (space 0, address + 24).
  const uint32_t list = cnc.alloc(0x100);
  cnc.poke32(CncImage::table_space, list + 24 + 8, four_chars("QF02"));
  // The pointer is stored after table 297 is laid from area, whose bytes at 8168 are still zero.
  cnc.path(1).table_long(297, 8168, list);
  open();
  kv_syssoft2 r;
  std::memset(&r, 0xcc, sizeof r);
  ASSERT_EQ(cnc_rdsyssoft2(h, &r), 0);
  // The module's series keeps its four 0xff bytes, whereas the same value in software[1] below
  // turns into an empty text.
  EXPECT_EQ(std::string(r.soft.series[0], 5), std::string("\xff\xff\xff\xff\0", 5));
  EXPECT_EQ(r.soft.system_code, 9);
  EXPECT_EQ(std::string(r.soft.software[0], 5), std::string("QA10\0", 5));
  EXPECT_EQ(std::string(r.soft.software[1], 5), std::string(5, '\0'));
  EXPECT_EQ(std::string(r.soft.software_pairs[1][0], 5), std::string("QE01\0", 5));
  EXPECT_EQ(std::string(r.first_list[1][0], 5), std::string("QF02\0", 5));
  EXPECT_EQ(std::string(r.first_list[0][0], 5), std::string(5, '\0'));
  EXPECT_EQ(std::string(r.second_list[0][1], 5), std::string("QE01\0", 5));
}

// ----- cnc_rdmdlconfig, cnc_rdmdlconfig2 -----

struct ModuleConfigCase {
  const char* name;
  uint16_t path;
  std::vector<std::pair<int, int>> words;  // (word, table byte) beyond the common words
};

class ModuleConfig : public StateTest, public ::testing::WithParamInterface<ModuleConfigCase> {};

TEST_P(ModuleConfig, SetsThePathsWordsAndTheCommonOnes) {
  const ModuleConfigCase& c = GetParam();
  cnc = CncImage::mill();
  cnc.path(1).info().path_count = 4;
  // Paths 2 to 4 take path 1's information and point their directories at its tables, so they can
  // be opened without an image of their own. The path count is set first so that the copies carry
  // 4 as well.
  for (uint16_t p = 2; p <= 4; ++p) {
    sim::PathRef path = cnc.path(p);
    path.info() = cnc.path(1).info();
    path.info().pmc_flag = '0';
    for (uint16_t n = 0; n < cnc.path(1).directory_count(); ++n) {
      const sim::DirectoryEntry e = cnc.path(1).entry_of(n);
      path.entry(n, e.size, e.space, e.address);
    }
  }
  std::vector<uint8_t> table(72);
  // Each byte is 100 plus its index, so a wrong source byte shows in the result. From index 28 on
  // the value is 128 or more and comes out negative: byte 39 holds 139, which gives -117.
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(100 + i);
  table[10] = 0x80;  // sign-extended
  for (uint16_t p = 1; p <= 4; ++p) cnc.path(p).table(142, table);
  open(c.path);
  kv_mdlconfig r;
  ASSERT_EQ(cnc_rdmdlconfig(h, &r), 0);
  // Words without a source must be -1. The record is not filled beforehand, so the call itself has
  // to write all 92 words for the comparison to hold.
  std::vector<int16_t> want(92, -1);
  // These blocks are the same for every path and fill words 24 to 58 without a gap, though their
  // source bytes do not adjoin. Bytes 57 and 61, for example, are left out and go to word 7 of
  // path 1 and path 2.
  for (int i = 0; i < 6; ++i) want[24 + i] = int8_t(table[9 + i]);
  for (int i = 0; i < 10; ++i) want[30 + i] = int8_t(table[23 + i]);
  for (int i = 0; i < 10; ++i) want[40 + i] = int8_t(table[39 + i]);
  for (int i = 0; i < 3; ++i) {
    want[50 + i] = int8_t(table[54 + i]);
    want[53 + i] = int8_t(table[58 + i]);
    want[56 + i] = int8_t(table[62 + i]);
  }
  for (auto [word, byte] : c.words) want[word] = int8_t(table[byte]);
  EXPECT_EQ(std::vector<int16_t>(r.words, r.words + 92), want);
}

// Path 1 has bytes 0 to 8 and 57 to itself, path 2 bytes 15 to 22 and 61. Words missing from a
// list stay -1, such as word 8 on both and words 3 and 4 on path 2. Path 3 gets only the common
// words.
INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleConfig,
    ::testing::Values(
        ModuleConfigCase{
            "Path1",
            1,
            {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 57}, {9, 7}, {10, 8}}},
        ModuleConfigCase{
            "Path2",
            2,
            {{0, 15}, {1, 16}, {2, 17}, {5, 18}, {6, 19}, {7, 61}, {9, 20}, {10, 21}, {11, 22}}},
        ModuleConfigCase{"Path3", 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, ModuleConfigNeedsItsTable) {
  open();
  cnc.path(1).absent(142);
  install(cnc);
  kv_mdlconfig r;
  EXPECT_EQ(cnc_rdmdlconfig(h, &r), 6);
  // An entry that is absent gives 6. Once the directory has just 142 entries, table 142 is beyond
  // its end and both calls give -7.
  directory_count_now(142);
  EXPECT_EQ(cnc_rdmdlconfig(h, &r), -7);
  // The call takes no buffer length, so the caller has to provide room for KV_MDLCONFIG_MAX bytes
  // whatever size the table has.
  uint8_t raw[KV_MDLCONFIG_MAX];
  EXPECT_EQ(cnc_rdmdlconfig2(h, raw), -7);
}

struct RawConfigCase {
  const char* name;
  uint32_t size;    // the table's size word
  uint32_t copied;  // bytes the call writes
};

class RawConfig : public StateTest, public ::testing::WithParamInterface<RawConfigCase> {};

TEST_P(RawConfig, CopiesTheTableUpToTheStatedMaximum) {
  const RawConfigCase& c = GetParam();
  std::vector<uint8_t> table(c.size);
  // Neighbouring bytes differ by 7, so a copy that starts at the wrong offset does not match.
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 7 + 1);
  cnc.path(1).table(142, table);
  open();
  // The 16 extra bytes catch a write past the maximum, and for the small table the 0xee fill also
  // shows that nothing is written after byte 71.
  std::vector<uint8_t> buffer(KV_MDLCONFIG_MAX + 16, 0xee);
  ASSERT_EQ(cnc_rdmdlconfig2(h, buffer.data()), 0);
  for (size_t i = 0; i < buffer.size(); ++i)
    ASSERT_EQ(buffer[i], i < c.copied ? table[i] : 0xee) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RawConfig,
                         ::testing::Values(RawConfigCase{"Small", 72, 72},
                                           RawConfigCase{"Maximum", KV_MDLCONFIG_MAX,
                                                         KV_MDLCONFIG_MAX},
                                           RawConfigCase{"Larger", 0x1000, KV_MDLCONFIG_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- cnc_rdcncid, cnc_chkversion -----

TEST_F(StateTest, CncIdAsksTheCncOnPath1WhateverPathIsCurrent) {
  cnc = CncImage::two_path();
  // Opening on path 2 sets the current path apart from the path the request must name; on path 1
  // the two could not be told apart.
  open(2);
  uint32_t id[4] = {};
  ASSERT_EQ(cnc_rdcncid(h, id), 0);
  EXPECT_EQ(id[0], 0x11111111u);
  EXPECT_EQ(id[3], 0x44444444u);
  const auto log = server->log_of(772);
  ASSERT_EQ(log.size(), 1u);
  // The request goes through the ring of the current path, 2, while the path it names is 1.
  EXPECT_EQ(log[0].ring_path, 2);
  EXPECT_EQ(log[0].path, 1);
  EXPECT_EQ(log[0].length, 0);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, 0, 0}));
  // A request without data takes 12 bytes in its slot; data adds to that.
  EXPECT_EQ(log[0].slot_length, 12);
}

TEST_F(StateTest, CncIdPassesTheCncsStatusAndRefusesAHeldLock) {
  open();
  server->answer(772, sim::Answer::fail(5));
  uint32_t id[4] = {9, 9, 9, 9};
  // The CNC's own status is returned unchanged and the caller's words are not overwritten.
  EXPECT_EQ(cnc_rdcncid(h, id), 5);
  EXPECT_EQ(id[0], 9u);
  // While the request channel's lock is held, the call gives -6 instead of a CNC status. The lock
  // is handed back below so that it does not outlast the test.
  with_connection(h, [] { return core::take_lock(core::request_channel); });
  EXPECT_EQ(cnc_rdcncid(h, id), -6);
  with_connection(h, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
}

struct VersionCase {
  const char* name;
  // Each case has to call open() itself, because the test body does not. This lets a case change
  // the image before the connection is made or the running CNC after it.
  std::function<void(StateTest&)> arrange;
  int16_t result;
};

class VersionWord : public StateTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionWord, ReadsTheVersionTable) {
  // The bytes are stored low byte first, so 04 03 02 01 reads as 0x01020304.
  cnc.path(1).table(504, {0x04, 0x03, 0x02, 0x01});
  GetParam().arrange(*this);
  uint32_t version = 0;
  EXPECT_EQ(cnc_chkversion(h, &version), GetParam().result);
  // On each failure the caller's 0 must still be there, so a version is delivered only together
  // with result 0.
  EXPECT_EQ(version, GetParam().result == 0 ? 0x01020304u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionWord,
                         ::testing::Values(VersionCase{"Present", [](StateTest& t) { t.open(); },
                                                       0},
                                           VersionCase{"NoOption",
                                                       [](StateTest& t) {
                                                         // Table 504 is still present in this case. Clearing
                                                         // the parameter alone is enough for a 6, the same
                                                         // answer as for a missing table.
                                                         t.byte_param(9968, 0);
                                                         t.open();
                                                       },
                                                       6},
                                           VersionCase{"Absent",
                                                       [](StateTest& t) {
                                                         t.cnc.path(1).absent(504);
                                                         t.open();
                                                       },
                                                       6},
                                           VersionCase{"BeyondDirectory",
                                                       [](StateTest& t) {
                                                         // Here the connection comes first, since
                                                         // directory_count_now changes the CNC that is
                                                         // already running.
                                                         t.open();
                                                         t.directory_count_now(504);
                                                       },
                                                       -7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::state::test
