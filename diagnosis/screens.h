// The screen the CNC shows, set through path 1's request ring whatever the current path: the
// operation behind cnc_setcurscrn, also used by the screen display program's state change.
#pragma once

#include <cstdint>

namespace kelvo::diagnosis {

// Request 103 with the screen number on path 1's ring, under path 1's request lock, with the
// connection's own path number in the request. The connection's window state is put back on
// every way out, a raised link error included. Answers the CNC's status, or -6 when the calling
// thread already holds path 1's request lock.
int16_t set_current_screen(int16_t screen);

// The longest NC command text the CNC's text area holds (bytes from 0xb0502).
inline constexpr uint32_t nc_command_text_limit = 255;

}  // namespace kelvo::diagnosis
