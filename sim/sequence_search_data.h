// The CNC data the sequence-number search reads: the block-skip switches (G44, G45 in each
// path's block of PMC numbers), parameter 9932 (bit 6: switches 2 to 9 in use) and table 378
// (bit 7: the CNC searches by itself), on a kelvo-sim machine.
//
//   sim::Machine m = sim::make_machine(sim::Preset::mill);
//   sim::set_skip_switches(m, 1, 0x003);  // switches 1 and 2 on
//   sim::use_more_skip_switches(m, 1);
#pragma once

#include <cstdint>

#include "sim/presets.h"

namespace kelvo::sim {

// Every path's switches off, parameter 9932 absent (bit 6 reads clear), table 378 absent (the
// library searches); the PMC of path 1 holds the G area of each further main path's block.
void add_sequence_search_data(Machine& m);
// Switches 1 to 9 (bit n - 1) of `path`, on the PMC that serves the path.
void set_skip_switches(Machine& m, uint16_t path, uint16_t switches);
// Parameter 9932 bit 6 of `path`: switches 2 to 9 in use.
void use_more_skip_switches(Machine& m, uint16_t path, bool on = true);
// Table 378 of `path` with bit 7 set: the CNC searches sequence numbers itself.
void let_cnc_search(Machine& m, uint16_t path);

}  // namespace kelvo::sim
