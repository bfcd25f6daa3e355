/* The byte layouts of the parameter, setting, diagnosis and high-speed parameter records, as a
 * C compiler lays them out from the public header. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_param_values) == 32, "kv_param_values");
_Static_assert(sizeof(kv_param) == 36, "kv_param");
_Static_assert(offsetof(kv_param, number) == 0, "kv_param.number");
_Static_assert(offsetof(kv_param, axis) == 2, "kv_param.axis");
_Static_assert(offsetof(kv_param, data) == 4, "kv_param.data");
_Static_assert(sizeof(kv_diag) == 36, "kv_diag");

_Static_assert(sizeof(kv_param_head) == 4, "kv_param_head");
_Static_assert(offsetof(kv_param_head, axis) == 2, "kv_param_head.axis");
_Static_assert(offsetof(kv_param_head, type) == 3, "kv_param_head.type");

_Static_assert(sizeof(kv_param_write) == 36, "kv_param_write");
_Static_assert(offsetof(kv_param_write, axis) == 2, "kv_param_write.axis");
_Static_assert(offsetof(kv_param_write, type) == 3, "kv_param_write.type");
_Static_assert(offsetof(kv_param_write, data) == 4, "kv_param_write.data");

_Static_assert(sizeof(kv_param_info_entry) == 4, "kv_param_info_entry");
_Static_assert(offsetof(kv_param_info_entry, type) == 2, "kv_param_info_entry.type");
_Static_assert(sizeof(kv_param_info) == 6 + 4 * KV_INFO_ENTRIES, "kv_param_info");
_Static_assert(offsetof(kv_param_info, previous) == 2, "kv_param_info.previous");
_Static_assert(offsetof(kv_param_info, next) == 4, "kv_param_info.next");
_Static_assert(offsetof(kv_param_info, entries) == 6, "kv_param_info.entries");

_Static_assert(sizeof(kv_param_num) == 6, "kv_param_num");
_Static_assert(offsetof(kv_param_num, highest) == 2, "kv_param_num.highest");
_Static_assert(offsetof(kv_param_num, count) == 4, "kv_param_num.count");

_Static_assert(sizeof(kv_hs_param_location) == 16, "kv_hs_param_location");
_Static_assert(offsetof(kv_hs_param_location, attribute) == 4, "kv_hs_param_location.attribute");
_Static_assert(offsetof(kv_hs_param_location, space) == 6, "kv_hs_param_location.space");
_Static_assert(offsetof(kv_hs_param_location, address) == 8, "kv_hs_param_location.address");
_Static_assert(offsetof(kv_hs_param_location, reserved) == 12, "kv_hs_param_location.reserved");
_Static_assert(sizeof(kv_hs_param_block) == 128, "kv_hs_param_block");
_Static_assert(sizeof(kv_hs_param_value) == 32, "kv_hs_param_value");
_Static_assert(sizeof(kv_hs_param_wide) == 256, "kv_hs_param_wide");
