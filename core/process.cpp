#include "core/connection.h"

namespace kelvo::core {
process_state& process() {
  static process_state state;
  return state;
}
}  // namespace kelvo::core
