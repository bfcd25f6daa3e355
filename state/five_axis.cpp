// 5-axis machining data: cnc_rd5axmandt, cnc_rd5axovrlap and cnc_clr5axpls.
#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/param_cache.h"
#include "kelvo32.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_5ax_manual) == 56);

using core::table_directory_entry;

constexpr uint16_t five_axis_table = 430;
constexpr uint16_t clear_pulses_request = 697;

int16_t read_5axis_manual_data(uint16_t handle, kv_5ax_manual* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(five_axis_table, e); rc != 0) return rc;
  r->first = table_byte(e, 77);
  r->second = table_byte(e, 78);
  r->third = table_byte(e, 76);
  for (uint32_t i = 0; i < 5; ++i)
    r->first_group[i] = static_cast<int32_t>(table_long(e, 32 + 4 * i));
  r->zero = 0;
  for (uint32_t i = 0; i < 6; ++i)
    r->second_group[i] = static_cast<int32_t>(table_long(e, 52 + 4 * i));
  return core::check_link_exit(0);
}

int16_t read_5axis_overlap(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(five_axis_table, e); rc != 0) return rc;
  const uint16_t slots = core::get_max_axes();
  uint32_t n = 1;
  if (axis == -1) {
    n = slots;
  } else if (axis < 1 || axis > slots) {
    return KV_ATTRIBUTE;
  }
  // The table, the record and the cached parameters hold eight axes.
  if (n > held_axes || axis > int16_t{held_axes}) return KV_LENGTH;
  if (int32_t{length} - 4 < 4 * static_cast<int32_t>(n)) return KV_LENGTH;
  const core::param_location_cache& locs = core::current_param_locations();
  int32_t values[held_axes] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t index = axis == -1 ? i : static_cast<uint32_t>(axis - 1);
    const auto v = static_cast<int32_t>(table_long(e, 4 * index));
    values[i] = (locs.bytes_1006[index] & 0x08) != 0 ? v : v >> 1;
  }
  std::memset(r, 0, std::min<size_t>(sizeof(kv_axis_values), static_cast<size_t>(length)));
  r->axis = axis;
  std::memcpy(r->values, values, 4 * n);
  return core::check_link_exit(0);
}

int16_t clear_5axis_pulses(uint16_t handle, int16_t axis) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint16_t mask = 0;
  if (axis == -1) {
    mask = 0xff;
  } else if (axis >= 1 && axis <= 8) {
    mask = static_cast<uint16_t>(1u << (axis - 1));
  } else {
    return KV_NUMBER;
  }
  return core::send_command(clear_pulses_request, 0, 0, mask, false, false);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::frame;
namespace st = kelvo::state;

#define KELVO_EXPORTS_HERE_five_axis KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
