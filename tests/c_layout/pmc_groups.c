/* The records of the PMC control group calls: exact sizes and field offsets, as C compilers lay
 * them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_pmc_control_group) == 8, "kv_pmc_control_group size");
_Static_assert(offsetof(kv_pmc_control_group, data_type) == 1, "kv_pmc_control_group.data_type");
_Static_assert(offsetof(kv_pmc_control_group, size) == 2, "kv_pmc_control_group.size");
_Static_assert(offsetof(kv_pmc_control_group, first) == 4, "kv_pmc_control_group.first");
_Static_assert(offsetof(kv_pmc_control_group, reserved) == 6, "kv_pmc_control_group.reserved");

_Static_assert(offsetof(kv_pmc_control_data, last) == 4, "kv_pmc_control_data.last");
_Static_assert(offsetof(kv_pmc_control_data, groups) == 6, "kv_pmc_control_data.groups");
_Static_assert(sizeof(kv_pmc_control_data) == KV_PMC_CONTROL_DATA_LENGTH(KV_PMC_MAX_CONTROL_GROUPS),
               "kv_pmc_control_data size");
