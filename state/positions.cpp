// Axis positions and their corrections: cnc_absolute, cnc_absolute2, cnc_machine, cnc_relative,
// cnc_relative2, cnc_distance, cnc_distance2, cnc_distancem, cnc_skip, cnc_srvdelay,
// cnc_accdecdly, cnc_rdmovrlap, cnc_rdmovrlapm, cnc_wrrelpos and cnc_canmovrlap.
#include "state/positions.h"

#include <algorithm>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "core/rings.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_axis_values) == 36);
static_assert(sizeof(kv_move_overlap) == 68);
static_assert(sizeof(kv_move_overlap_m) == 260);

using core::table_directory_entry;
using core::two_chars;

constexpr uint16_t absolute_table = 16, absolute_table2 = 331;
constexpr uint16_t machine_table = 17;
constexpr uint16_t skip_table = 18;
constexpr uint16_t servo_delay_table = 19;
constexpr uint16_t accdec_delay_table = 20;
constexpr uint16_t relative_table = 21, relative_table2 = 332;
constexpr uint16_t distance_table = 22;
constexpr uint16_t overlap_flag_table = 103;
constexpr uint16_t overlap_table = 104;
constexpr uint16_t relative_preset_request = 614;
constexpr uint16_t overlap_cancel_request = 616;
constexpr uint32_t head = 4;  // reserved word and axis word of the records
constexpr uint32_t overlap_m_size = sizeof(kv_move_overlap_m);

// The position table to read, or the code that ends the call.
using table_choice = int16_t (*)(table_directory_entry&);

template <uint16_t Number>
int16_t fixed_table(table_directory_entry& e) {
  e = core::table_entry(Number);
  return 0;
}
// The second form when the directory reaches it, else the first form when it reaches that.
template <uint16_t Second, uint16_t First>
int16_t second_form(table_directory_entry& e) {
  const uint16_t count = core::directory_entry_count();
  if (Second < count) return core::get_table_entry(Second, e);
  if (First < count) return core::get_table_entry(First, e);
  return KV_VERSION;
}
constexpr table_choice absolute2_choice = second_form<absolute_table2, absolute_table>;
constexpr table_choice relative2_choice = second_form<relative_table2, relative_table>;
int16_t skip_position_table(table_directory_entry& e) {
  e = core::table_entry(skip_table);
  return e.size == 0 ? KV_NO_OPTION : 0;
}

enum class correction { none, scale, machine };

// The common steps of the per-axis readers after the export's length check.
int16_t read_positions(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r,
                       table_choice choose, correction fix) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  table_directory_entry table{};
  if (const int16_t rc = choose(table); rc != 0) return rc;
  uint32_t written = 0;
  const int32_t remaining = int32_t{length} - static_cast<int32_t>(head);
  if (const int16_t rc = read_axis_longs(axis, remaining, table, r->values, written); rc != 0)
    return rc;
  if (fix == correction::machine) {
    uint8_t unit = 0;
    if (core::read_param_byte_axis(3104, 0, unit) == 0 && (unit & 1) != 0) {
      const uint16_t mode = inch_metric_mode();
      for (uint32_t i = 0; i < written / 4; ++i) {
        const int16_t number = axis == -1 ? static_cast<int16_t>(i + 1) : axis;
        core::put_field(
            r->values, 4 * i,
            convert_inch_metric(core::get_field<int32_t>(r->values, 4 * i), number, mode));
      }
    }
    scale_axis_values(kind_machine, handle, axis, r->values);
  } else if (fix == correction::scale) {
    scale_axis_values(kind_position, handle, axis, r->values);
  }
  const int16_t rc = core::check_link_exit(0);
  if (rc == 0) r->axis = axis;
  return rc;
}

// The export's length check: below `least` answers 2.
int16_t position_export(int16_t length, int16_t least, auto read) {
  return length < least ? int16_t{KV_LENGTH} : read();
}

uint32_t values_of(int16_t axis) { return axis == -1 ? core::get_controlled_axes() : 1u; }

