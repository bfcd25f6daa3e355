// What CNC a handle is connected to: the system information record, the status bytes, the
// installed modules and their software, the module configuration, the model, identification
// and version words and the number of spindles. Everything is read afresh on every call, on the
// calling thread's current connection.
#pragma once

#include <cstdint>

#include "kelvo32.h"

namespace kelvo::state {

// The 402-byte configuration record of cnc_sysconfig: 0, -7 when the CNC type has no
// configuration area, or a link code.
int16_t read_system_config(kv_sysconfig* record);

// The 16 slot codes of the module slot table: 0, 6 (absent) or -7 (beyond the directory).
int16_t read_slot_table(uint8_t* codes);
// The second module ID word of each listed slot (0xffff for the others) into ids[16], for the
// slot codes given: 0, 6 or -7 when the CNC lacks the module ID table.
int16_t read_module_ids(const uint8_t* codes, uint16_t* ids);

// The number of spindles of the system information record: 0 or a code of the entry checks.
int16_t read_spindle_count(uint16_t handle, uint16_t* count);

// Status byte n (0 to 6) of the CNC's status table.
uint8_t read_status_byte(uint32_t n);
inline uint8_t read_status_byte0() { return read_status_byte(0); }
inline uint8_t read_status_byte1() { return read_status_byte(1); }
inline uint8_t read_status_byte2() { return read_status_byte(2); }
inline uint8_t read_status_byte3() { return read_status_byte(3); }
inline uint8_t read_status_byte4() { return read_status_byte(4); }
inline uint8_t read_status_byte5() { return read_status_byte(5); }
inline uint8_t read_status_byte6() { return read_status_byte(6); }

}  // namespace kelvo::state
