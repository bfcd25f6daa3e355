#include "sim/macro_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {

std::pair<uint8_t, int32_t> nc_cell_of(double v) {
  if (v == 0) return {0xff, 0};
  int x = 0;
  const double f = std::frexp(std::fabs(v), &x);  // [0.5, 1) x 2^x
  int64_t m = std::llround(f * 2147483648.0);
  if (m > INT32_MAX) {
    m /= 2;
    ++x;
  }
  const int32_t mantissa = static_cast<int32_t>(v < 0 ? -m : m);
  return {static_cast<uint8_t>(static_cast<int8_t>(31 - x)), mantissa};
}

std::optional<double> double_of_cell(uint8_t exponent, int32_t mantissa) {
  if (mantissa == 0) {
    if (exponent == 0xff) return 0.0;
    return std::nullopt;
  }
  return std::ldexp(static_cast<double>(mantissa), -static_cast<int8_t>(exponent));
}

uint32_t macro_table_variables(uint16_t table, uint16_t set) {
  switch (table) {
    case 6:
      return 99;
    case 7:
      return 50;
    case 8:
      return set == 0 ? 0 : 50;
    case 9:
      return 32;
    case 10:
      return set == 0 ? 0 : set == 1 ? 468 : 68;
    default:
      return 0;
  }
}

namespace {

uint16_t table_of(int32_t n, uint32_t& index) {
  if (n < 100) return index = static_cast<uint32_t>(n - 1), 6;
  if (n < 150) return index = static_cast<uint32_t>(n - 100), 7;
  if (n < 500) return index = static_cast<uint32_t>(n - 150), 8;
  if (n < 532) return index = static_cast<uint32_t>(n - 500), 9;
  return index = static_cast<uint32_t>(n - 532), 10;
}

void put_cell(std::vector<uint8_t>& bytes, uint32_t at, uint8_t exponent, int32_t mantissa) {
  bytes[at] = exponent;
  std::memcpy(&bytes[at + 1], &mantissa, 4);
}

}  // namespace

MacroBuilder::MacroBuilder(CncImage& cnc, uint16_t path) : cnc_(cnc), path_(path) {}

MacroBuilder& MacroBuilder::range_set(uint16_t set) {
  set_ = set;
  return *this;
}
MacroBuilder& MacroBuilder::value(int32_t n, double v) {
  cells_[n] = nc_cell_of(v);
  return *this;
}
MacroBuilder& MacroBuilder::cell(int32_t n, uint8_t exponent, int32_t mantissa) {
  cells_[n] = {exponent, mantissa};
  return *this;
}
MacroBuilder& MacroBuilder::system(int32_t n, int32_t value, int16_t places) {
  system_[n] = {value, places};
  return *this;
}
MacroBuilder& MacroBuilder::fixture_table(bool present) {
  fixtures_ = present;
  return *this;
}
MacroBuilder& MacroBuilder::fixture(int16_t number, int16_t axis, int32_t value) {
  fixtures_ = true;
  fixture_values_[{number, axis}] = value;
  return *this;
}
MacroBuilder& MacroBuilder::exec_flag(bool set) {
  exec_flag_ = set;
  return *this;
}

void MacroBuilder::build() {
  PathRef p = cnc_.path(path_);
  p.config_word(0x0e, set_ == 0 ? 0x52 : set_ == 2 ? 0x53 : 0xc9);
  std::map<uint16_t, std::vector<uint8_t>> tables;
  for (uint16_t t = 6; t <= 10; ++t) {
    const uint32_t count = macro_table_variables(t, set_);
    if (count == 0) continue;
    // Every cell vacant (exponent 0, mantissa 0) until given.
    tables[t] = std::vector<uint8_t>(5 * count, 0);
  }
  for (const auto& [n, c] : cells_) {
    uint32_t index = 0;
    const uint16_t t = table_of(n, index);
    auto it = tables.find(t);
    if (it == tables.end() || 5 * index + 5 > it->second.size()) continue;
    put_cell(it->second, 5 * index, c.first, c.second);
  }
  for (const auto& [t, bytes] : tables) p.table(t, bytes);
  for (const auto& [n, v] : system_) {
    if (n < system_store_first || n > system_store_last) continue;
    cnc_.poke32(system_store_space, system_store_address(path_, n), static_cast<uint32_t>(v.first));
    cnc_.poke16(system_store_space, system_store_address(path_, n) + 4,
                static_cast<uint16_t>(v.second));
  }
  if (fixtures_) {
    std::vector<uint8_t> t480(8 * 32, 0), t479(32, 0);
    for (const auto& [key, v] : fixture_values_) {
      const auto [number, axis] = key;
      if (axis < 1 || axis > 8 || number < 0 || number > 8) continue;
      auto& bytes = number == 0 ? t479 : t480;
      const uint32_t at = (number == 0 ? 0 : (number - 1) * 32u) + (axis - 1) * 4u;
      std::memcpy(&bytes[at], &v, 4);
    }
    p.table(480, t480);
    p.table(479, t479);
  }
  if (exec_flag_) p.table(497, {static_cast<uint8_t>(*exec_flag_ ? 0x08 : 0x00)});
}

