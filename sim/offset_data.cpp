#include "sim/offset_data.h"

#include <stdexcept>
#include <utility>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

constexpr uint16_t lathe_tool_tables[9] = {1, 0, 2, 3, 92, 93, 94, 95, 96};
constexpr uint16_t low_work_numbers = 7;  // numbers 0 to 6 in table 4

uint32_t room(uint32_t n) { return n == 0 ? 4 : n; }  // a table has at least one value

// The internal type that holds a kind of value, the kinds numbered as an application's single
// reads number them (the machining center 0 to 3, the lathe 0 to 9 with 6 and 7 both the tip);
// -1 where the memory type has no such kind.
constexpr int kind_count = 10;
int16_t internal_type(bool lathe, uint16_t memory_type, int kind) {
  if (lathe) {
    constexpr int16_t type1[kind_count] = {5, 1, 7, 3, 8, 4, 0, 0, 6, 2};
    constexpr int16_t other[kind_count] = {1, -1, 3, -1, 4, -1, 0, -1, 2, -1};
    return (memory_type == 1 ? type1 : other)[kind];
  }
  const int types = tool_types(false, memory_type);
  if (kind >= types) return -1;
  return static_cast<int16_t>(memory_type == 0 ? kind : types - 1 - kind);
}

}  // namespace

bool lathe_layout(const SystemInfo& info) {
  if (info.machining_kind == 1 || info.machining_kind == 2) return info.machining_kind == 2;
  return info.machine_type != two_chars(" M");
}

uint16_t tool_types(bool lathe, uint16_t memory_type) {
  if (lathe) return memory_type == 1 ? 9 : 5;
  return memory_type == 0 ? 1 : memory_type == 1 ? 2 : 4;
}

ToolPlace tool_place(bool lathe, uint16_t memory_type, uint16_t type, uint16_t number) {
  if (lathe) return {lathe_tool_tables[type], number - 1u, type == 0 ? 1u : 4u};
  const bool split = memory_type == 0 || (memory_type == 1 && type == 1);
  if (split) return number < 100 ? ToolPlace{0, number - 1u, 4} : ToolPlace{1, number - 100u, 4};
  if (memory_type == 1) return {2, number - 1u, 4};
  return {static_cast<uint16_t>(3 - type), number - 1u, 4};
}

OffsetBuilder::OffsetBuilder(CncImage& cnc, uint16_t path) : cnc_(cnc), path_(path) {}

bool OffsetBuilder::lathe() { return lathe_layout(cnc_.path(path_).info()); }

uint16_t OffsetBuilder::max_axes() { return cnc_.path(path_).info().max_axes; }

OffsetBuilder& OffsetBuilder::tool_offsets(uint16_t memory_type, uint16_t count) {
  PathRef p = cnc_.path(path_);
  tool_memory_type_ = memory_type;
  p.config_word(0x02, memory_type).config_word(0x06, count);
  std::map<uint16_t, uint32_t> sizes;
  for (uint16_t t = 0; t < tool_types(lathe(), memory_type); ++t) {
    for (uint16_t n = 1; n <= count; ++n) {
      const ToolPlace at = tool_place(lathe(), memory_type, t, n);
      sizes[at.table] = std::max(sizes[at.table], (at.index + 1) * at.width);
    }
  }
  for (const auto& [table, size] : sizes) p.empty_table(table, room(size));
  return *this;
}

OffsetBuilder& OffsetBuilder::tool(uint16_t type, uint16_t number, int32_t value) {
  if (type >= tool_types(lathe(), tool_memory_type_)) throw std::out_of_range("tool offset type");
  const ToolPlace at = tool_place(lathe(), tool_memory_type_, type, number);
  PathRef p = cnc_.path(path_);
  if (at.width == 1) {
    p.table_bytes(at.table, at.index, {static_cast<uint8_t>(value)});
  } else {
    p.table_long(at.table, at.index * 4, static_cast<uint32_t>(value));
  }
  return *this;
}

OffsetBuilder& OffsetBuilder::work_offsets(uint16_t sets) {
  PathRef p = cnc_.path(path_);
  const uint32_t set_size = 4u * max_axes();
  p.config_word(0x0a, sets);
  p.empty_table(4, set_size * std::min<uint16_t>(sets, low_work_numbers));
  if (sets > low_work_numbers) p.empty_table(5, set_size * (sets - low_work_numbers));
  return *this;
}

OffsetBuilder& OffsetBuilder::work(uint16_t number, uint16_t axis, int32_t value) {
  const bool high = number >= low_work_numbers;
  const uint32_t index = high ? number - low_work_numbers : number;
  cnc_.path(path_).table_long(high ? 5 : 4, (index * max_axes() + axis - 1u) * 4,
                              static_cast<uint32_t>(value));
  return *this;
}

OffsetBuilder& OffsetBuilder::work_shift(int set, uint16_t axis, int32_t value) {
  PathRef p = cnc_.path(path_);
  const auto table = static_cast<uint16_t>(set == 0 ? 236 : 237);
  if (table >= p.directory_count() || p.entry_of(table).size == 0)
    p.empty_table(table, 4u * max_axes());
  p.table_long(table, 4u * (axis - 1u), static_cast<uint32_t>(value));
  return *this;
}

