/* The PM item records as a C11 application sees them. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_pm_name) == 62, "kv_pm_name");
_Static_assert(sizeof(kv_pm_item) == 80, "kv_pm_item");
_Static_assert(offsetof(kv_pm_item, kind) == 64, "kv_pm_item.kind");
_Static_assert(offsetof(kv_pm_item, value1) == 68, "kv_pm_item.value1");
_Static_assert(offsetof(kv_pm_item, value2) == 72, "kv_pm_item.value2");
_Static_assert(offsetof(kv_pm_item, reserved) == 76, "kv_pm_item.reserved");