bool set_macro_variable(CncImage& cnc, uint16_t path, int32_t n, std::optional<double> v,
                        int16_t places) {
  if (n >= system_store_first && n <= system_store_last) {
    const double scaled = v ? std::round(*v * std::pow(10.0, places)) : 0;
    if (scaled > INT32_MAX || scaled < INT32_MIN) return false;
    const uint32_t at = system_store_address(path, n);
    cnc.poke32(system_store_space, at, static_cast<uint32_t>(static_cast<int32_t>(scaled)));
    cnc.poke16(system_store_space, at + 4, static_cast<uint16_t>(v ? places : -1));
    return true;
  }
  if (n < 1 || n >= 1000) return false;
  uint32_t index = 0;
  const uint16_t t = table_of(n, index);
  PathRef p = cnc.path(path);
  if (t >= p.directory_count()) return false;
  const DirectoryEntry e = p.entry_of(t);
  if (e.size == 0 || 5 * index + 5 > e.size) return false;
  const auto c = v ? nc_cell_of(*v) : std::pair<uint8_t, int32_t>{0, 0};
  cnc.poke8(static_cast<uint8_t>(e.space), e.address + 5 * index, c.first);
  cnc.poke32(static_cast<uint8_t>(e.space), e.address + 5 * index + 1,
             static_cast<uint32_t>(c.second));
  return true;
}

// ----- P-code macro variables -----

namespace {

constexpr uint32_t table297_size = 0x1100;
constexpr uint32_t local_level_size = 166;  // bytes per nesting level of the local variables

uint32_t five_byte_offset(uint32_t m) { return 5 * m + 4 * (m / 12); }
uint32_t word_offset(uint32_t m, bool gaps) { return 2 * m + (gaps ? 4 * (m / 30) : 0); }

}  // namespace

PcodeBuilder::PcodeBuilder(CncImage& cnc, uint16_t path, PcodeLayout layout)
    : cnc_(cnc), path_(path), layout_(layout) {}

PcodeBuilder& PcodeBuilder::value(int32_t n, double v) {
  cells_[n] = nc_cell_of(v);
  return *this;
}
PcodeBuilder& PcodeBuilder::cell(int32_t n, uint8_t exponent, int32_t mantissa) {
  cells_[n] = {exponent, mantissa};
  return *this;
}
PcodeBuilder& PcodeBuilder::word(int32_t n, int16_t v) {
  words_[n] = v;
  return *this;
}

