/* The records of the data-server commands: exact sizes and field offsets, as C compilers lay
 * them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_hdd_info) == 44, "kv_hdd_info size");
_Static_assert(offsetof(kv_hdd_info, total) == 0, "kv_hdd_info.total");
_Static_assert(offsetof(kv_hdd_info, second) == 4, "kv_hdd_info.second");
_Static_assert(offsetof(kv_hdd_info, third) == 8, "kv_hdd_info.third");
_Static_assert(offsetof(kv_hdd_info, text) == 12, "kv_hdd_info.text");

_Static_assert(sizeof(kv_hdd_dir_entry) == 168, "kv_hdd_dir_entry size");
_Static_assert(offsetof(kv_hdd_dir_entry, name) == 0, "kv_hdd_dir_entry.name");
_Static_assert(offsetof(kv_hdd_dir_entry, text2) == 64, "kv_hdd_dir_entry.text2");
_Static_assert(offsetof(kv_hdd_dir_entry, value16) == 144, "kv_hdd_dir_entry.value16");
_Static_assert(offsetof(kv_hdd_dir_entry, reserved) == 146, "kv_hdd_dir_entry.reserved");
_Static_assert(offsetof(kv_hdd_dir_entry, value32) == 148, "kv_hdd_dir_entry.value32");
_Static_assert(offsetof(kv_hdd_dir_entry, text3) == 152, "kv_hdd_dir_entry.text3");

_Static_assert(sizeof(kv_host_dir_entry) == 128, "kv_host_dir_entry size");
