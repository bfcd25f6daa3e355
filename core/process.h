// The process-wide state the core keeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace kelvo::core {

// Process-wide state built at process attach. Fields that one thread may change while another
// reads them are atomic; the device is set at attach and released at detach, which run while no
// other thread calls into the library.
struct process_state {
  std::atomic<uint32_t> module_handle{0};
  std::atomic<bool> platform_nt{true};  // false: the second family (port cycles, driver locks)
  std::shared_ptr<platform::Device> device;
  std::atomic<uint16_t> board_type{0};  // the answer of the last open's board-type query
};
process_state& process();

}  // namespace kelvo::core
