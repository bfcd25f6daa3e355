/* The byte layouts of the tool life records, as a C compiler lays them out from the public
 * header. */
#include <stddef.h>

#include "kelvo32.h"

/* Fixes the tool life records in place at compile time, so that callers built against the header
   agree on where each checked field lies. Many of them are close relatives: the same field name
   may start at 2 in one record and at 4 in another, and two records of equal size may still be
   laid out differently. Each check therefore applies to its own type alone. */
_Static_assert(sizeof(kv_tlife_size) == 8, "kv_tlife_size");
_Static_assert(offsetof(kv_tlife_size, data) == 4, "kv_tlife_size.data");
_Static_assert(sizeof(kv_tlife_ngrp) == 8, "kv_tlife_ngrp");
_Static_assert(offsetof(kv_tlife_ngrp, data) == 4, "kv_tlife_ngrp.data");
_Static_assert(sizeof(kv_tlife_value) == 8, "kv_tlife_value");
/* The tool splits the first four bytes in two, so the data stays at 4 as in the records above. */
_Static_assert(offsetof(kv_tlife_value, tool) == 2, "kv_tlife_value.tool");
_Static_assert(offsetof(kv_tlife_value, data) == 4, "kv_tlife_value.data");
_Static_assert(sizeof(kv_tlife_grpid2) == 12, "kv_tlife_grpid2");
/* Here the tool starts at 4, not at 2 as in kv_tlife_value, and the group follows at 8. */
_Static_assert(offsetof(kv_tlife_grpid2, tool) == 4, "kv_tlife_grpid2.tool");
_Static_assert(offsetof(kv_tlife_grpid2, group) == 8, "kv_tlife_grpid2.group");
/* Four steps of four bytes: the offsets 4, 8 and 12, with the end at 16. */
_Static_assert(sizeof(kv_tlife_usegrp) == 16, "kv_tlife_usegrp");
_Static_assert(offsetof(kv_tlife_usegrp, next_group) == 4, "kv_tlife_usegrp.next_group");
_Static_assert(offsetof(kv_tlife_usegrp, current_group) == 8, "kv_tlife_usegrp.current_group");
_Static_assert(offsetof(kv_tlife_usegrp, selected_group) == 12, "kv_tlife_usegrp.selected_group");
_Static_assert(sizeof(kv_tlife_tool) == 20, "kv_tlife_tool");
_Static_assert(offsetof(kv_tlife_tool, tool) == 2, "kv_tlife_tool.tool");
_Static_assert(offsetof(kv_tlife_tool, number) == 4, "kv_tlife_tool.number");
_Static_assert(offsetof(kv_tlife_tool, length) == 8, "kv_tlife_tool.length");
_Static_assert(offsetof(kv_tlife_tool, radius) == 12, "kv_tlife_tool.radius");
_Static_assert(offsetof(kv_tlife_tool, status) == 16, "kv_tlife_tool.status");
/* Four bytes longer than kv_tlife_tool, because the tool moves from 2 to 4. That shifts the number
   from 4 to 8 and the status from 16 to 20, so the two forms cannot be read through each other. */
_Static_assert(sizeof(kv_tlife_tool2) == 24, "kv_tlife_tool2");
_Static_assert(offsetof(kv_tlife_tool2, tool) == 4, "kv_tlife_tool2.tool");
_Static_assert(offsetof(kv_tlife_tool2, number) == 8, "kv_tlife_tool2.number");
_Static_assert(offsetof(kv_tlife_tool2, status) == 20, "kv_tlife_tool2.status");
_Static_assert(sizeof(kv_tlife_range) == 8, "kv_tlife_range");
_Static_assert(offsetof(kv_tlife_range, last) == 4, "kv_tlife_range.last");
/* In an array the size is also the stride: item 2 starts at byte 32. */
_Static_assert(sizeof(kv_tlife_grpinfo_item) == 16, "kv_tlife_grpinfo_item");
_Static_assert(offsetof(kv_tlife_grpinfo_item, type) == 12, "kv_tlife_grpinfo_item.type");
_Static_assert(sizeof(kv_tlife_toolrng_item) == 12, "kv_tlife_toolrng_item");
_Static_assert(offsetof(kv_tlife_toolrng_item, count) == 8, "kv_tlife_toolrng_item.count");
_Static_assert(sizeof(kv_tlife_grpinfo4) == 28, "kv_tlife_grpinfo4");
/* The tools area has 16 bytes, from 4 to 20, before the two four-byte extras. */
_Static_assert(offsetof(kv_tlife_grpinfo4, tools) == 4, "kv_tlife_grpinfo4.tools");
_Static_assert(offsetof(kv_tlife_grpinfo4, extra1) == 20, "kv_tlife_grpinfo4.extra1");
_Static_assert(offsetof(kv_tlife_grpinfo4, extra2) == 24, "kv_tlife_grpinfo4.extra2");
_Static_assert(sizeof(kv_tlife_exchange) == 8, "kv_tlife_exchange");
_Static_assert(offsetof(kv_tlife_exchange, extra) == 4, "kv_tlife_exchange.extra");
_Static_assert(sizeof(kv_tlife_toolgrp_item) == 20, "kv_tlife_toolgrp_item");
_Static_assert(offsetof(kv_tlife_toolgrp_item, status) == 16, "kv_tlife_toolgrp_item.status");
/* As long as kv_tlife_toolgrp_item, but with the count at 16 where the item has its status. */
_Static_assert(sizeof(kv_tlife_toolgrp) == 20, "kv_tlife_toolgrp");
_Static_assert(offsetof(kv_tlife_toolgrp, tools) == 8, "kv_tlife_toolgrp.tools");
_Static_assert(offsetof(kv_tlife_toolgrp, life) == 12, "kv_tlife_toolgrp.life");
_Static_assert(offsetof(kv_tlife_toolgrp, count) == 16, "kv_tlife_toolgrp.count");
