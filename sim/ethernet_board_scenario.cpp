// The scenario kind of the Ethernet board: its status text and its error messages, which
// etb_rdparam and etb_rderrmsg read from the board's area.
#include <optional>
#include <string>

#include "sim/cnc_layout.h"
#include "sim/data_server_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace ds = data_server;

// The titles end where the messages begin, so the space between the two offsets, divided by the
// size of a title, gives how many titles fit. One more would run into the message texts.
constexpr size_t message_limit = (ds::board_messages - ds::board_titles) / ds::board_title_size;

// One [node.ethernet_board] table: the machine's data server laid anew with these texts.
void read_ethernet_board(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"status_text", "messages"});
  // The preset's declaration is the starting point, so a key the table leaves out keeps the
  // preset's text.
  std::optional<DataServerDecl> decl = preset_data_server(m);
  if (!decl) check.fail(t, "the machine has no data server");
  if (auto text = check.ascii(t, "status_text", ds::board_type5_text_size))
    decl->type5_text = *text;
  if (t.get("messages") != nullptr) {
    const std::vector<const toml::table*> messages = check.tables(t, "messages");
    if (messages.size() > message_limit)
      check.fail(t, "at most " + std::to_string(message_limit) + " messages");
    // A stated list replaces the preset's messages as a whole, and an empty list leaves none.
    // Without the key this is skipped and they stay.
    decl->messages.clear();
    for (const toml::table* e : messages) {
      check.only(*e, {"title", "lines"});
      BoardMessage message;
      message.title = check.ascii(*e, "title", ds::board_title_size).value_or("");
      if (const toml::node* n = e->get("lines")) {
        const toml::array* lines = n->as_array();
        if (lines == nullptr || lines->size() > ds::board_lines)
          check.fail(*n, "lines: at most " + std::to_string(ds::board_lines) + " texts");
        for (const toml::node& line : *lines) {
          const std::optional<std::string> text = line.value_exact<std::string>();
          if (!text || text->size() > ds::board_line_size)
            check.fail(line, "a line is a text of at most " + std::to_string(ds::board_line_size) +
                                 " characters");
          // Control characters fail the test, and so does each byte of a UTF-8 sequence: such a
          // byte is below the blank where char is signed and above the tilde where it is unsigned.
          for (char c : *text)
            if (c < ' ' || c > '~') check.fail(line, "a line holds a character other than ASCII");
          message.lines.push_back(*text);
        }
      }
      decl->messages.push_back(message);
    }
  }
  // The lambda holds its own copy of the declaration, because decl ends with this function and the
  // builder runs later.
  m.path(1).builders.push_back(
      [decl = *decl](CncImage& cnc, uint16_t, const PathData&) { add_data_server(cnc, decl); });
}

}  // namespace

std::span<const Kind> ethernet_board_kinds() {
  static constexpr Kind kinds[] = {{"ethernet_board", read_ethernet_board, true}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
