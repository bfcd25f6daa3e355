// No kernel driver answers on Linux: when no device is installed, the board's name opens the
// shared-memory board of a simulator process (kelvo-sim), if one serves.
#include "platform/host.h"
#include "platform/posix/shared_board.h"

namespace kelvo::platform::host {
namespace {
constexpr uint32_t error_file_not_found = 2;
}  // namespace

std::shared_ptr<Device> open_device(const std::string& name) {
  if (name == shared_board::device_name) {
    if (std::shared_ptr<Device> shared = shared_board::open_device()) return shared;
  }
  set_last_error(error_file_not_found);
  return nullptr;
}

void message_box(std::string_view) {}  // no message boxes here: the sink's record and stderr

}  // namespace kelvo::platform::host
