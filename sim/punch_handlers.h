// The CNC side of request 189, the punch-press CNC's write of one value: {189, path, n, first,
// kind, last} and n value bytes, stored into the item the kind names, in the item's width.
//
//   first = last = 0        tool-life control item `kind` (table 240)
//   first = last = e        tool data entry e (table 241), e below 200
//                  200 + e  multi-tool entry e (table 242), also 5000 + e
//                  400 + e  magazine entry e (table 243)
//
// Answers: 0 stored; 6 the CNC lacks the table or the item; 4 a kind the family does not have;
// 2 a value size other than 1, 2, 4 or 8 (or fewer data bytes); 3 first and last differ; 5 with
// the detail words {kind + 1, first} for an entry beyond the item or a value its width cannot
// hold.
//
//   sim::CncServer server(*board, cnc);
//   sim::install_punch_handlers(server, board->node(0));
#pragma once

#include <cstdint>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

inline constexpr uint16_t punch_item_request = 189;

void install_punch_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
