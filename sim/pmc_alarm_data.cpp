/*
 * Gives the paths of a simulated machine a PMC type, the areas its alarm status bytes lie in and,
 * on two presets, alarms already set. Everything is recorded in PathData as tables, areas and
 * bytes; no image is written here. add_pmc_alarm_data applies the other functions to each path
 * that has PMC areas, choosing by the machine's preset.
 */
#include "sim/pmc_alarm_data.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

uint16_t pmc_type_of(const std::string& series) {
  // The type is the index plus one, which keeps 0 free for a series that matches no entry.
  for (size_t i = 0; i < std::size(pmc_alarms::type_codes); ++i)
    if (series == pmc_alarms::type_codes[i]) return static_cast<uint16_t>(i + 1);
  return 0;
}

void set_pmc_series(PathData& d, const std::string& series) {
  if (series.size() != 4) throw std::invalid_argument("a PMC series code has four characters");
  d.tables.push_back(
      {.table = pmc_alarms::series_table, .offset = 0, .bytes = {series.begin(), series.end()}});
}

void give_alarm_areas(PathData& d, bool older, bool with_alone) {
  if (older) {
    const bool has_k = std::any_of(d.pmc_areas.begin(), d.pmc_areas.end(),
                                   [](const PmcArea& a) { return a.letter == 'K'; });
    if (!has_k) d.pmc_areas.push_back({'K', 0, pmc_alarms::k_count, false});
    return;
  }
  const uint16_t count = with_alone ? pmc_alarms::r_count : pmc_alarms::r_count_short;
  for (PmcArea& a : d.pmc_areas) {
    // Only an R area that starts at 0 is resized; one with another start stays, and a new area
    // from 0 is added beside it.
    if (a.letter == 'R' && a.first == 0) {
      a.count = count;
      return;
    }
  }
  d.pmc_areas.push_back({'R', 0, count, false});
}

void add_pmc_alarm_data(Machine& m) {
  for (auto& [p, d] : m.paths) {
    if (d.pmc_areas.empty()) continue;  // paths 2 to 4 use path 1's PMC
    if (m.kind == Preset::lathe) {
      // Types count from 1, so the - 1 undoes the + 1 of pmc_type_of.
      set_pmc_series(d, pmc_alarms::type_codes[pmc_alarms::older_type - 1]);
      give_alarm_areas(d, true);
      d.pmc_bytes.push_back({'R', 546, {0x80}});  // ER30: the battery
      continue;
    }
    give_alarm_areas(d, false);  // the presets' series code is of type 2
    if (m.kind == Preset::mill) {
      d.pmc_bytes.push_back({'R', 9038, {0x20}});  // WN06: a task stopped by the debugger
      d.pmc_bytes.push_back({'R', 9048, {0x21}});  // ER34: SLC error of group 1
      d.pmc_bytes.push_back({'R', 9118, {0x1a}});  // ER48: step sequence time over
    }
  }
}

}  // namespace kelvo::sim
