/* The records of the laser values read from CNC tables: exact sizes and field offsets, as C
 * compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_laser_actual) == 8, "kv_laser_actual size");
_Static_assert(offsetof(kv_laser_actual, values) == 0x02, "kv_laser_actual.values");

_Static_assert(sizeof(kv_laser_power) == 12, "kv_laser_power size");
_Static_assert(offsetof(kv_laser_power, words) == 0x02, "kv_laser_power.words");
_Static_assert(offsetof(kv_laser_power, value) == 0x08, "kv_laser_power.value");

_Static_assert(sizeof(kv_laser_command) == 28, "kv_laser_command size");
_Static_assert(offsetof(kv_laser_command, long_a) == 0x04, "kv_laser_command.long_a");
_Static_assert(offsetof(kv_laser_command, words) == 0x08, "kv_laser_command.words");
_Static_assert(offsetof(kv_laser_command, reserved2) == 0x16, "kv_laser_command.reserved2");
_Static_assert(offsetof(kv_laser_command, long_b) == 0x18, "kv_laser_command.long_b");

_Static_assert(sizeof(kv_discharge_record) == 188, "kv_discharge_record size");
_Static_assert(offsetof(kv_discharge_record, date) == 0x02, "kv_discharge_record.date");
_Static_assert(offsetof(kv_discharge_record, time) == 0x08, "kv_discharge_record.time");
_Static_assert(offsetof(kv_discharge_record, words) == 0x0e, "kv_discharge_record.words");
_Static_assert(offsetof(kv_discharge_record, reserved) == 0x16, "kv_discharge_record.reserved");
_Static_assert(offsetof(kv_discharge_record, value) == 0x18, "kv_discharge_record.value");
_Static_assert(offsetof(kv_discharge_record, arrays) == 0x1c, "kv_discharge_record.arrays");
