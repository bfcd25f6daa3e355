// Conversions of CNC data: the CNC's binary floating-point numbers to and from scaled decimals,
// and the CNC's two-byte character codes to Shift-JIS.
//
// CNC float: a signed 32-bit mantissa m and a binary exponent e, the value m x 2^-e. In CNC
// memory and in the macro records the exponent is one byte; while working it is kept wider, so
// that no step can wrap it, and a result whose exponent does not fit a byte is refused (5).
//
// Scaled decimal: a signed 32-bit value v and a count of decimal places p, the number v x 10^-p.
#pragma once

#include <cstdint>

#include "core/directory.h"

namespace kelvo::core {

// ----- Powers of ten -----

inline constexpr uint32_t powers_of_ten[10] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};

// ----- Float primitives -----

// A CNC float while it is being worked on. Normalised: the mantissa shifted left as far as it
// goes without changing its sign (0x40000000..0x7fffffff, or 0x80000000..0xbfffffff as bits);
// zero is {0, 0}.
struct nc_float {
  int32_t mantissa;
  int32_t exponent;
  bool operator==(const nc_float&) const = default;
};

nc_float nc_float_normalize(nc_float f);
// a x b, normalised; the product of mantissas that are not normalised is kept too.
nc_float nc_float_multiply(nc_float a, nc_float b);
// a / b; a zero divisor leaves the dividend unchanged.
nc_float nc_float_divide(nc_float a, nc_float b);
// The integer as a normalised float.
nc_float nc_float_from_int(int32_t value);

// The exponent range of a CNC float in memory (one signed byte).
inline constexpr int32_t nc_exponent_min = -128;
inline constexpr int32_t nc_exponent_max = 127;

// ----- Floats and scaled decimals -----

// The normalised CNC float of value x 10^-places: 0 with the mantissa and the exponent byte, or 5
// when the exponent of the result does not fit a byte (both outputs are left as they were).
int16_t decimal_to_nc_float(int32_t value, int16_t places, int32_t& mantissa, int8_t& exponent);

// The scaled decimal of mantissa x 2^-exponent with nine digits: values of 1 and more carry
// eight significant digits and a zero, smaller ones seven and two zeros (1.0 gives
// (100000000, 8), 0.5 gives (500000000, 9)); zero gives (0, 7). 0, or 5 for an exponent outside
// -128..127 (the outputs are then left as they were).
int16_t nc_float_to_decimal(int32_t mantissa, int16_t exponent, int32_t& value, int16_t& places);

// The scaled decimal of d rounded to `digits` significant digits (clamped to 1..9), the value
// filled up to nine digits with zeros: 1.5 with 9 digits gives (150000000, 8); zero gives
// (0, 9). 0, or 5 for a NaN or an infinity (the outputs are then left as they were).
int16_t double_to_scaled_decimal(double d, int32_t digits, int32_t& value, int16_t& places);

// ----- Character codes -----

// The Shift-JIS code (lead byte high) of a JIS X 0208 code (row byte high).
uint16_t jis_to_sjis(uint16_t jis);

// Directory tables 74 and 75 hold the JIS codes of two ranges of CNC codes.
inline constexpr uint16_t jis_table_a = 74;
inline constexpr uint16_t jis_table_b = 75;

// The entries of tables 74 and 75, looked up on first need so that a text without codes from
// their ranges reads no directory entry. A table the directory does not reach is taken as
// empty.
struct sjis_tables {
  bool loaded = false;
  table_directory_entry a{};  // table 74
  table_directory_entry b{};  // table 75
};

// The Shift-JIS code of a CNC character code (the first byte 0x01..0x1f, then the second byte).
// Codes of the table ranges are looked up in tables 74 and 75 of the current path; a code whose
// word lies beyond its table's size, like every code no range covers and every odd code, is
// taken as a JIS code itself.
uint16_t nc_code_to_sjis(uint16_t code, sjis_tables& tables);
uint16_t nc_code_to_sjis(uint16_t code);
// The JIS code of a CNC character code as the message texts convert it: the ranges of
// nc_code_to_sjis except the last one (7472 to 7490), whose codes pass unchanged.
uint16_t nc_code_to_jis(uint16_t code, sjis_tables& tables);

// The worker of cnc_ftosjis: the CNC text `source` into Shift-JIS text in `destination`. A byte
// from 0x01 to 0x1f and the byte after it form a two-byte code; the text ends at its first zero
// byte, also when that byte follows a lead byte (which is dropped). The destination needs room
// for as many bytes as the source up to and including its first zero byte; no more are ever
// written. 0, the code of the entry check, or the link code after the call.
int16_t nc_text_to_sjis(uint16_t handle, const char* source, char* destination);

}  // namespace kelvo::core
