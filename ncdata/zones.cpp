// Stored zones of the punch-press CNC, kept in parameters: the four safety zones (parameters
// 16505 to 16516, presented as two bounds or as a width and a centre by bit 0 of 16500), the
// twelve tool zones (16517 to 16532 and 16551 to 16558), the active tool zone (PMC signal G232)
// and the selected zone (16534). Writes go to the CNC as parameter writes, one per parameter.
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/handles.h"
#include "core/parameters.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"
#include "ncdata/punch_items.h"

namespace kelvo::ncdata {
namespace {

using core::check_link_after;

constexpr uint16_t zone_option_param = 9957;
constexpr uint16_t zone_form_param = 16500;  // bit 0: width and centre
constexpr uint16_t set_zone_param = 16534;
constexpr int32_t zone_value_limit = 99999999;
constexpr int16_t safety_zones = 4;
constexpr int16_t tool_zones = 12;

// The three parameters of safety zone z: A (upper bound), C (lower bound), E.
struct safety_params {
  uint16_t a, c, e;
};
constexpr safety_params safety_of(int32_t z) {
  return {static_cast<uint16_t>(16502 + 3 * z), static_cast<uint16_t>(16503 + 3 * z),
          static_cast<uint16_t>(16504 + 3 * z)};
}
// The first of tool zone z's two parameters.
constexpr uint16_t tool_param_of(int32_t z) {
  return static_cast<uint16_t>(z <= 8 ? 16515 + 2 * z : 16533 + 2 * z);
}

int16_t zone_entry(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = punch::check_series_p(); rc != 0) return rc;
  uint8_t option = 0;
  if (core::read_param_byte(zone_option_param, option) != 0) return -6;
  return (option & 0x04) != 0 ? int16_t{0} : int16_t{6};
}

// First zone 1..zones (3) and count at least 1 (2), lowered to the zones from first on.
int16_t clip_zones(int16_t first, int16_t* count, int16_t zones) {
  if (first < 1 || first > zones) return 3;
  if (*count < 1) return 2;
  if (*count > zones + 1 - first) *count = static_cast<int16_t>(zones + 1 - first);
  return 0;
}

// Every value whose valid bit is set within eight digits, else 5 with the zone and field.
template <class Zone>
int16_t check_values(const Zone* zones, int16_t first, int16_t count, uint32_t fields) {
  for (int16_t i = 0; i < count; ++i)
    for (uint32_t j = 0; j < fields; ++j) {
      if ((zones[i].valid & (1u << j)) == 0) continue;
      const int32_t v = zones[i].value[j];
      if (v >= -zone_value_limit && v <= zone_value_limit) continue;
      core::set_detail_number(static_cast<uint16_t>(first + i));
      core::set_detail_data(static_cast<uint16_t>(j + 1));
      return 5;
    }
  return 0;
}

int16_t read_long(uint16_t number, int32_t& value) {
  uint32_t v = 0;
  if (core::read_param_long(number, v) != 0) return -6;
  value = static_cast<int32_t>(v);
  return 0;
}

// A current value through the record reader (its codes returned).
int16_t read_current(uint16_t handle, uint16_t number, int32_t& value) {
  uint8_t record[36] = {};
  const int16_t rc = read_param_record(handle, static_cast<int16_t>(number), 0, 8, record);
  if (rc == 0) std::memcpy(&value, record + 4, 4);
  return rc;
}

// One 32-bit zone parameter; a 5 sets the detail words to the zone and field. The record's type
// byte names the long value it carries, so that the CNC takes all four value bytes.
int16_t write_long(uint16_t handle, uint16_t number, int64_t value, int16_t zone, uint16_t field) {
  uint8_t record[8] = {};
  std::memcpy(record, &number, 2);
  record[3] = 3;
  const int32_t v = static_cast<int32_t>(value);
  std::memcpy(record + 4, &v, 4);
  const int16_t rc = write_param_records(handle, sizeof record, record);
  if (rc == 5) {
    core::set_detail_number(static_cast<uint16_t>(zone));
    core::set_detail_data(field);
  }
  return rc;
}

int16_t read_safety_zones(uint16_t handle, int16_t first, int16_t* count, kv_safety_zone* zones) {
  int16_t rc = zone_entry(handle);
  if (rc == 0) rc = clip_zones(first, count, safety_zones);
  uint8_t form = 0;
  if (rc == 0 && core::read_param_byte(zone_form_param, form) != 0) rc = -6;
  for (int16_t i = 0; rc == 0 && i < *count; ++i) {
    const safety_params p = safety_of(first + i);
    kv_safety_zone& z = zones[i];
    z.valid = 7;
    int32_t a = 0, c = 0, e = 0;
    if (read_long(p.a, a) != 0 || read_long(p.c, c) != 0 || read_long(p.e, e) != 0) {
      rc = -6;
      break;
    }
    if ((form & 0x01) != 0) {
      z.value[0] = static_cast<int32_t>(int64_t{a} - c);
      z.value[1] = static_cast<int32_t>((int64_t{a} + c) / 2);
    } else {
      z.value[0] = c;
      z.value[1] = a;
    }
    z.value[2] = e;
  }
  return check_link_after(rc);
}

int16_t write_safety_zone(uint16_t handle, int16_t zone, const kv_safety_zone& z, bool centred) {
  const safety_params p = safety_of(zone);
  const uint16_t valid = z.valid;
  int16_t rc = 0;
  if (!centred) {
    if ((valid & 1) != 0) rc = write_long(handle, p.c, z.value[0], zone, 1);
    if (rc == 0 && (valid & 2) != 0) rc = write_long(handle, p.a, z.value[1], zone, 2);
  } else if ((valid & 3) != 0) {
    int64_t upper = 0, lower = 0;
    int32_t a = 0, c = 0;
    if ((valid & 3) == 3) {
      const int64_t half = z.value[0] / 2;
      upper = int64_t{z.value[1]} + half;
      lower = int64_t{z.value[1]} - half;
    } else {
      rc = read_current(handle, p.a, a);
      if (rc == 0) rc = read_current(handle, p.c, c);
      if (rc != 0) return rc;
      if ((valid & 1) != 0) {  // a new width about the current centre
        const int64_t centre = (int64_t{a} + c) / 2;
        const int64_t half = z.value[0] / 2;
        upper = centre + half;
        lower = centre - half;
      } else {  // a new centre with the current width
        const int64_t half = (int64_t{a} - c) / 2;
        upper = half + z.value[1];
        lower = z.value[1] - half;
      }
    }
    rc = write_long(handle, p.a, upper, zone, 2);
    if (rc == 0) rc = write_long(handle, p.c, lower, zone, 1);
  }
  if (rc == 0 && (valid & 4) != 0) rc = write_long(handle, p.e, z.value[2], zone, 3);
  return rc;
}

int16_t write_safety_zones(uint16_t handle, int16_t first, int16_t* count,
                           const kv_safety_zone* zones) {
  int16_t rc = zone_entry(handle);
  if (rc == 0) rc = clip_zones(first, count, safety_zones);
  if (rc == 0) rc = check_values(zones, first, *count, 3);
  int32_t form = 0;
  if (rc == 0) {
    uint8_t record[36] = {};
    rc = read_param_record(handle, zone_form_param, 0, 8, record);
    form = record[4];
  }
  for (int16_t i = 0; rc == 0 && i < *count; ++i)
    rc = write_safety_zone(handle, static_cast<int16_t>(first + i), zones[i], (form & 1) != 0);
  return check_link_after(rc);
}

int16_t read_tool_zones(int16_t first, int16_t* count, kv_tool_zone* zones) {
  int16_t rc = clip_zones(first, count, tool_zones);
  for (int16_t i = 0; rc == 0 && i < *count; ++i) {
    const uint16_t p = tool_param_of(first + i);
    zones[i].valid = 3;
    if (read_long(p, zones[i].value[0]) != 0 || read_long(p + 1, zones[i].value[1]) != 0) rc = -6;
  }
  return rc;
}

int16_t read_tool_zone_call(uint16_t handle, int16_t first, int16_t* count, kv_tool_zone* zones) {
  int16_t rc = zone_entry(handle);
  if (rc == 0) rc = read_tool_zones(first, count, zones);
  return check_link_after(rc);
}

int16_t write_tool_zones(uint16_t handle, int16_t first, int16_t* count,
                         const kv_tool_zone* zones) {
  int16_t rc = zone_entry(handle);
  if (rc == 0) rc = clip_zones(first, count, tool_zones);
  if (rc == 0) rc = check_values(zones, first, *count, 2);
  for (int16_t i = 0; rc == 0 && i < *count; ++i) {
    const int16_t zone = static_cast<int16_t>(first + i);
    for (uint16_t j = 0; rc == 0 && j < 2; ++j)
      if ((zones[i].valid & (1u << j)) != 0)
        rc = write_long(handle, static_cast<uint16_t>(tool_param_of(zone) + j), zones[i].value[j],
                        zone, static_cast<uint16_t>(j + 1));
  }
  return check_link_after(rc);
}

int16_t read_active_tool_zone(uint16_t handle, kv_active_tool_zone* active) {
  int16_t rc = zone_entry(handle);
  if (rc != 0) return check_link_after(rc);
  struct {
    core::pmc_range_header head;
    uint8_t byte;
  } signal{};
  rc = core::read_pmc_range(handle, 0, 0, 232, 232, sizeof signal, &signal);
  if (rc != 0) return check_link_after(rc);
  const int16_t zone = static_cast<int16_t>((signal.byte & 0x0f) + 1);
  kv_tool_zone z{};
  int16_t one = 1;
  rc = read_tool_zones(zone, &one, &z);
  if (rc == 0) {
    active->zone = zone;
    for (uint32_t j = 0; j < 2; ++j)
      if ((z.valid & (1u << j)) != 0) active->value[j] = z.value[j];
  }
  return check_link_after(rc);
}

int16_t read_set_zone(uint16_t handle, int16_t* zone) {
  int16_t rc = zone_entry(handle);
  // Read in the parameter's own width: a byte parameter leaves no foreign high byte.
  uint8_t record[8] = {};
  int32_t room = sizeof record;
  if (rc == 0 && core::read_param_value(set_zone_param, 0, record, room) != 0) rc = -6;
  if (rc == 0) {
    uint16_t v = record[4];
    if ((record[3] & 3) >= 2) std::memcpy(&v, record + 4, 2);
    *zone = static_cast<int16_t>(v);
  }
  return check_link_after(rc);
}

int16_t write_set_zone(uint16_t handle, int16_t zone) {
  int16_t rc = zone_entry(handle);
  if (rc == 0 && (zone < 0 || zone > safety_zones)) rc = 5;
  if (rc == 0) {
    const uint8_t record[5] = {static_cast<uint8_t>(set_zone_param & 0xff),
                               static_cast<uint8_t>(set_zone_param >> 8), 0, 0,
                               static_cast<uint8_t>(zone)};
    rc = write_param_records(handle, sizeof record, record);
  }
  return check_link_after(rc);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;
namespace nc = kelvo::ncdata;

#define KELVO_EXPORTS_HERE_zones KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
