// Per-connection state of the alarm calls (plain data, held by the connection).
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::state {

struct alarm_state {
  // 1 while cnc_rdalminfo and 2 while cnc_rdalminfo2 builds its list, 0 otherwise: the record
  // size and the longest text of the alarm records.
  uint8_t record_format;
};

// This state of connection c.
inline alarm_state& alarms_of(core::connection& c) {
  return core::family_state<alarm_state>(c.alarms);
}
inline const alarm_state& alarms_of(const core::connection& c) {
  return core::family_state<alarm_state>(c.alarms);
}

}  // namespace kelvo::state
