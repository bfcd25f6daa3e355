// The bound of the program transfers' waits on the CNC (room in a ring, the CNC's end of a
// transfer, its final answer): a wait gives up once the CNC time-out of the request engines has
// passed without progress, progress being a change of a mark the wait reads, such as the CNC's
// index of the ring it works through. The polls sleep through the platform clock.
#pragma once

#include <cstdint>

#include "core/engines.h"
#include "platform/platform.h"

namespace kelvo::programs {

class progress_bound {
 public:
  explicit progress_bound(uint32_t mark = 0) : since_(platform::tick_ms()), seen_(mark) {}
  // Sleeps one poll, then reads the mark: true while the wait may go on (the mark moved, or the
  // time-out has not passed since it last did).
  template <class ReadMark>
  bool pause(ReadMark&& read_mark, uint32_t poll_ms = 1) {
    platform::sleep_ms(poll_ms);
    const uint32_t now = platform::tick_ms();
    if (const uint32_t mark = read_mark(); mark != seen_) {
      seen_ = mark;
      since_ = now;
      return true;
    }
    return now - since_ < core::engine_config().response_timeout_ms;
  }
  // The same for a wait without a mark of progress: bounded from its start.
  bool pause() {
    return pause([this] { return seen_; });
  }

 private:
  uint32_t since_;
  uint32_t seen_;
};

}  // namespace kelvo::programs
