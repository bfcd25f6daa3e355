/*
 * Serves six request codes by reading and writing the node's memory directly, so a later read
 * finds what a write left there. Each handler turns a variable number into a place on the bus: a
 * macro table cell, an entry of the system store, or a P-code cell. It then converts between the
 * 6-byte value pair of a request and the form kept in memory. The handlers hold no state of their
 * own. Writing a fixture offset variable also updates the fixture tables and the active offset,
 * which are derived from the store.
 */
#include "sim/macro_handlers.h"

#include <cstring>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/macro_data.h"

namespace kelvo::sim {
namespace {

// A table of the ring's path as a bus space and address.
bool path_table(const BusMemory& mem, uint16_t path, uint16_t n, uint8_t& space, uint32_t& address,
                uint16_t& size) {
  // Each path has its own 64 KiB window, so path 2 starts at 0x10000; the path number must be at
  // least 1.
  const uint32_t window = (path - 1u) << 16;
  if (n >= mem.window16(window + window_header::directory_count)) return false;
  const DirectoryEntry e = table_entry_in(mem, path, n);
  if (!e.present()) return false;
  // The board area holds the code that marks a table as lying in the window. Such an entry's
  // address is relative to the window, so window_base is added; other entries already carry a bus
  // space and address.
  if (e.space == mem.peek16(board_area, window_space_code_word)) {
    space = window_space;
    address = window_base + e.address;
  } else {
    space = static_cast<uint8_t>(e.space);
    address = e.address;
  }
  size = e.size;
  return true;
}

// The cell of a custom macro variable below 1000: its table's address (as the library names it)
// and the bus place.
struct MacroCell {
  uint32_t named;  // the address the request names
  uint8_t space;
  uint32_t address;
};
// Picks the table by number range, then the 5-byte cell within it. #160 is index 10 of table 8,
// bytes 50 to 54, so that table must hold at least 55 bytes.
std::optional<MacroCell> macro_cell(const BusMemory& mem, uint16_t path, int32_t n) {
  uint16_t table = 0;
  uint32_t index = 0;
  if (n < 1) return std::nullopt;
  if (n < 100)
    table = 6, index = static_cast<uint32_t>(n - 1);
  else if (n < 150)
    table = 7, index = static_cast<uint32_t>(n - 100);
  else if (n < 500)
    table = 8, index = static_cast<uint32_t>(n - 150);
  else if (n < 532)
    table = 9, index = static_cast<uint32_t>(n - 500);
  else if (n < 1000)
    table = 10, index = static_cast<uint32_t>(n - 532);
  else
    return std::nullopt;
  uint8_t space = 0;
  uint32_t address = 0;
  uint16_t size = 0;
  if (!path_table(mem, path, table, space, address, size) || 5 * index + 5 > size)
    return std::nullopt;
  const DirectoryEntry e = table_entry_in(mem, path, table);
  // The named address is the raw directory one, without window_base, because requests are checked
  // against that form.
  return MacroCell{e.address + 5 * index, space, address + 5 * index};
}

std::vector<uint8_t> pair_bytes(int32_t value, uint16_t places) {
  std::vector<uint8_t> b(6);
  std::memcpy(b.data(), &value, 4);
  std::memcpy(b.data() + 4, &places, 2);
  return b;
}

// The record is 12 bytes of header, 6 per variable, then a 4-byte address. For #100 to #102 the
// length is 18, the address sits at offset 30 and the record needs 34 bytes.
Answer write_macros(BusMemory& mem, const ReceivedRequest& r) {
  const int32_t first = r.arguments[0];
  const int32_t last = r.arguments[2];
  const uint32_t count = r.length / 6u;
  if (last < first || count != static_cast<uint32_t>(last - first + 1) ||
      r.record.size() < 12 + 6 * count + 4)
    return Answer::fail(2);
  const auto head = macro_cell(mem, r.ring_path, first);
  if (!head) return Answer::fail(3);
  uint32_t named = 0;  // the address after the values, beyond the declared data length
  std::memcpy(&named, r.record.data() + 12 + 6 * count, 4);
  if (named != head->named) return Answer::fail(5);
  for (uint32_t i = 0; i < count; ++i) {
    // Looked up afresh for each variable, since a range may cross tables: #149 ends table 7 and
    // #150 starts table 8. Cells written before a failing lookup keep their new values.
    const auto c = macro_cell(mem, r.ring_path, first + static_cast<int32_t>(i));
    if (!c) return Answer::fail(3);
    // The request puts the mantissa first and the exponent in the word after it; the cell has the
    // exponent byte first, so the mantissa lands at the odd offset 1.
    mem.poke8(c->space, c->address, static_cast<uint8_t>(r.data_word(6 * i + 4)));
    mem.poke32(c->space, c->address + 1, r.data_long(6 * i));
  }
  return Answer::ok();
}

// These bounds keep the store's addresses inside one path's share: 10000 variables of 6 bytes take
// 60000 of its 65536 bytes.
bool in_store(int32_t n) { return n >= system_store_first && n <= system_store_last; }

// The active fixture offset number: variable 5500, its value taken whole.
int32_t active_fixture_number(const BusMemory& mem, uint16_t path) {
  const uint32_t at = system_store_address(path, 5500);
  int32_t v = static_cast<int32_t>(mem.peek32(system_store_space, at));
  // Drops the decimals by integer division: 2000 with 3 places gives 2. A places word of 10 or
  // more leaves the value unscaled.
  for (uint16_t p = mem.peek16(system_store_space, at + 4); p > 0 && p < 10; --p) v /= 10;
  return v;
}

Answer read_system(BusMemory& mem, const ReceivedRequest& r) {
  const int32_t n = r.arguments[0];
  if (!in_store(n)) return Answer::fail(3);
  const uint32_t at = system_store_address(r.ring_path, n);
  std::vector<uint8_t> bytes(6, 0);  // the response's words before the value
  const auto value = pair_bytes(static_cast<int32_t>(mem.peek32(system_store_space, at)),
                                mem.peek16(system_store_space, at + 4));
  bytes.insert(bytes.end(), value.begin(), value.end());
  Answer a = Answer::ok(bytes);
  // The declared length covers the 6-byte value pair alone, although 12 bytes are carried.
  a.length = 6;
  return a;
}

Answer write_system(BusMemory& mem, const ReceivedRequest& r) {
  const int32_t n = r.arguments[0];
  if (!in_store(n) || r.data.size() < 6) return Answer::fail(3);
  const uint32_t at = system_store_address(r.ring_path, n);
  // Stored before the fixture step below, which reads variable 5500 back to find the newly active
  // number.
  mem.poke32(system_store_space, at, r.data_long(0));
  mem.poke16(system_store_space, at + 4, r.data_word(4));
  // Fixture offsets: the CNC keeps the variables' values in its tables too, and the active
  // offset (variables 5501 on, and table 479 at twice the value) follows the offset of the
  // active number (variable 5500).
  const int32_t k = n - 5500;
  // Each offset number spans 20 variables. #5543 gives k = 43, so number 2, axis 3, at byte 40 of
  // table 480; number 0 is the active offset.
  const int32_t number = k / 20;
  const int32_t axis = k % 20;
  if (k >= 0 && number <= 8 && axis <= 8) {
    uint8_t space = 0, active_space = 0;
    uint32_t address = 0, active_address = 0;
    uint16_t size = 0, active_size = 0;
    const bool offsets = path_table(mem, r.ring_path, 480, space, address, size);
    const bool active =
        path_table(mem, r.ring_path, 479, active_space, active_address, active_size);
    // The active offset's axis: its variable (5500 + axis, with its places) and table 479.
    auto set_active = [&](int32_t a, uint32_t v, uint16_t places, bool variable) {
      if (variable) {
        const uint32_t var = system_store_address(r.ring_path, 5500 + a);
        mem.poke32(system_store_space, var, v);
        mem.poke16(system_store_space, var + 4, places);
      }
      const uint32_t at = (a - 1) * 4u;
      if (active && at + 4 <= active_size) mem.poke32(active_space, active_address + at, 2 * v);
    };
    if (k == 0) {
      const int32_t now = active_fixture_number(mem, r.ring_path);
      for (int32_t a = 1; a <= 8; ++a) {
        const uint32_t var = system_store_address(r.ring_path, 5500 + 20 * now + a);
        // A number outside 1 to 8 selects no stored offset, so the active one becomes zero on all
        // eight axes.
        const bool held = now >= 1 && now <= 8;
        set_active(a, held ? mem.peek32(system_store_space, var) : 0,
                   held ? mem.peek16(system_store_space, var + 4) : 0, true);
      }
    } else if (axis >= 1 && number == 0) {
      // Passes false because the variable written is itself the active offset's and already holds
      // the value; only table 479 is left to update.
      set_active(axis, r.data_long(0), r.data_word(4), false);
    } else if (axis >= 1) {
      const uint32_t at = (number - 1) * 32u + (axis - 1) * 4u;
      if (offsets && at + 4 <= size) mem.poke32(space, address + at, r.data_long(0));
      // Editing an offset that is not active changes table 480 but leaves the active offset alone.
      if (number == active_fixture_number(mem, r.ring_path))
        set_active(axis, r.data_long(0), r.data_word(4), true);
    }
  }
  return Answer::ok();
}

// P-code numbers are 32 bits wide and start at byte 6 of the record, so they are copied out
// bytewise; a record too short to hold one gives 0.
uint32_t wide_number(const ReceivedRequest& r) {
  uint32_t n = 0;
  if (r.record.size() >= 10) std::memcpy(&n, r.record.data() + 6, 4);
  return n;
}

Answer read_pcode(BusMemory& mem, const ReceivedRequest& r) {
  const auto c = locate_pcode_cell(mem, r.ring_path, static_cast<int32_t>(wide_number(r)));
  // Only 5-byte cells can be expressed as a value and exponent pair, so 2-byte variables answer 3.
  if (!c || c->width != 5) return Answer::fail(3);
  std::vector<uint8_t> bytes(10, 0);  // the rest of the 16-byte response form
  const auto value = pair_bytes(static_cast<int32_t>(mem.peek32(c->space, c->address + 1)),
                                mem.peek8(c->space, c->address));
  bytes.insert(bytes.end(), value.begin(), value.end());
  Answer a = Answer::ok(bytes);
  a.length = 6;
  return a;
}

Answer write_pcode(BusMemory& mem, const ReceivedRequest& r) {
  const auto c = locate_pcode_cell(mem, r.ring_path, static_cast<int32_t>(wide_number(r)));
  // The 22 bytes cover the whole pair: mantissa at 16 to 19, exponent word at 20, of which the low
  // byte is kept.
  if (!c || c->width != 5 || r.record.size() < 22) return Answer::fail(3);
  mem.poke8(c->space, c->address, r.record[20]);
  mem.poke_bytes(c->space, c->address + 1, r.record.data() + 16, 4);
  return Answer::ok();
}

Answer write_pcodes(BusMemory& mem, const ReceivedRequest& r) {
  if (r.record.size() < 16) return Answer::fail(2);
  uint32_t first = 0;
  uint32_t last = 0;
  std::memcpy(&first, r.record.data() + 6, 4);
  std::memcpy(&last, r.record.data() + 12, 4);
  const uint32_t count = r.length / 6u;
  // Two variables mean a length of 12 and a record of at least 32 bytes, with the address at
  // offset 28.
  if (last < first || count != last - first + 1 || r.record.size() < 20u + 6 * count)
    return Answer::fail(2);
  const auto head = locate_pcode_cell(mem, r.ring_path, static_cast<int32_t>(first));
  uint32_t named = 0;
  std::memcpy(&named, r.record.data() + 16 + 6 * count, 4);
  if (!head || head->width != 5) return Answer::fail(3);
  // Only the low 24 bits are compared, so the top byte of either address does not matter.
  if ((named & 0xffffff) != (head->address & 0xffffff)) return Answer::fail(5);
  for (uint32_t i = 0; i < count; ++i) {
    const auto c = locate_pcode_cell(mem, r.ring_path, static_cast<int32_t>(first + i));
    if (!c || c->width != 5) return Answer::fail(3);
    const uint8_t* v = r.record.data() + 16 + 6 * i;
    mem.poke8(c->space, c->address, v[4]);
    mem.poke_bytes(c->space, c->address + 1, v, 4);
  }
  return Answer::ok();
}

}  // namespace

// The handlers keep a pointer to mem, so it must outlive every request the server dispatches to
// them.
void install_macro_handlers(CncServer& server, BusMemory& mem) {
  BusMemory* m = &mem;
  server.on(70, [m](const ReceivedRequest& r) { return write_macros(*m, r); });
  server.on(21, [m](const ReceivedRequest& r) { return read_system(*m, r); });
  server.on(22, [m](const ReceivedRequest& r) { return write_system(*m, r); });
  server.on(644, [m](const ReceivedRequest& r) { return read_pcode(*m, r); });
  server.on(645, [m](const ReceivedRequest& r) { return write_pcode(*m, r); });
  server.on(86, [m](const ReceivedRequest& r) { return write_pcodes(*m, r); });
}

}  // namespace kelvo::sim
