// Version query, identity, local time, the clock and the heap.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/platform.h"

namespace kelvo::platform {

// ----- version -----
namespace {
std::mutex version_mutex;
std::optional<OsVersion> version_override;

uint32_t env_number(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 0);
  return (end != nullptr && *end == '\0') ? static_cast<uint32_t>(value) : fallback;
}
}  // namespace

OsVersion query_os_version() {
  std::lock_guard lock(version_mutex);
  if (version_override) return *version_override;
  OsVersion v;
  v.major = env_number("KELVO_OS_MAJOR", v.major);
  v.minor = env_number("KELVO_OS_MINOR", v.minor);
  v.platform_id = env_number("KELVO_OS_PLATFORM", v.platform_id);
  return v;
}

void set_os_version(const OsVersion& version) {
  std::lock_guard lock(version_mutex);
  version_override = version;
}

void reset_os_version() {
  std::lock_guard lock(version_mutex);
  version_override.reset();
}

// ----- identity and time -----
uint32_t module_handle() {
  // The load address of the library's code, as the module handle of the original platform is.
  static const uint32_t handle =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&module_handle) & ~uintptr_t{0xffff});
  return handle;
}

uint32_t current_thread_id() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

LocalTime local_time() {
  time_t now = ::time(nullptr);
  struct tm parts {};
  ::localtime_r(&now, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// ----- clocks -----
namespace {
class RealClock : public Clock {
 public:
  uint32_t tick_ms() override {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  }
  void sleep_ms(uint32_t ms) override {
    if (ms == 0) {
      std::this_thread::yield();
      return;
    }
    struct timespec ts {
      static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L
    };
    while (::nanosleep(&ts, &ts) != 0) {
    }
  }
};
RealClock real_clock;
std::atomic<Clock*> installed_clock{nullptr};
}  // namespace

Clock& clock() {
  Clock* c = installed_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : real_clock;
}

void set_clock(Clock* c) { installed_clock.store(c, std::memory_order_release); }

struct FakeClock::State {
  std::atomic<uint64_t> now{0};
  std::atomic<uint64_t> slept{0};
};
std::shared_ptr<FakeClock::State> FakeClock::make_state() { return std::make_shared<State>(); }
uint32_t FakeClock::tick_ms() { return static_cast<uint32_t>(state_->now.load()); }
void FakeClock::sleep_ms(uint32_t ms) {
  state_->now += ms;
  state_->slept += ms;
  std::this_thread::yield();  // let a simulated CNC on another thread make progress
}
void FakeClock::advance(uint32_t ms) { state_->now += ms; }
uint64_t FakeClock::slept_ms() const { return state_->slept.load(); }

// ----- heap -----
namespace {
std::mutex heap_mutex;
int heap_fail_after = -1;  // allocations to let pass before failing; -1 = none armed
int heap_fail_count = 0;
}  // namespace

void* heap_alloc_zeroed(std::size_t size) {
  {
    std::lock_guard lock(heap_mutex);
    if (heap_fail_after >= 0) {
      if (heap_fail_after == 0) {
        if (--heap_fail_count <= 0) heap_fail_after = -1;
        set_last_error(8);  // not enough memory
        return nullptr;
      }
      --heap_fail_after;
    }
  }
  return std::calloc(1, size == 0 ? 1 : size);
}

void heap_free(void* block) { std::free(block); }

void fail_heap_allocation(int after, int count) {
  std::lock_guard lock(heap_mutex);
  heap_fail_after = after;
  heap_fail_count = count;
}

void reset_heap_faults() {
  std::lock_guard lock(heap_mutex);
  heap_fail_after = -1;
  heap_fail_count = 0;
}

}  // namespace kelvo::platform
