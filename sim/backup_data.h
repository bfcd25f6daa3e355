// The system-area words the FROM and SRAM backup functions of the CNC share.
#pragma once

#include <cstdint>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"

namespace kelvo::sim {

// The CNC's backup support level (system area byte 0x411): 3 and above offer the backup
// functions.
void set_backup_support(CncImage& cnc, uint8_t level);
// The owner word and both request words of the backup function free (0xffff), or the owner
// word `owner` (another user holds the function).
void set_backup_owner(CncImage& cnc, uint16_t owner = backup_fields::free_owner);

}  // namespace kelvo::sim
