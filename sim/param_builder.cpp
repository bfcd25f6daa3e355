/*
 * Turns lists of parameter and diagnosis definitions into the index tables and value areas of a
 * simulated CNC path. add collects definitions; build finds each number's table and value base
 * through route_of, encodes its attributes and queues it with add_entry; write then lays
 * everything into the image. Routes, the gap limit and strides have to be set before build, which
 * is what uses them. Both builders share the last stage and differ in their default areas and
 * attribute bits.
 */
#include "sim/param_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kelvo::sim {
namespace {

namespace attr = index_attribute;

uint32_t value_size(uint8_t type) { return index_value_size(type); }

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Grows the area with zeros as needed, then copies the low bytes of v: 0x1234 with size 2 is
// stored as 34 12. The size must not exceed the 4 bytes of v.
void store(std::vector<uint8_t>& out, uint32_t at, uint32_t v, uint32_t size) {
  if (out.size() < at + size) out.resize(at + size);
  std::memcpy(out.data() + at, &v, size);  // the PC's byte order
}

std::vector<uint32_t> raw_values(const std::vector<int32_t>& values) {
  std::vector<uint32_t> raw(values.begin(), values.end());
  // An entry without values still gets one zero, so its offset leads to real storage.
  if (raw.empty()) raw.push_back(0);
  return raw;
}

}  // namespace

// ----- IndexBuilder -----

IndexBuilder& IndexBuilder::route(uint16_t first, uint16_t last, uint16_t table,
                                  uint16_t base_offset) {
  routes_.push_back({first, last, table, base_offset});
  return *this;
}

IndexBuilder& IndexBuilder::max_gap(uint16_t n) {
  max_gap_ = n;
  return *this;
}

// Throws for a table that was not written. The next write clears built_, so the reference does not
// outlast it.
const BuiltArea& IndexBuilder::area(uint16_t table) const { return built_.at(table); }

bool IndexBuilder::route_of(uint16_t number, uint16_t& table, uint16_t& base) const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {  // the latest route wins
    if (number >= it->first && number <= it->last) {
      table = it->table;
      base = it->base_offset;
      return true;
    }
  }
  return default_area(number, table, base);
}

void IndexBuilder::add_entry(uint16_t table, uint16_t base, Entry entry) {
  auto& list = tables_[table];
  // Replacing an entry of the same number lets build run again without doubling it. A table has a
  // single base, so all its numbers must share one.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Entry& e) { return e.number == entry.number; }),
             list.end());
  list.push_back(std::move(entry));
  table_base_[table] = base;
}

