// The scenario kinds of the option board's data server: the devices its channels serve and the
// files on its disk. Both need a machine with an option board (the loader machine).
#include "sim/cnc_layout.h"
#include "sim/option_board_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace ob = option_board;

constexpr size_t name_limit = 63;         // the channel's name field
constexpr int64_t size_limit = 16 << 20;  // a file's bytes

OptionBoardDecl& board_of(const Checker& check, Machine& m, const toml::table& t) {
  if (!m.option_board) check.fail(t, "the machine has no option board");
  return *m.option_board;
}

// The devices of channels 0 to 7 (0: none; parameters 941 to 948 of every path) and `empty`,
// which clears the preset's files.
void read_option_board(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"devices", "empty"});
  OptionBoardDecl& board = board_of(check, m, t);
  if (check.optional_bool(t, "empty").value_or(false)) board.files.clear();
  if (!t.contains("devices")) return;
  const std::vector<int64_t> devices =
      check.up_to(t, "devices", ob::channel_count, 0, ob::last_device);
  for (uint16_t k = 0; k < ob::channel_count; ++k) {
    const auto device = static_cast<uint8_t>(k < devices.size() ? devices[k] : 0);
    board.devices[k] = device;
    for (auto& [p, data] : m.paths)
      data.set_param(
          {.number = static_cast<uint16_t>(ob::device_param + k), .type = 1, .values = {device}});
  }
}

// A file of the board's disk: its `text`, or `size` bytes of a repeating pattern.
void read_option_board_file(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"name", "size", "text"});
  OptionBoardDecl& board = board_of(check, m, t);
  const std::optional<std::string> name = check.ascii(t, "name", name_limit);
  if (!name || name->empty()) check.fail(t, "a file needs a name");
  const std::optional<std::string> text = check.optional_string(t, "text");
  const std::optional<int64_t> size = check.optional_integer(t, "size", 0, size_limit);
  if (text && size) check.fail(t, "a file has a text or a size");
  std::vector<uint8_t> bytes;
  if (text) bytes.assign(text->begin(), text->end());
  for (int64_t i = 0; size && i < *size; ++i) bytes.push_back(static_cast<uint8_t>('A' + i % 26));
  board.files[*name] = std::move(bytes);
}

}  // namespace

std::span<const Kind> option_board_kinds() {
  static constexpr Kind kinds[] = {{"option_board", read_option_board, true},
                                   {"option_board_file", read_option_board_file}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
