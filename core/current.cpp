#include "core/current.h"

#include "core/handles.h"

namespace kelvo::core {

// The current connection lives in the thread's thread block (the one in the library's
// thread-local slot, or the thread's private block when it has none).
connection* current_connection() { return thread_block_of()->current; }
void set_current_connection(connection* c) { thread_block_of()->current = c; }

}  // namespace kelvo::core
