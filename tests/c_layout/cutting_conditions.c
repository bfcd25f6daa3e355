/* The cutting-condition records as a C11 application sees them. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_cd_param) == 36, "kv_cd_param");
_Static_assert(sizeof(kv_cutting_values) == 0xd8, "kv_cutting_values");
_Static_assert(offsetof(kv_cutting_values, value5) == 0x64, "kv_cutting_values.value5");
_Static_assert(offsetof(kv_cutting_values, values6) == 0x68, "kv_cutting_values.values6");
_Static_assert(offsetof(kv_cutting_values, values7) == 0x88, "kv_cutting_values.values7");
_Static_assert(offsetof(kv_cutting_values, values9) == 0xb8, "kv_cutting_values.values9");
_Static_assert(sizeof(kv_cutting_conditions) == 288, "kv_cutting_conditions");
_Static_assert(offsetof(kv_cutting_conditions, record_b) == 0xfc, "record_b");
_Static_assert(offsetof(kv_cutting_conditions_m, record_a) == 0x64c, "m.record_a");
_Static_assert(offsetof(kv_cutting_conditions_m, record_b) == 0x750, "m.record_b");
_Static_assert(sizeof(kv_cutting_conditions_m) == 0x854, "kv_cutting_conditions_m");
