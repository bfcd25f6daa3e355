// The scenario kinds of the program directory: a program's modification time, which the
// directory reads from the program time table, and the size of program memory (its directory
// slots and chunks).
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

// Program memory of a path: directory slots (programs it can hold) and 64-byte chunks.
void read_program_memory(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "slots", "chunks"});
  PathData& d = m.path(check.path_of(m, t));
  if (auto slots = check.optional_integer(t, "slots", 1, 1000))
    d.program_slots = static_cast<uint16_t>(*slots);
  if (auto chunks = check.optional_integer(t, "chunks", 1, 16000))
    d.program_chunks = static_cast<uint32_t>(*chunks);
}

}  // namespace

std::span<const Kind> directory_kinds() {
  static constexpr Kind kinds[] = {
      {"program_time", read_program_time},
      {"program_memory", read_program_memory},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
