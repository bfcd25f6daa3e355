#include "sim/comm_messages_handlers.h"

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void install_comm_message_handlers(CncServer& server, BusMemory& mem) {
  BusMemory* m = &mem;
  server.on(comm_messages::acknowledge, [m](const ReceivedRequest& r) {
    const DirectoryEntry e = table_entry_in(*m, r.ring_path, comm_messages::received_state);
    if (!e.present()) return Answer::fail(2);
    const auto clear = [](uint8_t v) {
      return static_cast<uint8_t>(v & ~comm_messages::received_present);
    };
    if (e.space == default_window_space_code)
      m->set_window8(e.address, clear(m->window8(e.address)));
    else
      m->poke8(static_cast<uint8_t>(e.space), e.address,
               clear(m->peek8(static_cast<uint8_t>(e.space), e.address)));
    return Answer::ok();
  });
}

}  // namespace kelvo::sim