void PcodeBuilder::build() {
  PathRef p = cnc_.path(path_);
  const PcodeLayout& l = layout_;
  // Areas, every 5-byte cell vacant until given.
  const uint32_t locals = cnc_.alloc(local_level_size * 5);
  const uint32_t level = cnc_.alloc(4);
  const uint32_t area100 = cnc_.alloc(5u * l.from_100 + 8);
  const uint32_t area500 = cnc_.alloc(5u * l.from_500 + 8);
  const uint32_t area10000 = cnc_.alloc(5u * l.from_10000 + 8);
  const bool five20 = l.five_byte_20000;
  const uint32_t size20000 =
      five20 ? five_byte_offset(l.from_20000) + 8 : word_offset(l.from_20000, l.gaps) + 8;
  const uint32_t flags = cnc_.alloc(16);
  const uint8_t s = CncImage::table_space;
  for (uint32_t i = 0; i < local_level_size * 5; ++i) cnc_.poke8(s, locals + i, 0);
  cnc_.poke8(s, level, 0);
  cnc_.poke_bytes(s, area100, std::vector<uint8_t>(5u * l.from_100 + 8, 0));
  cnc_.poke_bytes(s, area500, std::vector<uint8_t>(5u * l.from_500 + 8, 0));

  // Table 297 is the path's system area, which other data share (the software texts, the key
  // history ring): its bytes are kept, and the P-code words are written into it.
  const auto old297 = p.entry_of(297);
  std::vector<uint8_t> t297(
      std::max<uint32_t>(table297_size, old297.address != 0 ? old297.size : 0), 0);
  if (old297.address != 0)
    for (uint32_t i = 0; i < old297.size; ++i)
      t297[i] = cnc_.peek8(static_cast<uint8_t>(old297.space), old297.address + i);
  auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(&t297[at], &v, 2); };
  auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(&t297[at], &v, 4); };
  uint32_t area20000 = 0;
  uint16_t f = 0x80;
  if (l.extended) {
    area20000 = cnc_.alloc(size20000);
    cnc_.poke_bytes(s, area10000, std::vector<uint8_t>(5u * l.from_10000 + 8, 0));
    cnc_.poke_bytes(s, area20000, std::vector<uint8_t>(size20000, 0));
    uint16_t x = 0x80;
    if (five20) x |= 0x04;
    if (l.gaps) x |= 0x08;
    if (l.reports_10000) x |= 0x01;
    put16(4088, x);
    put16(4090, l.from_10000);
    put16(4092, s);
    put32(4094, area10000);
    put16(4098, static_cast<uint16_t>(l.from_20000));
    put16(4100, s);
    put32(4102, area20000);
    put16(4106, static_cast<uint16_t>(5 * l.locals));
    put16(4108, s);
    put32(4110, locals);
    put16(4116, s);
    put32(4118, level);
    put16(4122, l.from_100);
    put16(4124, s);
    put32(4126, area100);
    put16(4130, l.from_500);
    put16(4132, s);
    put32(4134, area500);
  } else {
    // The classic layout has no block of the extended one: a CNC that kept it would be read as
    // extended.
    std::fill(t297.begin() + 4088, t297.begin() + 4138, uint8_t{0});
    put32(3884, locals);
    put16(3888, l.locals);
    put32(3890, level);
    put32(3896, area100);
    put16(3900, l.from_100);
    put32(3902, area500);
    put16(3906, l.from_500);
    p.table(32, std::vector<uint8_t>(5u * l.from_10000, 0));
    p.config_word(0x14, l.from_10000);
    if (l.table33) {
      p.table(33, std::vector<uint8_t>(2u * l.from_20000, 0));
      p.config_long(0x16, l.from_20000);
    } else {
      area20000 = cnc_.alloc(size20000);
      cnc_.poke_bytes(s, area20000, std::vector<uint8_t>(size20000, 0));
      cnc_.poke32(s, flags + 8, area20000);
      cnc_.poke16(s, flags + 0xc, static_cast<uint16_t>(l.from_20000));
      f |= five20 ? 0x04 : 0x08;
    }
  }
  if (old297.address != 0 && old297.size >= t297.size())
    cnc_.poke_bytes(static_cast<uint8_t>(old297.space), old297.address, t297);  // in place
  else
    p.table(297, t297);
  cnc_.poke16(s, flags, f);
  p.config_long(0xd0, flags);
  p.config_word(0xd6, s);

  // The values, through the same locator the CNC side uses.
  auto place = [&](int32_t n) -> std::optional<std::pair<uint32_t, uint8_t>> {
    if (n >= 1 && n <= l.locals) return std::pair{locals + 5u * (n - 1), uint8_t{5}};
    if (n >= 100 && n < 100 + l.from_100) return std::pair{area100 + 5u * (n - 100), uint8_t{5}};
    if (n >= 500 && n < 500 + l.from_500) return std::pair{area500 + 5u * (n - 500), uint8_t{5}};
    if (n >= 10000 && n < 10000 + l.from_10000) {
      const uint32_t base = l.extended ? area10000 : p.table_address(32);
      return std::pair{base + 5u * (n - 10000), uint8_t{5}};
    }
    if (n >= 20000 && static_cast<uint32_t>(n - 20000) < l.from_20000) {
      const auto m = static_cast<uint32_t>(n - 20000);
      if (!l.extended && l.table33) return std::pair{p.table_address(33) + 2 * m, uint8_t{2}};
      if (five20) return std::pair{area20000 + five_byte_offset(m), uint8_t{5}};
      return std::pair{area20000 + word_offset(m, l.gaps || !l.extended), uint8_t{2}};
    }
    return std::nullopt;
  };
  for (const auto& [n, c] : cells_) {
    const auto at = place(n);
    if (!at || at->second != 5) continue;
    cnc_.poke8(s, at->first, c.first);
    cnc_.poke32(s, at->first + 1, static_cast<uint32_t>(c.second));
  }
  for (const auto& [n, v] : words_) {
    const auto at = place(n);
    if (!at || at->second != 2) continue;
    cnc_.poke16(s, at->first, static_cast<uint16_t>(v));
  }
}

// ----- the CNC's own view of its P-code layout -----

