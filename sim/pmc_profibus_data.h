// The PROFIBUS-DP board of a simulated CNC: tables 348 (the board's data area) to 351 for
// either board kind and either slave layout, from a declaration. The presets carry a board of
// kind 1 on the mill and of kind 0 on the lathe; a scenario states one (kind pmc_profibus).
//
//   sim::ProfibusBoard board = sim::preset_profibus_board(1);
//   board.slots.push_back({.slot = 2, .station = 7, .modules = 2});
//   sim::lay_profibus_board(cnc, 1, board);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/presets.h"

namespace kelvo::sim {

// A PMC address of a setting; number 0xffff: none.
struct ProfibusPmc {
  uint8_t size = 0;
  char letter = 'R';
  uint16_t number = 0xffff;
};

// A slave slot of a kind-1 board (0 to 47), with its DI/DO data bytes (the data of its entries
// one after another, by index).
struct ProfibusSlot {
  uint16_t slot = 0;
  uint8_t station = 0;
  uint8_t modules = 1;
  bool in_use = true;
  ProfibusPmc pmc{};
  std::vector<uint8_t> data{};  // at most 128
};

// One DI/DO entry (0 to 47, in table order).
struct ProfibusDido {
  uint8_t station = 0;
  uint8_t index = 0;
  ProfibusPmc input{};
  ProfibusPmc output{};
  uint8_t length = 0;  // data bytes of the entry in its station's slot
};

// The parameters of a master's slave on a kind-0 board (0 to 125).
struct ProfibusSlave {
  uint16_t slave = 0;
  uint16_t active = 1;
  uint16_t ident = 0;
  std::vector<uint8_t> user{};    // at most the layout's 32 or 206 bytes
  std::vector<uint8_t> config{};  // at most 126
  ProfibusPmc input{}, output{};  // its configuration addresses
};

struct ProfibusBoard {
  uint8_t kind = 1;
  // Empty: the kind's first series. A series of neither kind leaves the kind to the mark byte.
  std::string series{};
  std::optional<uint8_t> kind_mark{};  // the byte at + 0xfff0
  std::string version = "09";          // 2 characters
  bool master = true;
  bool slave = true;
  std::string master_software = "DM10", master_version = "03";
  std::string slave_software = "DS10", slave_version = "02";
  // Bus parameters (the rest of the record as an application would set it).
  uint8_t station = 1, rate = 6, highest_station = 126;
  uint32_t rotation_time = 50000;
  std::vector<ProfibusSlave> slaves{};  // kind 0
  // The board's own slave address and status.
  uint8_t own_station = 3;
  ProfibusPmc own_input{4, 'X', 100}, own_output{4, 'Y', 100};
  uint8_t status[4] = {1, 0, 0, 0};
  uint16_t status_word = 0;
  std::vector<ProfibusSlot> slots{};  // kind 1
  std::vector<ProfibusDido> dido{};   // kind 1; the other entries empty
  uint8_t dido_flag = 0;
  uint8_t indication_flag = 1;
  ProfibusPmc indication{0, 'R', 900};
  uint8_t mode = 0x40;  // the mode byte the board shows (+ 5747)
};

// Tables 348 to 351 of the path as the board holds them (table 348 replaced whole).
void lay_profibus_board(CncImage& cnc, uint16_t path, const ProfibusBoard& board);

// The presets' boards: kind 1, master and slave, two slaves in slots 0 and 1 with DI/DO
// entries; kind 0, version 9, master and slave, three slaves with parameters.
ProfibusBoard preset_profibus_board(uint8_t kind);

// The mill carries the kind-1 board, the lathe the kind-0 board.
void add_pmc_profibus_data(Machine& m);

}  // namespace kelvo::sim
