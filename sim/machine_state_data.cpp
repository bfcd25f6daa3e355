#include "sim/machine_state_data.h"

#include <cstring>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// A table's bytes, built by offset.
class Bytes {
 public:
  explicit Bytes(size_t n) : bytes_(n) {}
  Bytes& u8(size_t at, uint8_t v) {
    bytes_.at(at) = v;
    return *this;
  }
  Bytes& u16(size_t at, uint16_t v) { return put(at, &v, 2); }
  Bytes& u32(size_t at, uint32_t v) { return put(at, &v, 4); }
  Bytes& list(size_t at, const std::vector<uint8_t>& v) { return put(at, v.data(), v.size()); }
  const std::vector<uint8_t>& get() const { return bytes_; }

 private:
  Bytes& put(size_t at, const void* p, size_t n) {
    if (at + n > bytes_.size()) throw std::out_of_range("table bytes");
    std::memcpy(bytes_.data() + at, p, n);
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// The axes of one path: name letters and positions in the CNC's units (0.001 mm).
struct PathAxes {
  std::vector<uint8_t> names;
  std::vector<int32_t> absolute;
  std::vector<int32_t> machine;
  std::vector<int32_t> distance;
  bool turning;
};

PathAxes axes_of(StatePreset preset, uint16_t path) {
  if (path >= 5) return {{'X', 'Z'}, {1500, -2500}, {301500, 97500}, {0, 0}, false};
  switch (preset) {
    case StatePreset::lathe:
      return {{'X', 'Z'}, {52000, -12500}, {152000, 87500}, {0, -500}, true};
    case StatePreset::two_path:
      if (path == 2) return {{'X', 'Z'}, {38000, 4000}, {138000, 104000}, {0, 0}, true};
      return {{'X', 'Z'}, {52000, -12500}, {152000, 87500}, {0, -500}, true};
    default:
      return {{'X', 'Y', 'Z'},
              {125000, -43500, 25000},
              {325000, 56500, -150000},
              {0, 1500, -2000},
              false};
  }
}

std::vector<uint8_t> longs(const std::vector<int32_t>& values, size_t size = 0x40) {
  Bytes b(size);
  for (size_t i = 0; i < values.size(); ++i) b.u32(4 * i, static_cast<uint32_t>(values[i]));
  return b.get();
}

// Module slot codes, their module IDs and their software.
constexpr uint8_t slot_codes[] = {0x10, 0x11, 0x92};
constexpr uint32_t module_series[] = {four_chars("QD01"), four_chars("QS20"), four_chars("QP30")};
constexpr uint32_t module_versions[] = {four_chars("0012"), four_chars("0004"), four_chars("0101")};

void add_path_tables(CncImage& image, StatePreset preset, uint16_t p) {
  PathRef path = image.path(p);
  const PathAxes axes = axes_of(preset, p);
  std::vector<int32_t> relative = axes.absolute;
  path.table(16, longs(axes.absolute)).table(331, longs(axes.absolute));
  path.table(17, longs(axes.machine));
  path.table(21, longs(relative)).table(332, longs(relative));
  path.table(22, longs(axes.distance));
  path.table(18, longs(std::vector<int32_t>(axes.names.size(), 0)));
  path.table(19, longs(std::vector<int32_t>(axes.names.size(), 4)));
  path.table(20, longs(std::vector<int32_t>(axes.names.size(), 12)));
  // Handle interrupt amounts by axis (its size also marks the overlap function there).
  const std::vector<int32_t> interrupts = {150, -80, 25, 0, 0, 0, 0, 0};
  path.table(103, longs({interrupts.begin(),
                         interrupts.begin() + static_cast<std::ptrdiff_t>(axes.names.size())}));
  path.table(104, longs(std::vector<int32_t>(axes.names.size(), 0)));

  // Status bytes and flag, and the CNC's version word (table 504; the status code table 501
  // stays absent).
  path.table(28, {1, 0, 3, 0, 0, 0, 0, 0});
  path.table(369, {1});
  path.table(504, Bytes(4).u32(0, 0x00050012).get());

  // Module slots (the IDs follow the slot codes) and their software texts.
  Bytes slots(16);
  slots.list(0, std::vector<uint8_t>(16, 0xff));
  Bytes ids(0x80), texts(0x100);
  for (size_t i = 0; i < std::size(slot_codes); ++i) {
    const uint8_t code = slot_codes[i];
    slots.u8(i, code);
    const size_t at = ((code & 0x80) != 0 ? 0x20 : 0) + 2 * (code & 0x0f);
    ids.u16(at, static_cast<uint16_t>(0x1000 + 0x10 * i)).u16(0x40 + at, 0xa000 + uint16_t(i));
    texts.u32(48 * i, module_series[i]).u32(48 * i + 4, module_versions[i]);
  }
  path.table(145, slots.get()).table(140, ids.get()).table(141, texts.get());
  Bytes config(72);
  for (size_t i = 0; i < 72; ++i) config.u8(i, static_cast<uint8_t>(i % 5 == 4 ? 0xff : i % 5));
  path.table(142, config.get());
  path.table(143, Bytes(8).u32(0, four_chars("QB01")).u16(4, two_chars("A1")).get());
  path.table(144, Bytes(8).u32(0, four_chars("QC02")).u16(4, two_chars("B3")).get());
  path.table(150, Bytes(8).u32(0, four_chars("QM05")).u32(4, four_chars("0007")).get());
  path.table(146, {0x01, 0x02}).table(147, {0x03, 0x04}).table(151, {1, 2, 3, 4, 5, 6, 7});
  path.table(148, {0x10, 0x20, 0, 0, 0, 0}).table(149, {0x30, 0x40, 0, 0, 0, 0});

  // The path's system area: software texts offered, with both optional lists.
  const uint32_t area = image.alloc(0x2000);
  Bytes sys(0x2000);
  sys.u8(3680, 0xc1).u8(3681, 2);
  sys.u32(3556, four_chars("QL01")).u32(3560, four_chars("0002"));
  const uint32_t software[] = {four_chars("QA10"), four_chars("QA11"), four_chars("QA12")};
  for (size_t i = 0; i < std::size(software); ++i) sys.u32(3684 + 4 * i, software[i]);
  sys.u32(3756, four_chars("QE01")).u32(3760, four_chars("0009"));
  constexpr uint32_t first_list = 0x1800;
  sys.u32(8168, area + first_list - 24);  // space 0
  sys.u32(first_list, four_chars("QF01")).u32(first_list + 4, four_chars("0001"));
  sys.u32(5576, four_chars("QG01")).u32(5580, four_chars("0003"));
  image.poke_bytes(CncImage::table_space, area, sys.get());
  path.entry(297, 0x2000, CncImage::table_space, area);

  // 5-axis data: overlap per axis, two groups and three bytes.
  Bytes five(80);
  five.u32(0, 200).u32(4, static_cast<uint32_t>(-150));
  for (uint32_t i = 0; i < 5; ++i) five.u32(32 + 4 * i, 10 * (i + 1));
  for (uint32_t i = 0; i < 6; ++i) five.u32(52 + 4 * i, 100 * (i + 1));
  five.u8(76, 1).u8(77, 2).u8(78, 3);
  path.table(430, five.get());
}

}  // namespace

std::optional<StatePreset> state_preset_named(std::string_view name) {
  if (name == "mill") return StatePreset::mill;
  if (name == "lathe") return StatePreset::lathe;
  if (name == "two-path") return StatePreset::two_path;
  if (name == "loader") return StatePreset::loader;
  return std::nullopt;
}

StateIdentity state_identity(StatePreset preset) {
  const uint32_t kind = static_cast<uint32_t>(preset);
  return {{0x51374430u, 0x20260001u + kind, 0x0000c0deu, 0x00100000u + kind}};
}

std::vector<ParamSpec> state_params(StatePreset preset, uint16_t path) {
  const PathAxes axes = axes_of(preset, path);
  std::vector<int32_t> names(axes.names.begin(), axes.names.end());
  std::vector<int32_t> zeros(axes.names.size(), 0);
  std::vector<int32_t> unit_bits = zeros;  // 1006: bit 3 marks a diameter axis (turning X)
  if (axes.turning) unit_bits[0] = 0x08;
  return {
      {.number = 9968, .type = 0, .values = {1}},  // the option byte: the calls' gate open
      {.number = 1001, .type = 0, .values = {0}},  // metric machine
      {.number = 1006, .type = 0, .kind = ValueKind::per_axis, .values = unit_bits},
      {.number = 1020, .type = 1, .kind = ValueKind::per_axis, .values = names},
      {.number = 3104, .type = 0, .values = {0}},
      {.number = 3115, .type = 0, .kind = ValueKind::per_axis, .values = zeros},
      {.number = 3131, .type = 1, .kind = ValueKind::per_axis, .values = zeros},
      {.number = 3194, .type = 1, .values = {0}},
      {.number = 3401, .type = 0, .values = {0}},
      {.number = 3701, .type = 1, .values = {0}},
      {.number = 3702, .type = 1, .values = {0}},
      {.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = {0}},
      {.number = 9906, .type = 0, .values = {0}},
      {.number = 9920, .type = 0, .values = {0}},
  };
}

void add_state_tables(CncImage& image, StatePreset preset) {
  // The CNC-wide system area: model, system texts and the module IDs of the slots.
  const uint32_t system = image.system_area();
  image.poke8(CncImage::table_space, system + 0x400, 3);
  image.poke32(CncImage::table_space, system + 3456, four_chars("QS01"));
  image.poke32(CncImage::table_space, system + 3460, four_chars("0005"));
  for (uint8_t i = 0; i < std::size(slot_codes); ++i) image.module_slot(i, slot_codes[i], 0);
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (image.has_path(p)) add_path_tables(image, preset, p);
  }
}

void add_state_data(CncImage& image, StatePreset preset) {
  add_state_tables(image, preset);
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (!image.has_path(p)) continue;
    ParamBuilder params(image, p);
    for (const ParamSpec& decl : state_params(preset, p)) params.add(decl);
    params.build();
  }
}

StatePreset state_preset_of(const Machine& machine) {
  switch (machine.kind) {
    case Preset::mill:
    case Preset::punch:  // a machining-centre frame
    case Preset::laser:
      return StatePreset::mill;
    case Preset::lathe:
      return StatePreset::lathe;
    case Preset::two_path:
      return StatePreset::two_path;
    case Preset::loader:
      return StatePreset::loader;
  }
  return StatePreset::mill;
}

void add_state_data(Machine& machine) {
  const StatePreset preset = state_preset_of(machine);
  add_state_tables(machine.image, preset);
  for (auto& [p, data] : machine.paths)
    for (const ParamSpec& decl : state_params(preset, p)) data.default_param(decl);
}

}  // namespace kelvo::sim
