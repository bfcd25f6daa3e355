// The alarm list of every alarm type: the bits and bytes of the type's tables, and the first
// words and numbers the list gets from them.
#include <vector>

#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {
namespace {

// Tables are laid as raw bytes, with words low byte first: 0xb8, 0x0b in table 67 is 3000.
struct table_bytes {
  uint16_t table;
  std::vector<uint8_t> bytes;
};

struct type_case {
  const char* name;
  int16_t type;
  // Bit n stands for alarm type n, so type 3 goes with 0x0008. Type 15 is listed with no bit set
  // at all.
  uint16_t status;
  std::vector<table_bytes> tables;
  // In the order the list gives them, which need not be by number: 0x1f in table 59 gives 700,
  // 702, 703, 704 and then 701. Where an alarm has axes the first word is their mask, 5 for axes 1
  // and 3.
  std::vector<alarm_entry> expected;
  int16_t result = 0;
  // With this bit set the type 6 and type 8 cases list nothing although their tables have bits
  // set, while the coded type 9 cases still list alarms.
  uint16_t option_flags = 0;  // bit 1: extended alarm numbering
  // Wider than a byte so that -1 can mean absent while 0 stays a value: type 9 answers 3 without
  // the diagnosis but lists its alarms when it is 0.
  int32_t diag_400 = -1;      // the value byte of diagnosis 400; -1: none
  // Table 345 with 0x01, 0x02 gives 508 and 509 on the mill and nothing on the lathe.
  bool machining_center = true;
};

class AlarmTypes : public AlarmTest, public ::testing::WithParamInterface<type_case> {};

TEST_P(AlarmTypes, ListTheAlarmsOfTheirTables) {
  const type_case& c = GetParam();
  // Replacing the image has to come first, or it would undo the option flags set in it below.
  if (!c.machining_center) cnc = sim::CncImage::lathe();
  alarms.status(c.status);
  for (const table_bytes& t : c.tables) alarms.table(t.table, t.bytes);
  cnc.path(1).info().option_flags = c.option_flags;
  if (c.diag_400 >= 0) diags.push_back({.number = 400, .type = 1, .values = {c.diag_400}});
  // This builds the alarm and diagnosis tables and installs the image, so whatever a case lays
  // must be laid by now.
  open();
  uint8_t buffer[512];
  std::memset(buffer, 0xee, sizeof buffer);
  EXPECT_EQ(cnc_rdalminfo(handle, 0, c.type, sizeof buffer, buffer), c.result);
  // Results 3 and -7 do not return here. They go on to the checks below, where their empty lists
  // require an end mark at the very start of the buffer.
  if (c.result == 4) {  // refused before anything is written
    EXPECT_EQ(word_at(buffer, 0), 0xeeee);
    return;
  }
  EXPECT_EQ(entries_of(buffer), c.expected);
  // Reading the list also stops after 64 records, so the mark behind the last one is checked by
  // itself.
  EXPECT_EQ(word_at(buffer, 4 * c.expected.size()), 0xffff);
}

// With each status bit set, the refusal of type 14 cannot come from a clear bit.
const uint16_t all = 0xffff;
const std::vector<uint8_t> zeros8(8, 0);
// A transposed table's bytes, 8 x `groups` long.
std::vector<uint8_t> t8(std::vector<uint8_t> bytes, size_t groups = 1) {
  // In table 499 the byte gives the axis and the bit the alarm: 0x80 in byte 1 is axis mask 2 with
  // 655. Short lists are filled up with zeros, 18 bytes to 32 for 4 groups.
  bytes.resize(8 * groups, 0);
  return bytes;
}

// Table 56 gives type 3 its number, such as 85, but 0xff sends the reader to the word in table 67,
// where 1 becomes 2501 and 3000 stays 3000. Type 11 stops at the word 0xffff, so the 1 behind it
// is not listed. In type 15 the bits of table 263 pick words of table 264: 0x09 picks the first
// and the fourth. For type 9, codes 5 and 12 become 7105 and 7212 with diagnosis 400 at 0, and
// 9005 and 9012 with masks 1 and 2 when it is 0x80.
INSTANTIATE_TEST_SUITE_P(
    All, AlarmTypes,
    ::testing::Values(
        type_case{"type0", 0, 0x0001, {}, {{0, 100}}},
        type_case{"type0_bit_clear", 0, 0xfffe, {}, {}},
        type_case{"type1", 1, 0x0002, {}, {{0, 0}}}, type_case{"type2", 2, 0x0004, {}, {{0, 101}}},
        type_case{"type3_byte", 3, 0x0008, {{56, {85}}}, {{0, 85}}},
        type_case{"type3_word", 3, 0x0008, {{56, {0xff}}, {67, {0x01, 0x00}}}, {{0, 2501}}},
        type_case{
            "type3_word_from_3000", 3, 0x0008, {{56, {0xff}}, {67, {0xb8, 0x0b}}}, {{0, 3000}}},
        type_case{"type3_none", 3, 0x0008, {{56, {100}}}, {}},
        type_case{"type4_axes_1_and_3",
                  4,
                  0x0010,
                  {{57, {0x05, 0, 0, 0}}, {58, {0, 0, 0, 0}}},
                  {{5, 500}}},
        type_case{"type4_table97",
                  4,
                  0x0010,
                  {{57, {0x01, 0x02, 0x04, 0}}, {58, {0x01, 0, 0x02, 0}}, {97, {0x02}}},
                  {{1, 508}, {2, 509}, {4, 502}, {2, 504}, {1, 506}}},
        type_case{"type4_table455",
                  4,
                  0x0010,
                  {{57, {0x01, 0, 0, 0}}, {58, zeros8}, {455, {0x01}}},
                  {{1, 514}}},
        type_case{"type4_345_338",
                  4,
                  0x0010,
                  {{57, zeros8}, {58, zeros8}, {345, {0x01, 0x02}}, {338, {0, 0x04}}},
                  {{1, 508}, {2, 509}, {4, 511}}},
        type_case{"type4_345_lathe",
                  4,
                  0x0010,
                  {{57, zeros8}, {58, zeros8}, {345, {0x01, 0x02}}},
                  {},
                  0,
                  0,
                  -1,
                  false},
        type_case{"type4_groups",
                  4,
                  0x0010,
                  {{57, zeros8},
                   {58, zeros8},
                   {325, {0x02}},
                   {326, {0x01, 0x05}},
                   {327, {0, 0, 0, 0, 0, 0, 0x10, 0x02, 0x20, 0x02, 0x30, 0x02}}},
                  {{0, 0x210}, {0, 0x211}, {0, 0x230}}},
        type_case{
            "type5", 5, 0x0020, {{59, {0x1f}}}, {{0, 700}, {0, 702}, {0, 703}, {0, 704}, {0, 701}}},
        type_case{"type6_status_bits",
                  6,
                  0x0040,
                  {{60, {0x3f}}, {61, {0x01, 0x02, 0x04}}, {62, zeros8}},
                  {{1, 400}, {2, 401}, {0, 402}, {0, 403}, {4, 404}, {0, 405}}},
        type_case{"type6_table62",
                  6,
                  0x0040,
                  {{60, {0}}, {62, {0x01, 0x01, 0, 0, 0, 0, 0, 0}}},
                  {{3, 411}}},
        type_case{"type6_extended",
                  6,
                  0x0040,
                  {{60, {0x01}}, {61, {0x01}}, {62, t8({0x48})}},
                  {},
                  0,
                  0x0002},
        type_case{"type6_tables",
                  6,
                  0x0040,
                  {{60, {0}},
                   {62, zeros8},
                   {399, {0x03}},
                   {398, {0x04}},
                   {395, t8({0x40})},
                   {394, t8({0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01}, 4)},
                   {499, t8({0, 0x80})}},
                  {{0, 407}, {4, 409}, {1, 428}, {0, 479}, {0, 486}, {2, 655}}},
        type_case{
            "type8",
            8,
            0x0100,
            {{65, t8({0x20})}, {64, t8({0x09, 0, 0x80})}, {63, t8({0, 0x01})}, {296, t8({0x10})}},
            {{1, 300}, {1, 350}, {1, 360}, {4, 364}, {2, 301}, {1, 369}}},
        type_case{"type8_extended",
                  8,
                  0x0100,
                  {{65, zeros8}, {64, t8({0x03})}, {63, zeros8}},
                  {},
                  0,
                  0x0002},
        type_case{"type9",
                  9,
                  0x0200,
                  {{66, {0x01, 0x82}}, {344, {0x02, 0}}},
                  {{0, 749}, {0, 761}, {0, 767}, {0, 770}},
                  0,
                  0,
                  0},
        type_case{"type9_coded",
                  9,
                  0x0200,
                  {{66, {0x04, 0x02}}, {361, {0, 0}}, {183, {5}}, {184, {12}}},
                  {{0, 7105}, {0, 7212}},
                  0,
                  0x0002,
                  0},
        type_case{"type9_coded_b7",
                  9,
                  0x0200,
                  {{66, {0x04, 0x03}},
                   {344, {0x04, 0x03}},
                   {361, {0, 0}},
                   {183, {5}},
                   {184, {12}},
                   {185, {7}},
                   {186, {9}}},
                  {{1, 9005}, {2, 9012}, {4, 9007}, {8, 9009}},
                  0,
                  0x0002,
                  0x80},
        type_case{"type9_no_diag", 9, 0x0200, {{66, {0x01, 0}}}, {}, 3},
        type_case{"type10", 10, 0x0400, {{68, {0x34, 0x12}}}, {{0, 0x1234}}},
        type_case{"type10_none", 10, 0x0400, {{68, {0xff, 0xff}}}, {}},
        type_case{"type11",
                  11,
                  0x0800,
                  {{245, {0x34, 0x12, 0, 0, 0xff, 0xff, 1, 0}}},
                  {{0, 4660}, {0, 0}}},
        type_case{"type11_missing", 11, 0x0800, {}, {}, -7},
        type_case{"type13", 13, 0x2000, {{262, {0x23}}}, {{0, 741}, {0, 742}, {0, 740}}},
        type_case{"type13_missing", 13, 0x2000, {}, {}, -7},
        type_case{"type15",
                  15,
                  0x0000,
                  {{263, {0x09}}, {264, {1, 0, 2, 0, 3, 0, 4, 0}}},
                  {{0, 1}, {0, 4}}},
        // The record whose number table is missing is left out.
        type_case{"type15_missing_numbers", 15, 0x0000, {{263, {0x01}}}, {}, -7},
        type_case{"type14_no_reader", 14, all, {}, {}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::state::test
