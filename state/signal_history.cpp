// Signal and key histories: the signals whose changes the CNC records (cnc_rdhissgnl,
// cnc_rdhissgnl2, cnc_rdhissgnl3; written by request 610 through cnc_wrhissgnl,
// cnc_wrhissgnl2 and cnc_wrhissgnl3) and the key history ring the application adds keys to
// (cnc_wrkeyhistry).
#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

using core::table_directory_entry;

constexpr uint16_t wide_table = 469;    // 45 signals
constexpr uint16_t narrow_table = 165;  // 20 signals
constexpr uint16_t write_request = 610;
constexpr uint16_t key_table = 297;
constexpr uint32_t key_ring_space = 0x1172;
constexpr uint32_t key_ring_address = 0x1174;
constexpr uint32_t item_size = sizeof(kv_hissgnl_item);
constexpr uint32_t item3_size = sizeof(kv_hissgnl3_item);
static_assert(item_size == 6 && item3_size == 8);

// The caller's signal type of a CNC signal code.
uint8_t signal_type_of_code(uint8_t code) {
  switch (code) {
    case 6:
    case 8:
    case 12:
      return 1;
    case 1:
    case 2:
    case 9:
      return 2;
    case 5:
    case 7:
    case 11:
      return 3;
    case 3:
    case 4:
    case 10:
      return 4;
    default:
      return 0;
  }
}

// The CNC's signal code of a type at an address (compared as signed); 0xff for an unknown type.
uint8_t signal_code_of(uint8_t type, uint16_t address) {
  static constexpr uint8_t codes[5][4] = {
      {0, 0, 0, 0}, {6, 12, 8, 8}, {1, 1, 2, 9}, {5, 11, 7, 7}, {3, 3, 4, 10}};
  if (type > 4) return 0xff;
  const auto a = static_cast<int16_t>(address);
  const int column = a < 200 ? 0 : a < 1000 ? 1 : a < 2000 ? 2 : 3;
  return codes[type][column];
}

// Whether the key history takes a key code.
bool key_code_accepted(uint8_t code) {
  struct range {
    uint8_t low, high;
  };
  static constexpr range accepted[] = {{0x0a, 0x0a}, {0x10, 0x3a}, {0x3c, 0x5d}, {0x5f, 0x60},
                                       {0x7b, 0x7e}, {0x84, 0x84}, {0x86, 0x86}, {0x88, 0x8b},
                                       {0x8e, 0x90}, {0x94, 0x96}, {0x98, 0x98}, {0x9a, 0x9b},
                                       {0xd0, 0xdf}, {0xe8, 0xf9}, {0xfe, 0xff}};
  for (const range& r : accepted)
    if (code >= r.low && code <= r.high) return true;
  return false;
}

// The signals into 6-byte records: 0 with their number, or 2 when `capacity` is below it.
int16_t read_signals(uint32_t capacity, uint8_t* out, uint16_t& records) {
  table_directory_entry e{};
  if (core::table_present(wide_table) == 0) {
    core::check_table_entry(wide_table, e);
    records = KV_HISSGNL2_SIGNALS;
  } else {
    if (const int16_t rc = core::check_table_entry(narrow_table, e); rc != 0) return rc;
    records = KV_HISSGNL_SIGNALS;
  }
  if (capacity < records) return 2;
  // The settings, which only a write changes, in one block read: a code and bit word and an
  // address word each.
  uint16_t words[2 * std::max(KV_HISSGNL_SIGNALS, KV_HISSGNL2_SIGNALS)];
  table_bytes(e, 0, words, 4u * records);
  for (uint32_t i = 0; i < records; ++i) {
    const uint16_t code_and_bit = words[2 * i];
    uint8_t* at = out + item_size * i;
    core::put_field<uint16_t>(at, 0, static_cast<uint16_t>(i + 1));
    core::put_field<uint16_t>(at, 2, words[2 * i + 1]);
    at[4] = signal_type_of_code(static_cast<uint8_t>(code_and_bit));
    at[5] = static_cast<uint8_t>(code_and_bit >> 8);
  }
  return 0;
}

int16_t read_history(uint16_t handle, uint32_t capacity, uint8_t* buffer, bool count) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint16_t records = 0;
  if (const int16_t rc = read_signals(capacity, buffer + 4, records); rc != 0) return rc;
  if (count) core::put_field<uint16_t>(buffer, 2, records);
  return core::check_link_after(0);
}

