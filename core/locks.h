// Named locks shared by threads and processes, counted per thread.
#pragma once

namespace kelvo::core {

// Gives back every named lock the calling thread holds, on the current connection's node.
void release_all_locks();

}  // namespace kelvo::core
