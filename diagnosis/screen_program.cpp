// The screen display program: a separate program that shows the CNC's screens in a window. It
// publishes, per node, a block holding its window's handle in the first u32 ("Torva Vistaro -
// Node n") and a block starting with the NUL-terminated name of the file it writes the CNC's
// print output to ("File Name for BPRNT/DPRNT - node n"). The calls find the window through the
// first block, looked up afresh each time, and drive it with window messages; the library only
// opens the blocks, never makes them. A block that exists but cannot be mapped counts as missing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/connection.h"
#include "core/current.h"
#include "core/frame.h"
#include "diagnosis/screens.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "state/identity.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint32_t poll_ms = 32;
constexpr uint32_t message_timeout_ms = 5000;
constexpr uint32_t manage_wait_ms = 3000;
constexpr uint32_t start_pause_ms = 500;  // for a program that has just made its block

constexpr uint32_t close_message = 0x0010;
constexpr uint32_t state_messages[2] = {0x80c8, 0x80c9};  // kinds 2 and 3
constexpr uint32_t manage_message = 0x8064;               // + kind
constexpr uint32_t manage_lparam_limit = 0x3fff;

constexpr int16_t module_screen = 7;  // shown only with a module of ID 73
constexpr uint16_t module_screen_id = 73;
constexpr uint16_t no_module = 0xffff;

std::string block_name(const char* format) {
  char name[64];
  std::snprintf(name, sizeof name, format, int{core::current_connection()->node});
  return name;
}

struct found_window {
  uint32_t handle = 0;
  uint64_t waited_ms = 0;
};

// Looks for the display program's block every 32 ms until it appears or timeout_ms have passed
// (0: one look): 0 with the window handle and the time spent, or 1.
int16_t wait_display_program_window(uint64_t timeout_ms, found_window& found) {
  const std::string name = block_name("Torva Vistaro - Node %d");
  uint32_t last = platform::tick_ms();
  uint64_t elapsed = 0;
  for (;;) {
    const auto view = platform::open_mapping_read_only(name);
    if (view != nullptr && view->size() >= sizeof found.handle) {
      std::memcpy(&found.handle, view->data(), sizeof found.handle);
      found.waited_ms = elapsed;
      return 0;
    }
    if (elapsed >= timeout_ms) return 1;
    platform::sleep_ms(poll_ms);
    const uint32_t now = platform::tick_ms();
    elapsed += now - last;
    last = now;
  }
}

// 0 when the message was delivered and the window answered 0, else 1.
int16_t send_to_window(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam) {
  uint32_t answer = 1;
  const bool delivered =
      platform::send_window_message(window, message, wparam, lparam, message_timeout_ms, answer);
  return delivered && answer == 0 ? int16_t{0} : int16_t{1};
}

// Whether the CNC carries the module that screen 7 needs: a failed read counts as no.
bool module_screen_allowed() {
  uint8_t slots[16];
  uint16_t ids[16];
  if (state::read_slot_table(slots) != 0 || state::read_module_ids(slots, ids) != 0) return false;
  for (const uint16_t id : ids) {
    if (id == no_module) break;
    if (id == module_screen_id) return true;
  }
  return false;
}

int16_t show_on_screen(const found_window& window, int16_t screen, int32_t command) {
  if (window.waited_ms > poll_ms) platform::sleep_ms(start_pause_ms);
  int16_t result = 0;
  if (screen != module_screen || module_screen_allowed()) result = set_current_screen(screen);
  platform::show_window(window.handle, command);  // its answer tells nothing of the call
  return result;
}

int16_t change_state(uint16_t handle, int16_t kind, int16_t screen, int32_t value,
                     int32_t timeout_s) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // A negative time-out would be a wait without end.
  if (timeout_s < 0) return 3;
  found_window window;
  if (wait_display_program_window(uint64_t(timeout_s) * 1000, window) != 0) return 1;
  int16_t result;
  switch (kind) {
    case 0:
      result = send_to_window(window.handle, close_message, 0, 0);
      break;
    case 1:
      result = show_on_screen(window, screen, value);
      break;
    case 2:
    case 3:
      result =
          send_to_window(window.handle, state_messages[kind - 2], static_cast<uint32_t>(value), 0);
      break;
    default:
      result = 4;
  }
  return core::check_link_after(result);
}

int16_t manage_window(uint16_t handle, int16_t kind, int32_t wparam, int32_t lparam) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  found_window window;
  if (wait_display_program_window(manage_wait_ms, window) != 0) return 1;
  if (kind < 0 || kind > 1) return 4;
  if (static_cast<uint32_t>(lparam) > manage_lparam_limit) return 3;
  const int16_t result =
      send_to_window(window.handle, manage_message + static_cast<uint32_t>(kind),
                     static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
  return core::check_link_after(result);
}

// The name up to and including its NUL, which must lie within the block and its first
// KV_PRINT_FILE_NAME_SIZE bytes: 2 without one, the buffer untouched.
int16_t read_print_name(char* name) {
  const auto view =
      platform::open_mapping_read_only(block_name("File Name for BPRNT/DPRNT - node %d"));
  if (view == nullptr) return 1;
  const std::size_t room = std::min<std::size_t>(view->size(), KV_PRINT_FILE_NAME_SIZE);
  const void* end = std::memchr(view->data(), 0, room);
  if (end == nullptr) return 2;
  std::memcpy(name, view->data(), static_cast<const uint8_t*>(end) - view->data() + 1);
  return 0;
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_screen_program KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
