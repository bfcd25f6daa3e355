// Link check and board status: what the bus layer hands over to when a read looks wrong.
#pragma once

#include <cstdint>

namespace kelvo::core {

// Called by the bus reads after an all-ones value: raises the link code when the link is
// really down during an exported call, otherwise returns and the value stands as read.
void check_all_ones();
// Called by the port protocol when the board's alive bit is clear (or it stays busy too long).
void link_lost();

}  // namespace kelvo::core
