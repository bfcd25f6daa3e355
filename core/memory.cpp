/*
 * Turns window offsets and (space, address) pairs into bus accesses. Path-relative offsets go
 * through path_address, absolute ones through raw_address, and most pair calls first compare the
 * space with the window space code, then use the raw window or pass the pair to the bus unchanged.
 * The read_space and write_space calls compare with the copy kept in the current connection, which
 * open_link fills; the fetch_space and store_space calls read the code from the board on each
 * call.
 */
#include "core/memory.h"

#include <algorithm>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/fields.h"

namespace kelvo::core {
namespace {

constexpr uint16_t board_area = 0x10;
constexpr uint32_t window_space_code_word = 0x110;

// Bus addresses wrap modulo 2^32, as the board's address arithmetic does.
uint32_t path_address(uint32_t off) {
  // Without a current connection the offset counts from the window base, as for path 1. On path 2
  // (path offset 0x10000) an off of 0x30 gives 0xc00000 + 0x10000 + 0x30 = 0xc10030.
  const connection* c = current_connection();
  return cnc_window_base + (c != nullptr ? c->path_offset : 0) + off;
}

uint32_t raw_address(uint32_t off) { return cnc_window_base + off; }

// False without a current connection: the pair then goes to the bus as given, whatever its space.
bool is_window(uint16_t space) {
  const connection* c = current_connection();
  return c != nullptr && space == c->window_space_code;
}

// Reads until two successive readings agree, within the configured number of readings.
template <typename Read>
auto stable(Read read) {
  // Agreement needs a pair of readings, so a setting of 0 or 1 counts as 2. With a limit of 3,
  // readings 5, 7, 7 answer 7 on the match, while 5, 7, 9 answer 9 unconfirmed.
  const uint32_t limit = std::max<uint32_t>(2, bus_config().stable_reads.load());
  auto last = read();
  for (uint32_t readings = 1; readings < limit; ++readings) {
    const auto next = read();
    if (next == last) return next;
    last = next;
  }
  return last;
}

// Whole longs from the start, then the tail bytes.
template <typename WriteLong, typename WriteByte>
void write_run(uint32_t off, uint32_t n, const void* src, WriteLong write_long,
               WriteByte write_byte) {
  const auto* in = static_cast<const uint8_t*>(src);
  uint32_t done = 0;
  // Testing the remainder cannot wrap, as done never exceeds n. For n = 10 the longs go to off and
  // off + 4, the bytes to off + 8 and off + 9.
  for (; n - done >= 4; done += 4) {
    write_long(off + done, get_field<uint32_t>(in, done));
  }
  for (; done < n; ++done) write_byte(off + done, in[done]);
}

}  // namespace

uint8_t read_window_byte(uint32_t off) {
  return bus_read_byte(cnc_window_space, path_address(off));
}
uint16_t read_window_word(uint32_t off) {
  return bus_read_word(cnc_window_space, path_address(off));
}
uint32_t read_window_long(uint32_t off) {
  return bus_read_long(cnc_window_space, path_address(off));
}

void write_window_byte(uint32_t off, uint8_t v) {
  bus_write_byte(cnc_window_space, path_address(off), v);
}
void write_window_word(uint32_t off, uint16_t v) {
  bus_write_word(cnc_window_space, path_address(off), v);
}
void write_window_long(uint32_t off, uint32_t v) {
  bus_write_long(cnc_window_space, path_address(off), v);
}

// Each piece works out its address anew through path_address, so the thread's current connection
// and path must stay the same for the whole run.
void write_window_bytes(uint32_t off, uint32_t n, const void* src) {
  write_run(off, n, src, write_window_long, write_window_byte);
}

uint8_t read_window_raw_byte(uint32_t off) {
  return bus_read_byte(cnc_window_space, raw_address(off));
}
uint16_t read_window_raw_word(uint32_t off) {
  return bus_read_word(cnc_window_space, raw_address(off));
}
uint32_t read_window_raw_long(uint32_t off) {
  return bus_read_long(cnc_window_space, raw_address(off));
}

void write_window_raw_byte(uint32_t off, uint8_t v) {
  bus_write_byte(cnc_window_space, raw_address(off), v);
}
void write_window_raw_word(uint32_t off, uint16_t v) {
  bus_write_word(cnc_window_space, raw_address(off), v);
}
void write_window_raw_long(uint32_t off, uint32_t v) {
  bus_write_long(cnc_window_space, raw_address(off), v);
}

void write_window_raw_bytes(uint32_t off, uint32_t n, const void* src) {
  write_run(off, n, src, write_window_raw_long, write_window_raw_byte);
}

void read_window_raw_block(uint32_t off, void* dst, uint32_t n) {
  bus_read_aligned(cnc_window_space, raw_address(off), dst, n);
}

// A byte is read once even in the window: it has no parts that could come from two different
// moments.
uint8_t read_space_byte(uint16_t space, uint32_t addr) {
  if (is_window(space)) return bus_read_byte(cnc_window_space, raw_address(addr));
  return bus_read_byte(space, addr);
}

// Makes no repeat readings, unlike the word and long forms: data that the CNC changes during the
// copy can arrive part old, part new.
void read_space_block(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  if (is_window(space)) return read_window_raw_block(addr, dst, n);
  bus_read_aligned(space, addr, dst, n);
}

uint16_t read_space_word(uint16_t space, uint32_t addr) {
  if (is_window(space))
    return stable([&] { return bus_read_word(cnc_window_space, raw_address(addr)); });
  return bus_read_word(space, addr);
}

uint32_t read_space_long(uint16_t space, uint32_t addr) {
  if (is_window(space))
    return stable([&] { return bus_read_long(cnc_window_space, raw_address(addr)); });
  return bus_read_long(space, addr);
}

void write_space_byte(uint16_t space, uint32_t addr, uint8_t v) {
  if (is_window(space)) return bus_write_byte(cnc_window_space, raw_address(addr), v);
  bus_write_byte(space, addr, v);
}

void write_space_word(uint16_t space, uint32_t addr, uint16_t v) {
  if (is_window(space)) return bus_write_word(cnc_window_space, raw_address(addr), v);
  bus_write_word(space, addr, v);
}

void write_space_long(uint16_t space, uint32_t addr, uint32_t v) {
  if (is_window(space)) return bus_write_long(cnc_window_space, raw_address(addr), v);
  bus_write_long(space, addr, v);
}

// Costs a bus read on each call. open_link stores the answer in the connection, where is_window
// finds it.
uint16_t window_space_code() { return bus_read_word(board_area, window_space_code_word); }

// Does not depend on the connection's copy of the code, at the price of one more bus read for each
// access.
uint8_t fetch_space_byte(uint16_t space, uint32_t addr) {
  if (space == window_space_code()) return read_window_raw_byte(addr);
  return bus_read_byte(space, addr);
}

uint16_t fetch_space_word(uint16_t space, uint32_t addr) {
  if (space == window_space_code()) return read_window_raw_word(addr);
  return bus_read_word(space, addr);
}

uint32_t fetch_space_long(uint16_t space, uint32_t addr) {
  if (space == window_space_code()) return read_window_raw_long(addr);
  return bus_read_long(space, addr);
}

void store_space_byte(uint16_t space, uint32_t addr, uint8_t v) {
  if (space == window_space_code()) return write_window_raw_byte(addr, v);
  bus_write_byte(space, addr, v);
}

void store_space_word(uint16_t space, uint32_t addr, uint16_t v) {
  if (space == window_space_code()) return write_window_raw_word(addr, v);
  bus_write_word(space, addr, v);
}

void store_space_long(uint16_t space, uint32_t addr, uint32_t v) {
  if (space == window_space_code()) return write_window_raw_long(addr, v);
  bus_write_long(space, addr, v);
}

// The code is read once for the whole block, where a loop over the single-item calls would read it
// again for each item.
void fetch_space_block(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  if (space == window_space_code()) return read_window_raw_block(addr, dst, n);
  bus_read_aligned(space, addr, dst, n);
}

void bus_read_aligned(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  // Stores one value and moves the destination, the address and the bytes left by its size, so
  // each later test works on the updated state.
  auto put = [&](const auto v) {
    std::memcpy(out, &v, sizeof v);
    out += sizeof v;
    addr += sizeof v;
    n -= sizeof v;
  };
  // For addr 3 and n 8 the pieces are a byte at 3, a long at 4, a word at 8 and a byte at 10. The
  // tests on n keep a short run within its length: addr 1 and n 2 read just the bytes at 1 and 2.
  if (n >= 1 && (addr & 1) != 0) put(bus_read_byte(space, addr));
  if (n >= 2 && (addr & 2) != 0) put(bus_read_word(space, addr));
  while (n >= 4) put(bus_read_long(space, addr));
  // With 2 or 3 bytes left here, the steps above have already brought addr to a multiple of 4, so
  // this word is aligned too.
  if (n >= 2) put(bus_read_word(space, addr));
  if (n >= 1) put(bus_read_byte(space, addr));
}

// Sends space and addr to the bus as they stand, with no window test. It reads byte by byte and so
// touches nothing beyond the zero byte; an answer equal to count means that no zero byte was met.
uint32_t read_cnc_string(uint16_t space, uint32_t addr, uint32_t count, char* dst) {
  uint32_t copied = 0;
  while (copied < count) {
    const uint8_t c = bus_read_byte(space, addr + copied);
    if (c == 0) break;
    dst[copied++] = static_cast<char>(c);
  }
  return copied;
}

// Bytes and words are widened without sign: a byte 0xff answers 255. In the window, sizes other
// than 1 get the repeated readings of the word and long forms.
uint32_t read_space_sized(uint16_t space, uint32_t addr, uint32_t size) {
  switch (size) {
    case 1:
      return read_space_byte(space, addr);
    case 2:
      return read_space_word(space, addr);
    default:
      return read_space_long(space, addr);
  }
}

}  // namespace kelvo::core
