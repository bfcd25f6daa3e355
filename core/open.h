// Handle-open initialisation: the steps that make a new connection usable and refuse the CNCs
// this library cannot serve. They run with the new connection current and its return point set.
#pragma once

#include <cstdint>

namespace kelvo::core {

// What every path window must reach.
constexpr uint16_t min_directory_entries = 168;
constexpr uint16_t min_config_block_size = 234;

// The open's part of the CNC: driver and board, every path's tables, the option bytes. 0, -3 the
// driver or board cannot be used, -7 the CNC is not one this library serves, or a link code.
// Leaves the connection on path 1 with its tables loaded.
int16_t init_cnc();

// Driver check, board type, the board's window space code and the CNC's session word; the
// current path 0. 0, -3 or a link code.
int16_t open_link();
// The version and type of every path, its first required tables and its configuration block;
// then path 1's tables, the option bytes, the table 381 and 382 copies and the transfer area.
// 0, -7 or a link code.
int16_t check_path_tables();
// The second required tables of every path. 0 or -7.
int16_t check_table_lists();
// The PMC directories of path 1 and of every loader path. 0, -7 or a link code.
int16_t check_loader_paths();
// CNC parameters 9968 and 9985 into the option byte and the second option byte (0 when a
// parameter cannot be read).
void load_option_flags();

// The open's last step: the node's parameter-location cache, built with full path switches.
void build_open_param_locations(uint8_t node);

}  // namespace kelvo::core
