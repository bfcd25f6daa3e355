// The software operator panel of a simulated CNC: the panel signal bytes (table 128), the eight
// general switch bytes (table 129, nonzero = on) and the switch names (table 130, 8 characters
// each), the names declared as the byte parameters 7220 + 8i to 7227 + 8i as well, so that a
// parameter write of a name changes both (sim/operator_panel_handlers.h).
//
//   sim::OperatorPanelDecl panel;
//   panel.switches[2] = 1;
//   sim::add_operator_panel(machine.path(1), panel);
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct OperatorPanelDecl {
  std::array<uint8_t, 12> signals{};
  std::array<uint8_t, 8> switches{};
  std::array<std::string, 8> names;  // up to 8 characters each, blanks after a shorter one
};

// Tables 128 to 130 of the panel.
void add_operator_panel_tables(PathRef path, const OperatorPanelDecl& panel);

struct Machine;
struct PathData;
// Tables 128 to 130 (laid by the path's builders) and parameters 7220 to 7283.
void add_operator_panel(PathData& path, const OperatorPanelDecl& panel);
// The presets' panel on path 1 (not on the mill).
void add_operator_panel_data(Machine& machine);

}  // namespace kelvo::sim
