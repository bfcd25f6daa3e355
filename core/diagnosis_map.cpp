#include "core/diagnosis_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/pmc_window.h"

namespace kelvo::core {
namespace {

constexpr uint16_t machine_type_m = 0x4d20;  // " M" in memory order

// One row of the maps: numbers first..last, the index table and value base of each map; table 0
// means the number has no area in that map.
struct diag_row {
  uint16_t first, last;
  uint16_t m_table, m_base;
  uint16_t t_table, t_base;
};

constexpr diag_row diag_rows[] = {
    {0, 429, 40, 0x58, 40, 0x58},       {430, 444, 168, 0x100, 168, 0x100},
    {445, 449, 270, 0x104, 270, 0x104}, {450, 457, 41, 0x5c, 41, 0x5c},
    {458, 460, 441, 0x1d0, 441, 0x1d0}, {461, 499, 43, 0x64, 167, 0xdc},
    {500, 509, 43, 0x64, 43, 0x64},     {510, 519, 166, 0xd8, 166, 0xd8},
    {520, 529, 44, 0x68, 271, 0x108},   {530, 539, 45, 0x6c, 271, 0x108},
    {540, 549, 46, 0x70, 271, 0x108},   {550, 559, 271, 0x108, 271, 0x108},
    {560, 569, 273, 0x110, 272, 0x10c}, {570, 580, 273, 0x110, 273, 0x110},
    {581, 669, 320, 0x134, 320, 0x134}, {670, 679, 489, 0x1fc, 489, 0x1fc},
    {680, 689, 450, 0x1d8, 450, 0x1d8}, {690, 699, 400, 0x1a8, 400, 0x1a8},
    {700, 709, 383, 0x198, 383, 0x198}, {710, 729, 417, 0x1c0, 417, 0x1c0},
    {730, 749, 418, 0x1c8, 418, 0x1c8}, {900, 989, 47, 0x74, 0, 0},
    {990, 999, 48, 0x78, 0, 0},         {1100, 1349, 498, 0x204, 498, 0x204},
};

int16_t locate_in_map(uint16_t number, bool m_map, param_area& area) {
  area = param_area{};
  const diag_row* row =
      std::find_if(std::begin(diag_rows), std::end(diag_rows),
                   [number](const diag_row& r) { return number >= r.first && number <= r.last; });
  if (row == std::end(diag_rows)) return -1;
  uint16_t table = m_map ? row->m_table : row->t_table;
  uint16_t base = m_map ? row->m_base : row->t_base;
  if (table == 0) return -1;
  // 450-457 move to table 42 when bit 0 of table 78's first byte is set.
  if (row->first == 450 && (read_table78_byte() & 1)) {
    table = 42;
    base = 0x60;
  }
  table_directory_entry entry{};
  if (get_table_entry(table, entry) != 0 || entry.size == 0) return -1;
  area.table = {entry.space, entry.address, entry.size};
  area.value_base = read_config_long(base);
  area.table_number = table;
  area.base_offset = base;
  return 0;
}

bool locate(uint16_t number, param_area& area, param_entry& entry) {
  return locate_diag_area(number, area) == 0 && find_in_param_table(area.table, number, entry) == 0;
}

constexpr uint8_t record_type_of(uint16_t entry_type) {
  constexpr uint8_t codes[4] = {diag_type_flags, diag_type_byte, diag_type_word, diag_type_long};
  return codes[entry_type & 3];
}

// A value as reported: spindle words scaled, the halves of four long data exchanged.
uint32_t decode(uint16_t number, uint16_t type, uint32_t raw) {
  if (type == 2) return scale_spindle_diag(number, static_cast<uint16_t>(raw));
  if (type == 3 && (number == 418 || number == 420 || number == 422 || number == 424)) {
    return (raw << 16) | (raw >> 16);
  }
  return raw;
}

int16_t read_record(uint16_t number, int16_t axis, uint8_t* buffer, int32_t& length, bool aligned,
                    uint32_t& used) {
  param_area area;
  param_entry entry;
  if (!locate(number, area, entry)) return 3;
  const uint16_t attribute = entry.attribute;
  const uint16_t type = attribute & attr_type_mask;
  const uint32_t size = param_value_size(type);
  const bool per_axis = (attribute & attr_per_axis) != 0;
  const bool single_bit = type == 0 && (attribute & diag_attr_single_bit) != 0;
  const uint16_t asked = static_cast<uint16_t>(axis);
  const bool all = asked == 0xffff;

  const uint32_t count = per_axis ? get_controlled_axes() : 1;
  if (per_axis) {
    if (!all && (asked == 0 || asked > count)) return 4;
  } else if (asked != 0 && !(aligned && all)) {
    return 4;
  }
  const bool all_values = per_axis && all && !single_bit;
  const uint32_t slots = per_axis && all ? get_max_axes() : 0;

  uint64_t needed = 4 + size;
  uint64_t record = 4 + size;
  if (per_axis && all) {
    record = 4 + static_cast<uint64_t>(slots) * size;
    needed = aligned ? record : 4 + static_cast<uint64_t>(count) * size;
  }
  if (aligned) needed = record_padded_size(static_cast<uint32_t>(needed));
  if (length < 0 || static_cast<uint64_t>(length) < needed) return 2;

  const uint16_t space = area.table.space;
  const uint32_t first = area.value_base + entry.offset;
  param_record_head head{number, 0, record_type_of(type)};
  if (single_bit) {
    const uint8_t bit = (attribute >> diag_attr_bit_shift) & 7;
    head.type = diag_type_bit;
    std::memcpy(buffer, &head, sizeof head);
    buffer[4] = (read_space_byte(space, first) >> bit) & 1;
    record = 5;
  } else if (all_values) {
    head.axis = 0xff;
    std::memcpy(buffer, &head, sizeof head);
    // The aligned form's room covers the record's slots only: never fill more than those.
    const uint32_t filled = aligned ? std::min(count, slots) : count;
    for (uint32_t i = 0; i < filled; ++i) {
      const uint32_t raw = read_space_sized(space, first + i * size, size);
      store_record_value(buffer + 4 + i * size, decode(number, type, raw), size);
    }
  } else {
    const uint32_t index = per_axis ? asked - 1u : 0u;
    head.axis = per_axis ? static_cast<uint8_t>(asked) : 0;
    std::memcpy(buffer, &head, sizeof head);
    const uint32_t raw = read_space_sized(space, first + index * size, size);
    store_record_value(buffer + 4, decode(number, type, raw), size);
  }
  used = static_cast<uint32_t>(record);
  if (aligned) used = record_padded_size(used);
  length = static_cast<int32_t>(length - static_cast<int64_t>(used));
  return 0;
}

// The state byte of spindle 1 to 4; false when it cannot be read.
bool spindle_state(uint16_t spindle, uint8_t& state) {
  constexpr uint16_t table139_offsets[] = {46, 50, 169};
  if (spindle <= 3) {
    state = read_table139_byte(table139_offsets[spindle - 1]);
    return true;
  }
  // Spindle 4: PMC signal F267 of the path's block (F1267, F2267, F3267 on paths 2 to 4).
  const connection* c = current_connection();
  const uint16_t path = c != nullptr ? c->current_path : 1;
  const uint16_t block = (path >= 1 && path <= 4) ? static_cast<uint16_t>((path - 1) * 1000) : 0;
  return read_pmc_byte('F', static_cast<uint16_t>(block + 267), state) == 0;
}

uint16_t saturate16(uint64_t value) {
  return value > 0xffff ? uint16_t{0xffff} : static_cast<uint16_t>(value);
}

}  // namespace

int16_t locate_diag_area_m(uint16_t number, param_area& area) {
  return locate_in_map(number, true, area);
}

int16_t locate_diag_area_t(uint16_t number, param_area& area) {
  return locate_in_map(number, false, area);
}

int16_t locate_diag_area(uint16_t number, param_area& area) {
  return locate_in_map(number, get_machine_type() == machine_type_m, area);
}

int16_t read_diag_to_record(uint16_t number, int16_t axis, void* buffer, int32_t& length) {
  uint32_t used = 0;
  return read_record(number, axis, static_cast<uint8_t*>(buffer), length, false, used);
}

int16_t read_diag_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                    int32_t& length) {
  uint32_t used = 0;
  const int16_t result = read_record(number, axis, buffer, length, true, used);
  if (result == 0) buffer += used;
  return result;
}

