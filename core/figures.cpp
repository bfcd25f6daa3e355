#include "core/figures.h"

#include <algorithm>

#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "kelvo32.h"

namespace kelvo::core {
namespace {

constexpr bool bit(uint32_t value, int n) { return ((value >> n) & 1) != 0; }

// The byte `offset` bytes after a cached location; 0 when the parameter does not exist.
uint8_t location_byte(const param_location& at, uint32_t offset = 0) {
  if (at.space == 0 && at.address == 0) return 0;
  return read_space_byte(at.space, at.address + offset);
}

// Whether axis j takes the unit flags A and B.
bool takes_unit_flags(const axis_unit_record& r, uint16_t j) {
  return r.axis_flags[j] == 0 && (j < r.unit_axes || r.unit_axes_flag == 0);
}

uint16_t axes_of(const axis_unit_record& r) { return std::min(r.axis_slots, figure_axes); }

}  // namespace

axis_unit_record read_axis_unit_record() {
  const param_location_cache& cache = current_param_locations();
  axis_unit_record r{};
  r.axis_slots = std::min(get_max_axes(), figure_axes);
  const bool unit_axes_set = bit(cache.byte_9930, 5);
  r.unit_axes = unit_axes_set ? cache.byte_1010 : r.axis_slots;
  r.unit_axes_flag = unit_axes_set ? static_cast<uint8_t>(cache.byte_8003 & 1) : 0;

  const uint8_t p1004 = cache.byte_1004;
  const bool p9931_7 = bit(cache.byte_9931, 7);
  if (bit(p1004, 0))
    r.path_code = 0;
  else if (bit(p1004, 1) && p9931_7)
    r.path_code = 2;
  else if (bit(p1004, 2) && bit(cache.byte_9993, 4))
    r.path_code = 3;
  else
    r.path_code = 1;
  std::fill(std::begin(r.axis_codes), std::end(r.axis_codes), r.path_code);

  for (uint16_t j = 0; j < r.axis_slots; ++j) {
    const uint8_t p1006 = cache.bytes_1006[j];
    if (bit(p1006, 7) && p9931_7) {
      if (r.path_code == 1 && bit(location_byte(cache.loc_3109), 0)) r.path_code = 2;
      if (r.axis_codes[j] == 1 && !bit(location_byte(cache.loc_3115, j), 7)) r.axis_codes[j] = 2;
    }
    r.axis_flags[j] = p1006 & 1;
  }

  r.flag_a = bit(location_byte(cache.loc_0), 2);
  r.flag_b = cache.byte_1001 & 1;
  r.flag_c = location_byte(cache.loc_3104) & 1;
  r.flag_d = get_machine_type_word() == two_chars(" T") && bit(cache.byte_9940, 3);
  return r;
}

int16_t figures_of(const axis_unit_record& r, int16_t data_type, int16_t* figures,
                   int16_t* places_a, int16_t* places_b) {
  const int16_t path_places = places_of_code(r.path_code);
  switch (data_type) {
    case 0:
    case 3:
      *figures = 8;
      for (uint16_t j = 0; j < axes_of(r); ++j) {
        const bool unit = takes_unit_flags(r, j);
        const int16_t places = places_of_code(r.axis_codes[j]);
        places_a[j] = static_cast<int16_t>(places + (unit ? r.flag_a : 0));
        places_b[j] = static_cast<int16_t>(places + (unit ? r.flag_b : 0));
        if (data_type == 3 && r.flag_c != 0) places_b[j] = places_a[j];
      }
      return 0;
    case 1:
      *figures = static_cast<int16_t>(6 + (r.path_code >= 2 ? 1 : 0) + r.flag_d);
      *places_a = static_cast<int16_t>(path_places + r.flag_a);
      *places_b = 0;
      return 0;
    case 2:
      // Two places are never shown here: code 0 counts as code 1.
      *figures = 8;
      *places_a = static_cast<int16_t>(std::max<int16_t>(path_places, 3) + r.flag_a);
      *places_b = 0;
      return 0;
    case 4:
      *figures = 8;
      *places_a = static_cast<int16_t>(path_places + r.flag_a);
      *places_b = static_cast<int16_t>(path_places + r.flag_b);
      return 0;
    default:
      return KV_ATTRIBUTE;
  }
}

int16_t unit_flags_of(const axis_unit_record& r, int16_t kind, int16_t* unit_a, int16_t* unit_b) {
  switch (kind) {
    case 0:
      *unit_a = static_cast<int16_t>(r.flag_a);
      *unit_b = static_cast<int16_t>(r.flag_b);
      return 0;
    case 1:
    case 2: {
      const uint32_t flag_b = kind == 2 && r.flag_c != 0 ? r.flag_a : r.flag_b;
      for (uint16_t j = 0; j < axes_of(r); ++j) {
        const bool own_unit = r.axis_flags[j] != 0;
        unit_a[j] = static_cast<int16_t>(own_unit ? 2 : r.flag_a);
        unit_b[j] = static_cast<int16_t>(own_unit ? 2 : flag_b);
      }
      return 0;
    }
    default:
      return KV_ATTRIBUTE;
  }
}

int16_t compute_figures(uint16_t, int16_t data_type, int16_t* figures, int16_t* places_a,
                        int16_t* places_b) {
  if (data_type < 0 || data_type > 4) return KV_ATTRIBUTE;
  return figures_of(read_axis_unit_record(), data_type, figures, places_a, places_b);
}

int16_t compute_unit_flags(uint16_t, int16_t kind, int16_t* unit_a, int16_t* unit_b) {
  if (kind < 0 || kind > 2) return KV_ATTRIBUTE;
  return unit_flags_of(read_axis_unit_record(), kind, unit_a, unit_b);
}

int16_t get_figures(uint16_t handle, int16_t data_type, int16_t* figures, int16_t* places_a,
                    int16_t* places_b) {
  return compute_figures(handle, data_type, figures, places_a, places_b);
}

}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_figures KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
