// The CNC side of the machine-state requests, answering from the CNC's memory as a CNC would:
// 614 presets the relative positions (tables 21 and 332), 616 cancels the overlap of an axis
// (table 104), 697 clears the manual pulses of the 5-axis data (table 430) and 772 answers the
// CNC's identification words.
#pragma once

#include "sim/cnc_server.h"
#include "sim/machine_state_data.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

inline constexpr uint16_t relative_preset_request = 614;
inline constexpr uint16_t overlap_cancel_request = 616;
inline constexpr uint16_t clear_pulses_request = 697;
inline constexpr uint16_t cnc_id_request = 772;

// Handlers of the four requests on `server`, working on `mem` (the node's memory the server
// serves).
void install_state_handlers(CncServer& server, BusMemory& mem, const StateIdentity& identity);

// The u32 values of a table (an entry of table_entry_in) by slot.
uint32_t table_long_in(const BusMemory& mem, const DirectoryEntry& e, uint32_t offset);
void set_table_long_in(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint32_t v);

}  // namespace kelvo::sim
