// Custom macro variables: variables below 1000 read straight from their 5-byte cells and written
// through request 70; variables from 1000 on read and written one at a time through requests 21
// and 22. On paths above 1 the lower part of each common range belongs to path 1 and is accessed
// in its window.
#include "ncdata/macros.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/bus.h"
#include "core/conversions.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/paths.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/macro_state.h"

namespace kelvo::ncdata {
namespace {

using core::check_link_entry;
using core::check_link_exit;

constexpr uint8_t zero_exponent = 0xff;  // a mantissa of 0 with this exponent is the value zero

uint16_t value_type() { return macros_of(*core::current_connection()).value_type; }

// ----- cells -----

// The table and index of variable n below 1000.
struct cell_place {
  uint16_t table;
  uint32_t index;
};
cell_place place_of(int32_t n) {
  if (n < 100) return {6, static_cast<uint32_t>(n - 1)};
  if (n < 150) return {7, static_cast<uint32_t>(n - 100)};
  if (n < 500) return {8, static_cast<uint32_t>(n - 150)};
  if (n < 532) return {9, static_cast<uint32_t>(n - 500)};
  return {10, static_cast<uint32_t>(n - 532)};
}

bool table_has_size(uint16_t table) {
  core::table_directory_entry e{};
  return core::get_table_entry(table, e) == 0 && e.size != 0;
}

// Tables 6, 7 and 9 hold the variables every range set has.
bool base_tables_present() { return table_has_size(6) && table_has_size(7) && table_has_size(9); }

// The cell of variable n in the current path's tables: 0, or 6 when its table is absent or too
// short for the cell (tables 8 and 10 are checked here, as every other).
int16_t locate_cell(int32_t n, uint16_t& space, uint32_t& address) {
  const cell_place p = place_of(n);
  core::table_directory_entry e{};
  if (core::get_table_entry(p.table, e) != 0 || e.size == 0 || e.address == 0) return 6;
  if (uint64_t{p.index} * 5 + 5 > e.size) return 6;
  space = e.space;
  address = e.address + p.index * 5;
  return 0;
}

// ----- ranges -----

struct range_set {
  int32_t first_end;   // end of the range from 100
  int32_t second_end;  // end of the range from 500
  uint16_t number;
};
range_set current_range_set() {
  const uint16_t word = core::read_config_word(0x0e);
  if (word <= 0x52) return {149, 531, 0};
  if (word <= 0xc8) return {199, 599, 2};
  return {199, 999, 1};
}

// The shared bound of a common range on paths above 1: base + the parameter (negative as 0).
std::optional<int32_t> shared_bound(int32_t base, uint16_t param) {
  if (core::current_path() <= 1) return base;
  uint16_t raw = 0;
  if (core::read_param_word(param, raw) != 0) return std::nullopt;
  return base + std::max<int32_t>(0, static_cast<int16_t>(raw));
}

// First and last checked, the last clipped to the end of its range, and the number from which
// the variables are the current path's own (below it they are path 1's): 0 or 3.
int16_t check_macro_range(int32_t first, int32_t& last, int32_t& bound) {
  if (first <= 0 || first > last) return 3;
  const range_set set = current_range_set();
  std::optional<int32_t> b;
  if (first <= 33) {
    last = std::min(last, int32_t{33});
    b = 1;
  } else if (first < 500) {
    if (first < 100 || first > set.first_end) return 3;
    last = std::min(last, set.first_end);
    b = shared_bound(100, 6036);
  } else {
    if (first > set.second_end) return 3;
    last = std::min(last, set.second_end);
    b = shared_bound(500, 6037);
  }
  if (!b) return 3;
  bound = *b;
  return 0;
}

// Room for the values of first..last: 8 bytes each, the last one 6.
bool length_fits(int32_t data_length, int32_t first, int32_t last) {
  return int64_t{data_length} >= 8 * (int64_t{last} - first + 1) - 2;
}

// Path 1 for the shared part of a range: entered with select_path, left by putting the saved
// path state back (no CNC reads); a raised error puts it back too.
class shared_path {
 public:
  shared_path() = default;
  ~shared_path() = default;
  shared_path(const shared_path&) = delete;
  shared_path& operator=(const shared_path&) = delete;

