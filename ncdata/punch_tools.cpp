// Punch-press tool data (table 241) and the item-table machinery that the multi-tool, magazine
// and tool-life control calls share: reads straight from CNC memory, writes as request 189, one
// request per entry and kind.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/punch_items.h"

namespace kelvo::ncdata::punch {

using core::check_link_after;

int16_t check_series_p() {
  return core::get_machine_type_word() == punch_machine_type ? int16_t{0} : int16_t{1};
}

bool size_switch() { return core::read_config_word(size_switch_word) != 0; }

uint16_t item_descriptor::entries() const {
  if (size == 0) return 0;
  return static_cast<uint16_t>(std::min<uint32_t>(total / size, INT16_MAX));
}

int16_t open_item_table(uint16_t number, item_table& table) {
  if (const int16_t rc = core::table_present(number); rc != 0) return rc;
  if (core::get_table_entry(number, table.entry) != 0) return -7;
  table.base = core::read_space_long(table.entry.space, table.entry.address);
  return 0;
}

item_descriptor read_item_descriptor(const item_table& table, uint16_t i) {
  const uint32_t at = 4u + 6u * i;
  if (at + 6 > table.entry.size) return {};  // beyond the table: the CNC has no such item
  // The table's layout, which the CNC does not change: its three words in one block read.
  uint16_t words[3];
  core::read_space_block(table.entry.space, table.entry.address + at, words, sizeof words);
  return {words[0], static_cast<int16_t>(words[1]), words[2]};
}

uint16_t item_entry_count(const item_table& table, uint16_t item) {
  return read_item_descriptor(table, item).entries();
}

namespace {

// A value of `size` bytes (1, 2, 4; 8 reads its first u32) at (space, address), sign-extended
// for sizes 1 and 2 unless `unsigned_word`.
int32_t read_value(uint16_t space, uint32_t address, uint32_t size, bool unsigned_word) {
  switch (size) {
    case 1:
      return static_cast<int8_t>(core::read_space_byte(space, address));
    case 2: {
      const uint16_t w = core::read_space_word(space, address);
      return unsigned_word ? int32_t{w} : int32_t{static_cast<int16_t>(w)};
    }
    default:
      return static_cast<int32_t>(core::read_space_long(space, address));
  }
}

// The value into its field, in the field's width only.
void store_field(uint8_t* record, uint8_t offset, uint8_t width, int32_t value) {
  if (width == 1) {
    record[offset] = static_cast<uint8_t>(value);
  } else if (width == 2) {
    const int16_t w = static_cast<int16_t>(value);
    std::memcpy(record + offset, &w, 2);
  } else {
    std::memcpy(record + offset, &value, 4);
  }
}

int32_t load_field(const uint8_t* record, const write_kind& k) {
  if (k.byte_field) return static_cast<int8_t>(record[k.offset]);
  int32_t v;
  std::memcpy(&v, record + k.offset, 4);
  return v;
}

uint16_t load_mask(const uint8_t* record) {
  uint16_t mask;
  std::memcpy(&mask, record, 2);
  return mask;
}

bool in_range(value_range range, int32_t v) {
  switch (range) {
    case value_range::unsigned16:
      return v >= 0 && v <= 65535;
    case value_range::signed16:
      return v >= -32768 && v <= 32767;
    case value_range::none:
      break;
  }
  return true;
}

// The value size of a kind: 1, 2 or 4, or the code that fails the kind.
int16_t kind_size(const write_kind& k, const item_descriptor& d, bool switched, uint16_t& n) {
  switch (k.how) {
    case sizing::fixed:
      n = k.fixed_size;
      break;
    case sizing::switch_only:
      if (!switched) return 6;
      n = k.fixed_size;
      break;
    case sizing::switched:
    case sizing::from_table:
      if (k.how == sizing::switched && !switched) {
        n = k.fixed_size;
        break;
      }
      if (d.size == 0) return 6;
      n = d.size;
      break;
  }
  return n == 1 || n == 2 || n == 4 ? int16_t{0} : int16_t{-6};
}

// The CNC's first detail word (kind + 1) in the caller's numbering, and its entry number less
// the family's offset.
void translate_detail(const write_family& family) {
  core::connection* c = core::current_connection();
  const uint16_t cnc_kind = c->detail_words[0];
  for (uint32_t i = 0; i < family.kind_count; ++i) {
    if (family.kinds[i].kind + 1u == cnc_kind) {
      core::set_detail_number(family.kinds[i].detail);
      break;
    }
  }
  const uint16_t entry = c->detail_words[1];
  if (entry >= family.entry_offset)
    core::set_detail_data(static_cast<uint16_t>(entry - family.entry_offset));
}

}  // namespace

int16_t send_item_request(uint16_t first_word, uint16_t kind, uint16_t last_word,
                          const uint8_t* value, uint16_t n) {
  return core::send_requests(
      item_request, 0, 0, [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
        core::fill_request_12(slot, code, first_word, kind, last_word, value, n);
        ++item;
        return 0;
      });
}

int16_t read_entries(const item_table& table, const read_field* fields, uint32_t field_count,
                     int16_t first, int16_t count, uint8_t* records, uint32_t stride) {
  const uint16_t space = table.entry.space;
  for (int32_t r = 0; r < count; ++r) {
    uint8_t* record = records + static_cast<size_t>(r) * stride;
    const uint32_t entry = static_cast<uint32_t>(first + r);
    uint16_t mask = 0;
    std::memcpy(record, &mask, 2);
    for (uint32_t f = 0; f < field_count; ++f) {
      const read_field& field = fields[f];
      const item_descriptor d = read_item_descriptor(table, field.item);
      if (d.size == 0 || d.entries() < entry) continue;
      if (!field.compound && d.size != 1 && d.size != 2 && d.size != 4 && d.size != 8) return -6;
      const uint32_t at =
          table.base + static_cast<uint32_t>(d.offset) + (entry - 1) * d.size + field.part;
      const uint32_t width = field.compound ? field.width : d.size;
      store_field(record, field.offset, field.width,
                  read_value(space, at, width, field.unsigned_word));
      mask = static_cast<uint16_t>(mask | (1u << field.bit));
      std::memcpy(record, &mask, 2);
    }
  }
  return 0;
}

int16_t write_entries(const item_table& table, const write_family& family, int16_t first,
                      int16_t count, const uint8_t* records, uint32_t stride) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const bool switched = size_switch();
  int16_t last = 0;
  bool any_success = false;
  for (uint32_t i = 0; i < family.kind_count; ++i) {
    const write_kind& k = family.kinds[i];
    const item_descriptor d = read_item_descriptor(table, k.item);
    if (d.size == 2 && k.range != value_range::none) {
      for (int32_t r = 0; r < count; ++r) {
        if (in_range(k.range, load_field(records + static_cast<size_t>(r) * stride, k))) continue;
        core::set_detail_number(k.detail);
        core::set_detail_data(static_cast<uint16_t>(first + r));
        return 5;
      }
    }
    uint16_t n = 0;
    const int16_t size_rc = kind_size(k, d, switched, n);
    for (int32_t r = 0; r < count; ++r) {
      const uint8_t* record = records + static_cast<size_t>(r) * stride;
      if ((load_mask(record) & (1u << k.bit)) == 0) continue;
      int16_t answer = size_rc;
      if (answer == 0) {
        const int32_t v = load_field(record, k);
        uint8_t value[4];
        std::memcpy(value, &v, 4);
        if (k.byte_field) n = 2;
        const auto entry = static_cast<uint16_t>(first + r + family.entry_offset);
        answer = send_item_request(entry, k.kind, entry, value, n);
      }
      if (answer == 4) answer = 6;
      last = answer;
      if (answer == 0) {
        any_success = true;
      } else if (answer == 5 && size_rc == 0) {
        translate_detail(family);
        return 5;
      } else if (answer != 6) {
        return answer;
      }
    }
  }
  return loop_result(last, any_success);
}

