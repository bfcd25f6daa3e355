// The ring identities and the ring descriptor that the connection holds (plain data; the ring
// operations are in core/rings.h).
#pragma once

#include <cstdint>

namespace kelvo::core {

// Channel codes of the rings; each also names the lock that guards its ring.
constexpr uint16_t request_channel = 0x104;   // the PC puts requests
constexpr uint16_t dnc_channel = 0x106;       // DNC data, PC to CNC
constexpr uint16_t download_channel = 0x107;  // download, verify and MDI data, PC to CNC
constexpr uint16_t response_channel = 0x005;  // the CNC puts responses
constexpr uint16_t info_channel = 0x008;      // slot 0 holds the system information record
constexpr uint16_t upload_channel = 0x007;    // upload data, CNC to PC

// The connection's six descriptors, in this order.
enum class ring_id : uint8_t { request, dnc, download, response, info, upload };
constexpr int ring_count = 6;
constexpr uint16_t channel_code(ring_id ring) {
  constexpr uint16_t codes[ring_count] = {request_channel,  dnc_channel,  download_channel,
                                          response_channel, info_channel, upload_channel};
  return codes[static_cast<int>(ring)];
}

// The connection's copy of a ring header.
struct ring_descriptor {
  uint32_t header_address;  // path-relative window offsets
  uint32_t slot_array;
  uint32_t doorbell;  // in the doorbell space
  uint32_t index_block;
  uint16_t second_word;
  uint16_t doorbell_space;
  uint16_t third_word;
  uint16_t slot_count;
  uint16_t buffer_size;
};
static_assert(sizeof(ring_descriptor) == 28);

}  // namespace kelvo::core
