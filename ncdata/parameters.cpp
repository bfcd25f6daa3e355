// Parameters and settings: single and range reads straight from CNC memory, and the writes the
// CNC checks and applies (requests 18 and 20 for one record, 66 and 68 for packed records).
#include "ncdata/parameters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::ncdata {
namespace {

using core::check_link_after;
using core::check_link_entry;

// ----- reads -----

int16_t read_single(int16_t number, int16_t axis, int16_t length, void* record, bool setting) {
  if (length < 5) return 2;
  if (const int16_t link = check_link_entry(); link != 0) return link;
  const uint16_t n = static_cast<uint16_t>(number);
  int16_t result = 7;
  if (setting || core::check_protected_param(n) == 0) {
    int32_t left = length;
    result = setting ? core::read_setting_to_record(n, axis, record, left)
                     : core::read_param_to_record(n, axis, record, left);
  }
  result = check_link_after(result);
  if (result == 0) widen_record_axis(record);
  return result;
}

// The in-out values of a range read, written back however the read ends.
class range_result {
 public:
  range_result(int16_t* first, int16_t* last, int16_t* length)
      : first_(first), last_(last), length_(length) {}
  ~range_result() {
    *first_ = first_read;
    *last_ = last_read;
    *length_ = static_cast<int16_t>(used);
  }
  range_result(const range_result&) = delete;
  range_result& operator=(const range_result&) = delete;

  int16_t first_read = -1;
  int16_t last_read = -1;
  int32_t used = 0;

 private:
  int16_t* first_;
  int16_t* last_;
  int16_t* length_;
};

int16_t read_range(int16_t* first, int16_t axis, int16_t* last, int16_t* length, void* buffer,
                   bool setting) {
  const int16_t from = *first;
  const int16_t to = *last;
  const int32_t room = *length;
  range_result out(first, last, length);
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (room <= 4) return 2;
  if (from < 0 || from > to) return 3;

  auto* at = static_cast<uint8_t*>(buffer);
  int32_t left = room;
  int16_t result = 0;
  core::param_walk walk;  // the numbers ascend: each lookup goes on from the previous one
  for (int32_t n = from; n <= to && result == 0; ++n) {
    const uint16_t number = static_cast<uint16_t>(n);
    if (!setting && core::check_protected_param(number) != 0) {
      if (from == to) result = 7;
      continue;
    }
    const int16_t rc = setting ? core::read_setting_to_record_aligned(number, axis, at, left, walk)
                               : core::read_param_to_record_aligned(number, axis, at, left, walk);
    if (rc == 0) {
      out.last_read = static_cast<int16_t>(n);
      if (out.first_read == -1) out.first_read = static_cast<int16_t>(n);
      out.used = room - left;
    } else if (rc == 3) {
      // The setting range starts with its own first number: missing, it ends the read.
      if (setting && n == from) result = 3;
    } else {
      result = rc == 2 ? int16_t{2} : int16_t{4};
    }
  }
  if (result == 0 && out.first_read == -1) result = 3;
  return check_link_after(result);
}

// ----- writes -----

// The request lock for one exchange, given back also when a raised error ends it.
struct request_lock : core::channel_lock {
  request_lock() : channel_lock(core::request_channel) {}
};

template <class Exchange>
int16_t locked_write(int16_t length, Exchange exchange) {
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (length <= 4) return 2;
  int16_t result;
  {
    request_lock lock;
    if (!lock.held()) return -6;
    result = exchange();
  }
  return check_link_after(result);
}

// Request 18 or 20: {code, path, L - 4} and the caller's L bytes, the slot's length word L.
int16_t write_single(uint16_t code, int16_t length, const void* record) {
  return locked_write(length, [&] {
    const uint32_t limit = core::descriptor(core::ring_id::request).buffer_size;
    const auto bytes = static_cast<uint32_t>(length);
    return core::run_requests_counted(
        code, 1, [&](uint16_t c, uint32_t slot, uint32_t& remaining) -> int16_t {
          if (bytes + 6 > limit) return 2;  // the record does not fit the slot: nothing is sent
          const uint32_t buffer = core::slot_buffer(slot);
          const uint16_t head[3] = {c, core::current_connection()->current_path,
                                    static_cast<uint16_t>(bytes - 4)};
          core::write_window_bytes(buffer, sizeof head, head);
          core::write_window_bytes(buffer + sizeof head, bytes, record);
          core::write_window_word(slot, static_cast<uint16_t>(bytes));
          remaining = 0;
          return 0;
        });
  });
}

// The packed form of one caller record: its bytes sent and its bytes in the caller's buffer.
struct packed_size {
  int16_t error;    // 0, or 2 or 4 when the record cannot be sent
  uint32_t values;  // bytes of the record's values
  uint32_t send;    // 4 + values, rounded up to an even count for byte values
  uint32_t room;    // send rounded up to a multiple of 4
};

packed_size measure(const uint8_t* record, uint32_t available) {
  if (available < sizeof(core::param_record_head)) return {2, 0, 0, 0};
  const uint8_t axis = record[2];
  const uint8_t type = record[3];
  if (type > 3) return {4, 0, 0, 0};
  uint32_t count = 1;
  if (axis == 0xff) {
    count = core::get_max_axes();
  } else if (axis != 0 && axis > core::get_controlled_axes()) {
    return {4, 0, 0, 0};
  }
  const uint32_t values = count * core::param_value_size(type);
  const uint32_t send = (4 + values + 1) & ~1u;  // words and longs are even already
  return {0, values, send, core::record_padded_size(send)};
}

// Requests 66 and 68: as many whole records as one slot takes, the remaining count lowered by
// the caller's bytes they took (padding included).
int16_t write_multi(uint16_t code, int16_t length, const void* records) {
  return locked_write(length, [&] {
    const auto* caller = static_cast<const uint8_t*>(records);
    const uint32_t total = static_cast<uint32_t>(length);
    const uint16_t buffer_size = core::descriptor(core::ring_id::request).buffer_size;
    const uint32_t slot_room =
        buffer_size > sizeof(core::request_header) ? buffer_size - sizeof(core::request_header) : 0;
    std::vector<uint8_t> packed;
    return core::run_requests_counted(
        code, total, [&](uint16_t c, uint32_t slot, uint32_t& remaining) -> int16_t {
          const uint32_t offset = total - remaining;
          const uint32_t budget = std::min(remaining, slot_room);
          uint32_t taken = 0;
          packed.clear();
          while (taken < budget) {
            const uint8_t* record = caller + offset + taken;
            const packed_size size = measure(record, remaining - taken);
            const bool first = taken == 0;
            if (size.error != 0) {
              if (first) return size.error;
              break;
            }
            if (size.room > budget - taken) {
              if (first) return 2;  // never posted empty or cut
              break;
            }
            const size_t at = packed.size();
            packed.insert(packed.end(), record, record + size.send);
            // The byte that rounds an odd count of byte values up is the caller's padding: sent
            // as 0, not as whatever the caller's buffer holds there.
            if (4 + size.values < size.send) packed[at + size.send - 1] = 0;
            taken += size.room;
          }
          // A slot without room for any record behind the head: nothing could ever be sent.
          if (taken == 0) return 2;
          core::fill_request_12(slot, c, 0, 0, 0, packed.data(),
                                static_cast<uint32_t>(packed.size()));
          remaining -= taken;
          return 0;
        });
  });
}

}  // namespace

