// The PMC parameter text transfer: the T, C and K areas, the control groups, the D units inside
// the groups and (in one configuration) the E area as one line-based text, read with
// pmc_rdprmstart, pmc_rdpmcparam and pmc_rdprmend and written back with pmc_wrprmstart,
// pmc_wrpmcparam and pmc_wrprmend, a piece per call.
//
// The text is "%" LF, with long numbers the title line, then one data line "N<number> P<value>"
// for each datum, and "%". Every data line is padded to an even length with its LF. Numbers:
//
//   section          short        long         value
//   T word n         60000 + n    600000 + n   unsigned word
//   C word n         61000 + n    610000 + n   unsigned word
//   K byte n         62000 + n    620000 + n   eight binary digits, bit 7 first
//   control groups   63000 + n    630000 + n   n = 0 the count; group g's fields from
//                                              2 + 8 (g - 1): flags (binary), data type, size,
//                                              first D address at + 0, 1, 2, 4
//   D unit a         64000 + a    640000 + a   signed, of the unit of a's group
//   E byte n         -            690000 + n   signed byte (long numbers, K906 bit 3 clear)
//
// One transfer runs per node at a time, across processes: the node's PMC parameter flag of the
// shared block (core/node_flags.h) is held from a successful start to the end call.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/node_flags.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "pmc/pmc_groups.h"
#include "pmc/pmc_params_state.h"

