// The board driver's device names. On Linux no kernel driver answers: a test, a benchmark or the
// demo installs the device (the simulated board) under its name, and opening finds it there.
#include <map>
#include <mutex>

#include "platform/platform.h"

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
  std::lock_guard lock(devices_mutex);
  auto found = devices().find(name);
  if (found == devices().end()) {
    set_last_error(error_file_not_found);
    return nullptr;
  }
  return found->second;
}

}  // namespace kelvo::platform
