// The CNC side of program delete, rename and selection (requests 11, 12, 347, 234, 10 and 612),
// carried out on program memory through the program store of each path:
//
//   auto cnc = sim::install_program_edit_handlers(server, mem);
//   cnc->set_options({.accepted_forms = {3}});  // the selection answers forms 1 and 2 with 5
//   ... the library deletes, renames, selects ...
//   EXPECT_EQ(cnc->selected(1), 12u);
//
//   11   deletes every program of the path;
//   12   deletes one program (u16, or u32 with data length 4); 5 when there is none;
//   347  deletes the programs from the first to the last number; 5 when none lay there;
//   234  renames; 5 with detail 1 (no such program) or 2 (the new number is taken);
//   10   selects the main program in the forms the options accept (all by default): the number
//        goes to tables 13 and 12, where the library's program-number readers find it; 5 for
//        a form not accepted or a program not there;
//   612  rewinds: counted, answered 0.
// Program 0 is kept under 10000 (100000000 in the 8-digit mode, a directory of u32 numbers).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct ProgramEditOptions {
  std::set<uint8_t> accepted_forms = {1, 2, 3};
};

class ProgramEditCnc {
 public:
  explicit ProgramEditCnc(BusMemory& mem) : mem_(mem) {}

  void set_options(const ProgramEditOptions& options);
  // The number last selected on the path (0 before any), and the rewinds counted there.
  uint32_t selected(uint16_t path = 1) const;
  uint32_t rewinds(uint16_t path = 1) const;

  Answer answer(const ReceivedRequest& request);

 private:
  Answer select(const ReceivedRequest& request, uint32_t number, uint8_t form);

  BusMemory& mem_;
  mutable std::mutex mutex_;
  ProgramEditOptions options_;
  std::map<uint16_t, uint32_t> selected_;
  std::map<uint16_t, uint32_t> rewinds_;
};

// Makes the CNC side and answers the requests with it; the server keeps it while it serves.
std::shared_ptr<ProgramEditCnc> install_program_edit_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
