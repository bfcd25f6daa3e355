/*
 * Turns parameter and diagnosis numbers into the bus places of their values, going through the
 * index tables that the path's directory points to. The constructor keeps where the window, the
 * configuration block and the information record lie; what they hold is read from the board's
 * memory on each call. A finder picks the table for a number, scans it for the entry, then adds
 * the entry's offset to a base taken from the configuration block. The number lists step through
 * the same tables by the same rules, so a change to the scan in one place belongs in the other
 * too.
 */
#include "sim/cnc_reader.h"

#include <algorithm>
#include <set>

#include "sim/cnc_server.h"

namespace kelvo::sim {
namespace {

namespace attr = index_attribute;
namespace it = index_table;

// The tables in which the CNC looks for a parameter, in the order it looks (the fallback tables
// after the usual one).
std::vector<NumberArea> param_tables_of(uint16_t number, uint16_t path) {
  const NumberArea* usual = find_area(param_areas, number);
  if (usual == nullptr) return {};
  // On a loader path this one area is replaced outright, so none of the fallback tables are tried
  // for it.
  if (path >= first_loader_path && usual->first == loader_param_area_4800.first) {
    return {loader_param_area_4800};
  }
  std::vector<NumberArea> out{*usual};
  for (const FallbackTable& f : param_fallbacks) {
    // A fallback keeps the number range of the usual area and changes only the table searched and
    // the base its offsets count from.
    if (f.usual == usual->table) out.push_back({usual->first, usual->last, f.table, f.base});
  }
  return out;
}

}  // namespace

// Keeps a reference to the memory, which must outlive this object. The information record is the
// first buffer of the info channel's ring, and its length is the first word of the slot array. A
// ring without slots gives length 0, which makes each info field read as 0.
CncPath::CncPath(const BusMemory& mem, uint16_t path)
    : mem_(mem), path_(path), window_(path_window(path)) {
  const RingLayout info = ring_layout_in(mem, path, channel::info);
  info_ = info.window + info.buffers;
  info_length_ = info.slots == 0 ? 0 : mem.window16(info.window + info.slot_array);
  config_ = window_ + mem.window32(window_ + window_header::config_block);
}

// Leaves e untouched when it returns false. An entry within the directory may still be empty, so
// callers test its size as well.
bool CncPath::entry(uint16_t n, DirectoryEntry& e) const {
  if (n >= mem_.window16(window_ + window_header::directory_count)) return false;
  e = table_entry_in(mem_, path_, n);
  return true;
}

uint16_t CncPath::config_word(uint32_t offset) const { return mem_.window16(config_ + offset); }
uint32_t CncPath::config_long(uint32_t offset) const { return mem_.window32(config_ + offset); }

uint16_t CncPath::info_word(uint32_t offset) const {
  // The whole field must fit: with a length of 10, the word at offset 8 is read and the one at
  // offset 9 gives 0.
  return offset + 2 <= info_length_ ? mem_.window16(info_ + offset) : 0;
}
uint8_t CncPath::info_byte(uint32_t offset) const {
  return offset + 1 <= info_length_ ? mem_.window8(info_ + offset) : 0;
}

void CncPath::resolve(uint16_t space, uint32_t address, uint8_t& bus_space,
                      uint32_t& bus_address) const {
  // The window's code is read from the board on each call, not assumed. Other codes pass through,
  // cut to 8 bits, with the address unchanged.
  if (space == mem_.peek16(board_area, window_space_code_word)) {
    bus_space = window_space;
    bus_address = window_base + address;
  } else {
    bus_space = static_cast<uint8_t>(space);
    bus_address = address;
  }
}

std::vector<uint16_t> CncPath::paths() const {
  uint16_t count = info_byte(system_info::path_count);
  // A zero or blank count means one main path, so path 1 is listed even when the record is empty.
  if (count == 0 || count == ' ') count = 1;
  std::vector<uint16_t> out;
  // The cap keeps main path numbers below the first loader path, so the two groups cannot overlap.
  for (uint16_t p = 1; p <= std::min<uint16_t>(count, first_loader_path - 1); ++p) out.push_back(p);
  if ((info_word(system_info::option_flags) & system_info::option_loader_paths) != 0) {
    const uint16_t loaders = std::min(info_word(system_info::loader_paths), max_loader_paths);
    for (uint16_t i = 0; i < loaders; ++i) out.push_back(first_loader_path + i);
  }
  return out;
}

// Does not check `at` against the table's size; the scans do that before they call it.
uint16_t CncPath::word(const DirectoryEntry& e, uint32_t at) const {
  uint8_t space = 0;
  uint32_t address = 0;
  resolve(e.space, e.address + at, space, address);
  return mem_.peek16(space, address);
}

// Finds a number by counting, since entries do not carry their own. A block gives its first
// number, each plain entry takes the next one, and a gap entry skips as many as its value says.
// With first number 100 and the entries plain, gap 5, plain, the numbers are 100 and 106.
bool CncPath::walk(const DirectoryEntry& e, uint16_t number, uint16_t& attribute,
                   uint16_t& offset) const {
  for (uint32_t block = it::first_block; block + it::block_header <= e.size;) {
    const uint16_t length = word(e, block + it::block_length);
    // A zero length ends the table.
    if (length == 0) return false;
    uint32_t current = word(e, block + it::block_first);
    for (uint32_t at = block + it::block_entries; at + it::short_entry <= e.size;) {
      const uint16_t a = word(e, at);
      if (a & attr::end_of_block) break;
      const uint16_t w = word(e, at + it::entry_value);
      if (a & attr::gap) {
        current += w;
        at += it::short_entry;
        continue;
      }
      if (current == number) {
        attribute = a;
        offset = w;
        return true;
      }
      at += (a & attr::long_entry) ? it::long_entry : it::short_entry;
      ++current;
    }
    // The next block is found from the length word, which leaves out the header, and not from
    // where the entries stopped.
    block += uint32_t{length} + it::block_header;
  }
  return false;
}

// Steps exactly as walk() does, appending each number it passes. It neither sorts nor removes
// duplicates; numbers_of() does that.
void CncPath::list(const DirectoryEntry& e, std::vector<uint16_t>& out) const {
  for (uint32_t block = it::first_block; block + it::block_header <= e.size;) {
    const uint16_t length = word(e, block + it::block_length);
    if (length == 0) return;
    uint32_t current = word(e, block + it::block_first);
    for (uint32_t at = block + it::block_entries; at + it::short_entry <= e.size;) {
      const uint16_t a = word(e, at);
      if (a & attr::end_of_block) break;
      if (a & attr::gap) {
        current += word(e, at + it::entry_value);
        at += it::short_entry;
        continue;
      }
      out.push_back(static_cast<uint16_t>(current));
      at += (a & attr::long_entry) ? it::long_entry : it::short_entry;
      ++current;
    }
    block += uint32_t{length} + it::block_header;
  }
}

// The first table that lists the number wins; an absent or empty table, or one without the number,
// passes the search on to the next. The values lie in the memory space of the index table's own
// entry.
std::optional<ValuePlace> CncPath::find_param(uint16_t number) const {
  for (const NumberArea& area : param_tables_of(number, path_)) {
    DirectoryEntry e{};
    if (!entry(area.table, e) || e.size == 0) continue;
    uint16_t attribute = 0, offset = 0;
    if (!walk(e, number, attribute, offset)) continue;
    ValuePlace p;
    resolve(e.space, config_long(area.base) + offset, p.space, p.first);
    p.attribute = attribute;
    const uint32_t size = index_value_size(attribute);
    p.count = 1;
    p.stride = size;
    // The spindle flag is tested first, so it decides when both flags are set. There are at least
    // two values, even if the record reports fewer spindles.
    if (attribute & attr::per_spindle) {
      p.count = std::max<uint32_t>(2, info_word(system_info::spindles));
      p.stride = config_word(config::spindle_stride);
    } else if (attribute & attr::per_axis) {
      p.count = info_word(system_info::controlled_axes);
      // Without this flag the axis values lie packed, one value size apart.
      if (attribute & attr::axis_stride) {
        DirectoryEntry t502{};
        const bool has502 = entry(502, t502) && t502.present();
        // The second stride needs both conditions: with table 502 present, 2436 uses it and 2435
        // does not.
        p.stride = config_word(number >= 2436 && has502 ? config::axis_stride_from_2436
                                                        : config::axis_stride);
      }
    }
    return p;
  }
  return std::nullopt;
}

bool CncPath::m_map() const {
  // The length is tested first because a field beyond the record reads as 0, which would pass for
  // a real answer of "not 1". Shorter records are judged by the machine type.
  if (info_length_ >= system_info::machining_kind + 2) {
    return info_word(system_info::machining_kind) == 1;
  }
  return info_word(system_info::machine_type) == two_chars(" M");
}

std::optional<ValuePlace> CncPath::find_diag(uint16_t number) const {
  const NumberArea* area =
      m_map() ? find_area(diag_areas_m, number) : find_area(diag_areas_t, number);
  if (area == nullptr) return std::nullopt;
  // For numbers in this range, the lowest bit of the switch table's first byte decides between the
  // usual area and this one.
  if (number >= diag_area_42.first && number <= diag_area_42.last) {
    const DirectoryEntry e78 = table_entry_in(mem_, path_, diag_switch_table);
    uint8_t space = 0;
    uint32_t address = 0;
    resolve(e78.space, e78.address, space, address);
    if ((mem_.peek8(space, address) & 1) != 0) area = &diag_area_42;
  }
  DirectoryEntry e{};
  if (!entry(area->table, e) || e.size == 0) return std::nullopt;
  uint16_t attribute = 0, offset = 0;
  if (!walk(e, number, attribute, offset)) return std::nullopt;
  ValuePlace p;
  resolve(e.space, config_long(area->base) + offset, p.space, p.first);
  p.attribute = attribute;
  p.stride = index_value_size(attribute);
  // Axis values are always packed here; unlike find_param(), no stride is taken from the
  // configuration block.
  p.count = (attribute & attr::per_axis) ? info_word(system_info::controlled_axes) : 1;
  return p;
}

std::vector<uint16_t> CncPath::numbers_of(const std::set<uint16_t>& tables) const {
  std::vector<uint16_t> out;
  for (uint16_t t : tables) {
    DirectoryEntry e{};
    if (entry(t, e) && e.size != 0) list(e, out);
  }
  // Different tables may list the same number, and unique() removes only neighbours, so the sort
  // has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<uint16_t> CncPath::param_numbers() const {
  std::set<uint16_t> tables;
  for (const NumberArea& a : param_areas) {
    // The tables depend only on the area and the path, so the area's first number stands for all
    // of it.
    for (const NumberArea& t : param_tables_of(a.first, path_)) tables.insert(t.table);
  }
  return numbers_of(tables);
}

std::vector<uint16_t> CncPath::diag_numbers() const {
  // This table is included whatever the switch bit says.
  std::set<uint16_t> tables{diag_area_42.table};
  for (const NumberArea& a :
       m_map() ? std::vector<NumberArea>(std::begin(diag_areas_m), std::end(diag_areas_m))
               : std::vector<NumberArea>(std::begin(diag_areas_t), std::end(diag_areas_t))) {
    tables.insert(a.table);
  }
  return numbers_of(tables);
}

PmcLayout CncPath::pmc() const {
  namespace pe = pmc_directory_entry;
  PmcLayout out;
  const uint16_t count = mem_.window16(window_ + window_header::pmc_directory_count);
  const uint32_t directory = window_ + mem_.window32(window_ + window_header::pmc_directory);
  const auto entry_at = [&](uint16_t n) { return directory + pe::length * n; };
  // Both the data area and the area table must be present; otherwise the layout stays empty, with
  // no data address either.
  if (count <= pe::area_table || mem_.window16(entry_at(pe::data_area) + pe::present) == 0 ||
      mem_.window16(entry_at(pe::area_table) + pe::present) == 0) {
    return out;
  }
  resolve(mem_.window16(entry_at(pe::data_area) + pe::space),
          mem_.window32(entry_at(pe::data_area) + pe::address), out.data_space, out.data_base);
  uint8_t space = 0;
  uint32_t address = 0;
  resolve(mem_.window16(entry_at(pe::area_table) + pe::space),
          mem_.window32(entry_at(pe::area_table) + pe::address), space, address);
  // The area table starts with its record count, and the records follow at a fixed offset.
  const uint16_t areas = mem_.peek16(space, address);
  for (uint32_t i = 0; i < areas; ++i) {
    uint8_t r[pmc_area::length];
    mem_.peek_bytes(space, address + pmc_area::records + pmc_area::length * i, r, sizeof r);
    out.areas.push_back({r[pmc_area::flags], static_cast<char>(r[pmc_area::letter]),
                         load16(r + pmc_area::offset), load16(r + pmc_area::first),
                         load16(r + pmc_area::count)});
  }
  return out;
}

}  // namespace kelvo::sim
