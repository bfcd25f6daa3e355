// The PMC parameter text on a simulated CNC: the switches that let it be read and written
// (table 29 bytes 0 and 4, parameter 8900 bit 0), the system-area bit of long line numbers, and
// what the presets carry: T, C, K and E areas with values beside the preset's D area and
// control groups, the text readable and writable on every path, long numbers on the lathes
// (without the E lines on the two-path lathe, by K906 bit 3).
//
//   sim::lay_pmc_param_switches(cnc, 1, sim::pmc_params::read_allowed, 0);  // read only
//   sim::lay_long_pmc_param_numbers(cnc, true);
#pragma once

#include <cstdint>

#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/presets.h"

namespace kelvo::sim {

// Bytes 0 and 4 of the path's table 29 (the table made when the path lacks it; its other
// bytes, which may be pitch error data, are left as they are).
void lay_pmc_param_switches(CncImage& cnc, uint16_t path, uint8_t read_state, uint8_t write_state);
// Bit 1 of system-area byte 2622: six-digit line numbers on paths 1 to 4.
void lay_long_pmc_param_numbers(CncImage& cnc, bool on);
// Parameter 8900 with bit 0 as `on` (writing the text enabled).
ParamSpec pmc_param_write_switch(bool on);

// The presets' areas the text walks beside the D area: T0-T79, C0-C79, K0-K99, K900-K999 and
// E0-E99, and their first values.
std::vector<PmcArea> preset_param_areas();
std::vector<PmcBytes> preset_param_bytes();

// On every path: the switches open (unless a pitch error table 29 is too short for them) and
// parameter 8900 set; on every path with a PMC of its own:
// the areas above; long numbers on the lathe presets.
void add_pmc_params_data(Machine& m);

}  // namespace kelvo::sim
