// What one exported call has read of the CNC's description of its memory: the path window
// header's words, the system information record's fields, configuration words, directory entries
// and the layout words of table headers, each read once per call and reused by the rest of it.
//
// It belongs to the outermost exported call in progress on the connection: the frame of that
// call starts it empty and clears it when the call ends, so nothing is kept between calls. An
// export that a worker calls runs inside it and neither clears nor replaces it. The values are
// those of one path window: a change of the path offset or of the system information address
// empties it, and so does every request posted (the CNC may change its memory while it answers).
#pragma once

#include <cstdint>

namespace kelvo::core {

struct call_state {
  static constexpr uint32_t word_room = 48;
  static constexpr uint32_t entry_room = 40;

  struct held_word {
    uint32_t key;     // what was read: its kind, width and memory space
    uint32_t offset;  // its offset or address
    uint32_t value;
  };
  struct held_entry {
    uint16_t index;
    uint16_t size;
    uint16_t space;
    uint32_t address;
  };

  uint8_t active;         // an outermost exported call is in progress
  uint32_t path_offset;   // the window the values belong to
  uint32_t info_address;  // the system information record they were read from
  uint32_t word_count;
  uint32_t entry_count;
  held_word words[word_room];
  held_entry entries[entry_room];
};

}  // namespace kelvo::core
