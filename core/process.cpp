#include "core/process.h"

namespace kelvo::core {
// Never destroyed: the unload hook may run after the static objects of the library are gone.
process_state& process() {
  static process_state* state = new process_state;
  return *state;
}
}  // namespace kelvo::core
