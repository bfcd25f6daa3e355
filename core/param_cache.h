// The per-node parameter caches, filled once per node by the node's first successful handle open in
// the process and never refreshed: the locations (and a few byte values) of the parameters that the
// library reads on almost every call, and the parameter areas of each path sorted by their first
// number, for the high-speed parameter reads.
#pragma once

#include <cstdint>

namespace kelvo::core {

// Where a parameter's first value lies; both 0 when it does not exist.
struct param_location {
  uint16_t space;
  uint32_t address;
};
static_assert(sizeof(param_location) == 8);

// The location-cache record of one node and path.
struct param_location_cache {
  uint8_t byte_1001;
  uint8_t byte_1004;
  uint8_t bytes_1006[8];  // per-axis bytes, for the controlled axes (at most 8)
  uint8_t byte_9920;
  uint8_t byte_9931;
  param_location loc_0, loc_3109, loc_3115, loc_3106;
  uint8_t byte_3112;
  param_location loc_3104, loc_3401, loc_1404, loc_1405, loc_3118;
  uint8_t byte_9989, byte_9925, byte_9943, byte_3207;
  param_location loc_3202, loc_3204;
  uint8_t byte_9922, byte_9936;
  param_location loc_3706, loc_3741, loc_3742, loc_3743, loc_3744, loc_3811, loc_3812, loc_3831,
      loc_3832, loc_3851, loc_3852, loc_4020, loc_4196, loc_8100;
  uint8_t byte_1010, byte_8003, byte_9930, byte_9940, byte_9993;
  param_location loc_8900, loc_3705;
  uint8_t byte_9944, byte_19609;
  param_location loc_19608;
  uint8_t byte_9991, byte_9906;
  param_location loc_3194, loc_3107, loc_3460;
  uint8_t byte_9927, byte_9935, byte_9937, byte_9964, byte_9996;
  uint8_t bytes_1020[8];  // per-axis bytes, as bytes_1006
  // Three slots through which the axis-name reader reads one per-axis byte array each; all three
  // hold parameter 3131.
  param_location loc_3131[3];
  param_location loc_4014, loc_3191;
  uint8_t byte_9932;
  param_location loc_diag_400;  // diagnosis datum 400
  uint8_t byte_3701;            // 2 when the parameter does not exist
  uint8_t byte_3702;            // 0xf3 when the parameter does not exist
  param_location loc_4006, loc_4015, loc_4093, loc_4127, loc_4182, loc_4274, loc_4279, loc_100;
};
static_assert(sizeof(param_location_cache) == 424);  // process memory only, never a CNC record

// One parameter area of a path: key = its index table's first number (the first block's first
// number, sign-extended), -1 when the area is absent.
struct hs_param_area {
  int32_t key;
  uint32_t index_table;  // address
  uint32_t value_base;
  uint16_t space;
  uint16_t table_size;  // bytes, for walks bounded by the table
};
static_assert(sizeof(hs_param_area) == 16);

inline constexpr int hs_param_area_count = 19;

// The high-speed parameter record of one node and path.
struct hs_param_cache {
  hs_param_area areas[hs_param_area_count];  // sorted by key, unsigned: absent areas last
  uint16_t axis_stride;                      // configuration word 0xc4 of the path
  uint16_t spindle_stride;                   // configuration word 0xc6 of the path
};
static_assert(sizeof(hs_param_cache) == 308);

// The handle-open steps: fill the node's records unless they are built. Run under the handle-table
// lock; the location cache switches the connection through every path of the CNC and back. A raised
// link error leaves the node unbuilt, so that the next open builds again.
void build_param_location_cache(uint8_t node);
void build_hs_param_cache(uint8_t node);

// The location record of the current connection's node and current path, and of a given path (1 to
// 8). Outside those ranges, a record of zeros.
const param_location_cache& current_param_locations();
const param_location_cache& param_locations_of_path(uint16_t path);

// The area that holds `number` on `path` (the one with the greatest first number not above it): 1
// and a copy, or 0 when no area does. The number need not exist there.
int find_hs_param_entry(uint16_t path, int32_t number, hs_param_area& entry);
// The cached axis and spindle strides of the current connection's node and current path.
uint16_t get_cached_hs_word196();
uint16_t get_cached_hs_word198();

// The switch through which the location cache moves the connection from path to path and back;
// switch_to_path (core/paths.h) unless replaced. Null restores it.
using cache_path_switch = void (*)(uint16_t path);
void set_cache_path_switch(cache_path_switch fn);

// Forgets both caches of every node (process detach: the next load starts empty; tests).
void clear_param_caches();

}  // namespace kelvo::core
