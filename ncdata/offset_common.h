// What the offset and pitch error calls share: the tables they read with their presence checks,
// the scaling of tool offsets read from the CNC, the range record head, the requests that carry
// the CNC address of their first value after the items, and little-endian fields of caller
// records.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/directory.h"

namespace kelvo::ncdata {

// Directory entry n of the current path: 0; -7 when the directory does not reach n; 6 when the
// table is absent (size or address 0).
int16_t offset_table(uint16_t n, core::table_directory_entry& entry);

// The divisor of tool offsets and B-axis offsets read from the CNC: 0 (none) unless bit 0 of
// table 76's first byte is set, then 50, or 127 with bit 2 of table 77's first byte. An absent
// flag table counts as clear.
uint32_t offset_divisor();
// v / divisor on the magnitude, halves rounded away from zero, the sign restored; v unchanged
// for divisor 0. Computed in 64 bits, the lowest 32-bit value included.
int32_t scale_offset(int32_t v, uint32_t divisor);

// Machine types of the lathe-only calls: " T" and "TT".
bool lathe_machine_type();

// The head of the range records: first number, type or axis, last number, one i16 not used.
inline constexpr int32_t range_head_size = 8;

// Fields of caller records by byte offset (records may be shorter than their C type).
template <class T>
void put_field(void* record, uint32_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}
template <class T>
T get_field(const void* record, uint32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

// Items of `item_size` bytes that one request slot holds besides `overhead` bytes (header and
// trailing address); 0 when not even one fits.
uint32_t items_per_request(uint32_t overhead, uint32_t item_size);

// A request {code, path, n, a1, a2, a3}, the n data bytes and, after them, the u32 CNC address
// of the request's first value; the slot's length word is n + 16.
void fill_addressed_request(uint32_t slot, uint16_t code, uint16_t a1, uint16_t a2, uint16_t a3,
                            const void* data, uint32_t n, uint32_t address);

// The request lock for one write exchange: -6 when the calling thread holds it already, else
// the exchange's result.
template <class Exchange>
int16_t with_request_lock(Exchange exchange);

}  // namespace kelvo::ncdata

#include "core/locks.h"
#include "core/ring_records.h"

namespace kelvo::ncdata {

template <class Exchange>
int16_t with_request_lock(Exchange exchange) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  return exchange();
}

}  // namespace kelvo::ncdata
