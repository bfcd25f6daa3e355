// The scenario kind of the PMC's alarm status bytes and type, on a path with a PMC of its own.
#include <algorithm>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/pmc_alarm_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

bool is_status_byte(bool older, bool with_alone, char letter, long number) {
  if (older)
    return (letter == 'R' && number >= pmc_alarms::older_first &&
            number <= pmc_alarms::older_last) ||
           (letter == 'K' && number == pmc_alarms::older_k);
  return letter == 'R' && ((number >= pmc_alarms::first && number <= pmc_alarms::last) ||
                           (with_alone && number == pmc_alarms::alone));
}

// [[node.pmc_alarms]]: `series` (four characters; default the preset's), `r9118` (false: the
// PMC lacks R9118) and `status`, a table of status bytes by address ({ R546 = 0x81 }). The first
// entry of a path clears the preset's alarms.
void read_pmc_alarms(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "series", "r9118", "status"});
  const uint16_t path = check.path_of(m, t);
  PathData& d = m.path(path);
  if (d.pmc_areas.empty())
    check.fail(t, "path " + std::to_string(path) + " has no PMC of its own (path 1's serves it)");
  std::string series = pmc_alarms::preset_series;
  for (const TableBytes& b : d.tables)  // the series a preset or an earlier entry laid
    if (b.table == pmc_alarms::series_table && b.offset == 0 && b.bytes.size() == 4)
      series.assign(b.bytes.begin(), b.bytes.end());
  if (const std::optional<std::string> s = check.ascii(t, "series", 4)) {
    if (s->size() != 4) check.fail(*t.get("series"), "series has four characters");
    series = *s;
  }
  const bool older = pmc_type_of(series) == pmc_alarms::older_type;
  const bool with_alone = check.optional_bool(t, "r9118").value_or(true);
  if (check.first_given("pmc_alarms", path)) {
    std::erase_if(d.pmc_bytes, [](const PmcBytes& b) {
      return b.bytes.size() == 1 && (is_status_byte(true, true, b.letter, b.number) ||
                                     is_status_byte(false, true, b.letter, b.number));
    });
  }
  set_pmc_series(d, series);
  give_alarm_areas(d, older, with_alone);
  if (const toml::node* n = t.get("status")) {
    const toml::table* status = n->as_table();
    if (status == nullptr) check.fail(*n, "status is a table of bytes by address, { R546 = 1 }");
    for (const auto& [key, value] : *status) {
      const std::string address(key.str());
      const char letter = address.empty() ? '\0' : address.front();
      const std::string digits = address.empty() ? "" : address.substr(1);
      const bool numeric =
          !digits.empty() && digits.size() <= 5 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!numeric || !is_status_byte(older, with_alone, letter, std::stol(digits)))
        check.fail(value, "'" + address + "' is no alarm status byte of this PMC type");
      const auto byte = static_cast<uint8_t>(check.integer(value, address, 0, 0xff));
      d.pmc_bytes.push_back({letter, static_cast<uint16_t>(std::stol(digits)), {byte}});
    }
  }
}

}  // namespace

std::span<const Kind> pmc_alarm_kinds() {
  static constexpr Kind kinds[] = {{"pmc_alarms", read_pmc_alarms}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
