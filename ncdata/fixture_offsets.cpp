// Fixture offsets: per-axis values of fixture offset numbers 1 to 8 (table 480) and the active
// fixture offset (table 479). Without the table they are read as custom macro variables
// 5500 + 20 x number + axis (5500 itself the active number), and every write goes through those
// variables.
#include "ncdata/fixture_offsets.h"

#include <algorithm>
#include <cstring>

#include "core/bus.h"
#include "core/directory.h"
#include "core/figures.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "kelvo32.h"
#include "ncdata/macros.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t fixture_table = 480;
constexpr uint16_t active_fixture_table = 479;
constexpr int32_t fixture_variables = 5500;
constexpr int16_t macro_length = 10;  // the length the fixture calls give the macro calls
constexpr int readback_limit = 64;

int16_t macro_number(int32_t number, int32_t axis) {
  return static_cast<int16_t>(fixture_variables + 20 * number + axis);
}

// Where the values come from: 1 on machine type T, 6 without the option bit; otherwise 0 with
// the table's entry when it is there, or the macro path.
struct fixture_source {
  int16_t error = 0;
  bool table = false;
  core::table_directory_entry entry{};
};
fixture_source locate_fixture_table(uint16_t table) {
  fixture_source s;
  if (core::get_machine_type() == core::two_chars(" T")) {
    s.error = 1;
  } else if ((core::current_param_locations().byte_9989 & 0x10) == 0) {
    s.error = 6;
  } else {
    s.table = core::check_table_entry(table, s.entry) == 0;
  }
  return s;
}

// The axes of a call: 1 to the controlled axes, or -1 for all.
struct axis_span {
  int16_t error = 0;
  int32_t first = 1;
  int32_t count = 0;
};
axis_span axes_of(int16_t axis) {
  const int32_t controlled = core::cached_controlled_axes();
  if (axis == -1) return {0, 1, std::min<int32_t>(controlled, core::figure_axes)};
  if (axis < 1 || axis > controlled || axis > core::figure_axes) return {4, 0, 0};
  return {0, axis, 1};
}

// The conversion bits: parameter 0 bit 2 (read live) and parameter 1006 bit 0 of the axis.
bool inch_bit() {
  const core::param_location loc = core::current_param_locations().loc_0;
  return (core::read_space_byte(loc.space, loc.address) & 0x04) != 0;
}
bool axis_bit(int32_t axis) {
  return (core::current_param_locations().bytes_1006[axis - 1] & 0x01) != 0;
}

int32_t read_table_value(const core::table_directory_entry& e, uint32_t offset) {
  return static_cast<int32_t>(core::bus_read_long(e.space, e.address + offset));
}

int32_t convert_fixture_value(int32_t v, int32_t axis) {
  if ((core::read_table76_byte() & 0x01) == 0 || axis_bit(axis)) return v;
  const int64_t d = inch_bit() ? 127 : 50;
  const int64_t q = 2 * int64_t{v} / d;
  return static_cast<int32_t>((q + 1) >> 1);
}

int32_t convert_fixture_macro_value(int32_t v, int32_t axis) {
  return inch_bit() && axis_bit(axis) ? v / 10 : v;
}

// The input decimal places of the axes (data type 0).
int16_t input_places(int16_t (&places)[core::figure_axes]) {
  int16_t figures[core::figure_axes] = {};
  int16_t other[core::figure_axes] = {};
  return core::compute_figures(0, 0, figures, places, other);
}

// A macro variable as {value, places} in the decimal form, whatever form the application chose.
int16_t read_decimal_macro(int16_t number, int32_t& value, int16_t& places) {
  value_type_scope decimal(&macro_state::value_type, 0);
  return read_macro_c(number, macro_length, value, places);
}
int16_t write_decimal_macro(int16_t number, int32_t value, int16_t places) {
  value_type_scope decimal(&macro_state::value_type, 0);
  return write_macro_c(number, macro_length, value, places);
}

