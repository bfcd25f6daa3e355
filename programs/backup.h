// What the FROM and SRAM backup calls share besides their state: the CNC's support check.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// Offset of the backup support level byte in the system area.
inline constexpr uint32_t backup_support_byte = 0x411;

// 1 when the CNC offers no backup functions (its support level, a signed byte of the system
// area, is below 3), else 0.
int16_t check_backup_support();

}  // namespace kelvo::programs
