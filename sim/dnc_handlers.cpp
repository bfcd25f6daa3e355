/*
 * Consumes DNC text from the ring in bus memory through memory hooks; no thread is started here. A
 * hook leads to take(), which picks the record or the byte reader by the slot count, and both
 * readers pass each byte to run(), where the two "%" marks switch the state. mutex_ guards the
 * flags and the log; take() holds it across a whole pass, and the readers and run() rely on that.
 */
#include "sim/dnc_handlers.h"

#include <algorithm>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t segment_mask = 0xffff0000;


// The test uses n + 1 because a NUL goes behind the name: a 10-byte name needs an entry of 11
// bytes. The checks come before the first poke, so a refused request leaves the table as it was.
Answer set_file_name(BusMemory& mem, const ReceivedRequest& r) {
  if (r.path < 1 || r.path > CncImage::max_paths) return Answer::fail(6);
  const DirectoryEntry e = table_entry_in(mem, r.path, dnc::file_name_table);
  if (!e.present()) return Answer::fail(6);
  const uint32_t n = r.length;
  if (n > dnc::file_name_limit || n > r.data.size() || n + 1 > e.size) return Answer::fail(2);
  mem.poke_bytes(entry_bus_space(e), entry_bus_address(e, 0), r.data.data(), n);
  mem.poke8(entry_bus_space(e), entry_bus_address(e, n), 0);
  return Answer::ok();
}

}  // namespace

DncRunner::DncRunner(BusMemory& mem, uint16_t path) : mem_(mem), path_(path) {}

void DncRunner::hold(bool held) {
  {
    std::lock_guard lock(mutex_);
    held_ = held;
  }
  // take() locks mutex_ itself and std::mutex is not recursive, so the inner block has to end
  // first.
  if (!held) take();
}

std::string DncRunner::executed() const {
  std::lock_guard lock(mutex_);
  return executed_;
}

void DncRunner::clear_executed() {
  std::lock_guard lock(mutex_);
  executed_.clear();
}

uint32_t DncRunner::programs_ended() const {
  std::lock_guard lock(mutex_);
  return ended_count_;
}

void DncRunner::run(uint8_t byte) {
  executed_.push_back(static_cast<char>(byte));
  if (byte != '%') return;
  if (!open_) {
    open_ = true;
    return;
  }
  ended_ = true;
  ++ended_count_;
}

void DncRunner::take() {
  std::lock_guard lock(mutex_);
  if (held_ || ended_) return;
  const RingLayout ring = ring_layout_in(mem_, path_, channel::dnc);
  if (RingView(mem_, ring).reset_flag() != 0) return;
  if (ring.slots == 1)
    take_bytes();
  else
    take_records();
  // Set after the reader has returned, hence after the ring's index has moved past the closing
  // "%".
  if (ended_) RingView(mem_, ring).set_reset_flag(1);
}

void DncRunner::take_records() {
  const RingLayout ring = ring_layout_in(mem_, path_, channel::dnc);
  RingView view(mem_, ring);
  uint16_t c = view.cnc_index();
  const uint16_t p = view.pc_index();
  if (ring.slots == 0 || c >= ring.slots || p >= ring.slots) return;
  while (c != p && !ended_) {
    for (uint8_t byte : view.record(c)) {
      run(byte);
      if (ended_) break;
    }
    c = static_cast<uint16_t>((c + 1) % ring.slots);
    // The index moves after each record, also after the one with the closing "%"; the bytes behind
    // that mark in the record are dropped.
    view.set_cnc_index(c);
  }
}

void DncRunner::take_bytes() {
  const RingLayout ring = ring_layout_in(mem_, path_, channel::dnc);
  const uint32_t base = ring.slot_array & segment_mask;
  const uint16_t size = ring.buffer_size;
  uint16_t r = mem_.window16(base + dnc::byte_read_index);
  const uint16_t w = mem_.window16(base + dnc::byte_write_index);
  if (size == 0 || size > dnc::byte_ring_limit || r >= size || w >= size) return;
  // With size 8, r = 6 and w = 1 this runs bytes 6, 7 and 0, then 1 is stored as the read index,
  // once, after the loop.
  while (r != w && !ended_) {
    run(mem_.window8(base + dnc::byte_data + r));
    r = static_cast<uint16_t>((r + 1) % size);
  }
  mem_.set_window16(base + dnc::byte_read_index, r);
}

void DncRunner::doorbell(uint32_t offset) {
  if (offset == ring_index::doorbell_reset) {
    const RingLayout ring = ring_layout_in(mem_, path_, channel::dnc);
    if (RingView(mem_, ring).doorbell_word(ring_index::doorbell_reset) == 0) {
      std::lock_guard lock(mutex_);
      open_ = false;  // the PC has reset the ring: a new program may come
      ended_ = false;
    }
    return;
  }
  if (offset == ring_index::doorbell_pc) take();
}

std::map<uint16_t, std::shared_ptr<DncRunner>> install_dnc_handlers(
    CncServer& server, BusMemory& mem, const std::vector<uint16_t>& paths) {
  server.on(dnc::set_file_name_request,
            [&mem](const ReceivedRequest& r) { return set_file_name(mem, r); });
  std::map<uint16_t, std::shared_ptr<DncRunner>> runners;
  for (uint16_t p : paths) {
    auto runner = std::make_shared<DncRunner>(mem, p);
    const RingLayout ring = ring_layout_in(mem, p, channel::dnc);
    RingView(mem, ring).on_doorbell(
        [runner, doorbell = ring.doorbell](uint8_t, uint32_t addr, uint32_t) {
          runner->doorbell(addr - doorbell);
        });
    // The layout is read once here: a ring changed to one slot later would have no hook on its
    // write index.
    if (ring.slots == 1) {
      const uint32_t base = ring.slot_array & segment_mask;
      mem.on_write(window_space, window_base + base + dnc::byte_write_index, 2,
                   [runner](uint8_t, uint32_t, uint32_t) { runner->take(); });
    }
    runners[p] = std::move(runner);
  }
  return runners;
}

}  // namespace kelvo::sim
