// The scenario kinds of the values a laser CNC keeps one to a table: the value tables 278 to
// 291, the comment (table 292), tables left out, and the discharge block (table 429).
#include <charconv>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/laser_values_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace lv = laser_values;

// ----- laser_values: values by table, the comment, tables left out -----
void read_laser_values(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "values", "comment", "absent"});
  const uint16_t path = check.path_of(m, t);
  // Tables given a value by this entry, kept so that the absent list below can be checked against
  // them; values and comment must therefore be read first.
  std::set<uint16_t> given;
  if (const toml::node* node = t.get("values")) {
    const toml::table* values = node->as_table();
    if (values == nullptr) check.fail(*node, "'values' must be a table of values by table number");
    for (const auto& [key, value] : *values) {
      const std::string_view name = key.str();
      int table = 0;
      // TOML keys are text. The end test refuses a key with trailing characters, such as 280x,
      // which from_chars alone would accept as 280.
      const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), table);
      if (ec != std::errc{} || end != name.data() + name.size())
        check.fail(value, "'" + std::string(name) + "' is no table number");
      // Tested on the int, before the cast to 16 bits: 65814 would otherwise become 278 and pass.
      if (table < lv::first_table || table > lv::last_table)
        check.fail(value, "value tables are 278 to 291");
      const auto n = static_cast<uint16_t>(table);
      // The bounds are signed in both widths, so a 16-bit table takes -1 (stored as 0xffff) but
      // not 40000.
      const bool wide = lv::is_long(n);
      const int64_t v =
          check.integer(value, "value", wide ? INT32_MIN : INT16_MIN, wide ? INT32_MAX : INT16_MAX);
      // Laid at once, so values ahead of a faulty one are already in the image when the check
      // fails.
      lay_laser_value(m.image, path, n, static_cast<int32_t>(v));
      given.insert(n);
    }
  }
  if (const std::optional<std::string> comment = check.ascii(t, "comment", lv::comment_room)) {
    lay_laser_comment(m.image, path, *comment);
    given.insert(lv::comment_table);
  }
  if (const toml::node* node = t.get("absent")) {
    // This range still lets through the gap between the comment table and the discharge block: 300
    // passes here and is refused by the test below.
    for (const int64_t n : check.integers(*node, "absent", lv::first_table, lv::discharge_table)) {
      const auto table = static_cast<uint16_t>(n);
      if (table > lv::comment_table && table != lv::discharge_table)
        check.fail(*node, "the tables to leave out are 278 to 292 and 429");
      if (given.count(table) != 0) check.fail(*node, "a table given a value is not absent");
      m.image.path(path).absent(table);
    }
  }
}

// ----- laser_discharge: the discharge block, from the laser preset's -----
void read_laser_discharge(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "kind", "date", "time", "words", "value", "arrays"});
  const uint16_t path = check.path_of(m, t);
  // Starts from the preset's block, not from what the image holds, and the whole block is laid at
  // the end. A second entry for the same path therefore drops the fields the first one changed.
  DischargeBlock d = preset_discharge_block();
  if (const auto v = check.optional_integer(t, "kind", 0, 255)) d.kind = static_cast<uint8_t>(*v);
  if (const auto v = check.optional_integer(t, "date", 0, UINT32_MAX))
    d.date = static_cast<uint32_t>(*v);
  if (const auto v = check.optional_integer(t, "time", 0, UINT32_MAX))
    d.time = static_cast<uint32_t>(*v);
  // Fewer than four words replace the leading ones; the others keep the preset's values.
  const std::vector<int64_t> words = check.up_to(t, "words", 4, 0, UINT16_MAX);
  for (size_t k = 0; k < words.size(); ++k) d.words[k] = static_cast<uint16_t>(words[k]);
  if (const auto v = check.optional_integer(t, "value", 0, UINT16_MAX))
    d.value = static_cast<uint16_t>(*v);
  if (const toml::node* node = t.get("arrays")) {
    const toml::array* rows = node->as_array();
    if (rows == nullptr || rows->size() > 5) check.fail(*node, "'arrays' holds up to 5 rows");
    // Row a of the list replaces the start of row a of the block. One row of two values changes
    // arrays[0][0] and arrays[0][1] and leaves the other 38 readings as preset.
    for (size_t a = 0; a < rows->size(); ++a) {
      const std::vector<int64_t> row = check.integers(*rows->get(a), "arrays", 0, UINT16_MAX);
      // This length check guards the fixed eight places of the row, which the loop below fills
      // without a bound of its own.
      if (row.size() > 8) check.fail(*rows->get(a), "a row of 'arrays' holds up to 8 values");
      for (size_t k = 0; k < row.size(); ++k) d.arrays[a][k] = static_cast<uint16_t>(row[k]);
    }
  }
  lay_discharge_block(m.image, path, d);
}

}  // namespace

// The static array outlives the call, as the returned span needs.
std::span<const Kind> laser_values_kinds() {
  static constexpr Kind kinds[] = {
      {"laser_values", read_laser_values},
      {"laser_discharge", read_laser_discharge},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
