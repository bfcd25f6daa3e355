// The program lock of a simulated CNC: the lock places in table 297 (a count byte at 5540, a u32
// per place from 5544, 0 for a free place) and the requests that change them:
//   695  locks the program of the request's u32 (data +0): kept where it is locked already,
//        else put in the first free place; refused with 5 when no place is free;
//   696  unlocks it: its places go back to 0; refused with 5 when it is not locked.
// Table 297 is the path's system area, which other data share: its other bytes are kept.
//
//   sim::set_program_locks(image, 1, {.places = 4, .locked = {0, 1234, 0, 5678}});
//   sim::install_program_lock_handlers(server, board->node(0));
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct ProgramLocks {
  uint8_t places = 0;
  std::vector<uint32_t> locked;  // by place; missing places are free
};

// Lays the lock places into table 297 of the path, keeping what the table holds.
void set_program_locks(CncImage& image, uint16_t path, const ProgramLocks& locks);

void install_program_lock_handlers(CncServer& server, BusMemory& mem);

// The presets' locks: four places of which two hold a program.
struct Machine;
void add_program_lock_data(Machine& machine);

}  // namespace kelvo::sim
