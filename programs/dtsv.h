// The services the cnc_dtsv* calls share: the gate of the data-server option as they see it,
// the board the data server sits on, and the decoding of a command or result word.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "programs/data_server_block.h"

namespace kelvo::programs {

// Where the board number lies in the system area (table 169): 0 or below means board 0, the
// CNC's own data server.
inline constexpr uint32_t dtsv_board_word = 0x1180;
// Boards with a slot record in the system area: 1 to 15.
inline constexpr uint16_t dtsv_board_limit = 15;

// The directory entries of the option, copied by the gate for one call: 169, 170 and 171 of
// the current path.
struct dtsv_tables {
  core::table_directory_entry system_area;
  core::table_directory_entry block;
  core::table_directory_entry status;
};

// The gate: 0 with the three entries; -7 when the directory is shorter than 172 entries or
// table 169 is absent; 6 when table 170 or 171 is absent. Only the size words are tested; the
// option bit is the export's own check. Writes nothing.
int16_t check_dtsv(dtsv_tables& out);

// The board number from the system area: 0 for board 0 (a value of 0 or below).
uint16_t dtsv_board_number(const dtsv_tables& t);

// Decodes a command, C-RAM or detail word: 1 idle (0), -1 running (1 to 0x7fff), 0 ended well
// (0xffff), -2 stopped (0xff00), else 14 with `detail` set to -v - 0x200 for the negative
// value v (left alone for the other answers).
int16_t dtsv_result_code(uint16_t word, int16_t& detail);

}  // namespace kelvo::programs
