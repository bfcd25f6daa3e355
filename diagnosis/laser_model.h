// The machine check of the laser functions: they run only on a laser machine, whose machine type
// word (system information +0x06) is " L" or " P".
#pragma once

#include <cstdint>

#include "core/directory.h"

namespace kelvo::diagnosis {

// 0 on a laser machine, -1 otherwise (the callers answer 1).
inline int16_t check_laser_model() {
  const uint16_t type = core::get_machine_type_word();
  return type == core::two_chars(" L") || type == core::two_chars(" P") ? int16_t{0} : int16_t{-1};
}

}  // namespace kelvo::diagnosis
