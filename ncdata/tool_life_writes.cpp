// Tool-life writes and deletions: every call checks its arguments against the tool-life area and
// sends requests that the CNC checks and applies; the library never writes the area itself.
//   600/649  tool data by tool number (649: a 32-bit tool number on a machining centre)
//   601      tool data by index          603  insert a tool        605  delete a tool
//   602      group information           654/655  extended group values
//   84       life counters               606  clear counters       604  delete a group
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/tool_life_area.h"

namespace kelvo::ncdata {
namespace {

namespace tl = tool_life;
using tl::checked;

// Bytes the tool-data requests declare in their slot: the 28 of header and data, then zeros.
constexpr uint16_t tool_data_slot = 44;

uint16_t slot_buffer_size() { return core::descriptor(core::ring_id::request).buffer_size; }

// The requests of one call under the request lock: -6 when this thread holds it already.
template <class Exchange>
int16_t locked(Exchange exchange) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  return exchange();
}

// One request: header, `n` data bytes, and the slot length `slot_length` (zeros after the data).
int16_t send_one(uint16_t code, bool detail, uint16_t a1, uint16_t a2, uint16_t a3,
                 const void* data, uint32_t n, uint16_t slot_length) {
  auto build = [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    core::fill_request_12(slot, c, a1, a2, a3, data, n);
    const uint32_t used = sizeof(core::request_header) + n;
    if (slot_length > used) {
      const uint8_t zeros[64] = {};
      const uint32_t pad = std::min<uint32_t>(slot_length - used, sizeof zeros);
      core::write_window_bytes(core::slot_buffer(slot) + used, pad, zeros);
    }
    core::write_window_word(slot, slot_length);
    ++item;
    return 0;
  };
  return locked([&] {
    return detail ? core::run_requests_detail(code, 1, 1, build)
                  : core::run_requests(code, 1, 1, build);
  });
}

// The group and tool checks of the single-tool calls: group 0 or beyond -> 3; `key` 0 or failing
// its check -> 4.
int16_t check_group_and(int16_t group, bool key_ok) {
  if (group == 0 || !tl::group_ok(group)) return 3;
  return key_ok ? 0 : 4;
}

// 600, or 649 with the 32-bit tool number (cnc_wr1tlifedat2 on a machining centre).
int16_t write_tool_by_number(int16_t group, int64_t tool, const void* values, bool wide) {
  return checked([&]() -> int16_t {
    if (const int16_t rc = check_group_and(group, tool != 0 && tl::number_ok(tool)); rc != 0)
      return rc;
    const auto t = static_cast<uint32_t>(tool);
    if (wide && tl::mill_layout())
      return send_one(649, true, static_cast<uint16_t>(group), static_cast<uint16_t>(t),
                      static_cast<uint16_t>(t >> 16), values, 16, tool_data_slot);
    return send_one(600, true, static_cast<uint16_t>(group), static_cast<uint16_t>(t), 0, values,
                    16, tool_data_slot);
  });
}

// Requests with a group and a tool index: 601, 603, 605.
int16_t write_by_index(uint16_t code, bool detail, int16_t group, int16_t index, const void* data,
                       uint32_t n) {
  return checked([&]() -> int16_t {
    if (const int16_t rc = check_group_and(group, index != 0 && tl::index_ok(index)); rc != 0)
      return rc;
    const uint16_t slot = code == 601 ? tool_data_slot : static_cast<uint16_t>(12 + n);
    return send_one(code, detail, static_cast<uint16_t>(group), static_cast<uint16_t>(index), 0,
                    data, n, slot);
  });
}

// Group information (602: 16 bytes a group; 654, 655: 4 bytes), as many groups a request as
// (slot buffer - 12) / 16.
int16_t write_group_items(uint16_t code, uint32_t item_size, int16_t length, const void* record) {
  return checked([&]() -> int16_t {
    const int16_t first = core::get_field<int16_t>(record, 0);
    int32_t last = core::get_field<int16_t>(record, 4);
    const int32_t n = tl::group_range(first, last);
    if (n < 0) return 3;
    if (static_cast<uint32_t>(length - 8) < item_size * static_cast<uint32_t>(n)) return 2;
    const uint16_t buffer = slot_buffer_size();
    const uint32_t per_request = buffer > 12 ? (buffer - 12u) / 16u : 0;
    if (per_request == 0) return 2;
    const auto* items = static_cast<const uint8_t*>(record) + 8;
    auto build = [&](uint16_t c, uint32_t slot, int32_t& g) -> int16_t {
      const int32_t to = std::min<int32_t>(last, g + static_cast<int32_t>(per_request) - 1);
      const uint32_t bytes = item_size * static_cast<uint32_t>(to - g + 1);
      core::fill_request_12(slot, c, static_cast<uint16_t>(g), 0, static_cast<uint16_t>(to),
                            items + item_size * static_cast<uint32_t>(g - first), bytes);
      g = to + 1;
      return 0;
    };
    return locked([&] { return core::run_requests_detail(code, first, last, build); });
  });
}

// A counter as request 84 carries it: in the CNC's time units for a group that counts time,
// within the configured limits; false when it is outside them.
bool convert_counter(uint16_t g, uint32_t value, uint32_t& out) {
  const auto v = static_cast<int32_t>(value);
  if (tl::counts_time(g)) {
    if (v < 0 || v > core::read_config_word(0xcc)) return false;
    out = static_cast<uint32_t>(v) * tl::time_factor();
  } else {
    if (v < 0 || v > core::read_config_word(0xce)) return false;
    out = static_cast<uint32_t>(v);
  }
  return true;
}

int16_t write_counters(int16_t length, const void* record) {
  return checked([&]() -> int16_t {
    const int16_t first = core::get_field<int16_t>(record, 0);
    int32_t last = core::get_field<int16_t>(record, 4);
    const int32_t n = tl::group_range(first, last);
    if (n < 0) return 3;
    const auto room = static_cast<uint32_t>(length - 8);
    if (room < 6 || room < 12u * static_cast<uint32_t>(n)) return 2;
    const uint16_t buffer = slot_buffer_size();
    const uint32_t per_request = buffer > 16 ? (buffer - 16u) / 12u : 0;
    if (per_request == 0) return 2;
    const auto* items = static_cast<const uint8_t*>(record) + 8;
    std::vector<uint8_t> data;
    auto build = [&](uint16_t c, uint32_t slot, int32_t& g) -> int16_t {
      const int32_t limit = std::min<int32_t>(last, g + static_cast<int32_t>(per_request) - 1);
      data.assign(12u * static_cast<uint32_t>(limit - g + 1), 0);
      int32_t to = g - 1;
      for (int32_t k = g; k <= limit; ++k) {
        const uint8_t* item = items + 12u * static_cast<uint32_t>(k - first);
        uint32_t counter = 0;
        if (!convert_counter(static_cast<uint16_t>(k), core::get_field<uint32_t>(item, 8),
                             counter)) {
          if (k == g) return 5;
          break;
        }
        uint8_t* at = data.data() + 12u * static_cast<uint32_t>(k - g);
        std::memcpy(at, item, 8);
        core::put_field(at, 8, counter);
        to = k;
      }
      const uint32_t bytes = 12u * static_cast<uint32_t>(to - g + 1);
      core::fill_request_12(slot, c, static_cast<uint16_t>(g), 0, static_cast<uint16_t>(to),
                            data.data(), bytes);
      const uint32_t address = tl::counter_address(static_cast<uint16_t>(g));
      const uint32_t buffer_at = core::slot_buffer(slot) + 12 + bytes;
      core::write_window_bytes(buffer_at, 4, &address);
      core::write_window_word(slot, static_cast<uint16_t>(bytes + 16));
      g = to + 1;
      return 0;
    };
    return locked([&] { return core::run_requests(84, first, last, build); });
  });
}

int16_t clear_counters(int16_t first, int16_t last) {
  return checked([&]() -> int16_t {
    int32_t end = last;
    if (tl::group_range(first, end) < 0) return 3;
    return send_one(606, true, static_cast<uint16_t>(first), 0, static_cast<uint16_t>(end), nullptr,
                    0, 12);
  });
}

int16_t delete_group(int16_t group) {
  return checked([&]() -> int16_t {
    if (const int16_t rc = check_group_and(group, true); rc != 0) return rc;
    return send_one(604, false, static_cast<uint16_t>(group), 0, 0, nullptr, 0, 12);
  });
}

// The checks of the group-information writes before their worker.
int16_t group_items_call(uint16_t code, uint32_t item_size, int16_t length, const void* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length - 8 <= 0) return 2;
  return write_group_items(code, item_size, length, record);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;
namespace tl = kelvo::ncdata::tool_life;

static int16_t export_cnc_wrcountr(const char* call, uint16_t handle, int16_t length,
                                   const void* record) {
  return frame(
      call, handle,
      [&]() -> int16_t {
        if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
        if (length < 20) return 2;
        return kelvo::ncdata::write_counters(length, record);
      },
      length, record);
}

#define KELVO_EXPORTS_HERE_tool_life_writes KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
