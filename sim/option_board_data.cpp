/*
 * Lays an option board's records into a simulated CNC image, finds them again from memory, and
 * supplies the loader preset's board. add_option_board_data prepares the machine: it takes the
 * preset where no board was declared, sets the device parameters on the paths, and queues a
 * builder on path 1 that calls add_option_board when it is handed an image. option_board_in goes
 * the other way, from the board number to the channel table.
 */
#include "sim/option_board_data.h"

#include "sim/cnc_server.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace ob = option_board;

constexpr uint16_t board_limit = 15;

}  // namespace

OptionBoardLayout add_option_board(CncImage& cnc, const OptionBoardDecl& decl) {
  const auto space = static_cast<uint8_t>(decl.number);
  const uint32_t system_area = cnc.system_area();
  constexpr uint8_t table = CncImage::table_space;
  cnc.poke16(table, system_area + ob::board_number, decl.number);
  // The slot record lies in the table space, but what its pointer leads to lies in the board's own
  // space. Board 2's pointer sits at 0x100 + 0x60 + 0x14 = 0x174 in the system area.
  cnc.poke32(table, system_area + ob::slot_record(decl.number) + ob::slot_pointer, ob::slot_target);
  cnc.poke32(space, ob::slot_target + ob::block_pointer, ob::channels_address);
  cnc.poke32(space, ob::descriptor_pointer, ob::descriptor_address);
  cnc.poke32(space, ob::channel_pointer, ob::channels_address);
  cnc.poke16(space, ob::descriptor_address + ob::descriptor_flags, decl.flags);
  cnc.poke16(space, ob::descriptor_address + ob::descriptor_ready, decl.ready);
  return {space, ob::channels_address};
}

std::optional<OptionBoardLayout> option_board_in(const BusMemory& mem) {
  const DirectoryEntry area = table_entry_in(mem, 1, system_area_fields::table);
  if (!area.present()) return std::nullopt;
  const uint16_t number =
      mem.peek16(static_cast<uint8_t>(area.space), area.address + ob::board_number);
  if (number < 1 || number > board_limit) return std::nullopt;
  const auto space = static_cast<uint8_t>(number);
  return OptionBoardLayout{space, mem.peek32(space, ob::channel_pointer)};
}

std::optional<OptionBoardDecl> preset_option_board(const Machine& m) {
  if (m.kind != Preset::loader) return std::nullopt;
  OptionBoardDecl decl;
  const std::string part = "%\nO2000(BOARD PART)\nG91G28Z0\nM30\n%\n";
  decl.files["O2000"] = {part.begin(), part.end()};
  std::vector<uint8_t> big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>('0' + i % 10);
  decl.files["BOARD.DAT"] = std::move(big);
  return decl;
}

void add_option_board_data(Machine& m) {
  if (!m.option_board) m.option_board = preset_option_board(m);
  if (!m.option_board) return;
  const OptionBoardDecl& decl = *m.option_board;
  for (auto& [p, data] : m.paths) {
    for (uint16_t k = 0; k < ob::channel_count; ++k)
      data.set_param({.number = static_cast<uint16_t>(ob::device_param + k),
                      .type = 1,
                      .values = {decl.devices[k]}});
  }
  // The lambda holds a copy of the declaration, so changes to m.option_board after this call do
  // not reach the image.
  m.path(1).builders.push_back(
      [decl](CncImage& cnc, uint16_t, const PathData&) { add_option_board(cnc, decl); });
}

}  // namespace kelvo::sim
