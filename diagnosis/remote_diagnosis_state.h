// Whether a connection has started remote diagnosis (plain data, held by the connection, zero
// at open).
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::diagnosis {

struct remote_diagnosis_state {
  uint8_t active;  // 1 after a successful start, until a successful stop
};

inline remote_diagnosis_state& remote_diagnosis_of(core::connection& c) {
  return core::family_state<remote_diagnosis_state>(c.remote_diagnosis);
}
inline remote_diagnosis_state& remote_diagnosis() {
  return remote_diagnosis_of(*core::current_connection());
}

}  // namespace kelvo::diagnosis
