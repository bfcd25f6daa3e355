// The scenario kind of the CNC's data as NC text by type, which a data upload gives and a typed
// download replaces.
#include <cstdint>
#include <string>

#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr int64_t program_type = 0;
constexpr int64_t offset_type = 18;

// A path's text of one data type: `type` (not 0, programs, nor 18, fixture offsets, which come
// from program memory and the offsets) and `text`. It replaces the path's text of that type.
void read_typed_data(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "type", "text"});
  const uint16_t path = check.path_of(m, t);
  const int64_t type = check.integer(t, "type", INT16_MIN, INT16_MAX);
  if (type == program_type || type == offset_type)
    check.fail(*t.get("type"), "type " + std::to_string(type) +
                                   " is not kept as text (0 programs, 18 fixture offsets)");
  m.path(path).typed_texts[static_cast<int16_t>(type)] = check.program_text(t);
}

}  // namespace

std::span<const Kind> data_upload_kinds() {
  static constexpr Kind kinds[] = {
      {"typed_data", read_typed_data},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
