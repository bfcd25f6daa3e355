// Axis data by kind: cnc_rdposition, cnc_rdhndintrpt and cnc_rdaxisdata, labelled values of
// each axis (decimal places, unit, display flag and name) and of the spindles and the feed.
#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/figures.h"
#include "core/frame.h"
#include "core/param_cache.h"
#include "kelvo32.h"
#include "state/common.h"
#include "state/dynamic.h"
#include "state/identity.h"
#include "state/names.h"
#include "state/positions.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_position) == 48 && sizeof(kv_hndintrpt) == 24);
static_assert(sizeof(kv_axis_datum) == 16);

// Tables of the kinds the readers use.
uint16_t table_of_kind(int16_t kind) {
  switch (kind) {
    case 0:
      return 331;
    case 1:
      return 17;
    case 2:
      return 332;
    case 3:
      return 22;
    case 8:
      return 18;
    case 9:
      return 19;
    case 10:
      return 20;
    case 11:
      return 103;
    default:
      return 104;
  }
}

bool bit(uint32_t v, unsigned n) { return ((v >> n) & 1) != 0; }

// Half away from zero of v x multiplier / divisor.
int32_t convert_rounded(int32_t v, int64_t multiplier, int64_t divisor) {
  const int64_t p = int64_t{v} * multiplier;
  const int64_t half = divisor / 2;
  return static_cast<int32_t>(v > 0 ? (p + half) / divisor : (p - half) / divisor);
}

// The inch/metric conversion by the cached unit parameters (kind 1).
void convert_cached_units(uint32_t first, uint32_t n, int32_t* values) {
  const core::param_location_cache& locs = core::current_param_locations();
  if (!bit(located_byte(locs.loc_3104), 0)) return;
  const bool p = bit(locs.byte_1001, 0);
  const bool s = bit(located_byte(locs.loc_0), 2);
  if (p == s) return;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = first + i;
    if (index < held_axes && bit(locs.bytes_1006[index], 0)) continue;
    values[i] = s ? convert_rounded(values[i], 100, 254) : convert_rounded(values[i], 254, 100);
  }
}

// One i32 per axis of one kind's table, corrected: 0, 2, 4 or -1 beyond the directory.
int16_t read_axis_values_by_kind(uint16_t handle, int16_t kind, int16_t axis, int16_t& count,
                                 int32_t* out) {
  core::table_directory_entry e{};
  if (const int16_t rc = core::get_table_entry(table_of_kind(kind), e); rc != 0) return rc;
  const uint16_t slots = core::get_max_axes();
  uint32_t first = 0, n = 1;
  if (axis == -1) {
    if (count < int16_t(slots) || slots > held_axes) return KV_LENGTH;
    count = static_cast<int16_t>(slots);
    n = slots;
  } else if (axis >= 1 && axis <= slots) {
    if (count < 1) return KV_LENGTH;
    if (axis > int16_t{held_axes}) return KV_LENGTH;
    count = 1;
    first = static_cast<uint32_t>(axis - 1);
  } else {
    return KV_ATTRIBUTE;
  }
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<int32_t>(table_long(e, 4 * (first + i)));
  int16_t scale_kind = kind_position;
  switch (kind) {
    case 1:
      convert_cached_units(first, n, out);
      scale_kind = kind_machine;
      break;
    case 3:
      halve_distance_values(axis, out);
      break;
    case 8:
    case 9:
    case 10:
      return 0;
    default:
      break;
  }
  for (uint32_t i = 0; i < n; ++i)
    out[i] = scale_axis_value(out[i], scale_kind, handle, static_cast<uint16_t>(first + i));
  return 0;
}

// What the labelled-value readers read once for every axis.
struct axis_labels {
  int16_t places_a[held_axes] = {}, places_b[held_axes] = {};
  int16_t unit_a[held_axes] = {}, unit_b[held_axes] = {};
  uint8_t p3115[held_axes] = {};
  uint8_t names[16 * held_axes] = {};  // the four display kinds of each axis slot

  int16_t flag_a(uint32_t i) const { return (p3115[i] & 0x03) == 0 ? 1 : 0; }
  int16_t flag_b(uint32_t i) const { return (p3115[i] & 0x01) == 0 ? 1 : 0; }
  kv_display_value value(int32_t v, uint32_t i, bool b, int16_t name_kind) const {
    const uint8_t* name = names + 16 * i + 4 * name_kind;
    return {v,
            b ? places_b[i] : places_a[i],
            b ? unit_b[i] : unit_a[i],
            b ? flag_b(i) : flag_a(i),
            static_cast<char>(name[0]),
            static_cast<char>(name[1])};
  }
};

