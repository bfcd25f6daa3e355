// Well-known folders: folders set in process (tests) take precedence over the host's until
// reset_folders; an empty one marks the folder as not known.
#include <array>
#include <mutex>
#include <optional>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

std::mutex folders_mutex;
constexpr std::size_t folder_count = 5;
std::array<std::optional<std::string>, folder_count>& overrides() {
  static std::array<std::optional<std::string>, folder_count> values;
  return values;
}

}  // namespace

bool well_known_folder(Folder folder, std::string& out) {
  std::optional<std::string> path;
  {
    std::lock_guard lock(folders_mutex);
    path = overrides()[static_cast<std::size_t>(folder)];
  }
  if (!path) path = host::folder(folder);
  if (!path || path->empty()) return false;
  out = std::move(*path);
  return true;
}

void set_folder(Folder folder, std::string path) {
  std::lock_guard lock(folders_mutex);
  overrides()[static_cast<std::size_t>(folder)] = std::move(path);
}

void reset_folders() {
  std::lock_guard lock(folders_mutex);
  overrides().fill(std::nullopt);
}

}  // namespace kelvo::platform
