// The error return point: an error found deep inside an exported call ends that call at once.
#pragma once

#include <cstdint>

namespace kelvo::core {

struct connection;

// Thrown by raise_error and caught only by the frame of the exported call in progress (and by
// the open and free calls). It never crosses the C boundary.
struct raised_error {
  int16_t code;
};

// An exported call in progress, on the stack of its frame; the connection's return point names
// the innermost one.
struct call_context {
  call_context* outer = nullptr;      // the connection's return point before this call
  connection* conn = nullptr;         // the call's connection
  call_context* enclosing = nullptr;  // the exported call this one runs inside, on this thread
};

// Ends the exported call in progress with `code`: clears the current connection's return point
// and unwinds to that call's frame. Only called while a return point is set.
[[noreturn]] void raise_error(int16_t code);

}  // namespace kelvo::core
