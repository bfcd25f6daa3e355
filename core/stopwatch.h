// A short wait's clock: the high-resolution performance counter, or the millisecond tick where
// the machine has no such counter.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kelvo::core {

class stopwatch {
 public:
  stopwatch()
      : frequency_(platform::counter_frequency()),
        start_ticks_(frequency_ != 0 ? platform::counter_ticks() : 0),
        start_ms_(frequency_ != 0 ? 0 : platform::tick_ms()) {}

  bool has_counter() const { return frequency_ != 0; }
  // True once more than `ms` have passed by the counter, or `tick_ms` or more by the tick.
  bool expired(double ms, uint32_t tick_ms) const {
    if (frequency_ != 0) {
      const uint64_t elapsed = platform::counter_ticks() - start_ticks_;
      return static_cast<double>(elapsed) / static_cast<double>(frequency_) * 1000.0 > ms;
    }
    return platform::tick_ms() - start_ms_ >= tick_ms;
  }

 private:
  uint64_t frequency_;
  uint64_t start_ticks_;
  uint32_t start_ms_;
};

}  // namespace kelvo::core
