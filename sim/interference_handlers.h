// The CNC side of the interference check requests:
//   642 write sets: argument 1 the first set, 2 the type, 3 the last set; the i32 values (all of
//       each set for type -1, else one) into table 257, whose sets hold table 257's size / (4 x
//       the set count of table 258) values; a set beyond the count answers 3;
//   765 the tool management's two interference words, `words`;
//   698 apply the cutting-condition set of function argument 1 (0 or 1; another: 5).
#pragma once

#include <array>
#include <cstdint>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void install_interference_handlers(CncServer& server, BusMemory& mem,
                                   std::array<uint16_t, 2> words = {1, 0});

}  // namespace kelvo::sim
