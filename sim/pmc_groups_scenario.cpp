// The scenario kind of the PMC control groups, on a path with a PMC of its own.
#include <string>
#include <vector>

#include "sim/pmc_groups_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// [[node.pmc_groups]]: room (groups the table holds, default 128), count (the count word,
// default the groups given; it may pass the room) and groups, each [flags, data type, size,
// first D address].
void read_pmc_groups(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "room", "count", "groups"});
  const uint16_t path = check.path_of(m, t);
  if (m.path(path).pmc_areas.empty())
    check.fail(t, "path " + std::to_string(path) + " has no PMC of its own (path 1's serves it)");
  const auto room = static_cast<uint16_t>(
      check.optional_integer(t, "room", 0, control_group_room).value_or(control_group_room));
  std::vector<ControlGroup> groups;
  if (const toml::node* n = t.get("groups")) {
    const toml::array* a = n->as_array();
    if (a == nullptr) check.fail(*n, "groups must be a list of [flags, type, size, first]");
    if (a->size() > room)
      check.fail(*n, "groups holds at most " + std::to_string(room) + " groups");
    for (const toml::node& e : *a) {
      const std::vector<int64_t> v = check.integers(e, "a group", 0, 0xffff);
      if (v.size() != 4) check.fail(e, "a group is [flags, data type, size, first D address]");
      if (v[0] > 0xff || v[1] > 0xff) check.fail(e, "flags and data type are bytes");
      groups.push_back({static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                        static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3])});
    }
  }
  const auto count = static_cast<uint16_t>(
      check.optional_integer(t, "count", 0, 0xffff).value_or(static_cast<int64_t>(groups.size())));
  m.path(path).builders.push_back(
      [room, count, groups](CncImage& cnc, uint16_t p, const PathData&) {
        lay_control_groups(cnc, p, room, count, groups);
      });
}

}  // namespace

std::span<const Kind> pmc_groups_kinds() {
  static constexpr Kind kinds[] = {{"pmc_groups", read_pmc_groups}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
