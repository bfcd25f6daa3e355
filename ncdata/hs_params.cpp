// High-speed parameters: the locations of a parameter on every path, found once through the
// parameter-area cache, and the values read again and again straight from those locations.
#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "core/path_cache.h"
#include "kelvo32.h"

namespace kelvo::ncdata {
namespace {

static_assert(sizeof(kv_hs_param_location) == 16);
static_assert(sizeof(kv_hs_param_block) == 128);
static_assert(sizeof(kv_hs_param_value) == 32);
static_assert(sizeof(kv_hs_param_wide) == 256);

constexpr uint32_t slot_bytes = sizeof(kv_hs_param_value);

core::index_table table_of(const core::hs_param_area& area) {
  return {area.space, area.index_table, area.table_size};
}

int16_t read_info(uint16_t handle, int32_t number, kv_hs_param_block* block) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (number < 0) return core::check_link_after(3);
  if (number == 3211 || number == 3221) return core::check_link_after(7);
  bool found = false;
  for (uint16_t path = 1; path <= KV_HS_PATHS; ++path) {
    kv_hs_param_location& record = block->paths[path - 1];
    record.number = -1;
    record.attribute = 0;
    record.space = 0;
    record.address = 0;
    core::hs_param_area area{};
    core::param_entry entry;
    if (number > 0xffff || core::find_hs_param_entry(path, number, area) == 0 ||
        core::find_in_param_table(table_of(area), static_cast<uint16_t>(number), entry) != 0) {
      continue;
    }
    record.number = number;
    record.attribute = entry.attribute;
    record.space = area.space;
    record.address = area.value_base + entry.offset;
    found = true;
  }
  return core::check_link_after(found ? 0 : 3);
}

// A location handed back by the caller is read only when it lies where the cache puts the
// parameter's area on this path: the same space, and within the 64 KB the entry offsets reach
// from the area's value base.
bool location_matches(uint16_t path, const kv_hs_param_location& at) {
  core::hs_param_area area{};
  if (at.number < 0 || at.number > 0xffff || core::find_hs_param_entry(path, at.number, area) == 0)
    return false;
  return at.space == area.space && at.address >= area.value_base &&
         at.address - area.value_base <= 0xffff;
}

// The values of one location, packed from the slot's start; never more than the slot holds.
void read_values(const kv_hs_param_location& at, uint8_t* slot) {
  const uint16_t attribute = at.attribute;
  const uint32_t size = core::param_value_size(attribute & core::attr_type_mask);
  uint32_t count = 1;
  uint32_t stride = size;
  const bool spindle = (attribute & core::attr_per_spindle) != 0;
  const bool strided = (attribute & core::attr_axis_stride) != 0;
  if (spindle && !strided) {
    count = core::cached_spindle_count();
    stride = core::get_cached_hs_word198();
  } else if ((attribute & core::attr_per_axis) != 0) {
    count = core::cached_controlled_axes();
    if (strided && !spindle) stride = core::get_cached_hs_word196();
  }
  count = std::min(count, slot_bytes / size);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t address = at.address + i * stride;
    uint32_t v;
    if (size == 1) {
      v = core::fetch_space_byte(at.space, address);
    } else if (size == 2) {
      v = core::fetch_space_word(at.space, address);
    } else {
      v = core::fetch_space_long(at.space, address);
    }
    core::store_record_value(slot + i * size, v, size);
  }
}

int16_t read_params(uint16_t handle, int32_t count, const kv_hs_param_block* blocks,
                    kv_hs_param_value* values) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (count < 1) return core::check_link_after(2);
  const uint16_t path = core::current_connection()->current_path;
  for (int32_t i = 0; i < count; ++i) {
    const kv_hs_param_location& at = blocks[i].paths[path - 1];
    if (at.number == -1 || !location_matches(path, at)) return core::check_link_after(3);
    uint8_t* slot = values[i].bytes;
    read_values(at, slot);
    if (at.number == 3210 || at.number == 3220) {
      uint32_t first = 0;
      std::memcpy(&first, slot, sizeof first);
      if (first != 0) {
        first = 0;
        std::memcpy(slot, &first, sizeof first);
        return core::check_link_after(7);
      }
    }
  }
  return core::check_link_after(0);
}

int16_t read_params_wide(uint16_t handle, int32_t count, const kv_hs_param_block* blocks,
                         kv_hs_param_wide* values) {
  if (count < 1) return 2;
  for (int32_t i = 0; i < count; ++i) {
    // Bytes the read does not produce keep the caller's.
    kv_hs_param_value slot;
    std::memcpy(slot.bytes, values[i].bytes, sizeof slot);
    const int16_t rc = read_params(handle, 1, &blocks[i], &slot);
    std::memcpy(values[i].bytes, slot.bytes, sizeof slot);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_hs_params KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