  // Switches to path 1 when the current path is above 1 and the bound above `first`.
  int16_t enter_if_shared(int32_t first, int32_t bound) {
    if (core::current_path() <= 1 || bound <= first) return 0;
    guard_.emplace(core::current_connection());
    const int16_t rc = core::select_path(1);
    if (rc != 0) guard_.reset();
    return rc;
  }
  bool active() const { return guard_.has_value(); }
  void leave() {
    if (!guard_) return;
    guard_.reset();
    core::reload_o8_mode();
  }

 private:
  std::optional<core::path_state_guard> guard_;
};

// ----- values -----

// The caller's {value, places} in value form `type` as {mantissa, exponent word}, of which the
// request carries the bits of `exponent_mask`: 0, or 5 when it does not fit.
int16_t encode_value(uint16_t type, uint16_t exponent_mask, int32_t value, int16_t places,
                     uint32_t& mantissa, uint16_t& exponent) {
  if (value == 0) {
    mantissa = 0;
    exponent = places == -1 ? 0 : exponent_mask;
    return 0;
  }
  if (places < core::nc_exponent_min || places > core::nc_exponent_max) return 5;
  if (type != 0) {
    mantissa = static_cast<uint32_t>(value);
    exponent = static_cast<uint16_t>(places) & exponent_mask;
    return 0;
  }
  int32_t m = 0;
  int8_t e = 0;
  if (core::decimal_to_nc_float(value, places, m, e) != 0) return 5;
  mantissa = static_cast<uint32_t>(m);
  exponent = static_cast<uint8_t>(e);
  return 0;
}

// ----- reads and writes below 1000 -----

struct macro_read {
  int16_t result;
  int32_t last;  // the last number read (valid on 0)
};

macro_read read_macros(int32_t first, int32_t last, int32_t data_length, uint8_t* records) {
  if (const int16_t link = check_link_entry(); link != 0) return {link, 0};
  if (!base_tables_present()) return {check_link_exit(6), 0};
  int32_t bound = 0;
  if (const int16_t rc = check_macro_range(first, last, bound); rc != 0)
    return {check_link_exit(rc), 0};
  if (!length_fits(data_length, first, last)) return {check_link_exit(2), 0};

  shared_path shared;
  if (const int16_t rc = shared.enter_if_shared(first, bound); rc != 0) return {rc, 0};
  for (int32_t n = first; n <= last; ++n) {
    if (n == bound) shared.leave();
    uint16_t space = 0;
    uint32_t address = 0;
    if (const int16_t rc = locate_cell(n, space, address); rc != 0) return {check_link_exit(rc), 0};
    const core::stable_reading cell = core::bus_read_stable(space, address);
    int32_t value = 0;
    int16_t places = 0;
    decode_cell(value_type(), cell.flag, static_cast<int32_t>(cell.value), value, places);
    store_pair(records + 8 * (n - first), value, places);
  }
  shared.leave();
  return {check_link_exit(0), last};
}

// Request 70 for the variables from `item` on up to `last`, one table at most: 0 and `item`
// past the variables sent; 5 when the first of them does not fit; 2 when no variable fits a
// slot.
int16_t build_write_request(uint32_t slot, int32_t& item, int32_t last, int32_t first_of_call,
                            const uint8_t* records) {
  const uint16_t buffer_size = core::descriptor(core::ring_id::request).buffer_size;
  const int32_t room = buffer_size > 16 ? (buffer_size - 16) / 6 : 0;
  if (room == 0) return 2;
  int32_t end = last;
  if (item <= 149) end = std::min(end, int32_t{149});
  if (item <= 531) end = std::min(end, int32_t{531});
  end = std::min<int64_t>(end, int64_t{item} + room - 1);

  uint16_t space = 0;
  uint32_t address = 0;
  if (const int16_t rc = locate_cell(item, space, address); rc != 0) return rc;
  if (const int16_t rc = locate_cell(end, space, address); rc != 0) return rc;
  locate_cell(item, space, address);

  uint8_t data[6 * 256 + 4];
  uint32_t count = 0;
  if (const int16_t rc = pack_values(value_type(), 0xffff, item, end,
                                     records + 8 * (item - first_of_call), data, count);
      rc != 0)
    return rc;
  std::memcpy(data + 6 * count, &address, 4);
  const int32_t sent_last = item + static_cast<int32_t>(count) - 1;
  const uint16_t head[6] = {write_macros_request,
                            core::current_path(),
                            static_cast<uint16_t>(6 * count),
                            static_cast<uint16_t>(item),
                            0,
                            static_cast<uint16_t>(sent_last)};
  const uint32_t buffer = core::slot_buffer(slot);
  core::write_window_bytes(buffer, sizeof head, head);
  core::write_window_bytes(buffer + sizeof head, 6 * count + 4, data);
  core::write_window_word(slot, static_cast<uint16_t>(16 + 6 * count));
  item = sent_last + 1;
  return 0;
}

// One part of a write on the current path under the request lock.
int16_t write_part(int32_t first, int32_t last, int32_t first_of_call, const uint8_t* records) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  return core::run_requests(write_macros_request, first, last,
                            [&](uint16_t, uint32_t slot, int32_t& item) -> int16_t {
                              return build_write_request(slot, item, last, first_of_call, records);
                            });
}

int16_t write_macros(int32_t first, int32_t last, int32_t data_length, const uint8_t* records) {
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (!base_tables_present()) return check_link_exit(6);
  int32_t bound = 0;
  if (const int16_t rc = check_macro_range(first, last, bound); rc != 0) return check_link_exit(rc);
  if (first < 100) return check_link_exit(3);
  if (!length_fits(data_length, first, last)) return check_link_exit(2);

  shared_path shared;
  if (const int16_t rc = shared.enter_if_shared(first, bound); rc != 0) return rc;
  if (shared.active()) {
    const int32_t shared_last = last >= bound ? bound - 1 : last;
    const int16_t rc = write_part(first, shared_last, first, records);
    shared.leave();
    if (rc != 0 || shared_last == last) return check_link_exit(rc);
    return check_link_exit(write_part(bound, last, first, records));
  }
  return check_link_exit(write_part(first, last, first, records));
}

// ----- one variable from 1000 on -----

// The checks of a variable from 1000 on, then `exchange()` under the request lock, between the
// link checks.
template <class Exchange>
int16_t by_request(int32_t number, int32_t data_length, Exchange exchange) {
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (!base_tables_present()) return check_link_exit(6);
  if (number < 1000) return check_link_exit(3);
  if (data_length < 6) return check_link_exit(2);
  int16_t result;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return check_link_exit(-6);
    result = exchange();
  }
  return check_link_exit(result);
}

