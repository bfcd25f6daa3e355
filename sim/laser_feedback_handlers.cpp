/*
 * Answers the request that writes part of one set of table 473 by copying words from one place in
 * the CNC's memory to another. The request's own data carries no values, just the part bits, the
 * column and row limits and the place of the staged words. That place is resolved to a bus space
 * and address first, and copying starts after the last check, so a refused request leaves the
 * table as it was.
 */
#include "sim/laser_feedback_handlers.h"

#include <cstdint>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

namespace lf = laser_feedback;

Answer refuse(uint8_t field) { return Answer::fail(5, {field, 0}); }

// Where the staged words lie: the window for the window's space code (now, on the board), else
// the space named; false when the 242 bytes do not fit in that space.
bool staging_place(const BusMemory& mem, uint16_t space, uint32_t address, uint8_t& bus_space,
                   uint32_t& bus_address) {
  // Summed in 64 bits, because an address near the top of 32 bits would wrap and pass the limit
  // checks below.
  const uint64_t end = uint64_t{address} + 2 * lf::staged_words;
  if (space == mem.peek16(board_area, window_space_code_word)) {
    if (end > 0x1000000 - window_base) return false;
    bus_space = window_space;
    bus_address = window_base + address;
    return true;
  }
  // The bus space is one byte, so a larger code is refused here instead of being cut to another
  // space by the cast.
  if (space > 0xff || end > 0x1000000) return false;
  bus_space = static_cast<uint8_t>(space);
  bus_address = address;
  return true;
}

Answer store_set(BusMemory& mem, const ReceivedRequest& r) {
  const DirectoryEntry e = table_entry_in(mem, r.path, lf::table);
  if (!e.present() || e.size < lf::table_size) return Answer::fail(6);
  if (r.data.size() < lf::request_data) return Answer::fail(2);
  const uint16_t set = r.arguments[0];
  // Read as signed, so a word of 0x8000 or more turns negative and fails the range checks.
  const auto parts = static_cast<int16_t>(r.data_word(0));
  const auto first_column = static_cast<int16_t>(r.data_word(2));
  const auto last_column = static_cast<int16_t>(r.data_word(4));
  const auto first_row = static_cast<int16_t>(r.data_word(6));
  const auto last_row = static_cast<int16_t>(r.data_word(8));
  if (set >= lf::sets) return refuse(1);
  if (parts <= 0 || parts > 0x0f) return refuse(2);
  if (first_column < 0 || first_column > lf::last_column) return refuse(3);
  if (last_column < first_column || last_column > lf::last_column) return refuse(4);
  if (first_row < 0 || first_row > lf::last_row) return refuse(5);
  if (last_row < first_row || last_row > lf::last_row) return refuse(6);
  uint8_t space = 0;
  uint32_t address = 0;
  if (!staging_place(mem, r.data_word(14), r.data_long(10), space, address)) return refuse(7);

  // The staged words keep the layout of a full set whatever is selected: head at 0, row values at
  // 1 to 10, column values at 11 to 20, matrix from 21. Matrix point (3, 4) is word 21 + 30 + 4 =
  // 55.
  const auto staged = [&](uint32_t word) { return mem.peek16(space, address + 2 * word); };
  const auto store = [&](uint32_t offset, uint16_t v) {
    mem.poke16(entry_bus_space(e), entry_bus_address(e, offset), v);
  };
  if (parts & lf::part_head) store(lf::head_at(set), staged(0));
  for (auto c = static_cast<uint32_t>(first_column); c <= static_cast<uint32_t>(last_column); ++c)
    if (parts & lf::part_row) store(lf::row_at(set, c), staged(1 + c));
  for (auto k = static_cast<uint32_t>(first_row); k <= static_cast<uint32_t>(last_row); ++k) {
    if (parts & lf::part_column) store(lf::column_at(set, k), staged(1 + lf::values + k));
    if (parts & lf::part_matrix)
      for (auto c = static_cast<uint32_t>(first_column); c <= static_cast<uint32_t>(last_column);
           ++c)
        store(lf::matrix_at(set, k, c), staged(1 + 2 * lf::values + lf::values * k + c));
  }
  return Answer::ok();
}

}  // namespace

void install_laser_feedback_handlers(CncServer& server, BusMemory& mem) {
  server.on(lf::write_request, [&mem](const ReceivedRequest& r) { return store_set(mem, r); });
}

}  // namespace kelvo::sim
