// The commands of kelvo-sim's control channel: the faults of a shop floor that a developer sets
// on a node while applications run (docs/simulator.md). One command a line, its node last:
//
//   link down N | link up N              the link register's link-up bit
//   restart N                            the CNC restarts: its session word moves on
//   board-error CODE N                   CODE -4, -5, -10 or -11: the board state that the link
//                                        check reports with that code; none: no board error
//   not-ready on N | not-ready off N     the CNC is not ready
//   requests hold N                      the CNC takes no requests until released
//   requests release N                   the CNC answers requests as before (ends hold, delay,
//   fail) requests delay MS N                  every response comes MS milliseconds late (0: on
//   time) requests fail STATUS N               every request is answered with STATUS and no data
//
// Words are separated by blanks or tabs (a line may end in a carriage return); numbers are
// decimal. Parsing is strict: an unknown word, a missing or extra word, a bad number or a node
// beyond 0 to 7 refuses the line with the reason, and a refused line changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::sim::control {

enum class Action : uint8_t {
  link_down,
  link_up,
  restart,
  board_error,  // value: -4, -5, -10 or -11; 0 for none
  not_ready,
  ready,
  hold_requests,
  release_requests,
  delay_requests,  // value: milliseconds
  fail_requests,   // value: the status, as the response's signed 16-bit status word
};

struct Command {
  Action action = Action::link_up;
  uint8_t node = 0;
  int32_t value = 0;
  bool operator==(const Command&) const = default;
};

inline constexpr uint32_t max_delay_ms = 600000;  // ten minutes
inline constexpr size_t max_line_length = 256;

struct Parsed {
  std::optional<Command> command;
  std::string error;  // why the line is refused, when there is no command
};

// The command of one line (without its line end).
Parsed parse(std::string_view line);

}  // namespace kelvo::sim::control
