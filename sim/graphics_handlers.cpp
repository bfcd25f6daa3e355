/*
 * Answers the start and stop requests of the graphics stream. A start finds the ring through the
 * offset in the window, clears its indexes and hands the plan's bytes to a new ByteRingEnd, which
 * then feeds the ring as the library reads. The mutex guards the plan and the current stream, but
 * the stream is stepped outside it.
 */
#include "sim/graphics_handlers.h"

#include <utility>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace gr = graphics_ring;

}  // namespace

GraphicsCnc::GraphicsCnc(BusMemory& mem, GraphicsPlan plan) : mem_(&mem), plan_(std::move(plan)) {}

// The plan is read when a start request comes, so a new one counts from the next start.
void GraphicsCnc::set_plan(const GraphicsPlan& plan) {
  std::lock_guard lock(mutex_);
  plan_ = plan;
}

std::shared_ptr<ByteRingEnd> GraphicsCnc::stream() const {
  std::lock_guard lock(mutex_);
  return stream_;
}

Answer GraphicsCnc::answer(const ReceivedRequest& request) {
  std::shared_ptr<ByteRingEnd> started;
  {
    std::lock_guard lock(mutex_);
    // The old stream is held before a start resets the indexes, so that it does not write into the
    // new stream's ring. After a stop, stream() still returns it.
    if (stream_) stream_->hold(true);
    if (request.code == gr::stop_drawpos || request.code == gr::stop_dyngrph) return Answer::ok();
    // The sum is taken in 64 bits because the offset can be any u32: 0xb0000 + 0xfff50000 would
    // wrap to 0 in 32 bits and pass the check.
    const uint64_t base = uint64_t{gr::anchor} + mem_->window32(gr::anchor);
    if (base + gr::area_bytes > gr::window_size) return Answer::fail(1);
    const auto b = static_cast<uint32_t>(base);
    mem_->set_window16(b + gr::read_index, 0);
    mem_->set_window16(b + gr::write_index, 0);
    mem_->set_window16(b + gr::cancel_flag, plan_.cancel_flag);
    const ByteRingLayout layout{.data = window_place(b + gr::data),
                                .size = gr::ring_bytes,
                                .reader = window_place(b + gr::read_index),
                                .writer = window_place(b + gr::write_index),
                                .reserve = 1};
    stream_ = std::make_shared<ByteRingEnd>(*mem_, layout, ByteRingEnd::Role::producer, plan_.rate);
    stream_->offer(request.code == gr::start_dyngrph ? plan_.dyngrph : plan_.drawpos);
    started = stream_;
  }
  // Works on its own shared_ptr, so another start that replaces stream_ meanwhile cannot destroy
  // this stream.
  started->step_on_library_writes();
  started->step();
  return Answer::ok();
}

std::shared_ptr<GraphicsCnc> install_graphics_handlers(CncServer& server, BusMemory& mem,
                                                       GraphicsPlan plan) {
  auto cnc = std::make_shared<GraphicsCnc>(mem, std::move(plan));
  for (uint16_t code : {gr::start_drawpos, gr::stop_drawpos, gr::start_dyngrph, gr::stop_dyngrph})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->answer(r); });
  return cnc;
}

std::vector<uint8_t> graphics_bytes(bool dynamic, size_t n) {
  std::vector<uint8_t> out(n);
  // The values repeat after 96 bytes, 0x10 to 0x6f for position drawing and 0x80 to 0xdf for
  // dynamic graphics, so a byte shows which stream it came from.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((dynamic ? 0x80 : 0x10) + i % 0x60);
  return out;
}

void add_graphics_data(Machine& machine) {
  machine.graphics.drawpos = graphics_bytes(false, 40);
  // 300 bytes are more than the 255 the ring holds unread, so this stream ends only if the library
  // reads along; the 40 above fit at once.
  machine.graphics.dyngrph = graphics_bytes(true, 300);
}

}  // namespace kelvo::sim
