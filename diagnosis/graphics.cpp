// The graphics command stream: while the CNC draws positions or runs dynamic graphics it puts
// drawing commands as bytes into a 256-byte ring in path 1's window, whatever the current path.
// The u32 at window offset 0xb0000 holds the ring's offset from there; the library writes it at
// each start and reads it again at every access. The CNC writes the bytes and the write index,
// the library reads the bytes and moves the read index (requests 700 to 703 start and stop).
//
// An index that the ring cannot hold (above 255) answers -2 before any byte is read or an index
// moved, so that no access runs past the ring whatever its memory holds.
#include <cstdint>

#include "core/engines.h"
#include "core/frame.h"
#include "core/memory.h"
#include "diagnosis/graphics_state.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t start_drawpos_request = 700;
constexpr uint16_t stop_drawpos_request = 701;
constexpr uint16_t start_dyngrph_request = 702;
constexpr uint16_t stop_dyngrph_request = 703;

constexpr uint32_t anchor = 0xb0000;           // u32: the ring's offset from here
constexpr uint32_t ring_offset = 0xf400;       // where the starts put the ring
constexpr uint32_t read_index_field = 0x000;   // u16, the library's
constexpr uint32_t write_index_field = 0x002;  // u16, the CNC's
constexpr uint32_t data_field = 0x004;         // 256 bytes
constexpr uint32_t cancel_field = 0x240;       // u16
constexpr uint16_t ring_bytes = 256;
constexpr uint16_t last_index = ring_bytes - 1;

uint32_t ring_base() { return anchor + core::read_window_raw_long(anchor); }
uint16_t read_index() { return core::read_window_raw_word(ring_base() + read_index_field); }
uint16_t write_index() { return core::read_window_raw_word(ring_base() + write_index_field); }
void set_read_index(uint16_t v) { core::write_window_raw_word(ring_base() + read_index_field, v); }

uint8_t& flag_of(bool dynamic) {
  graphics_state& s = graphics();
  return dynamic ? s.dyngrph_active : s.drawpos_active;
}
bool any_stream() {
  const graphics_state& s = graphics();
  return s.drawpos_active != 0 || s.dyngrph_active != 0;
}

// The read index moved up to the write index: -2 (nothing moved) when the write index is one
// the ring cannot hold.
int16_t drop_unread() {
  const uint16_t w = write_index();
  if (w > last_index) return -2;
  set_read_index(w);
  return 0;
}

template <class Worker>
int16_t framed(uint16_t handle, Worker&& worker) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(worker());
}

int16_t start_stream(bool dynamic) {
  core::write_window_raw_long(anchor, ring_offset);
  const int16_t status = core::send_command(dynamic ? start_dyngrph_request : start_drawpos_request,
                                            0, 0, 0, false, false);
  if (status == 0) flag_of(dynamic) = 1;
  return status;
}

int16_t stop_stream(bool dynamic) {
  int16_t result = 1;
  if (flag_of(dynamic) != 0) {
    result = core::send_command(dynamic ? stop_dyngrph_request : stop_drawpos_request, 0, 0, 0,
                                false, false);
    if (result == 0) flag_of(dynamic) = 0;
  }
  const int16_t dropped = drop_unread();  // whatever the request answered
  return result == 0 ? dropped : result;
}

int16_t read_commands(int16_t* length, uint8_t* data) {
  if (!any_stream()) return 1;
  if (*length <= 0) return 2;
  uint16_t r = read_index();
  const uint16_t w = write_index();
  if (r > last_index || w > last_index) return -2;
  if (r == w) return 10;
  const uint32_t base = ring_base();
  int16_t copied = 0;
  while (copied < *length && r != w) {
    data[copied++] = core::read_window_raw_byte(base + data_field + r);
    r = r == last_index ? uint16_t{0} : static_cast<uint16_t>(r + 1);
  }
  *length = copied;
  return 0;
}

int16_t advance(int16_t count) {
  if (!any_stream()) return 1;
  if (count < 0 || count > last_index) return 5;
  if (count == 0) return 0;
  const uint16_t r = read_index();
  const uint16_t w = write_index();
  if (r > last_index || w > last_index) return -2;
  int n = r + count;
  if (r > w) {  // the unread bytes wrap
    if (n > last_index) {
      n -= ring_bytes;
      if (n > w) return 5;
    }
  } else if (n > w) {
    return 5;
  }
  set_read_index(static_cast<uint16_t>(n));
  return 0;
}

int16_t cancel_flag(int16_t* flag) {
  *flag = static_cast<int16_t>(core::read_window_raw_word(ring_base() + cancel_field));
  return 0;
}

int16_t start_drawpos(uint16_t h) {
  return framed(h, [] { return start_stream(false); });
}
int16_t stop_drawpos(uint16_t h) {
  return framed(h, [] { return stop_stream(false); });
}
int16_t start_dyngrph(uint16_t h) {
  return framed(h, [] { return start_stream(true); });
}
int16_t stop_dyngrph(uint16_t h) {
  return framed(h, [] { return stop_stream(true); });
}
int16_t read_graphics(uint16_t h, int16_t* length, void* data) {
  return framed(h, [&] { return read_commands(length, static_cast<uint8_t*>(data)); });
}
int16_t advance_graphics(uint16_t h, int16_t count) {
  return framed(h, [&] { return advance(count); });
}
int16_t read_cancel_flag(uint16_t h, int16_t* flag) {
  return framed(h, [&] { return cancel_flag(flag); });
}
int16_t clear_graphics(uint16_t h) {
  return framed(h, [] { return drop_unread(); });
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_graphics KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