int16_t read_distance_to_go2(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const int16_t rc = read_distance_to_go(handle, axis, length, r);
  if (rc == 0) halve_distance_values(axis, r->values);
  r->reserved = 0;
  r->axis = axis;
  return rc;
}

int16_t read_distance_to_go_m(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  const int16_t rc = read_distance_to_go(handle, axis, length, r);
  if (rc != 0) return rc;
  for (uint32_t i = 0; i < values_of(axis); ++i)
    core::put_field(r->values, 4 * i, core::get_field<int32_t>(r->values, 4 * i) % 100000000);
  return 0;
}

// The overlap record: from offset 4 one converted value per axis slot, then one unconverted.
int16_t read_move_overlap(uint16_t handle, int16_t axis, int16_t length, void* r) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (core::table_entry(overlap_flag_table).size == 0) return KV_NO_OPTION;
  if (axis != -1) return KV_ATTRIBUTE;
  const uint32_t slots = core::get_max_axes();
  // The values of the controlled axes, within the slots of each list.
  const uint32_t axes = std::min<uint32_t>(core::get_controlled_axes(), slots);
  if (int64_t{length} - head < 8 * int64_t{slots} || axes > held_axes) return KV_LENGTH;
  const uint16_t mode = inch_metric_mode();
  const table_directory_entry values = core::table_entry(overlap_table);
  for (uint32_t i = 0; i < axes; ++i) {
    const auto v = static_cast<int32_t>(table_long(values, 4 * i));
    const int32_t converted = convert_inch_metric(v, static_cast<int16_t>(i + 1), mode);
    core::put_field(r, head + 4 * i,
                    scale_axis_value(converted, kind_position, handle, uint16_t(i)));
  }
  for (uint32_t i = 0; i < axes; ++i) {
    const auto v = static_cast<int32_t>(table_long(values, 4 * i));
    core::put_field(r, head + 4 * slots + 4 * i,
                    scale_axis_value(v, kind_position, handle, uint16_t(i)));
  }
  core::put_field(r, 2, axis);
  return core::check_link_exit(0);
}

int16_t read_move_overlap_m(uint16_t handle, int16_t axis, kv_move_overlap_m* r) {
  constexpr int16_t private_length = head + 8 * 4 * 2;
  uint8_t buffer[private_length] = {};
  if (const int16_t rc = read_move_overlap(handle, axis, private_length, buffer); rc != 0)
    return rc;
  const uint32_t slots = core::get_max_axes();
  const uint32_t axes = std::min<uint32_t>(core::get_controlled_axes(), slots);
  r->axis = axis;
  for (uint32_t i = 0; i < axes; ++i) {
    r->converted[i] = core::get_field<int32_t>(buffer, head + 4 * i);
    r->unconverted[i] = core::get_field<int32_t>(buffer, head + 4 * slots + 4 * i);
  }
  return 0;
}

int16_t write_relative_position(int16_t length, const kv_axis_values* r) {
  if (length <= static_cast<int16_t>(head)) return KV_LENGTH;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const int16_t axis = r->axis;
  const uint16_t controlled = core::get_controlled_axes();
  if (axis == -1 ? controlled > held_axes : axis > int16_t{held_axes} && axis <= controlled)
    return KV_LENGTH;
  return core::send_axis_values(relative_preset_request, axis, length - int32_t{head}, r->values,
                                true);
}

int16_t cancel_move_overlap(int16_t axis) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (axis != -1 && (axis < 1 || axis > core::get_controlled_axes())) return KV_ATTRIBUTE;
  if (core::take_lock(core::request_channel) != 0) return KV_LOCK_HELD;
  int16_t result;
  {
    core::code_lock held(core::request_channel);
    result = core::run_requests(
        overlap_cancel_request, 0, 0, [axis](uint16_t code, uint32_t slot, int32_t& item) {
          core::fill_request_12(slot, code, 0, static_cast<uint16_t>(axis), 0, nullptr, 0);
          ++item;
          return int16_t{0};
        });
  }
  return core::check_link_exit(result);
}

}  // namespace

