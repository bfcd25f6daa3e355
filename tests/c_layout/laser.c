/* The records of the laser calls: exact sizes and field offsets, as C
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

_Static_assert(sizeof(kv_offset_history) == 20, "kv_offset_history size");
_Static_assert(offsetof(kv_offset_history, date) == 0x08, "kv_offset_history.date");
_Static_assert(offsetof(kv_offset_history, time) == 0x0e, "kv_offset_history.time");

_Static_assert(sizeof(kv_discharge_alarm) == 216, "kv_discharge_alarm size");
_Static_assert(offsetof(kv_discharge_alarm, value_a) == 0x0c, "kv_discharge_alarm.value_a");
_Static_assert(offsetof(kv_discharge_alarm, value_b) == 0x10, "kv_discharge_alarm.value_b");
_Static_assert(offsetof(kv_discharge_alarm, words) == 0x14, "kv_discharge_alarm.words");
_Static_assert(offsetof(kv_discharge_alarm, value_c) == 0x1c, "kv_discharge_alarm.value_c");
_Static_assert(offsetof(kv_discharge_alarm, bytes) == 0x20, "kv_discharge_alarm.bytes");
_Static_assert(offsetof(kv_discharge_alarm, arrays) == 0x28, "kv_discharge_alarm.arrays");
_Static_assert(offsetof(kv_discharge_alarm, flags) == 0xc8, "kv_discharge_alarm.flags");

_Static_assert(sizeof(kv_management_time) == 8, "kv_management_time size");
