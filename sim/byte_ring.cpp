/*
 * Moves bytes between a ring in bus memory and the queues of a ByteRingEnd, which plays either
 * producer or consumer. Each step reads both indexes afresh from memory, works out the fill, moves
 * what the rate, ring and queue or limit allow, and then stores its own index. Steps run on
 * request or from a write hook on the other side's index. One mutex guards the queue, limit, rate
 * and counters.
 */
#include "sim/byte_ring.h"

#include <algorithm>
#include <utility>

namespace kelvo::sim {
namespace {

constexpr size_t taken_limit = 16u << 20;  // bytes a consumer keeps for inspection

}  // namespace

BusPlace place_of(const DirectoryEntry& e, uint16_t window_code) {
  // A window entry's address counts from the start of the window, so the window base is added.
  if (e.space == window_code) return {window_space, window_base + e.address};
  return {static_cast<uint8_t>(e.space), e.address};
}

BusPlace window_place(uint32_t offset) { return {window_space, window_base + offset}; }

ByteRingEnd::ByteRingEnd(BusMemory& mem, const ByteRingLayout& layout, Role role, uint32_t rate)
    : mem_(&mem), layout_(layout), role_(role), rate_(rate) {
  // With no byte kept free, a full ring would have equal indexes and read as empty.
  layout_.reserve = std::max<uint32_t>(layout_.reserve, 1);
}

ByteRingEnd::~ByteRingEnd() {
  if (hook_ != 0) mem_->remove_hook(hook_);
}

void ByteRingEnd::offer(const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
}

void ByteRingEnd::set_limit(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  // The limit is kept as a running total: after 100 bytes moved, a call with 50 stops at 150.
  limit_ = moved_ + bytes;
}

void ByteRingEnd::set_rate(uint32_t rate) {
  std::lock_guard lock(mutex_);
  rate_ = rate;
}

void ByteRingEnd::hold(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
}

uint16_t ByteRingEnd::index(const BusPlace& p) const { return mem_->peek16(p.space, p.address); }
void ByteRingEnd::set_index(const BusPlace& p, uint16_t v) { mem_->poke16(p.space, p.address, v); }

uint32_t ByteRingEnd::step() {
  std::lock_guard lock(mutex_);
  return step_locked();
}

uint32_t ByteRingEnd::step_locked() {
  const uint32_t size = layout_.size;
  if (held_ || size == 0) return 0;
  const uint32_t r = index(layout_.reader);
  const uint32_t w = index(layout_.writer);
  if (r >= size || w >= size) return 0;  // an index the ring cannot hold
  // Size 16, reader 14 and writer 2 give 16 - 14 + 2 = 4 bytes in use.
  const uint32_t used = w >= r ? w - r : size - r + w;
  const uint32_t budget = rate_ == 0 ? size : rate_;
  uint32_t n = 0;
  if (role_ == Role::producer) {
    // Compared before subtracting because the values are unsigned: size 16, used 15 and reserve 2
    // would otherwise wrap to a huge room.
    const uint32_t room = size - used > layout_.reserve ? size - used - layout_.reserve : 0;
    n = static_cast<uint32_t>(std::min<uint64_t>({room, budget, waiting_.size()}));
    uint32_t at = w;
    for (uint32_t i = 0; i < n; ++i) {
      mem_->poke8(layout_.data.space, layout_.data.address + at, waiting_.front());
      waiting_.pop_front();
      at = at + 1 == size ? 0 : at + 1;
    }
    // Stored after the data, so the reader does not see an index ahead of the bytes.
    if (n != 0) set_index(layout_.writer, static_cast<uint16_t>(at));
  } else {
    n = static_cast<uint32_t>(std::min<uint64_t>({used, budget, limit_ - moved_}));
    uint32_t at = r;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b = mem_->peek8(layout_.data.space, layout_.data.address + at);
      // Beyond the record limit bytes are still consumed and counted, just not kept.
      if (taken_.size() < taken_limit) taken_.push_back(b);
      at = at + 1 == size ? 0 : at + 1;
    }
    if (n != 0) set_index(layout_.reader, static_cast<uint16_t>(at));
  }
  moved_ += n;
  return n;
}

void ByteRingEnd::step_on_library_writes(std::function<void()> after) {
  const BusPlace& own = role_ == Role::producer ? layout_.reader : layout_.writer;
  // The hook holds only a weak reference, so it does not keep the ring alive. The ring must be
  // owned by a shared_ptr, or the lock fails and no step is made.
  std::weak_ptr<ByteRingEnd> weak = weak_from_this();
  if (hook_ != 0) mem_->remove_hook(hook_);
  hook_ = mem_->on_write(own.space, own.address, 2,
                         [weak, after = std::move(after)](uint8_t, uint32_t, uint32_t) {
                           const auto ring = weak.lock();
                           if (!ring) return;
                           ring->step();
                           if (after) after();
                         });
}

void ByteRingEnd::reset() {
  std::lock_guard lock(mutex_);
  set_index(layout_.reader, 0);
  set_index(layout_.writer, 0);
  waiting_.clear();
  // The bound set by set_limit is lifted, while moved_, the rate and the hold stay as they were.
  limit_ = UINT64_MAX;
}

uint64_t ByteRingEnd::pending() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}
uint64_t ByteRingEnd::moved() const {
  std::lock_guard lock(mutex_);
  return moved_;
}
std::vector<uint8_t> ByteRingEnd::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}
uint16_t ByteRingEnd::reader_index() const { return index(layout_.reader); }
uint16_t ByteRingEnd::writer_index() const { return index(layout_.writer); }

}  // namespace kelvo::sim
