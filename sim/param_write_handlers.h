// The CNC side of the parameter writes: requests 18 (one parameter), 20 (one setting), 66
// (packed parameters) and 68 (packed settings) checked against the parameters in the node's
// memory and applied there, so that a write reads back. A request the CNC cannot apply changes
// nothing and is refused with a status and the detail {parameter number, record number from 1}:
// 3 for a number the path does not have (or not a setting for 20 and 68), 4 for a type or axis
// that does not match the parameter, 2 for values the record does not hold.
//
//   sim::CncServer server(*board, cnc);
//   sim::install_param_write_handlers(server, board->node(0));
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_param_write_handlers(CncServer& server, BusMemory& mem);

// Request 66 as its handler serves it, for a family whose CNC does more on the same request.
Answer write_packed_params(BusMemory& mem, const ReceivedRequest& request);

}  // namespace kelvo::sim
