// The CNC side of the alarm and message requests, answered from the node's memory:
//   656  clear alarms: the alarm status word (table 11) and the type-15 byte (table 263) of
//        the path go to 0;
//   629  a message from the application: kept in the path's message buffer;
//   630  clear the message buffer (argument 3: the buffer kind);
//   759  show the option message: the text of the path's option message area is shown until
//        the operator answers (answer_option_message), or at once with the automatic answer.
//
//   sim::CncServer server(*board, cnc);
//   auto messages = sim::install_alarm_handlers(server, board->node(0));
//   ... cnc_dispoptmsg ...
//   sim::answer_option_message(board->node(0), 1, 2);   // the operator answers 2 on path 1
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// What the CNC was sent, by path (1 to 8).
class CncMessages {
 public:
  std::vector<std::string> buffer(uint16_t path) const;  // messages of 629 not yet cleared
  std::vector<std::string> shown(uint16_t path) const;   // option messages shown by 759
  std::vector<uint16_t> cleared_kinds(uint16_t path) const;

 private:
  friend std::shared_ptr<CncMessages> install_alarm_handlers(CncServer&, BusMemory&,
                                                             std::optional<int16_t>);
  static size_t index(uint16_t path) { return path >= 1 && path <= 8 ? path : 0; }
  struct PathMessages {
    std::vector<std::string> buffer, shown;
    std::vector<uint16_t> cleared;
  };
  mutable std::mutex mutex_;
  PathMessages paths_[9];
};

// `auto_answer`: the operator's answer given as soon as an option message is shown.
std::shared_ptr<CncMessages> install_alarm_handlers(CncServer& server, BusMemory& mem,
                                                    std::optional<int16_t> auto_answer = {});

// The operator answers the option message of the path: the answer word, then the display
// flag back to 0.
void answer_option_message(BusMemory& mem, uint16_t path, int16_t answer);

}  // namespace kelvo::sim