void IndexBuilder::write() {
  PathRef path = image_->path(path_);
  built_.clear();

  // Value areas, one per base offset: each entry's values from its offset on, a stride apart.
  std::map<uint16_t, std::vector<uint8_t>> areas;
  std::map<std::pair<uint16_t, uint16_t>, uint32_t> offsets;  // (table, number) -> offset
  for (auto& [table, entries] : tables_) {
    // The gap arithmetic below needs ascending numbers.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    // Tables with the same base share one area, their values following one another.
    std::vector<uint8_t>& values = areas[table_base_[table]];
    for (const Entry& e : entries) {
      // Rounded up to a multiple of 4: an area of 5 bytes puts the next entry at 8.
      const uint32_t at = (static_cast<uint32_t>(values.size()) + 3u) & ~3u;
      for (size_t i = 0; i < e.values.size(); ++i) {
        store(values, at + static_cast<uint32_t>(i) * e.stride, e.values[i], e.size);
      }
      // The last value gets its full stride too: three 2-byte values 8 apart take 24 bytes, not
      // 18.
      const uint32_t span = static_cast<uint32_t>(e.values.size()) * std::max(e.stride, e.size);
      if (values.size() < at + span) values.resize(at + span);
      // An index entry holds the offset in 16 bits; a larger one would be cut and lead to another
      // entry's values.
      if (at > 0xffff) throw std::length_error("value area beyond 64 KB");
      offsets[{table, e.number}] = at;
    }
  }
  std::map<uint16_t, uint32_t> bases;
  for (auto& [base_offset, values] : areas) {
    if (values.empty()) values.resize(4);
    const uint32_t address = image_->alloc(static_cast<uint32_t>(values.size()), 8);
    image_->poke_bytes(CncImage::table_space, address, values);
    path.config_long(base_offset, address);
    bases[base_offset] = address;
  }

  // Index tables: an 8-byte header, blocks {L, first number, 0, entries, end mark}, L = 0.
  for (const auto& [table, entries] : tables_) {
    std::vector<uint8_t> bytes(8, 0);
    size_t i = 0;
    while (i < entries.size()) {
      const size_t block = bytes.size();
      put16(bytes, 0);  // L, filled in below
      put16(bytes, entries[i].number);
      put16(bytes, 0);
      // The number the next entry would have without a gap. It starts at the block's first entry,
      // so each block takes at least one and the outer loop moves on.
      uint32_t current = entries[i].number;
      for (; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const uint32_t missing = e.number - current;
        // For 100, 101, 104 two numbers are missing before 104. A limit of 2 or more bridges them
        // with a gap pair; a limit of 1 ends the block, and the next one starts at 104.
        if (missing > max_gap_) break;
        if (missing > 0) {
          put16(bytes, attr::gap);
          put16(bytes, static_cast<uint16_t>(missing));
        }
        const uint16_t attribute = e.attribute | (e.long_entry ? attr::long_entry : 0);
        put16(bytes, attribute);
        put16(bytes, static_cast<uint16_t>(offsets[{table, e.number}]));
        // A long entry takes three words instead of two.
        if (e.long_entry) put16(bytes, 0);
        current = e.number + 1u;
      }
      put16(bytes, attr::end_of_block);
      // L leaves out the 6-byte block head but counts the end mark: one short entry gives 4 + 2 =
      // 6.
      const uint16_t length = static_cast<uint16_t>(bytes.size() - block - 6);
      std::memcpy(bytes.data() + block, &length, 2);
    }
    bytes.insert(bytes.end(), 6, 0);  // the block of length 0 that ends the table
    path.table(table, bytes);
    const auto entry = path.entry_of(table);
    built_[table] = {table, table_base_.at(table), entry.address,
                     static_cast<uint32_t>(bytes.size()), bases.at(table_base_.at(table))};
  }
}

// ----- ParamBuilder -----

ParamBuilder::ParamBuilder(CncImage& image, uint16_t path) : IndexBuilder(image, path) {}

ParamBuilder& ParamBuilder::add(const ParamSpec& def) {
  defs_.erase(std::remove_if(defs_.begin(), defs_.end(),
                             [&](const ParamSpec& s) { return s.number == def.number; }),
              defs_.end());
  defs_.push_back(def);
  return *this;
}

ParamBuilder& ParamBuilder::axis_stride(uint16_t v) {
  axis_stride_ = v;
  return *this;
}
ParamBuilder& ParamBuilder::spindle_stride(uint16_t v) {
  spindle_stride_ = v;
  return *this;
}
ParamBuilder& ParamBuilder::axis_stride_502(uint16_t v) {
  axis_stride_502_ = v;
  return *this;
}

bool ParamBuilder::default_area(uint16_t number, uint16_t& table, uint16_t& base) const {
  const NumberArea* area = find_area(param_areas, number);
  if (area == nullptr) return false;
  // On loader paths the loader's own area stands in for the common one that begins at the same
  // number.
  if (path_ >= first_loader_path && area->first == loader_param_area_4800.first) {
    area = &loader_param_area_4800;
  }
  table = area->table;
  base = area->base;
  return true;
}

