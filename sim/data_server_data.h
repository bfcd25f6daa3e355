// The data server of a simulated CNC (on board 0): the ownership words in the system area
// (table 169, owner and request words free), the data-server block (table 170: the command
// block and the transfer channels), the transfer status block (171), the mode byte (239) and the
// Ethernet board's area (322: channel count, flags with the data-server bit, the settings groups
// by type and the error messages), laid out with sim/cnc_layout.h's data_server constants. The
// CNC side of the words is sim/data_server_handlers.h.
//
//   sim::add_data_server(cnc, {.channels = 2, .messages = {{"LINK", {"CABLE"}}}});
//   sim::add_data_server(cnc, {.board_flags = 0});  // the board's data-server bit clear
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// A settings group of types 1 to 3 of the Ethernet board: a word and texts of 16, 32, 32 and 128
// bytes.
struct BoardGroup {
  uint16_t word = 0;
  std::string text1{}, text2{}, text3{}, text4{};
};

// An error message of the Ethernet board: a title of 32 bytes and up to ten lines of 38.
struct BoardMessage {
  std::string title{};
  std::vector<std::string> lines{};
};

// Texts are laid as given, cut to their field: one that fills its field has no NUL in it.
struct DataServerDecl {
  std::vector<uint16_t> paths = {1};  // the paths whose directories name the tables
  uint16_t channels = 1;              // transfer channels present, 1 to 8
  uint16_t board_flags = data_server::data_server_flag;
  uint8_t mode = data_server::mode0;
  std::array<std::string, 3> type0{};  // 16 bytes each
  std::array<BoardGroup, 3> groups{};  // types 1 to 3
  std::array<std::string, 3> type4{};  // 32, 32 and 128 bytes
  std::string type5_text{};            // 13 bytes
  uint16_t type5_flag = 0;
  std::vector<BoardMessage> messages{};
};

// Where the tables of the data server lie.
struct DataServerLayout {
  DirectoryEntry system_area, block, status, mode, board;
  uint16_t channels = 0;  // as the board's area gives it, at most 8
};

// Lays the data server into the image and names its tables in the directories of decl.paths.
DataServerLayout add_data_server(CncImage& cnc, const DataServerDecl& decl = {});

// The data server as the board's memory shows it in the directory of `path`: nothing when a
// table is missing.
std::optional<DataServerLayout> data_server_in(const BusMemory& mem, uint16_t path = 1);

// The data-server block of the board the system area names (its u16 at dtsv::board_number, 0
// or below: board 0): board 0's is `block0`; board n (1 to 15) is found through the pointer of
// its slot record, in memory space n. Nothing for a board number above 15. For every family that
// reaches the data server of an option board.
std::optional<DirectoryEntry> board_block_in(const BusMemory& mem,
                                             const DirectoryEntry& system_area,
                                             const DirectoryEntry& block0);
// Lays a data-server block of 64 KB on option board n (1 to 15) in memory space n, names it in
// the board's slot record and sets the board number in the system area: the block's place.
DirectoryEntry add_board_data_server(CncImage& cnc, uint16_t board);

struct Machine;
// The data server a preset carries, laid on every path of the machine; nothing for a preset
// without one.
std::optional<DataServerDecl> preset_data_server(const Machine& machine);
// The presets' data server: the machining centre and the loader machine have one (on their main
// path and loader paths); the lathes and the punch press have none.
void add_data_server_data(Machine& machine);

}  // namespace kelvo::sim
