// What a connection keeps of its sampling set-up between the set-up, start and read calls: per
// channel the limit and words-per-sample multiplier, their total, and the words delivered to each
// channel since the last start. Plain data, held by the connection, zero at open.
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::diagnosis {

inline constexpr uint32_t sampling_channel_count = 8;

struct sampling_channel_entry {
  uint32_t limit;
  uint32_t multiplier;  // words per sample block of the total's size; 0: the channel takes none
};

struct sampling_state {
  sampling_channel_entry channels[sampling_channel_count];
  uint32_t delivered[sampling_channel_count];  // words stored since the last successful start
  uint16_t total;                              // sum of the multipliers (16-bit)
  uint16_t reserved;
};

inline sampling_state& sampling_of(core::connection& c) {
  return core::family_state<sampling_state>(c.sampling);
}

}  // namespace kelvo::diagnosis
