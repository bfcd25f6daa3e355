// The replaceable clock and the fake clock of the tests.
#include <atomic>
#include <thread>

#include "platform/host.h"

namespace kelvo::platform {
namespace {
std::atomic<Clock*> installed_clock{nullptr};
}  // namespace

Clock& clock() {
  Clock* c = installed_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : host::real_clock();
}

void set_clock(Clock* c) { installed_clock.store(c, std::memory_order_release); }

struct FakeClock::State {
  std::atomic<uint64_t> now{0};
  std::atomic<uint64_t> slept{0};
  std::atomic<uint64_t> frequency{0};
  std::atomic<uint64_t> ticks{0};
  std::atomic<uint64_t> step{0};
  std::atomic<uint64_t> reads{0};
  std::atomic<uint32_t> tick_step{0};
};
std::shared_ptr<FakeClock::State> FakeClock::make_state() { return std::make_shared<State>(); }
uint32_t FakeClock::tick_ms() {
  return static_cast<uint32_t>(state_->now.fetch_add(state_->tick_step.load()));
}
void FakeClock::sleep_ms(uint32_t ms) {
  state_->now += ms;
  state_->slept += ms;
  std::this_thread::yield();  // let a simulated CNC on another thread make progress
}
void FakeClock::advance(uint32_t ms) { state_->now += ms; }
uint64_t FakeClock::slept_ms() const { return state_->slept.load(); }
uint64_t FakeClock::counter_frequency() { return state_->frequency.load(); }
uint64_t FakeClock::counter_ticks() {
  ++state_->reads;
  return state_->ticks.fetch_add(state_->step.load());
}
void FakeClock::set_counter(uint64_t frequency, uint64_t step) {
  state_->frequency = frequency;
  state_->step = step;
}
void FakeClock::set_tick_step(uint32_t ms) { state_->tick_step = ms; }
uint64_t FakeClock::counter_reads() const { return state_->reads.load(); }

}  // namespace kelvo::platform
