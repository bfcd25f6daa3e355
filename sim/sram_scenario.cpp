// The scenario kind of the SRAM areas: the areas, the status texts request 773 answers and the
// paths that show the backup state, which replace the preset's.
#include <optional>
#include <string>

#include "sim/cnc_layout.h"
#include "sim/scenario_kinds.h"
#include "sim/sram_data.h"

namespace kelvo::sim::scenario {
namespace {

namespace sl = sram_layout;

constexpr size_t status_text_limit = 255;
constexpr int64_t segment_limit = 0x100000;  // bytes of one segment

// One [node.sram] table.
void read_sram(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"areas", "statuses", "state_paths"});
  SramData d = m.sram;
  if (t.get("areas") != nullptr) {
    const std::vector<const toml::table*> areas = check.tables(t, "areas");
    if (areas.size() > sl::area_limit)
      check.fail(t, "at most " + std::to_string(sl::area_limit) + " areas");
    d.areas.clear();
    for (const toml::table* e : areas) {
      check.only(*e, {"name", "space", "segments", "items", "seed"});
      SramAreaDecl a;
      const std::optional<std::string> name = check.ascii(*e, "name", sl::name_size);
      if (!name) check.fail(*e, "'name' missing");
      a.name = *name;
      a.space = static_cast<uint16_t>(check.optional_integer(*e, "space", 0, 255).value_or(0));
      if (e->get("segments") != nullptr) {
        const std::vector<int64_t> sizes =
            check.integers(*e->get("segments"), "segments", 1, segment_limit);
        if (sizes.empty() || sizes.size() > 3)
          check.fail(*e->get("segments"), "segments: 1 to 3 sizes");
        a.segments.assign(sizes.begin(), sizes.end());
      }
      if (const toml::node* n = e->get("items")) {
        const toml::array* items = n->as_array();
        if (items == nullptr || items->size() > 6) check.fail(*n, "items: at most 6 texts");
        for (const toml::node& item : *items) {
          const std::optional<std::string> text = item.value_exact<std::string>();
          if (!text || text->size() > sl::item_size)
            check.fail(item, "an item is a text of at most 12 characters");
          a.items.push_back(*text);
        }
      }
      a.seed = static_cast<uint8_t>(check.optional_integer(*e, "seed", 0, 255).value_or(0));
      d.areas.push_back(a);
    }
  }
  if (t.get("statuses") != nullptr) {
    d.statuses.clear();
    for (const toml::table* e : check.tables(t, "statuses")) {
      check.only(*e, {"number", "text"});
      SramStatusText s;
      s.number = static_cast<uint16_t>(check.integer(*e, "number", 0, 32767));
      s.text = check.ascii(*e, "text", status_text_limit).value_or("");
      d.statuses.push_back(s);
    }
  }
  if (t.get("state_paths") != nullptr) {
    d.state_paths.clear();
    for (int64_t p : check.integers(*t.get("state_paths"), "state_paths", 1, 8)) {
      if (!m.image.has_path(static_cast<uint16_t>(p)))
        check.fail(t, "state_paths: the machine has no path " + std::to_string(p));
      d.state_paths.push_back(static_cast<uint16_t>(p));
    }
  }
  m.sram = d;
}

}  // namespace

std::span<const Kind> sram_kinds() {
  static constexpr Kind kinds[] = {{"sram", read_sram, true}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