int16_t read_diag(uint16_t number, int16_t axis, void* buffer, int32_t length, int32_t* used) {
  if (const int16_t link = check_link_entry(); link != 0) return link;
  int16_t result = 2;
  if (length > 4) {
    int32_t left = length;
    result = read_diag_to_record(number, axis, buffer, left);
    if (result == 0 && used != nullptr) *used = length - left;
    if (result != 0 && result != 2 && result != 3) result = 4;
  }
  return check_link_exit(result);
}

void locate_diag_item(uint16_t number, uint16_t& space, uint32_t& address) {
  param_area area;
  param_entry entry;
  if (!locate(number, area, entry)) {
    space = 0;
    address = 0;
    return;
  }
  space = area.table.space;
  address = area.value_base + entry.offset;
}

uint16_t scale_spindle_diag(uint16_t number, uint16_t raw) {
  uint16_t spindle = 0;
  bool speed = false;  // 410, 412, 440, 442; the others are 411, 413, 441, 443
  switch (number) {
    case 410:
    case 411:
      spindle = 1;
      break;
    case 412:
    case 413:
      spindle = 2;
      break;
    case 440:
    case 441:
      spindle = 3;
      break;
    case 442:
    case 443:
      spindle = 4;
      break;
    default:
      return raw;
  }
  speed = number == 410 || number == 412 || number == 440 || number == 442;
  uint8_t state = 0;
  if (!spindle_state(spindle, state)) return raw;
  const int16_t axis = static_cast<int16_t>(spindle);
  const bool second = (state & 0x02) != 0;

  if (speed) {
    uint16_t p = 0;
    const uint16_t preferred = second ? 4279 : 4093;
    const uint16_t fallback = second ? 4274 : 4127;
    if (state & 0x08) {
      if (read_param_word_axis(preferred, axis, p) != 0) return raw;
    }
    if (p == 0 && read_param_word_axis(fallback, axis, p) != 0) return raw;
    return saturate16(static_cast<uint64_t>(raw) * p / 32767);
  }

  uint16_t p = 0;
  uint8_t flags = 0;
  if (read_param_word_axis(second ? 4196 : 4020, axis, p) != 0) return raw;
  if (read_param_byte_axis(second ? 4182 : 4006, axis, flags) != 0) return raw;
  const uint64_t m = (flags & 0x04) ? 10 : 1;
  const int32_t signed_raw = static_cast<int16_t>(raw);
  const uint64_t magnitude = static_cast<uint64_t>(std::abs(signed_raw));
  return saturate16(magnitude * p * m / 16383);
}

}  // namespace kelvo::core
