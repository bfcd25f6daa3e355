// The PMC control groups on a simulated CNC: what the presets carry (three groups over the
// start of the D area on every path with a PMC of its own) and what a scenario lays over them
// (kind pmc_groups).
//
//   sim::lay_control_groups(cnc, 1, 10, 2, {{0, 0, 100, 0}, {0, 1, 200, 100}});
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/presets.h"

namespace kelvo::sim {

struct ControlGroup {
  uint8_t flags;
  uint8_t data_type;  // 0 byte, 1 word, 2 long
  uint16_t size;      // bytes
  uint16_t first;     // first D address
};

// The most groups the table PMC directory entry 2 names has room for (PmcBuilder's table).
constexpr uint16_t control_group_room = 128;

// The group table of the path's PMC (entry 2, which must be there): its size word gives room
// for `room` groups (at most control_group_room), the count word says `count` (which may pass
// the room, as a faulty CNC may state it), then `groups` (cut to the room) and zeros.
void lay_control_groups(CncImage& cnc, uint16_t path, uint16_t room, uint16_t count,
                        const std::vector<ControlGroup>& groups);

// The presets' groups: bytes D0-D99, words D100-D299, longs D300-D699.
std::vector<ControlGroup> preset_control_groups();

// On every path of the machine with a PMC of its own: the preset groups.
void add_pmc_groups_data(Machine& m);

}  // namespace kelvo::sim
