// The read cursor of the waveform data read: where table 200's ring lies and how its records are
// laid, loaded at the start of every data read and used only within it. Plain data, held by the
// connection, zero at open.
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::diagnosis {

struct wave_cursor {
  uint32_t ring_start;      // address of table 200 in its memory space
  uint32_t write_position;  // ring start + the write position of table 196 (+6)
  uint16_t layout;          // word 0 of table 195: 100 for the extended layout
  uint16_t ring_size;       // bytes of table 200
  uint16_t space;           // memory space of table 200
  uint16_t stride;          // bytes of one data record
};
static_assert(sizeof(wave_cursor) == 16);

inline wave_cursor& wave_cursor_of(core::connection& c) {
  return core::family_state<wave_cursor>(c.waveform);
}
inline const wave_cursor& wave_cursor_of(const core::connection& c) {
  return core::family_state<wave_cursor>(c.waveform);
}

}  // namespace kelvo::diagnosis
