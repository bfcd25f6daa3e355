// Modal data and G codes: the raw modal items, the G-code names by series and G-code system,
// the commanded address values, and the multi-piece counter.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/program_state_data.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

// ----- G-code names by series -----

struct NameCase {
  const char* name;
  bool lathe;
  std::function<void(StateTest&)> arrange;  // parameters
  uint16_t group;
  uint8_t code;
  const char* expected;
};

class GcodeNames : public StateTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(GcodeNames, NameTheGroupCodeOfTheSeriesAndSystem) {
  const NameCase& c = GetParam();
  if (c.lathe) cnc = CncImage::lathe();
  c.arrange(*this);
  sim::ModalArea(cnc).group(c.group, c.code);
  open();
  kv_gcode entry;
  std::memset(&entry, 0xee, sizeof entry);
  int16_t count = 1;
  ASSERT_EQ(cnc_rdgcode(h, static_cast<int16_t>(c.group), 1, &count, &entry), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(entry.group, c.group);
  EXPECT_EQ(entry.flag, 0x80);
  EXPECT_STREQ(entry.name, c.expected);
  // Only the name and its NUL are written.
  const size_t used = std::strlen(c.expected) + 1;
  if (used < sizeof entry.name) {
    EXPECT_EQ(static_cast<uint8_t>(entry.name[used]), 0xee);
  }
}

auto no_params = [](StateTest&) {};
auto system_bits = [](uint8_t bits) {
  return [bits](StateTest& t) {
    t.byte_param(9920, 0x40);
    t.byte_param(3401, bits);
  };
};

INSTANTIATE_TEST_SUITE_P(
    Series, GcodeNames,
    ::testing::Values(NameCase{"MillLinear", false, no_params, 0, 1, "G01"},
                      NameCase{"MillPlane", false, no_params, 1, 8, "G18"},
                      NameCase{"MillCycle", false, no_params, 8, 15, "G81.2"},
                      NameCase{"MillCodeBeyondTable", false, no_params, 0, 30, ""},
                      NameCase{"MillGroup12Hidden", false, no_params, 12, 1, ""},
                      NameCase{"MillGroup12Shown", false,
                               [](StateTest& t) { t.byte_param(9922, 0x04); }, 12, 1, "G96"},
                      NameCase{"LatheSystemA", false, no_params, 0, 5, "G75"},
                      NameCase{"TSystemA", true, no_params, 0, 5, "G90"},
                      NameCase{"TSystemAWithoutSelection", true,
                               [](StateTest& t) { t.byte_param(3401, 0x40); }, 0, 5, "G90"},
                      NameCase{"TSystemB", true, system_bits(0x40), 0, 5, "G77"},
                      NameCase{"TSystemBFeed", true, system_bits(0x40), 4, 1, "G95"},
                      NameCase{"TSystemC", true, system_bits(0x80), 0, 5, "G20"},
                      NameCase{"TSystemCUnits", true, system_bits(0x80), 5, 0, "G70"},
                      NameCase{"TSystemThreeIsA", true, system_bits(0xc0), 0, 5, "G90"},
                      NameCase{"TGroup9Code96", true, system_bits(0x40), 9, 96, "G86"},
                      NameCase{"TGroup12Never", true, no_params, 12, 1, ""},
                      NameCase{"TCodeBeyondTable", true, no_params, 0, 26, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- cnc_modal -----

TEST_F(StateTest, ModalAllGroupsLeavesTheBytesBeforeTheExtendedGroups) {
  sim::ModalArea(cnc).group(0, 1).group(20, 1, false).group(22, 5).extended({3, 4}, 0x2);
  open();
  kv_modal m;
  std::memset(&m, 0xcc, sizeof m);
  ASSERT_EQ(cnc_modal(h, -1, 0, &m), 0);
  EXPECT_EQ(m.type, -1);
  EXPECT_EQ(m.block, 0);
  EXPECT_EQ(m.data.codes[0], 0x81);
  EXPECT_EQ(m.data.codes[20], 0x01);
  for (int i = 21; i <= 30; ++i) EXPECT_EQ(m.data.codes[i], 0xcc) << i;
  EXPECT_EQ(m.data.codes[31], 0x03);
  EXPECT_EQ(m.data.codes[32], 0x84);
  EXPECT_EQ(m.data.codes[33], 0xcc);
  // Group 22 keeps only its commanded bit.
  ASSERT_EQ(cnc_modal(h, 22, 0, &m), 0);
  EXPECT_EQ(m.data.code, 0x80);
}

TEST_F(StateTest, ModalExtendedCountIsCutToTheGroupsTheItemsName) {
  sim::ModalArea(cnc).extended({1, 2, 3, 4, 5, 6, 7, 8}, 0);
  open();
  kv_modal m;
  std::memset(&m, 0xcc, sizeof m);
  ASSERT_EQ(cnc_modal(h, -5, 0, &m), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.data.codes[31 + k], k + 1);
  EXPECT_EQ(m.data.codes[35], 0xcc);
  ASSERT_EQ(cnc_modal(h, 34, 0, &m), 0);
  EXPECT_EQ(m.data.code, 4);
  EXPECT_EQ(cnc_modal(h, 35, 0, &m), 3);
}

struct ModalCase {
  const char* name;
  int16_t type;
  int16_t block;
  int16_t result;
};

class ModalRefusals : public StateTest, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(ModalRefusals, AnswerTheCodeAndWriteNothing) {
  const ModalCase& c = GetParam();
  sim::ModalArea modal(cnc);
  open();
  kv_modal m;
  std::memset(&m, 0xcc, sizeof m);
  EXPECT_EQ(cnc_modal(h, c.type, c.block, &m), c.result);
  EXPECT_EQ(m.type, static_cast<int16_t>(0xcccc));
  EXPECT_EQ(m.data.codes[0], 0xcc);
}

INSTANTIATE_TEST_SUITE_P(Items, ModalRefusals,
                         ::testing::Values(ModalCase{"ExtendedWithoutTable", 31, 0, -7},
                                           ModalCase{"GapAfterGroups", 24, 0, 3},
                                           ModalCase{"GapAfterItems", 127, 0, 3},
                                           ModalCase{"NegativeOutsideList", -6, 0, 3},
                                           ModalCase{"BlockBeyond", 1, 3, 4},
                                           ModalCase{"NegativeBlock", 1, -1, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, ModalAddressItemsByMachineLayout) {
  cnc = CncImage::lathe();
  sim::ModalArea(cnc).value_at(140, 243, 7000, 0x80).value_at(4, 209, -3000, 0x80);
  open();
  kv_modal m{};
  ASSERT_EQ(cnc_modal(h, 123, 1, &m), 0);  // Y of the lathe layout
  EXPECT_EQ(m.block, 1);
  EXPECT_EQ(m.data.aux.value, 0);  // block 1 is empty
  ASSERT_EQ(cnc_modal(h, 123, 0, &m), 0);
  EXPECT_EQ(m.data.aux.value, 7000);
  EXPECT_EQ(m.data.aux.flag, 0x80);
  ASSERT_EQ(cnc_modal(h, 124, 0, &m), 0);  // Z
  EXPECT_EQ(m.data.aux.value, -3000);
}

// ----- cnc_rdgcode -----

TEST_F(StateTest, RdgcodeAllGroupsGivesAtMostTwentyFour) {
  sim::ModalArea(cnc).group(0, 1).group(1, 8).group(3, 1);
  open();
  std::vector<kv_gcode> entries(30);
  int16_t count = 30;
  ASSERT_EQ(cnc_rdgcode(h, -1, 1, &count, entries.data()), 0);
  EXPECT_EQ(count, 24);
  EXPECT_STREQ(entries[0].name, "G01");
  EXPECT_STREQ(entries[1].name, "G18");
  EXPECT_STREQ(entries[3].name, "G22");
  EXPECT_EQ(entries[23].group, 23);
  std::vector<kv_gcode> again(30);
  count = 5;
  ASSERT_EQ(cnc_rdgcodem(h, -1, 1, &count, again.data()), 0);
  EXPECT_EQ(count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(again[i].group, entries[i].group);
    EXPECT_STREQ(again[i].name, entries[i].name);
  }
}

TEST_F(StateTest, RdgcodeOneShotCode) {
  sim::ModalArea(cnc).one_shot(4, false).block(1).one_shot(107);
  open();
  kv_gcode e;
  std::memset(&e, 0xee, sizeof e);
  int16_t count = 3;
  ASSERT_EQ(cnc_rdgcode(h, 100, 1, &count, &e), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(e.group, 300);
  EXPECT_EQ(e.flag, 0);
  EXPECT_EQ(static_cast<uint8_t>(e.name[0]), 0xee);
  count = 1;
  ASSERT_EQ(cnc_rdgcode(h, -2, 2, &count, &e), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(e.group, -4);
  EXPECT_EQ(e.flag, 0x80);
  EXPECT_STREQ(e.name, "G31.9");
}

TEST_F(StateTest, RdgcodeArgumentChecks) {
  sim::ModalArea modal(cnc);
  open();
  kv_gcode e{};
  int16_t count = 0;
  EXPECT_EQ(cnc_rdgcode(h, 0, 1, &count, &e), 2);
  count = 1;
  EXPECT_EQ(cnc_rdgcode(h, 0, 0, &count, &e), 1);
  EXPECT_EQ(cnc_rdgcode(h, 0, 3, &count, &e), 4);
  EXPECT_EQ(cnc_rdgcode(h, 24, 1, &count, &e), 3);
  EXPECT_EQ(cnc_rdgcode(h, 0, 1, nullptr, &e), 2);
}

// ----- cnc_rdcommand -----

TEST_F(StateTest, RdcommandAxesLeaveTheUncommandedEntries) {
  sim::ModalArea(cnc).axis(0, 1000, 0x80).axis(1, 2000, 0).axis(2, 3000, 0xc0);
  axis_params(1020, {'X', 'Y', 'Z'});
  open();
  std::vector<kv_command> entries(3);
  std::memset(entries.data(), 0xdd, entries.size() * sizeof(kv_command));
  int16_t count = 3;
  ASSERT_EQ(cnc_rdcommand(h, -3, 1, &count, entries.data()), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(entries[0].letter, 'X');
  EXPECT_EQ(entries[0].value, 1000);
  EXPECT_EQ(entries[0].flags, 0x8800);
  EXPECT_EQ(static_cast<uint8_t>(entries[1].letter), 0xdd);
  EXPECT_EQ(entries[2].letter, 'Z');
  EXPECT_EQ(entries[2].flags, 0x8810);  // places given: the axis's input places
  EXPECT_EQ(entries[2].places, 3);
}

TEST_F(StateTest, RdcommandLetters) {
  sim::ModalArea(cnc).value_at(52, 221, 5, 0x80).value_at(80, 228, 8, 0x80);
  open();
  kv_command e{};
  int16_t count = 1;
  EXPECT_EQ(cnc_rdcommand(h, 104, 1, &count, &e), 3);  // E has no item
  EXPECT_EQ(cnc_rdcommand(h, 106, 1, &count, &e), 3);  // G neither
  EXPECT_EQ(cnc_rdcommand(h, 5, 1, &count, &e), 1);
  ASSERT_EQ(cnc_rdcommand(h, 105, 1, &count, &e), 0);  // F
  EXPECT_EQ(count, 1);
  EXPECT_EQ(e.letter, 'F');
  EXPECT_EQ(e.value, 5);
  EXPECT_EQ(e.flags, 0x8840);  // a one-digit F code
  count = 1;
  ASSERT_EQ(cnc_rdcommand(h, 126, 1, &count, &e), 0);  // the second M
  EXPECT_EQ(e.letter, 'M');
  EXPECT_EQ(e.index, 2);
  EXPECT_EQ(e.value, 8);
}

TEST_F(StateTest, RdcommandUsualLettersSkipTheUnusual) {
  sim::ModalArea(cnc).value_at(36, 217, 90, 0x80).value_at(116, 237, 3000, 0x80);
  open();
  std::vector<kv_command> entries(27);
  int16_t count = 27;
  ASSERT_EQ(cnc_rdcommand(h, -1, 1, &count, entries.data()), 0);
  std::string letters;
  for (int i = 0; i < count; ++i) letters += entries[i].letter;
  EXPECT_EQ(letters, "DFHLMSTNOMM");  // no B without 9927, no blank, no R to K, no U to Z
  EXPECT_EQ(entries[5].value, 3000);
  EXPECT_EQ(entries[5].flags, 0x8800);
  EXPECT_EQ(entries[0].flags, 0x0800);
}

// ----- cnc_rdmultipieceno -----

TEST_F(StateTest, MultipieceNumberNeedsItsTable) {
  cnc.path(1).table(444, {0x2a, 0, 0, 0});
  open();
  int32_t n = 0;
  ASSERT_EQ(cnc_rdmultipieceno(h, &n), 0);
  EXPECT_EQ(n, 42);
}

TEST_F(StateTest, MultipieceNumberWithoutTable) {
  cnc.path(1).absent(444);
  open();
  int32_t n = 7;
  EXPECT_EQ(cnc_rdmultipieceno(h, &n), 6);
  directory_count_now(400);
  EXPECT_EQ(cnc_rdmultipieceno(h, &n), -7);
  EXPECT_EQ(n, 7);
}

}  // namespace
}  // namespace kelvo::state::test
