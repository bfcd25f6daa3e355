/* The records of the laser processing-condition calls: exact sizes and field offsets, as C
 * compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_edge_condition) == 40, "kv_edge_condition size");
_Static_assert(offsetof(kv_edge_condition, long_a) == 0x0c, "kv_edge_condition.long_a");
_Static_assert(offsetof(kv_edge_condition, words_b) == 0x10, "kv_edge_condition.words_b");
_Static_assert(offsetof(kv_edge_condition, long_b) == 0x14, "kv_edge_condition.long_b");
_Static_assert(offsetof(kv_edge_condition, words_c) == 0x18, "kv_edge_condition.words_c");
_Static_assert(offsetof(kv_edge_condition, words_d) == 0x24, "kv_edge_condition.words_d");

_Static_assert(sizeof(kv_piercing_condition) == 36, "kv_piercing_condition size");
_Static_assert(offsetof(kv_piercing_condition, long_a) == 0x10, "kv_piercing_condition.long_a");
_Static_assert(offsetof(kv_piercing_condition, words_b) == 0x14, "kv_piercing_condition.words_b");
_Static_assert(offsetof(kv_piercing_condition, reserved) == 0x1c, "kv_piercing_condition.reserved");

_Static_assert(sizeof(kv_processing_condition) == 44, "kv_processing_condition size");
_Static_assert(offsetof(kv_processing_condition, long_a) == 0x04, "kv_processing_condition.long_a");
_Static_assert(offsetof(kv_processing_condition, words_a) == 0x08,
               "kv_processing_condition.words_a");
_Static_assert(offsetof(kv_processing_condition, long_b) == 0x18, "kv_processing_condition.long_b");
_Static_assert(offsetof(kv_processing_condition, words_b) == 0x1c,
               "kv_processing_condition.words_b");
_Static_assert(offsetof(kv_processing_condition, reserved3) == 0x22,
               "kv_processing_condition.reserved3");

_Static_assert(sizeof(kv_slope_condition) == 72, "kv_slope_condition size");
_Static_assert(offsetof(kv_slope_condition, long_a) == 0x04, "kv_slope_condition.long_a");
_Static_assert(offsetof(kv_slope_condition, words_a) == 0x08, "kv_slope_condition.words_a");
_Static_assert(offsetof(kv_slope_condition, long_b) == 0x1c, "kv_slope_condition.long_b");
_Static_assert(offsetof(kv_slope_condition, words_b) == 0x20, "kv_slope_condition.words_b");
_Static_assert(offsetof(kv_slope_condition, reserved) == 0x34, "kv_slope_condition.reserved");
