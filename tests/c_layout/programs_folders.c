/* The records of the program folder calls: exact sizes and field offsets, as C compilers lay
 * them out. */
#include <stddef.h>

#include "kelvo32.h"

/* Pins the folder request and the folder entry at compile time, so that a changed member type or a
   new member cannot silently shift what follows it. The request ends in two four-byte steps, 0xd4
   = 212 and 0xd8 = 216, up to 220. */
_Static_assert(sizeof(kv_folder_request) == 220, "kv_folder_request size");
_Static_assert(offsetof(kv_folder_request, first) == 0xd4, "kv_folder_request.first");
_Static_assert(offsetof(kv_folder_request, detail) == 0xd8, "kv_folder_request.detail");

_Static_assert(sizeof(kv_folder_entry) == 128, "kv_folder_entry size");
_Static_assert(offsetof(kv_folder_entry, kind) == 0, "kv_folder_entry.kind");
/* From here to the minute, the date and time parts sit two bytes apart. */
_Static_assert(offsetof(kv_folder_entry, year) == 2, "kv_folder_entry.year");
_Static_assert(offsetof(kv_folder_entry, month) == 4, "kv_folder_entry.month");
_Static_assert(offsetof(kv_folder_entry, day) == 6, "kv_folder_entry.day");
_Static_assert(offsetof(kv_folder_entry, hour) == 8, "kv_folder_entry.hour");
_Static_assert(offsetof(kv_folder_entry, minute) == 10, "kv_folder_entry.minute");
_Static_assert(offsetof(kv_folder_entry, reserved1) == 12, "kv_folder_entry.reserved1");
_Static_assert(offsetof(kv_folder_entry, length) == 20, "kv_folder_entry.length");
_Static_assert(offsetof(kv_folder_entry, reserved2) == 24, "kv_folder_entry.reserved2");
_Static_assert(offsetof(kv_folder_entry, name) == 28, "kv_folder_entry.name");
/* The name has 64 - 28 = 36 bytes and the comment 116 - 64 = 52, which leaves 12 for the time at
   the end. */
_Static_assert(offsetof(kv_folder_entry, comment) == 64, "kv_folder_entry.comment");
_Static_assert(offsetof(kv_folder_entry, time) == 116, "kv_folder_entry.time");
