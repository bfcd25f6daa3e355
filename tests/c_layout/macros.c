/* The byte layouts of the macro variable and fixture offset records, as a C compiler lays them
 * out from the public header. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_macro) == 12, "kv_macro");
_Static_assert(offsetof(kv_macro, reserved) == 2, "kv_macro.reserved");
_Static_assert(offsetof(kv_macro, value) == 4, "kv_macro.value");
_Static_assert(offsetof(kv_macro, places) == 8, "kv_macro.places");
_Static_assert(sizeof(kv_macro_value) == 8, "kv_macro_value");
_Static_assert(offsetof(kv_macro_value, places) == 4, "kv_macro_value.places");
_Static_assert(offsetof(kv_macro_range, last) == 4, "kv_macro_range.last");
_Static_assert(offsetof(kv_macro_range, values) == 8, "kv_macro_range.values");
_Static_assert(sizeof(kv_macro_range) == 8 + 8 * KV_MACRO_RANGE_VALUES, "kv_macro_range");
_Static_assert(sizeof(kv_macro_info) == 4, "kv_macro_info");
_Static_assert(offsetof(kv_macro_info, ranges) == 2, "kv_macro_info.ranges");

_Static_assert(sizeof(kv_pmacro_value) == 8, "kv_pmacro_value");
_Static_assert(offsetof(kv_pmacro_value, places) == 4, "kv_pmacro_value.places");
_Static_assert(sizeof(kv_pmacro) == 16, "kv_pmacro");
_Static_assert(offsetof(kv_pmacro, value) == 8, "kv_pmacro.value");
_Static_assert(offsetof(kv_pmacro_range, last) == 8, "kv_pmacro_range.last");
_Static_assert(offsetof(kv_pmacro_range, values) == 12, "kv_pmacro_range.values");
_Static_assert(sizeof(kv_pmacro_range) == 252, "kv_pmacro_range");
_Static_assert(sizeof(kv_pmacro_info) == 6, "kv_pmacro_info");
_Static_assert(offsetof(kv_pmacro_info, kind_20000) == 4, "kv_pmacro_info.kind_20000");
_Static_assert(sizeof(kv_pmacro_info2) == 20, "kv_pmacro_info2");
_Static_assert(offsetof(kv_pmacro_info2, size_200000) == 8, "kv_pmacro_info2.size_200000");
_Static_assert(offsetof(kv_pmacro_info2, kind_10000) == 0x0c, "kv_pmacro_info2.kind_10000");
_Static_assert(offsetof(kv_pmacro_info2, kind_200000) == 0x10, "kv_pmacro_info2.kind_200000");

_Static_assert(sizeof(kv_fixoffs_value) == 8, "kv_fixoffs_value");
_Static_assert(offsetof(kv_fixoffs_value, places) == 4, "kv_fixoffs_value.places");
_Static_assert(offsetof(kv_fixofs, axis) == 2, "kv_fixofs.axis");
_Static_assert(offsetof(kv_fixofs, last) == 4, "kv_fixofs.last");
_Static_assert(offsetof(kv_fixofs, data) == 8, "kv_fixofs.data");
_Static_assert(offsetof(kv_actfixofs, axis) == 2, "kv_actfixofs.axis");
_Static_assert(offsetof(kv_actfixofs, data) == 4, "kv_actfixofs.data");
_Static_assert(sizeof(kv_actfixofs) == 4 + 4 * KV_FIXOFS_AXES, "kv_actfixofs");
