// Tools of the tool management option: cnc_regtool, cnc_wrtool, cnc_deltool, cnc_rdtool (each in
// a 140-byte and a 220-byte record form) and cnc_wrtool2. Every tool is one request that the CNC
// carries out; tool records travel through the option's data area in the CNC window.
#include "ncdata/tool_mgmt.h"

#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::ncdata {
namespace {

bool param_bit(uint16_t number, int bit) {
  uint8_t value = 0;
  if (core::read_param_byte(number, value) != 0) return false;
  return (value >> bit & 1) != 0;
}

uint16_t level_param() {
  const uint16_t type = core::get_machine_type_word();
  return type == core::two_chars(" M") || type == core::two_chars("MM") ? 9906 : 9910;
}

// One field of a tool record: byte offset and width.
struct tool_field {
  uint16_t offset;
  uint8_t width;
};
// The fields every level moves (bytes 46 to 59 are never moved).
constexpr tool_field base_fields[] = {{0, 4},  {4, 4},  {8, 4},  {12, 4}, {16, 1}, {17, 1},
                                      {18, 2}, {20, 2}, {22, 2}, {24, 4}, {28, 4}, {32, 2},
                                      {34, 2}, {36, 2}, {38, 2}, {40, 2}, {42, 2}, {44, 2},
                                      {60, 4}, {64, 4}, {68, 4}, {72, 4}};
constexpr uint16_t level1_first = 76, level1_end = 140, level2_end = 220;

uint32_t field_value(const uint8_t* record, tool_field f) {
  uint32_t v = 0;
  if (f.width == 1) v = record[f.offset];
  if (f.width == 2) v = core::get_field<uint16_t>(record, f.offset);
  if (f.width == 4) v = core::get_field<uint32_t>(record, f.offset);
  return v;
}

void send_field(uint32_t area, tool_field f, uint32_t v) {
  if (f.width == 1) core::write_window_raw_byte(area + f.offset, static_cast<uint8_t>(v));
  if (f.width == 2) core::write_window_raw_word(area + f.offset, static_cast<uint16_t>(v));
  if (f.width == 4) core::write_window_raw_long(area + f.offset, v);
}

void answer_field(uint32_t area, tool_field f, uint8_t* record) {
  if (f.width == 1) record[f.offset] = core::read_window_raw_byte(area + f.offset);
  if (f.width == 2) core::put_field(record, f.offset, core::read_window_raw_word(area + f.offset));
  if (f.width == 4) core::put_field(record, f.offset, core::read_window_raw_long(area + f.offset));
}

uint32_t tool_area() { return core::read_window_long(tool_area_pointer); }

// The caller's record (`size` 140 or 220 bytes) into the send area, up to the level's record
// size; a 140-byte record on a level-2 CNC sends zeros in the level-2 longs.
void store_tool(const uint8_t* record, uint16_t size, int level) {
  const uint32_t at = tool_area() + tool_area_send;
  for (tool_field f : base_fields) send_field(at, f, field_value(record, f));
  if (level < 1) return;
  for (uint16_t o = level1_first; o < level1_end; o += 4)
    send_field(at, {o, 4}, field_value(record, {o, 4}));
  if (level < 2) return;
  for (uint16_t o = level1_end; o < level2_end; o += 4)
    send_field(at, {o, 4}, size == level2_end ? field_value(record, {o, 4}) : 0);
}

// The tool the CNC put in the answer area into the caller's record; bytes 46 to 59 stay as
// they were, the tail beyond what the level carries is zeroed.
void load_tool(uint8_t* record, uint16_t size, int level) {
  const uint32_t at = tool_area() + tool_area_answer;
  std::memset(record + 60, 0, size - 60u);
  for (tool_field f : base_fields) answer_field(at, f, record);
  if (level < 1) return;
  for (uint16_t o = level1_first; o < level1_end; o += 4) answer_field(at, {o, 4}, record);
  if (level < 2 || size != level2_end) return;
  for (uint16_t o = level1_end; o < level2_end; o += 4) answer_field(at, {o, 4}, record);
}

// The record data of requests 687 and 688: the send area's address, the window space code and
// the level's record size.
struct carried_record {
  uint32_t address;
  uint16_t space;
  uint16_t size;
};
static_assert(sizeof(carried_record) == 8);

// One request for tool `number` under the caller's lock; the builder may store a record first.
template <class Before>
int16_t tool_request(uint16_t code, int16_t number, const void* data, uint32_t n, Before before) {
  return core::send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    if (n > core::request_room(12)) return 2;  // a slot too small for the request's data
    before();
    core::fill_request_12(slot, c, 0, 0, static_cast<uint16_t>(number), data, n);
    ++item;
    return 0;
  });
}

