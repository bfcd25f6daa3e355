// The CNC side of the history requests, answered from the node's memory:
//   634, 635  stop and restart the operator message history's recording;
//   636       clear the operator message history: table 238's count goes to 0;
//   607, 608  stop and restart the operation history's recording;
//   609       clear the operation history (argument 3: kind 0 or 1): the ring's end offset
//             goes back to its start;
//   610       the signal history settings: each 6-byte record {number, address, code, bit}
//             goes to its slot of table 469 (or 165); a number outside the table is refused
//             with 5.
// Requests of the first loader path work on the histories of path 1, as the library reads them.
//
//   sim::CncServer server(*board, cnc);
//   auto histories = sim::install_history_handlers(server, board->node(0));
//   EXPECT_TRUE(histories->operation_stopped(1));
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// Whether the CNC records its histories, by path (1 to 8).
class CncHistories {
 public:
  bool message_stopped(uint16_t path) const;
  bool operation_stopped(uint16_t path) const;

 private:
  friend std::shared_ptr<CncHistories> install_history_handlers(CncServer&, BusMemory&);
  static size_t index(uint16_t path) { return path >= 1 && path <= 8 ? path : 0; }
  mutable std::mutex mutex_;
  bool message_stopped_[9] = {};
  bool operation_stopped_[9] = {};
};

std::shared_ptr<CncHistories> install_history_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
