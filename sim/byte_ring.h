// The CNC's end of a byte ring in CNC memory: the data bytes, the reader's and the writer's u16
// index, wherever each lies (a table of the directory, the raw window). The CNC is the producer
// (it writes bytes and the writer index) or the consumer (it takes bytes and moves the reader
// index); the library plays the other end. The ring is empty when the indexes are equal, and a
// producer keeps `reserve` bytes free (1 at least, so that a full ring never looks empty).
//
//   ByteRingEnd ring(mem, {.data = {0, 0x80000}, .size = 0x10000, .reader = {0, 0x70000},
//                          .writer = {0, 0x70002}},
//                    ByteRingEnd::Role::producer, 0x100);  // 0x100 bytes a step
//   ring.offer(bytes);        // what the CNC will produce
//   ring.step();              // fills what the ring has room for, at most 0x100 bytes
//   ring.step_on_library_writes();  // a step after each library write to its index
//
// An index from the library's side that is not below the ring's size is left alone: the step
// moves nothing (damaged memory never makes the CNC write past its ring).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// A byte address in a bus space.
struct BusPlace {
  uint8_t space = 0;
  uint32_t address = 0;
  BusPlace at(uint32_t offset) const { return {space, address + offset}; }
};

// Where a directory entry's bytes lie: its space and address, or the window for the window's
// space code.
BusPlace place_of(const DirectoryEntry& e, uint16_t window_code = default_window_space_code);
// The absolute window offset `offset`.
BusPlace window_place(uint32_t offset);

struct ByteRingLayout {
  BusPlace data;         // byte 0 of the ring
  uint32_t size = 0;     // bytes; the indexes run 0 to size - 1
  BusPlace reader;       // u16 index of the next byte to take
  BusPlace writer;       // u16 index of the next byte to write
  uint32_t reserve = 1;  // bytes a producer leaves free
};

class ByteRingEnd : public std::enable_shared_from_this<ByteRingEnd> {
 public:
  enum class Role { producer, consumer };
  // `rate`: the most bytes one step moves (0: as many as the ring allows).
  ByteRingEnd(BusMemory& mem, const ByteRingLayout& layout, Role role, uint32_t rate = 0);
  ~ByteRingEnd();

  // Producer: bytes to put in the ring, behind those still waiting.
  void offer(const std::vector<uint8_t>& bytes);
  // Consumer: takes at most this many more bytes (default: no bound).
  void set_limit(uint64_t bytes);
  void set_rate(uint32_t rate);
  // Moves up to `rate` bytes; answers the bytes moved.
  uint32_t step();
  // A step after every library write to its own index (the producer's reader index, the
  // consumer's writer index), and `after` called behind it.
  void step_on_library_writes(std::function<void()> after = {});
  // The indexes set to 0, what waits dropped, what was taken kept.
  void reset();
  // Steps stop (and restart) moving bytes.
  void hold(bool held);

  uint64_t pending() const;            // producer: bytes offered and not yet in the ring
  uint64_t moved() const;              // bytes produced or taken so far
  std::vector<uint8_t> taken() const;  // consumer: every byte taken, in order (the first 16 MB)
  uint16_t reader_index() const;
  uint16_t writer_index() const;
  const ByteRingLayout& layout() const { return layout_; }

 private:
  uint32_t step_locked();
  uint16_t index(const BusPlace& p) const;
  void set_index(const BusPlace& p, uint16_t v);

  BusMemory* mem_;
  ByteRingLayout layout_;
  Role role_;
  uint32_t rate_;
  mutable std::mutex mutex_;
  std::deque<uint8_t> waiting_;
  uint64_t limit_ = UINT64_MAX;
  uint64_t moved_ = 0;
  std::vector<uint8_t> taken_;
  bool held_ = false;
  int hook_ = 0;
};

}  // namespace kelvo::sim
