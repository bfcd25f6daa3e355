// The CNC side of the laser feedback data writes: request 766 stores the selected parts, columns
// and rows of one set of table 473 from the 121 words staged where the request points
// (sim/cnc_layout.h, namespace laser_feedback). Answers: 0 stored; 6 the table is absent or too
// short for eight sets; 2 fewer data bytes than the request's 16; 5 with the field at fault as
// detail (1 set, 2 part bits, 3 and 4 columns, 5 and 6 rows, 7 a staging place outside its
// memory space).
//
//   sim::install_laser_feedback_handlers(server, board->node(0));
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_laser_feedback_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
