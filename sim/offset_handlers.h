// The CNC side of the offset and pitch error writes, checked and applied in the node's memory so
// that a write reads back:
//   62   tool offsets: single types at the request's trailing CNC address, the all-types
//        records by the layout's tables (sim/offset_data.h);
//   64   work zero offsets at the trailing address (tables 4 and 5);
//   632, 633  the work shift sets (tables 236 and 237);
//   615  the work coordinate preset: the absolute positions of the axes (tables 16 and 331);
//   641  B-axis offsets (tables 253 and 254);
//   81   pitch error data, one byte a number packed into the nibbles of table 29 from the
//        trailing address on.
// A request the CNC cannot apply changes nothing: 3 for numbers beyond its tables, 4 for a type
// or axis it does not have, 2 for data that do not match the numbers, 5 for a trailing address
// outside the table it names.
//
//   sim::CncServer server(*board, cnc);
//   sim::install_offset_handlers(server, board->node(0));
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_offset_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
