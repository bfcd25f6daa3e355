// The scenario kind of the program lock places.
#include "sim/program_lock_handlers.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// The path's lock places replace the preset's (laid after them).
void read_program_locks(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "places", "locked"});
  const uint16_t path = check.path_of(m, t);
  ProgramLocks locks;
  locks.places = static_cast<uint8_t>(check.integer(t, "places", 0, 255));
  if (const toml::node* v = t.get("locked")) {
    const std::vector<int64_t> numbers = check.integers(*v, "locked", 0, 99999999);
    if (numbers.size() > locks.places)
      check.fail(*v, "give at most " + std::to_string(locks.places) + " numbers, one a place");
    locks.locked.assign(numbers.begin(), numbers.end());
  }
  m.path(path).builders.push_back([locks](CncImage& image, uint16_t p, const PathData&) {
    set_program_locks(image, p, locks);
  });
}

}  // namespace

std::span<const Kind> program_lock_kinds() {
  static constexpr Kind kinds[] = {
      {"program_locks", read_program_locks},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
