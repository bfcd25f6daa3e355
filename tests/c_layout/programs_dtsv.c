/* The records of the data-server channel calls: exact sizes and field offsets, as C compilers
 * lay them out. */
#include <stddef.h>

#include "kelvo32.h"

/* The compiler works out each size and offset from the header and rejects the build on the first
   difference, so callers of the data-server channel can rely on these positions. */
_Static_assert(sizeof(kv_dtsv_dir) == 3212, "kv_dtsv_dir size");
_Static_assert(offsetof(kv_dtsv_dir, second) == 4, "kv_dtsv_dir.second");
_Static_assert(offsetof(kv_dtsv_dir, count) == 8, "kv_dtsv_dir.count");
_Static_assert(offsetof(kv_dtsv_dir, entries) == 12, "kv_dtsv_dir.entries");
/* The last entry starts at 12 + 3100 = 3112 and ends at 3212, the record's size, so 32 entries of
   100 bytes fit with no tail. */
_Static_assert(offsetof(kv_dtsv_dir, entries[31]) == 12 + 31 * 100, "kv_dtsv_dir.entries[31]");

/* An odd size means an alignment of one, so no padding can appear between or after the fields. */
_Static_assert(sizeof(kv_dtsv_settings) == 253, "kv_dtsv_settings size");
_Static_assert(offsetof(kv_dtsv_settings, field2) == 16, "kv_dtsv_settings.field2");
_Static_assert(offsetof(kv_dtsv_settings, field3) == 48, "kv_dtsv_settings.field3");
_Static_assert(offsetof(kv_dtsv_settings, field4) == 80, "kv_dtsv_settings.field4");
_Static_assert(offsetof(kv_dtsv_settings, field5) == 208, "kv_dtsv_settings.field5");
_Static_assert(offsetof(kv_dtsv_settings, field6) == 221, "kv_dtsv_settings.field6");
_Static_assert(offsetof(kv_dtsv_settings, field7) == 237, "kv_dtsv_settings.field7");

_Static_assert(sizeof(kv_dtsv_mntinfo) == 16, "kv_dtsv_mntinfo size");
_Static_assert(offsetof(kv_dtsv_mntinfo, total) == 4, "kv_dtsv_mntinfo.total");
/* Four bytes per index here, against two in kv_mnt_info. */
_Static_assert(offsetof(kv_dtsv_mntinfo, read_index) == 8, "kv_dtsv_mntinfo.read_index");
_Static_assert(offsetof(kv_dtsv_mntinfo, write_index) == 12, "kv_dtsv_mntinfo.write_index");
