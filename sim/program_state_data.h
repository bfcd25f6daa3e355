// The modal data, executing program, restart information and clock of a simulated CNC: the
// tables the modal, program, restart and timer calls read, laid over a preset image.
//
//   auto cnc = sim::CncImage::mill();
//   sim::ProgramBuilder programs(cnc);
//   programs.add(1234, "O1234\nG01X10.\nG02X5.\n%").build();
//   sim::ModalArea(cnc).group(0, 1, true).address(103, 500, 0x80);
//   sim::set_running_program(cnc, 1, {.number = 1234, .reference = programs.first_chunk(1234),
//                                     .position = 14, .next_position = 22});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/machine_state_data.h"

namespace kelvo::sim {

// The modal area (table 23, three blocks of modal_stride bytes; configuration word 0x10).
inline constexpr uint16_t modal_stride = 0x120;

class ModalArea {
 public:
  // Makes table 23 of the path (keeping what it holds) with the stride.
  explicit ModalArea(CncImage& image, uint16_t path = 1, uint16_t block = 0);
  ModalArea& block(uint16_t b);  // the block the setters below write
  // The code of G-code group g, and its commanded bit in the flag word.
  ModalArea& group(uint16_t g, uint8_t code, bool commanded = true);
  ModalArea& one_shot(uint8_t code, bool commanded = true);
  // An address item by its value and flag offsets, or an axis item 0 to 7.
  ModalArea& value_at(uint32_t value_offset, uint32_t flag_offset, int32_t value, uint8_t flag);
  ModalArea& axis(uint16_t i, int32_t value, uint8_t flag);
  // Extended groups from 31 (tables 260, 261 and configuration words 0xf8, 0xfc).
  ModalArea& extended(const std::vector<uint8_t>& codes, uint32_t commanded_bits);
  uint32_t block_address() const;

 private:
  CncImage* image_;
  uint16_t path_;
  uint16_t block_;
};

// What the CNC executes, and where.
struct RunningProgram {
  uint32_t number = 0;     // the executing program (table 12 and the modal area's +100)
  uint32_t main = 0;       // the main program (table 13)
  uint16_t reference = 0;  // its first chunk (0xfff0: none)
  uint32_t position = 0;   // the current block's position (code index)
  uint32_t next_position = 0;
  uint8_t run_mode = 1;  // status byte 0: 0 MDI, 1 memory
  uint8_t t139 = 0x80;   // bit 7: the next block's pointer is held apart
  uint8_t t152 = 0x01;   // bits 0 to 2: blocks in the buffer
  uint8_t t153 = 0x08;   // run mode 0: bit 3 pointer valid, bits 1, 2 the pair
  bool eight_digit = false;
};
// Tables 12, 13, 23 (+100, +250, +252), 28 byte 0, 139, 152, 153, 154 to 162, 163, 308 and
// 306 (the code ring), 426 (repeat counts) of the path.
void set_running_program(CncImage& image, uint16_t path, const RunningProgram& run);

// The restart information (tables 105 to 114) of a path: counts 1 to 4 with their arrays, the
// restart value and the per-axis restart positions.
struct RestartInfo {
  std::vector<int32_t> first, second, third, fourth;
  int32_t value = 0;
  std::vector<int32_t> positions;
  bool second_positions = false;  // table 134 bit 1
};
void set_restart_info(CncImage& image, uint16_t path, const RestartInfo& info);

// The clock (table 299): the date YYYYMMDD and the time HHMMSS.
void set_clock(CncImage& image, uint16_t path, uint32_t date, uint32_t time);

// The presets' data: a program running in memory operation with its modal codes, the restart
// information, the clock, the reset handshake (table 405) and the multi-piece counter.
void add_program_state_data(CncImage& image, StatePreset preset);
// The same on a kelvo-sim machine: the running program joins the programs of each path.
struct Machine;
void add_program_state_data(Machine& machine);
// A program of `text` put into program memory and running on `path` of a kelvo-sim machine,
// its execution pointer at block `block` (0: the first block after the program number line).
void declare_running_program(Machine& machine, uint16_t path, uint32_t number,
                             const std::string& text, uint32_t block);
// The program numbers add_program_state_data puts in the program memory of the paths.
std::vector<uint32_t> program_state_programs(StatePreset preset);

}  // namespace kelvo::sim
