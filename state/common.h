// Small helpers shared by the machine-state readers: table lookups with the code the readers
// answer, reads inside a table by its directory entry, and writes into caller records of the
// length the caller gave.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/directory.h"
#include "core/memory.h"

namespace kelvo::state {

// Axes and spindles the records and the parameter caches hold: a call that would reach beyond
// them answers 2.
inline constexpr uint16_t held_axes = 8;
inline constexpr uint16_t held_spindles = 4;

// The entry of a table the open requires, used without a presence test (cleared when the
// directory does not reach it).
inline core::table_directory_entry required_table(uint16_t number) {
  core::table_directory_entry e{};
  core::get_table_entry(number, e);
  return e;
}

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

// A value into a caller record at a byte offset (the record may be shorter than its C type).
template <class T>
void put(void* record, uint32_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}
template <class T>
T get(const void* record, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

}  // namespace kelvo::state
