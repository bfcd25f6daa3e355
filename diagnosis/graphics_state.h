// The graphics command streams a connection has started (plain data, held by the connection,
// zero at open).
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::diagnosis {

struct graphics_state {
  uint8_t drawpos_active;  // 1 after cnc_startdrawpos, until cnc_stopdrawpos succeeds
  uint8_t dyngrph_active;  // 1 after cnc_startdyngrph, until cnc_stopdyngrph succeeds
};

inline graphics_state& graphics_of(core::connection& c) {
  return core::family_state<graphics_state>(c.graphics);
}
inline graphics_state& graphics() { return graphics_of(*core::current_connection()); }

}  // namespace kelvo::diagnosis
