// The program directory: which programs the CNC holds, read straight from its program tables and
// program memory through the window (no request). The text directory walks the number table
// under the path's program-directory lock; the record readers take no lock and check, before
// and after reading an entry, that its slot still holds the program, listing again from the
// start when it does not.
#pragma once

#include <cstdint>

#include "kelvo32.h"

namespace kelvo::programs {

// Settings of the directory readers (process-wide).
struct directory_settings {
  // Listings a record reader starts again when the directory changes under it before it gives
  // up with -1: a directory changing at every check would otherwise hold the call for ever.
  uint32_t restart_limit = 100;
};
directory_settings& directory_config();
void reset_directory_config();  // the defaults again (tests)

// The readers behind cnc_rdprogdir3 and cnc_rdprgdirtime, without the call frame and its entry
// checks, for the calls that build on them. `first` in: the lowest number wanted, out: the
// number of the first record written; `count` in: records wanted (the room of `records`), out:
// records written. Results as the exports' after the entry checks: 0, 2, 3, 4 (type), 5 (a
// program's chunk chain runs in a cycle), -1 (the directory kept changing).
int16_t read_dir3_records(int16_t type, int32_t& first, int16_t& count, kv_prog_dir3* records);
int16_t read_dir_time_records(int32_t& first, int16_t& count, kv_prog_dir_time* records);

}  // namespace kelvo::programs
