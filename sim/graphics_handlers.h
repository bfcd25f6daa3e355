// The CNC side of the graphics command stream: requests 700 and 702 start the stream of position
// drawing or of dynamic graphics, 701 and 703 stop it. The ring lies in the raw window at
// 0xb0000 + the u32 offset the library writes at 0xb0000 (read on each start):
// {read index u16 (the library's), write index u16 (the CNC's), 256 data bytes, and at +0x240
// the cancel flag u16}. A start sets both indexes to 0 and the cancel flag from the plan, then
// the CNC writes the stream's bytes into the ring, `rate` bytes a step, a step after each library
// write to the read index; it never leaves more than 255 bytes unread. A stop ends the stream.
// A ring offset that would put the ring outside the window is answered with status 1.
//
//   auto cnc = sim::install_graphics_handlers(server, mem, plan);
//   cnc->stream()->pending();  // bytes of the running stream not yet in the ring
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/byte_ring.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct GraphicsPlan {
  std::vector<uint8_t> drawpos;  // the command bytes of position drawing
  std::vector<uint8_t> dyngrph;  // those of dynamic graphics
  uint16_t cancel_flag = 0;
  uint32_t rate = 0;  // bytes a step (0: what the ring has room for)
};

class GraphicsCnc : public std::enable_shared_from_this<GraphicsCnc> {
 public:
  GraphicsCnc(BusMemory& mem, GraphicsPlan plan);
  Answer answer(const ReceivedRequest& request);
  void set_plan(const GraphicsPlan& plan);
  // The stream started last; null before a start.
  std::shared_ptr<ByteRingEnd> stream() const;

 private:
  BusMemory* mem_;
  mutable std::mutex mutex_;
  GraphicsPlan plan_;
  std::shared_ptr<ByteRingEnd> stream_;
};

std::shared_ptr<GraphicsCnc> install_graphics_handlers(CncServer& server, BusMemory& mem,
                                                       GraphicsPlan plan = {});

struct Machine;
// The presets' streams: 40 command bytes of position drawing, 300 of dynamic graphics.
void add_graphics_data(Machine& machine);
std::vector<uint8_t> graphics_bytes(bool dynamic, size_t n);

}  // namespace kelvo::sim
