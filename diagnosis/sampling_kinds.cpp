// Sampling by axis and signal kind: channel set-ups that name servo axes and spindles by
// path-coded axis numbers (cnc_sfbsetchnl with one data kind, cnc_sdtsetchnl with a kind index
// per channel) and the thin forms of the clear, start, cancel, read, end and one-shot calls.
//
// An axis number codes its path in the tens (1..8 path 1, 11..18 path 2, 21..28 path 3, 101..104
// path 5; spindles -1..-4, -11..-14, -21..-24) and its axis in the units. A servo channel's kind
// is negated when parameter 1023 of its axis is positive and even. Every record is checked
// before anything is sent, so a refused set-up leaves the previous one in force; the refusal's
// cause is the first detail word.
#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/parameters.h"
#include "core/paths.h"
#include "diagnosis/sampling.h"
#include "kelvo32.h"
#include "ncdata/diag_data.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t servo_kind_param = 1023;
constexpr uint16_t spindle_diag = 400;
constexpr uint32_t param_slots = 8;
constexpr int16_t sfb_kind = 5;

constexpr uint16_t detail_limit = 3;
constexpr uint16_t detail_sfb_axis = 4;
constexpr uint16_t detail_kind = 20;
constexpr uint16_t detail_tag = 21;
constexpr uint16_t detail_axis = 22;
constexpr uint16_t detail_mode = 23;

constexpr int16_t servo_kinds[27] = {5,  4,  1,  2,  3,  22, 7,  25, 50, 99, 23, 113, 114, 48,
                                     75, 78, 81, 84, 49, 76, 79, 82, 85, 51, 52, 65,  66};
constexpr int16_t spindle_kinds[9] = {0, 1, 3, 4, 22, 31, 32, 2, 39};  // index 0 by diagnosis

// The path of a servo axis number, 0 when it is none.
uint16_t servo_path(int16_t axis) {
  const int16_t unit = axis % 10;
  if (unit < 1 || unit > 8) return 0;
  if (axis >= 1 && axis <= 28) return static_cast<uint16_t>(1 + axis / 10);
  if (axis >= 101 && axis <= 104) return 5;
  return 0;
}

bool spindle_number(int16_t axis) {
  const int16_t unit = static_cast<int16_t>((-axis) % 10);
  return axis <= -1 && axis >= -24 && unit >= 1 && unit <= 4;
}

int16_t refuse(uint16_t detail) {
  core::set_detail_number(detail);
  return 5;
}

// Whether the servo axis's kind is negated: 0 and `negate`, 11 when parameter 1023 cannot be
// read on its path, or the detail refusal of an axis beyond the path's axes. The window is put
// back on the current path however the read ends.
int16_t servo_negated(int16_t axis, uint16_t axis_detail, bool& negate) {
  const uint16_t path = servo_path(axis);
  const core::path_state_guard guard(core::current_connection());
  core::set_path_number(path);
  core::set_path_offset(path);
  core::reload_path_tables();
  const uint32_t slots = std::min<uint32_t>(core::get_max_axes(), param_slots);
  const auto unit = static_cast<uint32_t>(axis % 10);
  if (unit > slots) return refuse(axis_detail);
  uint8_t values[param_slots] = {};
  if (core::read_param_bytes(servo_kind_param, values, slots) != 0) return 11;
  const auto v = static_cast<int8_t>(values[unit - 1]);
  negate = v > 0 && v % 2 == 0;
  return 0;
}

uint16_t typed_mode(uint16_t n) { return static_cast<uint16_t>((n << 12) | 0x0c00); }

int16_t set_sfb_channels(uint16_t handle, int16_t count, int32_t limit, const kv_sfb_channel* in) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (count < 1 || count > 8) return 3;
  if (limit < 8) return refuse(detail_limit);
  sampling_channel channels[8] = {};
  for (int i = 0; i < count; ++i) {
    const int16_t axis = in[i].axis;
    if (servo_path(axis) == 0) return refuse(detail_sfb_axis);
    bool negate = false;
    if (const int16_t rc = servo_negated(axis, detail_sfb_axis, negate); rc != 0) return rc;
    channels[i] = {in[i].tag, axis, static_cast<uint32_t>(limit), typed_mode(in[i].mode),
                   static_cast<int16_t>(negate ? -sfb_kind : sfb_kind)};
  }
  return core::check_link_after(
      set_sampling_channels(handle, count, channels, nullptr, sampling_form_plain));
}

int16_t set_sdt_channels(uint16_t handle, int16_t count, int32_t limit, const kv_sdt_channel* in) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (count < 1 || count > 8) return 3;
  if (limit < 8) return refuse(detail_limit);
  sampling_channel channels[8] = {};
  for (int i = 0; i < count; ++i) {
    const kv_sdt_channel& r = in[i];
    if (r.tag < 1 || r.tag > 8) return refuse(detail_tag);
    const int16_t axis = r.axis;
    const bool servo = axis > 0;
    if (axis == 0 || (servo ? servo_path(axis) == 0 : !spindle_number(axis)))
      return refuse(detail_axis);
    if (r.mode > 15) return refuse(detail_mode);
    const auto index = static_cast<uint16_t>(r.kind);
    int16_t kind = 0;
    if (servo) {
      if (index > 26) return refuse(detail_kind);
      kind = servo_kinds[index];
      bool negate = false;
      if (const int16_t rc = servo_negated(axis, detail_axis, negate); rc != 0) return rc;
      if (negate) kind = static_cast<int16_t>(-kind);
    } else {
      // Diagnosis 400 of the current path, whichever path the spindle is on.
      uint8_t record[8] = {};
      if (ncdata::read_diag_record(handle, spindle_diag, 0, 5, record) != 0) return -6;
      if (index > 8) return refuse(detail_kind);
      kind = index == 0 ? ((record[4] & 0x80) != 0 ? 13 : 15) : spindle_kinds[index];
    }
    channels[i] = {r.tag, axis, static_cast<uint32_t>(limit), typed_mode(r.mode), kind};
  }
  return core::check_link_after(
      set_sampling_channels(handle, count, channels, nullptr, sampling_form_plain));
}

int16_t start_typed(uint16_t handle, int16_t word, int32_t value) {
  uint16_t multipliers[8];
  return start_sampling(handle, word, value, multipliers);
}

int16_t read_typed(uint16_t handle, int16_t* status, int32_t length, kv_sample_buffer* buffers) {
  if (length < 8) return 3;
  return read_sampling_data(handle, status, length / 8, buffers, sampling_form_plain);
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_sampling_kinds KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
