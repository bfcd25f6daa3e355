// Bus access to a transfer channel (the ds_channel layout), shared by the transfers of the
// data-server block and those of the option boards: the channel's words, its ring read in
// chunks and its slots written in aligned pieces; the span of the ring a take covers; and the
// checks and detail numbers of the PC files these transfers read or create.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// A channel at (space, base). A space equal to the board's window space code is the CNC window
// and is turned into its bus place once.
class channel_bus {
 public:
  channel_bus(uint16_t space, uint32_t base);
  uint16_t word(uint32_t offset) const;
  uint32_t long_at(uint32_t offset) const;
  void set_word(uint32_t offset, uint16_t v) const;
  void set_long(uint32_t offset, uint32_t v) const;
  // A ring chunk or a slot block: one device transfer on the NT family; else aligned pieces (a
  // byte to reach an even address, a word to reach a multiple of 4, longs, a tail word and byte).
  void read(uint32_t offset, uint8_t* data, uint32_t n) const;
  void write(uint32_t offset, const uint8_t* data, uint32_t n) const;

 private:
  uint16_t space_;
  uint32_t base_;
  bool one_transfer_;
};

// The bytes a take moves from read index r, given the writer's index w, both inside a ring of
// `size` bytes: up to w, or up to the ring's end when the writer has wrapped. A take never
// crosses the ring's end.
constexpr uint32_t ring_span(uint32_t r, uint32_t w, uint32_t size) {
  return w >= r ? w - r : size - r;
}

// The PC file of a transfer: the caller's path as given; null or empty never names a file.
inline bool usable_host_path(const char* path) { return path != nullptr && path[0] != '\0'; }

// Detail numbers of the PC-file failures (answered with 5).
inline constexpr uint16_t host_open_failed = 1, host_read_failed = 2, host_write_failed = 3;

}  // namespace kelvo::programs
