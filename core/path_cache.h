// The per-node path configuration and table-record caches, filled once per node by the node's
// first successful handle open in the process and never refreshed, and the readers that address
// one given path's window directly (without switching the connection's path).
#pragma once

#include <cstdint>

#include "core/directory.h"

namespace kelvo::core {

// Four words of one path's system information record.
struct path_config_entry {
  uint16_t machine_type;     // +0x18: 1 = M, 2 = T
  uint16_t spindle_count;    // +0x14
  uint16_t axis_slots;       // +0x02
  uint16_t controlled_axes;  // +0x16
};
static_assert(sizeof(path_config_entry) == 8);

// Copies of one path's directory entries that later calls read instead of the directory. An
// entry is all zeros when its table lies beyond the path's directory; a size of 0 marks an
// absent table.
//
// Program memory takes four entries that nothing else reads: table 440 is the CNC's program
// edit counter (a u16; the table's presence enables the position caches), table 251 the switch
// of the path's protected program range (bit 0 of byte 0), tables 17 and 22 its lowest and
// highest protected program numbers (u32 each).
struct table_record_cache {
  uint16_t directory_count;
  uint16_t config_size;
  table_directory_entry table_331;
  table_directory_entry table_332;
  table_directory_entry table_17;  // u32 lowest number of the protected program range
  table_directory_entry table_22;  // u32 highest number of the protected program range
  table_directory_entry table_15;
  table_directory_entry table_26;
  uint32_t config_word_18;  // configuration word at offset 18, 0 when the block is shorter
  table_directory_entry table_12;
  table_directory_entry table_14;
  table_directory_entry table_152;
  table_directory_entry table_28;
  table_directory_entry table_139;
  table_directory_entry table_153;
  table_directory_entry table_378;
  table_directory_entry table_163;
  table_directory_entry table_314;
  table_directory_entry table_154;
  table_directory_entry table_155;
  table_directory_entry table_157;
  table_directory_entry table_158;
  table_directory_entry table_160;
  table_directory_entry table_161;
  table_directory_entry table_387;
  // Three places in table 23: {2, space of 23, address + 250}, {4, space, address + 252} and
  // {size of table 308, space, address + 256 when that size is 1, else + 268}. All zeros when
  // table 23 is absent.
  table_directory_entry modal_program_reference;
  table_directory_entry modal_program_position;
  table_directory_entry code_ring_start;
  table_directory_entry table_308;
  table_directory_entry table_311;
  table_directory_entry table_313;
  table_directory_entry table_315;
  table_directory_entry table_249;
  table_directory_entry table_250;
  table_directory_entry table_251;  // byte 0 bit 0: the path's protected program range is on
  table_directory_entry table_13;
  table_directory_entry table_414;
  table_directory_entry table_415;
  table_directory_entry table_416;
  table_directory_entry table_426;
  table_directory_entry table_440;  // program edit counter (u16); present: position caches on
  table_directory_entry table_53;   // program chunk area
  table_directory_entry table_51;
  table_directory_entry table_52;
  table_directory_entry table_329;
  table_directory_entry table_445;
  table_directory_entry table_446;
  table_directory_entry table_29;  // byte 0: 3 lets the PMC parameters be read; byte 4: 1 written
};
static_assert(sizeof(table_record_cache) == 368);

// ----- the handle-open steps -----

// Fill the node's cache unless it is loaded, under the handle-table lock. The counts of paths and
// loader paths come from path 1's record with the path-selection rules (0 or a blank is one path;
// at most 8 paths and 4 loader paths). Slot i (path i + 1) is filled when i < path count or
// 4 <= i < 4 + loader count; the others stay zero. A raised link error leaves the node unloaded.
void cache_path_config(uint8_t node);
void cache_table_records(uint8_t node);

// Forgets both caches of every node (tests; process detach).
void reset_path_caches();

// ----- readers of the current connection's node and current path (zeros outside the ranges) --

uint16_t cached_machine_type();
uint16_t cached_spindle_count();
uint16_t cached_max_axes();
uint16_t cached_controlled_axes();
const table_record_cache& cached_table_record();
// The same for a given path (1 to 8) of the current connection's node.
const table_record_cache& cached_table_record_of_path(uint16_t path);

// ----- one path's window, read directly (absolute window offsets, path 1 to 8) -----

// The directory entry count and the configuration block size; 0 for a path outside 1..8.
uint16_t directory_count_of_path(uint16_t path);
uint16_t config_count_of_path(uint16_t path);
// Entry number - 1 of the path's directory into `out`: 1, or 0 with zeros when the number is
// below 1 or above the entry count.
int copy_table_entry_of_path(uint16_t path, uint32_t number, table_directory_entry& out);
// The configuration item at `offset`: kind 0 a byte, 1 a word, any other a long. 1, or 0 (out
// unchanged) when the item's last byte lies at or beyond the block size.
int read_config_item_of_path(uint16_t path, uint16_t kind, uint32_t offset, uint32_t& out);
// The absolute window offset of the path's system information record (through the slot array
// of the path's information channel).
uint32_t system_info_address_of_path(uint16_t path);

}  // namespace kelvo::core
