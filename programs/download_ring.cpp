#include "programs/download_ring.h"

#include "core/connection.h"
#include "core/current.h"
#include "core/memory.h"
#include "core/rings.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {

using core::ring_id;

uint32_t download_cnc_index() {
  core::ring_position pos;
  if (core::read_ring_position(ring_id::download, pos) != 0) return UINT32_MAX;
  return pos.cnc;
}

bool download_ring_reset() {
  core::ring_position pos;
  if (core::read_ring_position(ring_id::download, pos) != 0) return true;
  return core::read_window_word(pos.index_block + core::ring_index::reset) != 0;
}

int16_t put_download_record(const uint8_t* bytes, uint32_t n) {
  return core::put_ring_record(ring_id::download, [&](uint32_t slot) -> int16_t {
    const uint32_t buffer = core::slot_buffer(slot);
    for (uint32_t i = 0; i < n; ++i) core::write_window_byte(buffer + i, bytes[i]);
    core::write_window_word(slot, static_cast<uint16_t>(n));
    return 0;
  });
}

int16_t close_download_ring(const uint8_t* end, uint32_t n, uint32_t poll_ms) {
  const uint32_t room = core::descriptor(ring_id::download).buffer_size;
  int16_t result = 0;
  progress_bound room_bound(download_cnc_index());
  while (n <= room && !download_ring_reset()) {
    if (put_download_record(end, n) != 10) break;  // put, or the CNC reset the ring meanwhile
    if (!room_bound.pause(download_cnc_index, poll_ms)) {
      result = 13;
      break;
    }
  }
  if (result == 0) {
    progress_bound finish_bound(download_cnc_index());
    while (!download_ring_reset()) {
      if (!finish_bound.pause(download_cnc_index, poll_ms)) {
        result = 13;
        break;
      }
    }
  }
  core::reset_ring(ring_id::download);
  return result;
}

void write_short_start_request(uint16_t code, uint32_t slot) {
  core::write_request_header(code, core::current_connection()->current_path, 0, 0, slot);
  core::write_window_word(slot, 6);
}

}  // namespace kelvo::programs
