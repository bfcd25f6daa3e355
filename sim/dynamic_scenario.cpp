// The scenario kinds of dynamic data, what a monitoring application polls, as table bytes of the
// path, and how the CNC answers the servo feedback handshake.
#include "sim/dynamic_data.h"
#include "sim/dynamic_handlers.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// ----- dynamic data: what a monitoring application polls, as table bytes of the path -----
void read_dynamic(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "sequence", "feed", "speed", "blocks", "spindle_loads", "spindle_speeds"});
  PathData& d = m.path(check.path_of(m, t));
  auto put_long = [&](uint16_t table, uint32_t offset, int64_t v) {
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    d.tables.push_back({table, offset, bytes, offset + 4});
  };
  if (auto v = check.optional_integer(t, "sequence", 0, INT32_MAX)) put_long(14, 0, *v);
  if (auto v = check.optional_integer(t, "feed", 0, INT32_MAX)) put_long(15, 0, *v);
  if (auto v = check.optional_integer(t, "blocks", 0, UINT32_MAX)) put_long(109, 0, *v);
  if (auto v = check.optional_integer(t, "speed", 0, INT32_MAX)) {
    // Low word at 0, high word at 2 (configuration word 0x12 of the presets).
    put_long(26, 0, *v);
  }
  static constexpr uint16_t load_tables[4] = {119, 120, 187, 188};
  if (const toml::node* n = t.get("spindle_loads")) {
    const std::vector<int64_t> loads = check.integers(*n, "spindle_loads", 0, 0xffff);
    if (loads.size() > 4) check.fail(*n, "spindle_loads holds at most 4 spindles");
    for (size_t i = 0; i < loads.size(); ++i)
      d.tables.push_back({load_tables[i],
                          0,
                          {static_cast<uint8_t>(loads[i]), static_cast<uint8_t>(loads[i] >> 8)},
                          2});
  }
  if (const toml::node* n = t.get("spindle_speeds")) {
    const std::vector<int64_t> speeds = check.integers(*n, "spindle_speeds", 0, INT32_MAX);
    if (speeds.size() > 4) check.fail(*n, "spindle_speeds holds at most 4 spindles");
    for (size_t i = 0; i < speeds.size(); ++i)
      put_long(248, static_cast<uint32_t>(4 * i), speeds[i]);
  }
}

// How the CNC answers the servo feedback handshake: `status` (0; 1 and 2 refuse the read),
// `delay_ms` (the answer that much later) or `none = true` (never); and the values it gives,
// `first` and `second` (table 382: 8 longs each, one an axis from axis 1), on every path.
void read_servo_feedback(const Checker& check, Machine& m, const toml::table& table) {
  const toml::table* t = &table;
  check.only(*t, {"status", "delay_ms", "none", "first", "second"});
  static constexpr std::pair<const char*, uint32_t> blocks[] = {{"first", 0}, {"second", 32}};
  for (const auto& [key, offset] : blocks) {
    const std::vector<int64_t> values = check.up_to(*t, key, 8, 0, UINT32_MAX);
    if (values.empty()) continue;
    std::vector<uint8_t> bytes;
    for (int64_t v : values)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    for (auto& [p, d] : m.paths)
      if (has_table(m, p, 382, 64)) d.tables.push_back({382, offset, bytes, 64});
  }
  FeedbackAnswer& f = m.feedback;
  f.answers = !check.optional_bool(*t, "none").value_or(false);
  f.status = static_cast<uint16_t>(check.optional_integer(*t, "status", 0, 2).value_or(0));
  f.delay_ms = static_cast<uint32_t>(check.optional_integer(*t, "delay_ms", 0, 600000).value_or(0));
  if (!f.answers && (t->get("status") != nullptr || t->get("delay_ms") != nullptr))
    check.fail(*t, "a handshake never answered has no status or delay");
}

}  // namespace

std::span<const Kind> dynamic_kinds() {
  static constexpr Kind kinds[] = {
      {"dynamic", read_dynamic},
      {"servo_feedback", read_servo_feedback, true},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
