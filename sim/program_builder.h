// Program memory of a simulated CNC: program texts encoded in 6-bit or byte coding into chains of
// 64-byte chunks, with the program directory (tables 51 and 52), the code table (54), the keyword
// table (55), the chunk areas (53, program 0 in 164, byte coding's range L to H through tables
// 367, 368 and 402), the memory size and slot count in the configuration block, the edit counter
// (table 440), the path's protected program range (tables 251, 17 and 22), the word search's
// result block (table 384), and the directory's program count (49), memory in use (50),
// modification times (328) and sizes in chunks (329).
//
//   auto cnc = sim::CncImage::mill();
//   sim::ProgramBuilder programs(cnc);
//   programs.keywords({"GOTO"}).add(1, "O1\nG01X1\nGOTO5\n%").build();
//   programs.set_next(programs.chunks_of(1).back(), programs.chunks_of(1).front());  // a cycle
//   cnc.write_to(board->node(0));
//
// Text is encoded character by character through the code table; where a keyword matches (the
// longest first) it is encoded as that keyword. LF is the end-of-block code 39.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// The builder's code table (code -> character). Code 12 is 'O', code 39 LF, code 56 (the 6-bit
// prefix 0x38, unreachable there) '!', codes 62 and 63 '{' and '}'.
extern const std::array<char, 64> default_code_table;

enum class ProgramArea : uint8_t {
  main,  // table 53's area
  high,  // byte coding: the chunks L to H
};

// A program's modification time as the CNC keeps it (no seconds).
struct ProgramTime {
  uint16_t year = 0;
  uint8_t month = 1, day = 1, hour = 0, minute = 0;
  uint32_t packed() const {
    return (uint32_t{year} & 0xfff) << 20 | (uint32_t{month} & 0xf) << 16 |
           (uint32_t{day} & 0x1f) << 11 | (uint32_t{hour} & 0x1f) << 6 | (minute & 0x3fu);
  }
};

struct ProgramSpec {
  uint32_t number = 0;  // 0: program 0 (table 164, not in the directory)
  std::string text{};
  std::vector<uint8_t> codes{};  // raw codes instead of the text, when not empty
  ProgramArea area = ProgramArea::main;
  bool flagged = false;                   // the top bit of the directory number
  int slot = -1;                          // directory slot; -1: the next free one
  uint32_t fill = 0;                      // codes per chunk before an end marker; 0: full chunks
  std::optional<ProgramTime> modified{};  // table 328's entry; none: 0
};

class ProgramBuilder {
 public:
  explicit ProgramBuilder(CncImage& image, uint16_t path = 1);

  // System information: program coding field and its option bit.
  ProgramBuilder& byte_coding(bool on = true);
  // u32 directory slots (the CNC's 8-digit mode, parameter 9964 bit 6, is the test's to set).
  ProgramBuilder& eight_digit(bool on = true);
  ProgramBuilder& code_table(const std::array<char, 64>& table);
  ProgramBuilder& keywords(std::vector<std::string> texts);
  ProgramBuilder& slots(uint16_t n);          // configuration word 0x22 (default 16)
  ProgramBuilder& memory_chunks(uint32_t n);  // table 53's chunks, configuration long 0x24
  ProgramBuilder& high_area(uint16_t low, uint16_t high);  // tables 402, 368 and 367
  ProgramBuilder& descending(bool on = true);    // chunks taken from the top of each area down
  ProgramBuilder& edit_counter(uint16_t value);  // table 440
  ProgramBuilder& protected_range(uint32_t low, uint32_t high, bool on = true);
  ProgramBuilder& size_table(bool on = true);  // table 329 (default on)
  ProgramBuilder& add(ProgramSpec def);
  ProgramBuilder& add(uint32_t number, std::string text);
  // Writes everything into the image (once).
  ProgramBuilder& build();

  // ----- after build -----
  const std::vector<uint16_t>& chunks_of(uint32_t number) const;  // the chain, first to last
  uint16_t first_chunk(uint32_t number) const { return chunks_of(number).front(); }
  uint32_t address_of(uint16_t chunk) const;  // in the table space
  DirectoryEntry edit_counter_entry() const;
  // Damaged chains: rewrite a chunk's next or previous word in the image.
  ProgramBuilder& set_next(uint16_t chunk, uint16_t next);
  ProgramBuilder& set_previous(uint16_t chunk, uint16_t previous);

  // The codes of a text (see above).
  std::vector<uint8_t> encode(std::string_view text) const;
  // The 64 bytes of one chunk holding `codes` (at most a chunk's worth; an end marker follows
  // them when they leave room) with its next and previous chunk numbers: what the CNC writes
  // when it stores a program itself.
  static std::vector<uint8_t> chunk_bytes(const std::vector<uint8_t>& codes, bool byte_coding,
                                          uint16_t next, uint16_t previous);
  uint16_t program0_first() const { return byte_coding_ ? 0xfff0 : 30000; }

 private:
  uint32_t codes_per_chunk() const { return byte_coding_ ? 60 : 80; }
  uint8_t end_marker() const { return byte_coding_ ? 0xff : 0x3f; }
  std::vector<uint16_t> take_chunks(const ProgramSpec& def, size_t count);
  void write_chain(const ProgramSpec& def, const std::vector<uint8_t>& codes);
  void write_directory();
  void write_keywords();

  CncImage* image_;
  uint16_t path_;
  bool built_ = false;
  bool byte_coding_ = false;
  bool eight_digit_ = false;
  bool descending_ = false;
  bool size_table_ = true;
  std::array<char, 64> code_table_ = default_code_table;
  std::vector<std::string> keywords_;
  uint16_t slots_ = 16;
  uint32_t memory_chunks_ = 256;
  uint16_t low_ = 0, high_ = 0;  // high area, none while high_ < low_
  std::vector<ProgramSpec> defs_;

  uint32_t area_ = 0;  // table 53's address
  uint32_t zero_area_ = 0;
  uint32_t high_base_ = 0;  // the address of chunk L
  uint32_t main_taken_ = 0, high_taken_ = 0;
  std::map<uint32_t, std::vector<uint16_t>> chains_;
};

}  // namespace kelvo::sim
