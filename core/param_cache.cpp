/*
 * Builds and serves two per-node caches, so that later calls get a parameter's location, or the
 * area that covers its number, without searching the CNC's tables again. Each build takes the
 * handle-table lock, collects all eight path slots in a local array, copies them to the shared
 * records and only then sets the node's flag. The location build moves the connection from path to
 * path, while the area build names the path in each read and leaves the connection where it is.
 * The getters take no lock and do not look at the flags; they pick a record by the current
 * connection's node and a path number.
 */
#include "core/param_cache.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/connection.h"
#include "core/current.h"
#include "core/diagnosis_map.h"
#include "core/directory.h"
#include "core/errors.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/path_cache.h"
#include "core/paths.h"

namespace kelvo::core {
namespace {

constexpr uint8_t cache_nodes = 8;
constexpr uint8_t cache_paths = 8;

// Written only under the handle-table lock, before the node's flag is set; read without a lock once
// the flag is set, after which they never change.
param_location_cache location_records[cache_nodes][cache_paths];
// Both flag arrays are plain bools because the builds and clear_param_caches touch them only while
// holding the handle-table lock.
bool location_built[cache_nodes];
hs_param_cache hs_records[cache_nodes][cache_paths];
bool hs_built[cache_nodes];

// Returned by reference when no record applies, so it must outlive every call.
const param_location_cache empty_locations{};

// Atomic because set_cache_path_switch stores it without taking the handle-table lock.
std::atomic<cache_path_switch> path_switch{switch_to_path};

// A path slot (path - 1) that the CNC has: a main path or a loader path.
bool slot_taken(uint32_t slot, uint32_t paths, uint32_t loaders) {
  // Loader paths start at slot 4, which is path 5. With 2 main paths and 1 loader path, slots 0, 1
  // and 4 are taken: paths 1, 2 and 5.
  return slot < paths || (slot >= 4 && slot < 4 + loaders);
}

// Puts the connection back on its path: finish() when the build ends, the destructor when a raised
// error ends it (the error already on its way wins over one raised by the switch back).
class path_restorer {
 public:
  explicit path_restorer(uint16_t path) : path_(path) {}
  // An exception leaving a destructor would end the process, so a raised link error from the
  // switch back is dropped here.
  ~path_restorer() {
    if (!switched_) return;
    try {
      path_switch.load()(path_);
    } catch (const raised_error&) {
    }
  }
  path_restorer(const path_restorer&) = delete;
  path_restorer& operator=(const path_restorer&) = delete;
  void switch_to(uint16_t path) {
    // Set before the call, so that a switch that raises is still followed by the switch back.
    switched_ = true;
    path_switch.load()(path);
  }
  void finish() {
    if (!switched_) return;
    // Cleared before the call: if this switch raises, the error reaches the caller and the
    // destructor does not try again.
    switched_ = false;
    path_switch.load()(path_);
  }

