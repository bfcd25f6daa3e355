// The PMC's message rings on a simulated CNC: what the presets carry (channels 32 and 48 on
// every path with a PMC of its own) and the messages the PMC has queued on channel 32, which a
// scenario states (kind pmc_message).
//
//   sim::lay_pmc_message_rings(cnc, 1, 4, 64);            // both rings, 4 slots of 64 bytes
//   sim::queue_pmc_messages(cnc, 1, {{'O', 'K'}, {}});   // two messages, the second empty
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/presets.h"

namespace kelvo::sim {

// Channels 32 and 48 of the path's PMC as rings of `slots` slots of `buffer_size` bytes.
void lay_pmc_message_rings(CncImage& cnc, uint16_t path, uint16_t slots, uint16_t buffer_size);
// Messages the PMC has written into channel 32 from its index on, its index advanced past them.
// Throws when they do not fit the ring (one slot stays free, or the single slot of a one-slot
// ring) or a message is longer than the slot buffer.
void queue_pmc_messages(CncImage& cnc, uint16_t path,
                        const std::vector<std::vector<uint8_t>>& messages);

// On every path of the machine with a PMC of its own: both rings, empty.
void add_pmc_message_data(Machine& m);

}  // namespace kelvo::sim
