/*
 * Applies operator panel writes to the tables of the request's path. The switch and signal
 * handlers change only the entries their mask selects and leave the others as they were. The
 * parameter write is carried out by write_packed_params, and its records are then walked a second
 * time to copy name characters into the name table.
 */
#include "sim/operator_panel_handlers.h"

#include "sim/cnc_layout.h"
#include "sim/param_write_handlers.h"

namespace kelvo::sim {
namespace {

namespace op = operator_panel;

// Callers bound the offset by the entry's size; it is not checked here.
void put8(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint8_t v) {
  if (e.space == default_window_space_code)
    mem.set_window8(e.address + offset, v);
  else
    mem.poke8(static_cast<uint8_t>(e.space), e.address + offset, v);
}

// Byte parameter records {u16 number, axis 0, type 1, value, pad} of a request 66 into the
// names; records of another form end the mirror (the parameter write has refused them).
void mirror_names(BusMemory& mem, const ReceivedRequest& r) {
  const DirectoryEntry names = table_entry_in(mem, r.ring_path, op::name_table);
  if (!names.present()) return;
  // The smaller of table and names is the limit, so a parameter past the last name, such as 7284
  // at index 64, is skipped.
  const uint32_t room = std::min<uint32_t>(names.size, op::switches * op::name_length);
  for (size_t at = 0; at + 6 <= r.data.size(); at += 6) {
    const uint16_t number = r.data_word(at);
    if (r.data[at + 2] != 0 || r.data[at + 3] != 1) return;
    // Lower numbers are ordinary parameters; passing over them keeps the subtraction below from
    // wrapping. Parameter 7231 gives index 11, the fourth character of the second name.
    if (number < op::first_name_parameter) continue;
    const uint32_t index = number - op::first_name_parameter;
    if (index < room) put8(mem, names, index, r.data[at + 4]);
  }
}

}  // namespace

void install_operator_panel_handlers(CncServer& server, BusMemory& mem) {
  BusMemory* m = &mem;
  server.on(op::write_switches, [m](const ReceivedRequest& r) {
    const DirectoryEntry e = table_entry_in(*m, r.ring_path, op::switch_table);
    if (!e.present() || r.data.size() < 2) return Answer::fail(2);
    const uint16_t mask = r.arguments[1], bits = r.data_word(0);
    // Mask 0x05 with bits 0x04 clears switch 0, sets switch 2 and touches no other.
    for (uint32_t i = 0; i < std::min<uint32_t>(op::switches, e.size); ++i)
      if ((mask & (1u << i)) != 0) put8(*m, e, i, (bits & (1u << i)) != 0 ? 1 : 0);
    return Answer::ok();
  });
  server.on(op::write_signals, [m](const ReceivedRequest& r) {
    const DirectoryEntry e = table_entry_in(*m, r.ring_path, op::signal_table);
    if (!e.present() || r.data.size() < 2 * op::signal_words) return Answer::fail(2);
    const uint16_t mask = r.arguments[1];
    for (uint32_t k = 0; k < op::signal_words; ++k) {
      const int byte = op::signal_byte(k);
      // A negative byte marks a word without a place in the table and has to be ruled out before
      // the cast to unsigned.
      if (byte < 0 || (mask & (1u << k)) == 0 || static_cast<uint32_t>(byte) >= e.size) continue;
      put8(*m, e, static_cast<uint32_t>(byte), static_cast<uint8_t>(r.data_word(2 * k)));
    }
    return Answer::ok();
  });
  server.on(66, [m](const ReceivedRequest& r) {
    Answer a = write_packed_params(*m, r);
    // A refused write must not alter the names, or table and parameters would disagree.
    if (a.kind == Answer::Kind::respond && a.status == 0) mirror_names(*m, r);
    return a;
  });
}

}  // namespace kelvo::sim
