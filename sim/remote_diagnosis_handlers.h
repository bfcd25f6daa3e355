// The CNC side of remote diagnosis, in path 1's raw window: requests 730 (start) and 731 (stop),
// the incoming block area at 0xc0520 {state u16, status i16, communication status u16 (the
// library's, at +4), length i16 at +0xe, the block's bytes from +0x10} and the outgoing 8192-byte
// ring at 0xc0d20 with the CNC's read index at 0xc0d1c and the library's write index at 0xc0d1e.
//
// While started, the CNC puts the next block of its queue in the area (state 3) whenever the
// area is free: at the start and after each library write of the state word (0xffff taken,
// 0x8000 refused, both recorded). It takes what the library writes into the outgoing ring at
// each library write of the write index. A stop ends both; what waits stays queued.
//
//   auto cnc = sim::install_remote_diagnosis_handlers(server, mem, {{.data = {1, 2, 3}}});
//   cnc->queue({.data = bytes, .status = -1});  // a block to be refused
//   cnc->outgoing()->taken();                   // what the library sent
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/byte_ring.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct RemoteBlock {
  std::vector<uint8_t> data;      // at most the area's 2028 bytes are placed
  int16_t status = 0;             // negative: the block is to be refused
  std::optional<int16_t> length;  // the length word when it is to differ from data's size
};

class RemoteDiagnosisCnc : public std::enable_shared_from_this<RemoteDiagnosisCnc> {
 public:
  RemoteDiagnosisCnc(BusMemory& mem, std::vector<RemoteBlock> blocks);

  Answer answer(const ReceivedRequest& request);
  void queue(const RemoteBlock& block);  // placed at once when started and the area is free
  // After each library write of the state word.
  void state_written();

  struct Handover {
    std::vector<uint8_t> data;
    uint16_t answer;  // the state word the library wrote
  };
  std::vector<Handover> handed() const;  // the blocks placed and answered, in order
  std::shared_ptr<ByteRingEnd> outgoing() const { return outgoing_; }
  bool started() const;

 private:
  void place_next_locked();

  BusMemory* mem_;
  mutable std::mutex mutex_;
  std::deque<RemoteBlock> blocks_;
  std::optional<RemoteBlock> placed_;
  std::vector<Handover> handed_;
  bool started_ = false;
  std::shared_ptr<ByteRingEnd> outgoing_;
};

std::shared_ptr<RemoteDiagnosisCnc> install_remote_diagnosis_handlers(
    CncServer& server, BusMemory& mem, std::vector<RemoteBlock> blocks = {});

struct Machine;
// System-area byte 1944 with bit 7 (the CNC has remote diagnosis) on every preset but the
// punch press, and two incoming blocks queued.
void add_remote_diagnosis_data(Machine& machine);
// Bit 7 of system-area byte 1944 of a path set in the image: in the path's table 297 when it
// has one, else in the system area of table 169.
void set_remote_diagnosis_option(CncImage& image, uint16_t path = 1);

}  // namespace kelvo::sim
