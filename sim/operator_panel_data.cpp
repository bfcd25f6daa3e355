/*
 * Declares the software operator panel of a simulated path from one OperatorPanelDecl. The switch
 * names are held twice, as one byte parameter a character and as a table, and both copies take
 * their characters from the same padding helper so that they start out equal. The parameters are
 * set at once, while the tables are left to a builder that runs when the image is laid out.
 */
#include "sim/operator_panel_data.h"

#include <vector>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace op = operator_panel;

// Pads with blanks: "AUX 1" gives blanks at positions 5 to 7.
char name_char(const std::string& name, uint32_t j) { return j < name.size() ? name[j] : ' '; }

}  // namespace

void add_operator_panel_tables(PathRef path, const OperatorPanelDecl& panel) {
  std::vector<uint8_t> names(op::switches * op::name_length);
  for (uint32_t i = 0; i < op::switches; ++i)
    for (uint32_t j = 0; j < op::name_length; ++j)
      names[op::name_length * i + j] = static_cast<uint8_t>(name_char(panel.names[i], j));
  path.table(op::signal_table, {panel.signals.begin(), panel.signals.end()})
      .table(op::switch_table, {panel.switches.begin(), panel.switches.end()})
      .table(op::name_table, names);
}

void add_operator_panel(PathData& path, const OperatorPanelDecl& panel) {
  for (uint32_t i = 0; i < op::switches; ++i)
    for (uint32_t j = 0; j < op::name_length; ++j)
      path.set_param({.number = static_cast<uint16_t>(op::first_name_parameter + 8 * i + j),
                      .type = type_byte,
                      .values = {static_cast<uint8_t>(name_char(panel.names[i], j))}});
  // The panel is captured by value, since the builder outlives the caller's object.
  path.builders.push_back([panel](CncImage& cnc, uint16_t p, const PathData&) {
    add_operator_panel_tables(cnc.path(p), panel);
  });
}

void add_operator_panel_data(Machine& m) {
  // Not on the mill, whose parameter count the transfer budgets measure.
  if (m.kind == Preset::mill) return;
  OperatorPanelDecl panel;
  panel.names = {"SPINDLE",  "COOLANT",  "CHIPCONV", "WORKLAMP",
                 "DOOR LCK", "AIR BLOW", "AUX 1",    "AUX 2"};
  panel.switches = {1, 0, 1, 1, 0, 0, 0, 0};
  // Mode, jog axis, feed and rapid overrides, spindle override, handle, then the key bytes.
  panel.signals = {2, 1, 100, 50, 100, 1, 0, 1, 0, 0, 1, 0};
  add_operator_panel(m.path(1), panel);
}

}  // namespace kelvo::sim
