// The scenario kinds of the interference check sets of a two-path machine.
#include "sim/interference_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// Set n replaces set n; the sets between the last and a new one are zeros.
void read_interference(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "set", "values"});
  const uint16_t path = check.path_of(m, t);
  const uint32_t per_set = interference_values_per_set(m.image.path(path).info());
  if (per_set == 0) check.fail(t, "this CNC keeps no interference data (a TT or MM machine does)");
  const auto set = static_cast<size_t>(check.integer(t, "set", 1, 0xffff / (4 * per_set)));
  const toml::node* v = t.get("values");
  if (v == nullptr) check.fail(t, "values missing");
  const std::vector<int64_t> values = check.integers(*v, "values", INT32_MIN, INT32_MAX);
  if (values.empty() || values.size() > per_set)
    check.fail(*v, "give 1 to " + std::to_string(per_set) + " values, those of one set");
  std::vector<std::vector<int32_t>>& sets = m.path(path).interference.sets;
  if (sets.size() < set) sets.resize(set);
  sets[set - 1].assign(values.begin(), values.end());
}

}  // namespace

std::span<const Kind> interference_kinds() {
  static constexpr Kind kinds[] = {
      {"interference", read_interference},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