int16_t read_by_request(int32_t number, int32_t data_length, uint8_t* record) {
  return by_request(number, data_length, [&] {
    return core::run_read_requests(
        read_macro_request, number, number,
        [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          // The six data bytes the header declares, sent as zeros.
          const uint8_t zeros[6] = {};
          core::fill_request_12(slot, code, static_cast<uint16_t>(item), 0, 0, zeros, sizeof zeros);
          ++item;
          return 0;
        },
        [&](uint32_t buffer, uint16_t length) -> int16_t {
          if (length < 18 || core::read_window_word(buffer + 4) != 6) return 2;
          const auto value = static_cast<int32_t>(core::read_window_long(buffer + 12));
          const auto places = static_cast<int16_t>(core::read_window_word(buffer + 16));
          store_pair(record, value, places);
          return 0;
        });
  });
}

int16_t write_by_request(int32_t number, int32_t data_length, int32_t value, int16_t places) {
  return by_request(number, data_length, [&] {
    uint8_t data[6];
    store_pair(data, value, places);
    return core::run_requests(write_macro_request, number, number,
                              [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
                                core::fill_request_12(slot, code, static_cast<uint16_t>(item), 0, 0,
                                                      data, sizeof data);
                                ++item;
                                return 0;
                              });
  });
}

// ----- workers of the exports -----

// The record of cnc_rdmacror: first and last from +0 and +4, values from +8.
constexpr int32_t range_head = 8;

int16_t read_macro_range(int16_t first, int16_t last, int16_t length, uint8_t* record) {
  // The -1 head fields, each only where it lies within the caller's length.
  const int16_t minus_one = -1;
  if (length >= 2) std::memcpy(record, &minus_one, 2);
  if (length >= 6) std::memcpy(record + 4, &minus_one, 2);
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < 14) return 2;
  const macro_read r = read_macros(first, last, length - range_head, record + range_head);
  if (r.result != 0) return r.result;
  const auto read_last = static_cast<int16_t>(r.last);
  std::memcpy(record, &first, 2);
  std::memcpy(record + 4, &read_last, 2);
  return 0;
}

int16_t write_macro_range(int16_t length, const uint8_t* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < 14) return 2;
  int16_t first = 0;
  int16_t last = 0;
  std::memcpy(&first, record, 2);
  std::memcpy(&last, record + 4, 2);
  return write_macros(first, last, length - range_head, record + range_head);
}

