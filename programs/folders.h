// The program folder calls: programs named by text ("MDI", or "O" and the number) run through
// the number-based workers of the directory, edit and line calls. This header gives the folder
// listing of cnc_rdpdf_alldir to the tests with the directory readers it is built on.
#pragma once

#include <cstdint>
#include <functional>

#include "kelvo32.h"
#include "programs/directory.h"

namespace kelvo::programs {

// The directory readers the listing asks, as read_dir3_records and read_dir_time_records.
struct folder_readers {
  std::function<int16_t(int16_t type, int32_t& first, int16_t& count, kv_prog_dir3* records)>
      records = read_dir3_records;
  std::function<int16_t(int32_t& first, int16_t& count, kv_prog_dir_time* records)> times =
      read_dir_time_records;
};

// Programs per directory read of the listing.
inline constexpr int16_t folder_batch = 10;

// The folder listing from the request's first-th program (program 0 is never listed): `entries`
// in: wanted (the room of `list`), out: written. 0; 3 for a negative index or one beyond the
// programs; 2 for a negative count; else the readers' codes. Only the entries wanted are
// written, and both walks move strictly upward through the program numbers, so a directory
// that answers the same number again cannot hold the call.
int16_t list_folder(const kv_folder_request& request, int16_t& entries, kv_folder_entry* list,
                    const folder_readers& readers = {});

}  // namespace kelvo::programs
