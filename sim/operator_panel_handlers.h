// The CNC side of the operator panel writes, on tables 128 to 130 of the request's path:
//   618 the switches: argument 2 the mask (bits 0 to 7), data the u16 switch bits; table 129's
//       byte i becomes 1 or 0 for each selected switch;
//   617 the signals: argument 2 the mask, data 32 bytes of which the first 26 are the thirteen
//       signal words; each selected word's low byte goes to its table 128 byte (none for 6);
//   66 the parameter write as sim/param_write_handlers.h serves it, and every byte parameter
//       7220 to 7283 it writes is mirrored into the name of table 130.
// A request without its data, or a path without the tables, is refused with 2.
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_operator_panel_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
