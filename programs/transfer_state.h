// What the program transfers (download, verify and MDI program, upload, DNC) keep in a connection
// between their start and end calls, beside the connection's transfer flags. Plain data, held by
// the connection, zero at open.
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::programs {

struct transfer_state {
  uint16_t download_path;   // the current path when the download started; 0 when idle
  uint16_t upload_path;     // the same for the upload
  uint16_t dnc_path;        // the same for DNC and DNC2
  uint8_t upload_route;     // 0 text decoded on the PC, 1 text sent by the CNC
  uint8_t upload_end_seen;  // the text up to its closing "%" was delivered (both routes)
};
static_assert(sizeof(transfer_state) == 8);

// This state of connection c.
inline transfer_state& transfers_of(core::connection& c) {
  return core::family_state<transfer_state>(c.transfers);
}
inline const transfer_state& transfers_of(const core::connection& c) {
  return core::family_state<transfer_state>(c.transfers);
}
// The state of the calling thread's current connection (inside an exported call).
inline transfer_state& transfers() { return transfers_of(*core::current_connection()); }

}  // namespace kelvo::programs
