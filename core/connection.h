// The record of one open handle, and the process-wide state the core keeps.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace kelvo::core {

struct call_context;  // an exported call in progress (frame.h)

// One open handle's connection. Zero-filled at open, owned by the handle table.
struct connection {
  uint16_t detail_words[2];   // detail number and detail data of the last failure
  uint16_t current_path;      // 1..8 (0 during the first steps of the open)
  uint16_t window_space_code; // the board's space code of the CNC's own memory, read at open
  uint32_t path_offset;       // (current path - 1) << 16
  uint16_t port_base;         // second platform family: the board's first I/O port
  uint8_t node;               // node number given to the open
  uint8_t upload_active;
  uint8_t download_active;
  uint8_t dnc_active;
  uint16_t reserved_channel;
  uint16_t session_word;      // the CNC's session word read at open
  uint32_t* shared_slot;      // this node's two flags in the shared block
  call_context* return_point; // the exported call in progress, none between calls
};

// Process-wide state built at process attach.
struct process_state {
  uint32_t module_handle = 0;
  bool platform_nt = true;  // false: the second family (port cycles, driver lock calls)
  std::shared_ptr<platform::Device> device;
  uint16_t board_type = 0;  // the answer of the last open's board-type query
};
process_state& process();

}  // namespace kelvo::core
