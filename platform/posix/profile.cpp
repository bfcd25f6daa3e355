// Profile files on Linux: the stand-in of the Windows profile read, with its lookup rules
// (platform.h, "Profile files").
#include <algorithm>
#include <fstream>
#include <string>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

// The result is a view into the caller's text, so it lasts only as long as that text. Counting
// '\r' as blank lets lines with CRLF endings match, since getline strips only the '\n'.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string cut(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), profile_value_max)));
}

// Removes one matching pair at most; the size check keeps a lone quote character from counting as
// both ends.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string host::profile_string(const std::string& path, std::string_view section,
                                 std::string_view key, std::string_view fallback) {
  // The fallback is trimmed and cut like a found value, but keeps its quotes.
  const std::string fallback_value = cut(trimmed(fallback));
  std::ifstream in(path, std::ios::binary);
  if (!in) return fallback_value;
  const std::string wanted_section = lower_ascii(trimmed(section));
  const std::string wanted_key = lower_ascii(trimmed(key));
  bool inside = false;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      if (inside) break;  // the first section of the name ends without the key
      const std::size_t close = text.find(']');
      // For "[Axis]" close is 5, so 4 characters from index 1 give "Axis"; without a ']' the rest
      // of the line is the name.
      const std::string_view name =
          text.substr(1, close == std::string_view::npos ? text.npos : close - 1);
      inside = lower_ascii(trimmed(name)) == wanted_section;
      continue;
    }
    if (!inside) continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (lower_ascii(trimmed(text.substr(0, equals))) != wanted_key) continue;
    // The first match wins, and an empty value is returned as empty, not as the fallback. Trimming
    // comes before unquoting, so blanks inside quotes survive: `k = " a "` gives " a " with both
    // blanks. Cutting last keeps the quotes from counting towards the limit.
    return cut(unquoted(trimmed(text.substr(equals + 1))));
  }
  return fallback_value;
}

}  // namespace kelvo::platform
