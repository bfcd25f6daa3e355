#include "sim/tool_life_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

void put(std::vector<uint8_t>& v, size_t at, uint32_t value, size_t width) {
  if (v.size() < at + width) throw std::out_of_range("tool-life record beyond its table");
  for (size_t i = 0; i < width; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr uint16_t parameter_8digit = 9985;

}  // namespace

uint32_t ToolLifeShape::entry_size() const {
  if (!eight_digit) return large_offsets ? 6 : 4;
  return large_offsets ? 8 : 6;
}

uint32_t ToolLifeShape::group_size() const {
  if (mill) return 9 + max_tools * entry_size();
  return 8 + max_tools * (wide_lathe ? 4u : 2u);
}

uint32_t ToolLifeShape::extended_n() const {
  return static_cast<uint16_t>(max_groups * max_tools) == 256 ? 128 : 512;
}

uint32_t ToolLifeShape::extended_start() const {
  const uint32_t n = extended_n();
  const uint32_t r = n == 128 ? (large_offsets ? 25 : 21) : (large_offsets ? 41 : 33);
  return n * r;
}

uint32_t ToolLifeShape::extended_offset(uint32_t array, uint16_t group) const {
  return extended_start() + 4 * extended_n() * array + 4 * (uint32_t{group} - 1);
}

uint32_t ToolLifeShape::table85_size() const {
  const uint32_t records = uint32_t{max_groups} * group_size();
  if (!extended()) return std::max<uint32_t>(records, 1);
  if (records > extended_start())
    throw std::length_error("tool-life groups overlap the extended area");
  return extended_start() + 16 * extended_n();
}

ToolLifeBuilder::ToolLifeBuilder(CncImage& cnc, uint16_t path, ToolLifeShape shape)
    : cnc_(cnc), path_(path), shape_(shape) {
  const PathRef p = cnc_.path(path_);
  const uint16_t offsets =
      cnc_.peek16(window_space, window_base + p.window_offset() + CncImage::config_offset + 6);
  shape_.large_offsets = offsets > 400;
  if (offsets >= 400) shape_.wide_lathe = true;  // the CNC widens the lathe numbers there
}

ToolLifeBuilder& ToolLifeBuilder::group(ToolLifeGroup g) {
  if (g.number == 0 || g.number > shape_.max_groups) throw std::out_of_range("no such group");
  if (g.tools.size() > shape_.max_tools) throw std::length_error("more tools than a group holds");
  groups_[g.number] = std::move(g);
  return *this;
}
ToolLifeBuilder& ToolLifeBuilder::current(uint16_t g) {
  current_ = g;
  return *this;
}
ToolLifeBuilder& ToolLifeBuilder::lathe_counts_time(bool on) {
  lathe_time_ = on;
  return *this;
}
ToolLifeBuilder& ToolLifeBuilder::use_groups(uint16_t t101, uint16_t t102) {
  t101_ = t101;
  t102_ = t102;
  return *this;
}

void ToolLifeBuilder::build() {
  const ToolLifeShape& s = shape_;
  std::vector<uint8_t> header(16, 0);
  put(header, 0, s.max_groups, 2);
  put(header, 2, s.group_size(), 2);
  header[0xd] = s.max_tools;
  std::vector<uint8_t> records(s.table85_size(), 0);
  const size_t bitmap = (s.max_groups + 7u) / 8u;
  std::vector<uint8_t> active(std::max<size_t>(bitmap, 1), 0);
  std::vector<uint8_t> exchange(std::max<size_t>(bitmap, 1), 0);
  const uint32_t size = s.group_size();
  for (const auto& [number, g] : groups_) {
    const size_t at = (number - 1u) * size;
    put(records, at, g.life, s.eight_digit ? 4 : 2);
    if (!(s.eight_digit && s.mill)) put(records, at + 2, g.count, 2);
    records[at + 4] = g.time ? 0x40 : 0;
    records[at + (s.mill ? 8 : 6)] = g.in_use;
    for (size_t i = 0; i < g.tools.size(); ++i) {
      const ToolLifeTool& t = g.tools[i];
      if (s.mill) {
        const size_t e = at + 9 + i * s.entry_size();
        const uint32_t offset_width = s.large_offsets ? 2 : 1;
        const uint32_t number_width = s.eight_digit ? 4 : 2;
        const uint32_t status_shift = s.eight_digit ? 30 : 14;
        put(records, e, t.length, offset_width);
        put(records, e + offset_width,
            t.number | (uint32_t{static_cast<uint8_t>(t.status & 3)} << status_shift),
            number_width);
        put(records, e + offset_width + number_width, t.radius, offset_width);
      } else {
        const uint32_t width = s.wide_lathe ? 4 : 2;
        put(records, at + 8 + i * width, t.number, width);
      }
    }
    if (s.extended()) {
      put(records, s.extended_offset(1, number), g.count, 4);
      put(records, s.extended_offset(2, number), g.extra2, 4);
      put(records, s.extended_offset(3, number), g.extra1, 4);
    }
    const size_t byte = (number - 1u) / 8u;
    const auto bit = static_cast<uint8_t>(1u << ((number - 1u) % 8u));
    if (g.active) active[byte] |= bit;
    if (g.exchange) exchange[byte] |= bit;
  }
  std::vector<uint8_t> current(2, 0);
  put(current, 0, current_, 2);
  std::vector<uint8_t> t101(2, 0), t102(2, 0);
  put(t101, 0, t101_, 2);
  put(t102, 0, t102_, 2);
  PathRef p = cnc_.path(path_);
  p.table(83, current)
      .table(84, header)
      .table(85, records)
      .table(98, {static_cast<uint8_t>(lathe_time_ ? 0x04 : 0)})
      .table(99, active)
      .table(100, {static_cast<uint8_t>(s.wide_lathe ? 0x40 : 0)})
      .table(101, t101)
      .table(102, t102)
      .table(419, exchange);
}

ToolLifeGroup& ToolLifeData::set_group(ToolLifeGroup g) {
  for (ToolLifeGroup& old : groups)
    if (old.number == g.number) return old = std::move(g);
  groups.push_back(std::move(g));
  return groups.back();
}

void build_tool_life(CncImage& cnc, uint16_t path, const ToolLifeData& data) {
  if (!data.shape) return;
  ToolLifeBuilder b(cnc, path, *data.shape);
  for (const ToolLifeGroup& g : data.groups) b.group(g);
  b.current(data.current).lathe_counts_time(data.lathe_time).build();
}

void add_tool_life_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    if (p >= core::first_loader_path) continue;  // loaders change no tools
    const SystemInfo& info = machine.image.path(p).info();
    const bool mill = info.machining_kind == 1 ||
                      (info.machining_kind == 0 && info.machine_type == two_chars(" M"));
    const bool eight =
        (data.default_param({.number = parameter_8digit, .type = type_byte, .values = {0}})
             .values.at(0) &
         0x20) != 0;
    ToolLifeData& t = data.tool_life;
    t.shape = ToolLifeShape{.mill = mill, .eight_digit = eight, .max_groups = 16, .max_tools = 4};
    if (mill) {
      t.set_group({.number = 1,
                   .life = 500,
                   .count = 137,
                   .in_use = 1,
                   .tools = {{.number = 12, .length = 12, .radius = 32, .status = 3},
                             {.number = 112, .length = 13, .radius = 33, .status = 1}},
                   .extra1 = 450,  // the extended values, laid with 8-digit tool numbers
                   .extra2 = 20});
      t.set_group({.number = 2,
                   .life = 600,
                   .count = 600 * 15 / 2,
                   .time = true,
                   .in_use = 2,
                   .tools = {{.number = 7, .length = 7, .radius = 27, .status = 2},
                             {.number = 107, .length = 8, .radius = 28, .status = 3},
                             {.number = 207, .length = 9, .radius = 29, .status = 1}}});
      t.set_group({.number = 5,
                   .life = 50,
                   .count = 0,
                   .tools = {{.number = 40, .length = 40, .radius = 0, .status = 1}}});
      t.current = 1;
    } else {
      t.set_group({.number = 1,
                   .life = 300,
                   .count = 288,
                   .in_use = 1,
                   .tools = {{.number = 101}, {.number = 111}},
                   .active = true});
      t.set_group({.number = 3,
                   .life = 40,
                   .count = 31,
                   .in_use = 2,
                   .tools = {{.number = 303}, {.number = 313}, {.number = 323}},
                   .active = true});
      t.current = 3;
    }
  }
}

}  // namespace kelvo::sim
