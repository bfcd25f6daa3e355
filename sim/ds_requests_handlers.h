// The CNC's side of the program transfers it carries out itself between program memory and the
// data server's disk (the disk of transfer channel 1, sim/ds_channel_handlers.h), of the DNC
// program taken from the disk and of the data server's mode byte.
//
//   auto cnc = sim::install_ds_request_handlers(server, mem, ds, disk);
//   cnc->script({.run_ms = 500});          // transfers stay busy for 500 ms of the clock
//   cnc->script({.held = true});           // ... until cancelled or finished
//   cnc->script({.result = 14, .detail = 0xfdfd});  // their outcome instead of their own
//
// Requests 670 (a disk file, by name or as O<number>, into program memory), 671 and 622 (a
// program onto the disk as O<number>) and 621 (the disk file O<number> into program memory)
// are answered 0 at once, or 1 while a transfer runs; the transfer then shows in the status
// block: busy 1, then busy 0 and done 1 with its result (0, or 5 for a missing file or
// program or a disk file that exists already, or 14 when program memory refuses the text, the
// detail word then -0x200 less the refusal). A transfer ends within its request, or after
// run_ms at the first serve() (the tests' clock calls it) or any later request. Request 637
// stops a running transfer (result -2) and answers 0, or 1 when none runs. Request 623 puts
// "O" and the number into table 244; 638 sets (mode 1) or clears (mode 0) bit 2 of the mode
// byte, 5 for another mode.
//
// Every hook runs inline on the library's writing thread; request data are read within their
// length.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_handlers.h"
#include "sim/ds_channel_handlers.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// How the CNC strays from a plain transfer (tests).
struct DsTransferScript {
  uint32_t run_ms = 0;  // how long a transfer stays busy (0: it ends within its request)
  bool held = false;    // it stays busy until cancelled or finish()ed
  std::optional<uint16_t> result{};           // its result word instead of the transfer's own
  std::optional<uint16_t> detail{};           // its detail word
  uint16_t cancelled = ds_requests::stopped;  // the result a cancel gives it
};

class DsRequestsCnc {
 public:
  DsRequestsCnc(BusMemory& mem, std::shared_ptr<DataServerCnc> ds,
                std::shared_ptr<DsChannelHandlers> disk);

  void script(const DsTransferScript& script);
  bool running() const;
  // Ends the running transfer with these words (nothing when none runs).
  void finish(uint16_t result, uint16_t detail = 0);
  // Ends a transfer whose time has come.
  void serve();
  // The DNC program's name as table 244 holds it (up to its NUL, within the table).
  std::string dnc_program() const;

  Answer transfer(const ReceivedRequest& request);  // 621, 622, 670, 671
  Answer cancel(const ReceivedRequest& request);    // 637
  Answer set_dnc_program(const ReceivedRequest& request);
  Answer set_mode(const ReceivedRequest& request);

 private:
  struct Outcome {
    uint16_t result = 0, detail = 0;
  };
  Outcome carry_out(const ReceivedRequest& request);
  void end_locked(Outcome outcome);
  void serve_locked();

  BusMemory& mem_;
  std::shared_ptr<DataServerCnc> ds_;
  std::shared_ptr<DsChannelHandlers> disk_;
  mutable std::recursive_mutex mutex_;
  DsTransferScript script_{};
  bool running_ = false;
  uint32_t started_ = 0;
  Outcome outcome_{};
};

// Serves the requests on `server` for the data server `ds` and its disk; null when either is
// missing. The server keeps the handlers for as long as it serves.
std::shared_ptr<DsRequestsCnc> install_ds_request_handlers(CncServer& server, BusMemory& mem,
                                                           std::shared_ptr<DataServerCnc> ds,
                                                           std::shared_ptr<DsChannelHandlers> disk);

struct Machine;
// Table 244 (the DNC program's name, empty) on the presets with a data server.
void add_ds_requests_data(Machine& machine);

}  // namespace kelvo::sim
