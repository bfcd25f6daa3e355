// The CNC side of the tool-life writes, applied to the tool-life tables in the node's memory so
// that what is written reads back:
//   600, 649  a tool's data by tool number (649: 32-bit number over arguments 2 and 3): number,
//             length and radius offset numbers, status (the lathe keeps the number only)
//   601       a tool's data by index (the index after the last tool appends one)
//   603       insert a tool number at an index      605  delete the tool at an index
//   602       life, counter and count type of groups (a time counter x 15)
//   654, 655  the first and second extended group values (8-digit tool numbers, machining
//             centre; else status 6)
//   84        tools, life and counter (in CNC units) of groups; the u32 after the items must be
//             the address of the first group's counter word, else status 5
//   606       counters of a group range to 0        604  delete a group
// A tool number not in the group, or an index outside the list, answers status 4; a full list 5.
//
//   sim::install_tool_life_handlers(server, board->node(0), {{1, builder.shape()}});
#pragma once

#include <cstdint>
#include <map>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"
#include "sim/tool_life_data.h"

namespace kelvo::sim {

// `shapes`: the area's shape by path, as the builder made it.
void install_tool_life_handlers(CncServer& server, BusMemory& mem,
                                std::map<uint16_t, ToolLifeShape> shapes);

// The shapes of a machine's paths that have tool life management.
struct Machine;
std::map<uint16_t, ToolLifeShape> tool_life_shapes(const Machine& machine);

}  // namespace kelvo::sim
