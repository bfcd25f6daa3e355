#include "sim/sram_data.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace sl = sram_layout;

constexpr uint8_t table_space = CncImage::table_space;
constexpr uint16_t core_loader_path = 5;  // the first loader path

void lay_text(CncImage& cnc, uint32_t address, uint32_t size, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), size);
  if (n != 0)
    cnc.poke_bytes(table_space, address, {text.begin(), text.begin() + static_cast<long>(n)});
}

}  // namespace

uint8_t sram_pattern(uint8_t seed, uint32_t k) {
  return static_cast<uint8_t>(seed + 31u * k + (k >> 8));
}

std::vector<uint8_t> sram_pattern(const SramAreaDecl& area) {
  uint32_t total = 0;
  for (uint32_t n : area.segments) total += n;
  std::vector<uint8_t> bytes(total);
  for (uint32_t k = 0; k < total; ++k) bytes[k] = sram_pattern(area.seed, k);
  return bytes;
}

std::vector<SramAreaLayout> add_sram_areas(CncImage& cnc, const SramData& data) {
  if (data.areas.size() > sl::area_limit) throw std::out_of_range("SRAM areas");
  const uint32_t system = cnc.system_area();
  const auto count = data.area_count.value_or(static_cast<int16_t>(data.areas.size()));
  cnc.poke16(table_space, system + sl::area_count, static_cast<uint16_t>(count));
  std::map<uint16_t, uint32_t> next;  // the next free address of each space but the table space
  std::vector<SramAreaLayout> laid;
  for (size_t i = 0; i < data.areas.size(); ++i) {
    const SramAreaDecl& a = data.areas[i];
    if (a.segments.empty() || a.items.size() > 0x7fff) throw std::out_of_range("SRAM segments");
    SramAreaLayout at;
    at.space = a.space;
    const auto space = static_cast<uint8_t>(a.space);
    const std::vector<uint8_t> image = sram_pattern(a);
    uint32_t k = 0;
    for (uint32_t n : a.segments) {
      if (n == 0) throw std::out_of_range("an empty SRAM segment");
      uint32_t first;
      if (space == table_space) {
        first = cnc.alloc(n + sl::segment_gap, 4);
      } else {
        auto [it, made] = next.emplace(a.space, sl::other_space_start);
        first = it->second;
        it->second += n + sl::segment_gap;
      }
      cnc.poke_bytes(space, first, {image.begin() + k, image.begin() + k + n});
      at.segments.push_back({first, first + n - 1});
      k += n;
    }
    const uint32_t descriptor_size =
        sl::items + sl::item_size * static_cast<uint32_t>(std::max<size_t>(a.items.size(), 6));
    at.descriptor = cnc.alloc(descriptor_size, 4);
    cnc.poke_bytes(table_space, at.descriptor, std::vector<uint8_t>(descriptor_size, 0));
    lay_text(cnc, at.descriptor + sl::name, sl::name_size, a.name);
    cnc.poke32(table_space, at.descriptor + sl::size, a.size.value_or(k));
    cnc.poke16(table_space, at.descriptor + sl::space, a.space);
    cnc.poke16(table_space, at.descriptor + sl::segment_count,
               a.segment_count.value_or(static_cast<uint16_t>(a.segments.size())));
    for (size_t s = 0; s < at.segments.size() && s < 3; ++s) {
      const auto offset = static_cast<uint32_t>(sl::segments + 8 * s);
      cnc.poke32(table_space, at.descriptor + offset, at.segments[s].first);
      cnc.poke32(table_space, at.descriptor + offset + 4, at.segments[s].last);
    }
    cnc.poke16(table_space, at.descriptor + sl::item_count,
               static_cast<uint16_t>(a.item_count.value_or(static_cast<int16_t>(a.items.size()))));
    for (size_t j = 0; j < a.items.size(); ++j)
      lay_text(cnc, at.descriptor + sl::items + sl::item_size * static_cast<uint32_t>(j),
               sl::item_size, a.items[j]);
    const uint32_t entry =
        system + sl::area_entries + sl::area_entry_size * static_cast<uint32_t>(i);
    cnc.poke16(table_space, entry, table_space);
    cnc.poke32(table_space, entry + 2, at.descriptor);
    laid.push_back(at);
  }
  return laid;
}

std::vector<uint8_t> sram_image(const BusMemory& mem, const SramAreaLayout& area) {
  std::vector<uint8_t> bytes;
  for (const SramAreaLayout::Segment& s : area.segments) {
    std::vector<uint8_t> piece(s.last - s.first + 1);
    mem.peek_bytes(static_cast<uint8_t>(area.space), s.first, piece.data(), piece.size());
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  return bytes;
}

void set_sram_image(BusMemory& mem, const SramAreaLayout& area, const std::vector<uint8_t>& bytes) {
  size_t k = 0;
  for (const SramAreaLayout::Segment& s : area.segments) {
    const size_t n = std::min<size_t>(s.last - s.first + 1, bytes.size() - k);
    mem.poke_bytes(static_cast<uint8_t>(area.space), s.first, bytes.data() + k, n);
    k += n;
  }
}

void set_sram_state(CncImage& cnc, uint16_t path, bool set) {
  PathRef p = cnc.path(path);
  const DirectoryEntry e = p.entry_of(sl::state_table);
  if (e.size <= sl::state_byte) throw std::out_of_range("table 28 without its state byte");
  const uint8_t byte = cnc.peek8(static_cast<uint8_t>(e.space), e.address + sl::state_byte);
  p.table_bytes(sl::state_table, sl::state_byte,
                {static_cast<uint8_t>(set ? byte | 1 : byte & ~1)});
}

void build_sram(CncImage& cnc, const SramData& data) {
  if (!data.areas.empty() || data.area_count) add_sram_areas(cnc, data);
  for (uint16_t p : data.state_paths)
    if (cnc.has_path(p)) set_sram_state(cnc, p, true);
}

void add_sram_data(Machine& m) {
  if (m.kind != Preset::two_path && m.kind != Preset::loader) return;
  // The second area's memory belongs to path 2 (space 3) or the loader (space 11).
  const bool loader = m.kind == Preset::loader;
  m.sram.areas = {
      {.name = "PARAM",
       .segments = {0x600, 0x200},
       .items = {"PARAMETERS", "PITCH ERROR"},
       .seed = 0x11},
      {.name = loader ? "LOADER" : "PATH2",
       .space = static_cast<uint16_t>(loader ? 11 : 3),
       .segments = {0x400},
       .items = {loader ? "LOADER DATA" : "PATH 2 DATA"},
       .seed = 0x52},
      {.name = "MACRO",
       .segments = {0x100, 0x80, 0x180},
       .items = {"MACRO VARS", "P-CODE", "KEEP RELAY"},
       .seed = 0xa7},
  };
  // The loader stands in the state that lets its memory be backed up.
  if (loader) m.sram.state_paths = {core_loader_path};
  m.sram.statuses = {{0, "SRAM CHECK COMPLETE"},
                     {1, "BATTERY VOLTAGE NORMAL"},
                     {2, "LAST BACKUP 2026-03-14 09:26"}};
}

}  // namespace kelvo::sim
