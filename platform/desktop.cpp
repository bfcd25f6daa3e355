// The desktop services: the installed stand-in when there is one, else the host's.
#include <mutex>

#include "platform/host.h"

namespace kelvo::platform {
namespace {
std::mutex desktop_mutex;
std::shared_ptr<Desktop>& installed() {
  static std::shared_ptr<Desktop> desktop;
  return desktop;
}
std::shared_ptr<Desktop> stand_in() {
  std::lock_guard lock(desktop_mutex);
  return installed();
}
}  // namespace

void install_desktop(std::shared_ptr<Desktop> desktop) {
  std::lock_guard lock(desktop_mutex);
  installed() = std::move(desktop);
}

std::unique_ptr<MappedView> open_mapping_read_only(const std::string& name) {
  if (auto d = stand_in()) return d->open_mapping_read_only(name);
  return host::open_mapping_read_only(name);
}

bool send_window_message(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam,
                         uint32_t timeout_ms, uint32_t& answer) {
  if (auto d = stand_in())
    return d->send_window_message(window, message, wparam, lparam, timeout_ms, answer);
  return host::send_window_message(window, message, wparam, lparam, timeout_ms, answer);
}

bool show_window(uint32_t window, int32_t command) {
  if (auto d = stand_in()) return d->show_window(window, command);
  return host::show_window(window, command);
}

}  // namespace kelvo::platform
