// The core's own per-connection state: the record of the last exported call of a connection
// (plain data, held by the connection).
#pragma once

#include <cstdint>

namespace kelvo::core {

// The last call that passed the handle and link checks and was not ended by a raised error.
struct last_call_record {
  int16_t result;
  char name[64];           // NUL-terminated
  int32_t program_number;  // of the deleting and renaming calls, else 0
};
static_assert(sizeof(last_call_record) == 72);

}  // namespace kelvo::core
