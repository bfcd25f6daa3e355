/* The records of the SRAM area list and status texts: exact sizes and field offsets, as C
 * compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

/* Compile-time proof that the SRAM area list nests without gaps: the areas sit inside kv_sram_info
   at a stride of 116 bytes, so a change to kv_sram_area moves every later area too. */
_Static_assert(sizeof(kv_sram_area) == 116, "kv_sram_area size");
_Static_assert(offsetof(kv_sram_area, name) == 0, "kv_sram_area.name");
_Static_assert(offsetof(kv_sram_area, size) == 12, "kv_sram_area.size");
_Static_assert(offsetof(kv_sram_area, item_count) == 16, "kv_sram_area.item_count");
_Static_assert(offsetof(kv_sram_area, items) == 18, "kv_sram_area.items");
/* The sixth item starts at 98 and ends at 114, exactly where the reserved bytes begin. */
_Static_assert(offsetof(kv_sram_area, items[5]) == 18 + 5 * 16, "kv_sram_area.items[5]");
_Static_assert(offsetof(kv_sram_area, reserved) == 114, "kv_sram_area.reserved");

_Static_assert(sizeof(kv_sram_info) == 1860, "kv_sram_info size");
_Static_assert(offsetof(kv_sram_info, count) == 0, "kv_sram_info.count");
_Static_assert(offsetof(kv_sram_info, areas) == 4, "kv_sram_info.areas");
/* 4 + 15 * 116 = 1744, and one more area reaches 1860, the full size, so the list holds sixteen
   areas. */
_Static_assert(offsetof(kv_sram_info, areas[15]) == 4 + 15 * 116, "kv_sram_info.areas[15]");

_Static_assert(sizeof(kv_sram_status) == 66, "kv_sram_status size");
_Static_assert(offsetof(kv_sram_status, number) == 0, "kv_sram_status.number");
/* The text has the remaining 64 bytes. */
_Static_assert(offsetof(kv_sram_status, text) == 2, "kv_sram_status.text");
