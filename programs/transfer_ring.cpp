// The program transfer ring: a byte ring in CNC memory through which the cb_ calls move data
// without the request rings. Its header holds the buffer size, the mode word the CNC sets (16
// ready for a download, 32 for an upload), two 32-bit indexes into the data buffer, the bytes
// written, the CNC's error word and the two busy words; requests 704 to 707 open and close the
// transfers. The library keeps no state of its own: the mode word tells which direction is open.
//
// Each side sets its busy word around the update of its own index; the other side takes an index
// only when that busy word is 0 and two readings of the index agree. The ring is empty when the
// indexes are equal, and a writer leaves one byte free so that a full buffer never looks empty.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace kelvo::programs::ring {

constexpr uint16_t download_start_request = 704;
constexpr uint16_t download_end_request = 705;
constexpr uint16_t upload_start_request = 706;
constexpr uint16_t upload_end_request = 707;

namespace {

static_assert(sizeof(kv_transfer_info) == 36);

// Offsets in the header (the buffer size at +0 is read when the handle is opened).
namespace field {
constexpr uint32_t mode = 8;
constexpr uint32_t value1 = 12;
constexpr uint32_t value2 = 16;
constexpr uint32_t write_index = 20;
constexpr uint32_t read_index = 24;
constexpr uint32_t written = 28;
constexpr uint32_t error = 32;
constexpr uint32_t writer_busy = 34;
constexpr uint32_t reader_busy = 36;
constexpr uint32_t end = 38;  // the header's bytes
}  // namespace field

constexpr uint16_t mode_download = 16;
constexpr uint16_t mode_upload = 32;
constexpr uint32_t stable_tries = 1000;  // 1 ms apart
constexpr uint16_t stalled_detail = 101;
// Addresses of a space end here: the bus address holds 24 bits, and a block running past them
// would reach another space.
constexpr uint64_t space_end = 0x1000000;

// The area of the current connection, as bus addresses in its space.
struct area {
  uint16_t space;
  uint32_t header;
  uint32_t data;
  uint32_t size;  // B
};

area current_area() {
  const core::connection* c = core::current_connection();
  return {c->transfer_segment, core::transfer_address(uint16_t(core::transfer_kind::header), 0),
          core::transfer_address(uint16_t(core::transfer_kind::data), 0), c->transfer_buffer_size};
}

// 6 when the area was not found at open; -2 when it was found with a buffer of 0 bytes, or when
// the header or the data buffer would run past the end of the area's space (a damaged table 443
// or header), so that no block leaves it.
int16_t check_transfer_area() {
  const core::connection* c = core::current_connection();
  if (c->transfer_buffer_size == 0) {
    const bool located = c->transfer_header_address != 0 || c->transfer_data_address != 0;
    return located ? -2 : 6;
  }
  const uint64_t base = core::cnc_window_base;
  if (base + c->transfer_header_address + field::end > space_end) return -2;
  if (base + c->transfer_data_address + c->transfer_buffer_size > space_end) return -2;
  return 0;
}

// Handle and link, then the area.
int16_t ring_entry(uint16_t handle) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  return check_transfer_area();
}

uint16_t header_word(const area& a, uint32_t offset) {
  return core::bus_read_word(a.space, a.header + offset);
}
uint32_t header_long(const area& a, uint32_t offset) {
  return core::bus_read_long(a.space, a.header + offset);
}
void set_header_word(const area& a, uint32_t offset, uint16_t v) {
  core::bus_write_word(a.space, a.header + offset, v);
}
void set_header_long(const area& a, uint32_t offset, uint32_t v) {
  core::bus_write_long(a.space, a.header + offset, v);
}

// 13 with the CNC's error code as detail when its error word is set, else 0.
int16_t check_cnc_error(const area& a) {
  const uint16_t error = header_word(a, field::error);
  if (error == 0) return 0;
  core::set_detail_number(error);
  return 13;
}

// The other side's index once it stands still: its busy word 0 and two readings alike, tried
// stable_tries times 1 ms apart; 13 with detail 101 when it never does.
int16_t stable_index(const area& a, uint32_t busy, uint32_t index, uint32_t& value) {
  for (uint32_t attempt = 0; attempt < stable_tries; ++attempt) {
    if (header_word(a, busy) == 0) {
      const uint32_t first = header_long(a, index);
      if (header_long(a, index) == first) {
        value = first;
        return 0;
      }
    }
    platform::sleep_ms(1);
  }
  core::set_detail_number(stalled_detail);
  return 13;
}

// The length check of the data steps: 2 unless 0 < *length < B.
bool length_fits(const int32_t* length, uint32_t size) {
  return *length > 0 && static_cast<uint32_t>(*length) < size;
}

// The next index after n bytes from `at` in a buffer of `size` bytes.
uint32_t advance(uint32_t at, uint32_t n, uint32_t size) {
  const uint64_t next = uint64_t{at} + n;
  return static_cast<uint32_t>(next >= size ? next - size : next);
}

