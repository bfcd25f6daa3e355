// The CNC side of the PM item writes, into tables 481 and 482 of the request's path:
//   769 an item: argument 1 the number, argument 2 the fields (1 name, 2 value 1, 4 value 2,
//       8 kind); data: code count, 50 codes, u16 value 1, u16 value 2, kind (above 4: status 5
//       with detail 4, the CNC's number of the kind field);
//   770 a machine item name: argument 1 the number; data: code count and 50 codes.
// A number outside 1 to 10 answers 2.
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_pm_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