int16_t read_axis_longs(int16_t axis, int32_t remaining, const table_directory_entry& table,
                        void* values, uint32_t& written) {
  const uint16_t controlled = core::get_controlled_axes();
  written = 0;
  if (axis == -1) {
    if (int64_t{remaining} < 4 * int64_t{controlled} || controlled > held_axes) return KV_LENGTH;
    for (uint32_t i = 0; i < controlled; ++i)
      core::put_field(values, 4 * i, table_long(table, 4 * i));
    written = 4u * controlled;
    return 0;
  }
  if (remaining < 4) return KV_LENGTH;
  if (axis < 1 || axis > controlled) return KV_ATTRIBUTE;
  if (axis > int16_t{held_axes}) return KV_LENGTH;
  core::put_field(values, 0, table_long(table, 4u * static_cast<uint32_t>(axis - 1)));
  written = 4;
  return 0;
}

bool axis_needs_scaling(uint16_t handle, uint16_t machine, int16_t kind, uint16_t index) {
  if (index >= held_axes) return false;  // beyond the cached parameters and the signal's bits
  const core::param_location_cache& locs = core::current_param_locations();
  if ((locs.byte_9906 & 0x20) == 0) return false;
  uint8_t record[9] = {};
  if (pmc_rdpmcrng(handle, 1, 0, 296, 296, sizeof record, record) != 0) return false;
  const uint8_t f296 = record[8];
  const bool turning = machine == two_chars(" T");
  if (turning ? (f296 & 1) == 0 : ((f296 >> index) & 1) == 0) return false;
  // Parameter 3194 at its cached location; a parameter the CNC lacks reads as 0.
  const core::param_location at = locs.loc_3194;
  const uint8_t p3194 =
      at.space == 0 && at.address == 0 ? 0 : core::read_space_byte(at.space, at.address);
  const bool machine_kind = kind == kind_machine;
  if (turning) {
    if (machine_kind ? (p3194 & 0x02) == 0 : (p3194 & 0x01) != 0) return false;
  } else {
    if (machine_kind ? (p3194 & 0x08) == 0 : (p3194 & 0x04) != 0) return false;
  }
  const bool diameter = (locs.bytes_1006[index] & 0x08) != 0;
  return turning ? diameter : !diameter;
}

int32_t scale_axis_value(int32_t value, int16_t kind, uint16_t handle, uint16_t index) {
  const uint16_t machine = core::get_machine_type();
  if (machine != two_chars(" T") && machine != two_chars(" M")) return value;
  if (!axis_needs_scaling(handle, machine, kind, index)) return value;
  if (machine == two_chars(" T")) return halve_away_from_zero(value);
  return static_cast<int32_t>(static_cast<uint32_t>(value) << 1);
}

void scale_axis_values(int16_t kind, uint16_t handle, int16_t axis, void* values) {
  if (axis != -1) {
    const auto index = static_cast<uint16_t>(axis - 1);
    core::put_field(values, 0,
                    scale_axis_value(core::get_field<int32_t>(values, 0), kind, handle, index));
    return;
  }
  const uint32_t axes = std::min<uint32_t>(core::get_controlled_axes(), held_axes);
  for (uint32_t i = 0; i < axes; ++i) {
    const int32_t v = core::get_field<int32_t>(values, 4 * i);
    core::put_field(values, 4 * i, scale_axis_value(v, kind, handle, static_cast<uint16_t>(i)));
  }
}

uint16_t inch_metric_mode() {
  const uint8_t table77 = (core::read_table77_byte() >> 2) & 1;
  uint8_t unit = 0;
  if (core::read_param_byte_axis(1001, 0, unit) != 0) unit = 0;
  const uint8_t inch = unit & 1;
  if (table77 == inch) return no_conversion;
  return inch == 1 ? inch_to_metric : metric_to_inch;
}

int64_t round_quotient(int64_t quotient, int64_t remainder, int64_t divisor) {
  const int64_t half = divisor / 2;
  if (remainder > 0 && remainder >= half) return quotient + 1;
  if (remainder < 0 && remainder < -half) return quotient - 1;
  return quotient;
}

