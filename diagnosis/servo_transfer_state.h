// What an open servo data transfer keeps in a connection between its start, data and end calls
// (plain data, held by the connection, zero at open).
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::diagnosis {

struct servo_transfer_state {
  uint8_t read_active;    // 1 while a read transfer is open
  uint8_t write_active;   // 1 while a write transfer is open
  uint8_t first_target;   // low byte of the first target number given at the start
  uint8_t second_target;  // low byte of the second one; 0 for a one-channel transfer
};

inline servo_transfer_state& servo_transfer_of(core::connection& c) {
  return core::family_state<servo_transfer_state>(c.servo_transfer);
}
inline servo_transfer_state& servo_transfer() {
  return servo_transfer_of(*core::current_connection());
}

}  // namespace kelvo::diagnosis
