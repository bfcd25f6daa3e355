// The machine-state data of the simulated machines: what the identity, position, 5-axis and
// name calls read, laid over a preset image with the image and parameter builders.
//
//   auto cnc = sim::CncImage::mill();
//   sim::add_state_data(cnc, sim::StatePreset::mill);
//   cnc.write_to(board->node(0));
//   sim::CncServer server(*board, cnc);
//   sim::install_state_handlers(server, board->node(0), sim::state_identity(StatePreset::mill));
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/param_builder.h"

namespace kelvo::sim {

enum class StatePreset : uint8_t { mill, lathe, two_path, loader };
// The preset of a kelvo-sim preset name (mill, lathe, two-path, loader).
std::optional<StatePreset> state_preset_named(std::string_view name);

// What the CNC answers of itself through requests.
struct StateIdentity {
  std::array<uint32_t, 4> cnc_id{};  // the identification words (request 772)
};
StateIdentity state_identity(StatePreset preset);

// The parameters the machine-state calls read (axis names, unit system, scaling switches,
// spindle names, and the option byte that opens their gate) for one path of the preset.
std::vector<ParamSpec> state_params(StatePreset preset, uint16_t path);
// The tables: status bytes, module slots, IDs, texts and configuration, system software areas,
// positions, overlaps and the 5-axis data of every path of the preset.
void add_state_tables(CncImage& image, StatePreset preset);
// Both, the parameters built with a ParamBuilder per path.
void add_state_data(CncImage& image, StatePreset preset);
// Both on a kelvo-sim machine: the tables into its image, the parameters declared on its paths
// where the preset does not declare them already.
struct Machine;
void add_state_data(Machine& machine);
StatePreset state_preset_of(const Machine& machine);

}  // namespace kelvo::sim