int16_t open_entries(uint16_t handle, const entry_rules& rules, int16_t first, int16_t* count,
                     item_table& table) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_series_p(); rc != 0) return rc;
  if (const int16_t rc = core::table_present(rules.table); rc != 0) return rc;
  if (rules.needs_magazine_words &&
      (core::read_config_word(0xee) == 0 || core::read_config_word(0xf0) == 0))
    return 6;
  if (const int16_t rc = open_item_table(rules.table, table); rc != 0) return rc;
  uint16_t entries = item_entry_count(table, 0);
  if (entries == 0 && rules.item1_fallback) entries = item_entry_count(table, 1);
  if (entries == 0) return rules.no_entries;
  if (first < 1 || first > entries) return 3;
  if (*count < 1) return 2;
  const int16_t room = static_cast<int16_t>(entries - first + 1);
  if (*count > room) *count = room;
  return 0;
}

int16_t read_entry_records(uint16_t handle, const entry_rules& rules, const read_field* fields,
                           uint32_t field_count, int16_t first, int16_t* count, void* records,
                           uint32_t stride) {
  return entry_call(handle, rules, first, count, [&](const item_table& table) {
    return read_entries(table, fields, field_count, first, *count, static_cast<uint8_t*>(records),
                        stride);
  });
}

}  // namespace kelvo::ncdata::punch

