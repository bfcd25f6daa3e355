#include "sim/pmc_messages_handlers.h"

#include <algorithm>

#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t pmc_index = 0x00;  // index block words
constexpr uint32_t library_index = 0x02;
constexpr uint32_t reset_flag = 0x06;

uint16_t successor(const RingLayout& r, uint16_t i) {
  return r.slots > 1 ? static_cast<uint16_t>((i + 1u) % r.slots) : static_cast<uint16_t>(i ^ 1);
}
uint16_t index_limit(const RingLayout& r) { return r.slots > 1 ? r.slots : uint16_t{2}; }
uint16_t slot_of(const RingLayout& r, uint16_t index) { return r.slots > 1 ? index : 0; }
uint32_t slot_at(const RingLayout& r, uint16_t slot) { return r.window + r.slot_array + 8u * slot; }
uint32_t buffer_at(const RingLayout& r, uint16_t slot) {
  return window_base + r.window + r.buffers + uint32_t{slot} * r.buffer_size;
}

}  // namespace

PmcMessageCnc::PmcMessageCnc(BusMemory& mem, uint16_t path, bool echo)
    : mem_(&mem),
      from_pmc_(ring_layout_in(mem, path, pmc_messages::from_pmc)),
      to_pmc_(ring_layout_in(mem, path, pmc_messages::to_pmc)),
      echo_(echo) {}

bool PmcMessageCnc::send(const std::vector<uint8_t>& bytes) {
  const std::lock_guard lock(mu_);
  return send_locked(bytes);
}

bool PmcMessageCnc::send_locked(const std::vector<uint8_t>& bytes) {
  const RingLayout& r = from_pmc_;
  if (r.slots == 0) return false;
  const uint32_t index = r.window + r.index_block;
  const uint16_t pmc = mem_->window16(index + pmc_index);
  const uint16_t library = mem_->window16(index + library_index);
  if (pmc >= index_limit(r) || library >= index_limit(r)) return false;
  // Full: the next index would reach the library's (one slot free), or the single slot is taken.
  if (r.slots > 1 ? successor(r, pmc) == library : pmc != library) return false;
  const uint16_t slot = slot_of(r, pmc);
  const auto n = static_cast<uint16_t>(std::min<size_t>(bytes.size(), r.buffer_size));
  mem_->poke_bytes(window_space, buffer_at(r, slot), bytes.data(), n);
  mem_->set_window16(slot_at(r, slot), n);
  mem_->set_window16(index + pmc_index, successor(r, pmc));
  return true;
}

std::vector<std::vector<uint8_t>> PmcMessageCnc::taken() const {
  const std::lock_guard lock(mu_);
  return taken_;
}

void PmcMessageCnc::hold(bool held) {
  const std::lock_guard lock(mu_);
  held_ = held;
  if (!held_) take_waiting();
}

void PmcMessageCnc::reset_to_pmc() {
  mem_->set_window16(to_pmc_.window + to_pmc_.index_block + reset_flag, 1);
}

void PmcMessageCnc::doorbell_written() {
  const std::lock_guard lock(mu_);
  if (!held_) take_waiting();
}

void PmcMessageCnc::take_waiting() {
  const RingLayout& r = to_pmc_;
  if (r.slots == 0) return;
  const uint32_t index = r.window + r.index_block;
  uint16_t pmc = mem_->window16(index + pmc_index);
  const uint16_t library = mem_->window16(index + library_index);
  if (pmc >= index_limit(r) || library >= index_limit(r)) return;
  // At most one pass round the ring, whatever the indexes say.
  for (uint32_t n = 0; pmc != library && n < index_limit(r); ++n) {
    const uint16_t slot = slot_of(r, pmc);
    std::vector<uint8_t> bytes(std::min(mem_->window16(slot_at(r, slot)), r.buffer_size));
    mem_->peek_bytes(window_space, buffer_at(r, slot), bytes.data(), bytes.size());
    pmc = successor(r, pmc);
    mem_->set_window16(index + pmc_index, pmc);
    if (echo_) send_locked(bytes);
    taken_.push_back(std::move(bytes));
  }
}

std::shared_ptr<PmcMessageCnc> install_pmc_message_handlers(BusMemory& mem, uint16_t path,
                                                            bool echo) {
  auto pmc = std::make_shared<PmcMessageCnc>(mem, path, echo);
  const RingLayout& r = ring_layout_in(mem, path, pmc_messages::to_pmc);
  // The library's index reaches the doorbell's first word.
  mem.on_write(r.doorbell_space, r.doorbell, 2,
               [pmc](uint8_t, uint32_t, uint32_t) { pmc->doorbell_written(); });
  return pmc;
}

}  // namespace kelvo::sim
