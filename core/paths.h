// Path selection: the connection's current path (1 to n, loader paths 5 to 4 + L), the offset of
// its 64 KB window in the CNC window, and the change of path behind cnc_setpath and
// cnc_getpath. Everything works on the calling thread's current connection.
#pragma once

#include <cstdint>

#include "core/directory.h"

namespace kelvo::core {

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
