// The sequence-number search in program text: the scan of one line of NC text for its sequence
// number, with the block-skip switches applied, and the search that uploads the running program
// and moves the execution pointer to the line found.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// Sequence numbers are read in 64 bits and stop growing here, far above every i32 asked for.
inline constexpr int64_t sequence_number_cap = int64_t{1} << 40;
// A line without a sequence number; below every i32 asked for.
inline constexpr int64_t no_sequence_number = INT64_MIN;

// One line fed character by character (its LF not included). "/" outside a comment starts a
// skip code whose number is the digits after it (none: 1); when the switch of that number is on
// (switch n is bit n - 1 of the mask; codes outside 1 to 9 have none), the line ends before the
// first character after the code. Of what remains, text between "(" and ")" is a comment; each
// "N" outside one starts a new number from the digits after it (none: no number), and the last
// "N" of the line gives the line's number. The mask is asked for once per line, at its first
// skip code, so that a line without one reads no switches.
class sequence_line_scan {
 public:
  // Reads the switches: 0 with the mask, else a code the scan passes on.
  using mask_reader = int16_t (*)(void* context, uint16_t& mask);

  sequence_line_scan(mask_reader read_mask, void* context)
      : read_mask_(read_mask), context_(context) {}

  // 0, or the mask reader's code (the line is then left as it stands).
  int16_t add(char c);
  // The line's sequence number (no_sequence_number for none); the scan then starts a new line.
  int64_t finish();

  bool empty() const { return length_ == 0; }
  bool has_percent() const { return percent_; }
  char first() const { return first_; }
  char last() const { return last_; }

 private:
  int16_t end_skip_code(char c, bool& consumed);

  mask_reader read_mask_;
  void* context_;
  uint64_t length_ = 0;
  char first_ = 0;
  char last_ = 0;
  bool percent_ = false;
  bool cut_ = false;
  bool comment_ = false;
  bool in_code_ = false;    // after "/", reading the skip code's digits
  bool in_number_ = false;  // after "N", reading its digits
  bool mask_read_ = false;
  uint16_t mask_ = 0;
  uint32_t code_ = 0;
  bool code_digits_ = false;
  int64_t number_ = no_sequence_number;
};

// The block-skip mask from the PMC signal word (G44 low byte, G45 high byte): switch 1 from bit
// 0, switches 2 to 9 from bits 8 to 15; only switch 1 unless `more_switches` (parameter 9932
// bit 6).
inline uint16_t block_skip_mask(uint16_t signals, bool more_switches) {
  const auto mask = static_cast<uint16_t>((signals & 1u) | ((signals >> 7) & 0x1feu));
  return more_switches ? mask : static_cast<uint16_t>(mask & 1u);
}

// cnc_seqsrch2's worker: searches the running program for sequence number `number` and moves
// the execution pointer to its line. 0; 5 not found or the program cannot be uploaded; 12 the
// CNC is not in memory operation; -6 the program numbers, the text or the switches cannot be
// read; 13 the CNC stopped sending the text; -7 the CNC refused the pointer while still in
// memory operation; else the answer of the CNC's own search or of the pointer write.
int16_t search_program_sequence(uint16_t handle, int32_t number);

}  // namespace kelvo::programs
