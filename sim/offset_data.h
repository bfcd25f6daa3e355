// The offsets and pitch error data of a simulated CNC: tool offsets in the machining-center or
// the lathe layout (after the path's machine type), work zero offsets, the two work shift sets,
// the number of work coordinate systems, B-axis offsets, pitch error data and the scaling flags,
// laid into a CncImage path.
//
//   sim::OffsetBuilder(cnc, 1)
//       .tool_offsets(1, 200)          // memory type 1, offsets 1 to 200
//       .tool(1, 100, 12345)           // internal type 1, number 100
//       .work_offsets(55)              // numbers 0 to 54 (tables 4 and 5)
//       .work(1, 2, -156000);          // number 1, axis 2
//
// Tool offset tables by layout (what the CNC's software knows of itself): see tool_place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// Where the CNC keeps the value of tool offset `number` of internal type `type`: its table, the
// index of the value in it and its width (1 or 4 bytes). Lathe: types 0 to 8 in tables 1, 0, 2,
// 3, 92 to 96 (type 0 one byte a number); machining center, memory type 0: type 0 in table 0
// (numbers 1 to 99) and table 1 (from 100 on); memory type 1: type 0 table 2, type 1 tables 0/1;
// other memory types: types 0 to 3 in tables 3, 2, 1, 0.
struct ToolPlace {
  uint16_t table;
  uint32_t index;
  uint32_t width;
};
ToolPlace tool_place(bool lathe, uint16_t memory_type, uint16_t type, uint16_t number);
// The lathe layout: every machine type but M (by the machining kind when the record has one).
bool lathe_layout(const SystemInfo& info);
// The internal types of a layout.
uint16_t tool_types(bool lathe, uint16_t memory_type);
// The memory types a tool offset memory of kelvo-sim's CNCs has (0 to 2).
constexpr uint16_t last_tool_memory_type = 2;

class OffsetBuilder {
 public:
  explicit OffsetBuilder(CncImage& cnc, uint16_t path = 1);

  // Configuration word 2 (memory type) and 6 (count), and every table of the layout, zeroed.
  OffsetBuilder& tool_offsets(uint16_t memory_type, uint16_t count);
  OffsetBuilder& tool(uint16_t type, uint16_t number, int32_t value);
  // Configuration word 0xa (sets) and tables 4 (numbers 0 to 6) and 5 (from 7 on), zeroed.
  OffsetBuilder& work_offsets(uint16_t sets);
  OffsetBuilder& work(uint16_t number, uint16_t axis, int32_t value);
  // Tables 236 (set 0) and 237 (set 1), one value an axis slot.
  OffsetBuilder& work_shift(int set, uint16_t axis, int32_t value);
  OffsetBuilder& coordinate_systems(uint16_t count);  // table 427
  // Tables 252 (the flag byte), 253 and, for memory type 1, 254 (type 0).
  OffsetBuilder& b_offsets(uint16_t memory_type, uint8_t flags = 0);
  OffsetBuilder& b_offset(uint16_t type, uint16_t number, int32_t value);
  // Configuration word 0x1e (points) and table 29 (two values a byte; the second bank of a CNC
  // with more than 1024 points from byte 1500 on).
  OffsetBuilder& pitch(uint16_t points);
  OffsetBuilder& pitch_value(uint16_t number, int8_t value);
  // Tables 76 and 77: 0 no scaling, 50 or 127.
  OffsetBuilder& scaling(uint32_t divisor);

 private:
  bool lathe();
  uint16_t max_axes();
  CncImage& cnc_;
  uint16_t path_;
  uint16_t tool_memory_type_ = 0;
  uint16_t b_memory_type_ = 0;
};

// What a kelvo-sim machine's path declares of its offsets (presets and scenario files).
struct OffsetDecls {
  std::optional<uint16_t> tool_memory_type;
  uint16_t tool_count = 0;                                 // 0: no tool offset tables
  std::map<std::pair<uint16_t, uint16_t>, int32_t> tools;  // (internal type, number) -> value
  uint16_t work_sets = 0;                                  // 0: no work offset tables
  std::map<std::pair<uint16_t, uint16_t>, int32_t> work;   // (number, axis) -> value
  bool work_shift = false;                                 // tables 236 and 237
  std::map<std::pair<int, uint16_t>, int32_t> shifts;      // (set 0 or 1, axis) -> value
  std::optional<uint16_t> coordinate_systems;              // table 427
  // B-axis offsets of the tool offsets' memory type (tables 252 to 254).
  bool b_axis = false;
  uint8_t b_flags = 0;
  std::map<std::pair<uint16_t, uint16_t>, int32_t> b_values;  // (internal type, number) -> value
  uint16_t pitch_points = 0;                                  // 0: no pitch error table
  std::map<uint16_t, int8_t> pitch;                           // number -> value (-8 to 7)

  // Lays the tool offsets (and the B-axis offsets) in the layout of another memory type: each
  // value keeps its kind (geometry, wear, ...) where the new memory type has that kind, and is
  // dropped where it has not.
  void set_tool_memory_type(bool lathe, uint16_t memory_type);

  void build(CncImage& cnc, uint16_t path) const;
};

// The offsets of kelvo-sim's machines, on every main path: tool offsets, work zero offsets, the
// two work shift sets, the coordinate-system count and pitch error data; B-axis offsets on the
// lathe paths.
struct Machine;
void add_offset_data(Machine& machine);

}  // namespace kelvo::sim
