// The CNC side of the communication messages: request 631 tells the CNC that the received
// message has been read, and it clears the received flag (bit 3 of table 231's byte).
#pragma once

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_comm_message_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
