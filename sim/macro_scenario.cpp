// The scenario kinds of custom macro variables.
#include <cmath>

#include "sim/macro_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// A custom macro variable: `number`, and `value` (a number) or `vacant = true`; from 1000 on
// kept with `decimals` places (default 3).
void read_macro(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "value", "vacant", "decimals"});
  const uint16_t path = check.path_of(m, t);
  const auto n = static_cast<int32_t>(check.integer(t, "number", 1, system_store_last));
  const auto places = static_cast<int16_t>(check.optional_integer(t, "decimals", 0, 9).value_or(3));
  const toml::node* value = t.get("value");
  const toml::node* vacant = t.get("vacant");
  if ((value == nullptr) == (vacant == nullptr)) check.fail(t, "give one of value or vacant");
  std::optional<double> v;
  if (value != nullptr) {
    v = value->value<double>();
    if (!v || !std::isfinite(*v)) check.fail(*value, "value must be a number");
  } else if (vacant->value_exact<bool>() != std::optional<bool>(true)) {
    check.fail(*vacant, "vacant must be true");
  }
  if (!set_macro_variable(m.image, path, n, v, places))
    check.fail(t, "macro variable " + std::to_string(n) + " does not fit this CNC");
}

}  // namespace

std::span<const Kind> macro_kinds() {
  static constexpr Kind kinds[] = {
      {"macro", read_macro},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
