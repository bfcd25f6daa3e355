// Deleting, renaming and selecting the CNC's programs: each a single numbered request that the
// CNC carries out itself, sent under the request lock of the current path. The exports
// (cnc_delall, cnc_delete, cnc_deleteo8, cnc_delrange, cnc_renameprog, cnc_search, cnc_searcho8,
// cnc_rewind) are thin rows over these; the folder calls, the typed download and the copy call
// the 32-bit forms directly, inside their own frame.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// Deletes one program by its 32-bit number: option and link checks, then request 12 with the
// number as a u16 in the 4-digit mode (5 and nothing sent for a number outside 0 to 65535,
// which cut to 16 bits would name another program) and as a u32 in the 8-digit mode. 6 without
// the option; -6 when this thread holds the request lock; else the CNC's status.
int16_t delete_program(uint16_t handle, int32_t number);

// Renames a program (request 234): entry checks; -1 when this thread holds the request lock;
// the CNC's status, with its detail word as the connection's detail number, or 2 (detail 0)
// for a refusal without a detail word.
int16_t rename_program(uint16_t handle, int32_t old_number, int32_t new_number);

// Selects a program as the main program (request 10, forms 1, 2 and 3 in turn until one is
// accepted): 5 for a number out of range (negative, or above 32767 in the 4-digit mode); -1 and
// nothing sent while the CNC reports that it cannot select a program (table 139 byte 0 bit 4);
// entry checks; -6 when this thread holds the request lock; else the status of the last form.
int16_t select_main_program(uint16_t handle, int32_t number);

}  // namespace kelvo::programs
