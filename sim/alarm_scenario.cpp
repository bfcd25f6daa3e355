// The scenario kinds of the alarms the CNC has now.
#include <algorithm>

#include "sim/alarm_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// An alarm the CNC has now; the first one given for a path replaces the preset's alarms.
void read_alarm(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "axes", "text"});
  const uint16_t path = check.path_of(m, t);
  ActiveAlarm a;
  a.number = static_cast<uint16_t>(check.integer(t, "number", 0, 4499));
  const uint16_t n = a.number;
  const bool overtravel = n >= 500 && n <= 507;
  // The last case has no upper bound of its own; the 0 to 4499 range given to check.integer closes
  // it.
  if (!(n < 255 || overtravel || (n >= 700 && n <= 704) || (n >= 3000 && n <= 3200) || n >= 4000))
    check.fail(t, "alarm " + std::to_string(n) +
                      " is none of 0 to 254, 500 to 507, 700 to 704, 3000 to 3200 and 4000 to "
                      "4499");
  if (const toml::node* axes = t.get("axes")) {
    if (!overtravel) check.fail(*axes, "axes belongs to an overtravel alarm (500 to 507)");
    // The axes are kept as one bit each in a byte, hence at most 8.
    const uint16_t count = std::min<uint16_t>(m.image.path(path).info().controlled_axes, 8);
    // Axis 1 is bit 0, so axes 1 and 3 give 0x05.
    for (int64_t x : check.integers(*axes, "axes", 1, count))
      a.axes = static_cast<uint8_t>(a.axes | (1u << (x - 1)));
  }
  if (overtravel && a.axes == 0) check.fail(t, "an overtravel alarm needs its axes");
  if (auto text = check.ascii(t, "text", 32)) a.text = *text;
  std::optional<std::vector<ActiveAlarm>>& alarms = m.path(path).alarms;
  // The first entry of a path drops the preset's list and later ones append. The second condition
  // makes sure the optional holds a list before it is dereferenced below.
  if (check.first_given("alarm", path) || !alarms) alarms.emplace();
  auto one_of = [&](uint16_t low, uint16_t high) {
    return std::count_if(alarms->begin(), alarms->end(), [&](const ActiveAlarm& o) {
      // Alarms 0, 100 and 101 do not count, so they can stand beside the one alarm of 1 to 254.
      return o.number >= low && o.number <= high && o.number != 0 && o.number != 100 &&
             o.number != 101;
    });
  };
  for (const ActiveAlarm& o : *alarms)
    if (o.number == n) check.fail(t, "alarm " + std::to_string(n) + " given twice");
  if (n != 0 && n != 100 && n != 101 && n < 255 && one_of(1, 254) != 0)
    check.fail(t, "the CNC keeps one alarm of 1 to 254");
  if (n >= 3000 && n <= 3200 && one_of(3000, 3200) != 0)
    check.fail(t, "the CNC keeps one alarm of 3000 to 3200");
  // The new alarm is not in the list yet, so the sixteenth passes and the seventeenth fails.
  if (n >= 4000 && one_of(4000, 4499) == 16)
    check.fail(t, "the CNC keeps 16 alarms of 4000 to 4499");
  alarms->push_back(std::move(a));
}

}  // namespace

std::span<const Kind> alarm_kinds() {
  static constexpr Kind kinds[] = {
      {"alarm", read_alarm},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