OffsetBuilder& OffsetBuilder::coordinate_systems(uint16_t count) {
  cnc_.path(path_).table(427, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)});
  return *this;
}

OffsetBuilder& OffsetBuilder::b_offsets(uint16_t memory_type, uint8_t flags) {
  PathRef p = cnc_.path(path_);
  b_memory_type_ = memory_type;
  p.config_word(0x02, memory_type).table(252, {flags}).empty_table(253, 9 * 4);
  if (memory_type == 1) p.empty_table(254, 9 * 4);
  return *this;
}

OffsetBuilder& OffsetBuilder::b_offset(uint16_t type, uint16_t number, int32_t value) {
  const uint16_t table = b_memory_type_ == 1 && type == 0 ? 254 : 253;
  cnc_.path(path_).table_long(table, 4u * (number - 1u), static_cast<uint32_t>(value));
  return *this;
}

OffsetBuilder& OffsetBuilder::pitch(uint16_t points) {
  PathRef p = cnc_.path(path_);
  p.config_word(0x1e, points);
  const uint32_t bytes = points > 1024 ? 1500 + (points / 2 + 1) / 2 : (points + 1u) / 2;
  p.empty_table(29, room(bytes));
  return *this;
}

OffsetBuilder& OffsetBuilder::pitch_value(uint16_t number, int8_t value) {
  PathRef p = cnc_.path(path_);
  const uint32_t at = p.entry_of(29).address + number / 2u;
  uint8_t byte = cnc_.peek8(CncImage::table_space, at);
  const auto nibble = static_cast<uint8_t>(value & 0x0f);
  byte = number % 2 == 0 ? static_cast<uint8_t>((byte & 0xf0) | nibble)
                         : static_cast<uint8_t>((byte & 0x0f) | nibble << 4);
  p.table_bytes(29, number / 2u, {byte});
  return *this;
}

OffsetBuilder& OffsetBuilder::scaling(uint32_t divisor) {
  PathRef p = cnc_.path(path_);
  p.table(76, {static_cast<uint8_t>(divisor != 0 ? 0x01 : 0x00)});
  p.table(77, {static_cast<uint8_t>(divisor == 127 ? 0x04 : 0x00)});
  return *this;
}

void OffsetDecls::set_tool_memory_type(bool lathe, uint16_t memory_type) {
  const uint16_t old = tool_memory_type.value_or(0);
  tool_memory_type = memory_type;
  if (old == memory_type) return;
  std::map<std::pair<uint16_t, uint16_t>, int32_t> relaid;
  for (const auto& [key, value] : tools) {
    for (int kind = 0; kind < kind_count; ++kind) {
      if (internal_type(lathe, old, kind) != key.first) continue;
      const int16_t type = internal_type(lathe, memory_type, kind);
      if (type >= 0) relaid[{static_cast<uint16_t>(type), key.second}] = value;
      break;  // the first kind of the type (the lathe's tip has two)
    }
  }
  tools = std::move(relaid);
  // B-axis offsets: table 253 holds the one kind of the other memory types, which is the
  // geometry (type 1) of memory type 1; its wear (type 0, table 254) has no place there.
  std::map<std::pair<uint16_t, uint16_t>, int32_t> b;
  for (const auto& [key, value] : b_values) {
    const bool geometry = old == 1 ? key.first == 1 : key.first == 0;
    if (geometry) b[{static_cast<uint16_t>(memory_type == 1 ? 1 : 0), key.second}] = value;
  }
  b_values = std::move(b);
}

void OffsetDecls::build(CncImage& cnc, uint16_t path) const {
  OffsetBuilder b(cnc, path);
  if (tool_count != 0) {
    b.tool_offsets(tool_memory_type.value_or(0), tool_count);
    for (const auto& [key, value] : tools) b.tool(key.first, key.second, value);
  }
  if (work_sets != 0) {
    b.work_offsets(work_sets);
    for (const auto& [key, value] : work) b.work(key.first, key.second, value);
  }
  if (work_shift) {
    for (int set = 0; set <= 1; ++set) b.work_shift(set, 1, 0);  // both tables, even if unset
    for (const auto& [key, value] : shifts) b.work_shift(key.first, key.second, value);
  }
  if (coordinate_systems) b.coordinate_systems(*coordinate_systems);
  if (b_axis) {
    b.b_offsets(tool_memory_type.value_or(0), b_flags);  // the memory type word is shared
    for (const auto& [key, value] : b_values) b.b_offset(key.first, key.second, value);
  }
  if (pitch_points != 0) {
    b.pitch(pitch_points);
    for (const auto& [number, value] : pitch) b.pitch_value(number, value);
  }
}

