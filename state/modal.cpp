// Modal data and G codes: cnc_modal, cnc_rdgcode, cnc_rdgcodem, cnc_rdcommand and
// cnc_rdmultipieceno, read live from the CNC's modal area on every call.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/directory.h"
#include "core/fields.h"
#include "core/figures.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "state/common.h"
#include "state/names.h"
#include "state/program_state.h"

namespace kelvo::state {
namespace {

// Reads the CNC's modal blocks and turns them into raw modal records, G-code names or commanded
// values. The other modal readers rest on read_modal_item, reached through read_modal_record,
// which picks bytes out of a block by item number. The G-code and command readers first map the
// caller's type to such an item, read it into a local record through read_block_item, and then
// decode it using the machine type, parameter locations and axis names. Through all of this, bit 7
// of a code or flag byte carries the commanded mark. The multi-piece number is a separate read of
// one table.
static_assert(sizeof(kv_modal_aux) == 8);
static_assert(sizeof(kv_modal) == 220);
static_assert(sizeof(kv_gcode) == 12);
static_assert(sizeof(kv_command) == 12);

using core::table_directory_entry;
using core::two_chars;

constexpr uint16_t modal_table = 23;
// Table 260 holds the group bytes and table 261 their flag words. Both are stepped by the same
// stride word, which is separate from that of the modal table.
constexpr uint16_t extended_table = 260;
constexpr uint16_t extended_flag_table = 261;
constexpr uint16_t multipiece_table = 444;
constexpr uint16_t two_path_table = 314;

constexpr uint32_t block_stride_word = 0x10;
constexpr uint32_t extended_stride_word = 0xf8;
constexpr uint32_t extended_count_word = 0xfc;
// Extended groups 31 to 34: the items that name them, and the bytes of the record they fill.
constexpr uint16_t first_extended = 31;
constexpr uint16_t extended_room = 4;

constexpr uint32_t one_shot_offset = 152;
// Group g has its byte at 154 + 2g, so group 23 lies at 200. The bytes between them are skipped.
constexpr uint32_t groups_offset = 154;
constexpr uint32_t axis_flags_offset = 208;
constexpr uint32_t flag_word_offset = 0xf6;
constexpr uint16_t group_count = 24;
constexpr uint16_t address_items = 27;
constexpr uint16_t axis_items = 8;

// Value and flag offsets of the address items 100 to 126 (machining-centre layout; items 123
// and 124 differ on other machine types).
struct item_place {
  uint8_t value;
  uint8_t flag;
};
constexpr item_place address_places[address_items] = {
    {36, 217},  {44, 219},  {48, 220}, {52, 221},  {56, 222},  {72, 226},  {76, 227},
    {116, 237}, {120, 238}, {40, 218}, {104, 234}, {108, 235}, {32, 216},  {40, 218},
    {60, 223},  {64, 224},  {68, 225}, {96, 232},  {100, 233}, {124, 239}, {128, 240},
    {132, 241}, {0, 208},   {4, 209},  {8, 210},   {80, 228},  {84, 229}};
constexpr item_place lathe_y{140, 243};
constexpr item_place lathe_z{4, 209};
// Indexed like address_places, by item number less 100. The blank at index 2 has no letter, and
// build_commands leaves that item out.
constexpr char command_letters[address_items + 1] = "BD FHLMSTRPQACIJKNOUVWXYZMM";

// One modal block of the current path.
struct modal_block {
  table_directory_entry table;
  uint32_t base;  // the block's address
  uint16_t block;
  uint8_t byte(uint32_t offset) const { return core::read_space_byte(table.space, base + offset); }
  uint32_t u32(uint32_t offset) const { return core::read_space_long(table.space, base + offset); }
  uint32_t flags() const { return u32(flag_word_offset); }
  // Group g from its byte b with its bit of the flag word, read once for all the groups of an
  // item.
  static uint8_t group_of(uint16_t g, uint8_t b, uint32_t flags) {
    // Bit 0 of the flag word belongs to the one-shot code, so group g uses bit g + 1. For group 4
    // with flags 0x20 and byte 1 the result is 0x81.
    if (((flags >> (g + 1)) & 1) != 0) b |= 0x80;
    // Group 22 gives only its mark; its code bits are dropped and read as 0.
    return g == 22 ? static_cast<uint8_t>(b & 0x80) : b;
  }
  uint8_t group(uint16_t g, uint32_t flags) const {
    return group_of(g, byte(groups_offset + 2u * g), flags);
  }
  uint8_t group(uint16_t g) const { return group(g, flags()); }
  uint8_t one_shot() const {
    const uint8_t b = byte(one_shot_offset);
    return (u32(flag_word_offset) & 1) != 0 ? static_cast<uint8_t>(b | 0x80) : b;
  }
};

modal_block modal_block_of(uint16_t block) {
  modal_block m{core::table_entry(modal_table), 0, block};
  // The stride comes from the CNC's configuration, so block 2 begins two strides after the table's
  // address.
  m.base = m.table.address + uint32_t{block} * core::read_config_word(block_stride_word);
  return m;
}

// The extended groups the CNC states, cut to those the items and the record can hold.
uint16_t extended_count() {
  // A CNC that states 6 groups is treated as having 4, which keeps k within items 31 to 34.
  return std::min<uint16_t>(core::read_config_word(extended_count_word), extended_room);
}

// The flag word of the extended groups of a block; 0 when its table lies beyond the directory.
uint32_t extended_flags(uint16_t block) {
  const uint32_t offset = uint32_t{block} * core::read_config_word(extended_stride_word);
  table_directory_entry flags{};
  // Returning 0 here leaves the group codes usable, with none of them marked by the flag word.
  if (core::get_table_entry(extended_flag_table, flags) != 0 || flags.address == 0) return 0;
  return core::read_space_long(flags.space, flags.address + offset);
}

uint8_t extended_group(const table_directory_entry& groups, uint16_t block, uint16_t k,
                       uint32_t flags) {
  const uint32_t offset = uint32_t{block} * core::read_config_word(extended_stride_word);
  uint8_t b = core::read_space_byte(groups.space, groups.address + offset + 2u * k);
  // Extended group k uses bit k, without the shift by one that the ordinary groups have.
  if (((flags >> k) & 1) != 0) b |= 0x80;
  return b;
}

// The F-code kind of the F item (item 103).
uint8_t f_code_kind(const modal_block& m, uint8_t flag, uint32_t value, bool mill_layout) {
  // Groups 0 and 4 are read as raw bytes, because the mark that group() merges into bit 7 would
  // spoil the comparisons with plain codes.
  const uint8_t g0 = m.byte(groups_offset);
  const uint8_t g4 = m.byte(groups_offset + 8);
  const uint8_t t77 = core::read_table77_byte();
  uint8_t c = 0;
  if (!mill_layout) {
    const uint8_t t91 = core::read_table91_byte();
    // On the lathe layout this bit ends the matter with kind 0. Otherwise c starts at 0, 1 or 2,
    // and the table 77 bit overrides the table 91 bit.
    if ((t91 & 8) != 0) return 0;
    if ((t91 & 4) != 0) c = 1;
    if ((t77 & 4) != 0) c = 2;
    const bool one_shot_12 = (m.u32(flag_word_offset) & 1) != 0 && m.byte(one_shot_offset) == 12;
    // Adds 4 for threading and feed per revolution: in the tables below, lathe codes 4, 6 and 9 of
    // group 0 are G32, G92 and G34, and code 1 of group 4 is G99. A start of 1 with G32 active
    // gives 5.
    if (one_shot_12 || g0 == 4 || g0 == 6 || g0 == 9 || g4 == 1) c += 4;
    // The test c < 4 keeps this addition from stacking on the one above, so the result stays
    // within 0 to 6.
    if ((core::read_table90_byte() & 1) != 0 && c < 4) c += 3;
    return c;
  }
  if ((t77 & 4) != 0) c = 2;
  // On the machining-centre layout these codes are G95 and G33. With the table 77 bit set the
  // result is 2 + 2 = 4.
  if (g4 == 1 || g0 == 4) {
    c += 2;
  } else if ((flag & 0x10) == 0) {
    c += ((t77 & 4) != 0 && (core::read_table90_byte() & 4) != 0) ? 2 : 3;
  }
  // Takes back the kind worked out so far for a value of 1 to 65535 whose flag has bits 1 and 2
  // clear. A value of 0 keeps its kind.
  if ((core::read_table91_byte() & 8) != 0 && (flag & 6) == 0 && value >= 1 && value <= 65535)
    c = 0;
  return c;
}

// Lays out one 8-byte entry: value in bytes 0 to 3, flag in 4, extra in 5. Bytes 6 and 7 are not
// written. fill_command reads the same layout back.
void put_aux(uint8_t* data, uint32_t value, uint8_t flag, uint8_t extra) {
  core::put_field(data, 0, value);
  data[4] = flag;
  data[5] = extra;
}

void read_address_item(const modal_block& m, uint16_t index, uint8_t* data) {
  const bool mill = core::get_machine_type() == two_chars(" M");
  item_place place = address_places[index];
  if (!mill && index == 23) place = lathe_y;
  if (!mill && index == 24) place = lathe_z;
  const uint32_t value = m.u32(place.value);
  const uint8_t flag = m.byte(place.flag);
  // Only index 3, the F item, carries a kind in its extra byte. places_for later uses the low
  // three bits of that byte as a number of decimal places.
  put_aux(data, value, flag, index == 3 ? f_code_kind(m, flag, value, mill) : 0);
}

void read_axis_item(const modal_block& m, uint16_t i, uint8_t* data) {
  // Axis 1 takes its value from offset 4 and its flag from 209.
  put_aux(data, m.u32(4u * i), m.byte(axis_flags_offset + i), 0);
}

int16_t read_modal_item(int16_t item, int16_t block, uint8_t* data) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  // The cast turns a negative block into a large number, so one comparison refuses both -1 (65535)
  // and 3.
  if (static_cast<uint16_t>(block) > 2) return KV_ATTRIBUTE;
  const modal_block m = modal_block_of(static_cast<uint16_t>(block));
  if (item == -1 || item == -5) {
    const uint16_t groups = item == -1 ? 21 : group_count;
    const uint32_t flags = m.flags();
    uint8_t bytes[2 * group_count];  // a group's byte at every second one, in one block read
    // The last group needs no byte after it: for 24 groups, 47 bytes are read and group 23 is at
    // index 46.
    core::read_space_block(m.table.space, m.base + groups_offset, bytes, 2u * groups - 1);
    for (uint16_t g = 0; g < groups; ++g) data[g] = modal_block::group_of(g, bytes[2u * g], flags);
    table_directory_entry ext{};
    // Without the extended table the list still succeeds, and data[31] to data[34] keep what the
    // caller had there. The bytes between the last ordinary group and 31 are not written either.
    if (core::get_table_entry(extended_table, ext) == 0 && ext.size != 0) {
      const uint16_t n = extended_count();
      const uint32_t ext_flags = n != 0 ? extended_flags(m.block) : 0;
      for (uint16_t k = 0; k < n; ++k)
        data[first_extended + k] = extended_group(ext, m.block, k, ext_flags);
    }
  } else if (item == -2) {
    // 27 entries of 8 bytes need 216 bytes of data, the largest amount that any item writes.
    for (uint16_t i = 0; i < address_items; ++i) read_address_item(m, i, data + 8u * i);
  } else if (item == -3) {
    for (uint16_t i = 0; i < axis_items; ++i) read_axis_item(m, i, data + 8u * i);
  } else if (item == -4 || item == 300) {
    data[0] = m.one_shot();
  } else if (item >= 0 && item < group_count) {
    data[0] = m.group(static_cast<uint16_t>(item));
  } else if (item >= first_extended && item < first_extended + extended_room) {
    table_directory_entry ext{};
    // A missing table and a group beyond the stated count give different codes: item 33 on a CNC
    // that states 2 groups has k = 2 and returns KV_NUMBER.
    if (core::get_table_entry(extended_table, ext) != 0 || ext.size == 0) return KV_VERSION;
    const auto k = static_cast<uint16_t>(item - first_extended);
    if (k >= extended_count()) return KV_NUMBER;
    data[0] = extended_group(ext, m.block, k, extended_flags(m.block));
  } else if (item >= 100 && item < 100 + address_items) {
    read_address_item(m, static_cast<uint16_t>(item - 100), data);
  } else if (item >= 200 && item < 200 + axis_items) {
    read_axis_item(m, static_cast<uint16_t>(item - 200), data);
  } else {
    return KV_NUMBER;
  }
  return core::check_link_exit(0);
}

// ----- G-code names -----

struct code_name {
  uint8_t code;
  const char* name;
};
using name_row = std::initializer_list<code_name>;

// The row index is the group number and the codes have gaps, so names are searched for by code,
// not by position in the row.
const name_row mill_names[group_count] = {
    {{0, "G00"},
     {1, "G01"},
     {2, "G02"},
     {3, "G03"},
     {4, "G33"},
     {5, "G75"},
     {6, "G77"},
     {7, "G78"},
     {8, "G79"},
     {10, "G02.2"},
     {11, "G03.2"},
     {12, "G02.3"},
     {13, "G03.3"},
     {14, "G06.2"},
     {15, "G02.4"},
     {16, "G03.4"}},
    {{0, "G17"}, {4, "G19"}, {8, "G18"}, {10, "G17.1"}},
    {{0, "G90"}, {1, "G91"}},
    {{0, "G23"}, {1, "G22"}},
    {{0, "G94"}, {1, "G95"}, {2, "G93"}},
    {{0, "G20"}, {1, "G21"}},
    {{0, "G40"},
     {1, "G41"},
     {2, "G42"},
     {3, "G41.2"},
     {4, "G42.2"},
     {5, "G41.3"},
     {6, "G41.4"},
     {7, "G42.4"},
     {8, "G41.5"},
     {9, "G42.5"}},
    {{0, "G49"},
     {1, "G43"},
     {2, "G44"},
     {3, "G43.1"},
     {4, "G43.4"},
     {5, "G43.5"},
     {6, "G43.2"},
     {7, "G43.3"},
     {8, "G43.6"}},
    {{0, "G80"},
     {1, "G81"},
     {2, "G82"},
     {3, "G83"},
     {4, "G84"},
     {5, "G85"},
     {6, "G86"},
     {7, "G87"},
     {8, "G88"},
     {9, "G89"},
     {10, "G73"},
     {11, "G74"},
     {12, "G76"},
     {13, "G84.2"},
     {14, "G84.3"},
     {15, "G81.2"}},
    {{0, "G98"}, {1, "G99"}},
    {{0, "G50"}, {1, "G51"}},
    {{0, "G67"}, {1, "G66"}, {2, "G66.1"}},
    {{0, "G97"}, {1, "G96"}},
    {{0, "G54"}, {1, "G55"}, {2, "G56"}, {3, "G57"}, {4, "G58"}, {5, "G59"}},
    {{0, "G64"}, {1, "G61"}, {2, "G62"}, {3, "G63"}},
    {{0, "G69"}, {1, "G68"}, {2, "G68.2"}},
    {{0, "G15"}, {1, "G16"}},
    {{0, "G40.1"}, {1, "G41.1"}, {2, "G42.1"}},
    {{0, "G25"}, {1, "G26"}},
    {{0, "G160"}, {1, "G161"}},
    {{0, "G13.1"}, {1, "G12.1"}},
    {{0, "G50.1"}, {1, "G51.1"}},
    {{0, "G54.2"}},
    {{0, "G80.5"}, {1, "G81.5"}},
};

// The empty rows 18 and 23 hold their places: without them the later groups would shift or the
// table would fall out of step with the group numbers.
const name_row lathe_names[group_count] = {
    {{0, "G00"},    {1, "G01"},    {2, "G02"},    {3, "G03"},    {4, "G32"},
     {5, "G90"},    {6, "G92"},    {7, "G94"},    {9, "G34"},    {14, "G35"},
     {15, "G36"},   {17, "G06.2"}, {18, "G02.4"}, {19, "G03.4"}, {20, "G02.2"},
     {21, "G03.2"}, {22, "G02.3"}, {23, "G03.3"}, {24, "G06.1"}, {25, "G32.2"}},
    {{0, "G97"}, {1, "G96"}},
    {{0, "G90"}, {1, "G91"}},
    {{0, "G69"}, {1, "G68"}},
    {{0, "G98"}, {1, "G99"}, {2, "G93"}},
    {{0, "G20"}, {1, "G21"}},
    {{0, "G40"},
     {1, "G41"},
     {2, "G42"},
     {3, "G41.2"},
     {4, "G42.2"},
     {5, "G41.3"},
     {6, "G41.4"},
     {7, "G42.4"},
     {8, "G41.5"},
     {9, "G42.5"},
     {10, "G40.3"}},
    {{0, "G25"}, {1, "G26"}},
    {{0, "G23"}, {1, "G22"}},
    {{0, "G80"},
     {1, "G83"},
     {2, "G84"},
     {3, "G85"},
     {4, "G86"},
     {5, "G87"},
     {6, "G88"},
     {7, "G89"}},
    {{0, "G98"}, {1, "G99"}},
    {{0, "G67"}, {1, "G66"}, {2, "G66.1"}},
    {{0, "G49"}, {1, "G43"}},
    {{0, "G54"}, {1, "G55"}, {2, "G56"}, {3, "G57"}, {4, "G58"}, {5, "G59"}},
    {{0, "G64"}, {1, "G61"}, {2, "G62"}, {3, "G63"}},
    {{0, "G17"}, {4, "G18"}, {8, "G19"}, {10, "G17.1"}},
    {{0, "G69.1"}, {1, "G68.1"}, {2, "G68.2"}},
    {{0, "G50"}, {1, "G51"}},
    {},
    {{0, "G50.2"}, {1, "G51.2"}},
    {{0, "G13.1"}, {1, "G12.1"}},
    {{0, "G50.1"}, {1, "G51.1"}},
    {{0, "G49.1"}, {1, "G43"}, {2, "G44"}, {3, "G43.1"}, {4, "G43.4"}, {5, "G43.5"}},
    {},
};

// Where the lathe's G-code systems B and C differ from system A.
struct system_change {
  uint8_t system;  // 1 B, 2 C
  uint8_t group;
  code_name entry;
};
// Only the differences are listed. System C shows group 0 code 5 as G20 where system A has G90,
// and a code without an entry here uses its system A name.
constexpr system_change lathe_changes[] = {
    {1, 0, {4, "G33"}}, {1, 0, {5, "G77"}}, {1, 0, {6, "G78"}}, {1, 0, {7, "G79"}},
    {2, 0, {4, "G33"}}, {2, 0, {5, "G20"}}, {2, 0, {6, "G21"}}, {2, 0, {7, "G24"}},
    {1, 4, {0, "G94"}}, {1, 4, {1, "G95"}}, {2, 4, {0, "G94"}}, {2, 4, {1, "G95"}},
    {2, 5, {0, "G70"}}, {2, 5, {1, "G71"}}};

const char* find_name(const name_row& row, uint16_t code) {
  for (const code_name& e : row)
    if (e.code == code) return e.name;
  // The empty string stands for an unknown code, so callers can pass the result straight to strcpy
  // without a null test.
  return "";
}

constexpr uint16_t codes_per_group = 26;

// The name of a group's code; a code beyond the table's 26 codes has the empty name.
const char* group_name(bool lathe, uint16_t system, uint16_t group, uint16_t code) {
  if (code >= codes_per_group) return "";
  if (!lathe) return find_name(mill_names[group], code);
  // The changes are searched first because lathe_names would also match the code. Their entries
  // carry system 1 or 2, so system A falls through to the main table.
  for (const system_change& c : lathe_changes)
    if (c.system == system && c.group == group && c.entry.code == code) return c.entry.name;
  return find_name(lathe_names[group], code);
}

const name_row mill_one_shot = {
    {0, "G04"},     {1, "G10"},     {4, "G27"},     {5, "G28"},     {6, "G29"},     {7, "G30"},
    {8, "G38"},     {9, "G39"},     {10, "G45"},    {11, "G46"},    {12, "G47"},    {13, "G48"},
    {14, "G92"},    {15, "G09"},    {16, "G31"},    {17, "G60"},    {18, "G65"},    {20, "G05"},
    {21, "G11"},    {22, "G52"},    {23, "G53"},    {24, "G37"},    {25, "G07.1"},  {26, "G30.1"},
    {27, "G10.6"},  {28, "G72.1"},  {29, "G72.2"},  {30, "G92.1"},  {31, "G08"},    {100, "G81.1"},
    {104, "G05.1"}, {105, "G07"},   {106, "G31.8"}, {107, "G31.9"}, {108, "G12.4"}, {109, "G13.4"},
    {110, "G05.4"}, {111, "G10.9"}, {112, "G31.2"}, {113, "G31.3"}, {114, "G31.4"}, {115, "G53.1"},
    {117, "G28.2"}, {118, "G30.2"}};
const name_row lathe_one_shot = {
    {0, "G04"},     {1, "G27"},     {2, "G28"},     {3, "G29"},     {4, "G30"},     {5, "G50"},
    {6, "G70"},     {7, "G71"},     {8, "G72"},     {9, "G73"},     {10, "G74"},    {11, "G75"},
    {12, "G76"},    {13, "G10"},    {14, "G37.1"},  {15, "G37"},    {16, "G31"},    {17, "G65"},
    {19, "G05"},    {20, "G11"},    {21, "G07.1"},  {22, "G52"},    {23, "G53"},    {24, "G30.1"},
    {25, "G10.6"},  {26, "G50.3"},  {27, "G08"},    {28, "G100"},   {29, "G39"},    {30, "G60"},
    {100, "G07"},   {101, "G09"},   {102, "G73.1"}, {103, "G73.2"}, {104, "G74.1"}, {106, "G80.4"},
    {107, "G81.4"}, {108, "G82.4"}, {109, "G83.4"}, {110, "G84.4"}, {111, "G05.1"}, {112, "G72.1"},
    {113, "G72.2"}, {116, "G38"},   {126, "G28.2"}, {127, "G30.2"}};
// The group field is unused for one-shot codes; it is 0 in every entry and one_shot_name does not
// compare it.
constexpr system_change lathe_one_shot_changes[] = {
    {1, 0, {5, "G92"}},  {1, 0, {26, "G92.1"}}, {2, 0, {5, "G92"}},   {2, 0, {6, "G72"}},
    {2, 0, {7, "G73"}},  {2, 0, {8, "G74"}},    {2, 0, {9, "G75"}},   {2, 0, {10, "G76"}},
    {2, 0, {11, "G77"}}, {2, 0, {12, "G78"}},   {2, 0, {26, "G92.1"}}};

const char* one_shot_name(bool lathe, uint16_t system, uint16_t code) {
  if (!lathe) return find_name(mill_one_shot, code);
  for (const system_change& c : lathe_one_shot_changes)
    if (c.system == system && c.entry.code == code) return c.entry.name;
  return find_name(lathe_one_shot, code);
}

bool bit(uint8_t byte, int n) { return ((byte >> n) & 1) != 0; }

// The G-code system of a lathe: 0 A, 1 B, 2 C.
uint16_t lathe_system(const core::param_location_cache& p) {
  // Without the parameter bit, or with no location to read from, the lathe counts as system A.
  if (!bit(p.byte_9920, 6) || (p.loc_3401.space == 0 && p.loc_3401.address == 0)) return 0;
  // The system is in the top two bits: 0x40 gives 1 (B) and 0x80 gives 2 (C). The fourth value, 3,
  // is read as A.
  const uint16_t s = core::fetch_space_byte(p.loc_3401.space, p.loc_3401.address) >> 6;
  return s == 3 ? 0 : s;
}

// Whether a group's name is shown on this CNC.
bool mill_group_shown(const core::param_location_cache& p, uint16_t g) {
  // These groups are named only when their parameter bit is on. A hidden group still gets an entry
  // with its number and flag, but an empty name.
  switch (g) {
    case 12:
      return bit(p.byte_9922, 2);
    case 17:
      return bit(p.byte_9937, 5);
    case 19:
      return bit(p.byte_9940, 5);
    case 20:
      return bit(p.byte_9937, 2);
    case 21:
      return bit(p.byte_9944, 6);
    case 22:
      return bit(p.byte_9989, 4);
    case 23:
      return bit(p.byte_9991, 5);
    default:
      return true;
  }
}

const char* lathe_group_name(const core::param_location_cache& p, uint16_t system, bool t314,
                             uint16_t g, uint16_t code) {
  // Code 96 lies past the 26 codes that group_name accepts and would come back empty, so it is
  // named here.
  const char* name = g == 9 && code == 96 ? "G86" : group_name(true, system, g, code);
  switch (g) {
    case 2:
    case 10:
      // In system A these two groups have a name only when table 314 is present; systems B and C
      // name them regardless.
      return system == 0 && !t314 ? "" : name;
    case 12:
      return "";
    case 16:
      return bit(p.byte_9964, 2) ? name : "";
    case 17:
      return t314 ? name : "";
    case 19:
      return bit(p.byte_9935, 1) ? name : "";
    case 20:
      return bit(p.byte_9937, 2) ? name : "";
    case 21:
      return bit(p.byte_9944, 6) && t314 ? name : "";
    case 22: {
      if (!t314) return "";
      if (code != 0) return name;
      // Code 0 is shown as G49.1 only if all four conditions hold, otherwise as G49. The location
      // is tested before the byte is fetched from it. Other codes of the group, such as 1 for G43,
      // skip this choice.
      const bool keep = bit(p.byte_9991, 1) &&
                        (p.loc_19608.space != 0 || p.loc_19608.address != 0) &&
                        bit(core::fetch_space_byte(p.loc_19608.space, p.loc_19608.address), 4) &&
                        bit(p.byte_19609, 1);
      return keep ? name : "G49";
    }
    default:
      return name;
  }
}

// The modal item of the caller's block 1 or 2 (modal block 0 or 1): 1 for block 0, 4 below 0
// or beyond 2, else the read's code.
int16_t read_block_item(uint16_t handle, int16_t item, int16_t block, kv_modal& work) {
  if (block == 0) return KV_NOT_NOW;
  // Callers number blocks from 1, so 1 and 2 become modal blocks 0 and 1. Modal block 2 can be
  // reached only through read_modal_record.
  if (block < 0 || block > 2) return KV_ATTRIBUTE;
  return read_modal_record(handle, item, static_cast<int16_t>(block - 1), &work);
}

int16_t read_gcodes(uint16_t handle, int16_t type, int16_t block, int16_t* count,
                    kv_gcode* entries) {
  // On entry *count is the number of entries the caller has room for; on success it becomes the
  // number reported.
  if (*count < 1) return KV_LENGTH;
  int16_t item;
  if (type >= 0 && type < group_count) {
    item = type;
  } else if (type == -1) {
    // Item -5 covers all 24 groups, where item -1 would stop after 21.
    item = -5;
  } else if (type == 100) {
    item = 300;
  } else if (type == -2) {
    item = -4;
  } else {
    return KV_NUMBER;
  }
  kv_modal work{};
  if (const int16_t rc = read_block_item(handle, item, block, work); rc != 0) return rc;
  const uint16_t word = core::get_machine_type_word();
  // Two type words select the lathe tables; any other type gets the machining-centre names.
  const bool lathe = word == two_chars(" T") || word == two_chars("TT");
  const core::param_location_cache& p = core::current_param_locations();
  const uint16_t system = lathe ? lathe_system(p) : 0;
  if (item == 300 || item == -4) {
    const uint8_t b = work.data.code;
    *count = 1;
    entries[0].group = item;
    entries[0].flag = static_cast<int16_t>(b & 0x80);
    // Without the mark no one-shot code is commanded. The call succeeds with a count of 0,
    // although the group and flag of the first entry have been written.
    if ((b & 0x80) == 0) {
      *count = 0;
      return 0;
    }
    const uint16_t code = b & 0x7f;
    // Codes 32 to 99 are in neither one-shot table and are refused. A code in range but missing
    // from its table gets an empty name instead.
    if (code > 31 && (code < 100 || code > 127)) return KV_LOCK_HELD;
    std::strcpy(entries[0].name, one_shot_name(lathe, system, code));
    return 0;
  }
  core::table_directory_entry e{};
  const bool t314 = core::check_table_entry(two_path_table, e) == 0;
  // For the whole list the caller's room cuts the groups: room for 10 gives groups 0 to 9.
  const int16_t n = item == -5 ? std::min<int16_t>(*count, group_count) : 1;
  for (int16_t i = 0; i < n; ++i) {
    const auto g = static_cast<uint16_t>(item == -5 ? i : item);
    // A single group arrives in codes[0], while the full list is indexed by group.
    const uint8_t b = work.data.codes[item == -5 ? g : 0];
    // A byte of 0x81 in group 0 splits into flag 0x80 and code 1, which is G01.
    const uint16_t code = b & 0x7f;
    const char* name = lathe ? lathe_group_name(p, system, t314, g, code)
                             : (mill_group_shown(p, g) ? group_name(false, 0, g, code) : "");
    entries[i].group = static_cast<int16_t>(g);
    entries[i].flag = static_cast<int16_t>(b & 0x80);
    // The longest name in the tables has five characters, so a copy takes at most six bytes with
    // its terminator.
    std::strcpy(entries[i].name, name);
  }
  *count = n;
  return 0;
}

// ----- commanded values -----

// The address item of a cnc_rdcommand letter type 100 to 129 (A to Z, the second and third
// M); 0 for the letters without an item.
constexpr uint8_t letter_items[30] = {112, 100, 113, 101, 0,   103, 0,   104, 114, 115,
                                      116, 105, 106, 117, 118, 110, 111, 109, 107, 108,
                                      119, 120, 121, 122, 123, 124, 125, 126, 0,   0};

struct command_context {
  uint8_t names[32];  // 4 bytes per axis slot, the letter first
  int16_t places[core::figure_axes];
  uint16_t controlled;
};

// A letter that names a controlled axis takes that axis's decimal places. Any other letter uses
// the low three bits of the entry's extra byte.
int32_t places_for(const command_context& ctx, char letter, uint8_t second) {
  for (uint16_t i = 0; i < ctx.controlled; ++i)
    if (ctx.names[4 * i] == static_cast<uint8_t>(letter)) return ctx.places[i];
  return second & 7;
}

// Adds to the flags passed in: 0x10 when flag bit 6 says that places apply, and 0x20 for flag bit
// 5. Without bit 6 the places stay 0.
void fill_command(const command_context& ctx, kv_command& out, char letter, uint8_t index,
                  uint16_t flags, const uint8_t* aux) {
  const int32_t value = core::get_field<int32_t>(aux, 0);
  const uint8_t flag = aux[4];
  int32_t places = 0;
  if (bit(flag, 6)) {
    flags |= 0x10;
    places = places_for(ctx, letter, aux[5]);
  }
  if (bit(flag, 5)) flags |= 0x20;
  // Marks a one-digit F value without places: F5 with only bit 7 set in its flag turns 0x8800 into
  // 0x8840.
  if (letter == 'F' && places == 0 && value >= 1 && value <= 9) flags |= 0x40;
  out.letter = letter;
  out.index = index;
  out.flags = flags;
  out.value = value;
  out.places = places;
}

// The B entry of the usual letters: 0 when none is made, else its letter.
char choose_b_letter(const command_context& ctx) {
  const core::param_location_cache& p = core::current_param_locations();
  if (!bit(p.byte_9927, 1)) return 0;
  char letter = 'B';
  const uint16_t word = core::get_machine_type_word();
  if (word == two_chars(" M") || word == two_chars("MM")) {
    const auto b = static_cast<char>(core::fetch_space_byte(p.loc_3460.space, p.loc_3460.address));
    // The test for 0 is needed because strchr also finds the terminator, so a zero byte would
    // otherwise be taken as a letter.
    if (std::strchr("ABCUVW", b) != nullptr && b != 0) letter = b;
  }
  // If a controlled axis already has the letter, no separate entry is made for it.
  for (uint16_t i = 0; i < ctx.controlled; ++i)
    if (ctx.names[4 * i] == static_cast<uint8_t>(letter)) return 0;
  return letter;
}

int16_t build_commands(uint16_t handle, int16_t type, int16_t item, const kv_modal& work,
                       int16_t* count, kv_command* entries) {
  command_context ctx{};
  int16_t room = sizeof ctx.names;
  int16_t figures = 0;
  int16_t places_b[core::figure_axes] = {};
  if (read_names_by_kind(0, room, ctx.names) != 0 ||
      core::compute_figures(handle, 0, &figures, ctx.places, places_b) != 0)
    return KV_LOCK_HELD;
  // Capped to figure_axes, the size of places, because places_for walks both arrays up to this
  // number.
  ctx.controlled = std::min<uint16_t>(core::get_controlled_axes(), core::figure_axes);
  int16_t written = 0;
  if (item == -3 || (item >= 200 && item < 200 + axis_items)) {
    const bool all = item == -3;
    const int16_t first = all ? 0 : static_cast<int16_t>(item - 200);
    const int16_t last = all ? std::min<int16_t>(*count, static_cast<int16_t>(ctx.controlled))
                             : static_cast<int16_t>(first + 1);
    for (int16_t i = first; i < last; ++i) {
      const uint8_t* aux = all ? work.data.codes + 8 * i : work.data.codes;
      if (!bit(aux[4], 7)) continue;
      const char letter = static_cast<char>(ctx.names[4 * (i & 7)]);
      fill_command(ctx, entries[all ? i : 0], letter, 0, 0x8800, aux);
      ++written;
    }
    *count = written;
    return 0;
  }
  const bool usual = type == -1;
  const bool list = item == -2;
  const char b_letter = usual ? choose_b_letter(ctx) : 0;
  const int16_t first = list ? 0 : static_cast<int16_t>(item - 100);
  // At most *count items are examined, so written can never pass the room the caller gave.
  const int16_t last =
      list ? std::min<int16_t>(*count, address_items) : static_cast<int16_t>(first + 1);
  for (int16_t i = first; i < last; ++i) {
    const uint8_t* aux = list ? work.data.codes + 8 * i : work.data.codes;
    const bool commanded = bit(aux[4], 7);
    // This item has no letter in command_letters, so it is left out for every type.
    if (i == 2) continue;
    if (usual) {
      // The usual list leaves out indexes 9 to 16 (R P Q A C I J K) and 19 to 24 (U V W X Y Z),
      // and B when no letter was chosen. What remains is reported even when it is not commanded.
      if ((i == 0 && b_letter == 0) || (i >= 9 && i <= 16) || (i >= 19 && i <= 24)) continue;
    } else if (!commanded) {
      continue;
    }
    const char letter = usual && i == 0 ? b_letter : command_letters[i];
    // Three items share the letter M, so the index tells them apart as 1, 2 and 3. Other letters
    // have 0.
    const uint8_t index = i == 6 ? 1 : i == 25 ? 2 : i == 26 ? 3 : 0;
    // Bit 0x8000 marks a commanded value. An entry of the usual list that is not commanded goes
    // out with 0x0800 alone, before fill_command adds its bits.
    const uint16_t flags = static_cast<uint16_t>(0x0800 | (!usual || commanded ? 0x8000 : 0));
    fill_command(ctx, entries[written], letter, index, flags, aux);
    ++written;
  }
  *count = written;
  return 0;
}

int16_t read_commands(uint16_t handle, int16_t type, int16_t block, int16_t* count,
                      kv_command* entries) {
  if (*count < 1) return KV_LENGTH;
  int16_t item;
  if (type >= 0 && type <= 29) {
    return KV_NOT_NOW;
  } else if (type == -1 || type == -2) {
    // Both types read the same item; build_commands is given the type as well, so it can still
    // tell the usual list from the full one.
    item = -2;
  } else if (type >= 100 && type <= 129) {
    item = letter_items[type - 100];
    // A 0 in letter_items marks a letter without an item: type 105 (F) maps to item 103, while
    // type 104 (E) is refused before the CNC is read.
    if (item == 0) return KV_NUMBER;
  } else if (type >= 200 && type < 200 + axis_items) {
    item = type;
  } else if (type == -3) {
    item = -3;
  } else {
    return KV_NUMBER;
  }
  kv_modal work{};
  if (const int16_t rc = read_block_item(handle, item, block, work); rc != 0) return rc;
  return build_commands(handle, type, item, work, count, entries);
}

int16_t read_multipiece_number(uint16_t handle, int32_t* number) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry e{};
  // The number is written only when this check passes, so a CNC without the table leaves the
  // caller's value alone.
  if (const int16_t rc = core::check_table_entry(multipiece_table, e); rc != 0) return rc;
  *number = static_cast<int32_t>(table_long(e, 0));
  return core::check_link_after(0);
}

}  // namespace

int16_t read_modal_record(uint16_t, int16_t item, int16_t block, kv_modal* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  const int16_t rc = read_modal_item(item, block, record->data.codes);
  // The type and block are set only on success. The data is filled in place, so after an error
  // some of its bytes may already have changed.
  if (rc == 0) {
    record->type = item;
    record->block = block;
  }
  return rc;
}

}  // namespace kelvo::state

namespace st = kelvo::state;
using kelvo::core::counted;
using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_modal KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
