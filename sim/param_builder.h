// Parameters and diagnosis data of a simulated CNC: index tables (blocks, gap entries, 4- and
// 6-byte entries, end marks, attribute bits), value areas and the value bases in the
// configuration block, written into a CncImage path from a list of declarations.
//
//   auto cnc = sim::CncImage::mill();
//   sim::ParamBuilder(cnc)
//       .add({.number = 1001, .type = 1, .values = {0x21}})
//       .add({.number = 1420, .type = 3, .kind = sim::ValueKind::per_axis, .values = {1, 2, 3}})
//       .build();
//
// Each number goes to its usual area (the primary table of its number range; table 80 for
// 4800-8999 on loader paths) unless a route sends a range elsewhere, as the fallback tables need.
// Areas that share a value-base offset share one value area. Numbers of one table are grouped
// into blocks; a run of missing numbers up to max_gap long becomes a gap entry, a longer one
// starts a new block.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

enum class ValueKind : uint8_t { one, per_axis, per_spindle };

struct ParamSpec {
  uint16_t number = 0;
  uint8_t type = 2;  // 0 bit flags, 1 byte, 2 word, 3 long
  ValueKind kind = ValueKind::one;
  bool setting = false;
  std::vector<int32_t> values;  // value 1, 2, ... (at least one value is laid out)
  bool strided = false;         // attribute bit 3: axis values lie the configuration stride apart
  uint16_t attributes = 0;      // further attribute bits, or'ed in
  bool long_entry = false;      // the 6-byte entry form
};

struct DiagSpec {
  uint16_t number = 0;
  uint8_t type = 2;  // 0 bit flags, 1 byte, 2 word, 3 long
  bool per_axis = false;
  int bit = -1;  // 0 to 7: a single-bit datum (type 0) of that bit
  std::vector<int32_t> values;
  uint16_t attributes = 0;
  bool long_entry = false;
};

// Where a built area lies (addresses in CncImage::table_space).
struct BuiltArea {
  uint16_t table = 0;
  uint16_t base_offset = 0;
  uint32_t index_table = 0;
  uint32_t size = 0;  // bytes of the index table
  uint32_t value_base = 0;
};

// What the two builders share: routes, the index-table writer and the value areas.
class IndexBuilder {
 public:
  virtual ~IndexBuilder() = default;
  // The numbers first..last go to `table` with the value base at `base_offset`.
  IndexBuilder& route(uint16_t first, uint16_t last, uint16_t table, uint16_t base_offset);
  // The longest run of missing numbers written as a gap entry (default 16).
  IndexBuilder& max_gap(uint16_t n);
  const BuiltArea& area(uint16_t table) const;  // after build; std::out_of_range otherwise
  // Whether `number` has an area to go to (a route, or the usual map).
  bool has_area(uint16_t number) const {
    uint16_t table = 0, base = 0;
    return route_of(number, table, base);
  }

 protected:
  struct Entry {
    uint16_t number;
    uint16_t attribute;
    uint32_t size;                 // value size
    std::vector<uint32_t> values;  // raw values
    uint32_t stride;               // between values
    bool long_entry;
  };
  struct Route {
    uint16_t first, last, table, base_offset;
  };

  IndexBuilder(CncImage& image, uint16_t path) : image_(&image), path_(path) {}
  // The table and base offset of `number`: a route, else the default map (false: no area).
  bool route_of(uint16_t number, uint16_t& table, uint16_t& base) const;
  virtual bool default_area(uint16_t number, uint16_t& table, uint16_t& base) const = 0;
  void add_entry(uint16_t table, uint16_t base, Entry entry);
  void write();  // tables, value areas, bases

  CncImage* image_;
  uint16_t path_;

 private:
  std::vector<Route> routes_;
  uint16_t max_gap_ = 16;
  std::map<uint16_t, std::vector<Entry>> tables_;  // by table
  std::map<uint16_t, uint16_t> table_base_;        // table -> base offset
  std::map<uint16_t, BuiltArea> built_;
};

class ParamBuilder : public IndexBuilder {
 public:
  explicit ParamBuilder(CncImage& image, uint16_t path = 1);
  ParamBuilder& add(const ParamSpec& def);
  ParamBuilder& route(uint16_t first, uint16_t last, uint16_t table, uint16_t base_offset) {
    IndexBuilder::route(first, last, table, base_offset);
    return *this;
  }
  ParamBuilder& max_gap(uint16_t n) {
    IndexBuilder::max_gap(n);
    return *this;
  }
  // Configuration words 0xc4 (axis stride), 0xc6 (spindle stride) and 0x214 (axis stride from
  // 2436 on when table 502 exists); written by build.
  ParamBuilder& axis_stride(uint16_t v);
  ParamBuilder& spindle_stride(uint16_t v);
  ParamBuilder& axis_stride_502(uint16_t v);
  ParamBuilder& build();

 private:
  bool default_area(uint16_t number, uint16_t& table, uint16_t& base) const override;
  std::vector<ParamSpec> defs_;
  uint16_t axis_stride_ = 0x80;
  uint16_t spindle_stride_ = 0x40;
  uint16_t axis_stride_502_ = 0x100;
};

class DiagBuilder : public IndexBuilder {
 public:
  // The map follows the path's system information (machining kind, or the machine type when
  // the record is shorter than the machining kind), as the library chooses it.
  explicit DiagBuilder(CncImage& image, uint16_t path = 1);
  DiagBuilder& add(const DiagSpec& def);
  DiagBuilder& route(uint16_t first, uint16_t last, uint16_t table, uint16_t base_offset) {
    IndexBuilder::route(first, last, table, base_offset);
    return *this;
  }
  DiagBuilder& max_gap(uint16_t n) {
    IndexBuilder::max_gap(n);
    return *this;
  }
  // Diagnosis 450-457 in table 42: sets bit 0 of table 78's first byte.
  DiagBuilder& use_table42();
  DiagBuilder& build();

 private:
  bool default_area(uint16_t number, uint16_t& table, uint16_t& base) const override;
  std::vector<DiagSpec> defs_;
  bool m_map_ = true;
};

}  // namespace kelvo::sim
