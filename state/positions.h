// Axis positions: the per-axis array reader, the doubling or halving of axis values by the PMC
// signal F296, the inch/metric conversion of machine positions, and the position readers that
// other machine-state readers build on. Everything works on the calling thread's current
// connection.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "kelvo32.h"

namespace kelvo::state {

// Data kinds of the scaling: machine positions, and every other value.
inline constexpr int16_t kind_machine = 2;
inline constexpr int16_t kind_position = 0;

// Reads one axis (1 to the controlled axes) or all (-1, the controlled axes in order) of a
// position table into `values`, whose room is `remaining` bytes: 0 and the bytes written; 2
// when the room is too small (checked first) or the axes reach beyond the held_axes the
// library holds; 4 for another axis.
int16_t read_axis_longs(int16_t axis, int32_t remaining, const core::table_directory_entry& table,
                        void* values, uint32_t& written);

// A value doubled (milling) or halved away from zero (turning) when F296, parameters 9906, 3194
// and 1006 say so for the data kind and the 0-based axis index; unchanged otherwise, also for
// an index the parameter caches do not hold. `handle` is the caller's, for the PMC read.
int32_t scale_axis_value(int32_t value, int16_t kind, uint16_t handle, uint16_t index);
// scale_axis_value on one value (axis n: index n - 1) or the controlled axes' values (axis -1).
void scale_axis_values(int16_t kind, uint16_t handle, int16_t axis, void* values);
bool axis_needs_scaling(uint16_t handle, uint16_t machine, int16_t kind, uint16_t index);
inline int32_t halve_away_from_zero(int32_t v) { return v <= 0 ? v >> 1 : v - (v >> 1); }

// Inch/metric conversion of machine positions: 0 none, 1 x 254 / 100, 2 x 100 / 254.
enum inch_metric : uint16_t { no_conversion = 0, inch_to_metric = 1, metric_to_inch = 2 };
uint16_t inch_metric_mode();
// One value of the 1-based axis, unless the axis is excluded by parameter 1006 bit 0.
int32_t convert_inch_metric(int32_t value, int16_t axis, uint16_t mode);
// The rounding step: the quotient corrected by the remainder against half the divisor (a
// remainder of exactly minus half stays).
int64_t round_quotient(int64_t quotient, int64_t remainder, int64_t divisor);

// Halves (toward minus infinity) the distance values of one axis or the controlled axes (-1)
// unless the axis's parameter 1006 has bit 3 set and bit 0 clear.
void halve_distance_values(int16_t axis, void* values);

// Position readers of the dynamic-data and axis-data readers: `length` counts the record's
// bytes, head included; the axis argument goes to record offset 2 on success.
int16_t read_absolute_position2(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r);
int16_t read_machine_position(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r);
int16_t read_relative_position2(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r);
int16_t read_distance_to_go(uint16_t handle, int16_t axis, int16_t length, kv_axis_values* r);

}  // namespace kelvo::state
