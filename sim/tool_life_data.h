// The tool life management of a simulated CNC: tool-life groups with their tools, laid into a
// CncImage path as the CNC keeps them (tables 83, 84, 85 with the extended area, 98, 99, 100,
// 101, 102 and the exchange bitmap 419), in the machining-centre layout or the lathe layout.
//
//   sim::ToolLifeBuilder(cnc, 1, {.mill = true, .max_groups = 8, .max_tools = 4})
//       .group({.number = 1, .life = 100, .count = 12, .in_use = 1,
//               .tools = {{.number = 1001, .length = 1, .radius = 21, .status = 3}}})
//       .current(1)
//       .build();
//
// The offset count (configuration word 6) is the image's: set it before build(). Counters are
// stored as given (CNC units: a time counter counts 1/15 or 1/60 of the reported unit).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// The geometry of the area.
struct ToolLifeShape {
  bool mill = true;            // machining-centre layout, else lathe layout
  bool eight_digit = false;    // 8-digit tool numbers (parameter 9985 bit 5)
  bool large_offsets = false;  // offset count above 400
  bool wide_lathe = false;     // lathe tool numbers are u32 (table 100 bit 0x40)
  uint16_t max_groups = 16;
  uint8_t max_tools = 4;

  uint32_t entry_size() const;  // machining-centre tool entry
  uint32_t group_size() const;
  bool extended() const { return mill && eight_digit; }
  uint32_t extended_n() const;
  uint32_t extended_start() const;  // from table 85's address
  uint32_t extended_offset(uint32_t array, uint16_t group) const;
  uint32_t table85_size() const;
};

struct ToolLifeTool {
  uint32_t number = 0;
  uint16_t length = 0;  // offset numbers (machining centre only)
  uint16_t radius = 0;
  uint8_t status = 1;  // 1 to 3 (machining centre only; the lathe derives it)
};

struct ToolLifeGroup {
  uint16_t number = 1;
  uint32_t life = 0;
  uint32_t count = 0;  // as stored
  bool time = false;   // group flag bit 6: counts time
  uint8_t in_use = 0;  // 1-based index of the tool in use, 0 none
  std::vector<ToolLifeTool> tools;
  uint32_t extra1 = 0, extra2 = 0;  // extended arrays 3 and 2
  bool active = false;              // table 99 bit
  bool exchange = false;            // table 419 bit
};

class ToolLifeBuilder {
 public:
  // `shape.large_offsets` is taken from the image's configuration word 6.
  ToolLifeBuilder(CncImage& cnc, uint16_t path, ToolLifeShape shape);

  ToolLifeBuilder& group(ToolLifeGroup g);
  ToolLifeBuilder& current(uint16_t g);         // table 83
  ToolLifeBuilder& lathe_counts_time(bool on);  // table 98 bit 2
  ToolLifeBuilder& use_groups(uint16_t t101, uint16_t t102);
  const ToolLifeShape& shape() const { return shape_; }
  void build();

 private:
  CncImage& cnc_;
  uint16_t path_;
  ToolLifeShape shape_;
  std::map<uint16_t, ToolLifeGroup> groups_;
  uint16_t current_ = 0;
  bool lathe_time_ = false;
  uint16_t t101_ = 0, t102_ = 0;
};

// What a path of a kelvo-sim machine holds (PathData::tool_life): no shape, no tool life
// management; groups and the current group laid in by Machine::build.
struct ToolLifeData {
  std::optional<ToolLifeShape> shape;
  std::vector<ToolLifeGroup> groups;
  uint16_t current = 0;
  bool lathe_time = false;                    // table 98 bit 2: the lathe's groups count time
  ToolLifeGroup& set_group(ToolLifeGroup g);  // replaces a group of the same number
};
void build_tool_life(CncImage& cnc, uint16_t path, const ToolLifeData& data);

// The groups of kelvo-sim's machines: a few groups with tools on every main path, in the layout
// of the machine type, with parameter 9985 declared (8-digit tool numbers off) where a path does
// not declare it.
struct Machine;
void add_tool_life_data(Machine& machine);

}  // namespace kelvo::sim