namespace {

// A path's directory and configuration block in a node's memory.
class PathTables {
 public:
  PathTables(const BusMemory& mem, uint16_t path)
      : mem_(mem), path_(path), window_(path_window(path)) {}
  bool entry(uint16_t n, DirectoryEntry& e) const {
    if (n >= mem_.window16(window_ + window_header::directory_count)) return false;
    e = table_entry_in(mem_, path_, n);
    return e.present();
  }
  uint32_t config_long(uint32_t at) const {
    return mem_.window32(window_ + mem_.window32(window_ + window_header::config_block) + at);
  }
  uint16_t config_word(uint32_t at) const {
    return mem_.window16(window_ + mem_.window32(window_ + window_header::config_block) + at);
  }
  // A (space, address) pair as a bus space and address.
  std::pair<uint8_t, uint32_t> resolve(uint16_t space, uint32_t address) const {
    if (space == mem_.peek16(board_area, window_space_code_word))
      return {window_space, window_base + address};
    return {static_cast<uint8_t>(space), address};
  }

 private:
  const BusMemory& mem_;
  uint16_t path_;
  uint32_t window_;
};

}  // namespace

std::optional<PcodeCell> locate_pcode_cell(const BusMemory& mem, uint16_t path, int32_t n) {
  const PathTables t(mem, path);
  const auto [fspace, faddr] = t.resolve(t.config_word(0xd6), t.config_long(0xd0));
  const uint16_t f = mem.peek16(fspace, faddr);
  if ((f & 0x80) == 0 || n < 1) return std::nullopt;
  DirectoryEntry e297{};
  if (!t.entry(297, e297)) return std::nullopt;
  const auto resolved = t.resolve(e297.space, e297.address);
  const auto s297 = resolved.first;  // plain names: lambdas below capture them
  const auto a297 = resolved.second;
  auto w16 = [&](uint32_t at) { return mem.peek16(s297, a297 + at); };
  auto w32 = [&](uint32_t at) { return mem.peek32(s297, a297 + at); };
  auto cell = [&](uint16_t space, uint32_t address, uint8_t width) {
    const auto [bs, ba] = t.resolve(space, address);
    return PcodeCell{bs, ba, width};
  };
  const uint16_t x = w16(4088);
  if ((x & 0x80) != 0) {  // extended
    if (n <= w16(4106) / 5) {
      const auto [ls, la] = t.resolve(w16(4116), w32(4118));
      return cell(w16(4108), w32(4110) + 166u * mem.peek16(ls, la) + 5u * (n - 1), 5);
    }
    if (n >= 100 && n < 100 + static_cast<int16_t>(w16(4122)) && n < 500)
      return cell(w16(4124), w32(4126) + 5u * (n - 100), 5);
    if (n >= 500 && n < 500 + static_cast<int16_t>(w16(4130)) && n < 10000)
      return cell(w16(4132), w32(4134) + 5u * (n - 500), 5);
    if (n >= 10000 && n < 10000 + w16(4090) && n < 20000)
      return cell(w16(4092), w32(4094) + 5u * (n - 10000), 5);
    if (n >= 20000 && n < 20000 + w16(4098)) {
      const auto m = static_cast<uint32_t>(n - 20000);
      if ((x & 0x04) != 0) return cell(w16(4100), w32(4102) + five_byte_offset(m), 5);
      return cell(w16(4100), w32(4102) + word_offset(m, (x & 0x08) != 0), 2);
    }
    return std::nullopt;
  }
  const auto [ls, la] = t.resolve(e297.space, w32(3890));
  if (n <= w16(3888))
    return cell(e297.space, w32(3884) + 166u * mem.peek8(ls, la) + 5u * (n - 1), 5);
  if (n >= 100 && n < 100 + w16(3900) && n < 500)
    return cell(e297.space, w32(3896) + 5u * (n - 100), 5);
  if (n >= 500 && n < 500 + w16(3906) && n < 10000)
    return cell(e297.space, w32(3902) + 5u * (n - 500), 5);
  if (n >= 10000 && n < 20000) {
    DirectoryEntry e32{};
    if (!t.entry(32, e32) || n >= 10000 + t.config_word(0x14)) return std::nullopt;
    return cell(e32.space, e32.address + 5u * (n - 10000), 5);
  }
  const auto m = static_cast<uint32_t>(n - 20000);
  DirectoryEntry e33{};
  if (t.entry(33, e33)) {
    if (m >= t.config_long(0x16)) return std::nullopt;
    return cell(e33.space, e33.address + 2 * m, 2);
  }
  const uint32_t base = mem.peek32(fspace, faddr + 8);
  if (m >= mem.peek16(fspace, faddr + 0xc)) return std::nullopt;
  if ((f & 0x04) != 0) return cell(t.config_word(0xd6), base + five_byte_offset(m), 5);
  return cell(t.config_word(0xd6), base + word_offset(m, true), 2);
}

