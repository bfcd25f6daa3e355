/*
 * Answers the requests that stop, restart, clear or set up a path's histories. Stopping and
 * restarting sets a flag in the CncHistories object that the caller also gets, under its mutex.
 * The other handlers look a table up in the node's memory, refuse with an error when it is absent,
 * and otherwise change its words in place.
 */
#include "sim/history_handlers.h"

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"

namespace kelvo::sim {
namespace {

constexpr uint16_t first_loader_path = 5;

// The path whose tables a request works on.
uint16_t history_path(const ReceivedRequest& r) {
  return r.ring_path == first_loader_path ? uint16_t{1} : r.ring_path;
}

bool present(const DirectoryEntry& e) { return e.size != 0 && e.address != 0; }

}  // namespace

// A path outside 1 to 8 reads flag 0, which index() keeps apart from the real paths.
bool CncHistories::message_stopped(uint16_t path) const {
  std::lock_guard lock(mutex_);
  return message_stopped_[index(path)];
}
bool CncHistories::operation_stopped(uint16_t path) const {
  std::lock_guard lock(mutex_);
  return operation_stopped_[index(path)];
}

std::shared_ptr<CncHistories> install_history_handlers(CncServer& server, BusMemory& mem) {
  auto h = std::make_shared<CncHistories>();
  // flags points into the object h owns; the four handlers that use it hold a copy of h, so the
  // flags live as long as they do. mem is held by reference and must outlive its handlers.
  auto set = [h](bool* flags, const ReceivedRequest& r, bool stopped) {
    std::lock_guard lock(h->mutex_);
    flags[CncHistories::index(history_path(r))] = stopped;
    return Answer::ok();
  };
  server.on(634, [h, set](const ReceivedRequest& r) { return set(h->message_stopped_, r, true); });
  server.on(635, [h, set](const ReceivedRequest& r) { return set(h->message_stopped_, r, false); });
  server.on(607,
            [h, set](const ReceivedRequest& r) { return set(h->operation_stopped_, r, true); });
  server.on(608,
            [h, set](const ReceivedRequest& r) { return set(h->operation_stopped_, r, false); });
  server.on(636, [&mem](const ReceivedRequest& r) {
    const DirectoryEntry e = table_entry_in(mem, history_path(r), 238);
    if (!present(e)) return Answer::fail(6);
    // Just the count goes to 0; the message bytes stay.
    mem.poke16(entry_bus_space(e), entry_bus_address(e, 0x870), 0);
    return Answer::ok();
  });
  server.on(609, [&mem](const ReceivedRequest& r) {
    if (r.arguments[2] > 1) return Answer::fail(4);
    const uint16_t path = history_path(r);
    const bool current = present(table_entry_in(mem, path, 466));
    const DirectoryEntry start = table_entry_in(mem, path, current ? 467 : 126);
    const DirectoryEntry end = table_entry_in(mem, path, current ? 468 : 127);
    if (!present(start) || !present(end)) return Answer::fail(6);
    // End equal to start means an empty ring; the old words stay in it.
    mem.poke16(entry_bus_space(end), entry_bus_address(end, 0),
               mem.peek16(entry_bus_space(start), entry_bus_address(start, 0)));
    return Answer::ok();
  });
  server.on(610, [&mem](const ReceivedRequest& r) {
    const uint16_t path = history_path(r);
    DirectoryEntry e = table_entry_in(mem, path, 469);
    uint16_t slots = 45;
    if (!present(e)) {
      e = table_entry_in(mem, path, 165);
      slots = 20;
    }
    if (!present(e)) return Answer::fail(6);
    const uint16_t n = r.arguments[2];
    if (n < 1 || n > slots || r.data.size() < 6u * n) return Answer::fail(2);
    // The numbers are checked in a pass of their own before the first write, so a refused request
    // changes no slot.
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t number = r.data_word(6u * i);
      if (number < 1 || number > slots) return Answer::fail(5);
    }
    for (uint16_t i = 0; i < n; ++i) {
      // Record {3, address, code, bit} goes to byte 8 of the table, where code and bit come first
      // and the address follows.
      const uint32_t at = 4u * (r.data_word(6u * i) - 1u);
      mem.poke16(entry_bus_space(e), entry_bus_address(e, at),
                 static_cast<uint16_t>(r.data[6u * i + 4] | r.data[6u * i + 5] << 8));
      mem.poke16(entry_bus_space(e), entry_bus_address(e, at + 2), r.data_word(6u * i + 2));
    }
    return Answer::ok();
  });
  return h;
}

}  // namespace kelvo::sim