namespace kelvo::pmc {
namespace {

// Positions in the text.
namespace text {
constexpr uint16_t opening = 0;
constexpr uint16_t title = 1;
constexpr uint16_t t_area = 2;
constexpr uint16_t c_area = 3;
constexpr uint16_t k_area = 4;
constexpr uint16_t groups = 5;
constexpr uint16_t d_area = 6;
constexpr uint16_t e_area = 7;
constexpr uint16_t closing = 8;
constexpr uint16_t data = t_area;  // the writer: every line after the opening and the title
}  // namespace text

constexpr char title_line[] = "(PMC=QR5 ,MSID=0)\n";
constexpr uint32_t title_bytes = sizeof title_line - 1;
constexpr char title_start[] = "(PMC=";  // all the writer checks of the title

// What the CNC says about the transfer: byte 0 of table 29 is 3 when the parameters may be read,
// byte 4 is 1 when they may be written, and bit 0 of parameter 8900 enables writing.
constexpr uint32_t read_state_byte = 0;
constexpr uint8_t read_allowed = 3;
constexpr uint32_t write_state_byte = 4;
constexpr uint8_t write_allowed = 1;
// Long numbers: bit 1 of this byte of the system area (paths 1 to 4), or a D area up to 9999.
constexpr uint32_t long_number_byte = 2622;
constexpr uint8_t long_number_bit = 0x02;
constexpr int32_t long_number_d = 9999;
constexpr uint16_t last_shared_path = 4;
// The E area is part of a long-number text unless bit 3 of K906 is set.
constexpr uint16_t e_switch_number = 906;
constexpr uint8_t e_switch_bit = 0x08;

static_assert(param_copy_groups == KV_PMC_PARAM_MAX_GROUPS);

constexpr uint32_t largest_number = 0xffff;                                   // of a PMC address
constexpr uint32_t group_record = control_data_header + control_group_bytes;  // one group: 14

// The line number of index n of a section.
uint32_t line_number(bool long_numbers, uint16_t section, uint32_t n) {
  if (section == text::e_area) return 690000 + n;
  const uint32_t step = section - text::t_area;
  return long_numbers ? 600000 + 10000 * step + n : 60000 + 1000 * step + n;
}

param_transfer_state& transfer() { return param_transfer_of(*core::current_connection()); }

bool on_started_path(const param_transfer_state& t) {
  return t.started != 0 && t.path == core::current_connection()->current_path;
}

// A byte of CNC table 29 of the current path (0 when the table is absent or shorter).
uint8_t table29_byte(uint32_t offset) {
  const core::table_directory_entry& e = core::cached_table_record().table_29;
  if (e.size <= offset || e.address == 0) return 0;
  return core::read_space_byte(e.space, e.address + offset);
}

bool writing_enabled() {
  const core::param_location& p = core::current_param_locations().loc_8900;
  if (p.space == 0 && p.address == 0) return false;
  return (core::read_space_byte(p.space, p.address) & 0x01) != 0;
}

bool choose_long_numbers() {
  if (core::current_connection()->current_path <= last_shared_path) {
    core::table_directory_entry area{};
    core::locate_system_area(area);
    if ((core::read_space_byte(area.space, area.address + long_number_byte) & long_number_bit) != 0)
      return true;
  }
  return last_pmc_d_number() >= long_number_d;
}

// n when an area of `letter` in the current map holds it; else the first number of the next
// area of the letter; -1 past the last one.
int32_t next_pmc_number(char letter, uint32_t n) {
  if (n > largest_number) return -1;
  const core::connection* c = core::current_connection();
  const uint16_t areas = std::min(c->pmc_area_count, core::pmc_area_limit);
  int32_t next = -1;
  for (uint16_t i = 0; i < areas; ++i) {
    const core::pmc_area& a = c->pmc_areas[i];
    if (a.letter != static_cast<uint8_t>(letter) || a.count == 0) continue;
    if (n >= a.first && n < uint32_t{a.first} + a.count) return static_cast<int32_t>(n);
    if (a.first > n && (next < 0 || a.first < next)) next = a.first;
  }
  return next;
}

// ----- PMC access -----

struct range_record {
  core::pmc_range_header head;
  uint8_t data[4];
};

// Bytes first to last (at most 4) of an address type as `data_type` units into `out`.
int16_t read_units(int16_t type, int16_t data_type, uint32_t first, uint32_t last, uint8_t* out) {
  range_record r{};
  const int16_t rc = core::read_pmc_range_unchecked(type, data_type, static_cast<uint16_t>(first),
                                                    static_cast<uint16_t>(last), sizeof r, &r);
  if (rc == 0) std::memcpy(out, r.data, last - first + 1);
  return rc;
}

// `value`'s bytes from the lowest into first to last (at most 4); a range the PMC refuses (3)
// is wrong data of the text.
int16_t write_units(int16_t type, int16_t data_type, uint32_t first, uint32_t last,
                    uint32_t value) {
  if (last > largest_number) return 5;
  range_record r{};
  r.head = {type, data_type, static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
  const uint32_t n = last - first + 1;
  std::memcpy(r.data, &value, n);
  const int16_t rc = core::write_pmc_range_unchecked(static_cast<uint16_t>(sizeof r.head + n), &r);
  return rc == 3 ? 5 : rc;
}

// Group g read alone: its 8 bytes.
int16_t read_one_group(int16_t g, uint8_t* group) {
  uint8_t record[group_record];
  const int16_t rc = read_pmc_control_data(g, g, sizeof record, record);
  if (rc == 0) std::memcpy(group, record + control_data_header, control_group_bytes);
  return rc;
}

// The group count and groups 1 to count into the transfer's copy: 0; 5 for more groups than the
// copy holds; the codes of the group reads.
int16_t copy_groups(param_transfer_state& t) {
  int16_t count = 0;
  if (const int16_t rc = read_pmc_group_count(&count); rc != 0) return rc;
  if (count > static_cast<int16_t>(param_copy_groups)) return 5;
  if (count > 0) {
    const int16_t rc = read_pmc_control_data(
        1, count, control_data_header + control_group_bytes * count, t.control_data);
    if (rc != 0) return rc;
  }
  t.group_count = count;
  t.copied_groups = static_cast<uint16_t>(count);
  return 0;
}

struct group_view {
  uint8_t data_type;
  uint16_t size;
  uint16_t first;
};

group_view copied_group(const param_transfer_state& t, uint16_t i) {
  const uint8_t* g = t.control_data + control_data_header + control_group_bytes * i;
  group_view v{g[1], 0, 0};
  std::memcpy(&v.size, g + 2, 2);
  std::memcpy(&v.first, g + 4, 2);
  return v;
}

// The first copied group, in group order, that holds D address a; false when none does.
bool group_holding(const param_transfer_state& t, uint32_t a, group_view& out) {
  for (uint16_t i = 0; i < std::min(t.copied_groups, param_copy_groups); ++i) {
    const group_view g = copied_group(t, i);
    if (a >= g.first && a < uint32_t{g.first} + g.size) {
      out = g;
      return true;
    }
  }
  return false;
}

// The last D number, within the numbers a PMC address has (-1 without a D area).
int32_t last_d_number() {
  return std::min<int32_t>(last_pmc_d_number(), static_cast<int32_t>(largest_number));
}

uint32_t unit_of(uint8_t data_type) { return data_type == 0 ? 1 : data_type == 1 ? 2 : 4; }

// ----- the reader -----

// One piece of the text and where the text goes on after it.
struct piece {
  char text[32];
  uint32_t length = 0;  // 0: nothing produced, only the position moves
  uint16_t state = 0;
  uint32_t item = 0;
  uint16_t field = 0;
  bool finished = false;
};

void data_line(piece& p, uint32_t number, const char* value) {
  int n = std::snprintf(p.text, sizeof p.text - 2, "N%u P%s", static_cast<unsigned>(number), value);
  if (n < 0) n = 0;
  if (n % 2 == 0) p.text[n++] = ' ';  // each line with its LF has an even length
  p.text[n++] = '\n';
  p.length = static_cast<uint32_t>(n);
}

void binary_digits(uint8_t byte, char* out) {
  for (int bit = 7; bit >= 0; --bit) *out++ = (byte >> bit & 1) != 0 ? '1' : '0';
  *out = '\0';
}

// The position after the sections of T to K, from `section`.
void move_to(piece& p, uint16_t section) {
  p.state = section;
  p.item = 0;
  p.field = 0;
}

// T and C words, K and E bytes: the line of the number at or after the item.
int16_t area_piece(const param_transfer_state& t, piece& p) {
  static constexpr char letters[] = {'T', 'C', 'K', 'E'};
  static constexpr int16_t types[] = {KV_PMC_T, KV_PMC_C, KV_PMC_K, KV_PMC_E};
  const int k = t.state == text::e_area ? 3 : t.state - text::t_area;
  const int32_t n = next_pmc_number(letters[k], t.item);
  if (n < 0) {  // past the letter's last area
    move_to(p, t.state == text::e_area ? text::closing : static_cast<uint16_t>(t.state + 1));
    return 0;
  }
  p.state = t.state;
  const auto number = static_cast<uint32_t>(n);
  if (number != t.item) {  // into the next area first
    p.item = number;
    return 0;
  }
  const bool word = t.state == text::t_area || t.state == text::c_area;
  uint8_t bytes[4] = {};
  const uint32_t last = word ? number + 1 : number;
  if (const int16_t rc = read_units(types[k], word ? 1 : 0, number, last, bytes); rc != 0)
    return rc;
  char value[16];
  if (word) {
    uint16_t w = 0;
    std::memcpy(&w, bytes, 2);
    std::snprintf(value, sizeof value, "%u", unsigned{w});
  } else if (t.state == text::k_area) {
    binary_digits(bytes[0], value);
  } else {
    std::snprintf(value, sizeof value, "%d", int{static_cast<int8_t>(bytes[0])});
  }
  data_line(p, line_number(t.long_numbers != 0, t.state, number), value);
  p.item = number + (word ? 2 : 1);
  return 0;
}

// The group count line, then the four field lines of each group.
int16_t group_piece(param_transfer_state& t, piece& p) {
  char value[16];
  p.state = t.state;
  if (t.item == 0) {
    int16_t count = 0;
    if (const int16_t rc = read_pmc_group_count(&count); rc != 0) return rc;
    t.group_count = count;
    std::snprintf(value, sizeof value, "%d", int{count});
    data_line(p, line_number(t.long_numbers != 0, t.state, 0), value);
    if (count <= 0)
      move_to(p, text::d_area);
    else
      p.item = 2;
    return 0;
  }
  const uint32_t g = (t.item - 2) / control_group_bytes + 1;
  uint8_t group[control_group_bytes];
  if (const int16_t rc = read_one_group(static_cast<int16_t>(g), group); rc != 0) return rc;
  uint16_t word = 0;
  switch (t.field) {
    case 0:
      binary_digits(group[0], value);
      break;
    case 1:
      std::snprintf(value, sizeof value, "%u", unsigned{group[1]});
      break;
    default:
      std::memcpy(&word, group + (t.field == 2 ? 2 : 4), 2);
      std::snprintf(value, sizeof value, "%u", unsigned{word});
      break;
  }
  data_line(p, line_number(t.long_numbers != 0, t.state, t.item), value);
  static constexpr uint32_t steps[] = {1, 1, 2, 4};  // to the next field's index
  if (t.field == 3 && g >= static_cast<uint32_t>(std::max<int16_t>(t.group_count, 0))) {
    move_to(p, text::d_area);
  } else {
    p.item = t.item + steps[t.field];
    p.field = static_cast<uint16_t>((t.field + 1) % 4);
  }
  return 0;
}

// The D units inside the groups copied at the start, up to the last D number.
int16_t d_piece(const param_transfer_state& t, piece& p) {
  const int32_t last_d = last_d_number();
  int64_t end = -1;  // the last address inside a group
  for (uint16_t i = 0; i < std::min(t.copied_groups, param_copy_groups); ++i) {
    const group_view g = copied_group(t, i);
    end = std::max<int64_t>(end, int64_t{g.first} + g.size - 1);
  }
  end = std::min<int64_t>(end, last_d);
  p.state = t.state;
  if (int64_t{t.item} > end) {  // the section is over
    uint8_t k906 = 0;
    const bool e_lines = t.long_numbers != 0 &&
                         read_units(KV_PMC_K, 0, e_switch_number, e_switch_number, &k906) == 0 &&
                         (k906 & e_switch_bit) == 0;
    move_to(p, e_lines ? text::e_area : text::closing);
    return 0;
  }
  group_view g{};
  if (!group_holding(t, t.item, g)) {  // on to the next group's first address
    int64_t next = end + 1;
    for (uint16_t i = 0; i < std::min(t.copied_groups, param_copy_groups); ++i) {
      const group_view h = copied_group(t, i);
      if (h.first > t.item && h.size != 0) next = std::min<int64_t>(next, h.first);
    }
    p.item = static_cast<uint32_t>(next);
    return 0;
  }
  const uint32_t unit = unit_of(g.data_type);
  const auto last = static_cast<uint32_t>(last_d);
  uint8_t bytes[4] = {};
  int32_t value = 0;
  if (t.item + unit - 1 > last) {  // a unit cut by the end of D: its bytes up to there
    const uint32_t n = last - t.item + 1;
    if (const int16_t rc = read_units(KV_PMC_D, 0, t.item, last, bytes); rc != 0) return rc;
    value = n == 1   ? int32_t{static_cast<int8_t>(bytes[0])}
            : n == 2 ? int32_t{static_cast<int16_t>(bytes[0] | bytes[1] << 8)}
                     : int32_t{bytes[0] | bytes[1] << 8 | bytes[2] << 16};
  } else {
    const auto type = static_cast<int16_t>(unit >> 1);
    if (const int16_t rc = read_units(KV_PMC_D, type, t.item, t.item + unit - 1, bytes); rc != 0)
      return rc;
    if (unit == 1) value = static_cast<int8_t>(bytes[0]);
    if (unit == 2) value = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
    if (unit == 4) std::memcpy(&value, bytes, 4);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  data_line(p, line_number(t.long_numbers != 0, t.state, t.item), text);
  p.item = t.item + unit;
  return 0;
}

int16_t next_piece(param_transfer_state& t, piece& p) {
  switch (t.state) {
    case text::opening:
      std::memcpy(p.text, "%\n", 2);
      p.length = 2;
      move_to(p, t.long_numbers != 0 ? text::title : text::t_area);
      return 0;
    case text::title:
      std::memcpy(p.text, title_line, title_bytes);
      p.length = title_bytes;
      move_to(p, text::t_area);
      return 0;
    case text::t_area:
    case text::c_area:
    case text::k_area:
    case text::e_area:
      return area_piece(t, p);
    case text::groups:
      return group_piece(t, p);
    case text::d_area:
      return d_piece(t, p);
    default:
      p.text[0] = '%';
      p.length = 1;
      p.state = text::closing;
      p.finished = true;
      return 0;
  }
}

int16_t read_text(int32_t* length, char* data) {
  param_transfer_state& t = transfer();
  if (!on_started_path(t)) return 1;
  if (t.finished != 0) {
    *length = 0;
    return -2;
  }
  if (*length <= 0) return 2;
  if (table29_byte(read_state_byte) != read_allowed) return t.result = 12;
  const int32_t size = *length;
  int32_t placed = 0;
  while (t.finished == 0) {
    piece p;
    if (const int16_t rc = next_piece(t, p); rc != 0) {
      *length = size - placed;
      return rc;
    }
    if (p.length > static_cast<uint32_t>(size - placed)) break;  // produced again next call
    std::memcpy(data + placed, p.text, p.length);
    placed += static_cast<int32_t>(p.length);
    t.state = p.state;
    t.item = p.item;
    t.field = p.field;
    t.finished = p.finished ? 1 : 0;
  }
  if (placed == 0) return 2;
  *length = placed;
  return 0;
}

// ----- the writer -----

// A data line's value: up to 11 characters after "P" (and its "-").
struct line_value {
  bool negative;
  const char* digits;
  uint32_t length;
};

// "N", the number's digits, a blank, blanks, "P", the value, blanks, LF: 0 and the parts, or 5.
int16_t parse_line(const char* line, uint32_t n, bool long_numbers, uint32_t& number,
                   line_value& v) {
  const uint32_t digits = long_numbers ? 6 : 5;
  if (n < digits + 2 || line[0] != 'N') return 5;
  number = 0;
  for (uint32_t i = 1; i <= digits; ++i) {
    if (line[i] < '0' || line[i] > '9') return 5;
    number = number * 10 + static_cast<uint32_t>(line[i] - '0');
  }
  uint32_t i = digits + 1;
  if (line[i] != ' ') return 5;
  while (i < n && line[i] == ' ') ++i;
  if (i >= n || line[i] != 'P') return 5;
  ++i;
  v.negative = i < n && line[i] == '-';
  if (v.negative) ++i;
  v.digits = line + i;
  while (i < n && line[i] != ' ' && line[i] != '\n') ++i;
  if (i >= n) return 5;  // the line has no LF in the caller's text
  v.length = static_cast<uint32_t>(line + i - v.digits);
  if (v.length == 0 || v.length > (line[i] == ' ' ? 10u : 11u)) return 5;
  while (i < n && line[i] == ' ') ++i;
  return i < n && line[i] == '\n' ? 0 : 5;
}

bool decimal_value(const line_value& v, int64_t& out) {
  int64_t value = 0;  // at most 11 digits: no overflow in 64 bits
  for (uint32_t i = 0; i < v.length; ++i) {
    if (v.digits[i] < '0' || v.digits[i] > '9') return false;
    value = value * 10 + (v.digits[i] - '0');
  }
  out = v.negative ? -value : value;
  return true;
}

bool binary_value(const line_value& v, int64_t& out) {
  if (v.negative || v.length > 8) return false;
  int64_t value = 0;
  for (uint32_t i = 0; i < v.length; ++i) {
    if (v.digits[i] != '0' && v.digits[i] != '1') return false;
    value = value * 2 + (v.digits[i] - '0');
  }
  out = value;
  return true;
}

bool in(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// The count line: group 1 first covers the whole D area in bytes, then the count is set.
int16_t write_group_count_line(int64_t value) {
  if (!in(value, 0, 0xffff)) return 5;
  if (const int16_t rc = write_pmc_group_count(1); rc != 0) return rc;
  uint8_t record[group_record] = {1, 0, 0, 0, 1, 0};
  const auto size = static_cast<uint16_t>(last_pmc_d_number() + 1);
  std::memcpy(record + control_data_header + 2, &size, 2);
  if (const int16_t rc = write_pmc_control_data(sizeof record, record); rc != 0) return rc;
  return write_pmc_group_count(static_cast<int16_t>(value));
}

// A field of group (index - 2) / 8 + 1, read alone and written back whole.
int16_t write_group_field_line(int64_t index, int64_t value) {
  const int64_t g = (index - 2) / control_group_bytes + 1;
  const int64_t k = (index - 2) % control_group_bytes;
  uint8_t record[group_record] = {};
  const auto number = static_cast<int16_t>(g);
  std::memcpy(record, &number, 2);
  std::memcpy(record + 4, &number, 2);
  uint8_t* group = record + control_data_header;
  if (const int16_t rc = read_one_group(number, group); rc != 0) return rc == 3 ? 5 : rc;
  const auto word = static_cast<uint16_t>(value);
  switch (k) {
    case 0:
    case 1:
      if (!in(value, 0, 0xff)) return 5;
      group[k] = static_cast<uint8_t>(value);
      break;
    case 2:
    case 4:
      if (!in(value, 0, 0xffff)) return 5;
      std::memcpy(group + k, &word, 2);
      break;
    default:
      break;  // no field there: the group is written back as it was
  }
  return write_pmc_control_data(sizeof record, record);
}

int16_t write_d_line(param_transfer_state& t, int64_t index, int64_t value) {
  if (t.group_count < 0) {
    if (const int16_t rc = copy_groups(t); rc != 0) return rc;
  }
  group_view g{};
  if (!in(index, 0, largest_number) || !group_holding(t, static_cast<uint32_t>(index), g)) return 5;
  const uint32_t unit = unit_of(g.data_type);
  const int64_t low = unit == 1 ? -128 : unit == 2 ? -32768 : INT32_MIN;
  const int64_t high = unit == 1 ? 127 : unit == 2 ? 32767 : INT32_MAX;
  if (!in(value, low, high)) return 5;
  const auto first = static_cast<uint32_t>(index);
  const int32_t last_d = last_d_number();
  const auto bits = static_cast<uint32_t>(value);
  if (int64_t{first} + unit - 1 > last_d) {  // the unit's bytes up to the end of D
    if (int64_t{first} > last_d) return 5;
    return write_units(KV_PMC_D, 0, first, static_cast<uint32_t>(last_d), bits);
  }
  return write_units(KV_PMC_D, static_cast<int16_t>(unit >> 1), first, first + unit - 1, bits);
}

// One data line of the text, applied to the PMC.
int16_t apply_line(param_transfer_state& t, const char* line, uint32_t n) {
  const bool long_numbers = t.long_numbers != 0;
  uint32_t number = 0;
  line_value v{};
  if (const int16_t rc = parse_line(line, n, long_numbers, number, v); rc != 0) return rc;
  const uint32_t base = long_numbers ? 600000 : 60000;
  const uint32_t span = long_numbers ? 10000 : 1000;
  if (number < base) return 5;  // below the T numbers
  const uint32_t offset = number - base;
  // T, C, K and control by thousands (ten thousands), D to the end of the short numbers or up to
  // 690000, then E.
  const auto section = static_cast<uint16_t>(
      long_numbers && number >= 690000 ? text::e_area
                                       : text::t_area + std::min<uint32_t>(offset / span, 4));
  const int64_t index = section == text::e_area
                            ? int64_t{number} - 690000
                            : int64_t{offset} - int64_t{span} * (section - text::t_area);
  const bool binary =
      section == text::k_area || (section == text::groups && index != 0 && (index - 2) % 8 == 0);
  int64_t value = 0;
  if (!(binary ? binary_value(v, value) : decimal_value(v, value))) return 5;
  switch (section) {
    case text::t_area:
    case text::c_area:
      if (!in(value, 0, 0xffff)) return 5;
      return write_units(section == text::t_area ? KV_PMC_T : KV_PMC_C, 1,
                         static_cast<uint32_t>(index), static_cast<uint32_t>(index + 1),
                         static_cast<uint32_t>(value));
    case text::k_area:
      if (!in(value, 0, 0xff)) return 5;
      return write_units(KV_PMC_K, 0, static_cast<uint32_t>(index), static_cast<uint32_t>(index),
                         static_cast<uint32_t>(value));
    case text::e_area:
      if (!in(value, -128, 127) || index > largest_number) return 5;
      return write_units(KV_PMC_E, 0, static_cast<uint32_t>(index), static_cast<uint32_t>(index),
                         static_cast<uint32_t>(value));
    case text::groups:
      t.group_count = -1;  // the groups change: a later D line copies them afresh
      return index == 0 ? write_group_count_line(value) : write_group_field_line(index, value);
    default:
      return write_d_line(t, index, value);
  }
}

int16_t write_text(int32_t* length, const char* data) {
  param_transfer_state& t = transfer();
  if (!on_started_path(t)) return 1;
  if (*length <= 0) return 2;
  if (!writing_enabled()) return t.result = 9;
  if (table29_byte(write_state_byte) != write_allowed) return t.result = 13;
  if (t.finished != 0) {
    *length = 0;
    return -2;
  }
  const int32_t size = *length;
  if (data[size - 1] != '\n' && data[size - 1] != '%') return t.result = 5;  // whole lines only
  int32_t done = 0;
  while (done < size) {
    const char* line = data + done;
    const auto* lf = static_cast<const char*>(std::memchr(line, '\n', size - done));
    const auto n = static_cast<uint32_t>(lf != nullptr ? lf - line + 1 : size - done);
    if (line[0] == '%' && t.state != text::opening) {  // the closing "%": the rest is ignored
      t.finished = 1;
      *length = done + 1;
      return 0;
    }
    int16_t rc = 0;
    if (t.state == text::opening) {
      rc = n == 2 && line[0] == '%' && line[1] == '\n' ? 0 : 5;
      if (rc == 0) t.state = t.long_numbers != 0 ? text::title : text::data;
    } else if (t.state == text::title) {
      rc =
          n >= sizeof title_start - 1 && std::memcmp(line, title_start, sizeof title_start - 1) == 0
              ? 0
              : 5;
      if (rc == 0) t.state = text::data;
    } else {
      rc = apply_line(t, line, n);
    }
    if (rc != 0) {
      *length = done;  // the lines before this one are written
      if (rc == 5) t.result = 5;
      return rc;
    }
    done += static_cast<int32_t>(n);
  }
  *length = done;
  return 0;
}

// ----- start and end -----

// The node's transfer flag, taken for a start: given back (and the transfer not started) on
// every way out that does not keep it, a raised link error too.
class flag_claim {
 public:
  flag_claim() : taken_(core::take_node_flag(core::node_flag::pmc_param_transfer)) {}
  ~flag_claim() {
    if (!taken_ || kept_) return;
    transfer().started = 0;
    core::give_node_flag(core::node_flag::pmc_param_transfer);
  }
  flag_claim(const flag_claim&) = delete;
  flag_claim& operator=(const flag_claim&) = delete;
  bool taken() const { return taken_; }
  int16_t keep() {
    kept_ = true;
    return 0;
  }

 private:
  bool taken_;
  bool kept_ = false;
};

void begin(param_transfer_state& t) {
  t = param_transfer_state{};
  t.long_numbers = choose_long_numbers() ? 1 : 0;
  t.path = core::current_connection()->current_path;
  t.started = 1;
}

int16_t start_read() {
  flag_claim flag;
  if (!flag.taken()) return -1;
  if (table29_byte(read_state_byte) != read_allowed) return 12;
  param_transfer_state& t = transfer();
  begin(t);
  if (const int16_t rc = copy_groups(t); rc != 0) return rc;  // nothing started, the flag free
  return flag.keep();
}

int16_t start_write() {
  flag_claim flag;
  if (!flag.taken()) return -1;
  if (!writing_enabled()) return 9;
  if (table29_byte(write_state_byte) != write_allowed) return 13;
  param_transfer_state& t = transfer();
  begin(t);
  t.group_count = -1;
  return flag.keep();
}

int16_t end_transfer() {
  param_transfer_state& t = transfer();
  if (!on_started_path(t)) return 1;
  t.started = 0;
  t.path = 0;
  core::give_node_flag(core::node_flag::pmc_param_transfer);
  return t.result;
}

// ----- the exports -----

template <class Body>
int16_t param_worker(uint16_t handle, Body&& body) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(body());
}

int16_t read_start(uint16_t handle) { return param_worker(handle, start_read); }
int16_t read_params(uint16_t handle, int32_t* length, char* data) {
  return param_worker(handle, [&] { return read_text(length, data); });
}
int16_t write_start(uint16_t handle) { return param_worker(handle, start_write); }
int16_t write_params(uint16_t handle, int32_t* length, const char* data) {
  return param_worker(handle, [&] { return write_text(length, data); });
}
int16_t end_params(uint16_t handle) { return param_worker(handle, end_transfer); }

}  // namespace
}  // namespace kelvo::pmc

using namespace kelvo::pmc;

#define KELVO_EXPORTS_HERE_pmc_params KELVO_PP_PROBE
#include "core/call_exports.h"
#include "pmc/calls.def"
