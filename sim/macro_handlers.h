// The CNC side of the macro variable requests, applied to the node's memory so that a write reads
// back:
// - 70: custom macro variables below 1000 into their cells (tables 6 to 10 of the ring's path);
//   the trailing address must name the first variable's cell (else status 5), a variable beyond
//   its table answers 3;
// - 21 and 22: one variable from 1000 on, read from and written to the simulator's store
//   (sim/macro_data.h); a write of a fixture offset variable (5501 to 5508, 5521 to 5688) also
//   lands in table 479 or 480 when the path has it;
// - 644 and 645: one P-code macro variable, found in the path's P-code layout (status 3 when the
//   layout has none);
// - 86: a range of 5-byte P-code macro variables; the trailing address must name the first one's
//   place (else 5).
//
//   sim::CncServer server(*board, cnc);
//   sim::install_macro_handlers(server, board->node(0));
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_macro_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
