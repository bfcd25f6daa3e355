#include "core/link.h"

namespace kelvo::core {
void check_all_ones() {}
void link_lost() {}
}  // namespace kelvo::core
