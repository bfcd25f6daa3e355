// The scenario kinds of offsets: values of the path's tool offsets, work zero offsets, work shift,
// B-axis offsets and pitch error data.
#include "sim/offset_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr uint16_t b_offset_count = 9;  // B-axis offsets a path's tables hold

void read_tool_offset(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "type", "value"});
  const uint16_t path = check.path_of(m, t);
  OffsetDecls& d = m.path(path).offsets;
  if (d.tool_count == 0) check.fail(t, "path " + std::to_string(path) + " has no tool offsets");
  const bool lathe = lathe_layout(m.image.path(path).info());
  const uint16_t types = tool_types(lathe, d.tool_memory_type.value_or(0));
  const auto number = static_cast<uint16_t>(check.integer(t, "number", 1, d.tool_count));
  const auto type = static_cast<uint16_t>(check.integer(t, "type", 0, types - 1));
  const bool byte = lathe && type == 0;
  d.tools[{type, number}] = static_cast<int32_t>(
      check.integer(t, "value", byte ? 0 : INT32_MIN, byte ? 0xff : INT32_MAX));
}

// The axis values of an entry: `axis` and `value` (one axis), or `values` (every axis from the
// first, at most the path's controlled axes).
std::vector<std::pair<uint16_t, int32_t>> axis_values(const Checker& check, Machine& m,
                                                      uint16_t path, const toml::table& t) {
  const uint16_t axes = m.image.path(path).info().controlled_axes;
  const toml::node* value = t.get("value");
  const toml::node* values = t.get("values");
  if ((value == nullptr) == (values == nullptr)) check.fail(t, "give either value or values");
  if (value != nullptr) {
    const auto axis = static_cast<uint16_t>(check.integer(t, "axis", 1, axes));
    return {{axis, static_cast<int32_t>(check.integer(*value, "value", INT32_MIN, INT32_MAX))}};
  }
  if (t.get("axis") != nullptr) check.fail(*t.get("axis"), "values sets every axis: no axis");
  const std::vector<int64_t> list = check.integers(*values, "values", INT32_MIN, INT32_MAX);
  if (list.empty() || list.size() > axes)
    check.fail(*values,
               std::to_string(list.size()) + " values for " + std::to_string(axes) + " axes");
  std::vector<std::pair<uint16_t, int32_t>> out;
  for (size_t a = 0; a < list.size(); ++a)
    out.emplace_back(static_cast<uint16_t>(a + 1), static_cast<int32_t>(list[a]));
  return out;
}

void read_work_offset(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "axis", "value", "values"});
  const uint16_t path = check.path_of(m, t);
  OffsetDecls& d = m.path(path).offsets;
  if (d.work_sets == 0) check.fail(t, "path " + std::to_string(path) + " has no work zero offsets");
  const auto number = static_cast<uint16_t>(check.integer(t, "number", 0, d.work_sets - 1));
  for (const auto& [axis, v] : axis_values(check, m, path, t)) d.work[{number, axis}] = v;
}

// One point of the pitch error data: a signed nibble, so -8 to 7.
void read_pitch_error(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "value"});
  const uint16_t path = check.path_of(m, t);
  OffsetDecls& d = m.path(path).offsets;
  if (d.pitch_points == 0)
    check.fail(t, "path " + std::to_string(path) + " has no pitch error data");
  const auto number = static_cast<uint16_t>(check.integer(t, "number", 0, d.pitch_points - 1));
  d.pitch[number] = static_cast<int8_t>(check.integer(t, "value", -8, 7));
}

// A value of work shift set 1 or 2 (tables 236 and 237), one axis or every axis from 1.
void read_work_shift(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "set", "axis", "value", "values"});
  const uint16_t path = check.path_of(m, t);
  OffsetDecls& d = m.path(path).offsets;
  if (!d.work_shift) check.fail(t, "path " + std::to_string(path) + " has no work shift");
  const int set = static_cast<int>(check.integer(t, "set", 1, 2)) - 1;
  for (const auto& [axis, v] : axis_values(check, m, path, t)) d.shifts[{set, axis}] = v;
}

// A B-axis offset: types 0 and 1 with the tool offsets' memory type 1, else type 0 only.
void read_b_tool_offset(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "type", "value"});
  const uint16_t path = check.path_of(m, t);
  OffsetDecls& d = m.path(path).offsets;
  if (!d.b_axis) check.fail(t, "path " + std::to_string(path) + " has no B-axis offsets");
  const int64_t last_type = d.tool_memory_type.value_or(0) == 1 ? 1 : 0;
  const auto number = static_cast<uint16_t>(check.integer(t, "number", 1, b_offset_count));
  const auto type = static_cast<uint16_t>(check.integer(t, "type", 0, last_type));
  d.b_values[{type, number}] =
      static_cast<int32_t>(check.integer(t, "value", INT32_MIN, INT32_MAX));
}

}  // namespace

std::span<const Kind> offset_kinds() {
  static constexpr Kind kinds[] = {
      {"tool_offset", read_tool_offset},     {"work_offset", read_work_offset},
      {"pitch_error", read_pitch_error},     {"work_shift", read_work_shift},
      {"b_tool_offset", read_b_tool_offset},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
