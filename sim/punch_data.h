// The data of the punch-press CNC: the item tables of the tool data (241), the multi-tool data
// (242) and the magazine data (243), the tool-life control block (240), and the zone parameters
// (the safety zones, tool zones and the selected zone) with the active-zone signal G232.
//
//   auto cnc = sim::CncImage::mill();
//   cnc.path(1).info().machine_type = sim::two_chars(" P");
//   sim::build_item_table(cnc, 1, 241, {{.size = 2, .entries = 10, .values = {1, 2, 3}}});
//   sim::Machine m = sim::make_machine(sim::Preset::punch);  // calls add_punch_data
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// One item of an item table: element size (0: the CNC has no such item), the number of
// entries, and the values of the first entries (little-endian, in the element's width; a
// compound element of 13 bytes takes its byte and three longs from four values each).
struct ItemSpec {
  uint16_t size = 0;
  uint16_t entries = 0;
  std::vector<int64_t> values;
};

// Lays out an item table on `path`: its data in the table space, the table's descriptors
// (base, then total, offset and size per item). Answers the base address of the data.
uint32_t build_item_table(CncImage& cnc, uint16_t path, uint16_t table,
                          const std::vector<ItemSpec>& items);

// The tool-life control block (table 240): items 0 to 4 with their sizes (0: absent) and
// values.
struct ControlItemSpec {
  uint16_t size = 0;
  int64_t value = 0;
};
uint32_t build_control_table(CncImage& cnc, uint16_t path,
                             const std::vector<ControlItemSpec>& items);

// The machine's zone parameters, the G232 signal and the punch tables, on every path of a
// punch-press machine (machine type " P"); other machines are left as they are.
struct Machine;
void add_punch_data(Machine& machine);

}  // namespace kelvo::sim
