/* The records of the PMC area information, title and detail calls: exact sizes and field
 * offsets, as C compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_pmc_area_entry) == 6, "kv_pmc_area_entry size");
_Static_assert(offsetof(kv_pmc_area_entry, letter) == 0, "kv_pmc_area_entry.letter");
_Static_assert(offsetof(kv_pmc_area_entry, flags) == 1, "kv_pmc_area_entry.flags");
_Static_assert(offsetof(kv_pmc_area_entry, first) == 2, "kv_pmc_area_entry.first");
_Static_assert(offsetof(kv_pmc_area_entry, last) == 4, "kv_pmc_area_entry.last");

_Static_assert(sizeof(kv_pmc_area_info) == 2 + 6 * 64, "kv_pmc_area_info size");
_Static_assert(offsetof(kv_pmc_area_info, areas) == 2, "kv_pmc_area_info.areas");

_Static_assert(sizeof(kv_pmc_title) == 380, "kv_pmc_title size");
_Static_assert(offsetof(kv_pmc_title, field2) == 48, "kv_pmc_title.field2");
_Static_assert(offsetof(kv_pmc_title, field3) == 96, "kv_pmc_title.field3");
_Static_assert(offsetof(kv_pmc_title, field4) == 144, "kv_pmc_title.field4");
_Static_assert(offsetof(kv_pmc_title, field5) == 152, "kv_pmc_title.field5");
_Static_assert(offsetof(kv_pmc_title, field6) == 156, "kv_pmc_title.field6");
_Static_assert(offsetof(kv_pmc_title, field7) == 204, "kv_pmc_title.field7");
_Static_assert(offsetof(kv_pmc_title, field8) == 236, "kv_pmc_title.field8");
_Static_assert(offsetof(kv_pmc_title, field9) == 284, "kv_pmc_title.field9");
_Static_assert(offsetof(kv_pmc_title, field10) == 332, "kv_pmc_title.field10");

_Static_assert(sizeof(kv_pmc_detail_error) == 4, "kv_pmc_detail_error size");
_Static_assert(offsetof(kv_pmc_detail_error, data) == 2, "kv_pmc_detail_error.data");
