// The scenario kinds of the reserved channel's drive control value, the operator panel and the
// communication messages.
#include "sim/comm_messages_data.h"
#include "sim/operator_panel_data.h"
#include "sim/reserved_channel_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// Table 273 with one block from 570: data items 570 to 573, the value of 573 at system-area
// byte 1944; it replaces the preset's table.
void read_drive_control(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "value"});
  const uint16_t path = check.path_of(m, t);
  const auto value = static_cast<uint8_t>(check.integer(t, "value", 0, 255));
  // The work waits for the build because the system area's address is taken from the finished
  // image's own cnc object; only the value is carried along.
  m.path(path).builders.push_back([value](CncImage& cnc, uint16_t p, const PathData&) {
    const uint32_t area = cnc.system_area();
    add_reserved_channel_tables(cnc, p);
    add_drive_table(
        cnc.path(p),
        {{.first = 570,
          .items = {drive_data(1940), drive_data(1941), drive_data(1942), drive_data(1944)}}},
        area);
    // The offset has to equal that of the fourth item above: items count up from 570, so 573 is
    // the one at 1944, and 1943 belongs to none.
    cnc.poke8(CncImage::table_space, area + 1944, value);
  });
}

void read_operator_panel(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "switches", "signals", "names"});
  const uint16_t path = check.path_of(m, t);
  // Starts from an empty panel, not from the one the path already has, so keys left out mean zeros
  // and blank names.
  OperatorPanelDecl panel;
  // The limits of 8 and 12 are the sizes of the declaration's arrays and keep the copies inside
  // them. A shorter list fills from the front: three values set switches 0 to 2 and the rest stay
  // 0.
  const std::vector<int64_t> switches = check.up_to(t, "switches", 8, 0, 1);
  for (size_t i = 0; i < switches.size(); ++i)
    panel.switches[i] = static_cast<uint8_t>(switches[i]);
  const std::vector<int64_t> signals = check.up_to(t, "signals", 12, 0, 255);
  for (size_t i = 0; i < signals.size(); ++i) panel.signals[i] = static_cast<uint8_t>(signals[i]);
  if (const toml::node* n = t.get("names")) {
    const toml::array* names = n->as_array();
    // The lines after a failed check use the pointer or the optional unguarded, so they rely on
    // check.fail not returning.
    if (names == nullptr || names->size() > 8) check.fail(*n, "'names' must be at most 8 texts");
    for (size_t i = 0; i < names->size(); ++i) {
      const std::optional<std::string> name = (*names)[i].value_exact<std::string>();
      // The size counts bytes, so a character outside ASCII uses up more than one of the eight.
      if (!name || name->size() > 8)
        check.fail((*names)[i], "a name is a text of up to 8 characters");
      panel.names[i] = *name;
    }
  }
  add_operator_panel(m.path(path), panel);
}

void read_comm_messages(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "log", "operation", "sent", "received", "received_waiting"});
  const uint16_t path = check.path_of(m, t);
  CommMessagesDecl d;
  const std::string log = check.ascii(t, "log", 255).value_or("");
  // The end is the length of the text, one past its last byte: "ABC" gives 3, and a missing log
  // gives 0.
  d.log_end = static_cast<uint16_t>(log.size());
  std::copy(log.begin(), log.end(), d.log.begin());
  if (const toml::node* n = t.get("operation")) {
    const toml::array* texts = n->as_array();
    if (texts == nullptr || texts->size() > 5)
      check.fail(*n, "'operation' must be at most 5 texts");
    for (size_t i = 0; i < texts->size(); ++i) {
      const std::optional<std::string> text = (*texts)[i].value_exact<std::string>();
      if (!text || text->size() > 128)
        check.fail((*texts)[i], "a message is a text of up to 128 characters");
      // Texts keep their position in the list, so an empty text holds the place of a message that
      // is to stay blank.
      d.operation[i] = *text;
    }
  }
  d.sent = check.ascii(t, "sent", 640).value_or("");
  d.received = check.ascii(t, "received", 640).value_or("");
  // Without the key, a message is waiting exactly when there is a received text; the key overrides
  // this either way. The received text must therefore be read first.
  d.received_waiting = check.optional_bool(t, "received_waiting").value_or(!d.received.empty());
  m.path(path).builders.push_back(
      [d](CncImage& cnc, uint16_t p, const PathData&) { add_comm_message_tables(cnc, p, d); });
}

}  // namespace

std::span<const Kind> operator_panel_kinds() {
  // Static, because the returned span only points at the array.
  static constexpr Kind kinds[] = {
      {"drive_control", read_drive_control},
      {"operator_panel", read_operator_panel},
      {"comm_messages", read_comm_messages},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
