// The input forms of the board driver's control calls, as a board decodes them: shared by the
// library's shared-memory board and the in-process simulated board.
#pragma once

#include <cstdint>
#include <cstring>

namespace kelvo::platform::board_protocol {

// The first 32-bit word of a control call's input; 0 when there is none.
inline uint32_t first_word(const void* in, uint32_t in_size) {
  if (in == nullptr || in_size < 4) return 0;
  uint32_t v;
  std::memcpy(&v, in, 4);
  return v;
}

// A lock or unlock call of the second platform family: value (path - 1) x 256 + lock number,
// alone (4 bytes, node 0) or with the node (12 bytes: node, value >> 8, value & 0xff).
struct lock_call {
  uint32_t node = 0;
  uint32_t value = 0;
};
inline bool decode_lock_call(const void* in, uint32_t in_size, lock_call& call) {
  if (in_size == 12) {
    uint32_t words[3];
    std::memcpy(words, in, sizeof words);
    call.node = words[0];
    call.value = (words[1] << 8) | (words[2] & 0xff);
    return true;
  }
  if (in_size == 4) {
    call = lock_call{0, first_word(in, in_size)};
    return true;
  }
  return false;
}

}  // namespace kelvo::platform::board_protocol
