// The parameters and diagnosis data of kelvo-sim's machines: on every path of an image, the
// parameters an application typically looks at (axis names, stroke limits, rapid traverse
// rates, servo gains, spindle speeds, part counters, a few settings, the option byte 9968 that
// opens the optional calls) and diagnosis data (position errors, motor temperatures, a status
// bit), declared on every path of a machine after its kind; what the preset already declares
// stays as it is.
//
//   sim::Machine m = sim::make_machine(sim::Preset::lathe);  // calls it
#pragma once

namespace kelvo::sim {

struct Machine;
void add_param_diag_data(Machine& machine);

}  // namespace kelvo::sim
