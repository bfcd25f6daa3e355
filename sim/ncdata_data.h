// The parameters and diagnosis data of kelvo-sim's machines: on every path of an image, the
// parameters an application typically looks at (axis names, stroke limits, rapid traverse
// rates, servo gains, spindle speeds, part counters, a few settings, the option byte 9968 that
// opens the optional calls) and diagnosis data (position errors, motor temperatures, a status
// bit), laid out with the parameter and diagnosis builders after the path's machine kind.
//
//   auto cnc = sim::CncImage::lathe();
//   sim::add_ncdata_data(cnc);
#pragma once

#include "sim/cnc_image.h"

namespace kelvo::sim {

void add_ncdata_data(CncImage& cnc);

}  // namespace kelvo::sim
