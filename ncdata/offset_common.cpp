/*
 * Derives the tool offset divisor from two flag tables, applies it with rounding, and sizes and
 * fills request slots whose data is followed by a CNC address.
 */
#include "ncdata/offset_common.h"

#include "core/bus.h"
#include "core/memory.h"
#include "core/rings.h"

namespace kelvo::ncdata {

int16_t offset_table(uint16_t n, core::table_directory_entry& entry) {
  return core::check_table_entry(n, entry);
}

uint32_t offset_divisor() {
  core::table_directory_entry e{};
  if (offset_table(76, e) != 0 || (core::read_table76_byte() & 0x01) == 0) return 0;
  if (offset_table(77, e) == 0 && (core::read_table77_byte() & 0x04) != 0) return 127;
  return 50;
}

// With divisor 50, -75 has quotient 1 and remainder 25; 250 >= 250 rounds up, giving -2. With 127,
// 63 gives 0 (630 < 635) and 64 gives 1.
int32_t scale_offset(int32_t v, uint32_t divisor) {
  if (divisor == 0) return v;
  const int64_t wide = v;
  const int64_t magnitude = wide < 0 ? -wide : wide;
  const int64_t d = divisor;
  int64_t q = magnitude / d;
  if ((magnitude % d) * 10 >= 5 * d) ++q;
  return static_cast<int32_t>(wide < 0 ? -q : q);
}

bool lathe_machine_type() {
  const uint16_t type = core::get_machine_type();
  return type == core::two_chars(" T") || type == core::two_chars("TT");
}

// Testing size > overhead first keeps the unsigned subtraction from wrapping.
uint32_t items_per_request(uint32_t overhead, uint32_t item_size) {
  const uint32_t size = core::descriptor(core::ring_id::request).buffer_size;
  return size > overhead && item_size != 0 ? (size - overhead) / item_size : 0;
}

// n is not checked here: the caller must ensure that header, data and the 4-byte address fit the
// slot buffer.
void fill_addressed_request(uint32_t slot, uint16_t code, uint16_t a1, uint16_t a2, uint16_t a3,
                            const void* data, uint32_t n, uint32_t address) {
  core::fill_request_12(slot, code, a1, a2, a3, data, n);
  const uint32_t buffer = core::slot_buffer(slot);
  core::write_window_long(buffer + sizeof(core::request_header) + n, address);
  core::write_window_word(slot, static_cast<uint16_t>(n + 16));
}

}  // namespace kelvo::ncdata
