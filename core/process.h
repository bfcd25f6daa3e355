// The process-wide state the core keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace kelvo::core {

// Process-wide state built at process attach.
struct process_state {
  uint32_t module_handle = 0;
  bool platform_nt = true;  // false: the second family (port cycles, driver lock calls)
  std::shared_ptr<platform::Device> device;
  uint16_t board_type = 0;  // the answer of the last open's board-type query
};
process_state& process();

}  // namespace kelvo::core
