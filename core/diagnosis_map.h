// Diagnosis-data locator: diagnosis numbers are kept like parameters (index tables and value areas,
// core/parameters.h) under one of two number maps, the machining-center map for machine type " M"
// and the lathe map for every other type. Values are decoded into diagnosis records; a few spindle
// words are scaled by spindle parameters on the way out.
#pragma once

#include <cstdint>

#include "core/parameters.h"

namespace kelvo::core {

// Attribute bits of a diagnosis entry besides the data type and attr_per_axis.
inline constexpr uint16_t diag_attr_single_bit = 0x0008;  // type 0: one bit of the byte
inline constexpr uint16_t diag_attr_bit_shift = 8;        // bits 8-10: the bit number

// Record type codes of diagnosis records.
inline constexpr uint8_t diag_type_byte = 0;   // entry type 1
inline constexpr uint8_t diag_type_word = 1;   // entry type 2
inline constexpr uint8_t diag_type_long = 2;   // entry type 3
inline constexpr uint8_t diag_type_flags = 3;  // entry type 0
inline constexpr uint8_t diag_type_bit = 4;    // single-bit datum, value 0 or 1

// The two maps: 0 and the area, or -1 when the number has none.
int16_t locate_diag_area_m(uint16_t number, param_area& area);
int16_t locate_diag_area_t(uint16_t number, param_area& area);
// The map of the current path's machine type.
int16_t locate_diag_area(uint16_t number, param_area& area);

// One diagnosis record into `buffer`, whose room is `length`: 0, 3 (no such number), 4 (axis not
// allowed) or 2 (too short); on 0 `length` is the room left. Nothing is written on failure.
int16_t read_diag_to_record(uint16_t number, int16_t axis, void* buffer, int32_t& length);
// The range form: data with one value also accept axis -1, the room needed is rounded up to 4 bytes
// and all-axes records span the maximum number of axes; on 0 `buffer` and `length` move past the
// record and its padding (left as it was).
int16_t read_diag_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                    int32_t& length);
// The checked single read: the link check at entry (its code), 2 for a length of 4 or less,
// read_diag_to_record with every code but 0, 2 and 3 answered 4, and the link check at exit. `used`
// (when given) receives the bytes the record took.
int16_t read_diag(uint16_t number, int16_t axis, void* buffer, int32_t length,
                  int32_t* used = nullptr);

// The memory space and address of the datum's first value; both 0 when it does not exist.
void locate_diag_item(uint16_t number, uint16_t& space, uint32_t& address);

// Scaling of the spindle words 410-413 and 440-443; other numbers pass unchanged. A spindle state
// or parameter that cannot be read leaves the raw value. Computed in 64 bits; a result beyond 16
// bits saturates at 0xffff.
uint16_t scale_spindle_diag(uint16_t number, uint16_t raw);

}  // namespace kelvo::core
