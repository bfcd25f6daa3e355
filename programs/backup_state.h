// What an open FROM or SRAM transfer keeps in a connection between its start, data and end
// calls. One state serves both: while a transfer of one kind is open no transfer of the other
// kind starts on the same connection. Plain data, held by the connection, zero at open.
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::programs {

// The kind of the open transfer.
inline constexpr uint8_t backup_none = 0;
inline constexpr uint8_t backup_from = 1;  // a FROM file
inline constexpr uint8_t backup_sram = 2;  // an SRAM area

// Its direction.
inline constexpr uint8_t backup_out_of_cnc = 1;  // save, backup, get
inline constexpr uint8_t backup_into_cnc = 2;    // load, restore, put

struct backup_segment {
  uint32_t first;  // first address of the segment
  uint32_t last;   // last address, inclusive
};

struct backup_state {
  uint32_t total;        // length of the transfer stream in bytes
  uint32_t position;     // bytes of the stream transferred so far
  uint32_t page_offset;  // FROM: position within the current 128 KB page, 0 to 0x20000
  backup_segment segments[3];  // SRAM: the segments of the area
  uint16_t area_space;         // SRAM: memory space of the area's data
  uint16_t segment_count;      // SRAM: segments in use, 1 to 3
  uint16_t form;               // FROM: 1 for a form-1 file
  uint16_t recorded_error;     // 5 after a failure the end step must report, else 0
  uint8_t active;              // 1 while a transfer is open
  uint8_t kind;                // backup_none, backup_from, backup_sram
  uint8_t direction;           // backup_out_of_cnc, backup_into_cnc
  uint8_t owns;                // 1 while the transfer holds the CNC-side ownership (id 10)
};
static_assert(sizeof(backup_state) == 48);

inline backup_state& backup_of(core::connection& c) {
  return core::family_state<backup_state>(c.backup);
}
inline const backup_state& backup_of(const core::connection& c) {
  return core::family_state<backup_state>(c.backup);
}
// The state of the calling thread's current connection (inside an exported call).
inline backup_state& backup() { return backup_of(*core::current_connection()); }

// Clears every field of the current connection's state.
inline void reset_backup_state() { backup() = backup_state{}; }

}  // namespace kelvo::programs
