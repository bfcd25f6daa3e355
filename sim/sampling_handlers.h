// The CNC side of servo and spindle sampling. Requests 678 and 775 record the channels and work
// out the words each sample gives (the CNC's base from the system area byte 1210, by each
// counted channel's rate code; a spindle channel by bit 7 of diagnosis 400 of its path); 680,
// 776 and 771 start a producer that writes sample blocks into the ring of table 388 (event
// blocks after 776), moving the write offset of table 389 and setting the data flag of table
// 390; 679 clears the channels; 692, 693 and 777 stop the producer, the ends setting the ended
// flag; 694 fills the eight one-shot words at absolute window offset 0xC2F00.
//
// The producer fills the ring as far as it has room at the start and again each time the library
// moves the read offset, until it has written its run of blocks (or is stopped); with `overflow` it
// sets the overflow flag when it meets the read offset with blocks left. Every offset and size it
// reads from the tables is checked against the ring first.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct SamplingOptions {
  uint32_t blocks_per_run = 0xffffffff;  // blocks a start produces in all
  int header_shift = 0;                  // headers total << shift (negative: >> -shift)
  bool overflow = false;                 // meeting the read offset with blocks left sets bit 2
  uint16_t event_every = 0;              // event blocks: every n-th carries event word n (0: none)
  std::array<uint16_t, 8> one_shot = {0x0101, 0x0202, 0x0303, 0x0404,
                                      0x0505, 0x0606, 0x0707, 0x0808};
  std::map<uint16_t, bool> spindle_bit;  // bit 7 of diagnosis 400 by path
};

// What the CNC holds of one path's sampling, for tests.
struct SamplingSide {
  std::vector<std::array<uint8_t, 10>> channels;  // the entries of the last set-up
  uint16_t words_per_sample = 0;
  bool running = false;
  uint32_t produced = 0;  // blocks written since the last start
};

class SamplingCnc;

// Serves the sampling requests of every path of `mem` that carries the sampling tables.
std::shared_ptr<SamplingCnc> install_sampling_handlers(CncServer& server, BusMemory& mem,
                                                       SamplingOptions options = {});

SamplingSide sampling_side(const SamplingCnc& cnc, uint16_t path);

}  // namespace kelvo::sim
