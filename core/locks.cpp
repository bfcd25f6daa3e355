#include "core/locks.h"

namespace kelvo::core {
void release_all_locks() {}
}  // namespace kelvo::core
