// Screens and NC commands: the screen the CNC shows (request 103), its display mode (712) and
// language (a byte of its system area), an NC command started with or without a text (710) and
// stopped (711), and the board's own screen number, kept by the board driver on boards of the
// first type.
#include "diagnosis/screens.h"

#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t set_screen_code = 103;
constexpr uint16_t display_mode_code = 712;
constexpr uint16_t start_command_code = 710;
constexpr uint16_t stop_command_code = 711;

// The NC command text area of the current path's window: a u16 length, then the bytes.
constexpr uint32_t text_area = 0xb0500;
constexpr uint32_t text_bytes = text_area + 2;

constexpr uint16_t short_slot_length = 6;  // code, path and data length only
constexpr uint32_t mode_offset = 12;       // the display mode byte in the answer of 712

// Path 1's request lock, taken once by this thread for one scope: held() is false when the
// thread held it already (the take is given straight back) or it could not be taken.
class first_path_request_lock {
 public:
  first_path_request_lock()
      : number_(core::lock_index_of_code(core::request_channel)),
        count_(core::take_path_lock(1, number_)) {
    if (count_ > 1) core::give_path_lock(1, number_);
  }
  ~first_path_request_lock() {
    if (count_ == 1) core::give_path_lock(1, number_);
  }
  first_path_request_lock(const first_path_request_lock&) = delete;
  first_path_request_lock& operator=(const first_path_request_lock&) = delete;
  bool held() const { return count_ == 1; }

 private:
  uint16_t number_;
  int count_;
};

int16_t read_display_mode(uint16_t handle, int16_t* mode) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t result;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    int16_t read_mode = 0;
    result = core::send_read_requests(
        display_mode_code, 1, 1,
        [](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          core::fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
          core::write_window_word(slot, short_slot_length);
          ++item;
          return 0;
        },
        [&](uint32_t buffer, uint16_t length) -> int16_t {
          // One data byte, and a response long enough to hold it.
          if (core::read_window_word(buffer + 4) != 1 || length <= mode_offset) return 2;
          read_mode = static_cast<int8_t>(core::read_window_byte(buffer + mode_offset));
          return 0;
        });
    if (result == 0) *mode = read_mode;
  }
  return core::check_link_after(result);
}

// The text's length before its NUL, looking no further than one byte past the limit.
uint32_t bounded_length(const char* text) {
  uint32_t n = 0;
  while (n <= nc_command_text_limit && text[n] != '\0') ++n;
  return n;
}

int16_t start_nc_command(uint16_t handle, const char* text) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const uint32_t n = text != nullptr ? bounded_length(text) : 0;
  if (n > nc_command_text_limit) return 2;
  int16_t result;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    if (n != 0) {
      core::write_window_word(text_area, static_cast<uint16_t>(n));
      core::write_window_bytes(text_bytes, n, text);
    }
    result = core::send_requests(
        start_command_code, 1, 1, [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          uint8_t data[6] = {};
          if (n != 0) {
            const uint32_t address = text_area;
            const uint16_t space = core::window_space_code();
            std::memcpy(data, &address, sizeof address);
            std::memcpy(data + 4, &space, sizeof space);
          }
          core::fill_request_12(slot, code, 0, 0, 0, data, n != 0 ? sizeof data : 0);
          // The request names no path: the CNC takes it for the whole machine.
          core::write_window_word(core::slot_buffer(slot) + 2, 0);
          ++item;
          return 0;
        });
  }
  return core::check_link_after(result);
}

int16_t stop_nc_command(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::send_command(stop_command_code, 0, 0, 0, false, false);
}

int16_t set_screen(uint16_t handle, int16_t screen) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(set_current_screen(screen));
}

int16_t read_board_screen(int16_t* screen) {
  if (core::process().board_type != 1) return 1;
  const int32_t answer = core::read_current_screen();
  if (answer < 0) return -3;
  *screen = static_cast<int16_t>(answer & 0xffff);
  return 0;
}

int16_t select_board_screen(int16_t screen) {
  if (core::process().board_type != 1) return 1;
  return core::select_screen(static_cast<uint16_t>(screen)) < 0 ? int16_t{-3} : int16_t{0};
}

int16_t read_language(uint16_t handle, int16_t* language) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  *language = static_cast<int16_t>(ncdata::read_cnc_language());
  return core::check_link_after(0);
}

}  // namespace

int16_t set_current_screen(int16_t screen) {
  core::connection* c = core::current_connection();
  // Declared before the lock, so that the lock is given back before the window state is.
  core::path_state_guard window(c);
  if (c->current_path != 1) {
    core::set_path_offset(1);
    core::reload_path_tables();
  }
  const first_path_request_lock lock;
  if (!lock.held()) return -6;
  return core::send_requests(set_screen_code, 1, 1,
                             [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
                               core::fill_request_12(slot, code, 0, 0, 0, &screen, sizeof screen);
                               ++item;
                               return 0;
                             });
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_screens KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
