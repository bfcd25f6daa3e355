// Pitch error compensation data: signed 4-bit values, two a byte, in table 29 (the even number
// in the low nibble), in one bank or, beyond 1024 points, two banks (numbers from 0 and from
// 3000 on). Read straight from the table; written as request 81, one byte a number, which the
// CNC packs itself.
#include <algorithm>

#include "core/bus.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "ncdata/offset_common.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t pitch_request = 81;
constexpr int32_t pitch_head = 6;
constexpr uint16_t one_bank_limit = 1024;
constexpr int32_t second_bank = 3000;

struct checked_range {
  core::table_directory_entry table;
  int32_t first;
  int32_t last;  // clipped
};

// Points of the CNC: all of them, or of one bank when there are two.
uint16_t bank_points(uint16_t points) {
  return points > one_bank_limit ? static_cast<uint16_t>(points / 2) : points;
}

// Table, numbers and data length: 0, 6, -7, 3 or 2.
int16_t check_request(int32_t first, int32_t last, int32_t data_length, checked_range& r) {
  if (const int16_t rc = offset_table(29, r.table); rc != 0) return rc;
  const uint16_t points = core::read_config_word(0x1e);
  const bool banks = points > one_bank_limit;
  const int32_t start = banks && first >= second_bank ? second_bank : 0;
  const int32_t bank_last = start + int32_t{bank_points(points)} - 1;
  if (first < start || first > last || first > bank_last) return 3;
  r.first = first;
  r.last = std::min(last, bank_last);
  const int32_t count = r.last - r.first + 1;
  if (data_length <= 0 || data_length < count) return 2;
  return 0;
}

int16_t read_range(int16_t first, int16_t last, int16_t length, void* record) {
  if (length < pitch_head + 1) return 2;
  core::put_field<int16_t>(record, 0, -1);
  core::put_field<int16_t>(record, 4, -1);
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  checked_range r{};
  int16_t rc = check_request(first, last, length - pitch_head, r);
  if (rc == 0) {
    auto* values = static_cast<int8_t*>(record) + pitch_head;
    uint8_t byte = 0;
    for (int32_t n = r.first; n <= r.last; ++n) {
      if (n == r.first || n % 2 == 0)
        byte = core::bus_read_byte(r.table.space, r.table.address + static_cast<uint32_t>(n) / 2);
      const uint8_t nibble = n % 2 == 0 ? byte & 0x0f : byte >> 4;
      values[n - r.first] = static_cast<int8_t>(nibble >= 8 ? nibble - 16 : nibble);
    }
  }
  rc = core::check_link_exit(rc);
  if (rc == 0) {
    core::put_field(record, 0, static_cast<int16_t>(r.first));
    core::put_field(record, 4, static_cast<int16_t>(r.last));
  }
  return rc;
}

int16_t write_range(int16_t length, const void* record) {
  const int32_t data_length = length - pitch_head;
  if (data_length <= 0) return 2;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  checked_range r{};
  int16_t rc = check_request(core::get_field<int16_t>(record, 0),
                             core::get_field<int16_t>(record, 4), data_length, r);
  const uint32_t per_request = items_per_request(16, 1);
  if (rc == 0 && per_request == 0) rc = 2;
  if (rc == 0) {
    const auto* values = static_cast<const uint8_t*>(record) + pitch_head;
    rc = with_request_lock([&] {
      return core::run_requests(
          pitch_request, r.first, r.last, [&](uint16_t code, uint32_t slot, int32_t& n) -> int16_t {
            const uint32_t k =
                std::min<uint32_t>(per_request, static_cast<uint32_t>(r.last - n + 1));
            fill_addressed_request(slot, code, static_cast<uint16_t>(n), 0,
                                   static_cast<uint16_t>(n + static_cast<int32_t>(k) - 1),
                                   values + (n - r.first), k,
                                   r.table.address + static_cast<uint32_t>(n) / 2);
            n += static_cast<int32_t>(k);
            return 0;
          });
    });
  }
  return core::check_link_exit(rc);
}

int16_t read_info(uint16_t* points) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::table_directory_entry e{};
  int16_t rc = offset_table(29, e);
  const uint16_t value = rc == 0 ? bank_points(core::read_config_word(0x1e)) : 0;
  rc = core::check_link_exit(rc);
  if (rc == 0) *points = value;
  return rc;
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_pitch_error KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
