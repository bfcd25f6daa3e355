// The PMC's side of the message rings (sim/pmc_messages_data.h lays them out): no requests, PMC
// memory only.
//
//   auto pmc = sim::install_pmc_message_handlers(mem, 1, /*echo=*/false);
//   pmc->send({'H', 'I'});        // the ladder writes a message on channel 32
//   pmc_wrmsg(h, 2, "OK");        // the PMC takes it from channel 48 at the doorbell
//   pmc->taken();                 // {{'O', 'K'}}
//
// Channel 32: send() writes the message into the slot at the PMC's index and advances it, as the
// ladder does. Channel 48: at every library write of the ring's doorbell the PMC takes the
// messages between its index and the library's (its index follows), unless hold() keeps them in
// the ring; with echo (kelvo-sim) each message taken is sent back on channel 32 when there is
// room, so a message written shows up to be read. reset_to_pmc() sets channel 48's reset flag.
//
// Every index and length read from memory is checked against the ring laid at install: a
// library index the ring cannot hold is ignored, a length is cut to the slot buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

class PmcMessageCnc {
 public:
  PmcMessageCnc(BusMemory& mem, uint16_t path, bool echo);

  // A message on channel 32: false (nothing written) when the ring is full.
  bool send(const std::vector<uint8_t>& bytes);
  // The messages the PMC took from channel 48, oldest first.
  std::vector<std::vector<uint8_t>> taken() const;
  // While held the PMC takes nothing from channel 48 (the ring fills); release takes what waits.
  void hold(bool held);
  // Sets the reset flag of channel 48.
  void reset_to_pmc();

  void doorbell_written();  // channel 48's doorbell hook

 private:
  void take_waiting();  // with mu_ held
  bool send_locked(const std::vector<uint8_t>& bytes);

  BusMemory* mem_;
  RingLayout from_pmc_;
  RingLayout to_pmc_;
  bool echo_;
  bool held_ = false;
  mutable std::mutex mu_;
  std::vector<std::vector<uint8_t>> taken_;
};

// The PMC of `path` on its message rings (both must be laid out); the hook keeps the object
// alive as long as the memory holds it.
std::shared_ptr<PmcMessageCnc> install_pmc_message_handlers(BusMemory& mem, uint16_t path,
                                                            bool echo);

}  // namespace kelvo::sim
