// The CNC side of the screen, display mode and NC command requests:
//   103  the screen of the request's path word becomes the screen the CNC shows;
//   712  the display mode of the path, answered as {u16 1 at +4, the mode byte at +12};
//   710  starts the NC command, taking its text from the text area of the request ring's path
//        window when the request carries the area's address (u16 length at 0xb0500, bytes after);
//   711  ends it.
//
//   auto screens = sim::install_screen_handlers(server, board->node(0), {.display_modes = {{1,
//   2}}});
//   ... cnc_setcurscrn(h, 5) on path 2 ...
//   screens->screen(2);   // 5
//
// The install writes the declared language into the system-area byte 3674 (table 169 of path 1).
// A text length read from memory above the area's 255 bytes, or a text address other than the
// area's, is refused with status 5 and nothing read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// What a machine declares of its screens: the display mode of each path (0 when not given) and
// the CNC's language code (system-area byte 3674).
struct ScreenDecl {
  std::map<uint16_t, uint8_t> display_modes;
  uint8_t language = 0;
};

class ScreenCnc {
 public:
  // The screen set for a path word by 103; nothing before the first.
  std::optional<int16_t> screen(uint16_t path) const;
  bool command_running() const;
  std::string command_text() const;  // the text of the last start (empty without one)
  uint32_t commands_started() const;

 private:
  friend std::shared_ptr<ScreenCnc> install_screen_handlers(CncServer&, BusMemory&, ScreenDecl);
  mutable std::mutex mutex_;
  std::map<uint16_t, int16_t> screens_;
  bool running_ = false;
  std::string text_;
  uint32_t started_ = 0;
};

std::shared_ptr<ScreenCnc> install_screen_handlers(CncServer& server, BusMemory& mem,
                                                   ScreenDecl decl = {});

}  // namespace kelvo::sim
