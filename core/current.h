// The calling thread's current connection: every lower layer finds its connection here.
#pragma once

namespace kelvo::core {

struct connection;

// The connection of the exported call in progress on this thread; null when there is none.
connection* current_connection();
// Makes `c` the thread's current connection (the handle check; tests of lower layers).
void set_current_connection(connection* c);

}  // namespace kelvo::core
