// The error return point: an error found deep inside an exported call ends that call at once.
#pragma once

#include <cstdint>

namespace kelvo::core {

// Thrown by raise_error and caught only by the frame of the exported call in progress (and by
// the open and free calls). It never crosses the C boundary.
struct raised_error {
  int16_t code;
};

// An exported call in progress; the connection's return point names the innermost one.
struct call_context {
  call_context* outer = nullptr;  // the enclosing call's return point, restored at the end
};

// Ends the exported call in progress with `code`: clears the current connection's return point
// and unwinds to that call's frame. Only called while a return point is set.
[[noreturn]] void raise_error(int16_t code);

}  // namespace kelvo::core
