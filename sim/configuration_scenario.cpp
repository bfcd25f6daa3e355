// The scenario kind of the configuration words that choose a path's layouts: the tool offset
// memory type and the size of the classic P-code layout's variables from 20000. Read before the
// offset and macro kinds, which then place their values in the layout chosen.
#include "sim/macro_data.h"
#include "sim/offset_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr int64_t last_table33_variable = 32767;  // the 16-bit variables from 20000 in table 33

void read_configuration(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "tool_offset_memory_type", "pcode_variables_20000"});
  const uint16_t path = check.path_of(m, t);
  if (const toml::node* n = t.get("tool_offset_memory_type")) {
    OffsetDecls& d = m.path(path).offsets;
    if (d.tool_count == 0) check.fail(*n, "path " + std::to_string(path) + " has no tool offsets");
    const auto type = static_cast<uint16_t>(
        check.integer(*n, "tool_offset_memory_type", 0, last_tool_memory_type));
    d.set_tool_memory_type(lathe_layout(m.image.path(path).info()), type);
  }
  // The classic P-code layout with its 16-bit variables from 20000 in table 33 (configuration
  // long 0x16 their count), the preset's P-code variables laid in it again.
  if (const toml::node* n = t.get("pcode_variables_20000")) {
    const auto count =
        static_cast<uint32_t>(check.integer(*n, "pcode_variables_20000", 1, last_table33_variable));
    PcodeLayout layout = preset_pcode_layout(m.kind);
    layout.extended = false;
    layout.table33 = true;
    layout.from_20000 = count;
    layout.five_byte_20000 = false;
    layout.gaps = false;
    layout.reports_10000 = false;
    lay_pcode(m.image, path, layout);
  }
}

}  // namespace

std::span<const Kind> configuration_kinds() {
  static constexpr Kind kinds[] = {
      {"configuration", read_configuration},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
