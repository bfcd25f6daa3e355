// What the typed download (CNC data of a given type into the download ring, or fixture offsets
// read from NC text) and the data upload (CNC data of a given type as NC text) keep in a
// connection between their start and end calls. Plain data, held by the connection, zero at
// open; a failed link clears it with the locks it stood for.
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::programs {

// Typed download states.
inline constexpr uint8_t typed_idle = 0;
inline constexpr uint8_t typed_cnc_side = 2;     // the CNC takes the text from the ring
inline constexpr uint8_t typed_offset_text = 3;  // the library applies fixture offsets itself

// Data upload states.
inline constexpr uint8_t data_upload_idle = 0;
inline constexpr uint8_t data_upload_program = 1;  // a program decoded on the PC
inline constexpr uint8_t data_upload_cnc = 2;      // the CNC sends the text (request 651)
inline constexpr uint8_t data_upload_offsets = 3;  // fixture offsets written as text here

struct typed_transfer_state {
  int32_t kept_program;      // the program cnc_dwnend3m selects; valid while has_kept_program
  uint16_t typed_code;       // request code of the typed start and of the CNC's answers
  uint8_t typed;             // typed download state (typed_*)
  uint8_t typed_detail;      // 1: an early answer of status 5 keeps its detail words
  uint8_t line_state;        // offset text: 0 first line to skip, 1 inside, 2 "%" seen
  uint8_t incremental;       // offset text: 0 values replace the offsets, 1 are added
  uint8_t has_kept_program;  // cnc_dwnstart3m was given a program number
  uint8_t data_upload;       // data upload state (data_upload_*)
  int8_t data_upload_mark;  // program route: 0, -5/-7 held-back start answer, 1, 2; CNC route: 1 at
                            // the end
  uint8_t reserved;
  uint16_t offset_counter;  // offsets as text: 0 header next, 1 to 8 the offset, 9 "%", 10 done
};
static_assert(sizeof(typed_transfer_state) == 16);

inline typed_transfer_state& typed_of(core::connection& c) {
  return core::family_state<typed_transfer_state>(c.typed);
}
inline const typed_transfer_state& typed_of(const core::connection& c) {
  return core::family_state<typed_transfer_state>(c.typed);
}
// The state of the calling thread's current connection (inside an exported call).
inline typed_transfer_state& typed() { return typed_of(*core::current_connection()); }

}  // namespace kelvo::programs
