// The program copy: a program of the CNC's program memory downloaded again under a new number.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// Copies program `source` to `destination` (0 names the program the CNC keeps as 10000 or
// 100000000). Runs inside an exported call's frame after the entry checks. 0; 7 when the source
// is protected; 5 with a detail number; the codes of the typed download.
int16_t copy_program(int32_t source, int32_t destination);

}  // namespace kelvo::programs
