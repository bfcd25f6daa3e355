// Small helpers shared by the machine-state readers: the axes and spindles the records hold,
// and reads inside a table by its directory entry.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "core/memory.h"

namespace kelvo::state {

// Axes and spindles the records and the parameter caches hold: a call that would reach beyond
// them answers 2.
inline constexpr uint16_t held_axes = 8;
inline constexpr uint16_t held_spindles = 4;

inline uint8_t table_byte(const core::table_directory_entry& e, uint32_t offset) {
  return core::read_space_byte(e.space, e.address + offset);
}
inline uint16_t table_word(const core::table_directory_entry& e, uint32_t offset) {
  return core::read_space_word(e.space, e.address + offset);
}
inline uint32_t table_long(const core::table_directory_entry& e, uint32_t offset) {
  return core::read_space_long(e.space, e.address + offset);
}
// n bytes of the table from `offset` on, in aligned pieces.
inline void table_bytes(const core::table_directory_entry& e, uint32_t offset, void* out,
                        uint32_t n) {
  core::read_space_block(e.space, e.address + offset, out, n);
}

}  // namespace kelvo::state
