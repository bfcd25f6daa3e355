// Program names of the program folder calls: "MDI" or the letter O and the program number in
// decimal. The CNC keeps one flat program store, so a name with a folder path names no program.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// -1 for "MDI", the digits' value for "O" and decimal digits only ("O" alone gives 0), else 0.
// A null name gives 0.
int32_t program_name_to_number(const char* name);

// The number of a name that names a stored program for a delete, rename or copy: "MDI" (-1),
// or O and 1 to 8 digits whose value lies in the program range of the current mode (up to
// 99999999 in 8-digit mode, else 9999). False for any other name, which must not reach the CNC
// as program 0.
bool stored_program_number(const char* name, int32_t& number);

}  // namespace kelvo::programs
