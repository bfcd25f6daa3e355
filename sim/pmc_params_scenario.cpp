// The scenario kind of the PMC parameter text: what lets it be read and written, and its
// line numbers.
#include <optional>

#include "sim/cnc_layout.h"
#include "sim/pmc_params_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// [[node.pmc_params]]: read_state and write_state (bytes 0 and 4 of the path's table 29; 3 and 1
// let the text be read and written), write_enabled (bit 0 of parameter 8900) and long_numbers
// (bit 1 of system-area byte 2622, for the whole CNC). Keys left out keep the preset's.
void read_pmc_params(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "read_state", "write_state", "write_enabled", "long_numbers"});
  const uint16_t path = check.path_of(m, t);
  PathData& d = m.path(path);
  if (const std::optional<int64_t> v = check.optional_integer(t, "read_state", 0, 0xff))
    d.tables.push_back({.table = pmc_params::state_table,
                        .offset = pmc_params::read_state,
                        .bytes = {static_cast<uint8_t>(*v)}});
  if (const std::optional<int64_t> v = check.optional_integer(t, "write_state", 0, 0xff))
    d.tables.push_back({.table = pmc_params::state_table,
                        .offset = pmc_params::write_state,
                        .bytes = {static_cast<uint8_t>(*v)}});
  if (const std::optional<bool> on = check.optional_bool(t, "write_enabled"))
    d.set_param(pmc_param_write_switch(*on));
  if (const std::optional<bool> on = check.optional_bool(t, "long_numbers"))
    d.builders.push_back([on = *on](CncImage& cnc, uint16_t, const PathData&) {
      lay_long_pmc_param_numbers(cnc, on);
    });
}

}  // namespace

std::span<const Kind> pmc_params_kinds() {
  static constexpr Kind kinds[] = {{"pmc_params", read_pmc_params}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
