/* The records of the program directory calls: exact sizes and field offsets, as C compilers lay
 * them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_prog_dir2) == 60, "kv_prog_dir2 size");
_Static_assert(offsetof(kv_prog_dir2, number) == 0, "kv_prog_dir2.number");
_Static_assert(offsetof(kv_prog_dir2, unused) == 2, "kv_prog_dir2.unused");
_Static_assert(offsetof(kv_prog_dir2, length) == 4, "kv_prog_dir2.length");
_Static_assert(offsetof(kv_prog_dir2, comment) == 8, "kv_prog_dir2.comment");

_Static_assert(sizeof(kv_prog_dir2o8) == 60, "kv_prog_dir2o8 size");
_Static_assert(offsetof(kv_prog_dir2o8, number) == 0, "kv_prog_dir2o8.number");
_Static_assert(offsetof(kv_prog_dir2o8, length) == 4, "kv_prog_dir2o8.length");
_Static_assert(offsetof(kv_prog_dir2o8, comment) == 8, "kv_prog_dir2o8.comment");

_Static_assert(sizeof(kv_prog_date_time) == 12, "kv_prog_date_time size");
_Static_assert(offsetof(kv_prog_date_time, year) == 0, "kv_prog_date_time.year");
_Static_assert(offsetof(kv_prog_date_time, month) == 2, "kv_prog_date_time.month");
_Static_assert(offsetof(kv_prog_date_time, day) == 4, "kv_prog_date_time.day");
_Static_assert(offsetof(kv_prog_date_time, hour) == 6, "kv_prog_date_time.hour");
_Static_assert(offsetof(kv_prog_date_time, minute) == 8, "kv_prog_date_time.minute");
_Static_assert(offsetof(kv_prog_date_time, second) == 10, "kv_prog_date_time.second");

_Static_assert(sizeof(kv_prog_dir3) == 88, "kv_prog_dir3 size");
_Static_assert(offsetof(kv_prog_dir3, number) == 0, "kv_prog_dir3.number");
_Static_assert(offsetof(kv_prog_dir3, length) == 4, "kv_prog_dir3.length");
_Static_assert(offsetof(kv_prog_dir3, reserved) == 8, "kv_prog_dir3.reserved");
_Static_assert(offsetof(kv_prog_dir3, comment) == 12, "kv_prog_dir3.comment");
_Static_assert(offsetof(kv_prog_dir3, modified) == 64, "kv_prog_dir3.modified");
_Static_assert(offsetof(kv_prog_dir3, unknown_time) == 76, "kv_prog_dir3.unknown_time");

_Static_assert(sizeof(kv_prog_dir_time) == 68, "kv_prog_dir_time size");
_Static_assert(offsetof(kv_prog_dir_time, number) == 0, "kv_prog_dir_time.number");
_Static_assert(offsetof(kv_prog_dir_time, comment) == 4, "kv_prog_dir_time.comment");
_Static_assert(offsetof(kv_prog_dir_time, time) == 55, "kv_prog_dir_time.time");

_Static_assert(sizeof(kv_prog_info) == 12, "kv_prog_info size");
_Static_assert(offsetof(kv_prog_info, registered) == 0, "kv_prog_info.registered");
_Static_assert(offsetof(kv_prog_info, free_slots) == 2, "kv_prog_info.free_slots");
_Static_assert(offsetof(kv_prog_info, used) == 4, "kv_prog_info.used");
_Static_assert(offsetof(kv_prog_info, free_memory) == 8, "kv_prog_info.free_memory");