// The double forms in chunks through the range workers: read in the binary form, written in
// the decimal form.
int16_t read_macros_double(int16_t first, uint32_t* count, double* values) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (*count == 0) return 2;
  value_type_scope binary(&macro_state::value_type, 1);
  return read_doubles(first, INT16_MAX, *count, values,
                      [](int64_t next, int64_t last, double* out, int64_t& read_last) -> int16_t {
                        uint8_t record[range_head + 8 * double_chunk];
                        const int16_t rc =
                            read_macro_range(static_cast<int16_t>(next), static_cast<int16_t>(last),
                                             sizeof record, record);
                        if (rc != 0) return rc;
                        int16_t last_read = 0;
                        std::memcpy(&last_read, record + 4, 2);
                        for (int64_t n = next; n <= last_read; ++n) {
                          const value_pair p = load_pair(record + range_head + 8 * (n - next));
                          *out++ = p.value == 0 && p.places == -1
                                       ? vacant_double()
                                       : std::ldexp(static_cast<double>(p.value), -p.places);
                        }
                        read_last = last_read;
                        return 0;
                      });
}

int16_t write_macros_double(int16_t first, uint32_t* count, const double* values) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (*count == 0) return 2;
  value_type_scope decimal(&macro_state::value_type, 0);
  const auto range_end = [](int64_t next, int64_t& end) {
    int32_t last = INT16_MAX;
    int32_t bound = 0;
    if (check_macro_range(static_cast<int32_t>(next), last, bound) != 0) return false;
    end = last;
    return true;
  };
  return write_doubles(
      first, range_end, *count, values,
      [](int64_t next, int64_t last, const value_pair* pairs, int64_t& written_last) -> int16_t {
        uint8_t record[range_head + 8 * double_chunk] = {};
        const auto first16 = static_cast<int16_t>(next);
        const auto last16 = static_cast<int16_t>(last);
        std::memcpy(record, &first16, 2);
        std::memcpy(record + 4, &last16, 2);
        for (int64_t i = 0; i <= last - next; ++i)
          store_pair(record + range_head + 8 * i, pairs[i].value, pairs[i].places);
        // The range as the write will clip it, so that the count reports what was written.
        int32_t clipped = last16;
        int32_t bound = 0;
        const int16_t check = check_macro_range(first16, clipped, bound);
        if (const int16_t rc = write_macro_range(sizeof record, record); rc != 0) return rc;
        written_last = check == 0 ? clipped : last16;
        return 0;
      });
}

int16_t read_macro_info(kv_macro_info* info) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (!table_has_size(6)) return check_link_exit(6);
  info->locals = 33;
  info->ranges = current_range_set().number;
  return check_link_exit(0);
}

int16_t read_exec_macro_status(uint16_t handle, uint16_t* status) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e{};
  if (core::check_table_entry(497, e) != 0) return 1;
  *status = (core::read_space_byte(e.space, e.address) & 0x08) != 0 ? 1 : 0;
  return core::check_link_after(0);
}

}  // namespace

value_pair load_pair(const uint8_t* at) {
  value_pair p{};
  std::memcpy(&p.value, at, 4);
  std::memcpy(&p.places, at + 4, 2);
  return p;
}

void store_pair(uint8_t* at, int32_t value, int16_t places) {
  std::memcpy(at, &value, 4);
  std::memcpy(at + 4, &places, 2);
}

void decode_cell(uint16_t type, uint8_t exponent, int32_t mantissa, int32_t& value,
                 int16_t& places) {
  if (mantissa == 0) {
    value = 0;
    places = exponent == zero_exponent ? 0 : -1;
    return;
  }
  const auto signed_exponent = static_cast<int8_t>(exponent);
  if (type == 0) {
    core::nc_float_to_decimal(mantissa, signed_exponent, value, places);
  } else {
    value = mantissa;
    places = signed_exponent;
  }
}

int16_t pack_values(uint16_t type, uint16_t exponent_mask, int32_t item, int32_t end,
                    const uint8_t* records, uint8_t* data, uint32_t& count) {
  count = 0;
  for (int32_t n = item; n <= end && count < 256; ++n) {
    const value_pair p = load_pair(records + 8 * (int64_t{n} - item));
    uint32_t mantissa = 0;
    uint16_t exponent = 0;
    if (encode_value(type, exponent_mask, p.value, p.places, mantissa, exponent) != 0) {
      if (count == 0) return 5;
      break;
    }
    std::memcpy(data + 6 * count, &mantissa, 4);
    std::memcpy(data + 6 * count + 4, &exponent, 2);
    ++count;
  }
  return 0;
}

