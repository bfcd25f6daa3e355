#include "core/current.h"

namespace kelvo::core {
namespace {
thread_local connection* current = nullptr;
}
connection* current_connection() { return current; }
void set_current_connection(connection* c) { current = c; }
}  // namespace kelvo::core