namespace kelvo::ncdata {
namespace {

using namespace punch;

constexpr uint8_t off(size_t o) { return static_cast<uint8_t>(o); }

// The fields of kv_punch_tool in the order the CNC's items are read (items 0 to 9).
constexpr read_field tool_fields[] = {
    {0, 0, off(offsetof(kv_punch_tool, item0)), 4, 0},
    {1, 5, off(offsetof(kv_punch_tool, item1)), 4, 0, true},
    {2, 1, off(offsetof(kv_punch_tool, item2)), 4, 0},
    {3, 2, off(offsetof(kv_punch_tool, item3)), 4, 0},
    {4, 3, off(offsetof(kv_punch_tool, item4)), 4, 0},
    {5, 4, off(offsetof(kv_punch_tool, item5)), 4, 0},
    {6, 6, off(offsetof(kv_punch_tool, item6)), 4, 0, true},
    {7, 9, off(offsetof(kv_punch_tool, item7_byte)), 1, 0, false, true},
    {7, 10, off(offsetof(kv_punch_tool, item7)), 4, 1, false, true},
    {7, 11, off(offsetof(kv_punch_tool, item7) + 4), 4, 5, false, true},
    {7, 12, off(offsetof(kv_punch_tool, item7) + 8), 4, 9, false, true},
    {8, 8, off(offsetof(kv_punch_tool, item8)), 4, 0},
    {9, 7, off(offsetof(kv_punch_tool, item9)), 4, 0},
};

constexpr write_kind tool_kinds[] = {
    {0, 0, off(offsetof(kv_punch_tool, item0)), 0, sizing::switched, 2, value_range::unsigned16, 1},
    {1, 5, off(offsetof(kv_punch_tool, item1)), 1, sizing::switched, 4, value_range::unsigned16, 6},
    {2, 1, off(offsetof(kv_punch_tool, item2)), 2, sizing::switched, 4, value_range::signed16, 2},
    {3, 2, off(offsetof(kv_punch_tool, item3)), 3, sizing::switched, 4, value_range::signed16, 3},
    {4, 3, off(offsetof(kv_punch_tool, item4)), 4, sizing::fixed, 4, value_range::none, 4},
    {5, 4, off(offsetof(kv_punch_tool, item5)), 5, sizing::switched, 2, value_range::unsigned16, 5},
    {6, 6, off(offsetof(kv_punch_tool, item6)), 6, sizing::switched, 4, value_range::unsigned16, 7},
    {7, 9, off(offsetof(kv_punch_tool, item7_byte)), 7, sizing::fixed, 2, value_range::none, 10,
     true},
    {8, 10, off(offsetof(kv_punch_tool, item7)), 7, sizing::fixed, 4, value_range::none, 11},
    {9, 11, off(offsetof(kv_punch_tool, item7) + 4), 7, sizing::fixed, 4, value_range::none, 12},
    {10, 12, off(offsetof(kv_punch_tool, item7) + 8), 7, sizing::fixed, 4, value_range::none, 13},
    {11, 8, off(offsetof(kv_punch_tool, item8)), 8, sizing::switch_only, 4, value_range::none, 9},
    {12, 7, off(offsetof(kv_punch_tool, item9)), 9, sizing::switch_only, 4, value_range::none, 8},
};

constexpr entry_rules tool_rules{tool_table, -6, false, false};

int16_t read_tool_data(uint16_t handle, int16_t first, int16_t* count, kv_punch_tool* tools) {
  return read_entry_records(handle, tool_rules, tool_fields, std::size(tool_fields), first, count,
                            tools, sizeof(kv_punch_tool));
}

int16_t write_tool_data(uint16_t handle, int16_t first, int16_t* count,
                        const kv_punch_tool* tools) {
  return entry_call(handle, tool_rules, first, count, [&](const item_table& table) {
    return write_entries(table, {tool_kinds, std::size(tool_kinds), 0}, first, *count,
                         reinterpret_cast<const uint8_t*>(tools), sizeof(kv_punch_tool));
  });
}

// The width words of one family: the element sizes of the items by mask bit, a compound item
// counting only with its 13-byte element (1 for its byte, 4 for each u32).
void fill_widths(const item_table& table, const uint8_t* items, uint32_t plain, uint8_t compound,
                 int16_t* widths) {
  for (uint32_t b = 0; b < plain; ++b)
    widths[b] = static_cast<int16_t>(read_item_descriptor(table, items[b]).size);
  if (compound == 0xff) return;
  const bool present = read_item_descriptor(table, compound).size == 13;
  widths[plain] = present ? 1 : 0;
  for (uint32_t b = plain + 1; b < plain + 4; ++b) widths[b] = present ? 4 : 0;
}

int16_t read_tool_info(uint16_t handle, kv_punch_tool_info* info) {
  int16_t rc = core::check_call_entry(handle);
  if (rc == 0) rc = check_series_p();
  for (uint16_t t : {tool_table, multi_tool_table, magazine_table})
    if (rc == 0) rc = core::table_present(t);
  item_table tables[3];
  for (uint16_t i = 0; i < 3 && rc == 0; ++i)
    rc = open_item_table(static_cast<uint16_t>(tool_table + i), tables[i]);
  if (rc != 0) return check_link_after(rc);

  // Items by mask bit (the compound item last, 0xff when the family has none).
  static constexpr uint8_t tool_items[] = {0, 2, 3, 4, 5, 1, 6, 9, 8};
  static constexpr uint8_t multi_items[] = {0, 4, 1, 5, 2};
  static constexpr uint8_t magazine_items[] = {0, 3, 4, 1, 2};
  struct family {
    int16_t* entries;
    int16_t* widths;
    const uint8_t* items;
    uint32_t plain;
    uint8_t compound;
  };
  const family families[] = {
      {&info->tools, info->tool_widths, tool_items, 9, 7},
      {&info->multi_tools, info->multi_tool_widths, multi_items, 5, 3},
      {&info->magazines, info->magazine_widths, magazine_items, 5, 0xff},
  };
  for (uint32_t f = 0; f < 3; ++f) {
    const family& fam = families[f];
    *fam.entries = static_cast<int16_t>(item_entry_count(tables[f], 0));
    if (*fam.entries == 0)
      std::memset(fam.widths, 0, 16 * sizeof(int16_t));
    else
      fill_widths(tables[f], fam.items, fam.plain, fam.compound, fam.widths);
  }
  return check_link_after(0);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_punch_tools KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