int16_t read_doubles(int64_t first, int64_t max_number, uint32_t& count, double* values,
                     double_reader read_chunk) {
  uint32_t done = 0;
  int64_t next = first;
  while (done < count && next <= max_number) {
    const int64_t chunk = std::min<int64_t>({count - done, double_chunk, max_number - next + 1});
    const int64_t asked_last = next + chunk - 1;
    int64_t read_last = 0;
    if (const int16_t rc = read_chunk(next, asked_last, values + done, read_last); rc != 0) {
      if (done == 0) return rc;
      break;
    }
    if (read_last >= next) done += static_cast<uint32_t>(read_last - next + 1);
    if (read_last < asked_last) break;
    next = asked_last + 1;
  }
  count = done;
  return 0;
}

int16_t write_doubles(int64_t first, range_end_finder range_end, uint32_t& count,
                      const double* values, double_writer write_chunk) {
  uint32_t done = 0;
  int64_t next = first;
  int16_t result = 0;
  while (done < count) {
    // Past the last range nothing more is written; a first number in no range is sent alone,
    // so that the call answers the range writer's own code for it.
    int64_t end = next;
    if (!range_end(next, end)) {
      if (done > 0) break;
      end = next;
    }
    if (end < next) break;
    const int64_t chunk = std::min<int64_t>({count - done, double_chunk, end - next + 1});
    const int64_t asked_last = next + chunk - 1;
    value_pair pairs[double_chunk] = {};
    for (int64_t i = 0; i < chunk; ++i) {
      const double d = values[done + i];
      int32_t v = 0;
      int16_t p = -1;
      // A NaN, an infinity or a value without nine digits in a macro value is refused here, so
      // that it is never written in any form.
      if (!is_vacant_double(d) && (core::double_to_scaled_decimal(d, 9, v, p) != 0 ||
                                   p < core::nc_exponent_min || p > core::nc_exponent_max)) {
        result = 5;
        break;
      }
      pairs[i] = {v, p};
    }
    if (result != 0) break;
    int64_t written_last = asked_last;
    if (const int16_t rc = write_chunk(next, asked_last, pairs, written_last); rc != 0) {
      if (done == 0) return rc;
      break;
    }
    done += static_cast<uint32_t>(written_last - next + 1);
    if (written_last < asked_last) break;
    next = asked_last + 1;
  }
  if (result != 0 && done == 0) return result;
  count = done;
  return result;
}

bool is_vacant_double(double d) {
  uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits == ~uint64_t{0};
}

double vacant_double() {
  const uint64_t bits = ~uint64_t{0};
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

int16_t read_value_type(uint16_t macro_state::*field, uint16_t* type) {
  const int16_t rc = core::check_option_flag();
  if (rc == 0) *type = macros_of(*core::current_connection()).*field;
  return rc;
}

int16_t set_value_type(uint16_t macro_state::*field, uint16_t type) {
  const int16_t rc = core::check_option_flag();
  if (rc == 0) macros_of(*core::current_connection()).*field = type;
  return rc;
}

int16_t read_macro_c(int16_t number, int16_t length, int32_t& value, int16_t& places) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < 10) return 2;
  uint8_t pair[8] = {};
  const int16_t rc = number < 1000 ? read_macros(number, number, length - 4, pair).result
                                   : read_by_request(number, length - 4, pair);
  if (rc != 0) return rc;
  const value_pair p = load_pair(pair);
  value = p.value;
  places = p.places;
  return 0;
}

int16_t write_macro_c(int16_t number, int16_t length, int32_t value, int16_t places) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < 10) return 2;
  if (number >= 1000) return write_by_request(number, length - 4, value, places);
  uint8_t pair[8] = {};
  store_pair(pair, value, places);
  return write_macros(number, number, length - 4, pair);
}

}  // namespace kelvo::ncdata

using kelvo::core::frame;
using kelvo::core::nullable;

static int16_t cnc_rdmacro_worker([[maybe_unused]] uint16_t handle, int16_t number, int16_t length,
                                  kv_macro* macro) {
  const int16_t rc = kelvo::ncdata::read_macro_c(number, length, macro->value, macro->places);
  if (rc == 0) macro->number = number;
  return rc;
}

#define KELVO_EXPORTS_HERE_macros KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
