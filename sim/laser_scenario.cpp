// The scenario kinds of a laser CNC: the rows of its processing-condition tables.
#include <optional>
#include <string>

#include "sim/cnc_layout.h"
#include "sim/laser_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// ----- laser_condition: one row of table 274 to 277, its fields in row order -----
void read_laser_condition(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "table", "number", "values"});
  const uint16_t path = check.path_of(m, t);
  const std::optional<std::string> name = check.optional_string(t, "table");
  // The dereference of name below relies on fail not returning.
  if (!name) check.fail(t, "'table' missing");
  struct Named {
    const char* name;
    const laser::ConditionTable* table;
  };
  static constexpr Named tables[] = {{"processing", &laser::processing},
                                     {"piercing", &laser::piercing},
                                     {"edge", &laser::edge},
                                     {"slope", &laser::slope}};
  const laser::ConditionTable* ct = nullptr;
  for (const Named& n : tables)
    if (*name == n.name) ct = n.table;
  if (ct == nullptr) check.fail(t, "table must be processing, piercing, edge or slope");
  PathRef p = m.image.path(path);
  // The directory bound is tested before the entry is looked up. Requiring room for every row here
  // is what keeps the pokes below inside the table, as they go straight to memory without a
  // further check.
  if (ct->table >= p.directory_count() ||
      p.entry_of(ct->table).size < uint32_t{ct->rows} * ct->row_size)
    check.fail(t, "this CNC keeps no laser processing conditions (the laser preset does)");
  // Numbers start at the table's own first_number, so the row's place is the number less that
  // start, not less a fixed 1.
  const auto number = static_cast<uint16_t>(
      check.integer(t, "number", ct->first_number, ct->first_number + ct->rows - 1));
  const toml::array* values = t.get_as<toml::array>("values");
  if (values == nullptr) check.fail(t, "'values' missing");
  // A run can hold several fields, so the row's field count is the sum over its runs.
  uint32_t fields = 0;
  for (uint8_t i = 0; i < ct->run_count; ++i) fields += ct->runs[i].count;
  if (values->size() > fields)
    check.fail(t, "a row of this table has " + std::to_string(fields) + " fields");
  const uint32_t row =
      p.table_address(ct->table) + uint32_t(number - ct->first_number) * ct->row_size;
  // index goes through the given values across the runs, while k restarts in each. When the values
  // run out, the remaining fields of the row keep what they held.
  uint32_t index = 0;
  for (uint8_t i = 0; i < ct->run_count; ++i) {
    const laser::FieldRun& f = ct->runs[i];
    for (uint8_t k = 0; k < f.count && index < values->size(); ++k, ++index) {
      // The run's width sets both the accepted range and the size of the store; a width other than
      // 2 is handled as 4 bytes.
      const bool word = f.width == 2;
      const int64_t v = check.integer(*values->get(index), "value", word ? INT16_MIN : INT32_MIN,
                                      word ? INT16_MAX : INT32_MAX);
      // In a run of 4-byte fields the third one (k = 2) lies 8 bytes after the run's start.
      const uint32_t at = row + f.row + uint32_t{k} * f.width;
      if (word)
        m.image.poke16(CncImage::table_space, at, static_cast<uint16_t>(v));
      else
        m.image.poke32(CncImage::table_space, at, static_cast<uint32_t>(v));
    }
  }
}

}  // namespace

// Static, so that the span stays valid after the return.
std::span<const Kind> laser_kinds() {
  static constexpr Kind kinds[] = {
      {"laser_condition", read_laser_condition},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
