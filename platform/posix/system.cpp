// Version, identity, local time, the real clock and the heap on Linux.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host.h"

namespace kelvo::platform {

// ----- version -----
namespace {
// Base 0 lets the prefix choose the radix: "10" and "0xA" both give 10, while "010" is octal and
// gives 8. An unset or empty variable, or one with characters left over such as "10a", gives the
// fallback.
uint32_t env_number(const char* name, uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 0);
  return (end != nullptr && *end == '\0') ? static_cast<uint32_t>(value) : fallback;
}
}  // namespace

OsVersion host::os_version() {
  OsVersion v;
  // Each default built into OsVersion is passed as its own fallback, so a variable that is unset
  // or unreadable leaves that field alone.
  v.major = env_number("KELVO_OS_MAJOR", v.major);
  v.minor = env_number("KELVO_OS_MINOR", v.minor);
  v.platform_id = env_number("KELVO_OS_PLATFORM", v.platform_id);
  return v;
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
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// ----- the real clock -----
namespace {
class RealClock : public Clock {
 public:
  uint32_t tick_ms() override {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is made in 64 bits and then cut to 32, so the count wraps to 0 after about 49.7
    // days. Compare ticks by unsigned subtraction, which stays right across the wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  }
  // CLOCK_MONOTONIC in nanoseconds.
  uint64_t counter_frequency() override { return 1000000000u; }
  uint64_t counter_ticks() override {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
  }
  void sleep_ms(uint32_t ms) override {
    if (ms == 0) {
      std::this_thread::yield();
      return;
    }
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    struct timespec ts {
      static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L
    };
    // A signal ends nanosleep early and leaves the remaining time in ts, so the loop sleeps only
    // for the rest.
    while (::nanosleep(&ts, &ts) != 0) {
    }
  }
};
}  // namespace

Clock& host::real_clock() {
  static RealClock real;
  return real;
}

// ----- heap -----
void* host::heap_alloc_zeroed(std::size_t size) { return std::calloc(1, size); }
void host::heap_free(void* block) { std::free(block); }

}  // namespace kelvo::platform
