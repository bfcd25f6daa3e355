// The CNC side of the laser processing-condition writes: requests 142 (processing), 144
// (piercing), 146 (edge) and 148 (slope), {code, path, n x entry size, first index, 0, last
// index} and the entries back to back, each stored into its row of table 274 to 277 (entry
// index 1 is the first row). Answers: 0 stored; 6 the CNC lacks the table; 2 fewer data bytes
// than the indexes name; 5 with the index as detail for an index outside the table's rows
// (nothing of that request stored from it on).
//
//   sim::CncServer server(*board, cnc);
//   sim::install_laser_handlers(server, board->node(0));
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_laser_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
