#include "sim/machine_state_handlers.h"

#include <vector>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

bool in_window(const BusMemory& mem, const DirectoryEntry& e) {
  return e.space == mem.peek16(board_area, window_space_code_word);
}

// The controlled axes of a path, from its system information record.
uint16_t controlled_axes(const BusMemory& mem, uint16_t path) {
  const RingLayout info = ring_layout_in(mem, path, channel::info);
  return mem.window16(info.window + info.buffers + system_info::controlled_axes);
}

// Clears the u32 slots of table n whose bit is set in `mask`.
void clear_slots(BusMemory& mem, uint16_t path, uint16_t n, uint32_t mask) {
  const DirectoryEntry e = table_entry_in(mem, path, n);
  if (e.address == 0) return;
  for (uint32_t i = 0; i < 32 && 4 * i + 4 <= e.size; ++i) {
    if ((mask >> i) & 1) set_table_long_in(mem, e, 4 * i, 0);
  }
}

}  // namespace

uint32_t table_long_in(const BusMemory& mem, const DirectoryEntry& e, uint32_t offset) {
  if (in_window(mem, e)) return mem.window32(e.address + offset);
  return mem.peek32(static_cast<uint8_t>(e.space), e.address + offset);
}

void set_table_long_in(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint32_t v) {
  if (in_window(mem, e)) {
    mem.set_window32(e.address + offset, v);
  } else {
    mem.poke32(static_cast<uint8_t>(e.space), e.address + offset, v);
  }
}

void install_state_handlers(CncServer& server, BusMemory& mem, const StateIdentity& identity) {
  BusMemory* m = &mem;
  // Relative positions preset: one value for axis n, or one per axis slot for -1.
  server.on(relative_preset_request, [m](const ReceivedRequest& r) {
    const auto axis = static_cast<int16_t>(r.arguments[1]);
    const uint16_t axes = controlled_axes(*m, r.ring_path);
    if (axis != -1 && (axis < 1 || axis > axes)) return Answer::fail(4);
    const size_t given = r.data.size() / 4;
    if (given < (axis == -1 ? axes : 1u)) return Answer::fail(2);
    for (uint16_t table : {uint16_t{21}, uint16_t{332}}) {
      const DirectoryEntry e = table_entry_in(*m, r.ring_path, table);
      if (e.address == 0) continue;
      if (axis == -1) {
        for (uint32_t i = 0; i < axes; ++i) set_table_long_in(*m, e, 4 * i, r.data_long(4 * i));
      } else {
        set_table_long_in(*m, e, 4u * uint32_t(axis - 1), r.data_long(0));
      }
    }
    return Answer::ok();
  });
  server.on(overlap_cancel_request, [m](const ReceivedRequest& r) {
    const auto axis = static_cast<int16_t>(r.arguments[1]);
    clear_slots(*m, r.ring_path, 104, axis == -1 ? 0xffffffffu : 1u << ((axis - 1) & 31));
    return Answer::ok();
  });
  server.on(clear_pulses_request, [m](const ReceivedRequest& r) {
    clear_slots(*m, r.ring_path, 430, r.arguments[1] & 0xffu);
    return Answer::ok();
  });
  server.on(cnc_id_request, [identity](const ReceivedRequest&) {
    std::vector<uint8_t> data;
    for (uint32_t word : identity.cnc_id)
      for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>(word >> (8 * b)));
    return Answer::ok(data);
  });
}

}  // namespace kelvo::sim
