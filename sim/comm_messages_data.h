// The communication messages of a simulated CNC: the log ring (table 226, its size the ring's)
// with its first and end indexes (u16 tables 224 and 225), the operation message block (table
// 228: length bytes at +5 + i, 128-byte texts at +0x10 + 128i; or, when table 227's word is
// nonzero, at table 227's 64 KB page + that word + 0x100), the line indexes of the sent and
// received texts (bytes of tables 229 and 230), the received flag (bit 3 of table 231) and the
// message area (table 232: u16 state, u32 address of a block with the sent text at +80 and the
// received text at +720, 640 bytes each, line 0 first).
//
//   sim::CommMessagesDecl com;
//   com.log = std::vector<uint8_t>(256);
//   sim::add_comm_message_tables(cnc, 1, com);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct CommMessagesDecl {
  std::vector<uint8_t> log = std::vector<uint8_t>(256);
  uint16_t log_first = 0, log_end = 0;
  std::array<std::string, 5> operation;
  std::array<uint8_t, 5> operation_lengths{};  // 0: each text's own length
  bool far_block = false;                      // the block through table 227's word
  std::string sent, received;                  // up to 640 characters from line 0, blanks after
  uint8_t sent_line = 0, received_line = 0;
  bool received_waiting = false;
  uint16_t area_state = 3;
};

struct CommMessagesLayout {
  uint32_t area_block;     // the texts' block, in the table space
  uint32_t message_block;  // the operation messages' block
};
CommMessagesLayout add_comm_message_tables(CncImage& cnc, uint16_t path,
                                           const CommMessagesDecl& decl);

struct Machine;
// The presets' messages on path 1 of the M and T machines.
void add_comm_message_data(Machine& machine);

}  // namespace kelvo::sim
