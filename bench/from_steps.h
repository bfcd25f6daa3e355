// The FROM transfer both FROM benchmarks time: the 4-page file "BIG4" of module 3 saved, and a
// stream loaded into module 4, in 64 KB steps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelvo32.h"

namespace kelvo::bench {

inline constexpr int32_t from_step = 0x10000;
inline constexpr size_t from_stream_bytes = 128 + 4 * 0x20000;  // the head and 4 pages

inline bool save_from_stream(uint16_t h, std::vector<uint8_t>& stream) {
  if (cnc_fromsvstart(h, 3, "BIG4", 0) != 0) return false;
  size_t at = 0;
  int16_t more = 1;
  while (more == 1 && at < stream.size()) {
    int32_t length = from_step;
    if (cnc_fromsave(h, &more, stream.data() + at, &length) != 0) return false;
    at += static_cast<size_t>(length);
  }
  return cnc_fromsvend(h) == 0 && at == from_stream_bytes;
}

inline bool load_from_stream(uint16_t h, const std::vector<uint8_t>& stream) {
  if (cnc_fromldstart(h, 4, 0) != 0) return false;
  for (size_t at = 0; at < stream.size();) {
    int32_t length = static_cast<int32_t>(std::min<size_t>(from_step, stream.size() - at));
    if (cnc_fromload(h, stream.data() + at, &length) != 0) return false;
    at += static_cast<size_t>(length);
  }
  return cnc_fromldend(h) == 0;
}

}  // namespace kelvo::bench
