// An option board n carrying a data server, as the file transfers through its channels see it:
// the board number in the system area (+0x1180), the board's slot record (system area + 0x100
// + 0x30 n, its pointer at +0x14 leading to the block address at +0x20), and in the board's
// memory space n the descriptor (pointer at 0x3000: flags with the file-transfer bit, a ready
// word) and the channel table (pointer at 0x3018): eight channels of the data-server block's
// channel layout, channel 0 at its start and channel k 0x5000 + 0xb000 k after it. The board's
// data-server block is the channel table's address, so its command block follows channel 0.
// Byte parameters 941 to 948 give the device number (11 to 17) each channel serves. The CNC
// side of the channels is sim/option_board_handlers.h.
//
//   sim::add_option_board(cnc, {.number = 3});
//   machine.path(1).set_param({.number = 942, .type = 1, .values = {11}});  // device 11: channel 1
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct OptionBoardDecl {
  uint16_t number = 2;  // also the memory space of the board, 1 to 15
  uint16_t flags = option_board::files_flag;
  uint16_t ready = 1;
  // Parameters 941 to 948: the device of channels 0 to 7 (0: none).
  std::array<uint8_t, option_board::channel_count> devices = {11, 12};
  std::map<std::string, std::vector<uint8_t>> files{};  // the board's disk
};

// Where the board's channels lie.
struct OptionBoardLayout {
  uint8_t space = 0;
  uint32_t channels = 0;  // channel 0's address in the board's space
  uint32_t channel(uint16_t k) const { return channels + option_board::channel_offset(k); }
};

// Lays the board into the image (not the parameters: they belong to the paths).
OptionBoardLayout add_option_board(CncImage& cnc, const OptionBoardDecl& decl = {});

// The board as the memory shows it through path 1's system area: nothing when the board
// number is outside 1 to 15.
std::optional<OptionBoardLayout> option_board_in(const BusMemory& mem);

struct Machine;
// The presets' option board: the loader machine carries board 2 (devices 11 and 12 on
// channels 0 and 1, a few disk files); the others have none.
std::optional<OptionBoardDecl> preset_option_board(const Machine& machine);
// Lays the machine's option board (Machine::option_board) with its parameters on every path.
void add_option_board_data(Machine& machine);

}  // namespace kelvo::sim
