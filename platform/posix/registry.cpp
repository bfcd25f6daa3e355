// Registry values on Linux: each value the library reads maps to an environment variable that a
// user sets without code.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

struct EnvironmentValue {
  Hive hive;
  std::string_view key;
  std::string_view value;
  const char* variable;
};

// The values the library reads and the variables that carry them.
constexpr EnvironmentValue environment_values[] = {
    {Hive::LocalMachine, "Software\\TORVA\\Kvlog", "AlternativeDrive", "KELVO_ALTERNATIVE_DRIVE"},
    {Hive::CurrentUser, "Software\\TORVA\\KelvoEth", "LogLevel", "KELVO_LOG_LEVEL"},
};

bool same_name(std::string_view a, std::string_view b) { return lower_ascii(a) == lower_ascii(b); }

int digit_value(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// A DWORD written as decimal digits or as 0x and hexadecimal digits; nothing else.
std::optional<uint32_t> parse_dword(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (value > 0xffffffffu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<uint32_t> host::registry_dword(Hive hive, std::string_view key,
                                             std::string_view value) {
  for (const EnvironmentValue& entry : environment_values) {
    if (entry.hive != hive || !same_name(entry.key, key) || !same_name(entry.value, value)) {
      continue;
    }
    const char* text = std::getenv(entry.variable);
    if (text == nullptr) return std::nullopt;
    return parse_dword(text);
  }
  return std::nullopt;
}

}  // namespace kelvo::platform
