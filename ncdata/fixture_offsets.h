// Fixture offsets: the range reader and writer behind cnc_rdfixofs and cnc_wrfixofs, which the
// program transfers call too for fixture offsets given as program text.
#pragma once

#include <cstdint>

namespace kelvo::ncdata {

// Numbers first..last (1 to 8) of one axis or of all axes (-1) into a range record of `length`
// bytes: {i16 first, i16 axis, i16 last, i16}, then one i32 per number, or one slot per axis of
// the CNC's maximum. 0, 1, 2, 3, 4, 6, or an error of the macro variable calls.
int16_t read_fixture_offsets(int16_t first, int16_t axis, int16_t last, int16_t length,
                             void* record);
// The same record written through the custom macro variables; with table 480 each value is
// awaited there (-6 when it does not show within 64 reads).
int16_t write_fixture_offsets(int16_t length, const void* record);

}  // namespace kelvo::ncdata
