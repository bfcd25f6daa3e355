// The tool-life area: table lookups, the layouts of the group records and tool entries, the
// checks every tool-life call begins with and the item readers.
#include "ncdata/tool_life_area.h"

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/parameters.h"

namespace kelvo::ncdata::tool_life {
namespace {

using core::read_space_byte;
using core::read_space_long;
using core::read_space_word;

constexpr uint16_t mill_type = core::two_chars(" M");
constexpr uint16_t status_shift16 = 14, status_shift32 = 30;
constexpr uint32_t status_mask16 = 0xc000u, status_mask32 = 0xc0000000u;

// A table of the area; absent when its size or address is 0 (or the directory is too short).
struct table {
  uint16_t space = 0;
  uint32_t address = 0;
  bool present = false;
};

// Directory entries are 8 bytes apart, so table 85 is looked up at offset 680. The result
// describes the directory as it was at this call; callers test `present` before using the address.
table lookup(uint16_t n) {
  const core::table_directory_entry e = core::get_table_entry_at(8u * n);
  return {e.space, e.address, e.size != 0 && e.address != 0};
}

// The first byte of a flag table; 0 when the table is absent.
uint8_t flag_byte(uint16_t n, uint32_t offset = 0) {
  const table t = lookup(n);
  return t.present ? read_space_byte(t.space, t.address + offset) : 0;
}

// A failed parameter read counts as 0, so the rules built on it fall back to their bit-clear case:
// `time_factor` then answers 15.
uint8_t life_param(uint16_t number) {
  uint8_t v = 0;
  return core::read_param_byte_axis(number, 0, v) == 0 ? v : 0;
}

bool lathe_wide_numbers() { return (core::read_table100_flags() & 0x40) != 0; }

// Group g's record (1 to the maximum groups); table 85 must be present. Table 84's maximum
// bounds the groups, not table 85's size word: a 16-bit size cannot state a large area, so the
// records lie where the record size puts them, also past what the size word covers.
struct group_record {
  uint16_t space;
  uint32_t address;
};

// `g` must be at least 1, because 0 would wrap the unsigned subtraction. With a group size of 20,
// group 3 lies 40 bytes past the table's address. The upper bound is the caller's duty; `resolve`
// checks it before coming here.
bool group_at(uint16_t g, group_record& out) {
  const table t = lookup(groups_table);
  if (!t.present) return false;
  out = {t.space, t.address + (uint32_t{g} - 1) * group_size()};
  return true;
}

// Group 0 resolved to the current group. 0 with g = 0 when there is no current group, 3 for a
// group outside the area, 6 when table 85 is absent.
int16_t resolve(int32_t g, uint16_t& group, group_record& rec) {
  // The range check comes before the narrowing cast, so a negative or oversized number cannot turn
  // into a valid group.
  if (!group_ok(g)) return 3;
  group = g == 0 ? current_group() : static_cast<uint16_t>(g);
  if (group == 0) return 0;
  if (group > max_groups()) return 3;  // a current group beyond the maximum is no group
  return group_at(group, rec) ? 0 : 6;
}

// A value of group g through `read(group, rec)`, which sets `value`: `value` is 0 first, and
// resolve's code (0 without a current group) ends the call before the read.
template <class Read>
int16_t group_value(int32_t g, uint32_t& value, Read read) {
  uint16_t group = 0;
  group_record rec{};
  value = 0;
  // A result of 0 with group 0 means no current group: the call succeeds, `read` is not run and
  // `value` keeps its 0.
  if (const int16_t rc = resolve(g, group, rec); rc != 0 || group == 0) return rc;
  return read(group, rec);
}

// ----- machining-centre tool entries -----

struct entry_form {
  uint32_t size;
  uint32_t number_at;
  uint32_t radius_at;
  bool wide_offsets;  // length and radius numbers are u16
  bool wide_number;   // u32 tool numbers
};

// An entry is the length number, the tool number, then the radius number, packed without padding.
// More than 400 offsets widen length and radius from a byte to a word, and 8-digit tool numbers
// widen the number from a word to a long. With exactly 400 offsets and short numbers, an entry is
// still 4 bytes: length at 0, number at 1, radius at 3.
entry_form mill_entry_form() {
  const bool wide = eight_digit();
  const bool large = offset_count() > 400;
  if (!wide) return large ? entry_form{6, 2, 4, true, false} : entry_form{4, 1, 3, false, false};
  return large ? entry_form{8, 2, 6, true, true} : entry_form{6, 1, 5, false, true};
}

struct mill_entry {
  uint32_t stored;  // tool number with its status bits
  uint32_t length;
  uint32_t radius;
  uint32_t status;
  uint32_t number;  // status bits cleared
};

// `i` counts from 1, and the entries follow 9 bytes of group data: with 6-byte entries, entry 3
// starts at record + 21. The top two bits of the stored number are the status, so a stored word of
// 0x8005 gives status 2 and number 5. The 14 bits left in a word are enough for 9999, and the 30
// left in a long for 99999999.
mill_entry read_mill_entry(const group_record& rec, uint32_t i) {
  const entry_form f = mill_entry_form();
  const uint32_t at = rec.address + 9 + (i - 1) * f.size;
  mill_entry e{};
  if (f.wide_number) {
    e.stored = read_space_long(rec.space, at + f.number_at);
    e.status = e.stored >> status_shift32;
    e.number = e.stored & ~status_mask32;
  } else {
    e.stored = read_space_word(rec.space, at + f.number_at);
    e.status = (e.stored >> status_shift16) & 3u;
    e.number = e.stored & ~status_mask16;
  }
  e.length = f.wide_offsets ? read_space_word(rec.space, at) : read_space_byte(rec.space, at);
  e.radius = f.wide_offsets ? read_space_word(rec.space, at + f.radius_at)
                            : read_space_byte(rec.space, at + f.radius_at);
  return e;
}

uint32_t mill_status(const group_record& rec, uint32_t i) { return read_mill_entry(rec, i).status; }

uint32_t pick(const mill_entry& e, field f) {
  switch (f) {
    case field::length:
      return e.length;
    case field::radius:
      return e.radius;
    case field::status:
      return e.status;
    case field::number:
      return e.number;
  }
  return 0;
}

// ----- lathe tool numbers -----

uint32_t lathe_number(const group_record& rec, uint32_t i) {
  // Lathe records hold bare tool numbers from +8 on, without status bits; a tool's status is
  // worked out by `lathe_status` instead.
  const uint32_t at = rec.address + 8;
  return lathe_wide_numbers() ? read_space_long(rec.space, at + (i - 1) * 4)
                              : read_space_word(rec.space, at + (i - 1) * 2);
}

// One bit per group, lowest bit first: group 10 is bit 1 of byte 1. The shift binds tighter than
// the `&`, so the bit is moved down before it is masked.
bool in_use_bit(uint16_t g) {
  if (g == 0) return false;
  return (flag_byte(in_use_table, (uint32_t{g} - 1) / 8) >> ((g - 1) % 8) & 1) != 0;
}

// The in-use index of the record, 0 when none or when it lies beyond the maximum tools.
uint32_t raw_in_use(const group_record& rec) {
  // The index byte sits at +8 on a machining centre, directly before the entries, and at +6 on a
  // lathe.
  const uint32_t n = read_space_byte(rec.space, rec.address + (mill_layout() ? 8 : 6));
  return n <= max_tools() ? n : 0;
}

// Status follows from the position relative to the in-use index `n`. With n = 3 and the group's
// in-use bit set, tools 1 and 2 give 2, tool 3 gives 3 and tool 4 gives 1. With n = 0 each tool
// gives 1.
uint32_t lathe_status(uint16_t g, uint32_t i, uint32_t n) {
  if (i < n) return 2;
  if (i > n) return 1;
  return in_use_bit(g) ? 3 : 1;
}

// The list ends at the first zero number, so anything stored after a gap is not counted. The limit
// is tested first, which keeps a full group from being read past its last slot.
uint32_t lathe_tool_count(const group_record& rec) {
  const uint32_t limit = max_tools();
  uint32_t n = 0;
  while (n < limit && lathe_number(rec, n + 1) != 0) ++n;
  return n;
}

// Here status 0 marks the end of the list, whatever number the entry still holds.
uint32_t mill_tool_count(const group_record& rec) {
  const uint32_t limit = max_tools();
  uint32_t n = 0;
  while (n < limit && mill_status(rec, n + 1) != 0) ++n;
  return n;
}

// Extended area of group g (1-based), array k.
bool extra_address(uint16_t k, uint16_t g, uint16_t& space, uint32_t& address) {
  const table t = lookup(groups_table);
  if (!t.present) return false;
  const uint16_t product = static_cast<uint16_t>(max_groups() * max_tools());
  const uint32_t n = product == 256 ? 128 : 512;
  if (g == 0 || g > max_groups() || g > n) return false;  // inside the arrays only
  const bool large = offset_count() > 400;
  // `r` is the record size with 8-digit numbers: 9 bytes plus 2 or 4 entries of 6 or 8 bytes, such
  // as 9 + 2 * 6 = 21.
  const uint32_t r = n == 128 ? (large ? 25 : 21) : (large ? 41 : 33);
  space = t.space;
  // The arrays follow `n` records, each array being `n` longs. With n = 128, r = 21, k = 1 and g =
  // 3 the offset is 2688 + 512 + 8 = 3208.
  address = t.address + n * r + 4 * n * k + 4 * (uint32_t{g} - 1);
  return true;
}

}  // namespace

bool mill_layout() { return core::get_machine_type() == mill_type; }
bool eight_digit() { return (core::current_connection()->second_option_byte & 0x20) != 0; }
bool mill_eight_digit() { return mill_layout() && eight_digit(); }
uint16_t offset_count() { return core::read_config_word(6); }

// The header's counts and sizes: the layout of the area, read once per call.
uint16_t max_groups() {
  const table t = lookup(header_table);
  return t.present ? core::held_table_word(t.space, t.address) : 0;
}
uint16_t group_size() {
  const table t = lookup(header_table);
  return t.present ? core::held_table_word(t.space, t.address + 2) : 0;
}
uint8_t max_tools() {
  const table t = lookup(header_table);
  return t.present ? core::held_table_byte(t.space, t.address + 0xd) : 0;
}
uint16_t current_group() { return table_word(current_table); }
uint16_t table_word(uint16_t n) {
  const table t = lookup(n);
  return t.present ? read_space_word(t.space, t.address) : 0;
}

int16_t entry_checks() {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if ((core::get_option_flags() & 0x08) != 0 && !mill_layout()) return 1;
  return lookup(header_table).present ? 0 : 6;
}

int16_t refuse_short_tool_number() { return mill_eight_digit() ? 1 : 0; }

bool group_ok(int32_t g) { return g == 0 || (g >= 1 && g <= max_groups()); }
bool index_ok(int32_t i) { return i == 0 || (i >= 1 && i <= max_tools()); }
bool number_ok(int64_t t) {
  return t == 0 || (t >= 1 && t <= (mill_eight_digit() ? 99999999 : 9999));
}

// An inverted range is refused before clipping. With 64 groups, 60 to 100 becomes 60 to 64 and
// answers 5; a refused range leaves `last` untouched.
int32_t group_range(int32_t first, int32_t& last) {
  const int32_t limit = max_groups();
  if (first < 1 || first > limit || first > last) return -1;
  if (last > limit) last = limit;
  return last - first + 1;
}

// A product above 32767 is refused. Ten items of 8 bytes need a length of at least 80; 79 answers
// -1.
int32_t count_size(int32_t size, int32_t count, int32_t length) {
  const int32_t bytes = size * count;
  if (length <= 0 || bytes > 0x7fff || length < bytes) return -1;
  return bytes;
}

uint32_t time_factor() { return (life_param(6801) & 0x20) != 0 ? 60 : 15; }

// On a machining centre, or a lathe with bit 0 of parameter 6803 set, the group's own flag
// decides. Otherwise one bit of table 98 decides for all groups alike. Without table 85 the answer
// is false, and `g` must already be resolved, as 0 has no record.
bool counts_time(uint16_t g) {
  group_record rec{};
  if (!group_at(g, rec)) return false;
  const bool flag = (read_space_byte(rec.space, rec.address + 4) & 0x40) != 0;
  if (mill_layout() || (life_param(6803) & 1) != 0) return flag;
  return (flag_byte(lathe_flags_table) & 0x04) != 0;
}

uint32_t counter_address(uint16_t g) {
  group_record rec{};
  return group_at(g, rec) ? rec.address + 2 : 0;
}

int16_t tool_count(int32_t g, uint32_t& value) {
  return group_value(g, value, [&](uint16_t, const group_record& rec) {
    value = mill_layout() ? mill_tool_count(rec) : lathe_tool_count(rec);
    return int16_t{0};
  });
}

int16_t group_life(int32_t g, uint32_t& value) {
  return group_value(g, value, [&](uint16_t, const group_record& rec) {
    value = eight_digit() ? read_space_long(rec.space, rec.address)
                          : read_space_word(rec.space, rec.address);
    return int16_t{0};
  });
}

int16_t group_counter(int32_t g, uint32_t& value) {
  return group_value(g, value, [&](uint16_t group, const group_record& rec) {
    // With this layout the life value is a long at record +0 and covers the word at +2, so the
    // counter is taken from extended array 1 instead.
    if (mill_eight_digit()) {
      uint16_t space = 0;
      uint32_t address = 0;
      if (!extra_address(1, group, space, address)) return int16_t{3};
      value = read_space_long(space, address);
    } else {
      value = read_space_word(rec.space, rec.address + 2);
    }
    // Integer division drops the remainder: a raw count of 100 with factor 15 reads as 6.
    if (counts_time(group)) value /= time_factor();
    return int16_t{0};
  });
}

int16_t count_type(int32_t g, uint32_t& value) {
  return group_value(g, value, [&](uint16_t group, const group_record&) {
    value = counts_time(group) ? 1 : 0;
    return int16_t{0};
  });
}

int16_t in_use_index(int32_t g, uint32_t& value) {
  return group_value(g, value, [&](uint16_t, const group_record& rec) {
    // An empty first entry means an empty group, so an index left in the record is not reported.
    if (mill_layout() && mill_status(rec, 1) == 0) return int16_t{0};
    value = raw_in_use(rec);
    return int16_t{0};
  });
}

// Tool 0 asks for the current group. Any other number is searched group by group, and the lowest
// group holding it wins. An end-of-list mark ends the search of that group alone.
int16_t group_of_tool(int64_t t, uint32_t& value) {
  value = 0;
  const bool mill = mill_layout();
  if (mill ? !number_ok(t) : (!lathe_wide_numbers() && (t < 0 || t > 9999))) return 4;
  if (t == 0) {
    value = current_group();
    return 0;
  }
  const uint32_t wanted = static_cast<uint32_t>(t);
  const uint32_t groups = max_groups();
  const uint32_t tools = max_tools();
  for (uint32_t g = 1; g <= groups; ++g) {
    group_record rec{};
    if (!group_at(static_cast<uint16_t>(g), rec)) return 6;
    for (uint32_t i = 1; i <= tools; ++i) {
      if (mill) {
        const mill_entry e = read_mill_entry(rec, i);
        if (e.status == 0) break;
        // The comma expression stores the group first and then returns 0 as the code.
        if (e.number == wanted) return value = g, 0;
      } else {
        const uint32_t n = lathe_number(rec, i);
        if (n == 0) break;
        if (n == wanted) return value = g, 0;
      }
    }
  }
  return 4;
}

// A group counts as active when its first tool slot is filled. Without table 85 the loop stops at
// once and the answer is 0.
uint32_t active_groups() {
  const uint32_t groups = max_groups();
  uint32_t n = 0;
  for (uint32_t g = 1; g <= groups; ++g) {
    group_record rec{};
    if (!group_at(static_cast<uint16_t>(g), rec)) break;
    const bool used = mill_layout() ? mill_status(rec, 1) != 0 : lathe_number(rec, 1) != 0;
    if (used) ++n;
  }
  return n;
}

int16_t extra_value(uint16_t k, int32_t g, uint32_t& value) {
  value = 0;
  if (g == 0) return 3;
  uint16_t space = 0;
  uint32_t address = 0;
  // The test against 0xffff must precede the cast, otherwise group 65537 would be read as group 1.
  if (g < 0 || g > 0xffff || !extra_address(k, static_cast<uint16_t>(g), space, address)) return -1;
  value = read_space_long(space, address);
  return 0;
}

// The order of checks differs by layout: when both group and tool number are bad, a machining
// centre answers 4 and a lathe 3. Tool 0 means the tool in use. On a lathe the length and radius
// fields succeed with value 0.
int16_t tool_item(int32_t g, int64_t t, field f, uint32_t& value) {
  value = 0;
  uint16_t group = 0;
  group_record rec{};
  if (mill_layout()) {
    if (!number_ok(t)) return 4;
    if (const int16_t rc = resolve(g, group, rec); rc != 0 || group == 0) return rc;
    if (t == 0) {
      const uint32_t n = raw_in_use(rec);
      if (n != 0) value = pick(read_mill_entry(rec, n), f);
      return 0;
    }
    if (mill_status(rec, 1) == 0) return 4;
    const uint32_t tools = max_tools();
    for (uint32_t i = 1; i <= tools; ++i) {
      const mill_entry e = read_mill_entry(rec, i);
      if (e.status == 0) return 4;
      if (e.number == static_cast<uint32_t>(t)) return value = pick(e, f), 0;
    }
    return 4;
  }
  if (const int16_t rc = resolve(g, group, rec); rc != 0) return rc;
  if (!lathe_wide_numbers() && (t < 0 || t > 9999)) return 4;
  if (group == 0) return 0;
  const uint32_t n = raw_in_use(rec);
  if (t == 0) {
    // For tool 0 a lathe fills in the status alone; the other fields stay 0.
    if (f == field::status && n != 0) value = lathe_status(group, n, n);
    return 0;
  }
  const uint32_t tools = max_tools();
  for (uint32_t i = 1; i <= tools; ++i) {
    const uint32_t number = lathe_number(rec, i);
    if (number == 0) return 4;
    if (number == static_cast<uint32_t>(t)) {
      if (f == field::status) value = lathe_status(group, i, n);
      if (f == field::number) value = number;
      return 0;
    }
  }
  return 4;
}

// Index 0 picks the tool in use, or the first tool when none is. A machining centre then requires
// the first and the chosen entry to be filled, while a lathe checks a given index against the
// counted list.
int16_t tool_item_at(int32_t g, int32_t i, field f, uint32_t& value) {
  value = 0;
  uint16_t group = 0;
  group_record rec{};
  if (mill_layout()) {
    if (!index_ok(i)) return 4;
    if (const int16_t rc = resolve(g, group, rec); rc != 0 || group == 0) return rc;
    uint32_t index = static_cast<uint32_t>(i);
    if (index == 0) index = raw_in_use(rec) != 0 ? raw_in_use(rec) : 1;
    if (mill_status(rec, 1) == 0) return 4;
    const mill_entry e = read_mill_entry(rec, index);
    if (e.status == 0) return 4;
    value = pick(e, f);
    return 0;
  }
  if (const int16_t rc = resolve(g, group, rec); rc != 0 || group == 0) return rc;
  const uint32_t n = raw_in_use(rec);
  uint32_t index = static_cast<uint32_t>(i);
  if (i == 0) {
    index = n != 0 ? n : 1;
  } else if (i < 0 || static_cast<uint32_t>(i) > lathe_tool_count(rec)) {
    return 4;
  }
  if (f == field::status) value = lathe_status(group, index, n);
  // The bound matters when the maximum is 0: index 0 then still becomes 1, a slot the record does
  // not have.
  if (f == field::number) value = index <= max_tools() ? lathe_number(rec, index) : 0;
  return 0;
}

}  // namespace kelvo::ncdata::tool_life
