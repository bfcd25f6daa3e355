#include "sim/control.h"

#include <charconv>
#include <vector>

namespace kelvo::sim::control {
namespace {

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A decimal number in [low, high], with an optional minus sign and nothing else.
std::optional<int64_t> number(std::string_view text, int64_t low, int64_t high) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc{} || stop != end || v < low || v > high) return std::nullopt;
  return v;
}

Parsed refuse(std::string reason) { return {std::nullopt, std::move(reason)}; }

}  // namespace

Parsed parse(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > max_line_length) return refuse("line longer than 256 characters");
  const std::vector<std::string_view> w = split(line);
  if (w.empty()) return refuse("empty line");

  // The usage of each command, and the action its words name.
  std::string_view usage;
  std::optional<Action> action;
  size_t words = 0;
  std::string_view value_word;
  const std::string_view name = w[0];
  const std::string_view second = w.size() > 1 ? w[1] : std::string_view();
  if (name == "link") {
    usage = "link down|up NODE";
    words = 3;
    if (second == "down") action = Action::link_down;
    if (second == "up") action = Action::link_up;
  } else if (name == "restart") {
    usage = "restart NODE";
    words = 2;
    action = Action::restart;
  } else if (name == "board-error") {
    usage = "board-error -4|-5|-10|-11|none NODE";
    words = 3;
    action = Action::board_error;
    value_word = second;
  } else if (name == "not-ready") {
    usage = "not-ready on|off NODE";
    words = 3;
    if (second == "on") action = Action::not_ready;
    if (second == "off") action = Action::ready;
  } else if (name == "requests") {
    usage = "requests hold|release|delay MS|fail STATUS NODE";
    words = 3;
    if (second == "hold") action = Action::hold_requests;
    if (second == "release") action = Action::release_requests;
    if (second == "delay") action = Action::delay_requests;
    if (second == "fail") action = Action::fail_requests;
    if (action == Action::delay_requests || action == Action::fail_requests) {
      words = 4;
      value_word = w.size() > 2 ? w[2] : std::string_view();
    }
  } else {
    return refuse("unknown command " + std::string(name));
  }
  if (!action || w.size() != words) return refuse("usage: " + std::string(usage));

  Command c;
  c.action = *action;
  const std::optional<int64_t> node = number(w.back(), 0, 7);
  if (!node) return refuse("bad node " + std::string(w.back()) + " (0 to 7)");
  c.node = static_cast<uint8_t>(*node);

  switch (c.action) {
    case Action::board_error: {
      if (value_word == "none") break;
      const std::optional<int64_t> code = number(value_word, -11, -4);
      if (!code || (*code != -4 && *code != -5 && *code != -10 && *code != -11))
        return refuse("bad board error " + std::string(value_word) + " (-4, -5, -10, -11, none)");
      c.value = static_cast<int32_t>(*code);
      break;
    }
    case Action::delay_requests: {
      const std::optional<int64_t> ms = number(value_word, 0, max_delay_ms);
      if (!ms) return refuse("bad delay " + std::string(value_word) + " (0 to 600000 ms)");
      c.value = static_cast<int32_t>(*ms);
      break;
    }
    case Action::fail_requests: {
      const std::optional<int64_t> status = number(value_word, -32768, 32767);
      if (!status || *status == 0)
        return refuse("bad status " + std::string(value_word) + " (-32768 to 32767, not 0)");
      c.value = static_cast<int32_t>(*status);
      break;
    }
    default:
      break;
  }
  return {c, {}};
}

}  // namespace kelvo::sim::control
