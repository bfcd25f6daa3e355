// Multi-tool data (table 242) and magazine data (table 243) of the punch-press CNC, through the
// item-table reads and the request 189 writes of the tool data.
#include <cstddef>

#include "core/frame.h"
#include "kelvo32.h"
#include "ncdata/punch_items.h"

namespace kelvo::ncdata {
namespace {

using namespace punch;

// The cast narrows silently: a member placed past byte 255 would wrap to a wrong offset, so the
// structs described below must keep their members under that limit.
constexpr uint8_t off(size_t o) { return static_cast<uint8_t>(o); }

// Item 3 takes four rows: one byte into item3_byte, then three 4-byte pieces of item3. Their fifth
// values 0, 1, 5 and 9 are the running sum of the widths 1, 4 and 4, so changing a width shifts
// the rows after it.
constexpr read_field multi_fields[] = {
    {0, 0, off(offsetof(kv_multi_tool, item0)), 2, 0},
    {1, 2, off(offsetof(kv_multi_tool, item1)), 4, 0},
    {2, 4, off(offsetof(kv_multi_tool, item2)), 4, 0},
    {3, 5, off(offsetof(kv_multi_tool, item3_byte)), 1, 0, false, true},
    {3, 6, off(offsetof(kv_multi_tool, item3)), 4, 1, false, true},
    {3, 7, off(offsetof(kv_multi_tool, item3) + 4), 4, 5, false, true},
    {3, 8, off(offsetof(kv_multi_tool, item3) + 8), 4, 9, false, true},
    {4, 1, off(offsetof(kv_multi_tool, item4)), 4, 0},
    {5, 3, off(offsetof(kv_multi_tool, item5)), 4, 0},
};

// A row's position equals its first value, 0 to 8, and write_multi_tools relies on that when it
// replaces kinds[8]; reordering the rows would make it overwrite another kind. The second value
// agrees with multi_fields for the same member: item 4 has 1 in both.
constexpr write_kind multi_kinds[] = {
    {0, 0, off(offsetof(kv_multi_tool, item0)), 0, sizing::fixed, 2, value_range::none, 1},
    {1, 2, off(offsetof(kv_multi_tool, item1)), 1, sizing::fixed, 4, value_range::none, 3},
    {2, 4, off(offsetof(kv_multi_tool, item2)), 2, sizing::switched, 4, value_range::signed16, 5},
    {3, 5, off(offsetof(kv_multi_tool, item3_byte)), 3, sizing::fixed, 2, value_range::none, 6,
     true},
    {4, 6, off(offsetof(kv_multi_tool, item3)), 3, sizing::fixed, 4, value_range::none, 7},
    {5, 7, off(offsetof(kv_multi_tool, item3) + 4), 3, sizing::fixed, 4, value_range::none, 8},
    {6, 8, off(offsetof(kv_multi_tool, item3) + 8), 3, sizing::fixed, 4, value_range::none, 9},
    {7, 1, off(offsetof(kv_multi_tool, item4)), 4, sizing::switch_only, 4, value_range::none, 2},
    {8, 3, off(offsetof(kv_multi_tool, item5)), 5, sizing::from_table, 0, value_range::signed16, 4},
};

// Kind 8 needs the size switch as well as item 5's size.
constexpr write_kind multi_kind8_off = {
    8, 3, off(offsetof(kv_multi_tool, item5)), 5, sizing::switch_only, 4, value_range::signed16, 4};

constexpr read_field magazine_fields[] = {
    {0, 0, off(offsetof(kv_magazine_tool, item0)), 4, 0},
    {1, 3, off(offsetof(kv_magazine_tool, item1)), 4, 0},
    {2, 4, off(offsetof(kv_magazine_tool, item2)), 4, 0},
    {3, 1, off(offsetof(kv_magazine_tool, item3)), 4, 0},
    {4, 2, off(offsetof(kv_magazine_tool, item4)), 4, 0},
};

// Rows follow the second value, which agrees with magazine_fields: item 1 has 3 in both. The first
// values 0, 7, 8, 1 and 6 are not positions here, so they cannot serve as an index.
constexpr write_kind magazine_kinds[] = {
    {0, 0, off(offsetof(kv_magazine_tool, item0)), 0, sizing::fixed, 4, value_range::none, 1},
    {7, 1, off(offsetof(kv_magazine_tool, item3)), 3, sizing::from_table, 0, value_range::none, 2},
    {8, 2, off(offsetof(kv_magazine_tool, item4)), 4, sizing::from_table, 0, value_range::none, 3},
    {1, 3, off(offsetof(kv_magazine_tool, item1)), 1, sizing::fixed, 4, value_range::none, 4},
    {6, 4, off(offsetof(kv_magazine_tool, item2)), 2, sizing::from_table, 0, value_range::none, 5},
};

constexpr entry_rules multi_rules{multi_tool_table, 6, true, false};
constexpr entry_rules magazine_rules{magazine_table, 6, false, true};

constexpr uint16_t multi_offset = 200;
constexpr uint16_t multi_offset_switched = 5000;
constexpr uint16_t magazine_offset = 400;

// The size switch is read once for the whole write, so kind 8 and the offset match: switched pairs
// the from_table row with 5000, otherwise multi_kind8_off goes with 200. The rows are copied
// because the shared table is constant.
int16_t write_multi_tools(uint16_t handle, int16_t first, int16_t* count,
                          const kv_multi_tool* tools) {
  return entry_call(handle, multi_rules, first, count, [&](const item_table& table) {
    const bool switched = size_switch();
    write_kind kinds[std::size(multi_kinds)];
    for (size_t i = 0; i < std::size(kinds); ++i) kinds[i] = multi_kinds[i];
    if (!switched) kinds[8] = multi_kind8_off;
    return write_entries(
        table, {kinds, std::size(kinds), switched ? multi_offset_switched : multi_offset}, first,
        *count, reinterpret_cast<const uint8_t*>(tools), sizeof(kv_multi_tool));
  });
}

// The size switch is not consulted here, so the constant rows are passed without a copy.
int16_t write_magazines(uint16_t handle, int16_t first, int16_t* count,
                        const kv_magazine_tool* magazines) {
  return entry_call(handle, magazine_rules, first, count, [&](const item_table& table) {
    return write_entries(table, {magazine_kinds, std::size(magazine_kinds), magazine_offset}, first,
                         *count, reinterpret_cast<const uint8_t*>(magazines),
                         sizeof(kv_magazine_tool));
  });
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;
namespace nc = kelvo::ncdata;

// The write functions above have internal linkage, so only code included into this file can call
// them.
#define KELVO_EXPORTS_HERE_multi_tools KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
