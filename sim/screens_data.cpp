#include "sim/screens_data.h"

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void set_cnc_language(CncImage& cnc, uint8_t language) {
  cnc.poke8(CncImage::table_space, cnc.system_area() + screens::language, language);
}

// The language is written into the system area by install_screen_handlers, from the machine's
// declaration, so that a scenario may still change it.
void add_screen_data(Machine& m) {
  const bool lathe = m.kind == Preset::lathe || m.kind == Preset::two_path;
  for (const auto& [p, d] : m.paths) m.screens.display_modes[p] = lathe ? 1 : 0;
  m.screens.language = m.kind == Preset::punch ? 1 : 0;  // the punch press speaks Japanese
}

}  // namespace kelvo::sim
