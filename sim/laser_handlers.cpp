#include "sim/laser_handlers.h"

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

uint8_t bus_space(const DirectoryEntry& e) {
  return e.space == default_window_space_code ? window_space : static_cast<uint8_t>(e.space);
}
uint32_t bus_address(const DirectoryEntry& e, uint32_t address) {
  return e.space == default_window_space_code ? window_base + address : address;
}

Answer store_rows(BusMemory& mem, const laser::ConditionTable& t, const ReceivedRequest& r) {
  const DirectoryEntry e = table_entry_in(mem, r.path, t.table);
  if (e.size == 0 || e.address == 0) return Answer::fail(6);
  const uint16_t first = r.arguments[0];
  const uint16_t last = r.arguments[2];
  if (last < first || size_t{last - first + 1u} * t.entry_size > r.data.size())
    return Answer::fail(2);
  for (uint32_t index = first; index <= last; ++index) {
    if (index < 1 || index > t.rows || index * uint32_t{t.row_size} > e.size)
      return Answer::fail(5, {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)});
    const uint8_t* entry = r.data.data() + size_t{index - first} * t.entry_size;
    const uint32_t row = e.address + (index - 1) * t.row_size;
    for (uint8_t i = 0; i < t.run_count; ++i) {
      const laser::FieldRun& f = t.runs[i];
      for (uint32_t b = 0; b < uint32_t{f.count} * f.width; ++b)
        mem.poke8(bus_space(e), bus_address(e, row + f.row + b), entry[f.wire + b]);
    }
  }
  return Answer::ok();
}

}  // namespace

void install_laser_handlers(CncServer& server, BusMemory& mem) {
  for (const laser::ConditionTable* t : laser::condition_tables)
    server.on(t->request, [&mem, t](const ReceivedRequest& r) { return store_rows(mem, *t, r); });
}

}  // namespace kelvo::sim
