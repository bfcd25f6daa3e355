// The scenario kind of a laser CNC's settings held in parameters: the value of one of them.
#include <cstdint>
#include <string>

#include "sim/cnc_layout.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// [[node.laser_setting]]: the value of a parameter of the laser settings range that the path
// declares (the laser preset's); its data type stays as declared and bounds the value.
void read_laser_setting(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "parameter", "value"});
  const uint16_t path = check.path_of(m, t);
  const auto number = static_cast<uint16_t>(check.integer(
      t, "parameter", laser_settings::first_parameter, laser_settings::last_parameter));
  ParamSpec* p = m.path(path).param(number);
  if (p == nullptr)
    check.fail(t, "this CNC keeps no parameter " + std::to_string(number) +
                      " (the laser preset keeps the laser settings)");
  int64_t low = 0;
  int64_t high = 0xff;  // bit and byte parameters
  if (p->type == type_word) {
    low = INT16_MIN;
    high = INT16_MAX;
  } else if (p->type == type_long) {
    low = INT32_MIN;
    high = INT32_MAX;
  }
  const auto value = static_cast<int32_t>(check.integer(t, "value", low, high));
  if (p->values.empty())
    p->values.push_back(value);
  else
    p->values[0] = value;
}

}  // namespace

std::span<const Kind> laser_settings_kinds() {
  static constexpr Kind kinds[] = {{"laser_setting", read_laser_setting}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
