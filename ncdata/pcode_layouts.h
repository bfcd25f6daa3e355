// P-code macro variable layouts: where the CNC keeps its P-code macro variables (the classic
// layout of table 297, tables 32 and 33 and the P-code flags area, or the extended layout of a
// block inside table 297), and the range readers and writers over either layout.
#pragma once

#include <cstdint>

#include "kelvo32.h"

namespace kelvo::ncdata {

// -1: no P-code macro function; 0 classic; 1 extended.
int16_t pcode_macro_layout();

// Variables first..last (the last clipped to the end of its range) into 8-byte values from
// `values`, `data_length` bytes of room: 0 with the last number read, 2, 3, 6, -7, or a link
// code. Runs between the link checks.
int16_t read_pcode_macros(int16_t layout, int32_t first, int32_t last, int32_t data_length,
                          uint8_t* values, int32_t& last_read);
// The same written; `last` receives the clipped last number (the extended layout reports it).
int16_t write_pcode_macros(int16_t layout, int32_t first, int32_t& last, int32_t data_length,
                           const uint8_t* values);

// The last number of the range that holds `first`: 0 with it in `end`, else the code a range
// call answers for `first` (3, or the layout's own code).
int16_t pcode_range_end(int16_t layout, int32_t first, int32_t& end);

// The info records of the layout (kv_pmacro_info; kv_pmacro_info2, its 18 bytes).
int16_t read_pcode_macro_info(int16_t layout, kv_pmacro_info* info);
int16_t read_pcode_macro_info2(kv_pmacro_info2* info);

}  // namespace kelvo::ncdata
