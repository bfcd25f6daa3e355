// Bus access: the board driver's control calls and the byte, word and long reads and writes of
// the board's bus spaces, over either transport (device reads and writes on the first platform
// family, the board's I/O ports on the second). Every service works for the thread's current
// connection (its node and port base).
//
// A bus address is (space << 24) | 24-bit address. Reads report no errors: a value of all ones
// hands over to the link check (check_all_ones), which ends the exported call in progress when
// the link is really down; a transfer that fails reads as all ones.
#pragma once

#include <atomic>
#include <cstdint>

namespace kelvo::core {

// Bounds of the waits on the board, with generous defaults.
struct bus_settings {
  // Status polls of one busy wait of the port protocol; after that the link counts as lost.
  std::atomic<uint32_t> port_busy_polls{1000000};
  // Readings of a stable read (a value read until two successive readings agree); after that
  // the last reading is taken.
  std::atomic<uint32_t> stable_reads{1000};
};
bus_settings& bus_config();
void reset_bus_config();  // the defaults again (tests)

// Folds an address of 0x1000000 and above into the space and builds the bus address: from
// 0x1000000 the space gains 0x90, from 0x2000000 0xa0, from 0x3000000 it is kept; only the low 24
// bits of the address and the low byte of the space remain.
uint32_t map_bus_address(uint16_t space, uint32_t addr);

// One device read or write of `count` bytes; the file position carries the bus address and the
// current connection's node. False when there is no device or the transfer fails; a failed read
// leaves all ones in the buffer.
bool driver_read(uint32_t count, uint32_t bus_address, void* buffer);
bool driver_write(uint32_t count, uint32_t bus_address, const void* buffer);

// Control calls. driver_query sends the current node and answers the 4-byte output;
// driver_send sends the value; driver_send_node sends {node, value >> 8, value & 0xff}. Each
// answers -2 when the call fails (or there is no device), otherwise the output or the value.
int32_t driver_query(uint32_t code);
int32_t driver_send(uint32_t code, uint32_t value);
int32_t driver_send_node(uint32_t code, uint32_t value);

// The driver's operations, with the code of the platform family in use.
int32_t check_driver();  // negative: the driver or board cannot be used
int32_t query_board_type();
int32_t query_port_base();  // the board's first I/O port
int32_t driver_level();     // second family: above 1 the lock calls carry the node
int32_t read_current_screen();
int32_t select_screen(uint32_t screen);
// query_port_base into the connection's port base; answers the port base, or a negative answer
// of the query (and then leaves the port base as it was).
int32_t load_port_base();

// Single elements; words and longs are split by alignment into aligned pieces, each read with
// its own all-ones check.
uint8_t bus_read_byte(uint16_t space, uint32_t addr);
uint16_t bus_read_word(uint16_t space, uint32_t addr);
uint32_t bus_read_long(uint16_t space, uint32_t addr);
void bus_write_byte(uint16_t space, uint32_t addr, uint8_t v);
void bus_write_word(uint16_t space, uint32_t addr, uint16_t v);
void bus_write_long(uint16_t space, uint32_t addr, uint32_t v);

// A word read without the all-ones check: the link checks read the board through it, since a
// dead board answering all ones would otherwise hand over to the link check again and again.
uint16_t bus_read_word_unchecked(uint16_t space, uint32_t addr);

// Runs of n elements at consecutive addresses, one access each; n = 0 does nothing. The buffers
// need no alignment.
void bus_read_bytes(uint16_t space, uint32_t addr, void* dst, uint32_t n);
void bus_read_words(uint16_t space, uint32_t addr, void* dst, uint32_t n);
void bus_read_longs(uint16_t space, uint32_t addr, void* dst, uint32_t n);
void bus_write_bytes(uint16_t space, uint32_t addr, const void* src, uint32_t n);

// n bytes in one device transfer. The read checks its first 0xff byte for a lost link. On the
// second platform family, which has no block transfer, they are byte runs.
void bus_read_block(uint16_t space, uint32_t addr, void* dst, uint32_t n);
void bus_write_block(uint16_t space, uint32_t addr, const void* src, uint32_t n);

// A flag byte and the long after it, which the CNC updates together: read until two successive
// readings agree (at most bus_config().stable_reads readings, then the last one).
struct stable_reading {
  uint8_t flag;
  uint32_t value;
  bool operator==(const stable_reading&) const = default;
};
stable_reading bus_read_stable(uint16_t space, uint32_t addr);

}  // namespace kelvo::core
