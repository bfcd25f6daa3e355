// What the fixture offsets as NC text read of a simulated CNC beyond the fixture offsets
// themselves (sim/macro_data.h) and the modal G90/G91 code (sim/program_state_data.h):
// parameter 100, whose bit 3 makes the CNC's text lines end with LF alone.
#pragma once

namespace kelvo::sim {

struct Machine;

// The presets: parameter 100 on path 1 of the loader machine (bit 3 set) and of the two-path
// lathe (clear).
void add_offset_text_data(Machine& machine);

}  // namespace kelvo::sim
