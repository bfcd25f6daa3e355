// The two flags of a node's slot in the shared block, which every process using the library sees:
// flag 0 stops the operator message history, flag 1 marks a PMC parameter text transfer. Each is
// a u32 changed only by an atomic exchange (lock-free on both platforms: the block is shared
// memory), so that of two processes exchanging at once exactly one finds the flag clear.
//
// A connection that takes a flag with take_node_flag holds it until give_node_flag; freeing the
// connection (cnc_freelibhndl, the end of its thread, the unload of the library) gives back every
// flag it holds. A process that is killed gives back nothing: its flag stays set while other
// processes have the block open, and goes with the block when the last one closes it.
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::core {

enum class node_flag : uint8_t { history_stop = 0, pmc_param_transfer = 1 };

// Exchanges the flag of the current connection's node with `value`: the value it had. 0, and
// nothing changed, without a current connection or with the shared block not mapped.
uint32_t exchange_node_flag(node_flag flag, uint32_t value);
// Sets the flag; true when it was clear (or there is no shared block to share it through): the
// current connection then holds it. False when it was set already (by this or another
// connection), which is left as it was.
bool take_node_flag(node_flag flag);
// Clears the flag and forgets that the current connection holds it.
void give_node_flag(node_flag flag);
// Clears every flag that `c` holds (the connection is being freed).
void give_held_node_flags(connection& c);

}  // namespace kelvo::core