// Entry checks of every tool call; 0 with the lock held in `lock`.
int16_t tool_entry(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (!check_tool_mgmt_available()) return 6;
  return 0;
}

int16_t send_tool(uint16_t code, int16_t number, const uint8_t* record, uint16_t size, int level) {
  const carried_record data{tool_area() + tool_area_send, core::window_space_code(),
                            tool_record_size(level)};
  return tool_request(code, number, &data, sizeof data, [&] { store_tool(record, size, level); });
}

int16_t register_tools(uint16_t handle, int16_t number, int16_t* count, void* records,
                       uint16_t size) {
  if (const int16_t rc = tool_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const int level = tool_mgmt_level();
  const auto* p = static_cast<const uint8_t*>(records);
  int16_t i = 0, result = 0;
  for (; i < *count; ++i) {
    result = send_tool(register_tool_request, static_cast<int16_t>(number + i), p + i * size, size,
                       level);
    if (result != 0) break;
  }
  *count = i;
  return core::check_link_after(result);
}

int16_t delete_tools(uint16_t handle, int16_t number, int16_t* count) {
  if (const int16_t rc = tool_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  int16_t i = 0, result = 0;
  for (; i < *count; ++i) {
    result = tool_request(delete_tool_request, static_cast<int16_t>(number + i), nullptr, 0, [] {});
    if (result != 0) break;
  }
  *count = i;
  return core::check_link_after(result);
}

int16_t read_tools(uint16_t handle, int16_t number, int16_t* count, void* records, uint16_t size) {
  if (const int16_t rc = tool_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const int level = tool_mgmt_level();
  auto* p = static_cast<uint8_t*>(records);
  struct {
    uint32_t address;
    uint16_t space;
  } data{tool_area() + tool_area_answer, core::window_space_code()};
  int16_t i = 0, result = 0;
  for (; i < *count; ++i) {
    const uint16_t tool = static_cast<uint16_t>(number + i);
    result = core::send_read_requests(
        read_tool_request, 0, 0,
        [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
          if (core::request_room(12) < 6) return 2;
          core::fill_request_12(slot, c, 0, 0, tool, &data, 6);
          ++item;
          return 0;
        },
        [&](uint32_t, uint16_t) -> int16_t {
          load_tool(p + i * size, size, level);
          return 0;
        });
    if (result != 0) break;
  }
  *count = i;
  return core::check_link_after(result);
}

int16_t write_tool(uint16_t handle, int16_t number, const void* record, uint16_t size) {
  if (const int16_t rc = tool_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const int16_t result = send_tool(write_tool_request, number, static_cast<const uint8_t*>(record),
                                   size, tool_mgmt_level());
  return core::check_link_after(result);
}

int16_t write_tool_item(uint16_t handle, int16_t number, const kv_tool_item* item) {
  if (const int16_t rc = tool_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const uint16_t width = tool_item_width(item->kind);
  uint8_t value[4];
  std::memcpy(value, &item->value, 4);  // the low-order bytes first: the kind's width of them
  const int16_t result = core::send_requests(
      write_tool_item_request, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& i) -> int16_t {
        if (core::request_room(12) < width) return 2;
        core::fill_request_12(slot, c, 0, static_cast<uint16_t>(item->kind),
                              static_cast<uint16_t>(number), value, width);
        ++i;
        return 0;
      });
  return core::check_link_after(result);
}

}  // namespace

bool check_tool_mgmt_available() {
  return param_bit(9995, 7) || param_bit(level_param(), 3) || param_bit(level_param(), 4);
}

int tool_mgmt_level() {
  if (param_bit(9915, 4)) return 2;
  return param_bit(level_param(), 2) ? 1 : 0;
}

bool check_tool_geometry_option() { return param_bit(9915, 5); }

}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;
namespace nc = kelvo::ncdata;

#define KELVO_EXPORTS_HERE_tool_mgmt KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
