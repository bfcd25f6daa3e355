// The reserved channel's tables of a simulated CNC: the command block (table 300, 116 bytes) and
// the 64 KB data area (table 301), and the drive control table (table 273): a chain of blocks
// from table offset 8, each {u16 item area length, u16 first number, u16 0, items}, ended by a
// block whose length word is 0. An item starts with a u16 head whose top three bits give its
// kind: 0 a 4-byte data item {head, value offset}, 1 a 6-byte one {head, value offset, u16}, 2 a
// 4-byte gap {head, count}, 7 the end of the block's items. Values are bytes at configuration
// long 272 + the value offset, in the table's space.
//
//   sim::add_drive_table(cnc.path(1), {{.first = 570, .items = {sim::drive_data(40),
//                                                               sim::drive_gap(2)}}},
//                        cnc.system_area());
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct DriveItem {
  uint8_t kind = 0;    // 0 and 1 data items, 2 a gap, 7 the end of the block
  uint16_t value = 0;  // the value offset of a data item, the count of a gap
};
inline DriveItem drive_data(uint16_t value_offset) { return {0, value_offset}; }
inline DriveItem drive_data6(uint16_t value_offset) { return {1, value_offset}; }
inline DriveItem drive_gap(uint16_t count) { return {2, count}; }

struct DriveBlock {
  uint16_t first = 0;
  std::vector<DriveItem> items;  // an end item is added behind them
};

// The bytes of table 273 for these blocks, the ending zero block included.
std::vector<uint8_t> drive_table_bytes(const std::vector<DriveBlock>& blocks);
// Table 273 with the blocks; configuration long 272 := value_base.
void add_drive_table(PathRef path, const std::vector<DriveBlock>& blocks, uint32_t value_base);
// Tables 300 and 301, zeroed.
void add_reserved_channel_tables(CncImage& cnc, uint16_t path);

struct Machine;
// The presets' reserved channel on every path; but on the mill, the drive control table with
// number 573 at system-area byte 1944 and parameters 5920 to 5922.
void add_reserved_channel_data(Machine& machine);

}  // namespace kelvo::sim
