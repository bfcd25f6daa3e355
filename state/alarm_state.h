// Per-connection state of the alarm calls (plain data, held by the connection).
#pragma once

#include <cstdint>

namespace kelvo::state {

struct alarm_state {
  // 1 while cnc_rdalminfo and 2 while cnc_rdalminfo2 builds its list, 0 otherwise: the record
  // size and the longest text of the alarm records.
  uint8_t record_format;
};

}  // namespace kelvo::state
