// The CNC side of the servo data transfer: requests 646 (read start), 647 (write start) and 648
// (stop), and the byte rings of tables 317 (channel 0) and 470 (channel 1) with their control
// blocks 318 and 471 {read offset, write offset, state, end code}, u16 each.
//
//   646/647: the word at +6 is 1 for one channel (target at +8) or 0 for two (targets at +8 and
//            +0xa). Each channel's control block is cleared, then the CNC fills the ring with
//            the plan's bytes (read) or takes what the library writes (write), `rate` bytes a
//            step, a step after each library write to its offset. A read channel sets state 3
//            once its last byte is in the ring, a write channel state 4 once it has taken its
//            share; with an end code in the plan the channel sets that code with the state.
//   648:     the CNC stops moving bytes.
// A channel whose tables are missing is left alone. Status 1 answers a start without the
// tables of channel 0.
//
//   auto cnc = sim::install_servo_transfer_handlers(server, mem, plan);
//   cnc->channel(0)->taken();  // what a write transfer brought
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/byte_ring.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct ServoTransferChannelPlan {
  std::vector<uint8_t> produced;  // read: the bytes the CNC sends
  uint64_t taken = 0x400;         // write: the bytes the CNC takes before it shows state 4
  uint16_t end_code = 0;          // nonzero: the channel ends with this code
};

struct ServoTransferPlan {
  std::array<ServoTransferChannelPlan, 2> channels;
  uint32_t rate = 0;  // bytes a step moves (0: what the ring allows)
};

class ServoTransferCnc : public std::enable_shared_from_this<ServoTransferCnc> {
 public:
  ServoTransferCnc(BusMemory& mem, ServoTransferPlan plan);

  Answer answer(const ReceivedRequest& request);
  void set_plan(const ServoTransferPlan& plan);
  // The channel's ring end of the transfer open or last run; null before a start.
  std::shared_ptr<ByteRingEnd> channel(int ch) const;
  // The control block word of a channel (path 1) as the board holds it; 0 without the table.
  uint16_t control_word(int ch, uint32_t field, uint16_t path = 1) const;

 private:
  void start(uint16_t path, bool reading, int channels);
  void finish_check(int ch, bool reading);

  BusMemory* mem_;
  mutable std::mutex mutex_;
  ServoTransferPlan plan_;
  std::array<std::shared_ptr<ByteRingEnd>, 2> rings_;
  std::array<BusPlace, 2> controls_{};
};

std::shared_ptr<ServoTransferCnc> install_servo_transfer_handlers(CncServer& server, BusMemory& mem,
                                                                  ServoTransferPlan plan = {});

// Tables 317, 318, 470 and 471 on path 1 of the image (the rings 64 KB each); only those of
// channel 0 with `channels` 1.
void add_servo_transfer_tables(CncImage& image, int channels = 2);

struct Machine;
// Tables 317, 318, 470 and 471 on path 1 (the rings 64 KB each), and the plan: a read sends
// 0x1000 bytes on channel 0 and 0x800 on channel 1, a write takes 0x1000 and 0x800.
void add_servo_transfer_data(Machine& machine);
// The bytes the presets' plan sends on a channel.
std::vector<uint8_t> servo_transfer_bytes(int ch, size_t n);

}  // namespace kelvo::sim
