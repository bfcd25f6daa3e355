// Per-connection state of the history calls (plain data, held by the connection).
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::state {

struct history_state {
  // Operation history: set while this connection holds the recording stopped, with the entry
  // count and every step-th entry's ring offset found when it stopped.
  uint8_t operation_index_built;
  uint16_t operation_count;
  uint32_t operation_positions[256];
  // The alarm history is readable while set (together with operation_index_built).
  uint8_t alarm_stopped;
  // During an alarm-history read: the record kind (1: 48-byte, 3: 52-byte records) and the
  // entry count read at its start.
  uint8_t alarm_kind;
  uint16_t alarm_count;
  // 1 from this connection's stop of the operator message history until its restart.
  uint8_t message_stop_owner;
};

// This state of connection c.
inline history_state& histories_of(core::connection& c) {
  return core::family_state<history_state>(c.histories);
}
inline const history_state& histories_of(const core::connection& c) {
  return core::family_state<history_state>(c.histories);
}

}  // namespace kelvo::state
