/*
 * Serves the write and history requests of a laser CNC by moving bytes into tables found through
 * the directory of the request's path, looked up anew for each request. Condition rows and
 * management times arrive in the request itself. History entries are copied from their own table
 * to a block in CNC memory, and the reply carries just the block's place. Both histories share
 * that block, so a client has to read it before asking again.
 */
#include "sim/laser_handlers.h"

#include <algorithm>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/laser_feedback_handlers.h"

namespace kelvo::sim {
namespace {

Answer store_rows(BusMemory& mem, const laser::ConditionTable& t, const ReceivedRequest& r) {
  const DirectoryEntry e = table_entry_in(mem, r.path, t.table);
  if (e.size == 0 || e.address == 0) return Answer::fail(6);
  const uint16_t first = r.arguments[0];
  const uint16_t last = r.arguments[2];
  // The order test comes first so that the count cannot go negative; indexes 2 to 4 need three
  // entries of data.
  if (last < first || size_t{last - first + 1u} * t.entry_size > r.data.size())
    return Answer::fail(2);
  // The index is wider than the 16-bit limits: with last = 65535 a 16-bit counter would wrap to 0
  // and the loop would not end.
  for (uint32_t index = first; index <= last; ++index) {
    // Checked row by row, so rows before the bad index stay stored. The detail is low byte first:
    // 300 gives 0x2c, 0x01.
    if (index < 1 || index > t.rows || index * uint32_t{t.row_size} > e.size)
      return Answer::fail(5, {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)});
    const uint8_t* entry = r.data.data() + size_t{index - first} * t.entry_size;
    // An entry and its row place the fields differently, so each run is copied from its wire
    // offset to its row offset; row bytes outside the runs keep their values.
    for (uint8_t i = 0; i < t.run_count; ++i) {
      const laser::FieldRun& f = t.runs[i];
      for (uint32_t b = 0; b < uint32_t{f.count} * f.width; ++b)
        mem.poke8(entry_bus_space(e), entry_bus_address(e, (index - 1) * t.row_size + f.row + b),
                  entry[f.wire + b]);
    }
  }
  return Answer::ok();
}

// 130 / 131: the entries first to first + wanted - 1 that the history holds into the block,
// {i16 placed, entries}; the reply names the block.
Answer lay_history(BusMemory& mem, const laser::History& h, const ReceivedRequest& r) {
  const DirectoryEntry source = table_entry_in(mem, r.path, h.table);
  const DirectoryEntry block = table_entry_in(mem, r.path, laser::history_block_table);
  if (source.size < 2 || block.size < 2) return Answer::fail(6);
  const uint16_t first = r.arguments[0];
  const uint16_t wanted = r.arguments[2];
  if (first >= h.entries) return Answer::fail(3);
  const auto kept =
      static_cast<int16_t>(mem.peek16(entry_bus_space(source), entry_bus_address(source, 0)));
  // With 12 entries kept and first = 10, two are left, even when five are wanted. A negative count
  // or a first past the kept ones gives 0, which is still answered as success.
  uint32_t placed = kept > first ? static_cast<uint32_t>(kept - first) : 0;
  placed = std::min<uint32_t>({placed, wanted, (source.size - 2u) / h.entry_size - first,
                               (block.size - 2u) / h.entry_size});
  for (uint32_t b = 0; b < placed * h.entry_size; ++b) {
    const uint8_t v =
        mem.peek8(entry_bus_space(source), entry_bus_address(source, 2 + first * h.entry_size + b));
    mem.poke8(entry_bus_space(block), entry_bus_address(block, 2 + b), v);
  }
  // The count alone tells which entries are valid, since bytes of an earlier, longer answer stay
  // behind the new ones.
  mem.poke16(entry_bus_space(block), entry_bus_address(block, 0), static_cast<uint16_t>(placed));
  return Answer::ok(history_reply(block));
}

// 132: one pair of table 428.
Answer store_management_time(BusMemory& mem, const ReceivedRequest& r) {
  const DirectoryEntry e = table_entry_in(mem, r.path, laser::management_table);
  if (e.size == 0 || e.address == 0) return Answer::fail(6);
  const uint16_t entry = r.arguments[0];
  // Pairs follow a 2-byte head, so entry 39 needs a table of 2 + 8 * 40 = 322 bytes.
  if (entry >= laser::management_entries || 2u + 8u * (entry + 1u) > e.size) return Answer::fail(3);
  if (r.data.size() < 8) return Answer::fail(2);
  for (uint32_t b = 0; b < 8; ++b)
    mem.poke8(entry_bus_space(e), entry_bus_address(e, 2 + 8 * entry + b), r.data[b]);
  return Answer::ok();
}

}  // namespace

std::vector<uint8_t> history_reply(const DirectoryEntry& block) {
  std::vector<uint8_t> bytes(8, 0);
  // Low byte first; bytes 0 and 1 of the reply stay zero.
  for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<uint8_t>(block.address >> (8 * i));
  bytes[6] = static_cast<uint8_t>(block.space);
  bytes[7] = static_cast<uint8_t>(block.space >> 8);
  return bytes;
}

void install_laser_handlers(CncServer& server, BusMemory& mem) {
  // The handlers copy the table pointer but hold mem by reference, so mem must outlive their use
  // by the server.
  for (const laser::ConditionTable* t : laser::condition_tables)
    server.on(t->request, [&mem, t](const ReceivedRequest& r) { return store_rows(mem, *t, r); });
  for (const laser::History* h : {&laser::offset_history, &laser::discharge_history})
    server.on(h->request, [&mem, h](const ReceivedRequest& r) { return lay_history(mem, *h, r); });
  server.on(laser::management_request,
            [&mem](const ReceivedRequest& r) { return store_management_time(mem, r); });
  install_laser_feedback_handlers(server, mem);
}

}  // namespace kelvo::sim