uint16_t read_cnc_language() {
  core::table_directory_entry system{};
  core::locate_system_area(system);
  return core::read_space_byte(system.space, system.address + language_offset);
}

void widen_record_axis(void* record) {
  auto* bytes = static_cast<uint8_t*>(record);
  const int16_t axis = static_cast<int8_t>(bytes[2]);
  std::memcpy(bytes + 2, &axis, sizeof axis);
}

int16_t read_param_record(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                          void* record) {
  const int16_t rc = core::check_handle(handle);
  return rc != 0 ? rc : read_single(number, axis, length, record, false);
}

int16_t read_setting_record(int16_t number, int16_t axis, int16_t length, void* record) {
  return read_single(number, axis, length, record, true);
}

int16_t read_param_range_records(uint16_t handle, int16_t* first, int16_t axis, int16_t* last,
                                 int16_t* length, void* buffer) {
  const int16_t rc = core::check_handle(handle);
  return rc != 0 ? rc : read_range(first, axis, last, length, buffer, false);
}

int16_t read_setting_range_records(int16_t* first, int16_t axis, int16_t* last, int16_t* length,
                                   void* buffer) {
  return read_range(first, axis, last, length, buffer, true);
}

int16_t write_param_records(uint16_t handle, int16_t length, const void* record) {
  const int16_t rc = core::check_handle(handle);
  return rc != 0 ? rc : write_single(write_param_request, length, record);
}

int16_t write_setting_records(int16_t length, const void* record) {
  return write_single(write_setting_request, length, record);
}

int16_t write_params_multi(int16_t length, const void* records) {
  return write_multi(write_params_request, length, records);
}

int16_t write_settings_multi(int16_t length, const void* records) {
  return write_multi(write_settings_request, length, records);
}

}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_parameters KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
