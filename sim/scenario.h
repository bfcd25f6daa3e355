// Scenario files: a TOML file that lays parameters, diagnosis data, PMC bytes, table bytes,
// programs, board state and canned answers over the preset machines of kelvo-sim, through the
// same declarations (sim/presets.h) and builders the tests use. The format is in
// docs/simulator.md, with a commented example in examples/scenario.toml.
//
//   sim::SimulatorSetup setup;
//   setup.machines[0] = sim::make_machine(sim::Preset::mill);
//   sim::apply_scenario_file("lab.toml", setup, sim::Preset::mill);  // throws ScenarioError
//
// A scenario is checked whole before anything of it is used: a bad one is refused with the file,
// the line and the reason ("lab.toml:12: parameter 1320: axis 4 beyond the path's 3 axes").
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/presets.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// A node's board state as a scenario sets it; what it leaves unset stays as the board has it.
struct NodeBoard {
  std::optional<bool> link_up;
  std::optional<bool> cnc_ready;
  std::optional<bool> board_error;
  std::optional<uint16_t> status_word;  // bit 0 → -4, bit 1 → -5, bit 0x100 → -10
};

// What kelvo-sim serves: the machines by node, their boards' state and the driver's board type.
struct SimulatorSetup {
  std::optional<uint16_t> board_type;
  std::map<uint8_t, Machine> machines;
  std::map<uint8_t, NodeBoard> boards;
};

class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(const std::string& file, uint32_t line, const std::string& reason);
  std::string file;
  uint32_t line;  // 0: the file as a whole (it cannot be read)
  std::string reason;
};

// Lays the scenario over `setup`. A node the scenario names that `setup` lacks is added with the
// scenario's preset for it, else `default_preset`; a preset named for a node replaces its
// machine before the node's values are laid over it. On an error `setup` is left unchanged.
void apply_scenario(std::string_view text, const std::string& file, SimulatorSetup& setup,
                    Preset default_preset);
// The file must be a regular file of at most scenario_size_limit bytes; anything else is refused
// (ScenarioError with line 0) without being read.
inline constexpr size_t scenario_size_limit = size_t{16} << 20;
void apply_scenario_file(const std::string& path, SimulatorSetup& setup, Preset default_preset);

// Sets what the node's board state states on the board.
void apply_board(const NodeBoard& state, SimBoard& board, uint8_t node);

}  // namespace kelvo::sim
