/* The records of the FROM calls: exact sizes and field offsets, as C compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_from_file) == 16, "kv_from_file size");
_Static_assert(offsetof(kv_from_file, size) == 12, "kv_from_file.size");

_Static_assert(sizeof(kv_from_info) == 528, "kv_from_info size");
_Static_assert(offsetof(kv_from_info, count) == 12, "kv_from_info.count");
_Static_assert(offsetof(kv_from_info, files) == 16, "kv_from_info.files");
_Static_assert(offsetof(kv_from_info, files[1].size) == 44, "kv_from_info.files[1].size");

_Static_assert(sizeof(kv_from_device_file) == 20, "kv_from_device_file size");
_Static_assert(offsetof(kv_from_device_file, size) == 12, "kv_from_device_file.size");
_Static_assert(offsetof(kv_from_device_file, attribute) == 16, "kv_from_device_file.attribute");

_Static_assert(sizeof(kv_from_device_info) == 2580, "kv_from_device_info size");
_Static_assert(offsetof(kv_from_device_info, ident) == 4, "kv_from_device_info.ident");
_Static_assert(offsetof(kv_from_device_info, count) == 16, "kv_from_device_info.count");
_Static_assert(offsetof(kv_from_device_info, files) == 20, "kv_from_device_info.files");
_Static_assert(offsetof(kv_from_device_info, files[127].attribute) == 20 + 127 * 20 + 16,
               "kv_from_device_info.files[127]");
