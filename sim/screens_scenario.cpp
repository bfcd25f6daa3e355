// The scenario kind of the screens: a path's display mode and the CNC's language.
#include <cstdint>

#include "sim/presets.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// [[node.screens]]: `display_mode` (0 to 255, of `path`) and `language` (0 to 255, the CNC's).
void read_screens(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "display_mode", "language"});
  const uint16_t path = check.path_of(m, t);
  if (auto mode = check.optional_integer(t, "display_mode", 0, 0xff))
    m.screens.display_modes[path] = static_cast<uint8_t>(*mode);
  if (auto language = check.optional_integer(t, "language", 0, 0xff))
    m.screens.language = static_cast<uint8_t>(*language);
}

}  // namespace

std::span<const Kind> screens_kinds() {
  static constexpr Kind kinds[] = {{"screens", read_screens}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
