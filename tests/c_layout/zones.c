/* The byte layouts of the zone, punch-press tool, multi-tool, magazine and tool-life control
 * records, as a C compiler lays them out from the public header. */
#include <stddef.h>

#include "kelvo32.h"

/* Ties the zone, punch tool, multi-tool, magazine and tool life control records to exact byte
   positions at compile time. Most begin with a short head and then give each numbered item its own
   place. The item numbers are no guide to the order in memory, so access has to go through the
   field names. */
_Static_assert(sizeof(kv_safety_zone) == 16, "kv_safety_zone");
_Static_assert(offsetof(kv_safety_zone, value) == 4, "kv_safety_zone.value");
_Static_assert(sizeof(kv_tool_zone) == 12, "kv_tool_zone");
/* Eight bytes of value follow the four-byte head, four fewer than in kv_safety_zone. */
_Static_assert(offsetof(kv_tool_zone, value) == 4, "kv_tool_zone.value");
_Static_assert(sizeof(kv_active_tool_zone) == 12, "kv_active_tool_zone");
_Static_assert(offsetof(kv_active_tool_zone, value) == 4, "kv_active_tool_zone.value");

_Static_assert(sizeof(kv_punch_tool) == 68, "kv_punch_tool");
_Static_assert(offsetof(kv_punch_tool, item0) == 4, "kv_punch_tool.item0");
_Static_assert(offsetof(kv_punch_tool, item1) == 24, "kv_punch_tool.item1");
/* Items 9, 8 and 7 lie in falling order, at 32, 36 and 44. */
_Static_assert(offsetof(kv_punch_tool, item9) == 32, "kv_punch_tool.item9");
_Static_assert(offsetof(kv_punch_tool, item8) == 36, "kv_punch_tool.item8");
/* The byte form of item 7 has its own place at 40, ahead of the main one at 44, so the two do not
   overlap. */
_Static_assert(offsetof(kv_punch_tool, item7_byte) == 40, "kv_punch_tool.item7_byte");
_Static_assert(offsetof(kv_punch_tool, item7) == 44, "kv_punch_tool.item7");

/* Three width tables of 32 bytes follow a six-byte head: 6 + 32 = 38, 38 + 32 = 70 and 70 + 32 =
   102. */
_Static_assert(sizeof(kv_punch_tool_info) == 102, "kv_punch_tool_info");
_Static_assert(offsetof(kv_punch_tool_info, tool_widths) == 6, "kv_punch_tool_info.tool_widths");
_Static_assert(offsetof(kv_punch_tool_info, multi_tool_widths) == 38,
               "kv_punch_tool_info.multi_tool_widths");
_Static_assert(offsetof(kv_punch_tool_info, magazine_widths) == 70,
               "kv_punch_tool_info.magazine_widths");

_Static_assert(sizeof(kv_multi_tool) == 64, "kv_multi_tool");
_Static_assert(offsetof(kv_multi_tool, item0) == 2, "kv_multi_tool.item0");
/* Item 4 comes before item 2 and has the 12 bytes from 4 to 16. */
_Static_assert(offsetof(kv_multi_tool, item4) == 4, "kv_multi_tool.item4");
_Static_assert(offsetof(kv_multi_tool, item2) == 16, "kv_multi_tool.item2");
_Static_assert(offsetof(kv_multi_tool, item3_byte) == 20, "kv_multi_tool.item3_byte");
/* As with item 7 of the punch tool, the byte form stands four bytes ahead; the main form has the
   last 40 bytes. */
_Static_assert(offsetof(kv_multi_tool, item3) == 24, "kv_multi_tool.item3");

_Static_assert(sizeof(kv_magazine_tool) == 68, "kv_magazine_tool");
_Static_assert(offsetof(kv_magazine_tool, item0) == 4, "kv_magazine_tool.item0");
/* Item 0 has 16 bytes from 4, and item 2 the remaining 48 up to 68. */
_Static_assert(offsetof(kv_magazine_tool, item2) == 20, "kv_magazine_tool.item2");

_Static_assert(sizeof(kv_tool_life_control) == 24, "kv_tool_life_control");
_Static_assert(offsetof(kv_tool_life_control, item1) == 4, "kv_tool_life_control.item1");
/* Items 2 and 4 have eight bytes each, 8 to 16 and 16 to 24, while item 1 has four. */
_Static_assert(offsetof(kv_tool_life_control, item2) == 8, "kv_tool_life_control.item2");
_Static_assert(offsetof(kv_tool_life_control, item4) == 16, "kv_tool_life_control.item4");