 private:
  uint16_t path_;
  bool switched_ = false;
};

// The record of the connection's current path.
void fill_locations(param_location_cache& r) {
  auto loc = [](uint16_t number, param_location& out) {
    locate_parameter_or_zero(number, out.space, out.address);
    return out;
  };
  // Space 0 with address 0 marks a parameter that does not exist; nothing is fetched then and the
  // field gets the fallback value.
  auto byte = [&loc](uint16_t number, uint8_t& out, uint8_t missing = 0) {
    param_location at{};
    loc(number, at);
    out = (at.space == 0 && at.address == 0) ? missing : fetch_space_byte(at.space, at.address);
  };
  // The whole array is zeroed before the existence test, so a missing parameter and the axes
  // beyond the controlled ones both read 0. With 3 controlled axes, bytes 0 to 2 are fetched and 3
  // to 7 stay 0.
  auto axis_bytes = [&loc](uint16_t number, uint8_t(&out)[8]) {
    param_location at{};
    loc(number, at);
    std::fill(std::begin(out), std::end(out), uint8_t{0});
    if (at.space == 0 && at.address == 0) return;
    const uint32_t axes = std::min<uint32_t>(get_controlled_axes(), 8);
    for (uint32_t i = 0; i < axes; ++i) out[i] = fetch_space_byte(at.space, at.address + i);
  };

  byte(1001, r.byte_1001);
  byte(1004, r.byte_1004);
  axis_bytes(1006, r.bytes_1006);
  byte(9920, r.byte_9920);
  byte(9931, r.byte_9931);
  loc(0, r.loc_0);
  loc(3109, r.loc_3109);
  loc(3115, r.loc_3115);
  loc(3106, r.loc_3106);
  byte(3112, r.byte_3112);
  loc(3104, r.loc_3104);
  loc(3401, r.loc_3401);
  loc(1404, r.loc_1404);
  loc(1405, r.loc_1405);
  loc(3118, r.loc_3118);
  byte(9989, r.byte_9989);
  byte(9925, r.byte_9925);
  byte(9943, r.byte_9943);
  byte(3207, r.byte_3207);
  loc(3202, r.loc_3202);
  loc(3204, r.loc_3204);
  byte(9922, r.byte_9922);
  byte(9936, r.byte_9936);
  // Only the first element names std::pair; the list's type is deduced from it, which lets the
  // others be bare braces. The numbers are therefore int and need the cast below.
  for (auto [number, field] : {std::pair{3706, &r.loc_3706},
                               {3741, &r.loc_3741},
                               {3742, &r.loc_3742},
                               {3743, &r.loc_3743},
                               {3744, &r.loc_3744},
                               {3811, &r.loc_3811},
                               {3812, &r.loc_3812},
                               {3831, &r.loc_3831},
                               {3832, &r.loc_3832},
                               {3851, &r.loc_3851},
                               {3852, &r.loc_3852},
                               {4020, &r.loc_4020},
                               {4196, &r.loc_4196},
                               {8100, &r.loc_8100}}) {
    loc(static_cast<uint16_t>(number), *field);
  }
  byte(1010, r.byte_1010);
  byte(8003, r.byte_8003);
  byte(9930, r.byte_9930);
  byte(9940, r.byte_9940);
  byte(9993, r.byte_9993);
  loc(8900, r.loc_8900);
  loc(3705, r.loc_3705);
  byte(9944, r.byte_9944);
  byte(19609, r.byte_19609);
  loc(19608, r.loc_19608);
  byte(9991, r.byte_9991);
  byte(9906, r.byte_9906);
  loc(3194, r.loc_3194);
  loc(3107, r.loc_3107);
  loc(3460, r.loc_3460);
  byte(9927, r.byte_9927);
  byte(9935, r.byte_9935);
  byte(9937, r.byte_9937);
  byte(9964, r.byte_9964);
  byte(9996, r.byte_9996);
  axis_bytes(1020, r.bytes_1020);
  for (param_location& slot : r.loc_3131) loc(3131, slot);
  loc(4014, r.loc_4014);
  loc(3191, r.loc_3191);
  byte(9932, r.byte_9932);
  locate_diag_item(400, r.loc_diag_400.space, r.loc_diag_400.address);
  byte(3701, r.byte_3701, 2);
  byte(3702, r.byte_3702, 0xf3);
  for (auto [number, field] : {std::pair{4006, &r.loc_4006},
                               {4015, &r.loc_4015},
                               {4093, &r.loc_4093},
                               {4127, &r.loc_4127},
                               {4182, &r.loc_4182},
                               {4274, &r.loc_4274},
                               {4279, &r.loc_4279},
                               {100, &r.loc_100}}) {
    loc(static_cast<uint16_t>(number), *field);
  }
}

struct hs_area_source {
  uint16_t table;
  uint16_t base_offset;
};
// The same table and offset pairs that choose_param_area in core/parameters.cpp can pick, except
// table 502. Tables 403 and 411 share one offset, as do 319 and 412. The array must keep
// hs_param_area_count entries.
constexpr hs_area_source hs_sources[hs_param_area_count] = {
    {34, 0x28},   {79, 0xa4},   {80, 0xa8},   {81, 0xac},   {82, 0xb0},
    {35, 0x2c},   {36, 0x30},   {37, 0x34},   {309, 0x140}, {39, 0x3c},
    {38, 0x38},   {319, 0x144}, {393, 0x1a0}, {401, 0x1b0}, {403, 0x1b8},
    {411, 0x1b8}, {412, 0x144}, {475, 0x1f4}, {454, 0x1e0},
};

void fill_hs_areas(uint16_t path, hs_param_cache& record) {
  for (int i = 0; i < hs_param_area_count; ++i) {
    hs_param_area& area = record.areas[i];
    // Absent until proven otherwise: a failed read below moves on and leaves key -1.
    area = hs_param_area{-1, 0, 0, 0, 0};
    table_directory_entry entry{};
    uint32_t base = 0;
    // The path's own window, read directly: entry n of the directory is number n + 1.
    if (copy_table_entry_of_path(path, hs_sources[i].table + 1u, entry) == 0 ||
        read_config_item_of_path(path, 2, hs_sources[i].base_offset, base) == 0) {
      // Both reads report failure with 0, unlike the table functions that return 0 for success.
      continue;
    }
    area.index_table = entry.address;
    area.space = entry.space;
    area.value_base = base;
    area.table_size = entry.size;
    // The first block's first number lies at byte 10; a table too small to hold it, or whose
    // first block's length is 0 (an empty table), holds no area: a key read from an empty
    // table's bytes would take the numbers above it from the area that has them.
    if (entry.size >= 12 && fetch_space_word(entry.space, entry.address + 8) != 0) {
      // The number is taken as signed, so a first number of 0xffff gives -1, the same as an absent
      // area.
      area.key = static_cast<int16_t>(fetch_space_word(entry.space, entry.address + 10));
    }
  }
  // Exchange sort by key, unsigned, so that absent areas (-1) come last.
  for (int i = 0; i < hs_param_area_count; ++i) {
    for (int j = i + 1; j < hs_param_area_count; ++j) {
      // As unsigned, -1 is the largest value: keys 2000, -1, 0 end as 0, 2000, -1.
      // find_hs_param_entry relies on this order, since it stops at the first -1.
      if (static_cast<uint32_t>(record.areas[j].key) < static_cast<uint32_t>(record.areas[i].key)) {
        std::swap(record.areas[i], record.areas[j]);
      }
    }
  }
}

const connection* current_with_node() {
  const connection* c = current_connection();
  return (c != nullptr && c->node < cache_nodes) ? c : nullptr;
}

}  // namespace

void build_param_location_cache(uint8_t node) {
  connection* c = current_connection();
  if (node >= cache_nodes || c == nullptr) return;
  handle_table_guard guard;
  // Tested under the lock, so two opens of one node cannot both build.
  if (location_built[node]) return;
  const uint32_t paths = get_path_count();
  const uint32_t loaders = get_loader_path_count();
  // Filled locally, so an error raised partway leaves the shared records and the flag untouched.
  // Slots the CNC does not have stay zero.
  param_location_cache built[cache_paths] = {};
  {
    path_restorer restore(c->current_path);
    for (uint32_t slot = 0; slot < cache_paths; ++slot) {
      if (!slot_taken(slot, paths, loaders)) continue;
      restore.switch_to(static_cast<uint16_t>(slot + 1));
      fill_locations(built[slot]);
    }
    // Switches back before anything is published; if that raises, the node stays unbuilt.
    restore.finish();
  }
  std::copy(std::begin(built), std::end(built), location_records[node]);
  location_built[node] = true;
}

void build_hs_param_cache(uint8_t node) {
  if (node >= cache_nodes || current_connection() == nullptr) return;
  handle_table_guard guard;
  if (hs_built[node]) return;
  const uint32_t paths = get_path_count();
  const uint32_t loaders = get_loader_path_count();
  hs_param_cache built[cache_paths];
  // Gives the local array defined contents: a stride whose read fails below keeps the value
  // already recorded, which is 0 for an unbuilt node.
  std::copy(std::begin(hs_records[node]), std::end(hs_records[node]), built);
  for (uint32_t slot = 0; slot < cache_paths; ++slot) {
    const uint16_t path = static_cast<uint16_t>(slot + 1);
    hs_param_cache& record = built[slot];
    if (slot_taken(slot, paths, loaders)) {
      fill_hs_areas(path, record);
    } else {
      // One -1 at the front is enough, because the search ends there without looking at the other
      // areas.
      record.areas[0].key = -1;
    }
    uint32_t stride = 0;
    if (read_config_item_of_path(path, 1, 0xc4, stride) != 0) {
      record.axis_stride = static_cast<uint16_t>(stride);
    }
    if (read_config_item_of_path(path, 1, 0xc6, stride) != 0) {
      record.spindle_stride = static_cast<uint16_t>(stride);
    }
  }
  std::copy(std::begin(built), std::end(built), hs_records[node]);
  hs_built[node] = true;
}

// The reference stays with the path that was current at the call, so fetch it again after a path
// switch.
const param_location_cache& current_param_locations() {
  const connection* c = current_with_node();
  if (c == nullptr || c->current_path < 1 || c->current_path > cache_paths) return empty_locations;
  return location_records[c->node][c->current_path - 1];
}

const param_location_cache& param_locations_of_path(uint16_t path) {
  const connection* c = current_with_node();
  if (c == nullptr || path < 1 || path > cache_paths) return empty_locations;
  return location_records[c->node][path - 1];
}

// With keys 0, 2000 and 3000, number 2500 passes 0 and 2000, stops at 3000 and yields the area of
// 2000. When no area fits, entry is left unchanged.
int find_hs_param_entry(uint16_t path, int32_t number, hs_param_area& entry) {
  const connection* c = current_with_node();
  if (c == nullptr || path < 1 || path > cache_paths || number < 0) return 0;
  const hs_param_area* areas = hs_records[c->node][path - 1].areas;
  int last = -1;
  for (int i = 0; i < hs_param_area_count; ++i) {
    // On an exact match the first of several areas with equal keys wins; for a number above them
    // it is the last.
    if (areas[i].key == number) {
      last = i;
      break;
    }
    // The test for -1 is needed on its own: compared as signed, -1 is not above any number, and an
    // absent area would be taken as the match.
    if (areas[i].key == -1 || areas[i].key > number) break;
    last = i;
  }
  if (last < 0) return 0;
  entry = areas[last];
  return 1;
}

// 196 is 0xc4 in decimal. The result is 0 without a usable connection or path, and also when the
// word could not be read during the build.
uint16_t get_cached_hs_word196() {
  const connection* c = current_with_node();
  if (c == nullptr || c->current_path < 1 || c->current_path > cache_paths) return 0;
  return hs_records[c->node][c->current_path - 1].axis_stride;
}

uint16_t get_cached_hs_word198() {
  const connection* c = current_with_node();
  if (c == nullptr || c->current_path < 1 || c->current_path > cache_paths) return 0;
  return hs_records[c->node][c->current_path - 1].spindle_stride;
}

// The pointer is loaded anew at each switch, so a change during a build applies to its remaining
// switches, including the one back.
void set_cache_path_switch(cache_path_switch fn) {
  path_switch.store(fn != nullptr ? fn : switch_to_path);
}

// The lock keeps builds out but not the getters, whose references point into these records; call
// it when no other thread is reading them.
void clear_param_caches() {
  handle_table_guard guard;
  for (uint8_t node = 0; node < cache_nodes; ++node) {
    std::fill(std::begin(location_records[node]), std::end(location_records[node]),
              param_location_cache{});
    std::fill(std::begin(hs_records[node]), std::end(hs_records[node]), hs_param_cache{});
    location_built[node] = false;
    hs_built[node] = false;
  }
}

}  // namespace kelvo::core