int16_t read_labels(uint16_t handle, axis_labels& l) {
  int16_t room = sizeof l.names;
  if (const int16_t rc = read_names_by_kind(all_name_kinds, room, l.names); rc != 0) return rc;
  const core::param_location_cache& locs = core::current_param_locations();
  for (uint32_t i = 0; i < held_axes; ++i) l.p3115[i] = located_byte(locs.loc_3115, i);
  return core::compute_unit_flags(handle, 2, l.unit_a, l.unit_b);
}

int16_t read_figures(uint16_t handle, int16_t data_type, axis_labels& l) {
  int16_t figures[held_axes] = {};
  return core::compute_figures(handle, data_type, figures, l.places_a, l.places_b);
}

bool hides_distance(uint8_t status) {
  return status == 3 || status == 5 || status == 6 || status == 9;
}

int16_t read_positions(uint16_t handle, int16_t type, int16_t* count, kv_position* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (*count < 1) return KV_LENGTH;
  if (type < -1 || type > 3) return KV_ATTRIBUTE;
  axis_labels l;
  if (const int16_t rc = read_figures(handle, 3, l); rc != 0) return rc;
  const uint8_t before = read_status_byte0();
  int32_t values[4][held_axes] = {};
  for (int16_t kind = 0; kind < 4; ++kind) {
    int16_t room = held_axes;
    if (const int16_t rc = read_axis_values_by_kind(handle, kind, -1, room, values[kind]); rc != 0)
      return rc;
  }
  if (const int16_t rc = read_labels(handle, l); rc != 0) return rc;
  const bool hidden = hides_distance(before) || hides_distance(read_status_byte0());
  const int16_t n = std::min<int16_t>(
      *count, static_cast<int16_t>(std::min(core::get_controlled_axes(), held_axes)));
  *count = n;
  for (int16_t i = 0; i < n; ++i) {
    kv_position& p = r[i];
    const auto u = static_cast<uint32_t>(i);
    if (type == -1 || type == 0) p.absolute = l.value(values[0][i], u, false, 1);
    if (type == -1 || type == 1) p.machine = l.value(values[1][i], u, true, 2);
    if (type == -1 || type == 2) p.relative = l.value(values[2][i], u, false, 3);
    if (type == -1 || type == 3) {
      p.distance = l.value(values[3][i], u, false, 1);
      if (hidden) {
        p.distance.value = 0;
        p.distance.places = -1;
      }
    }
  }
  return core::check_link_after(0);
}

// The two handle-interrupt values (kinds 11 and 12), or one value of kind 8, 9 or 10 as the
// first sub-record.
int16_t read_kind_pair(uint16_t handle, int16_t first_kind, int16_t second_kind, int16_t type,
                       int16_t* count, kv_hndintrpt* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (*count < 1) return KV_LENGTH;
  if (type < -1 || type > 1) return KV_ATTRIBUTE;
  axis_labels l;
  if (const int16_t rc = read_figures(handle, 0, l); rc != 0) return rc;
  int32_t first[held_axes] = {}, second[held_axes] = {};
  int16_t room = held_axes;
  if (const int16_t rc = read_axis_values_by_kind(handle, first_kind, -1, room, first); rc != 0)
    return rc;
  if (second_kind >= 0) {
    room = held_axes;
    if (const int16_t rc = read_axis_values_by_kind(handle, second_kind, -1, room, second); rc != 0)
      return rc;
  }
  if (const int16_t rc = read_labels(handle, l); rc != 0) return rc;
  const int16_t n = std::min<int16_t>(
      *count, static_cast<int16_t>(std::min(core::get_controlled_axes(), held_axes)));
  *count = n;
  for (int16_t i = 0; i < n; ++i) {
    const auto u = static_cast<uint32_t>(i);
    if (type == -1 || type == 0) r[i].first = l.value(first[i], u, false, 0);
    if (second_kind >= 0 && (type == -1 || type == 1)) r[i].second = l.value(second[i], u, true, 0);
  }
  return core::check_link_after(0);
}

int16_t read_handle_interrupt(uint16_t handle, int16_t type, int16_t* count, kv_hndintrpt* r) {
  return read_kind_pair(handle, 11, 12, type, count, r);
}

kv_axis_datum datum_of(const kv_display_value& v) {
  return {v.name, v.suffix, 0, 0, v.value, v.places, v.unit, static_cast<int16_t>(v.display & 1),
          0};
}
kv_axis_datum spindle_datum(const char* name, int32_t value, int16_t places, int16_t unit) {
  return {name[0], name[1], name[2], 0, value, places, unit, 0, 0};
}

