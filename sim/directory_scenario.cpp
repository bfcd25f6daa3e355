// The scenario kind of a program's modification time, which the directory reads from the
// program time table.
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// The time of a program the path holds (declared by the machine or by a `program` entry).
void read_program_time(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "year", "month", "day", "hour", "minute"});
  const uint16_t path = check.path_of(m, t);
  const auto number = static_cast<uint32_t>(check.integer(t, "number", 1, 99999999));
  ProgramTime time;
  time.year = static_cast<uint16_t>(check.integer(t, "year", 0, 4095));
  time.month = static_cast<uint8_t>(check.integer(t, "month", 1, 12));
  time.day = static_cast<uint8_t>(check.integer(t, "day", 1, 31));
  time.hour = static_cast<uint8_t>(check.optional_integer(t, "hour", 0, 23).value_or(0));
  time.minute = static_cast<uint8_t>(check.optional_integer(t, "minute", 0, 59).value_or(0));
  for (ProgramSpec& p : m.path(path).programs) {
    if (p.number != number) continue;
    p.modified = time;
    return;
  }
  check.fail(t, "no program " + std::to_string(number) + " on path " + std::to_string(path));
}

}  // namespace

std::span<const Kind> directory_kinds() {
  static constexpr Kind kinds[] = {
      {"program_time", read_program_time},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
