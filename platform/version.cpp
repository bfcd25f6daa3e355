// The version query, replaceable by tests.
#include <mutex>
#include <optional>

#include "platform/host.h"

namespace kelvo::platform {
namespace {
std::mutex version_mutex;
std::optional<OsVersion> version_override;
}  // namespace

OsVersion query_os_version() {
  {
    // The lock covers only the copy of the override and is released before the host is asked. An
    // override hides the host entirely until reset_os_version.
    std::lock_guard lock(version_mutex);
    if (version_override) return *version_override;
  }
  return host::os_version();
}

void set_os_version(const OsVersion& version) {
  std::lock_guard lock(version_mutex);
  version_override = version;
}

void reset_os_version() {
  std::lock_guard lock(version_mutex);
  version_override.reset();
}

}  // namespace kelvo::platform
