// The CNC side of the servo feedback handshake: when the library writes 1 to the first word of
// table 381, the CNC puts its status in the second word and clears the first one, unless told to
// stay silent (the library then gives up after 8 ms) or to answer late.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct FeedbackAnswer {
  bool answers = true;
  uint16_t status = 0;    // 1 and 2 refuse the read
  uint32_t delay_ms = 0;  // the answer comes this long after the request (on a thread of its own)
  uint32_t requests = 0;  // handshakes seen
};

// Hooks the handshake of every path of the CNC that `server` serves in `mem`; the answer
// controls how it is answered (tests change it between calls).
void install_dynamic_handlers(CncServer& server, BusMemory& mem,
                              std::shared_ptr<FeedbackAnswer> answer = nullptr);

}  // namespace kelvo::sim
