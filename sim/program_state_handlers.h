// The CNC side of the modal, program, restart and timer requests, answering from the CNC's
// memory as a CNC would:
// - 139 sets the clock (table 299) from the date or time sent;
// - 233 and 249 move the execution pointer (table 155) within the running program, or (249)
//   to a program of the CNC's program memory, answering 1 for a program it does not hold, and
//   answer the position set;
// - 611 and 613 search a sequence number: the number becomes the modal N value;
// - 620 sets the MDI pointer (table 161);
// - 652 starts the program (status byte 1 becomes 3) and 653 resets the CNC (status byte 1 0).
// With `acknowledge_resets`, the CNC also acknowledges every reset request raised in the
// handshake words of table 405 at once.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

inline constexpr uint16_t set_clock_request = 139;
inline constexpr uint16_t set_pointer_any_request = 233;
inline constexpr uint16_t set_pointer_request = 249;
inline constexpr uint16_t sequence_search_request = 611;
inline constexpr uint16_t restart_search_request = 613;
inline constexpr uint16_t set_mdi_pointer_request = 620;
inline constexpr uint16_t start_request = 652;
inline constexpr uint16_t reset_request = 653;

struct ProgramStateOptions {
  std::vector<uint32_t> programs;  // the program numbers request 249 accepts
  bool acknowledge_resets = false;
};

void install_program_state_handlers(CncServer& server, BusMemory& mem,
                                    const ProgramStateOptions& options);

}  // namespace kelvo::sim