// The entries of one type of a class, appended at `out`: 0 and the entries, or the code.
int16_t read_axis_data_type(uint16_t handle, int16_t cls, int16_t type, int16_t* count,
                            kv_axis_datum* out, int16_t& written) {
  written = 0;
  if (cls == 1) {
    if (type >= 0 && type <= 3) {
      kv_position p[held_axes] = {};
      int16_t n = std::min<int16_t>(*count, held_axes);
      if (const int16_t rc = read_positions(handle, type, &n, p); rc != 0) return rc;
      for (int16_t i = 0; i < n; ++i) {
        const kv_display_value* sub = &p[i].absolute + type;
        out[i] = datum_of(*sub);
      }
      *count = written = n;
      return 0;
    }
    int16_t first_kind = -1, second_kind = -1;
    if (type == 4 || type == 5) {
      first_kind = 11;
      second_kind = 12;
    } else if (type >= 12 && type <= 14) {
      first_kind = static_cast<int16_t>(type - 4);
    } else {
      return KV_NOT_NOW;
    }
    kv_hndintrpt v[held_axes] = {};
    int16_t n = std::min<int16_t>(*count, held_axes);
    const int16_t sub = type == 5 ? 1 : 0;
    if (const int16_t rc = read_kind_pair(handle, first_kind, second_kind, sub, &n, v); rc != 0)
      return rc;
    for (int16_t i = 0; i < n; ++i) out[i] = datum_of(sub == 1 ? v[i].second : v[i].first);
    *count = written = n;
    return 0;
  }
  if (cls == 2) {
    if (type != 0) return KV_NOT_NOW;
    kv_servo_meter m[held_axes] = {};
    int16_t n = std::min<int16_t>(*count, held_axes);
    if (const int16_t rc = read_servo_meters(handle, &n, m); rc != 0) return rc;
    for (int16_t i = 0; i < n; ++i) out[i] = {m[i].name, m[i].suffix, 0, 0, m[i].value, 0, 8, 0, 0};
    *count = written = n;
    return 0;
  }
  if (cls == 3) {
    if (type == 0 || type == 1) {
      kv_spindle_meter m[held_spindles] = {};
      int16_t n = std::min<int16_t>(*count, held_spindles);
      if (const int16_t rc = read_spindle_meters(handle, type, &n, m); rc != 0) return rc;
      for (int16_t i = 0; i < n; ++i) {
        const kv_meter_value& v = type == 0 ? m[i].load : m[i].speed;
        out[i] = spindle_datum(v.name, v.value, v.places, v.unit == 0 ? 8 : 5);
      }
      *count = written = n;
      return 0;
    }
    if (type != 2) return KV_NOT_NOW;
    kv_name_entry names[held_spindles] = {};
    int16_t n = std::min<int16_t>(*count, held_spindles);
    if (const int16_t rc = read_spindle_names(handle, &n, names); rc != 0) return rc;
    kv_spindle_speeds speeds{};
    if (const int16_t rc = read_actual_speeds(handle, -1, &speeds); rc != 0) return rc;
    for (int16_t i = 0; i < n; ++i) out[i] = spindle_datum(names[i].text, speeds.values[i], 0, 5);
    *count = written = n;
    return 0;
  }
  // Class 5: the feed or the spindle speed, one entry.
  if (type != 0 && type != 1) return KV_NOT_NOW;
  if (*count < 1) return KV_LENGTH;
  kv_speed s{};
  if (const int16_t rc = read_feed_and_speed(handle, type, &s); rc != 0) return rc;
  const kv_display_value& v = type == 0 ? s.feed : s.speed;
  out[0] = {v.name, v.suffix, 0, 0, v.value, v.places, static_cast<int16_t>(v.unit + 3), 0, 0};
  written = 1;
  return 0;
}

int16_t read_axis_data(uint16_t handle, int16_t cls, const int16_t* types, int16_t type_count,
                       int16_t* count, kv_axis_datum* r) {
  if (type_count < 1 || type_count > 4) return KV_ATTRIBUTE;
  if (cls == 4) return KV_NOT_NOW;
  if (cls < 1 || cls > 5) return KV_NUMBER;
  int32_t at = 0;
  for (int16_t t = 0; t < type_count; ++t) {
    int16_t written = 0;
    if (const int16_t rc = read_axis_data_type(handle, cls, types[t], count, r + at, written);
        rc != 0)
      return rc;
    at += written;
  }
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::counted;
using kelvo::core::frame;
namespace st = kelvo::state;

#define KELVO_EXPORTS_HERE_axis_data KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
