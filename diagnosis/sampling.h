// The sampling services shared by the sampling calls: the channel set-up (requests 678 and 775)
// and the read of the sample ring.
#pragma once

#include <cstdint>

#include "kelvo32.h"

namespace kelvo::diagnosis {

// A channel in the form every caller form is converted to before the set-up.
struct sampling_channel {
  int16_t tag;   // low byte sent
  int16_t axis;  // low byte sent; -50..-1 a spindle channel
  uint32_t limit;
  uint16_t mode;  // bits 0-3 rate code, bit 10 counted
  int16_t kind;
};

inline constexpr int sampling_form_plain = 1;  // request 678; plain sample blocks
inline constexpr int sampling_form_wide = 2;   // request 775 with signal entries; event blocks

// Sends the channels (request 678 in form 1, 775 with the 96 bytes of signal entries in form 2)
// under the request lock, which it takes itself (-6 when the thread holds it). The multipliers
// are worked out first (a spindle channel reads diagnosis 400 of its path), and the connection's
// sampling state is replaced only when the CNC takes the channels: a failing read answers its
// code with nothing sent, a refused request its status, and either leaves the state as it was.
// 3 when count is outside 1..8.
int16_t set_sampling_channels(uint16_t handle, int16_t count, const sampling_channel* channels,
                              const uint8_t* signals, int form);

// Reads up to `count` ring words of sample blocks (plain form 1, event form 2) into the caller's
// channel buffers under the request lock; the status word as cnc_sdreadsmpl describes it.
int16_t read_sampling_data(uint16_t handle, int16_t* status, int32_t count,
                           kv_sample_buffer* buffers, int form);

// The control requests, each under the request lock with the link checked after it.
int16_t clear_sampling(uint16_t handle);
int16_t start_sampling(uint16_t handle, int16_t word, int32_t value, uint16_t* multipliers);
int16_t send_sampling_command(uint16_t handle, uint16_t code);  // 692, 693, 777
int16_t read_one_shot(uint16_t handle, uint16_t* words);

inline constexpr uint16_t sampling_cancel_request = 692;
inline constexpr uint16_t sampling_end_request = 693;
inline constexpr uint16_t sampling_end2_request = 777;

}  // namespace kelvo::diagnosis
