// The scenario kind of the word search's result block (table 384), which the CNC leaves for
// cnc_searchresult.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace pl = program_lines;

void read_search_result(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "busy", "ready", "status", "line"});
  const uint16_t path = check.path_of(m, t);
  std::vector<uint8_t> block(pl::result_size);
  block[pl::busy] = check.optional_bool(t, "busy").value_or(false) ? 1 : 0;
  block[pl::ready] = check.optional_bool(t, "ready").value_or(true) ? 1 : 0;
  const auto status =
      static_cast<uint16_t>(check.optional_integer(t, "status", 0, 65535).value_or(0));
  const auto line =
      static_cast<int32_t>(check.optional_integer(t, "line", 0, INT32_MAX).value_or(0));
  std::memcpy(block.data() + pl::status, &status, sizeof status);
  std::memcpy(block.data() + pl::hit_line, &line, sizeof line);
  PathData& d = m.path(path);
  std::erase_if(d.tables, [](const TableBytes& b) { return b.table == pl::result_table; });
  d.tables.push_back({.table = pl::result_table, .offset = 0, .bytes = block});
}

}  // namespace

std::span<const Kind> program_lines_kinds() {
  static constexpr Kind kinds[] = {
      {"search_result", read_search_result},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
