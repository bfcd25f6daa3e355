// CNC memory access: the two ways the CNC names a place in its memory, turned into bus accesses.
//
// - A window offset: into the CNC window, bus space 0x20 from 0xc00000. Path-relative offsets
//   (read_window_*, write_window_*) add the current path's offset, (path - 1) << 16; absolute
//   ones (the *_raw_* forms) do not.
// - A (space, address) pair as directory entries and configuration words give it. A pair whose
//   space is the window space code (the board's word 0x110) is an absolute window offset.
//
// No service returns an error: a lost link found during a read ends the exported call in
// progress through its return point (bus layer).
#pragma once

#include <cstdint>

namespace kelvo::core {

inline constexpr uint16_t cnc_window_space = 0x20;
inline constexpr uint32_t cnc_window_base = 0xc00000;

// Path-relative window offsets.
uint8_t read_window_byte(uint32_t off);
uint16_t read_window_word(uint32_t off);
uint32_t read_window_long(uint32_t off);
void write_window_byte(uint32_t off, uint8_t v);
void write_window_word(uint32_t off, uint16_t v);
void write_window_long(uint32_t off, uint32_t v);
// n / 4 longs at consecutive offsets from `off` (no alignment), then the n % 4 tail bytes.
void write_window_bytes(uint32_t off, uint32_t n, const void* src);

// Absolute window offsets.
uint8_t read_window_raw_byte(uint32_t off);
uint16_t read_window_raw_word(uint32_t off);
uint32_t read_window_raw_long(uint32_t off);
void write_window_raw_byte(uint32_t off, uint8_t v);
void write_window_raw_word(uint32_t off, uint16_t v);
void write_window_raw_long(uint32_t off, uint32_t v);
void write_window_raw_bytes(uint32_t off, uint32_t n, const void* src);
// n bytes in aligned pieces (see bus_read_aligned).
void read_window_raw_block(uint32_t off, void* dst, uint32_t n);

// By (space, address), recognising the window by the connection's copy of the window space code.
// Word and long reads in the window are repeated until two successive readings agree (at most
// bus_config().stable_reads readings, then the last one).
uint8_t read_space_byte(uint16_t space, uint32_t addr);
uint16_t read_space_word(uint16_t space, uint32_t addr);
uint32_t read_space_long(uint16_t space, uint32_t addr);
void write_space_byte(uint16_t space, uint32_t addr, uint8_t v);
void write_space_word(uint16_t space, uint32_t addr, uint16_t v);
void write_space_long(uint16_t space, uint32_t addr, uint32_t v);
// n bytes in aligned pieces (see bus_read_aligned), in the window when space is the window's.
void read_space_block(uint16_t space, uint32_t addr, void* dst, uint32_t n);
// read_space_byte, _word or _long by size in bytes (1, 2, anything else: 4).
uint32_t read_space_sized(uint16_t space, uint32_t addr, uint32_t size);

// The window space code as the board shows it now (board word 0x110).
uint16_t window_space_code();

// By (space, address), recognising the window by the board's window space code read on this very
// call; each read is made once.
uint8_t fetch_space_byte(uint16_t space, uint32_t addr);
uint16_t fetch_space_word(uint16_t space, uint32_t addr);
uint32_t fetch_space_long(uint16_t space, uint32_t addr);
void store_space_byte(uint16_t space, uint32_t addr, uint8_t v);
void store_space_word(uint16_t space, uint32_t addr, uint16_t v);
void store_space_long(uint16_t space, uint32_t addr, uint32_t v);
void fetch_space_block(uint16_t space, uint32_t addr, void* dst, uint32_t n);

// n bytes from (space, addr) in aligned pieces: a byte to reach an even address, a word to reach
// a multiple of 4, longs, then a word and a byte for the tail. The destination needs no alignment.
void bus_read_aligned(uint16_t space, uint32_t addr, void* dst, uint32_t n);

// Copies bytes of (space, addr) into dst until a zero byte (not copied) or `count` bytes; answers
// the bytes copied. dst is not terminated.
uint32_t read_cnc_string(uint16_t space, uint32_t addr, uint32_t count, char* dst);

}  // namespace kelvo::core
