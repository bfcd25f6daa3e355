#include <cstdlib>
#include <mutex>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {
std::mutex prefix_mutex;
std::string& prefix() {
  static std::string value = [] {
    const char* env = std::getenv("KELVO_OBJECT_PREFIX");
    return std::string(env != nullptr ? env : "");
  }();
  return value;
}
}  // namespace

void set_object_prefix(std::string p) {
  std::lock_guard lock(prefix_mutex);
  prefix() = std::move(p);
}

std::string object_prefix() {
  std::lock_guard lock(prefix_mutex);
  return prefix();
}

}  // namespace kelvo::platform
