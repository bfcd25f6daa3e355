// The laser feedback data sets of table 473 (sim/cnc_layout.h, namespace laser_feedback): eight
// sets of a power calibration, each its nominal power (the head), the duty steps of its row, the
// pulse frequencies of its column and the output measured at each (frequency, duty) point.
//
//   sim::lay_laser_feedback(cnc, 2);  // table 473 on path 2
//   int16_t v = sim::laser_feedback_matrix(3, 1, 2);
#pragma once

#include <cstdint>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// The values laid: the head of set s, its row value c, column value r, matrix value (r, c).
int16_t laser_feedback_head(uint32_t s);
int16_t laser_feedback_row(uint32_t s, uint32_t c);
int16_t laser_feedback_column(uint32_t s, uint32_t r);
int16_t laser_feedback_matrix(uint32_t s, uint32_t r, uint32_t c);

// Table 473 of `path` with the eight sets.
void lay_laser_feedback(CncImage& cnc, uint16_t path);

}  // namespace kelvo::sim