ParamBuilder& ParamBuilder::build() {
  // Whether table 502 will be present decides which axis stride the values from 2436 on use.
  bool table502 = false;
  // A pass of its own, because the definition that brings in table 502 may come after one whose
  // stride depends on it. Numbers without an area are passed over here and throw below.
  for (const ParamSpec& s : defs_) {
    uint16_t table = 0, base = 0;
    if (route_of(s.number, table, base) && table == 502) table502 = true;
  }
  for (const ParamSpec& s : defs_) {
    uint16_t table = 0, base = 0;
    // Throws before anything is written, so the image stays as it was.
    if (!route_of(s.number, table, base)) throw std::out_of_range("parameter without area");
    // The stride starts as the value size, which packs the values tightly unless a case below
    // widens it.
    Entry e{s.number,           static_cast<uint16_t>((s.type & 3) | s.attributes),
            value_size(s.type), raw_values(s.values),
            value_size(s.type), s.long_entry};
    if (s.kind == ValueKind::per_axis) e.attribute |= attr::per_axis;
    if (s.kind == ValueKind::per_spindle) {
      e.attribute |= attr::per_spindle;
      e.stride = spindle_stride_;
    }
    // Axis values are spread only when strided is set, while spindle values always use the spindle
    // stride, even if this bit is added. With table 502 present, number 2500 takes
    // axis_stride_502_ and 2400 still takes axis_stride_.
    if (s.strided) {
      e.attribute |= attr::axis_stride;
      if (s.kind == ValueKind::per_axis) {
        e.stride = (s.number >= 2436 && table502) ? axis_stride_502_ : axis_stride_;
      }
    }
    if (s.setting) e.attribute |= attr::setting;
    add_entry(table, base, std::move(e));
  }
  PathRef path = image_->path(path_);
  // The strides the values were laid out with go into the configuration, so that a reader can step
  // by the same distances.
  path.config_word(config::axis_stride, axis_stride_)
      .config_word(config::spindle_stride, spindle_stride_)
      .config_word(config::axis_stride_from_2436, axis_stride_502_);
  write();
  return *this;
}

// ----- DiagBuilder -----

DiagBuilder::DiagBuilder(CncImage& image, uint16_t path) : IndexBuilder(image, path) {
  const SystemInfo& info = image.path(path).info();
  // The machining kind counts only when the info block is long enough to hold its two bytes;
  // otherwise the machine type text decides. This is settled on construction, so the system info
  // has to be in the image by then.
  m_map_ = info.length >= system_info::machining_kind + 2 ? info.machining_kind == 1
                                                          : info.machine_type == two_chars(" M");
}

DiagBuilder& DiagBuilder::add(const DiagSpec& def) {
  defs_.erase(std::remove_if(defs_.begin(), defs_.end(),
                             [&](const DiagSpec& s) { return s.number == def.number; }),
              defs_.end());
  defs_.push_back(def);
  return *this;
}

DiagBuilder& DiagBuilder::use_table42() {
  // A route comes before the default areas, so these numbers move to table 42 at the next build,
  // whereas the switch table goes into the image right away.
  route(diag_area_42.first, diag_area_42.last, diag_area_42.table, diag_area_42.base);
  image_->path(path_).table(diag_switch_table, {0x01});
  return *this;
}

bool DiagBuilder::default_area(uint16_t number, uint16_t& table, uint16_t& base) const {
  const NumberArea* area =
      m_map_ ? find_area(diag_areas_m, number) : find_area(diag_areas_t, number);
  if (area == nullptr) return false;
  table = area->table;
  base = area->base;
  return true;
}

DiagBuilder& DiagBuilder::build() {
  for (const DiagSpec& s : defs_) {
    uint16_t table = 0, base = 0;
    if (!route_of(s.number, table, base)) throw std::out_of_range("diagnosis without area");
    // A bit of 0 or more marks a single-bit diagnosis, which is stored as type 0 whatever type it
    // declares; a negative one means a whole value.
    const uint8_t type = s.bit >= 0 ? 0 : s.type;
    Entry e{s.number,         static_cast<uint16_t>((type & 3) | s.attributes),
            value_size(type), raw_values(s.values),
            value_size(type), s.long_entry};
    if (s.per_axis) e.attribute |= attr::per_axis;
    if (s.bit >= 0) {
      // The bit number, kept to 0 to 7, travels in the attribute word beside the single-bit flag.
      e.attribute |=
          static_cast<uint16_t>(attr::single_bit | (s.bit & 7) << attr::bit_number_shift);
    }
    add_entry(table, base, std::move(e));
  }
  write();
  return *this;
}

}  // namespace kelvo::sim
