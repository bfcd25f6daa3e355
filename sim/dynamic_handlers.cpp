/*
 * Answers the servo feedback handshake through a write hook on table 381 of each path that has
 * one. The hook checks for a request, counts it and then stays silent, answers on the spot or
 * hands the answer to LateAnswers, whose thread writes it when due. The hooks share one
 * FeedbackAnswer, so a change to it applies to the next request on any path.
 */
#include "sim/dynamic_handlers.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"

namespace kelvo::sim {
namespace {

constexpr uint16_t feedback_table = 381;
constexpr uint16_t max_paths = 8;

// Late answers: a thread puts each in place when its time has come. It lives as long as the
// hooks that hand it answers, which go before the memory does.
class LateAnswers {
 public:
  explicit LateAnswers(BusMemory& mem) : mem_(mem) {}
  // The flag is set under the mutex so that the thread cannot miss it between its check and its
  // wait. Answers still queued are dropped.
  ~LateAnswers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  LateAnswers(const LateAnswers&) = delete;
  LateAnswers& operator=(const LateAnswers&) = delete;

  void add(uint8_t space, uint32_t address, uint16_t status, uint32_t delay_ms) {
    {
      std::lock_guard lock(mutex_);
      due_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms), space,
                      address, status});
      // The thread starts with the first late answer, so a CNC that answers at once runs none.
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

 private:
  struct Due {
    std::chrono::steady_clock::time_point at;
    uint8_t space;
    uint32_t address;
    uint16_t status;
  };

  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (due_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const Due d = due_.front();
      // Only stopping ends this wait early; a new entry wakes the thread but leaves it waiting for
      // the front one. The answers therefore go out in the order of their requests.
      if (wake_.wait_until(lock, d.at, [&] { return stopping_; })) break;
      due_.pop_front();
      // Unlocked during the memory writes, so a hook calling add never waits for them.
      lock.unlock();
      // The status goes first, because the cleared first word tells the library that the answer is
      // there.
      mem_.poke16(d.space, d.address + 2, d.status);
      mem_.poke16(d.space, d.address, 0);
      lock.lock();
    }
  }

  BusMemory& mem_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Due> due_;  // in the order requested (one delay for all)
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

void install_dynamic_handlers(CncServer&, BusMemory& mem, std::shared_ptr<FeedbackAnswer> answer) {
  if (answer == nullptr) answer = std::make_shared<FeedbackAnswer>();
  BusMemory* m = &mem;
  auto late = std::make_shared<LateAnswers>(mem);
  for (uint16_t path = 1; path <= max_paths; ++path) {
    const DirectoryEntry e = table_entry_in(mem, path, feedback_table);
    if (e.size == 0 || e.address == 0) continue;
    // An entry in the window's space holds an offset into the window: 0x200 becomes window_base +
    // 0x200. Other entries are used as they are.
    const bool window = e.space == mem.peek16(board_area, window_space_code_word);
    const uint8_t space = window ? window_space : static_cast<uint8_t>(e.space);
    const uint32_t address = window ? window_base + e.address : e.address;
    mem.on_write(space, address, 2, [m, answer, late, space, address](uint8_t, uint32_t, uint32_t) {
      // Only a 1 is a request; the 0 that closes a handshake has no effect here.
      if (m->peek16(space, address) != 1) return;
      // Counted before the test for silence, so unanswered requests count too.
      ++answer->requests;
      if (!answer->answers) return;
      if (answer->delay_ms != 0) return late->add(space, address, answer->status, answer->delay_ms);
      m->poke16(space, address + 2, answer->status);
      m->poke16(space, address, 0);
    });
  }
}

}  // namespace kelvo::sim
