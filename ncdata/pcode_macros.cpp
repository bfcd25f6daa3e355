// P-code macro variables: single variables 1000 to 9999 through requests 644 and 645, every
// other variable and every range through the CNC's layout (ncdata/pcode_layouts.h), and the
// double forms on top.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/connection.h"
#include "core/conversions.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/macro_state.h"
#include "ncdata/macros.h"
#include "ncdata/pcode_layouts.h"

namespace kelvo::ncdata {
namespace {

// Belongs to the current connection. It decides how a value is checked before a write and how a
// cell is decoded after a read.
uint16_t& value_type() { return macros_of(*core::current_connection()).pcode_value_type; }

// Applies to single calls only: 999 and 10000 go through the layout, and a range that covers 1000
// does too.
bool by_request(int32_t number) { return number >= 1000 && number <= 9999; }

bool table297_present() {
  core::table_directory_entry e{};
  return core::get_table_entry(297, e) == 0 && e.size != 0 && e.address != 0;
}

// ----- single variables 1000 to 9999 -----

// The caller's value for request 645: 0, or 5.
int16_t check_pcode_value(int32_t value, int16_t places, uint32_t& mantissa, uint16_t& exponent) {
  // Zero is handled first because its exponent tells two cases apart: places -1 is sent as
  // exponent 0, any other places as 0xff. read_single turns exponent 0 back into places -1.
  if (value == 0) {
    mantissa = 0;
    exponent = places == -1 ? 0 : 0xff;
    return 0;
  }
  if (value_type() == 0) {
    // The decimal form takes at most eight digits and 0 to 8 places; decimal_to_nc_float may still
    // refuse the value, which also gives 5.
    if (places < 0 || places > 8 || value < -99999999 || value > 99999999) return 5;
    int32_t m = 0;
    int8_t e = 0;
    if (core::decimal_to_nc_float(value, places, m, e) != 0) return 5;
    mantissa = static_cast<uint32_t>(m);
    exponent = static_cast<uint8_t>(e);
    return 0;
  }
  // In the other form the caller supplies mantissa and exponent directly. A negative exponent is
  // sent as its low byte, so -2 becomes 254.
  if (places < core::nc_exponent_min || places > core::nc_exponent_max) return 5;
  mantissa = static_cast<uint32_t>(value);
  exponent = static_cast<uint8_t>(places);
  return 0;
}

// The value is checked before the lock is taken, so a rejected one never occupies the request
// channel. The lock is then held until post_and_wait returns.
int16_t write_single(int32_t number, int32_t value, int16_t places) {
  if (!table297_present()) return -7;
  uint32_t mantissa = 0;
  uint16_t exponent = 0;
  if (const int16_t rc = check_pcode_value(value, places, mantissa, exponent); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  uint32_t slot = 0;
  if (const int16_t rc = core::current_request_slot(slot); rc != 0) return rc;
  uint8_t data[6];
  std::memcpy(data, &mantissa, 4);
  std::memcpy(data + 4, &exponent, 2);
  core::fill_request_wide(slot, write_pcode_macro_request, static_cast<uint32_t>(number), 0, 0,
                          data, sizeof data);
  return core::post_and_wait(write_pcode_macro_request, false);
}

// Posts the request and polls for the answer itself because it needs the data, not just the
// status. The request lock stays held throughout; value and places change only on success.
int16_t read_single(int32_t number, int32_t& value, int16_t& places) {
  if (!table297_present()) return -7;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  uint32_t slot = 0;
  if (const int16_t rc = core::current_request_slot(slot); rc != 0) return rc;
  core::fill_request_wide(slot, read_pcode_macro_request, static_cast<uint32_t>(number), 0, 0,
                          nullptr, 0);
  if (core::post_request() != 0) return -3;
  // The answer is awaited within the engines' bound (polls of 1 ms).
  int16_t status = 0;
  const uint32_t polls = core::engine_config().response_timeout_ms.load();
  uint32_t waited = 0;
  while (core::peek_response(read_pcode_macro_request, &status) != 0) {
    // The bound is tested after a failed look and before the sleep: with polls = 5 there are six
    // looks and five sleeps before 13 is returned.
    if (++waited > polls) return 13;
    core::sleep_1ms();
  }
  core::channel_lock response(core::response_channel);
  int16_t result = status;
  if (status == 0) {
    uint32_t answer = 0;
    if (core::current_response_slot(answer) != 0) return -2;
    uint8_t data[6] = {};
    const core::wide_response r = core::read_response_wide(answer, sizeof data, data);
    // A short answer would leave part of data at its initial zeros, which would decode as a valid
    // number, so it is refused.
    if (r.length < sizeof data) {
      result = -3;
    } else {
      int32_t mantissa = 0;
      uint16_t exponent = 0;
      std::memcpy(&mantissa, data, 4);
      std::memcpy(&exponent, data + 4, 2);
      if (mantissa == 0) {
        value = 0;
        places = (exponent & 0xff) == 0 ? -1 : 0;
      } else {
        decode_cell(value_type(), static_cast<uint8_t>(exponent), mantissa, value, places);
      }
    }
  }
  // Also reached with an error status or a short answer, so those answers are taken as well.
  core::take_response();
  return result;
}

// ----- the workers of the exports -----

template <class Work>
int16_t between_link_checks(Work work) {
  // A failed entry check skips the work altogether. Only the request path uses this wrapper, since
  // the layout readers and writers make the same two checks themselves.
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  return core::check_link_exit(work());
}

int16_t read_pcode_macro(int32_t number, kv_pmacro* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  int32_t value = 0;
  int16_t places = 0;
  int16_t rc;
  if (by_request(number)) {
    rc = between_link_checks([&] { return read_single(number, value, places); });
  } else {
    const int16_t layout = pcode_macro_layout();
    if (layout == -1) return 6;
    uint8_t pair[8] = {};
    int32_t last = 0;
    // Six bytes is exactly what the length check wants for one value: 1 * 8 - 2.
    rc = read_pcode_macros(layout, number, number, 6, pair, last);
    const value_pair p = load_pair(pair);
    value = p.value;
    places = p.places;
  }
  if (rc != 0) return rc;
  // Filled only after success, so on any error the caller's record is unchanged.
  record->number = number;
  record->value.value = value;
  record->value.places = places;
  return 0;
}

int16_t write_pcode_macro(int32_t number, int32_t value, int16_t places) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (by_request(number))
    return between_link_checks([&] { return write_single(number, value, places); });
  const int16_t layout = pcode_macro_layout();
  if (layout == -1) return 6;
  uint8_t pair[8] = {};
  store_pair(pair, value, places);
  // The writer needs a variable it can change; a single write has no use for the number that comes
  // back.
  int32_t last = number;
  return write_pcode_macros(layout, number, last, 6, pair);
}

// Bytes 0 to 3 hold the first number and 8 to 11 the last; the pairs start at byte 12. The
// shortest record with one value is therefore 18 bytes.
constexpr int32_t range_head = 12;

int16_t read_pcode_macro_range(int32_t first, int32_t last, int16_t length, uint8_t* record) {
  // The -1 head fields, each only where it lies within the caller's length.
  const int32_t minus_one = -1;
  if (length >= 4) std::memcpy(record, &minus_one, 4);
  if (length >= 12) std::memcpy(record + 8, &minus_one, 4);
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  const int16_t layout = pcode_macro_layout();
  if (layout == -1) return 6;
  if (length <= range_head) return 2;
  int32_t read_last = 0;
  const int16_t rc =
      read_pcode_macros(layout, first, last, length - range_head, record + range_head, read_last);
  if (rc != 0) return rc;
  // The head is completed only on success; after an error it keeps the -1 marks set above.
  std::memcpy(record, &first, 4);
  std::memcpy(record + 8, &read_last, 4);
  return 0;
}

int16_t write_pcode_macro_range(int16_t length, uint8_t* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  const int16_t layout = pcode_macro_layout();
  if (layout == -1) return 6;
  if (length <= range_head) return 2;
  int32_t first = 0;
  int32_t last = 0;
  std::memcpy(&first, record, 4);
  std::memcpy(&last, record + 8, 4);
  const int16_t rc =
      write_pcode_macros(layout, first, last, length - range_head, record + range_head);
  // Code 5 is included because the extended layout has already clipped last when it rejects a
  // value. The classic layout never changes the record.
  if (layout == 1 && (rc == 0 || rc == 5)) std::memcpy(record + 8, &last, 4);
  return rc;
}

// ----- double forms: chunks of variables in the decimal form -----

int16_t check_double_call(const int32_t* count, int16_t kind) {
  if (static_cast<uint32_t>(*count) == 0) return 2;
  // The unsigned cast folds negative kinds into the upper range, so -1 becomes 65535 and is
  // refused as well.
  if (static_cast<uint16_t>(kind) > 2) return 4;
  return core::check_option_flag();
}

int16_t read_pcode_macros_double(int32_t first, int32_t* count, int16_t kind, double* values) {
  if (const int16_t rc = check_double_call(count, kind); rc != 0) return rc;
  // Must precede the reads, because the cells are decoded by the connection's value type and the
  // conversion below expects decimal places.
  value_type_scope decimal(&macro_state::pcode_value_type, 0);
  auto total = static_cast<uint32_t>(*count);
  const int16_t rc = read_doubles(
      first, INT32_MAX, total, values,
      [](int64_t next, int64_t last, double* out, int64_t& read_last) -> int16_t {
        uint8_t record[range_head + 8 * double_chunk];
        const int16_t rc = read_pcode_macro_range(
            static_cast<int32_t>(next), static_cast<int32_t>(last), sizeof record, record);
        if (rc != 0) return rc;
        int32_t last_read = 0;
        std::memcpy(&last_read, record + 8, 4);
        // Runs to the number actually read, which may lie before the one asked for when the range
        // ends inside the chunk.
        for (int64_t n = next; n <= last_read; ++n) {
          const value_pair p = load_pair(record + range_head + 8 * (n - next));
          *out++ = p.value == 0 && p.places == -1 ? vacant_double()
                                                  : p.value * std::pow(10.0, -p.places);
        }
        read_last = last_read;
        return 0;
      });
  if (rc == 0) *count = static_cast<int32_t>(total);
  return rc;
}

int16_t write_pcode_macros_double(int32_t first, int32_t* count, int16_t kind,
                                  const double* values) {
  if (const int16_t rc = check_double_call(count, kind); rc != 0) return rc;
  value_type_scope decimal(&macro_state::pcode_value_type, 0);
  auto total = static_cast<uint32_t>(*count);
  const int16_t layout = pcode_macro_layout();
  // Gives write_doubles the last number of the range that holds next, or false if there is no such
  // range. The layout is determined once and reused for each query.
  const auto range_end = [layout](int64_t next, int64_t& end) {
    int32_t last = 0;
    if (layout == -1 || next > INT32_MAX ||
        pcode_range_end(layout, static_cast<int32_t>(next), last) != 0)
      return false;
    end = last;
    return true;
  };
  const int16_t rc = write_doubles(
      first, range_end, total, values,
      [](int64_t next, int64_t last, const value_pair* pairs, int64_t& written_last) -> int16_t {
        // The full size is passed on for short chunks too; the head, not the length, tells how
        // many pairs are written.
        uint8_t record[range_head + 8 * double_chunk] = {};
        const auto from = static_cast<int32_t>(next);
        const auto asked_last = static_cast<int32_t>(last);
        std::memcpy(record, &from, 4);
        std::memcpy(record + 8, &asked_last, 4);
        for (int64_t i = 0; i <= last - next; ++i)
          store_pair(record + range_head + 8 * i, pairs[i].value, pairs[i].places);
        if (const int16_t rc = write_pcode_macro_range(sizeof record, record); rc != 0) return rc;
        // With the classic layout the head still holds asked_last, so the copy below gives the
        // same number back.
        int32_t last_written = asked_last;
        std::memcpy(&last_written, record + 8, 4);  // the extended layout reports the clipped last
        written_last = last_written;
        return 0;
      });
  *count = static_cast<int32_t>(total);
  // The count has been stored on failure too, unlike in the read form, which stores it only on
  // success.
  return rc;
}

int16_t read_info(kv_pmacro_info* info) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  const int16_t layout = pcode_macro_layout();
  if (layout == -1) return 6;
  return read_pcode_macro_info(layout, info);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_pcode_macros KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
