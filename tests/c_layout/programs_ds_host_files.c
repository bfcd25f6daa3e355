/* The channel header record of the data-server host-file calls, as C compilers lay it out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_mnt_info) == 12, "kv_mnt_info size");
_Static_assert(offsetof(kv_mnt_info, word) == 0, "kv_mnt_info.word");
_Static_assert(offsetof(kv_mnt_info, total) == 4, "kv_mnt_info.total");
_Static_assert(offsetof(kv_mnt_info, read_index) == 8, "kv_mnt_info.read_index");
_Static_assert(offsetof(kv_mnt_info, write_index) == 10, "kv_mnt_info.write_index");
