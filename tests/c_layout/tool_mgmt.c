/* The tool management records as a C11 application sees them. */
#include <stddef.h>

#include "kelvo32.h"

/* Keeps the tool management, magazine and communication parameter records at fixed positions
   during compilation. The longer tool record, kv_tool_f2, adds its second level at 140, exactly
   the size of kv_tool, so the two sizes must change together. */
_Static_assert(sizeof(kv_tool) == 140, "kv_tool");
_Static_assert(offsetof(kv_tool, flags) == 16, "kv_tool.flags");
_Static_assert(offsetof(kv_tool, codes) == 18, "kv_tool.codes");
_Static_assert(offsetof(kv_tool, counts) == 24, "kv_tool.counts");
_Static_assert(offsetof(kv_tool, words) == 32, "kv_tool.words");
_Static_assert(offsetof(kv_tool, reserved) == 46, "kv_tool.reserved");
_Static_assert(offsetof(kv_tool, tail) == 60, "kv_tool.tail");
/* The first level runs for 64 bytes, from 76 to 140; the second level of kv_tool_f2 has 80, from
   140 to 220. */
_Static_assert(offsetof(kv_tool, level1) == 76, "kv_tool.level1");
_Static_assert(sizeof(kv_tool_f2) == 220, "kv_tool_f2");
_Static_assert(offsetof(kv_tool_f2, level2) == 140, "kv_tool_f2.level2");
_Static_assert(sizeof(kv_tool_item) == 8, "kv_tool_item");
_Static_assert(offsetof(kv_tool_item, value) == 4, "kv_tool_item.value");
_Static_assert(sizeof(kv_magazine) == 6, "kv_magazine");
_Static_assert(sizeof(kv_magazine_key) == 4, "kv_magazine_key");
_Static_assert(sizeof(kv_tool_group) == 28, "kv_tool_group");
_Static_assert(offsetof(kv_tool_group, value) == 4, "kv_tool_group.value");
_Static_assert(offsetof(kv_tool_group_write, count) == 4, "kv_tool_group_write.count");
/* The count has two bytes at 4, and the values follow at once. */
_Static_assert(offsetof(kv_tool_group_write, values) == 6, "kv_tool_group_write.values");
/* Five is odd, so the record is byte-aligned and packs in arrays without padding. */
_Static_assert(sizeof(kv_tool_geometry) == 5, "kv_tool_geometry");
_Static_assert(sizeof(kv_ad_value) == 6, "kv_ad_value");
_Static_assert(offsetof(kv_ad_value, value) == 4, "kv_ad_value.value");
_Static_assert(sizeof(kv_comm_param) == 168, "kv_comm_param");
/* Two stretches of 66 bytes come first: 0x42 = 66 and 0x84 = 132. Then 24 bytes of values reach
   0x9c = 156. */
_Static_assert(offsetof(kv_comm_param, text2) == 0x42, "kv_comm_param.text2");
_Static_assert(offsetof(kv_comm_param, values) == 0x84, "kv_comm_param.values");
_Static_assert(offsetof(kv_comm_param, words) == 0x9c, "kv_comm_param.words");
_Static_assert(offsetof(kv_comm_param, longs) == 0xa0, "kv_comm_param.longs");
