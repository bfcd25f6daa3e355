/*
 * Changes a node's shared flags by atomic exchange and records in the connection which ones it
 * took, so that freeing it clears just those.
 */
#include "core/node_flags.h"

#include <atomic>

#include "core/current.h"

namespace kelvo::core {
namespace {

// The slot lies in memory shared between processes: only an exchange that needs no lock works
// across them.
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);

constexpr uint8_t bit_of(node_flag flag) {
  return static_cast<uint8_t>(1u << static_cast<int>(flag));
}

// Without a slot the answer is 0, which take_node_flag reads as a clear flag.
uint32_t exchange_on(connection& c, node_flag flag, uint32_t value) {
  if (c.shared_slot == nullptr) return 0;
  return std::atomic_ref<uint32_t>(c.shared_slot[static_cast<int>(flag)]).exchange(value);
}

}  // namespace

uint32_t exchange_node_flag(node_flag flag, uint32_t value) {
  connection* c = current_connection();
  return c != nullptr ? exchange_on(*c, flag, value) : 0;
}

bool take_node_flag(node_flag flag) {
  connection* c = current_connection();
  // A losing exchange writes 1 over 1 and adds no held bit, so this connection will not clear
  // another's flag when freed.
  if (c == nullptr || exchange_on(*c, flag, 1) != 0) return false;
  c->held_node_flags = static_cast<uint8_t>(c->held_node_flags | bit_of(flag));
  return true;
}

// Clears the flag without looking at the held bit: call it only after a successful take.
void give_node_flag(node_flag flag) {
  connection* c = current_connection();
  if (c == nullptr) return;
  exchange_on(*c, flag, 0);
  c->held_node_flags = static_cast<uint8_t>(c->held_node_flags & ~bit_of(flag));
}

void give_held_node_flags(connection& c) {
  // A new flag must be listed here too, or freeing its holder would leave it set.
  for (const node_flag flag : {node_flag::history_stop, node_flag::pmc_param_transfer}) {
    if ((c.held_node_flags & bit_of(flag)) != 0) exchange_on(c, flag, 0);
  }
  c.held_node_flags = 0;
}

}  // namespace kelvo::core
