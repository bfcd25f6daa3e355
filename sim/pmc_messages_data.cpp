#include "sim/pmc_messages_data.h"

#include <stdexcept>

#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

void lay_pmc_message_rings(CncImage& cnc, uint16_t path, uint16_t slots, uint16_t buffer_size) {
  PathRef p = cnc.path(path);
  p.ring(pmc_messages::from_pmc, slots, buffer_size);
  p.ring(pmc_messages::to_pmc, slots, buffer_size);
}

void queue_pmc_messages(CncImage& cnc, uint16_t path,
                        const std::vector<std::vector<uint8_t>>& messages) {
  const RingLayout& r = cnc.path(path).ring_layout(pmc_messages::from_pmc);
  const uint32_t room = r.slots > 1 ? r.slots - 1u : 1u;
  if (messages.size() > room) throw std::out_of_range("more PMC messages than the ring holds");
  const uint32_t index = r.window + r.index_block;
  uint16_t pmc = cnc.peek16(window_space, window_base + index);
  for (const std::vector<uint8_t>& m : messages) {
    if (m.size() > r.buffer_size) throw std::out_of_range("a PMC message longer than its slot");
    const uint16_t slot = r.slots > 1 ? pmc : 0;
    const uint32_t at = r.window + r.slot_array + 8u * slot;
    cnc.poke16(window_space, window_base + at, static_cast<uint16_t>(m.size()));
    cnc.poke_bytes(window_space,
                   window_base + r.window + r.buffers + uint32_t{slot} * r.buffer_size, m);
    pmc =
        r.slots > 1 ? static_cast<uint16_t>((pmc + 1u) % r.slots) : static_cast<uint16_t>(pmc ^ 1);
  }
  cnc.poke16(window_space, window_base + index, pmc);
}

void add_pmc_message_data(Machine& m) {
  for (auto& [p, d] : m.paths) {
    if (d.pmc_areas.empty()) continue;  // paths 2 to 4 use path 1's PMC
    d.builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      lay_pmc_message_rings(cnc, path, pmc_messages::preset_slots, pmc_messages::preset_buffer);
    });
  }
}

}  // namespace kelvo::sim