// ----- kelvo-sim's machines -----

void add_macro_data(CncImage& cnc, const PcodeLayout& pcode, uint32_t executing) {
  for (uint16_t path = 1; path <= CncImage::max_paths; ++path) {
    if (!cnc.has_path(path)) continue;
    MacroBuilder(cnc, path)
        .range_set(1)
        .value(1, 10.0 * path)
        .value(100, 12.5)
        .value(101, -0.25)
        .vacant(102)
        .value(500, 250.0)
        .value(501, 3.14159)
        .system(3901, 42, 0)  // parts machined
        .system(5221, 1500 * path, 3)
        // Fixture offset 1 active, kept as macro variables (the presets have no table 480).
        .system(5500, 1, 0)
        .system(5501, 12500, 3)  // the active offset: offset 1's values
        .system(5502, -3000, 3)
        .system(5521, 12500, 3)
        .system(5522, -3000, 3)
        .system(5541, 212500, 3)  // fixture offset 2
        .system(5542, 48000, 3)
        .system(5543, -1500, 3)
        .exec_flag((executing & (1u << path)) != 0)
        .build();
    lay_pcode(cnc, path, pcode);
  }
}

void lay_pcode(CncImage& cnc, uint16_t path, const PcodeLayout& pcode) {
  PcodeBuilder(cnc, path, pcode)
      .value(500, 7.5)
      .value(1000, 1.0)
      .value(10000, 0.5 * path)
      .word(20000, 12)
      .word(20031, -40)
      .build();
}

PcodeLayout preset_pcode_layout(Preset kind) {
  // The classic layout keeps its 16-bit variables from 20000 in the flags area (no table 33).
  if (kind == Preset::punch) return PcodeLayout{.from_500 = 1000, .table33 = false};
  return PcodeLayout{
      .extended = true, .from_500 = 1000, .from_20000 = 300, .gaps = true, .reports_10000 = true};
}

void add_macro_data(Machine& machine) {
  const PcodeLayout pcode = preset_pcode_layout(machine.kind);
  // The loader paths (5 on) run their handling program O9100, a macro program, and have no
  // fixture offsets.
  auto loader_path = [&](uint16_t p) { return machine.kind == Preset::loader && p >= 5; };
  uint32_t executing = 0;
  for (const auto& [p, data] : machine.paths)
    if (loader_path(p)) executing |= 1u << p;
  add_macro_data(machine.image, pcode, executing);
  // The mill keeps its fixture offsets in tables 480 and 479 as well, taken from the variables
  // when the image is built (so a scenario's variables show there too), in the axes' 3 input
  // decimals; the active offset's values lie in table 479 at twice their resolution.
  if (machine.kind == Preset::mill)
    machine.path(1).builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      auto variable = [&](int32_t n) {
        const uint32_t at = system_store_address(path, n);
        int64_t v = static_cast<int32_t>(cnc.peek32(system_store_space, at));
        const auto places = static_cast<int16_t>(cnc.peek16(system_store_space, at + 4));
        if (places < 0) return int64_t{0};  // vacant
        for (int16_t p = places; p > 3; --p) v /= 10;
        for (int16_t p = places; p < 3; ++p) v *= 10;
        return v;
      };
      auto put = [](std::vector<uint8_t>& t, uint32_t at, int64_t v) {
        const auto word = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        std::memcpy(&t[at], &word, 4);
      };
      std::vector<uint8_t> t480(8 * 32, 0), t479(32, 0);
      for (int32_t a = 1; a <= 8; ++a) {
        for (int32_t n = 1; n <= 8; ++n)
          put(t480, (n - 1) * 32u + (a - 1) * 4u, variable(5500 + 20 * n + a));
        put(t479, (a - 1) * 4u, 2 * variable(5500 + a));
      }
      cnc.path(path).table(480, t480).table(479, t479);
    });
  for (auto& [p, data] : machine.paths) {
    // The fixture offset option (parameter 9989 bit 4).
    if (!loader_path(p)) data.default_param({.number = 9989, .type = 0, .values = {0x10}});
    if (p == 1) continue;
    // The lower common variables path 1 shares with the other paths.
    data.default_param({.number = 6036, .type = 2, .values = {20}});
    data.default_param({.number = 6037, .type = 2, .values = {50}});
  }
}

}  // namespace kelvo::sim
