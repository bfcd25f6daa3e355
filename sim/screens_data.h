// The screens of a simulated CNC: the language code in the system area, and the display modes
// the CNC answers (ScreenDecl, sim/screens_handlers.h), which the presets carry and a scenario
// states (kind screens).
//
//   sim::set_cnc_language(cnc, 3);   // system-area byte 3674
#pragma once

#include <cstdint>

#include "sim/cnc_image.h"
#include "sim/presets.h"

namespace kelvo::sim {

void set_cnc_language(CncImage& cnc, uint8_t language);

// The display modes and the language of the presets: the lathes show mode 1, the others 0; the
// punch press has language 1, the others 0.
void add_screen_data(Machine& m);

}  // namespace kelvo::sim
