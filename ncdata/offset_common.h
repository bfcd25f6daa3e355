// What the offset and pitch error calls share: the tables they read with their presence checks,
// the scaling of tool offsets read from the CNC, the range record head, the requests that carry
// the CNC address of their first value after the items.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "core/fields.h"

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

// The range reads of the offset records: the option check, then (below `least` answering 2)
// the head's first and last set to -1, then `read(data_length, values, numbers)` between the
// link checks, which reads the values after the head and sets the numbers read. The type (or
// axis) goes to +2 whatever the result; the numbers read to +0 and +4 on 0.
struct range_numbers {
  uint16_t first = 0;
  uint16_t last = 0;
};
template <class Read>
int16_t read_range_record(int16_t type, int16_t length, int16_t least, void* record, Read read);

// The range writes of the offset records: the option check, the length check (below `least`
// answering 2), then `write(first, type, last, data_length, values)` with the head's fields
// between the link checks.
template <class Write>
int16_t write_range_record(int16_t length, int16_t least, const void* record, Write write);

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

#include "core/frame.h"
#include "core/locks.h"
#include "core/ring_records.h"

namespace kelvo::ncdata {

template <class Read>
int16_t read_range_record(int16_t type, int16_t length, int16_t least, void* record, Read read) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < least) return 2;
  core::put_field<int16_t>(record, 0, -1);
  core::put_field<int16_t>(record, 4, -1);
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  range_numbers numbers{};
  int16_t rc =
      read(length - range_head_size, static_cast<uint8_t*>(record) + range_head_size, numbers);
  rc = core::check_link_exit(rc);
  core::put_field(record, 2, type);
  if (rc == 0) {
    core::put_field(record, 0, static_cast<int16_t>(numbers.first));
    core::put_field(record, 4, static_cast<int16_t>(numbers.last));
  }
  return rc;
}

template <class Write>
int16_t write_range_record(int16_t length, int16_t least, const void* record, Write write) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < least) return 2;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const auto first = core::get_field<int16_t>(record, 0);
  const auto type = core::get_field<int16_t>(record, 2);
  const auto last = core::get_field<int16_t>(record, 4);
  const int32_t data_length = length - range_head_size;
  const auto* values = static_cast<const uint8_t*>(record) + range_head_size;
  return core::check_link_exit(write(first, type, last, data_length, values));
}

template <class Exchange>
int16_t with_request_lock(Exchange exchange) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  return exchange();
}

}  // namespace kelvo::ncdata
