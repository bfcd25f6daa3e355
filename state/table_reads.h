// Small helpers of the state readers: a table's directory entry as it stands, and a u16 into a
// caller's record.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/directory.h"

namespace kelvo::state {

// Directory entry n of the current path without a presence check; cleared beyond the directory.
inline core::table_directory_entry direct_entry(uint16_t n) {
  core::table_directory_entry e{};
  core::get_table_entry(n, e);
  return e;
}

inline void store16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }

}  // namespace kelvo::state
