// The CNC side of the laser processing-condition writes: requests 142 (processing), 144
// (piercing), 146 (edge) and 148 (slope), {code, path, n x entry size, first index, 0, last
// index} and the entries back to back, each stored into its row of table 274 to 277 (entry
// index 1 is the first row). Answers: 0 stored; 6 the CNC lacks the table; 2 fewer data bytes
// than the indexes name; 5 with the index as detail for an index outside the table's rows
// (nothing of that request stored from it on).
//
// 130 and 131 lay the entries of the offset or discharge alarm history asked for ({first, 0,
// wanted}) in the history block ({i16 placed, entries}; placed is what the history holds from
// first on, at most wanted) and answer its place (history_reply); 132 stores one management-time
// pair of table 428 (3 for an entry outside 0 to 39).
//
//   sim::CncServer server(*board, cnc);
//   sim::install_laser_handlers(server, board->node(0));
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_laser_handlers(CncServer& server, BusMemory& mem);

// The reply of 130 and 131 naming a history block: u32 address at +2, u16 memory space at +6.
std::vector<uint8_t> history_reply(const DirectoryEntry& block);

}  // namespace kelvo::sim
