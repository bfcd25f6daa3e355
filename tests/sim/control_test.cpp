// The control channel's command lines: what each accepted line asks for, and the reason a line
// is refused.
#include "sim/control.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo::sim::control {
namespace {

// A Command is written as action, node, value, while a line gives the value before the node:
// "board-error -4 0" is node 0 with value -4.
struct Accepted {
  const char* line;
  Command command;
};

// Actions without a value must leave it 0, and "board-error none" is also 0, which clears the
// error with the same action. "not-ready off" has an action of its own, ready. The delay and
// status rows sit on the ends of their ranges, and the last two rows show that tabs, repeated
// blanks and a trailing carriage return only separate or end words.
TEST(ControlCommand, EveryCommandWithItsNodeAndValue) {
  const Accepted table[] = {
      {"link down 0", {Action::link_down, 0, 0}},
      {"link up 7", {Action::link_up, 7, 0}},
      {"restart 3", {Action::restart, 3, 0}},
      {"board-error -4 0", {Action::board_error, 0, -4}},
      {"board-error -5 1", {Action::board_error, 1, -5}},
      {"board-error -10 2", {Action::board_error, 2, -10}},
      {"board-error -11 0", {Action::board_error, 0, -11}},
      {"board-error none 0", {Action::board_error, 0, 0}},
      {"not-ready on 0", {Action::not_ready, 0, 0}},
      {"not-ready off 0", {Action::ready, 0, 0}},
      {"requests hold 0", {Action::hold_requests, 0, 0}},
      {"requests release 0", {Action::release_requests, 0, 0}},
      {"requests delay 200 0", {Action::delay_requests, 0, 200}},
      {"requests delay 0 0", {Action::delay_requests, 0, 0}},
      {"requests delay 600000 0", {Action::delay_requests, 0, 600000}},
      {"requests fail 3 0", {Action::fail_requests, 0, 3}},
      {"requests fail -1 5", {Action::fail_requests, 5, -1}},
      {"requests fail 32767 0", {Action::fail_requests, 0, 32767}},
      {"requests fail -32768 0", {Action::fail_requests, 0, -32768}},
      {"  link\tdown   0  ", {Action::link_down, 0, 0}},
      {"link down 0\r", {Action::link_down, 0, 0}},
  };
  for (const Accepted& a : table) {
    const Parsed p = parse(a.line);
    // Must stop the test on a refused line, since the next check dereferences the command; the
    // parser's reason is printed with it.
    ASSERT_TRUE(p.command.has_value()) << a.line << ": " << p.error;
    EXPECT_EQ(*p.command, a.command) << a.line;
  }
}

struct Refused {
  // A std::string rather than a pointer, because the last row is put together at run time.
  std::string line;
  const char* error;
};

// The shape of a line is judged before its values: "requests hold 200 0" has a number too many and
// gets the usage text. Words are case-sensitive, and numbers are plain decimal, so +0, 0x1, 2e2
// and 3x are refused. A number of twenty digits is refused as out of range and does not wrap into
// it. The last row has 11 + 250 = 261 characters; without its blanks it would be a good command,
// so the length is judged on the line as it came.
TEST(ControlCommand, MalformedLinesAreRefusedWithTheReason) {
  const Refused table[] = {
      {"", "empty line"},
      {"   ", "empty line"},
      {"reboot 0", "unknown command reboot"},
      {"LINK down 0", "unknown command LINK"},
      {"link 0", "usage: link down|up NODE"},
      {"link sideways 0", "usage: link down|up NODE"},
      {"link down", "usage: link down|up NODE"},
      {"link down 0 1", "usage: link down|up NODE"},
      {"link down 8", "bad node 8 (0 to 7)"},
      {"link down -1", "bad node -1 (0 to 7)"},
      {"link down 0x1", "bad node 0x1 (0 to 7)"},
      {"link down +0", "bad node +0 (0 to 7)"},
      {"link down node", "bad node node (0 to 7)"},
      {"restart", "usage: restart NODE"},
      {"restart 0 0", "usage: restart NODE"},
      {"board-error 0", "usage: board-error -4|-5|-10|-11|none NODE"},
      {"board-error -6 0", "bad board error -6 (-4, -5, -10, -11, none)"},
      {"board-error 4 0", "bad board error 4 (-4, -5, -10, -11, none)"},
      {"board-error None 0", "bad board error None (-4, -5, -10, -11, none)"},
      {"not-ready yes 0", "usage: not-ready on|off NODE"},
      {"requests 0", "usage: requests hold|release|delay MS|fail STATUS NODE"},
      {"requests stop 0", "usage: requests hold|release|delay MS|fail STATUS NODE"},
      {"requests hold 200 0", "usage: requests hold|release|delay MS|fail STATUS NODE"},
      {"requests delay 200", "usage: requests hold|release|delay MS|fail STATUS NODE"},
      {"requests fail 3", "usage: requests hold|release|delay MS|fail STATUS NODE"},
      {"requests delay -5 0", "bad delay -5 (0 to 600000 ms)"},
      {"requests delay 600001 0", "bad delay 600001 (0 to 600000 ms)"},
      {"requests delay 2e2 0", "bad delay 2e2 (0 to 600000 ms)"},
      {"requests delay 99999999999999999999 0", "bad delay 99999999999999999999 (0 to 600000 ms)"},
      {"requests fail 0 0", "bad status 0 (-32768 to 32767, not 0)"},
      {"requests fail 32768 0", "bad status 32768 (-32768 to 32767, not 0)"},
      {"requests fail 3x 0", "bad status 3x (-32768 to 32767, not 0)"},
      {"link down 0" + std::string(250, ' '), "line longer than 256 characters"},
  };
  for (const Refused& r : table) {
    const Parsed p = parse(r.line);
    EXPECT_FALSE(p.command.has_value()) << r.line;
    // The text is compared whole, so a change to the wording, the quoted word or the range it
    // prints has to be made in this table too.
    EXPECT_EQ(p.error, r.error) << r.line;
  }
}

}  // namespace
}  // namespace kelvo::sim::control
