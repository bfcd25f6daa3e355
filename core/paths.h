// Path selection: the connection's current path (1 to n, loader paths 5 to 4 + L), the offset of
// its 64 KB window in the CNC window, and the change of path behind cnc_setpath and
// cnc_getpath. Everything works on the calling thread's current connection.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "core/ring_records.h"

namespace kelvo::core {

struct connection;

// The window state of a connection's path, as a change of path moves it: put back on every way
// out unless the change is committed, so that a link error raised part way leaves the connection
// on its old path. Putting it back reads nothing from the CNC (the PMC map comes from its saved
// copy).
class path_state_guard {
 public:
  explicit path_state_guard(connection* c);
  ~path_state_guard() { restore(); }
  path_state_guard(const path_state_guard&) = delete;
  path_state_guard& operator=(const path_state_guard&) = delete;
  void commit() { committed_ = true; }
  // Puts the saved state back now (once; a committed guard does nothing).
  void restore();

 private:
  connection* c_;
  uint16_t path_;
  uint32_t path_offset_;
  uint32_t system_info_address_;
  uint32_t pmc_window_offset_;
  ring_descriptor rings_[ring_count];
  bool committed_ = false;
};

// The worker of cnc_setpath: 0 and the connection on path p (0 or a negative p selects path 1);
// 11 when the CNC has no path p, nothing changed; or a link code.
int16_t select_path(int16_t path);

// 0 when `path` names a path of the CNC as the current window shows it, -1 otherwise. A path
// below 1 becomes 1.
int16_t check_path_number(int16_t& path);

// Path offset = (path - 1) << 16, on the 16-bit value path - 1.
void set_path_offset(uint16_t path);
void set_path_number(uint16_t path);
uint16_t current_path();

// The ring descriptors, then the system info address, of the path whose offset is set.
void reload_path_tables();

// Switches the current connection to `path` in full: number, window offset, path tables, PMC
// window offset and PMC map. Reads only the CNC's ring headers and the information channel.
void switch_to_path(uint16_t path);

// The worker of cnc_getpath: 0 with the current path and the highest path number (4 + loader
// paths when there are loader paths, else the path count), or a link code with neither written.
int16_t get_path_range(uint16_t& current, uint16_t& highest);

}  // namespace kelvo::core
