// Little-endian fields of records by byte offset: caller records (which may be shorter than their
// C type), request and response heads, and blocks read from the CNC. Both builds run on
// little-endian PCs, so a field holds the value's own bytes; memcpy keeps unaligned offsets
// defined.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace kelvo::core {

static_assert(std::endian::native == std::endian::little, "record fields are little-endian");

template <std::integral T>
void put_field(void* record, uint32_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

template <std::integral T>
T get_field(const void* record, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

}  // namespace kelvo::core
