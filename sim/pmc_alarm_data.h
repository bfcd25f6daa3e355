// The PMC's alarm status bytes and its type on a simulated CNC: what the presets carry (the mill
// an OTHERS-type PMC with three alarms set, the lathe the older type-1 PMC with its battery
// alarm, the other machines a PMC without alarms) and what a scenario lays over them (kind
// pmc_alarms).
//
//   sim::PathData& d = machine.path(1);
//   sim::set_pmc_series(d, "QA01");              // type 1: R540 to R549 and K18
//   sim::give_alarm_areas(d, true);
//   d.pmc_bytes.push_back({'R', 546, {0x81}});
#pragma once

#include <cstdint>
#include <string>

#include "sim/presets.h"

namespace kelvo::sim {

// The PMC type (1 to 18) of a series code, 0 for a code of no type.
uint16_t pmc_type_of(const std::string& series);

// Lays the four characters of `series` at the start of the path's table 143 (laid last, over the
// preset's table).
void set_pmc_series(PathData& d, const std::string& series);

// Gives the path's PMC the areas its status bytes need: K0 to K19 for the older type; for the
// others R0 to R9199, or R0 to R9099 (no R9118) when `with_alone` is false. An existing R area
// from 0 is extended or cut; other areas stay.
void give_alarm_areas(PathData& d, bool older, bool with_alone = true);

// The presets' alarms (see above) on every path with a PMC of its own.
void add_pmc_alarm_data(Machine& m);

}  // namespace kelvo::sim
