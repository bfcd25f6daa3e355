/* The dynamic-data, feed, spindle and servo records: exact sizes and field offsets. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_dynamic) == 152, "kv_dynamic size");
_Static_assert(offsetof(kv_dynamic, axis) == 2, "kv_dynamic.axis");
_Static_assert(offsetof(kv_dynamic, alarm) == 4, "kv_dynamic.alarm");
_Static_assert(offsetof(kv_dynamic, running_program) == 6, "kv_dynamic.running_program");
_Static_assert(offsetof(kv_dynamic, main_program) == 8, "kv_dynamic.main_program");
_Static_assert(offsetof(kv_dynamic, sequence) == 12, "kv_dynamic.sequence");
_Static_assert(offsetof(kv_dynamic, feed) == 16, "kv_dynamic.feed");
_Static_assert(offsetof(kv_dynamic, speed) == 20, "kv_dynamic.speed");
_Static_assert(offsetof(kv_dynamic, pos.one.machine) == 28, "kv_dynamic.pos.one.machine");
_Static_assert(offsetof(kv_dynamic, pos.all.machine) == 56, "kv_dynamic.pos.all.machine");
_Static_assert(offsetof(kv_dynamic, pos.all.distance) == 120, "kv_dynamic.pos.all.distance");

_Static_assert(sizeof(kv_dynamic2) == 156, "kv_dynamic2 size");
_Static_assert(offsetof(kv_dynamic2, alarm) == 4, "kv_dynamic2.alarm");
_Static_assert(offsetof(kv_dynamic2, running_program) == 8, "kv_dynamic2.running_program");
_Static_assert(offsetof(kv_dynamic2, main_program) == 12, "kv_dynamic2.main_program");
_Static_assert(offsetof(kv_dynamic2, sequence) == 16, "kv_dynamic2.sequence");
_Static_assert(offsetof(kv_dynamic2, speed) == 24, "kv_dynamic2.speed");
_Static_assert(offsetof(kv_dynamic2, pos.one.distance) == 40, "kv_dynamic2.pos.one.distance");
_Static_assert(offsetof(kv_dynamic2, pos.all.distance) == 124, "kv_dynamic2.pos.all.distance");

_Static_assert(sizeof(kv_dynamic3m) == 540, "kv_dynamic3m size");
_Static_assert(offsetof(kv_dynamic3m, pos.all.absolute) == 28, "kv_dynamic3m.absolute");
_Static_assert(offsetof(kv_dynamic3m, pos.all.machine) == 156, "kv_dynamic3m.machine");
_Static_assert(offsetof(kv_dynamic3m, pos.all.relative) == 284, "kv_dynamic3m.relative");
_Static_assert(offsetof(kv_dynamic3m, pos.all.distance) == 412, "kv_dynamic3m.distance");

_Static_assert(sizeof(kv_actual) == 8 && offsetof(kv_actual, value) == 4, "kv_actual");
_Static_assert(sizeof(kv_spindle_speeds) == 20 && offsetof(kv_spindle_speeds, values) == 4,
               "kv_spindle_speeds");
_Static_assert(sizeof(kv_display_value) == 12, "kv_display_value size");
_Static_assert(offsetof(kv_display_value, places) == 4, "kv_display_value.places");
_Static_assert(offsetof(kv_display_value, unit) == 6, "kv_display_value.unit");
_Static_assert(offsetof(kv_display_value, display) == 8, "kv_display_value.display");
_Static_assert(offsetof(kv_display_value, name) == 10, "kv_display_value.name");
_Static_assert(offsetof(kv_display_value, suffix) == 11, "kv_display_value.suffix");
_Static_assert(sizeof(kv_speed) == 24 && offsetof(kv_speed, speed) == 12, "kv_speed");
_Static_assert(sizeof(kv_spindle_rpm) == 16, "kv_spindle_rpm");
_Static_assert(sizeof(kv_spindle_words) == 12 && offsetof(kv_spindle_words, values) == 4,
               "kv_spindle_words");
_Static_assert(sizeof(kv_meter_value) == 12 && offsetof(kv_meter_value, name) == 8,
               "kv_meter_value");
_Static_assert(sizeof(kv_spindle_meter) == 24 && offsetof(kv_spindle_meter, speed) == 12,
               "kv_spindle_meter");
_Static_assert(sizeof(kv_css) == 12, "kv_css");
_Static_assert(sizeof(kv_control_signals) == 16, "kv_control_signals");
_Static_assert(sizeof(kv_axis_longs) == 32 && sizeof(kv_axis_words) == 16, "per-axis records");
_Static_assert(sizeof(kv_spindle_longs) == 16 && sizeof(kv_spindle_modes) == 8,
               "per-spindle records");
_Static_assert(sizeof(kv_two_longs) == 8, "kv_two_longs");
_Static_assert(sizeof(kv_proctime_entry) == 8, "kv_proctime_entry size");
_Static_assert(offsetof(kv_proctime_entry, minutes) == 4, "kv_proctime_entry.minutes");
_Static_assert(offsetof(kv_proctime_entry, seconds) == 6, "kv_proctime_entry.seconds");
_Static_assert(offsetof(kv_proctime_entry, value) == 7, "kv_proctime_entry.value");
_Static_assert(sizeof(kv_proctime) == 84 && offsetof(kv_proctime, entries) == 4, "kv_proctime");
_Static_assert(sizeof(kv_servo_meter) == 12 && offsetof(kv_servo_meter, name) == 8,
               "kv_servo_meter");
_Static_assert(sizeof(kv_svfeedback) == 68, "kv_svfeedback size");
_Static_assert(offsetof(kv_svfeedback, first) == 4, "kv_svfeedback.first");
_Static_assert(offsetof(kv_svfeedback, second) == 36, "kv_svfeedback.second");
_Static_assert(sizeof(kv_baxis_entry) == 12 && offsetof(kv_baxis_entry, c) == 8, "kv_baxis_entry");
_Static_assert(sizeof(kv_baxis) == 24, "kv_baxis");
_Static_assert(sizeof(kv_position) == 48, "kv_position size");
_Static_assert(offsetof(kv_position, machine) == 12, "kv_position.machine");
_Static_assert(offsetof(kv_position, relative) == 24, "kv_position.relative");
_Static_assert(offsetof(kv_position, distance) == 36, "kv_position.distance");
_Static_assert(sizeof(kv_hndintrpt) == 24 && offsetof(kv_hndintrpt, second) == 12, "kv_hndintrpt");
_Static_assert(sizeof(kv_axis_datum) == 16, "kv_axis_datum size");
_Static_assert(offsetof(kv_axis_datum, value) == 4, "kv_axis_datum.value");
_Static_assert(offsetof(kv_axis_datum, places) == 8, "kv_axis_datum.places");
_Static_assert(offsetof(kv_axis_datum, unit) == 10, "kv_axis_datum.unit");
_Static_assert(offsetof(kv_axis_datum, display) == 12, "kv_axis_datum.display");
