// The programs a simulated CNC keeps in program memory (the directory of tables 51 and 52, the
// chunk area of table 53, coded through table 54), as the CNC's own handlers change them: read a
// program's text, store a text under a number, delete, rename, list. Chunks belong to the
// chains the directory reaches; a deleted program's chunks are free again. Every value read
// from memory is checked against its table, and chains are walked at most once per chunk.
//
//   sim::ProgramStore store(mem, 1);
//   store.store(12, "O12\nG01X1\n%");
//   store.rename(12, 13);
//   EXPECT_EQ(store.numbers(), std::vector<uint32_t>{13});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// Bytes of a table as its directory entry places them (an entry in the window space code names
// an absolute window offset).
struct TableAccess {
  BusMemory& mem;
  DirectoryEntry e;
  uint8_t space() const;
  uint32_t at(uint32_t offset) const;
  uint16_t word(uint32_t offset) const;
  uint32_t slot(uint32_t offset, uint32_t width) const;  // a u16 or u32
  void set_slot(uint32_t offset, uint32_t width, uint32_t v);
  void put(uint32_t offset, const std::vector<uint8_t>& bytes);
};

// How the path codes its programs: bytes (true) or 6-bit codes, from its system information.
bool program_byte_coded(BusMemory& mem, uint16_t path);
// The codes of a text through the path's code table (table 54); false for a character that is
// not in it, or without the table.
bool encode_program(BusMemory& mem, uint16_t path, bool bytes, const std::string& text,
                    std::vector<uint8_t>& codes);

class ProgramStore {
 public:
  ProgramStore(BusMemory& mem, uint16_t path) : mem_(mem), path_(path) {}

  // The numbers in the directory, in slot order.
  std::vector<uint32_t> numbers() const;
  bool contains(uint32_t number) const;
  // The text of a program (codes outside the code table read as '?'); none when absent.
  std::optional<std::string> text(uint32_t number) const;
  // Stores the text under the number, replacing a program of that number: 0, or the detail
  // word of a refused download (download_job: memory_full, bad_character).
  uint16_t store(uint32_t number, const std::string& text);
  // Deletes a program, its chunks free again: false when there is none of that number.
  bool erase(uint32_t number);
  // Gives a program another number: false when `from` is absent or `to` is taken.
  bool rename(uint32_t from, uint32_t to);
  // The 8-digit mode's directory (u32 numbers).
  bool wide() const;

 private:
  struct Directory;
  std::optional<Directory> directory() const;
  // After a change: the edit counter (table 440), and the directory's count (49), memory in use
  // (50) and sizes (329) as the directory now stands; a cleared slot's time (328) goes too.
  void after_change(std::optional<uint32_t> cleared_slot = std::nullopt);

  BusMemory& mem_;
  uint16_t path_;
};

}  // namespace kelvo::sim
