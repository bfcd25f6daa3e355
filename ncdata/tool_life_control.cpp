// Tool-life control data of the punch-press CNC: five items of varying width described by table
// 240 (a base address, then a size word and an offset word per item), read straight from CNC
// memory and written as request 189, one request per item.
#include <cstddef>
#include <cstring>

#include "core/directory.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/punch_items.h"

namespace kelvo::ncdata {
namespace {

using namespace punch;
using core::check_link_after;

constexpr uint16_t control_items = 5;

// The record fields of items 0 to 4 and their widths.
constexpr size_t control_offset[control_items] = {
    offsetof(kv_tool_life_control, item0), offsetof(kv_tool_life_control, item1),
    offsetof(kv_tool_life_control, item2), offsetof(kv_tool_life_control, item3),
    offsetof(kv_tool_life_control, item4)};
constexpr uint32_t control_width[control_items] = {2, 2, 4, 4, 8};

struct control_item {
  uint16_t size = 0;
  int16_t offset = 0;
};

// Item i's size and offset; an item the table's size does not hold reads as absent.
control_item read_control_item(const core::table_directory_entry& e, uint16_t i) {
  const uint32_t at = 4u + 4u * i;
  if (at + 4 > e.size) return {};
  return {core::read_space_word(e.space, e.address + at),
          static_cast<int16_t>(core::read_space_word(e.space, e.address + at + 2))};
}

int16_t open_control(uint16_t handle, core::table_directory_entry& entry) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_series_p(); rc != 0) return rc;
  if (const int16_t rc = core::table_present(control_table); rc != 0) return rc;
  return core::get_table_entry(control_table, entry) != 0 ? int16_t{-7} : int16_t{0};
}

int16_t read_control(uint16_t handle, kv_tool_life_control* record) {
  core::table_directory_entry e{};
  int16_t rc = open_control(handle, e);
  if (rc != 0) return check_link_after(rc);
  const uint32_t base = core::read_space_long(e.space, e.address);
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  record->mask = 0;
  for (uint16_t i = 0; i < control_items && rc == 0; ++i) {
    const control_item item = read_control_item(e, i);
    if (item.size == 0) continue;
    const uint32_t at = base + static_cast<uint32_t>(item.offset);
    int64_t value = 0;
    switch (item.size) {
      case 1:
        value = static_cast<int8_t>(core::read_space_byte(e.space, at));
        break;
      case 2:
        value = static_cast<int16_t>(core::read_space_word(e.space, at));
        break;
      case 4:
        value = static_cast<int32_t>(core::read_space_long(e.space, at));
        break;
      case 8: {
        const uint32_t low = core::read_space_long(e.space, at);
        const uint32_t high = core::read_space_long(e.space, at + 4);
        value = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
        // Into a narrower field: its first 32-bit value.
        if (control_width[i] < 8) value = static_cast<int32_t>(low);
        break;
      }
      default:
        rc = -6;
        continue;
    }
    // Only the field's own width is written; a narrower CNC value fills item 4 sign-extended.
    const uint32_t width = control_width[i];
    if (width == 2) {
      core::put_field(bytes, control_offset[i], static_cast<int16_t>(value));
    } else if (width == 4) {
      core::put_field(bytes, control_offset[i], static_cast<int32_t>(value));
    } else {
      core::put_field(bytes, control_offset[i], value);
    }
    record->mask = static_cast<uint16_t>(record->mask | (1u << i));
  }
  return check_link_after(rc);
}

// The value size sent for item i: fixed, item 2's from the table with the size switch.
int16_t control_size(const core::table_directory_entry& e, uint16_t i, uint16_t& n) {
  static constexpr uint16_t fixed[control_items] = {2, 2, 2, 4, 8};
  n = fixed[i];
  if (i == 2 && size_switch()) n = read_control_item(e, 2).size;
  return n == 1 || n == 2 || n == 4 || n == 8 ? int16_t{0} : int16_t{-6};
}

int16_t write_control(uint16_t handle, const kv_tool_life_control* record) {
  core::table_directory_entry e{};
  int16_t rc = open_control(handle, e);
  if (rc != 0) return check_link_after(rc);
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return check_link_after(-6);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    int16_t last = 0;
    bool any_success = false;
    for (uint16_t i = 0; i < control_items; ++i) {
      if ((record->mask & (1u << i)) == 0) continue;
      uint16_t n = 0;
      if (const int16_t size_rc = control_size(e, i, n); size_rc != 0) {
        last = size_rc;
        break;
      }
      // The field's bytes, sign-extended when the CNC takes more than the field holds.
      uint8_t value[8];
      const uint32_t width = control_width[i];
      std::memcpy(value, bytes + control_offset[i], width);
      const uint8_t fill = (value[width - 1] & 0x80) != 0 ? 0xff : 0x00;
      for (uint32_t b = width; b < 8; ++b) value[b] = fill;
      int16_t answer = send_item_request(0, i, 0, value, n);
      if (answer == 4) answer = 6;
      last = answer;
      if (answer == 0) {
        any_success = true;
      } else if (answer != 6) {
        break;
      }
    }
    rc = loop_result(last, any_success);
  }
  return check_link_after(rc);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_tool_life_control KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
