// The cutting-condition sets of a simulated CNC: the parameters the two selection functions
// read (tables 476 and 477 enable them), the machine parameters the derived sets come from, and
// the selection parameters 13634 and 13680 that request 698 applies
// (sim/interference_handlers.h).
#pragma once

namespace kelvo::sim {

struct Machine;
// The presets' cutting conditions on every main path: both functions enabled, two stored sets
// each, and the machine parameters of the derived sets.
void add_cutting_condition_data(Machine& machine);

}  // namespace kelvo::sim