// value x 10^-places brought to `target` places: 0, or 5 when it does not fit an i32.
int16_t to_places(int32_t& value, int16_t places, int16_t target) {
  int64_t v = value;
  for (int32_t p = places; p > target; --p) v /= 10;
  for (int32_t p = places; p < target; ++p) {
    v *= 10;
    if (v > INT32_MAX || v < INT32_MIN) return 5;
  }
  value = static_cast<int32_t>(v);
  return 0;
}

int16_t read_fixture_offset(int16_t number, int16_t axis, kv_fixoffs_value* values) {
  const fixture_source src =
      locate_fixture_table(number == 0 ? active_fixture_table : fixture_table);
  if (src.error != 0) return src.error;
  if (number < 0 || number > 8) return 3;
  const axis_span axes = axes_of(axis);
  if (axes.error != 0) return axes.error;
  int16_t places[core::figure_axes] = {};
  if (const int16_t rc = input_places(places); rc != 0) return rc;
  for (int32_t i = 0; i < axes.count; ++i) {
    const int32_t a = axes.first + i;
    const int16_t d = places[a - 1];
    int32_t value = 0;
    if (src.table) {
      const uint32_t row = number == 0 ? 0 : static_cast<uint32_t>(number - 1) * 32;
      value = read_table_value(src.entry, row + static_cast<uint32_t>(a - 1) * 4);
    } else {
      int16_t got = 0;
      if (const int16_t rc = read_decimal_macro(macro_number(number, a), value, got); rc != 0)
        return rc;
      if (const int16_t rc = to_places(value, got, d); rc != 0) return rc;
    }
    values[i].value = value;
    values[i].places = d;
  }
  return 0;
}

int16_t write_fixture_offset(int16_t number, int16_t axis, const kv_fixoffs_value* values) {
  const fixture_source src = locate_fixture_table(fixture_table);
  if (src.error != 0) return src.error;
  if (number < 1 || number > 8) return 3;
  const axis_span axes = axes_of(axis);
  if (axes.error != 0) return axes.error;
  for (int32_t i = 0; i < axes.count; ++i) {
    const int16_t rc = write_decimal_macro(macro_number(number, axes.first + i), values[i].value,
                                           values[i].places);
    if (rc != 0) return rc;
  }
  return 0;
}

// The shared checks of the range calls: 0 with the slots per number, or 3, 4, 2.
struct range_shape {
  int16_t error = 0;
  axis_span axes;
  int32_t slots = 1;
};
range_shape check_fixture_range(int16_t first, int16_t axis, int16_t last, int16_t length) {
  range_shape s;
  if (first > last || first < 1 || last > 8) return {3, {}, 0};
  s.axes = axes_of(axis);
  if (s.axes.error != 0) return {s.axes.error, {}, 0};
  s.slots = axis == -1 ? core::cached_max_axes() : 1;
  if (s.axes.count > s.slots) s.axes.count = s.slots;
  if (int64_t{length} < 8 + int64_t{last - first + 1} * s.slots * 4) return {2, {}, 0};
  return s;
}

uint32_t value_offset(int32_t n, int16_t first, const range_shape& s, int32_t a) {
  return static_cast<uint32_t>(8 + ((n - first) * s.slots + (a - s.axes.first)) * 4);
}

int16_t active_number(int16_t& number) {
  int32_t value = 0;
  int16_t places = 0;
  if (const int16_t rc = read_decimal_macro(fixture_variables, value, places); rc != 0) return rc;
  for (int16_t p = 0; p < places; ++p) value /= 10;
  number = static_cast<int16_t>(value);
  return 0;
}