namespace {

// Tool offsets and work zero offsets, memory type 1 in the path's layout.
void add_tools_and_work(OffsetDecls& d, bool lathe, uint16_t axes) {
  if (lathe) {
    // Memory type 1: wear (types 0 tip, 1 X, 3 Z, 5 radius ...) and geometry, 64 offsets.
    d.tool_memory_type = 1;
    d.tool_count = 64;
    for (uint16_t n = 1; n <= 8; ++n) {
      d.tools[{0, n}] = n % 4;              // tip
      d.tools[{1, n}] = 150000 + 1000 * n;  // X geometry
      d.tools[{3, n}] = 80000 - 2500 * n;   // Z geometry
      d.tools[{5, n}] = -12 * n;            // X wear
      d.tools[{7, n}] = 8 * n;              // Z wear
    }
    d.work_sets = 7;
    d.work[{1, 1}] = 0;
    d.work[{1, 2}] = -412500;
    return;
  }
  // Memory type 1: geometry and wear of 200 offsets (geometry of 100 on in table 1).
  d.tool_memory_type = 1;
  d.tool_count = 200;
  for (uint16_t n = 1; n <= 12; ++n) {
    d.tools[{1, n}] = 100000 + 2500 * n;         // length geometry
    d.tools[{0, n}] = n % 3 == 0 ? -15 : 5 * n;  // length wear
  }
  d.tools[{1, 100}] = 250000;
  d.work_sets = 55;  // numbers 0 to 6 and 48 more
  const int32_t g54[] = {-325000, -156000, -412000};
  for (uint16_t a = 1; a <= axes && a <= 3; ++a) {
    d.work[{1, a}] = g54[a - 1];
    d.work[{2, a}] = g54[a - 1] + 100000;
    d.work[{7, a}] = g54[a - 1] / 2;
  }
}

// Both work shift sets: on a lathe a Z shift to the chuck face in the first set and a small
// correction in the second; the mill keeps small values too (its CNC refuses the calls).
void add_work_shift(OffsetDecls& d, bool lathe, uint16_t axes) {
  d.work_shift = true;
  const int32_t lathe_sets[2][3] = {{0, 12500, 0}, {-400, 1500, 0}};
  const int32_t mill_sets[2][3] = {{1000, -500, 250}, {0, 0, -120}};
  for (int set = 0; set <= 1; ++set)
    for (uint16_t a = 1; a <= axes && a <= 3; ++a)
      d.shifts[{set, a}] = (lathe ? lathe_sets : mill_sets)[set][a - 1];
}

// Nine B-axis offsets of memory type 1, the first four set: type 1 a geometry in table 253,
// type 0 its wear in table 254.
void add_b_axis(OffsetDecls& d) {
  d.b_axis = true;
  for (uint16_t n = 1; n <= 4; ++n) {
    d.b_values[{1, n}] = 125000 + 2500 * n;
    d.b_values[{0, n}] = n % 2 == 0 ? -6 * n : 4 * n;
  }
}

// Pitch error data: 1024 points in one bank, a block of 128 numbers an axis from axis 1 on, the
// first 40 of each set to the increments a ball screw wants (the reference point's 0 first).
constexpr uint16_t pitch_points = 1024;
constexpr uint16_t pitch_block = 128;
constexpr uint16_t pitch_used = 40;

void add_pitch(OffsetDecls& d, uint16_t axes) {
  constexpr int8_t lead[20] = {0, 1, 1, 2, 1, 1, 0, -1, 0, 1, 2, 2, 1, 0, -1, -2, -1, 0, 1, 1};
  d.pitch_points = pitch_points;
  for (uint16_t a = 1; a <= axes && a * pitch_block <= pitch_points; ++a) {
    const auto first = static_cast<uint16_t>((a - 1) * pitch_block);
    for (uint16_t k = 1; k < pitch_used; ++k) {
      const int8_t step = lead[(k + 3 * (a - 1)) % 20];
      d.pitch[static_cast<uint16_t>(first + k)] = static_cast<int8_t>(a % 2 == 0 ? -step : step);
    }
  }
}

}  // namespace

void add_offset_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    if (p >= 5) continue;  // loader paths keep no offsets
    OffsetDecls& d = data.offsets;
    const SystemInfo& info = machine.image.path(p).info();
    const bool lathe = lathe_layout(info);
    const uint16_t axes = info.controlled_axes;
    // Each kind only where nothing declared it already.
    if (d.tool_count == 0 && d.work_sets == 0) add_tools_and_work(d, lathe, axes);
    if (!d.coordinate_systems && d.work_sets != 0)
      d.coordinate_systems =
          static_cast<uint16_t>(d.work_sets - 1);  // number 0 is the common offset
    if (!d.work_shift) add_work_shift(d, lathe, axes);
    data.default_param(
        {.number = 1201, .type = type_bit, .values = {0x00}});  // bit 6 clear: work shift open
    const bool turning =
        info.machine_type == two_chars(" T") || info.machine_type == two_chars("TT");
    if (!d.b_axis && turning) add_b_axis(d);
    if (d.pitch_points == 0) add_pitch(d, axes);
  }
}

}  // namespace kelvo::sim