int16_t read_history3(uint16_t handle, kv_hissgnl3* out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint8_t work[item_size * KV_HISSGNL_SIGNALS];
  uint16_t records = 0;
  if (const int16_t rc = read_signals(KV_HISSGNL_SIGNALS, work, records); rc != 0) return rc;
  out->reserved = 0;
  out->count = 0;
  for (uint32_t i = 0; i < KV_HISSGNL3_SIGNALS; ++i) {
    kv_hissgnl3_item& item = out->signals[i];
    item = {};
    item.number = static_cast<uint16_t>(i + 1);
    if (i < records) {
      const uint8_t* from = work + item_size * i;
      item.address = core::get_field<uint16_t>(from, 2);
      item.type = from[4];
      item.bit = from[5];
    }
  }
  return core::check_link_after(0);
}

// Sends n 6-byte records (number, address, type, bit) to the CNC as request 610.
int16_t write_signals(uint16_t handle, uint16_t n, const uint8_t* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const uint16_t most =
      core::table_present(wide_table) == 0 ? KV_HISSGNL2_SIGNALS : KV_HISSGNL_SIGNALS;
  if (n < 1 || n > most) return 4;
  uint8_t data[item_size * KV_HISSGNL2_SIGNALS];
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* from = records + item_size * i;
    uint8_t* at = data + item_size * i;
    std::memcpy(at, from, 4);
    at[4] = signal_code_of(from[4], core::get_field<uint16_t>(from, 2));
    at[5] = from[5];
  }
  const core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const int16_t rc = core::send_requests(
      write_request, 0, 0, [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
        core::fill_request_12(slot, code, 0, 0, n, data, item_size * n);
        core::write_window_word(core::slot_buffer(slot) + 2, 0);  // the path field
        ++item;
        return 0;
      });
  return core::check_link_after(rc);
}

int16_t write_history3(uint16_t handle, const kv_hissgnl3* in) {
  if (in->count < 1 || in->count > KV_HISSGNL_SIGNALS) return 4;
  uint8_t records[item_size * KV_HISSGNL_SIGNALS];
  for (uint32_t i = 0; i < in->count; ++i) {
    const kv_hissgnl3_item& from = in->signals[i];
    uint8_t* at = records + item_size * i;
    core::put_field<uint16_t>(at, 0, from.number);
    core::put_field<uint16_t>(at, 2, from.address);
    at[4] = from.type;
    at[5] = from.bit;
  }
  return write_signals(handle, in->count, records);
}

bool param_bit(const core::param_location& at, uint8_t mask) {
  return at.address != 0 && (core::read_space_byte(at.space, at.address) & mask) != 0;
}

int16_t write_key(uint16_t handle, int16_t key) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const core::param_location_cache& params = core::current_param_locations();
  if ((params.byte_3112 & 0x20) != 0 || param_bit(params.loc_3106, 0x80)) return 9;
  if (key_table >= core::directory_entry_count()) return -6;
  const table_directory_entry table = core::table_entry(key_table);
  if (table.size == 0) return -6;
  if (table.size < key_ring_address + 4) return -7;
  const uint16_t space = table_word(table, key_ring_space);
  const uint32_t ring = table_long(table, key_ring_address);
  if (ring == 0) return -7;
  // The CNC takes keys off the ring while the library adds one: the read of the offsets and
  // the writes stay together under the key history lock of the path.
  const core::path_lock lock(core::key_history_lock);
  if (!lock.held()) return -6;
  const uint16_t r = core::read_space_word(space, ring);
  const uint16_t w = core::read_space_word(space, ring + 2);
  const uint16_t size = core::read_space_word(space, ring + 4);
  // A ring whose offsets do not fit its size is damaged: nothing is written into it.
  if (size < 2 || r >= size || w > size - 2u) return -7;
  const auto code = static_cast<uint8_t>(key & 0xff);
  if (!key_code_accepted(code)) return 5;
  const int32_t free = r > w ? r - w - 1 : size - w + r - 1;
  if (free < 2) return 10;
  core::write_space_word(space, ring + 6 + w, static_cast<uint16_t>(code | 0x2000));
  const uint32_t next = w + 2u;
  core::write_space_word(space, ring + 2, static_cast<uint16_t>(next < size ? next : next - size));
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_signal_history KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
