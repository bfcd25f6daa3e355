// The scenario kind of the laser feedback data: the values of one set of table 473, or the table
// absent.
#include <cstdint>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace lf = laser_feedback;

// ----- laser_feedback: `set` and its values (head, row, column, matrix by rows), or absent -----
void read_laser_feedback(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "set", "head", "row", "column", "matrix", "absent"});
  const uint16_t path = check.path_of(m, t);
  PathRef p = m.image.path(path);
  if (check.optional_bool(t, "absent").value_or(false)) {
    // Counts the keys to find extra ones: path and absent make 2 and pass, a set beside them makes
    // 3 and fails.
    if (t.size() > (t.contains("path") ? 2u : 1u)) check.fail(t, "an absent table holds no set");
    p.absent(lf::table);
    return;
  }
  const auto set = static_cast<uint32_t>(check.integer(t, "set", 0, lf::sets - 1));
  // A table already long enough is kept, so several entries can fill different sets and values not
  // given stay as they are.
  if (!has_table(m, path, lf::table, lf::table_size)) p.empty_table(lf::table, lf::table_size);
  // The cast keeps the bit pattern of negative values: -1 is stored as 0xffff.
  const auto put = [&](uint32_t offset, int64_t v) {
    p.table_word(lf::table, offset, static_cast<uint16_t>(v));
  };
  if (const auto head = check.optional_integer(t, "head", INT16_MIN, INT16_MAX))
    put(lf::head_at(set), *head);
  // A list shorter than the row fills its leading places and leaves the others; column and matrix
  // work the same way.
  const std::vector<int64_t> row = check.up_to(t, "row", lf::values, INT16_MIN, INT16_MAX);
  for (uint32_t c = 0; c < row.size(); ++c) put(lf::row_at(set, c), row[c]);
  const std::vector<int64_t> column = check.up_to(t, "column", lf::values, INT16_MIN, INT16_MAX);
  for (uint32_t r = 0; r < column.size(); ++r) put(lf::column_at(set, r), column[r]);
  const std::vector<int64_t> matrix =
      check.up_to(t, "matrix", lf::values * lf::values, INT16_MIN, INT16_MAX);
  // The flat list runs row by row: with ten values to a row, k = 23 is row 2, column 3.
  for (uint32_t k = 0; k < matrix.size(); ++k)
    put(lf::matrix_at(set, k / lf::values, k % lf::values), matrix[k]);
}

}  // namespace

// The array is static because the span returned points into it.
std::span<const Kind> laser_feedback_kinds() {
  static constexpr Kind kinds[] = {
      {"laser_feedback", read_laser_feedback},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