int32_t convert_inch_metric(int32_t value, int16_t axis, uint16_t mode) {
  if (mode == no_conversion) return value;
  uint8_t bits = 0;
  if (core::read_param_byte_axis(1006, axis, bits) != 0) bits = 0;
  if ((bits & 1) != 0) return value;
  const int64_t multiplier = mode == inch_to_metric ? 254 : 100;
  const int64_t divisor = mode == inch_to_metric ? 100 : 254;
  const int64_t product = int64_t{value} * multiplier;
  return static_cast<int32_t>(round_quotient(product / divisor, product % divisor, divisor));
}

void halve_distance_values(int16_t axis, void* values) {
  const core::param_location_cache& locs = core::current_param_locations();
  const uint32_t n = std::min<uint32_t>(values_of(axis), held_axes);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = axis == -1 ? i : static_cast<uint32_t>(axis - 1);
    if (index >= held_axes) return;
    const uint8_t bits = locs.bytes_1006[index];
    if ((bits & 0x08) != 0 && (bits & 0x01) == 0) continue;  // kept whole
    core::put_field(values, 4 * i, core::get_field<int32_t>(values, 4 * i) >> 1);
  }
}

int16_t read_absolute_position2(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  return read_positions(handle, axis, length, r, absolute2_choice, correction::scale);
}
int16_t read_machine_position(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  return read_positions(handle, axis, length, r, fixed_table<machine_table>, correction::machine);
}
int16_t read_relative_position2(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  return read_positions(handle, axis, length, r, relative2_choice, correction::scale);
}
int16_t read_distance_to_go(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  return read_positions(handle, axis, length, r, fixed_table<distance_table>, correction::scale);
}

}  // namespace kelvo::state

using kelvo::core::frame;
namespace st = kelvo::state;

namespace {

// One per-axis export: the length check (below `least` answers 2), then the reader.
template <class Record, class Read>
int16_t axis_export(const char* name, uint16_t handle, int16_t axis, int16_t length, Record* r,
                    int16_t least, Read read) {
  return frame(
      name, handle, [&] { return st::position_export(length, least, read); }, axis, length,
      static_cast<const void*>(r));
}

// One per-axis reader of a position table and its corrections.
int16_t positions_call(const char* name, uint16_t handle, int16_t axis, int16_t length,
                       kv_axis_values* r, int16_t least, st::table_choice choose,
                       st::correction fix) {
  return axis_export(name, handle, axis, length, r, least,
                     [&] { return st::read_positions(handle, axis, length, r, choose, fix); });
}

}  // namespace

// The position-table exports call positions_call from their rows in state/calls.def (below
// `least` bytes the length answers 2); the distance-to-go and overlap exports:

static int16_t export_cnc_distance2(const char* call, uint16_t handle, int16_t axis, int16_t length,
                                    kv_axis_values* values) {
  return axis_export(call, handle, axis, length, values, 4,
                     [&] { return st::read_distance_to_go2(handle, axis, length, values); });
}

static int16_t export_cnc_distancem(const char* call, uint16_t handle, int16_t axis, int16_t length,
                                    kv_axis_values* values) {
  return axis_export(call, handle, axis, length, values, 4,
                     [&] { return st::read_distance_to_go_m(handle, axis, length, values); });
}

static int16_t export_cnc_rdmovrlap(const char* call, uint16_t handle, int16_t axis, int16_t length,
                                    kv_move_overlap* overlap) {
  return axis_export(call, handle, axis, length, overlap, 5,
                     [&] { return st::read_move_overlap(handle, axis, length, overlap); });
}

static int16_t export_cnc_rdmovrlapm(const char* call, uint16_t handle, int16_t axis,
                                     int16_t length, kv_move_overlap_m* overlap) {
  return axis_export(call, handle, axis, length, overlap, st::overlap_m_size,
                     [&] { return st::read_move_overlap_m(handle, axis, overlap); });
}

#define KELVO_EXPORTS_HERE_positions KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
