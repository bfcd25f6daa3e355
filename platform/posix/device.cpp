// The board driver's device names. On Linux no kernel driver answers: a test or a benchmark
// installs the device (the simulated board) under its name, and opening finds it there. When
// none is installed, the board's name opens the shared-memory board of a simulator process
// (kelvo-sim), if one serves.
#include <map>
#include <mutex>

#include "platform/platform.h"
#include "platform/posix/shared_board.h"

namespace kelvo::platform {
namespace {

constexpr uint32_t error_file_not_found = 2;

std::mutex devices_mutex;
std::map<std::string, std::shared_ptr<Device>, std::less<>>& devices() {
  static std::map<std::string, std::shared_ptr<Device>, std::less<>> table;
  return table;
}

}  // namespace

void install_device(const std::string& name, std::shared_ptr<Device> device) {
  std::lock_guard lock(devices_mutex);
  if (device) {
    devices()[name] = std::move(device);
  } else {
    devices().erase(name);
  }
}

std::shared_ptr<Device> open_device(const std::string& name) {
  if (take_fault(Fault::OpenDevice)) return nullptr;
  {
    std::lock_guard lock(devices_mutex);
    auto found = devices().find(name);
    if (found != devices().end()) return found->second;
  }
  if (name == shared_board::device_name) {
    if (std::shared_ptr<Device> shared = shared_board::open_device()) return shared;
  }
  set_last_error(error_file_not_found);
  return nullptr;
}

}  // namespace kelvo::platform