// Request 704: {704, no path, 4 data bytes, the argument, 0, 0} and the length; the slot's length
// word covers the header and the length.
int16_t send_download_start(int16_t argument, int32_t length) {
  constexpr uint16_t data_bytes = 4;
  return core::send_requests(
      download_start_request, 0, 0, [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
        if (core::request_room(sizeof(core::request_header)) < data_bytes) return 2;
        uint32_t data = 0;
        core::write_request_header(code, 0, data_bytes, static_cast<uint16_t>(argument), slot,
                                   &data);
        core::write_window_long(data, static_cast<uint32_t>(length));
        core::write_window_word(slot, sizeof(core::request_header) + data_bytes);
        ++item;
        return 0;
      });
}

}  // namespace

int16_t start_download(uint16_t handle, int16_t argument, int32_t length) {
  if (const int16_t rc = ring_entry(handle); rc != 0) return rc;
  if (length <= 0) return 2;
  int16_t status = 0;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    status = send_download_start(argument, length);
    if (status == 0) {
      const area a = current_area();
      set_header_word(a, field::writer_busy, 0);
      set_header_word(a, field::reader_busy, 0);
    }
  }
  return core::check_link_after(status);
}

int16_t download(uint16_t handle, int32_t* length, const char* data) {
  if (const int16_t rc = ring_entry(handle); rc != 0) return rc;
  const area a = current_area();
  if (!length_fits(length, a.size)) return 2;
  if (header_word(a, field::mode) != mode_download) return 1;
  if (const int16_t rc = check_cnc_error(a); rc != 0) return rc;
  uint32_t r = 0;
  if (const int16_t rc = stable_index(a, field::reader_busy, field::read_index, r); rc != 0)
    return rc;
  const uint32_t w = header_long(a, field::write_index);
  // Indexes from the CNC that lie outside the buffer would move bytes outside it.
  if (r >= a.size || w >= a.size) return -2;
  const uint32_t free = r == w ? a.size : r > w ? r - w : a.size + r - w;
  if (free <= 1) return 10;
  const uint32_t n = std::min(static_cast<uint32_t>(*length), free - 1);
  *length = static_cast<int32_t>(n);
  const uint32_t first = std::min(n, a.size - w);
  core::bus_write_block(a.space, a.data + w, data, first);
  if (first < n) core::bus_write_block(a.space, a.data, data + first, n - first);
  set_header_long(a, field::written, header_long(a, field::written) + n);
  set_header_word(a, field::writer_busy, 1);
  set_header_long(a, field::write_index, advance(w, n, a.size));
  set_header_word(a, field::writer_busy, 0);
  if (const int16_t rc = check_cnc_error(a); rc != 0) return rc;
  return core::check_link_after(0);
}

int16_t start_upload(uint16_t handle, uint32_t* value1, uint16_t* value2) {
  if (const int16_t rc = ring_entry(handle); rc != 0) return rc;
  const int16_t status = core::send_command(upload_start_request, 0, 0, 0, false, true);
  if (status == 0) {
    const area a = current_area();
    set_header_word(a, field::writer_busy, 0);
    set_header_word(a, field::reader_busy, 0);
    *value1 = header_long(a, field::value1);
    *value2 = header_word(a, field::value2);
  }
  return core::check_link_after(status);
}

int16_t upload(uint16_t handle, int32_t* length, char* buffer) {
  if (const int16_t rc = ring_entry(handle); rc != 0) return rc;
  const area a = current_area();
  if (!length_fits(length, a.size)) return 2;
  if (header_word(a, field::mode) != mode_upload) return 1;
  if (const int16_t rc = check_cnc_error(a); rc != 0) return rc;
  const uint32_t r = header_long(a, field::read_index);
  uint32_t w = 0;
  if (const int16_t rc = stable_index(a, field::writer_busy, field::write_index, w); rc != 0)
    return rc;
  if (r >= a.size || w >= a.size) return -2;
  if (r == w) return 10;
  const uint32_t available = w > r ? w - r : a.size + w - r;
  const uint32_t n = std::min(static_cast<uint32_t>(*length), available);
  *length = static_cast<int32_t>(n);
  const uint32_t first = std::min(n, a.size - r);
  core::bus_read_block(a.space, a.data + r, buffer, first);
  if (first < n) core::bus_read_block(a.space, a.data, buffer + first, n - first);
  set_header_word(a, field::reader_busy, 1);
  set_header_long(a, field::read_index, advance(r, n, a.size));
  set_header_word(a, field::reader_busy, 0);
  if (const int16_t rc = check_cnc_error(a); rc != 0) return rc;
  return core::check_link_after(0);
}

int16_t end_transfer(uint16_t handle, uint16_t request) {
  if (const int16_t rc = ring_entry(handle); rc != 0) return rc;
  return core::check_link_after(core::send_command(request, 0, 0, 0, false, true));
}

int16_t read_info(uint16_t handle, kv_transfer_info* info) {
  if (const int16_t rc = ring_entry(handle); rc != 0) return rc;
  const area a = current_area();
  core::bus_read_block(a.space, a.header, info, sizeof *info);
  return core::check_link_after(0);
}

}  // namespace kelvo::programs::ring

namespace ring = kelvo::programs::ring;
using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_transfer_ring KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
