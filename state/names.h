// Axis and spindle names as a position display labels them: the name letter of each axis from
// its parameters (with defaults, and other letters on turning machines for some display kinds),
// a path digit as suffix on CNCs of more than one path, and "S" with a digit for each spindle.
#pragma once

#include <cstdint>

#include "kelvo32.h"

namespace kelvo::state {

// Display kinds of an axis name: 0 plain; 1 absolute and distance to go, 2 machine and 3
// relative entries of a position display.
inline constexpr int16_t all_name_kinds = -1;

// 4-byte entries (name, suffix, 0, 0) of every axis slot for one kind (0 to 3), or 16 bytes per
// axis slot with the four kinds in order (-1), into `out` of `room` bytes: 0 with `room` set to
// the bytes written; 2 when the room is too small for the CNC's axis slots; 4 for another kind.
// Entries are built for the axis slots the caches hold (held_axes).
int16_t read_names_by_kind(int16_t kind, int16_t& room, uint8_t* out);

// The worker of cnc_rdaxisname, also used by other readers: name and suffix of the controlled
// axes, `count` in and out.
int16_t read_axis_names(uint16_t handle, int16_t* count, kv_axis_name* names);
// The worker of cnc_rdspdlname: 4 bytes per spindle, `count` in and out.
int16_t read_spindle_names(uint16_t handle, int16_t* count, kv_name_entry* names);

// The letter shown for an axis index and its name parameter.
char default_axis_name(uint32_t index, uint8_t letter);
// The suffix shown for an axis whose suffix parameter holds `suffix`.
char path_suffix(uint8_t suffix);

}  // namespace kelvo::state
