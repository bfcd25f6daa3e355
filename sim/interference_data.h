// The interference check data of a simulated two-path CNC: sets of i32 values, eight a set on a
// two-path lathe ("TT"), six on a two-path machining centre ("MM"), in table 257, with the
// number of sets in table 258 (written by request 642, sim/interference_handlers.h).
//
//   cnc.path(1).interference.sets = {{120000, -35000, 80000, -20000, 0, 0, 5000, 5000}};
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct InterferenceData {
  std::vector<std::vector<int32_t>> sets;  // set 1 first; each padded with zeros to its length
};

// The values a set holds on the machine: 8 on "TT", 6 on "MM", 0 on a machine without the data.
uint32_t interference_values_per_set(const SystemInfo& info);

// Tables 257 and 258 of the path from the sets; nothing when there are none. Throws
// std::out_of_range for a machine that keeps no interference data or a set that is too long.
void build_interference(CncImage& cnc, uint16_t path, const InterferenceData& data);

struct Machine;
// The presets' interference data: four sets on each path of the two-path lathe.
void add_interference_data(Machine& machine);

}  // namespace kelvo::sim
