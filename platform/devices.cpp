// The board driver's device names: a test, a benchmark or the demo installs the device (the
// simulated board) under its name and opening finds it there; otherwise the host opens it.
#include <map>
#include <mutex>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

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
  return host::open_device(name);
}

}  // namespace kelvo::platform
