/* The record of the program transfer ring's header: exact size and field offsets, as C
 * compilers lay it out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_transfer_info) == 36, "kv_transfer_info size");
_Static_assert(offsetof(kv_transfer_info, buffer_size) == 0, "kv_transfer_info.buffer_size");
_Static_assert(offsetof(kv_transfer_info, mode) == 8, "kv_transfer_info.mode");
_Static_assert(offsetof(kv_transfer_info, value1) == 12, "kv_transfer_info.value1");
_Static_assert(offsetof(kv_transfer_info, value2) == 16, "kv_transfer_info.value2");
_Static_assert(offsetof(kv_transfer_info, write_index) == 20, "kv_transfer_info.write_index");
_Static_assert(offsetof(kv_transfer_info, read_index) == 24, "kv_transfer_info.read_index");
_Static_assert(offsetof(kv_transfer_info, written) == 28, "kv_transfer_info.written");
_Static_assert(offsetof(kv_transfer_info, error) == 32, "kv_transfer_info.error");
_Static_assert(offsetof(kv_transfer_info, writer_busy) == 34, "kv_transfer_info.writer_busy");