int16_t read_active_fixture_offset(int16_t axis, kv_actfixofs* record) {
  const fixture_source src = locate_fixture_table(active_fixture_table);
  if (src.error != 0) return src.error;
  const axis_span axes = axes_of(axis);
  if (axes.error != 0) return axes.error;
  record->axis = axis;
  int16_t number = 0;
  if (const int16_t rc = active_number(number); rc != 0) return rc;
  record->number = number;
  for (int32_t i = 0; i < axes.count; ++i) {
    const int32_t a = axes.first + i;
    int32_t value = 0;
    if (src.table) {
      value = read_table_value(src.entry, static_cast<uint32_t>(a - 1) * 4) >> 1;
    } else {
      int16_t places = 0;
      if (const int16_t rc = read_decimal_macro(macro_number(0, a), value, places); rc != 0)
        return rc;
      value = convert_fixture_macro_value(value, a);
    }
    record->data[i] = value;
  }
  return 0;
}

}  // namespace

int16_t read_fixture_offsets(int16_t first, int16_t axis, int16_t last, int16_t length,
                             void* record) {
  const fixture_source src = locate_fixture_table(fixture_table);
  if (src.error != 0) return src.error;
  const range_shape s = check_fixture_range(first, axis, last, length);
  if (s.error != 0) return s.error;
  auto* out = static_cast<uint8_t*>(record);
  const int16_t head[3] = {first, axis, last};
  std::memcpy(out, head, sizeof head);
  for (int32_t n = first; n <= last; ++n) {
    for (int32_t i = 0; i < s.axes.count; ++i) {
      const int32_t a = s.axes.first + i;
      int32_t v = 0;
      if (src.table) {
        v = convert_fixture_value(
            read_table_value(src.entry, static_cast<uint32_t>((n - 1) * 32 + (a - 1) * 4)), a);
      } else {
        int16_t places = 0;
        if (const int16_t rc = read_decimal_macro(macro_number(n, a), v, places); rc != 0)
          return rc;
        v = convert_fixture_macro_value(v, a);
      }
      std::memcpy(out + value_offset(n, first, s, a), &v, 4);
    }
  }
  return 0;
}

int16_t write_fixture_offsets(int16_t length, const void* record) {
  // The head (first, axis, last) is read only where the caller's length covers it.
  if (length < 6) return 2;
  const auto* in = static_cast<const uint8_t*>(record);
  int16_t head[3] = {};
  std::memcpy(head, in, sizeof head);
  const int16_t first = head[0];
  const int16_t axis = head[1];
  const int16_t last = head[2];
  const fixture_source src = locate_fixture_table(fixture_table);
  if (src.error != 0) return src.error;
  const range_shape s = check_fixture_range(first, axis, last, length);
  if (s.error != 0) return s.error;
  int16_t places[core::figure_axes] = {};
  if (const int16_t rc = input_places(places); rc != 0) return rc;
  for (int32_t n = first; n <= last; ++n) {
    for (int32_t i = 0; i < s.axes.count; ++i) {
      const int32_t a = s.axes.first + i;
      int32_t v = 0;
      std::memcpy(&v, in + value_offset(n, first, s, a), 4);
      if (const int16_t rc = write_decimal_macro(macro_number(n, a), v, places[a - 1]); rc != 0)
        return rc;
      if (!src.table) continue;
      // The CNC applies the variable to its table a little later: wait until the table shows
      // the value, within a bound.
      const uint32_t offset = static_cast<uint32_t>((n - 1) * 32 + (a - 1) * 4);
      int reads = 0;
      while (convert_fixture_value(read_table_value(src.entry, offset), a) != v) {
        if (++reads == readback_limit) return -6;
        core::sleep_1ms();
      }
    }
  }
  return 0;
}

}  // namespace kelvo::ncdata

using kelvo::core::frame;

namespace {

template <class Worker>
int16_t fixture_call(uint16_t handle, Worker worker) {
  if (const int16_t rc = kelvo::core::check_call_entry(handle); rc != 0) return rc;
  return kelvo::core::check_link_after(worker());
}

}  // namespace

#define KELVO_EXPORTS_HERE_fixture_offsets KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
