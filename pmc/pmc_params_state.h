// Per-connection state of the PMC parameter text transfer (plain data, held by the connection,
// zero at open). Reset by each successful start; the end call clears `started`.
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::pmc {

// The control groups the transfer copies from the PMC: the copy's room.
constexpr uint16_t param_copy_groups = 58;

struct param_transfer_state {
  // Current number within the section. 32 bits, so that a step past the last number 65535 ends
  // a walk instead of wrapping to its start.
  uint32_t item;
  uint16_t path;        // the current path at the start; other paths answer 1
  uint16_t state;       // position in the text, 0 (opening) to 8 (closing)
  uint16_t field;       // control group field of the reader, 0 to 3
  int16_t result;       // the last failure stored by the reads and writes; the end call answers it
  int16_t group_count;  // the writer's start sets -1: the groups are not copied yet
  uint16_t copied_groups;  // groups held in control_data
  uint8_t started;         // 1 from a successful start to the end call
  uint8_t finished;        // the closing "%" was produced or consumed
  uint8_t long_numbers;    // six-digit line numbers and the title line
  uint8_t reserved;
  uint8_t control_data[6 + 8 * param_copy_groups];  // as pmc_rdcntldata fills it
};

inline param_transfer_state& param_transfer_of(core::connection& c) {
  return core::family_state<param_transfer_state>(c.pmc_params);
}

}  // namespace kelvo::pmc
