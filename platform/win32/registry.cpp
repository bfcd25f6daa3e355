// Registry values on Windows: DWORD values read from the registry itself.
#include <windows.h>

#include <string>

#include "platform/host.h"

namespace kelvo::platform {

std::optional<uint32_t> host::registry_dword(Hive hive, std::string_view key,
                                             std::string_view value) {
  HKEY root = hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::string key_name(key);
  const std::string value_name(value);
  HKEY opened = nullptr;
  // Asks for the query right alone, so keys the user may read but not change still open. A missing
  // key gives nullopt.
  if (::RegOpenKeyExA(root, key_name.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  const LONG rc = ::RegQueryValueExA(opened, value_name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&data), &size);
  ::RegCloseKey(opened);
  // The type check matters because other data can fit in four bytes too: the string "abc" with its
  // terminator does, and would otherwise pass as a number.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(data)) return std::nullopt;
  return static_cast<uint32_t>(data);
}

}  // namespace kelvo::platform
