// Registry values. Each value the library reads maps to an environment variable that a user sets
// without code; values set in process (tests) take precedence until reset_registry, and a value
// removed in process reads as missing even when its variable is set.
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/platform.h"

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

// Key and value names compare without regard to case, as registry names do.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool same_name(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

using ValueKey = std::tuple<Hive, std::string, std::string>;
ValueKey make_key(Hive hive, std::string_view key, std::string_view value) {
  return {hive, lower(key), lower(value)};
}

std::mutex registry_mutex;
// nullopt marks a value removed in process.
std::map<ValueKey, std::optional<uint32_t>>& in_process() {
  static std::map<ValueKey, std::optional<uint32_t>> values;
  return values;
}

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

std::optional<uint32_t> environment_dword(Hive hive, std::string_view key, std::string_view value) {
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

}  // namespace

bool read_registry_dword(Hive hive, std::string_view key, std::string_view value, uint32_t& out) {
  std::optional<uint32_t> found;
  {
    std::lock_guard lock(registry_mutex);
    auto it = in_process().find(make_key(hive, key, value));
    if (it != in_process().end()) {
      found = it->second;
    } else {
      found = environment_dword(hive, key, value);
    }
  }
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
