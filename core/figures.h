// Axis figures: how many significant figures and decimal places the values of each axis carry,
// and in which unit, from the increment-system and unit parameters of the current path and of
// each axis.
#pragma once

#include <cstdint>

namespace kelvo::core {

// The axes an axis_unit_record holds; per-axis loops never run past them.
inline constexpr uint16_t figure_axes = 8;

// The unit parameters of the current path, gathered on every call. Increment codes are 0 to 3
// and give 2 to 5 decimal places.
struct axis_unit_record {
  uint16_t axis_slots;     // maximum axes of the system information, at most figure_axes
  uint16_t unit_axes;      // parameter 1010 when 9930 bit 5 is set, else the axis slots
  uint8_t unit_axes_flag;  // parameter 8003 bit 0 when 9930 bit 5 is set, else 0
  uint8_t path_code;       // increment code of the path
  uint8_t axis_codes[figure_axes];
  uint8_t reserved[2];
  uint32_t axis_flags[figure_axes];  // parameter 1006 bit 0 of the axis
  uint32_t flag_a;                   // parameter 0 bit 2
  uint32_t flag_b;                   // parameter 1001 bit 0
  uint32_t flag_c;                   // parameter 3104 bit 0
  uint32_t flag_d;                   // machine type " T" and parameter 9940 bit 3
};
static_assert(sizeof(axis_unit_record) == 64);

// The record of the current path: the parameter location cache of the connection's node and
// path, the system information record, and the parameters behind the cached locations (read
// afresh; a parameter that does not exist reads as 0).
axis_unit_record read_axis_unit_record();

// Decimal places of an increment code.
constexpr int16_t places_of_code(uint8_t code) { return static_cast<int16_t>(2 + code); }

// Figures and places of a data type from a record: 0, or 4 for a data type other than 0 to 4
// (nothing written then). For data types 0 and 3 places_a and places_b are arrays filled for
// the record's axis slots; for 1, 2 and 4 single words.
int16_t figures_of(const axis_unit_record& record, int16_t data_type, int16_t* figures,
                   int16_t* places_a, int16_t* places_b);
// Units of a kind from a record (0 or 1 as the flags say, 2 for an axis whose axis flag is set):
// 0, or 4 for a kind other than 0 to 2 (nothing written then). Kind 0 writes single words, kinds
// 1 and 2 arrays filled for the record's axis slots.
int16_t unit_flags_of(const axis_unit_record& record, int16_t kind, int16_t* unit_a,
                      int16_t* unit_b);

// The same on the current path's record, read only for a valid data type or kind.
int16_t compute_figures(uint16_t handle, int16_t data_type, int16_t* figures, int16_t* places_a,
                        int16_t* places_b);
int16_t compute_unit_flags(uint16_t handle, int16_t kind, int16_t* unit_a, int16_t* unit_b);
// The worker of cnc_getfigure and of the position readers.
int16_t get_figures(uint16_t handle, int16_t data_type, int16_t* figures, int16_t* places_a,
                    int16_t* places_b);

}  // namespace kelvo::core
