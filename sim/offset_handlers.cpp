/*
 * Answers offset and pitch error writes by checking each request against the simulated CNC's own
 * memory and then storing the values in its tables. A PathView for the request's ring path
 * supplies the limits: layout, memory type, counts and axis numbers are read from memory for each
 * request, so nothing is cached here. Ranges come as first number, type or axis, last number in
 * arguments 0 to 2; the preset and shift writes use the axis alone. Where a request carries a
 * trailing CNC address, that address picks the place in the table, and it is bounded by the
 * table's directory entry before a byte is written.
 */
#include "sim/offset_handlers.h"

#include <cstring>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"
#include "sim/offset_data.h"

namespace kelvo::sim {
namespace {

// What the CNC knows of one path of itself.
struct PathView {
  BusMemory& mem;
  uint16_t path;

  // The info record is taken from the start of the info channel's buffers, as a window address;
  // the accessors below add fixed byte offsets to it.
  uint32_t info() const {
    const RingLayout r = ring_layout_in(mem, path, channel::info);
    return r.window + r.buffers;
  }
  uint16_t config(uint32_t offset) const {
    // Each path has its own 64 KiB stretch of the window, so path 2 starts at 0x10000. The block's
    // position in the header is relative to that start, which is why the window base is added
    // twice. Paths count from 1.
    const uint32_t window = uint32_t(path - 1) << 16;
    return mem.window16(window + mem.window32(window + window_header::config_block) + offset);
  }
  bool lathe() const {
    SystemInfo s;
    s.machine_type = mem.window16(info() + 0x06);
    s.machining_kind = mem.window16(info() + 0x18);
    return lathe_layout(s);
  }
  // The maximum is the row width of the per-axis tables and the controlled count is how many slots
  // of a row are in use; mixing them up shifts every row after the first.
  uint16_t max_axes() const { return mem.window16(info() + 0x02); }
  uint16_t controlled_axes() const { return mem.window16(info() + 0x16); }
  DirectoryEntry table(uint16_t n) const { return table_entry_in(mem, path, n); }
};

// A table lies either in the shared window or in another memory space, and the board area names
// the code that stands for the window. The byte accessors below choose their route by this test.
bool in_window(const BusMemory& mem, const DirectoryEntry& e) {
  return e.space == mem.peek16(board_area, window_space_code_word);
}

// The offset is not compared with the table's size here; the caller settles the range.
void set_byte(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint8_t v) {
  if (in_window(mem, e)) {
    mem.set_window8(e.address + offset, v);
  } else {
    mem.poke8(static_cast<uint8_t>(e.space), e.address + offset, v);
  }
}
uint8_t get_byte(const BusMemory& mem, const DirectoryEntry& e, uint32_t offset) {
  if (in_window(mem, e)) return mem.window8(e.address + offset);
  return mem.peek8(static_cast<uint8_t>(e.space), e.address + offset);
}

// The u32 after the request's data: the CNC address of its first value.
bool trailing_address(const ReceivedRequest& r, uint32_t& address) {
  // With 8 data bytes the address takes record bytes 20 to 23, so the record needs at least 24. It
  // is copied bytewise because it need not be aligned.
  const size_t at = 12 + size_t{r.length};
  if (r.record.size() < at + 4) return false;
  std::memcpy(&address, r.record.data() + at, 4);
  return true;
}

// The offset into table e of `count` values of `width` bytes from `address`: false when they do
// not all lie inside it.
bool inside(const DirectoryEntry& e, uint32_t address, uint32_t bytes, uint32_t& offset) {
  // An entry with address 0 counts as an absent table. Testing for a lower address first keeps the
  // subtraction from wrapping, and the 64-bit sum below does the same for the end.
  if (e.address == 0 || address < e.address) return false;
  offset = address - e.address;
  return uint64_t{offset} + bytes <= e.size;
}

// A type from 0 up writes one value a number in a single table; a negative type writes a record of
// all the layout's types for each number.
Answer tool_offsets(BusMemory& mem, const ReceivedRequest& r) {
  const PathView v{mem, r.ring_path};
  const bool lathe = v.lathe();
  const uint16_t memory_type = v.config(0x02);
  const uint16_t types = tool_types(lathe, memory_type);
  const uint16_t first = r.arguments[0], last = r.arguments[2];
  // Read as signed, so that the argument 0xffff means type -1.
  const auto type = static_cast<int16_t>(r.arguments[1]);
  if (first < 1 || first > last || last > v.config(0x06)) return Answer::fail(3);
  if (type >= static_cast<int16_t>(types) || (type < 0 && type != -1 && type != -2 && type != -3))
    return Answer::fail(4);
  const uint32_t count = uint32_t{last} - first + 1;
  const bool single = type >= 0;
  // A lathe's type 0 takes two bytes in the data and every other value four. With 9 lathe types a
  // full record is 2 + 4 * 8 = 34 bytes; with 2 machining-center types it is 8.
  const uint32_t item =
      single ? (lathe && type == 0 ? 2 : 4) : (lathe ? 2 + 4u * (types - 1) : 4u * types);
  if (r.data.size() != count * item) return Answer::fail(2);
  if (single) {
    // The values go where the request says, inside the type's table.
    const ToolPlace p = tool_place(lathe, memory_type, static_cast<uint16_t>(type), first);
    const DirectoryEntry e = v.table(p.table);
    uint32_t address = 0, offset = 0;
    if (!trailing_address(r, address) || !inside(e, address, count * p.width, offset))
      return Answer::fail(5);
    for (uint32_t k = 0; k < count; ++k) {
      // Table and data advance at different steps: a byte value moves one byte in the table but
      // two in the data, of which the first is stored.
      if (p.width == 1) {
        set_byte(mem, e, offset + k, r.data[k * item]);
      } else {
        set_table_long_in(mem, e, offset + 4 * k, r.data_long(k * item));
      }
    }
    return Answer::ok();
  }
  // The place is looked up anew for each number and type, since neighbouring numbers can lie in
  // different tables, as 99 and 100 do on a machining center with memory type 0.
  for (uint32_t k = 0; k < count; ++k) {
    const auto n = static_cast<uint16_t>(first + k);
    for (uint16_t t = 0; t < types; ++t) {
      const ToolPlace p = tool_place(lathe, memory_type, t, n);
      const DirectoryEntry e = v.table(p.table);
      if (e.address == 0) continue;  // the CNC lacks this kind
      // Example for a lathe with 34-byte records: type 2 of the second number is at 34 + 2 + 4 * 1
      // = 40.
      const uint32_t at = k * item + (lathe ? (t == 0 ? 0 : 2 + 4u * (t - 1)) : 4u * t);
      if (p.width == 1) {
        set_byte(mem, e, p.index, r.data[at]);
      } else {
        set_table_long_in(mem, e, 4 * p.index, r.data_long(at));
      }
    }
  }
  return Answer::ok();
}

Answer work_offsets(BusMemory& mem, const ReceivedRequest& r) {
  const PathView v{mem, r.ring_path};
  const uint16_t first = r.arguments[0], last = r.arguments[2];
  const auto axis = static_cast<int16_t>(r.arguments[1]);
  const uint16_t max = v.max_axes(), controlled = v.controlled_axes();
  // Numbers count from 0, so 55 sets allow 0 to 54. A run may not cross from table 4 to table 5: 5
  // to 8 is refused, while 5 to 6 and 7 to 8 are each accepted.
  if (first > last || last >= v.config(0x0a) || (first < 7 && last >= 7)) return Answer::fail(3);
  if (axis != -1 && (axis < 1 || axis > controlled)) return Answer::fail(4);
  const uint32_t count = uint32_t{last} - first + 1;
  // A request for all axes carries a full row for each number, including the slots no controlled
  // axis uses.
  const uint32_t slots = axis == -1 ? max : 1;
  if (r.data.size() != count * slots * 4) return Answer::fail(2);
  const DirectoryEntry e = v.table(first < 7 ? 4 : 5);
  uint32_t address = 0, offset = 0;
  // Rows are max slots apart, but the last one counts only as far as it is written. Three numbers
  // of one axis with 8 slots a row span 2 * 32 + 4 = 68 bytes.
  const uint32_t span = (count - 1) * max * 4 + slots * 4;
  if (!trailing_address(r, address) || !inside(e, address, span, offset)) return Answer::fail(5);
  // Slots beyond the controlled axes are present in the data but not stored, so the table keeps
  // what it had there.
  const uint32_t given = axis == -1 ? controlled : 1;
  for (uint32_t k = 0; k < count; ++k)
    for (uint32_t a = 0; a < given; ++a)
      set_table_long_in(mem, e, offset + (k * max + a) * 4, r.data_long((k * slots + a) * 4));
  return Answer::ok();
}

// Axis values into the tables: one value at the axis's slot, or the controlled axes' slots.
Answer axis_values(BusMemory& mem, const ReceivedRequest& r, std::vector<uint16_t> tables) {
  const PathView v{mem, r.ring_path};
  const auto axis = static_cast<int16_t>(r.arguments[1]);
  const uint16_t controlled = v.controlled_axes();
  if (axis != -1 && (axis < 1 || axis > controlled)) return Answer::fail(4);
  const uint32_t given = axis == -1 ? controlled : 1;
  if (r.data.size() < given * 4) return Answer::fail(2);
  for (uint16_t n : tables) {
    const DirectoryEntry e = v.table(n);
    // A table the path lacks is passed over, so that the other one of a pair is still written.
    if (e.address == 0) continue;
    // Axes count from 1 and slots from 0: axis 3 goes to byte 8.
    const uint32_t from = axis == -1 ? 0 : static_cast<uint32_t>(axis - 1);
    for (uint32_t a = 0; a < given; ++a)
      if (4 * (from + a) + 4 <= e.size)
        set_table_long_in(mem, e, 4 * (from + a), r.data_long(4 * a));
  }
  return Answer::ok();
}

Answer b_offsets(BusMemory& mem, const ReceivedRequest& r) {
  const PathView v{mem, r.ring_path};
  const uint16_t memory_type = v.config(0x02);
  const uint16_t first = r.arguments[0], last = r.arguments[2];
  const auto type = static_cast<int16_t>(r.arguments[1]);
  if (first < 1 || first > last || last > 9) return Answer::fail(3);
  // The list of tables doubles as the type check: a type the memory type does not have leaves it
  // empty. Its order is the order of the values in the data.
  std::vector<uint16_t> tables;
  if (memory_type == 0 && type == 0) tables = {253};
  if (memory_type == 1 && type >= 0 && type <= 1)
    tables = {type == 0 ? uint16_t{254} : uint16_t{253}};
  if (memory_type == 1 && type == -2) tables = {254, 253};
  if (tables.empty()) return Answer::fail(4);
  const uint32_t count = uint32_t{last} - first + 1;
  if (r.data.size() != count * tables.size() * 4) return Answer::fail(2);
  for (uint32_t k = 0; k < count; ++k) {
    for (size_t i = 0; i < tables.size(); ++i) {
      const DirectoryEntry e = v.table(tables[i]);
      if (e.address == 0) return Answer::fail(5);
      // For type -2 the two values of a number stand side by side. In a write of 5 to 6, type 1 of
      // number 6 comes from data byte 12 and goes to byte 20 of table 253.
      set_table_long_in(mem, e, 4 * (first - 1 + k), r.data_long((k * tables.size() + i) * 4));
    }
  }
  return Answer::ok();
}

Answer pitch_error(BusMemory& mem, const ReceivedRequest& r) {
  const PathView v{mem, r.ring_path};
  const uint16_t first = r.arguments[0], last = r.arguments[2];
  const uint16_t points = v.config(0x1e);
  const bool banks = points > 1024;
  // Above 1024 points the numbers form two banks of half the points each: 2048 points give 0 to
  // 1023 and 3000 to 4023. A run has to stay within one bank.
  const uint32_t start = banks && first >= 3000 ? 3000 : 0;
  const uint32_t end = start + (banks ? points / 2u : points);  // one past the bank's last
  if (first < start || first > last || last >= end) return Answer::fail(3);
  const uint32_t count = uint32_t{last} - first + 1;
  if (r.data.size() != count) return Answer::fail(2);
  const DirectoryEntry e = v.table(29);
  uint32_t address = 0, offset = 0;
  // Counts the bytes touched, not the values halved: numbers 3 to 6 touch bytes 1, 2 and 3. The
  // address must also agree with the first number, because the loop below places values by number
  // alone.
  const uint32_t bytes = last / 2u - first / 2u + 1;
  if (!trailing_address(r, address) || !inside(e, address, bytes, offset) || offset != first / 2u)
    return Answer::fail(5);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t n = first + k;
    const uint32_t at = n / 2;
    const uint8_t nibble = r.data[k] & 0x0f;
    // The byte is read back first because its other nibble belongs to the neighbouring number.
    // Writing -2 (0xfe) to number 5 turns 0x3a into 0xea.
    const uint8_t old = get_byte(mem, e, at);
    set_byte(mem, e, at,
             n % 2 == 0 ? static_cast<uint8_t>((old & 0xf0) | nibble)
                        : static_cast<uint8_t>((old & 0x0f) | nibble << 4));
  }
  return Answer::ok();
}

}  // namespace

void install_offset_handlers(CncServer& server, BusMemory& mem) {
  // The handlers keep this pointer, so the memory must outlive their use by the server.
  BusMemory* m = &mem;
  server.on(62, [m](const ReceivedRequest& r) { return tool_offsets(*m, r); });
  server.on(64, [m](const ReceivedRequest& r) { return work_offsets(*m, r); });
  server.on(632, [m](const ReceivedRequest& r) { return axis_values(*m, r, {236}); });
  server.on(633, [m](const ReceivedRequest& r) { return axis_values(*m, r, {237}); });
  server.on(615, [m](const ReceivedRequest& r) { return axis_values(*m, r, {16, 331}); });
  server.on(641, [m](const ReceivedRequest& r) { return b_offsets(*m, r); });
  server.on(81, [m](const ReceivedRequest& r) { return pitch_error(*m, r); });
}

}  // namespace kelvo::sim
