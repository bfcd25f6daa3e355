// Remote diagnosis: byte streams between the application and the CNC's remote diagnosis
// function, through a fixed area of path 1's window (whatever the current path). The CNC hands
// over one incoming block at a time at 0xc0530 (its state, status and length beside it); the
// library writes outgoing bytes into an 8192-byte ring at 0xc0d20 whose read index the CNC
// keeps and whose write index the library keeps. Requests 730 and 731 start and stop it.
//
// What the CNC's side holds is checked before it is used: a block longer than the 2028 bytes
// that lie before the ring's indexes (or of a negative length) is refused, and a ring index
// above 8191 answers -2, so that no access runs past the area or the caller's buffer.
#include <cstdint>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/memory.h"
#include "diagnosis/remote_diagnosis_state.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t start_request = 730;
constexpr uint16_t stop_request = 731;

// Window offsets of the area.
constexpr uint32_t block_state = 0xc0520;   // u16: 3 a block is ready
constexpr uint32_t block_status = 0xc0522;  // i16: negative, the block is to be refused
constexpr uint32_t comm_status = 0xc0524;   // u16, the library's
constexpr uint32_t block_length = 0xc052e;  // i16
constexpr uint32_t block_data = 0xc0530;
constexpr uint32_t ring_reader = 0xc0d1c;  // u16, the CNC's
constexpr uint32_t ring_writer = 0xc0d1e;  // u16, the library's
constexpr uint32_t ring_data = 0xc0d20;

constexpr uint16_t block_ready = 3;
constexpr uint16_t block_taken = 0xffff;
constexpr uint16_t block_refused = 0x8000;
constexpr int32_t longest_block = static_cast<int32_t>(ring_reader - block_data);  // 2028
constexpr int32_t ring_bytes = 8192;
constexpr int32_t ring_reserve = 512;

constexpr uint32_t capability_byte = 1944;  // of the system area; bit 7: remote diagnosis
constexpr uint16_t no_space = 0xffff;

template <class Worker>
int16_t framed(uint16_t handle, Worker&& worker) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(worker());
}

bool active() { return remote_diagnosis().active != 0; }

int16_t send(bool start) {
  const int16_t status =
      core::send_command(start ? start_request : stop_request, 0, 0, 0, false, false);
  if (status == 0) remote_diagnosis().active = start ? 1 : 0;
  return status;
}

int16_t take_block(int32_t* length, uint8_t* data) {
  if (!active()) return 1;
  if (core::read_window_raw_word(block_state) != block_ready) return 10;
  const auto n = static_cast<int16_t>(core::read_window_raw_word(block_length));
  if (static_cast<int16_t>(core::read_window_raw_word(block_status)) < 0) {
    core::write_window_raw_word(block_state, block_refused);
    return 0;
  }
  if (n < 0 || n > longest_block) {  // the block cannot be what the area holds
    core::write_window_raw_word(block_state, block_refused);
    return 5;
  }
  int32_t at = 0;
  for (; at + 4 <= n; at += 4) {
    const uint32_t v = core::read_window_raw_long(block_data + static_cast<uint32_t>(at));
    std::memcpy(data + at, &v, sizeof v);
  }
  for (; at < n; ++at)
    data[at] = core::read_window_raw_byte(block_data + static_cast<uint32_t>(at));
  core::write_window_raw_word(block_state, block_taken);
  *length = n;
  return 0;
}

int16_t put_bytes(int32_t* length, const uint8_t* data) {
  if (!active()) return 1;
  if (*length <= 0) return 2;
  const auto r = static_cast<int16_t>(core::read_window_raw_word(ring_reader));
  const auto w = static_cast<int16_t>(core::read_window_raw_word(ring_writer));
  if (r < 0 || r >= ring_bytes || w < 0 || w >= ring_bytes) return -2;
  const int32_t room = r > w ? r - w - ring_reserve : r - w + ring_bytes - ring_reserve;
  if (room <= 0) return 10;
  if (*length > room) *length = room;
  const int32_t n = *length;
  const int32_t first = n < ring_bytes - w ? n : ring_bytes - w;
  core::write_window_raw_bytes(ring_data + static_cast<uint32_t>(w), static_cast<uint32_t>(first),
                               data);
  int32_t next = w + first;
  if (n > first) {
    core::write_window_raw_bytes(ring_data, static_cast<uint32_t>(n - first), data + first);
    next = n - first;
  }
  if (next >= ring_bytes) next = 0;
  core::write_window_raw_word(ring_writer, static_cast<uint16_t>(next));  // after the data
  return 0;
}

int16_t set_comm_status(int16_t status) {
  if (status != 0 && status != 1) return 5;
  core::write_window_raw_word(comm_status, static_cast<uint16_t>(status));
  return 0;
}

int16_t has_remote_diagnosis() {
  core::table_directory_entry area;
  core::locate_system_area_of_path(area);
  if (area.space == no_space) return -7;
  const uint8_t b = core::read_space_byte(area.space, area.address + capability_byte);
  return (b & 0x80) != 0 ? int16_t{0} : int16_t{-7};
}

int16_t start_remote(uint16_t h) {
  return framed(h, [] { return send(true); });
}
int16_t stop_remote(uint16_t h) {
  return framed(h, [] { return send(false); });
}
// Runs the frame itself: the length is 0 before any check, so that every failure (a bad handle
// included) leaves 0 there.
int16_t read_remote(const char* call, uint16_t h, int32_t* length, void* data) {
  if (length != nullptr) *length = 0;
  return core::frame(
      call, h,
      [&] { return framed(h, [&] { return take_block(length, static_cast<uint8_t*>(data)); }); },
      static_cast<const void*>(length), static_cast<const void*>(data));
}
int16_t write_remote(uint16_t h, int32_t* length, const void* data) {
  return framed(h, [&] { return put_bytes(length, static_cast<const uint8_t*>(data)); });
}
int16_t write_comm_status(uint16_t h, int16_t status) {
  return framed(h, [&] { return set_comm_status(status); });
}
int16_t check_remote(uint16_t h) {
  return framed(h, [] { return has_remote_diagnosis(); });
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_remote_diagnosis KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
