#include "sim/dynamic_handlers.h"

#include "sim/cnc_layout.h"
#include "sim/state_handlers.h"

namespace kelvo::sim {
namespace {

constexpr uint16_t feedback_table = 381;
constexpr uint16_t max_paths = 8;

}  // namespace

void install_dynamic_handlers(CncServer&, BusMemory& mem, std::shared_ptr<FeedbackAnswer> answer) {
  if (answer == nullptr) answer = std::make_shared<FeedbackAnswer>();
  BusMemory* m = &mem;
  for (uint16_t path = 1; path <= max_paths; ++path) {
    const DirectoryEntry e = table_entry_in(mem, path, feedback_table);
    if (e.size == 0 || e.address == 0) continue;
    const bool window = e.space == mem.peek16(board_area, window_space_code_word);
    const uint8_t space = window ? window_space : static_cast<uint8_t>(e.space);
    const uint32_t address = window ? window_base + e.address : e.address;
    mem.on_write(space, address, 2, [m, answer, space, address](uint8_t, uint32_t, uint32_t) {
      if (m->peek16(space, address) != 1) return;
      ++answer->requests;
      if (!answer->answers) return;
      m->poke16(space, address + 2, answer->status);
      m->poke16(space, address, 0);
    });
  }
}

}  // namespace kelvo::sim
