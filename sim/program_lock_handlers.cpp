#include "sim/program_lock_handlers.h"

#include <algorithm>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace lk = program_lock;


// The places that the table's count names and its room holds (the library may have damaged
// either).
uint32_t places_of(const BusMemory& mem, const DirectoryEntry& e) {
  if (e.size == 0 || e.address == 0 || e.size <= lk::places) return 0;
  const uint32_t n = mem.peek8(entry_bus_space(e), entry_bus_address(e, lk::count));
  return std::min<uint32_t>(n, (e.size - lk::places) / 4);
}

Answer change_lock(BusMemory& mem, const ReceivedRequest& r, bool lock) {
  const DirectoryEntry e = table_entry_in(mem, r.ring_path, lk::table);
  const uint32_t places = places_of(mem, e);
  if (places == 0) return Answer::fail(lk::refused);
  const uint32_t number = r.data_long(0);
  if (number == 0) return Answer::fail(lk::refused);
  auto at = [&](uint32_t i) { return entry_bus_address(e, lk::places + 4 * i); };
  bool found = false;
  for (uint32_t i = 0; i < places; ++i) {
    if (mem.peek32(entry_bus_space(e), at(i)) != number) continue;
    found = true;
    if (!lock) mem.poke32(entry_bus_space(e), at(i), 0);
  }
  if (lock && !found) {
    for (uint32_t i = 0; i < places; ++i) {
      if (mem.peek32(entry_bus_space(e), at(i)) != 0) continue;
      mem.poke32(entry_bus_space(e), at(i), number);
      return Answer::ok();
    }
    return Answer::fail(lk::refused);
  }
  return lock || found ? Answer::ok() : Answer::fail(lk::refused);
}

}  // namespace

void set_program_locks(CncImage& image, uint16_t path, const ProgramLocks& locks) {
  PathRef p = image.path(path);
  const DirectoryEntry old = p.entry_of(lk::table);
  std::vector<uint8_t> kept;
  if (old.address != 0)
    for (uint32_t i = 0; i < old.size; ++i)
      kept.push_back(image.peek8(static_cast<uint8_t>(old.space), old.address + i));
  const uint32_t needed = lk::places + 4u * std::max<uint32_t>(locks.places, 1);
  p.empty_table(lk::table, std::max<uint32_t>(needed, static_cast<uint32_t>(kept.size())));
  if (!kept.empty()) p.table_bytes(lk::table, 0, kept);
  p.table_bytes(lk::table, lk::count, {locks.places});
  for (uint32_t i = 0; i < locks.places; ++i)
    p.table_long(lk::table, lk::places + 4 * i, i < locks.locked.size() ? locks.locked[i] : 0);
}

void install_program_lock_handlers(CncServer& server, BusMemory& mem) {
  server.on(lk::set_request,
            [&mem](const ReceivedRequest& r) { return change_lock(mem, r, true); });
  server.on(lk::reset_request,
            [&mem](const ReceivedRequest& r) { return change_lock(mem, r, false); });
}

void add_program_lock_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    data.builders.push_back([](CncImage& image, uint16_t path, const PathData&) {
      set_program_locks(image, path, {.places = 4, .locked = {0, 1000, 0, 9001}});
    });
  }
}

}  // namespace kelvo::sim
