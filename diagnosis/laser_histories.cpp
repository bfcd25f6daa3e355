// Laser histories and management times: the offset history and the discharge alarm history,
// which the CNC places in a block of its memory on request (130, 131) for the library to read,
// and the 40 management-time pairs of table 428, written one pair at a time (request 132).
#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "diagnosis/decimal_stamp.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t management_table = 428;
constexpr int32_t management_entries = 40;

void fill_offset_entry(uint16_t space, uint32_t at, kv_offset_history& r) {
  r.value1 = core::fetch_space_word(space, at);
  r.value2 = core::fetch_space_word(space, at + 2);
  split_decimal(core::fetch_space_long(space, at + 4), r.date);
  split_decimal(core::fetch_space_long(space, at + 8), r.time);
}

void fill_discharge_entry(uint16_t space, uint32_t at, kv_discharge_alarm& r) {
  split_decimal(core::fetch_space_long(space, at), r.date);
  split_decimal(core::fetch_space_long(space, at + 0x04), r.time);
  r.value_a = core::fetch_space_word(space, at + 0x08);
  r.value_b = core::fetch_space_long(space, at + 0x0a);
  for (uint32_t k = 0; k < 4; ++k)
    r.words[k] = static_cast<int16_t>(core::fetch_space_word(space, at + 0x0e + 2 * k));
  r.value_c = core::fetch_space_word(space, at + 0x16);
  for (uint32_t k = 0; k < 4; ++k) r.bytes[k] = core::fetch_space_byte(space, at + 0x18 + k);
  for (uint32_t a = 0; a < 5; ++a)
    for (uint32_t k = 0; k < 8; ++k)
      r.arrays[a][k] = core::fetch_space_word(space, at + 0x1c + 0x10 * a + 2 * k);
  for (uint32_t k = 0; k < 8; ++k) r.flags[k] = core::fetch_space_byte(space, at + 0x6c + k);
}

// The history reads: one request for the entries wanted, then the block the CNC names in its
// reply ({i16 placed, entries}). The count delivered is min(wanted, placed), 0 when the CNC
// gives a negative count: never more records than the caller has room for.
template <class Record, class Fill>
int16_t read_history(uint16_t handle, uint16_t code, int32_t limit, uint32_t entry_size,
                     int32_t first, int32_t* count, Record* records, Fill fill) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (first < 0 || first >= limit) return 3;
  if (*count < 1) return 2;
  if (int64_t{first} + *count > limit) *count = limit - first;
  const int32_t wanted = *count;
  int16_t result = 0;
  {
    const core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    uint32_t block = 0;
    uint16_t space = 0;
    result = core::send_read_requests(
        code, 0, 0,
        [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
          core::fill_request_12(slot, c, static_cast<uint16_t>(first), 0,
                                static_cast<uint16_t>(wanted), nullptr, 0);
          ++item;
          return 0;
        },
        [&](uint32_t buffer, uint16_t) -> int16_t {
          block = core::read_window_long(buffer + 8);
          space = core::read_window_word(buffer + 0xc);
          return 0;
        });
    if (result == 0) {
      const auto placed = static_cast<int16_t>(core::fetch_space_word(space, block));
      *count = std::clamp<int32_t>(placed, 0, wanted);
      for (int32_t i = 0; i < *count; ++i) {
        records[i] = Record{};
        fill(space, block + 2 + static_cast<uint32_t>(i) * entry_size, records[i]);
      }
    }
  }
  return core::check_link_after(result);
}

}  // namespace

int16_t read_offset_history(uint16_t handle, int32_t first, int32_t* count,
                            kv_offset_history* records) {
  return read_history(handle, 130, 30, 12, first, count, records, fill_offset_entry);
}

int16_t read_discharge_alarms(uint16_t handle, int32_t first, int32_t* count,
                              kv_discharge_alarm* records) {
  return read_history(handle, 131, 5, 116, first, count, records, fill_discharge_entry);
}

int16_t read_management_times(uint16_t handle, int32_t first, int32_t* count,
                              kv_management_time* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (first < 0 || first >= management_entries) return 3;
  if (*count < 1) return 2;
  if (int64_t{first} + *count > management_entries) *count = management_entries - first;
  if (const int16_t rc = core::table_present(management_table); rc != 0) return rc;
  core::table_directory_entry entry{};
  if (core::get_table_entry(management_table, entry) != 0) return -7;
  for (int32_t i = 0; i < *count; ++i) {
    const uint32_t at = entry.address + 2 + 8 * static_cast<uint32_t>(first + i);
    records[i].first = core::read_space_long(entry.space, at);
    records[i].second = core::read_space_long(entry.space, at + 4);
  }
  return core::check_link_after(0);
}

int16_t write_management_time(uint16_t handle, int32_t number, const kv_management_time* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // The request carries the entry in a u16: 65536 would name entry 0.
  if (number < 0 || number >= management_entries) return 3;
  int16_t result = 0;
  {
    const core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    const uint32_t data[2] = {record->first, record->second};
    result = core::send_one_request(132, static_cast<uint16_t>(number), 0, 0, data, sizeof data);
  }
  return core::check_link_after(result);
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_laser_histories KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
