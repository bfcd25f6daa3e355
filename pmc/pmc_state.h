// Per-connection state of the PMC calls (plain data, held by the connection, zero at open).
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::pmc {

struct pmc_state {
  // 1 while a PMC path switch is in force on the connection (paths 2 to 4 on path 1's window):
  // a switch nested inside it leaves the window as it is.
  uint8_t path_switched;
};

inline pmc_state& pmc_of(core::connection& c) { return core::family_state<pmc_state>(c.pmc); }
inline const pmc_state& pmc_of(const core::connection& c) {
  return core::family_state<pmc_state>(c.pmc);
}

}  // namespace kelvo::pmc
