// The system-area words the FROM and SRAM backup functions of the CNC share.
#pragma once

#include <cstdint>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// The CNC's backup support level (system area byte 0x411): 3 and above offer the backup
// functions.
void set_backup_support(CncImage& cnc, uint8_t level);

}  // namespace kelvo::sim
