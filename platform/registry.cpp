// Registry values: values set in process (tests) take precedence over the host's until
// reset_registry, and a value removed in process reads as missing whatever the host holds.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

using ValueKey = std::tuple<Hive, std::string, std::string>;
ValueKey make_key(Hive hive, std::string_view key, std::string_view value) {
  return {hive, lower_ascii(key), lower_ascii(value)};
}

std::mutex registry_mutex;
// nullopt marks a value removed in process.
std::map<ValueKey, std::optional<uint32_t>>& in_process() {
  static std::map<ValueKey, std::optional<uint32_t>> values;
  return values;
}

}  // namespace

bool read_registry_dword(Hive hive, std::string_view key, std::string_view value, uint32_t& out) {
  std::optional<uint32_t> found;
  {
    std::lock_guard lock(registry_mutex);
    auto it = in_process().find(make_key(hive, key, value));
    if (it != in_process().end()) {
      if (!it->second) return false;
      out = *it->second;
      return true;
    }
  }
  found = host::registry_dword(hive, key, value);
  if (!found) return false;
  out = *found;
  return true;
}

void set_registry_dword(Hive hive, std::string_view key, std::string_view value, uint32_t data) {
  std::lock_guard lock(registry_mutex);
  in_process()[make_key(hive, key, value)] = data;
}

void remove_registry_value(Hive hive, std::string_view key, std::string_view value) {
  std::lock_guard lock(registry_mutex);
  in_process()[make_key(hive, key, value)] = std::nullopt;
}

void reset_registry() {
  std::lock_guard lock(registry_mutex);
  in_process().clear();
}

}  // namespace kelvo::platform
