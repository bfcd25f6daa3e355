// The CNC side of the reserved channel, on tables 300 (command block) and 301 (data area) of the
// request's path (sim/reserved_channel_data.h lays them out):
//   316 reserves the channel (status 13 while it is reserved), 320 frees it;
//   317 with selection 0x80 starts a read operation: the CNC's operation data go into the data
//       area; otherwise it lays its identification into the block: the head words and the parts
//       of the selection (bits 2 to 6) that it has, with the selection word cut to those;
//   318 with selection 0x80 starts a write operation, whose data the CNC takes from the data
//       area when it is stopped; otherwise it takes the selected parts and lays its head words;
//   319 stops the operation.
// 317, 318 and 319 set the status word to the next of the scripted results (0 when none is
// left; an empty result leaves the CNC busy, 0xffff, for ever) and the execution status word to
// 1 while a read and 2 while a write operation runs, 0 after a stop.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct ReservedChannelCnc {
  std::array<uint16_t, 7> head{0x0001, 0x0203, 0, 0x0010, 0, 0, 0};
  uint16_t parts = 0x7c;  // selection bits of the parts the CNC holds
  // The parts' bytes at their block offsets (reserved_channel::parts).
  std::array<uint8_t, reserved_channel::block_size> block{};
  std::vector<uint8_t> operation_data;  // what a read gives, what a stopped write left
  std::deque<std::optional<uint16_t>> results;
  bool reserved = false;
  uint16_t running = 0;  // 1 read, 2 write, 0 none
  std::mutex mutex;

  ReservedChannelCnc();
  // The next status word: a scripted one, or 0.
  std::optional<uint16_t> next_result();
};

std::shared_ptr<ReservedChannelCnc> install_reserved_channel_handlers(
    CncServer& server, BusMemory& mem,
    std::shared_ptr<ReservedChannelCnc> cnc = std::make_shared<ReservedChannelCnc>());

}  // namespace kelvo::sim
