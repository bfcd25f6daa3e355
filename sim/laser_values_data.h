// The values a laser CNC keeps one to a table (tables 278 to 292) and its discharge block
// (table 429), as the laser preset carries them and scenarios change them.
//
//   sim::LaserValues v = sim::preset_laser_values();
//   v.values[290] = 12;
//   v.absent.insert(291);
//   sim::lay_laser_values(cnc, 1, v);
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct Machine;

struct DischargeBlock {
  uint8_t kind = 0;
  uint32_t date = 0;  // decimal, as the CNC keeps it
  uint32_t time = 0;
  uint16_t words[4] = {};
  uint16_t value = 0;
  uint16_t arrays[5][8] = {};
};

struct LaserValues {
  std::map<uint16_t, int32_t> values;  // by table, 278 to 291
  // The comment's characters: a NUL follows up to 24 of them; 25 or more fill the table without.
  std::string comment;
  DischargeBlock discharge;
  std::set<uint16_t> absent;  // tables left out of the directory's entries (278 to 292, 429)
};

// What the laser preset's CNC holds.
LaserValues preset_laser_values();
DischargeBlock preset_discharge_block();

// Tables 278 to 292 and 429 of `path` from `v` (a value table not given is left as it is); the
// absent ones get an empty entry.
void lay_laser_values(CncImage& cnc, uint16_t path, const LaserValues& v);
// One table: value table 278 to 291 (u16, or u32 where the CNC keeps one), the comment table
// 292 (a NUL after fewer than 25 characters, zeros to 25 bytes), the discharge block 429.
void lay_laser_value(CncImage& cnc, uint16_t path, uint16_t table, int32_t value);
void lay_laser_comment(CncImage& cnc, uint16_t path, const std::string& comment);
void lay_discharge_block(CncImage& cnc, uint16_t path, const DischargeBlock& d);

// The laser preset's values and discharge block (nothing on other presets).
void add_laser_values(Machine& m);

}  // namespace kelvo::sim
