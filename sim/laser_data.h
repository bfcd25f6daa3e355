// The data of a laser CNC (machine type " L"): the processing-condition tables 274 to 277 with
// real-looking rows, the offset and discharge alarm histories and the management times.
//
//   auto cnc = sim::CncImage::mill();
//   cnc.path(1).info().machine_type = sim::two_chars(" L");
//   sim::lay_laser_conditions(cnc, 1);
//   sim::Machine m = sim::make_machine(sim::Preset::laser);  // calls add_laser_data
#pragma once

#include <cstdint>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"

namespace kelvo::sim {

struct Machine;

// Tables 274 to 277 of `path`, every row filled.
void lay_laser_conditions(CncImage& cnc, uint16_t path);
// The value the laid tables hold in field `index` (counted over the row's fields) of row `row`.
int32_t laser_condition_value(const laser::ConditionTable& t, uint16_t row, uint32_t index);

// The histories the CNC keeps (the first `offsets` of the offset history, `alarms` of the
// discharge alarm history, both cut to what the history holds), the block it lays them in on
// request and the management times of table 428.
void lay_laser_histories(CncImage& cnc, uint16_t path, uint16_t offsets, uint16_t alarms);

// The laser preset's parameters and tables (nothing on other presets).
void add_laser_data(Machine& m);

}  // namespace kelvo::sim
