// The transfer status block (table 171) as both call families reach it, and the program names
// of the transfers the CNC carries out itself.
//
// The CNC shows a transfer it carries out on request in four words: busy while it runs, then
// done with a result and a detail word; the call that takes the result clears the done word.
// The ds_* calls read the block at its entry's own place and take any nonzero flag as set, the
// detail word as it is. The cnc_dtsv* calls read it in path 1's window (the entry of path 1's
// directory, its address taken as a window offset, with the connection's path offset 0 for each
// access and put back after), take a flag as set only when it reads 1, and decode the detail
// word as a dtsv result word (a word that is no error value gives detail 0).
#pragma once

#include <cstdint>

#include "core/directory.h"

namespace kelvo::programs {

class updn_status_place {
 public:
  // At the entry's (space, address): the ds_* calls.
  static updn_status_place of_entry(const core::table_directory_entry& e) {
    return {e.space, e.address, false};
  }
  // At a window offset of path 1: the cnc_dtsv* calls.
  static updn_status_place in_path1_window(uint32_t offset) { return {0, offset, true}; }

  uint16_t word(uint32_t offset) const;
  void set_word(uint32_t offset, uint16_t v) const;
  bool dtsv() const { return window_; }
  // False for the place of a table that path 1's directory lacks.
  bool present() const { return address_ != 0; }

 private:
  updn_status_place(uint16_t space, uint32_t address, bool window)
      : space_(space), address_(address), window_(window) {}
  uint16_t space_;
  uint32_t address_;
  bool window_;
};

// The place the cnc_dtsv* calls use: table 171 of path 1's directory (read with the path offset
// 0), as a window offset; not present when that directory lacks the table.
updn_status_place dtsv_status_place();

// The busy and done flags as the place's family reads them.
bool updn_busy(const updn_status_place& p);
bool updn_done(const updn_status_place& p);
// Waits while the busy flag is set, polling with 1 ms sleeps: true once it is clear, false when
// it stays set for the CNC time-out of the engines.
bool wait_updn_idle(const updn_status_place& p);
// Takes the result: 1 when none is waiting (done clear); else the result word (for a 14 its
// detail number set as the family reads it) and the done word cleared.
int16_t take_updn_result(const updn_status_place& p);

// A program name of the CNC-side transfers: "O" (upper case) and 1 to 4 decimal digits, 1 to 8
// when the CNC works with 8-digit program numbers, and nothing after them. False for anything
// else (a null name included).
bool parse_o_program_name(const char* name, uint32_t& number);

}  // namespace kelvo::programs
