// The fixture of the tool-life tests: a machining centre or a lathe with tool-life groups laid
// in by the tool-life builder, the option open, 8-digit tool numbers and the count parameters
// as a case asks, and the CNC side of the tool-life writes installed on its server.
#pragma once

#include <cstring>
#include <vector>

#include "sim/tool_life_data.h"
#include "sim/tool_life_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {

class ToolLifeTest : public NcdataTest {
 protected:
  // A lathe instead of the machining centre (before arrange()).
  void lathe() {
    cnc = sim::CncImage::lathe();
    shape.mill = false;
  }
  // Builds the area with `groups`, declares the parameters and opens a handle.
  void arrange() {
    auto& p = params[1];
    p.push_back(option_on);
    p.push_back({.number = 9985, .type = 1, .values = {shape.eight_digit ? 0x20 : 0}});
    p.push_back({.number = 6801, .type = 1, .values = {param6801}});
    p.push_back({.number = 6803, .type = 1, .values = {param6803}});
    sim::ToolLifeBuilder builder(cnc, 1, shape);
    for (const sim::ToolLifeGroup& g : groups) builder.group(g);
    builder.current(current).lathe_counts_time(lathe_time).build();
    built = builder.shape();
    open();
    sim::install_tool_life_handlers(*server, board_->node(0), {{1, built}});
  }

  sim::ToolLifeShape shape{.mill = true, .max_groups = 8, .max_tools = 4};
  sim::ToolLifeShape built;
  std::vector<sim::ToolLifeGroup> groups;
  uint16_t current = 0;
  bool lathe_time = false;
  int32_t param6801 = 0;
  int32_t param6803 = 0;
};

// Values of a range record or item array.
inline int32_t long_at(const std::vector<uint8_t>& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}
inline int16_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
  int16_t v;
  std::memcpy(&v, bytes.data() + offset, 2);
  return v;
}

}  // namespace kelvo::ncdata::test
