// The live readers of the dynamic data, feeds, spindles and servo meters that the topics of this
// family share: the single counters, the feed and speed display values, the spindle words and
// meters, the actual spindle speeds and the servo meters. Everything works on the calling
// thread's current connection.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "core/param_cache.h"
#include "kelvo32.h"

namespace kelvo::state {

// Link check at entry and exit around one table value: the sequence number (table 14), the
// actual feed (15), the actual spindle speed (26, two words), the block counter (109; 6 when
// absent). 0 with the value, or the code.
int16_t read_sequence_number(int32_t& value);
int16_t read_actual_feed(int32_t& value);
int16_t read_actual_speed(int32_t& value);
int16_t read_block_count(uint32_t& value);
// One of the first three into a kv_actual record, written only on 0.
int16_t read_actual_record(int16_t (*reader)(int32_t&), kv_actual* record);
// The actual spindle speed of table 26's entry: its low word and the high word at the offset of
// configuration word 0x12.
int32_t speed_of_table(const core::table_directory_entry& e);

// cnc_rdspeed: type -1, 0 (feed) or 1 (spindle speed).
int16_t read_feed_and_speed(uint16_t handle, int16_t type, kv_speed* r);
// cnc_acts2: one spindle (1 to the spindles) or all (-1).
int16_t read_actual_speeds(uint16_t handle, int16_t spindle, kv_spindle_speeds* r);
// The spindle words of one kind (0 load, 1 speed code, 2 gear) from record offset 4; the
// spindle argument at offset 0.
int16_t read_spindle_words(int16_t kind, int16_t spindle, kv_spindle_words* r);
// cnc_rdspmeter: type -1, 0 (load) or 1 (speed), count in and out.
int16_t read_spindle_meters(uint16_t handle, int16_t type, int16_t* count, kv_spindle_meter* r);
// cnc_rdsvmeter: count in and out.
int16_t read_servo_meters(uint16_t handle, int16_t* count, kv_servo_meter* r);

// The byte of a parameter at its cached location plus `offset`; 0 when not cached.
bool located(const core::param_location& at);
uint8_t located_byte(const core::param_location& at, uint32_t offset = 0);

// The PMC byte number of signal n within the current path's block ((path - 1) x 1000 + n), with
// path 5 counted as path 1 when `path5_as_1`.
uint16_t signal_number(uint16_t n, bool path5_as_1);

}  // namespace kelvo::state
