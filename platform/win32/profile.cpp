// Profile files on Windows: the system's private-profile read.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/host.h"

namespace kelvo::platform {

std::string host::profile_string(const std::string& path, std::string_view section,
                                 std::string_view key, std::string_view fallback) {
  const std::string fallback_value(
      fallback.substr(0, std::min(fallback.size(), profile_value_max)));
  // A path the system cannot take, or none (which would name a file of the Windows folder),
  // counts as a missing file.
  if (path.empty() || path.size() >= MAX_PATH) return fallback_value;
  const std::string section_name(section), key_name(key);
  std::array<char, profile_value_max + 1> buffer{};
  const DWORD n =
      ::GetPrivateProfileStringA(section_name.c_str(), key_name.c_str(), fallback_value.c_str(),
                                 buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), std::min<std::size_t>(n, profile_value_max));
}

}  // namespace kelvo::platform
