// The fake clock with a hook after every sleep, for tests whose simulated data server serves
// its mailboxes while the library waits.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace kelvo::programs::test {

class ServingClock : public platform::Clock {
 public:
  explicit ServingClock(platform::FakeClock& fake) : fake_(fake) {}
  uint32_t tick_ms() override { return fake_.tick_ms(); }
  void sleep_ms(uint32_t ms) override {
    fake_.sleep_ms(ms);
    if (after_sleep) after_sleep();
  }
  std::function<void()> after_sleep;

 private:
  platform::FakeClock& fake_;
};

}  // namespace kelvo::programs::test
