// The CNC side of DNC operation: on each path the CNC takes what the PC writes into the DNC ring
// (channel 0x106), in the record layout (slots from its index up to the PC's, woken by the
// ring's doorbell) or the byte layout (bytes from its read index up to the PC's write index,
// woken by the PC's write of that index), and runs it: the text goes into the path's execution
// log. A "%" after the one that opened the program ends it: the CNC takes nothing more and sets
// the ring's reset flag (end of DNC operation) until the PC has reset the ring. A held runner
// takes nothing; releasing it takes what waits. Every index and size is checked against the
// ring first: a damaged ring is left alone.
//
// Request 627 sets the DNC file name (table 209) from its n data bytes: 6 without the table, 2
// for more than 64 bytes.
//
//   auto dnc = sim::install_dnc_handlers(server, board->node(0), {1});
//   dnc.at(1)->hold(true);
//   ... the library writes text ...
//   EXPECT_EQ(dnc.at(1)->executed(), "%\nO0100\n...%");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

class DncRunner {
 public:
  // Serves the DNC ring of `path` as `mem` holds it now (its layout is read here).
  DncRunner(BusMemory& mem, uint16_t path);
  DncRunner(const DncRunner&) = delete;
  DncRunner& operator=(const DncRunner&) = delete;

  void hold(bool held);
  std::string executed() const;  // what the CNC has run, in order
  void clear_executed();         // forgets it (long feeds)
  uint32_t programs_ended() const;
  // Takes what waits in the ring now (nothing while held, or after the end until a reset).
  void take();
  // The hooks (installed by install_dnc_handlers): a doorbell write at `offset` of the ring's
  // doorbell, and the PC's write of the byte ring's write index.
  void doorbell(uint32_t offset);

 private:
  void run(uint8_t byte);  // with mutex_ held; sets ended_ at the closing "%"
  void take_records();
  void take_bytes();

  BusMemory& mem_;
  uint16_t path_;
  mutable std::mutex mutex_;
  bool held_ = false;
  bool open_ = false;   // the opening "%" has come
  bool ended_ = false;  // the closing one: the reset flag is set
  uint32_t ended_count_ = 0;
  std::string executed_;
};

// The DNC runners of `paths` (their hooks on `mem`) and the handler of request 627.
std::map<uint16_t, std::shared_ptr<DncRunner>> install_dnc_handlers(
    CncServer& server, BusMemory& mem, const std::vector<uint16_t>& paths);

}  // namespace kelvo::sim
