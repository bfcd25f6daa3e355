// The scenario kind of the PMC's message rings: a message the PMC has queued on channel 32.
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/pmc_messages_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// [[node.pmc_message]]: `text` (printable ASCII) or `bytes`, on a path with a PMC of its own;
// the entries queue in their order.
void read_pmc_message(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "text", "bytes"});
  const uint16_t path = check.path_of(m, t);
  if (m.path(path).pmc_areas.empty())
    check.fail(t, "path " + std::to_string(path) + " has no PMC of its own (path 1's serves it)");
  std::vector<uint8_t> message;
  if (t.get("text") != nullptr) {
    if (t.get("bytes") != nullptr) check.fail(t, "give either text or bytes");
    const std::optional<std::string> text = check.ascii(t, "text", pmc_messages::preset_buffer);
    if (text) message.assign(text->begin(), text->end());
  } else {
    for (int64_t b : check.up_to(t, "bytes", pmc_messages::preset_buffer, 0, 0xff))
      message.push_back(static_cast<uint8_t>(b));
  }
  m.path(path).builders.push_back([message](CncImage& cnc, uint16_t p, const PathData&) {
    queue_pmc_messages(cnc, p, {message});
  });
}

}  // namespace

std::span<const Kind> pmc_messages_kinds() {
  static constexpr Kind kinds[] = {{"pmc_message", read_pmc_message}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
