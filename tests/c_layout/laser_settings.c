/* The records of the laser settings calls: exact sizes and field offsets, as C compilers lay
 * them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_laser_power_duty) == 6, "kv_laser_power_duty size");
_Static_assert(offsetof(kv_laser_power_duty, values) == 2, "kv_laser_power_duty.values");
_Static_assert(sizeof(kv_laser_gas_select) == 6, "kv_laser_gas_select size");
_Static_assert(offsetof(kv_laser_gas_select, values) == 2, "kv_laser_gas_select.values");
_Static_assert(sizeof(kv_laser_edge_processing) == 8, "kv_laser_edge_processing size");
_Static_assert(offsetof(kv_laser_edge_processing, values) == 2, "kv_laser_edge_processing.values");

_Static_assert(sizeof(kv_laser_processing) == 12, "kv_laser_processing size");
_Static_assert(offsetof(kv_laser_processing, values) == 2, "kv_laser_processing.values");
_Static_assert(offsetof(kv_laser_processing, long_value) == 8, "kv_laser_processing.long_value");

_Static_assert(sizeof(kv_laser_gas_row) == 18, "kv_laser_gas_row size");
_Static_assert(offsetof(kv_laser_gas_row, values) == 2, "kv_laser_gas_row.values");
_Static_assert(offsetof(kv_laser_gas_row, reserved) == 0x0c, "kv_laser_gas_row.reserved");
_Static_assert(sizeof(kv_laser_gas_settings) == 54, "kv_laser_gas_settings size");
_Static_assert(offsetof(kv_laser_gas_settings, rows[1]) == 18, "kv_laser_gas_settings.rows[1]");
_Static_assert(offsetof(kv_laser_gas_settings, rows[2]) == 36, "kv_laser_gas_settings.rows[2]");
