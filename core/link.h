// Link check and board status: before and after every call, and whenever a memory read returns
// all ones, the board is asked whether the link to the CNC is usable. The answers are link
// status codes: 0 usable, -4, -5, -10 and -11 board status errors, -8 the CNC is not ready or
// restarted since the handle was opened, -9 the link is down.
#pragma once

#include <cstdint>

namespace kelvo::core {

// The check of every call: the first form for boards of type 1, the second for the others,
// which also drop the link when the check fails.
int16_t check_link();
// Status word bit 0 -> -4, bit 0x100 -> -10, board word 0x620 bit 0 -> -11, status bit 1 -> -5.
int16_t check_link_type1();
// Ready chain, session word, link register, then the status bits that explain a pending error.
int16_t check_link_type2();
// Link register bit 0x100 clear -> -9; CNC not ready -> -1; status word bit 0 -> -4; else 0.
int16_t check_link_ready();
// -8 when the CNC's session word differs from `expected` (the CNC restarted).
int16_t check_session_word(uint16_t expected);
// -9 when link register bit 0x100 is clear.
int16_t check_link_register();
// The CNC's session word: window word at absolute offset 0xd0024.
uint16_t cnc_session_word();
// The board-area word at an even offset up to 0xffe; -1 for any other offset.
int32_t read_board_word(uint32_t offset);
// The board register word at 0x800000 + offset (space 0x30).
uint16_t read_board_register(uint32_t offset);

// What a failed link means for the calling thread and its connection: its named locks are given
// back, the connection's transfers and reserved channel are forgotten, and the node's shared
// history-stop flag is cleared.
void drop_link();

// Called by the bus reads after an all-ones value: raises the link code when the link is
// really down during an exported call, otherwise returns and the value stands as read.
void check_all_ones();
// Called by the port protocol when the board's alive bit is clear.
void link_lost();
// Called by the port protocol when the board stays busy beyond its bound: ends the exported call
// in progress with -9 on every board type (boards other than type 1 drop the link first), so
// that no read hands back all ones as data and no write is lost under a result of 0. Outside a
// call it returns and the cycle is given up.
void port_stays_busy();

}  // namespace kelvo::core
