// The scenario kinds of tool life management groups.
#include <algorithm>

#include "sim/scenario_kinds.h"
#include "sim/tool_life_data.h"

namespace kelvo::sim::scenario {
namespace {

// A tool-life group of a path that has tool life management: it replaces the group of the
// same number; `current` makes it the group in use. The layout follows the path's parameter
// 9985 as declared so far (bit 5: 8-digit tool numbers, with the extended values on a
// machining centre); `lathe_time` and `wide_numbers` set the lathe's table 98 and 100 bits
// for the path.
void read_tool_life_group(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "life", "count", "time", "in_use", "tools", "current", "lengths",
                 "radii", "statuses", "extra1", "extra2", "active", "exchange", "lathe_time",
                 "wide_numbers"});
  const uint16_t path = check.path_of(m, t);
  PathData& d = m.path(path);
  ToolLifeData& data = d.tool_life;
  if (!data.shape) check.fail(t, "path " + std::to_string(path) + " has no tool life management");
  data.shape->eight_digit = eight_digit_tool_life(d);
  const std::string lathe_only =
      " is lathe data: path " + std::to_string(path) + " has the machining-centre layout";
  for (const char* key : {"lathe_time", "wide_numbers"}) {
    const std::optional<bool> on = check.optional_bool(t, key);
    if (!on) continue;
    if (data.shape->mill) check.fail(*t.get(key), std::string(key) + lathe_only);
    if (key[0] == 'l')
      data.lathe_time = *on;
    else
      data.shape->wide_lathe = *on;
  }
  const ToolLifeShape& shape = *data.shape;
  ToolLifeGroup g;
  g.number = static_cast<uint16_t>(check.integer(t, "number", 1, shape.max_groups));
  const int64_t life_max = shape.eight_digit ? UINT32_MAX : 0xffff;
  g.life = static_cast<uint32_t>(check.optional_integer(t, "life", 0, life_max).value_or(0));
  g.count = static_cast<uint32_t>(
      check.optional_integer(t, "count", 0, shape.extended() ? UINT32_MAX : 0xffff).value_or(0));
  g.time = check.optional_bool(t, "time").value_or(false);
  const bool wide = shape.mill ? shape.eight_digit : shape.wide_lathe;
  const int64_t tool_max = wide ? 99999999 : 9999;
  if (const toml::node* n = t.get("tools")) {
    const std::vector<int64_t> numbers = check.integers(*n, "tool", 1, tool_max);
    if (numbers.size() > shape.max_tools)
      check.fail(*n,
                 std::to_string(numbers.size()) + " tools for " + std::to_string(shape.max_tools));
    for (int64_t v : numbers) g.tools.push_back({.number = static_cast<uint32_t>(v), .status = 1});
  }
  g.in_use = static_cast<uint8_t>(
      check.optional_integer(t, "in_use", 0, static_cast<int64_t>(g.tools.size())).value_or(0));
  if (g.in_use != 0) g.tools[g.in_use - 1u].status = 3;
  for (uint8_t i = 1; i < g.in_use; ++i) g.tools[i - 1u].status = 2;
  // The machining centre's offset numbers and status of each tool, in the order of `tools`.
  const uint16_t offsets = d.offsets.tool_count;
  const int64_t offset_max = offsets > 400 ? offsets : std::min<int64_t>(offsets, 0xff);
  auto per_tool = [&](const char* key, int64_t low, int64_t high, auto set) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return;
    if (!shape.mill)
      check.fail(*n, std::string(key) + " is machining-centre data: path " + std::to_string(path) +
                         " has the lathe layout");
    const std::vector<int64_t> v = check.integers(*n, key, low, high);
    if (v.size() > g.tools.size())
      check.fail(*n, std::to_string(v.size()) + " " + key + " for " +
                         std::to_string(g.tools.size()) + " tools");
    for (size_t i = 0; i < v.size(); ++i) set(g.tools[i], v[i]);
  };
  per_tool("lengths", 0, offset_max,
           [](ToolLifeTool& tool, int64_t v) { tool.length = static_cast<uint16_t>(v); });
  per_tool("radii", 0, offset_max,
           [](ToolLifeTool& tool, int64_t v) { tool.radius = static_cast<uint16_t>(v); });
  per_tool("statuses", 0, 3,
           [](ToolLifeTool& tool, int64_t v) { tool.status = static_cast<uint8_t>(v); });
  for (const char* key : {"extra1", "extra2"}) {
    const toml::node* n = t.get(key);
    if (n == nullptr) continue;
    if (!shape.extended())
      check.fail(*n, std::string(key) +
                         " needs the extended area: a machining centre with 8-digit tool "
                         "numbers (parameter 9985 bit 5)");
    const auto v = static_cast<uint32_t>(check.integer(t, key, 0, UINT32_MAX));
    (key[5] == '1' ? g.extra1 : g.extra2) = v;
  }
  g.active = check.optional_bool(t, "active").value_or(g.in_use != 0);
  g.exchange = check.optional_bool(t, "exchange").value_or(false);
  if (check.optional_bool(t, "current").value_or(false)) data.current = g.number;
  data.set_group(std::move(g));
}

}  // namespace

std::span<const Kind> tool_life_kinds() {
  static constexpr Kind kinds[] = {
      {"tool_life_group", read_tool_life_group},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
