#include "sim/data_server_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace ds = data_server;

constexpr uint8_t space = CncImage::table_space;
// The most error messages the board's area holds: their titles end where the lines begin.
constexpr size_t message_limit = (ds::board_messages - ds::board_titles) / ds::board_title_size;

// A text cut to its field of `size` bytes (no NUL added when it fills the field).
void lay_text(CncImage& cnc, uint32_t address, uint32_t size, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), size);
  if (n != 0) cnc.poke_bytes(space, address, {text.begin(), text.begin() + static_cast<long>(n)});
}

void lay_board(CncImage& cnc, uint32_t board, const DataServerDecl& decl) {
  cnc.poke16(space, board + ds::board_channels, decl.channels);
  cnc.poke16(space, board + ds::board_flags, decl.board_flags);
  for (uint32_t i = 0; i < 3; ++i) {
    lay_text(cnc, board + ds::board_type0 + ds::board_type0_text_size * i,
             ds::board_type0_text_size, decl.type0[i]);
    const BoardGroup& g = decl.groups[i];
    const uint32_t group = board + ds::board_type1 + ds::board_group_size * i;
    cnc.poke16(space, group + ds::group_word, g.word);
    lay_text(cnc, group + ds::group_text1, 16, g.text1);
    lay_text(cnc, group + ds::group_text2, 32, g.text2);
    lay_text(cnc, group + ds::group_text3, 32, g.text3);
    lay_text(cnc, group + ds::group_text4, 128, g.text4);
  }
  lay_text(cnc, board + ds::board_type4, 32, decl.type4[0]);
  lay_text(cnc, board + ds::board_type4 + 0x20, 32, decl.type4[1]);
  lay_text(cnc, board + ds::board_type4 + 0x40, 128, decl.type4[2]);
  lay_text(cnc, board + ds::board_type5_text, ds::board_type5_text_size, decl.type5_text);
  cnc.poke16(space, board + ds::board_type5_flag, decl.type5_flag);
  cnc.poke16(space, board + ds::board_message_count, static_cast<uint16_t>(decl.messages.size()));
  for (size_t n = 0; n < decl.messages.size(); ++n) {
    const BoardMessage& m = decl.messages[n];
    const auto i = static_cast<uint32_t>(n);
    lay_text(cnc, board + ds::board_titles + ds::board_title_size * i, ds::board_title_size,
             m.title);
    for (uint32_t j = 0; j < ds::board_lines && j < m.lines.size(); ++j)
      lay_text(cnc,
               board + ds::board_messages + ds::board_message_size * i + ds::board_line_size * j,
               ds::board_line_size, m.lines[j]);
  }
}

}  // namespace

DataServerLayout add_data_server(CncImage& cnc, const DataServerDecl& decl) {
  if (decl.channels < 1 || decl.channels > ds::channel_limit)
    throw std::out_of_range("data-server channels");
  if (decl.messages.size() > message_limit) throw std::out_of_range("board error messages");
  DataServerLayout at;
  at.channels = decl.channels;

  const uint32_t system_area = cnc.system_area();
  for (const uint32_t word : {ds::owner, ds::request, ds::second_request})
    cnc.poke16(space, system_area + word, word == ds::owner ? ds::free_owner : ds::no_request);
  at.system_area = {CncImage::system_area_size, space, system_area};

  // The block with every channel present; its size word cannot hold 64 KB and shows 0xffff.
  const uint32_t block_bytes = ds::channel_offset(decl.channels) + ds::channel_size;
  const uint32_t block = cnc.alloc(std::max(block_bytes, ds::block_size), 0x1000);
  cnc.poke_bytes(space, block + ds::command, std::vector<uint8_t>(4, 0));
  at.block = {0xffff, space, block};

  // The status block lies in path 1's window, where the cnc_dtsv* calls read it (the address as
  // a window offset); the ds_* calls reach it through the window space code of its entry.
  const DirectoryEntry status =
      cnc.path(1)
          .table_in_window(ds::status_table, std::vector<uint8_t>(ds::status_size, 0))
          .entry_of(ds::status_table);
  at.status = status;

  const uint32_t mode = cnc.alloc(1);
  cnc.poke8(space, mode, decl.mode);
  at.mode = {1, space, mode};

  const uint32_t board_bytes =
      ds::board_messages +
      ds::board_message_size * static_cast<uint32_t>(std::max<size_t>(decl.messages.size(), 1));
  const uint32_t board = cnc.alloc(board_bytes);
  cnc.poke_bytes(space, board, std::vector<uint8_t>(board_bytes, 0));
  lay_board(cnc, board, decl);
  at.board = {static_cast<uint16_t>(board_bytes), space, board};

  for (const uint16_t p : decl.paths) {
    if (!cnc.has_path(p)) continue;
    PathRef path = cnc.path(p);
    for (const auto& [n, e] : {std::pair{ds::block_table, at.block},
                               {ds::status_table, at.status},
                               {ds::mode_table, at.mode},
                               {ds::board_table, at.board}})
      path.entry(n, e.size, e.space, e.address);
  }
  return at;
}

std::optional<DataServerLayout> data_server_in(const BusMemory& mem, uint16_t path) {
  DataServerLayout at;
  at.system_area = table_entry_in(mem, path, ds::system_table);
  at.block = table_entry_in(mem, path, ds::block_table);
  at.status = table_entry_in(mem, path, ds::status_table);
  at.mode = table_entry_in(mem, path, ds::mode_table);
  at.board = table_entry_in(mem, path, ds::board_table);
  for (const DirectoryEntry& e : {at.system_area, at.block, at.status, at.mode, at.board})
    if (!e.present()) return std::nullopt;
  const uint16_t channels =
      mem.peek16(static_cast<uint8_t>(at.board.space), at.board.address + ds::board_channels);
  at.channels = std::min<uint16_t>(channels, ds::channel_limit);
  return at;
}

std::optional<DirectoryEntry> board_block_in(const BusMemory& mem,
                                             const DirectoryEntry& system_area,
                                             const DirectoryEntry& block0) {
  const auto area_space = static_cast<uint8_t>(system_area.space);
  const auto board =
      static_cast<int16_t>(mem.peek16(area_space, system_area.address + dtsv::board_number));
  if (board <= 0) return block0;
  if (board > dtsv::board_limit) return std::nullopt;
  const auto n = static_cast<uint32_t>(board);
  const uint32_t pointer =
      mem.peek32(area_space, system_area.address + dtsv::slot_records + dtsv::slot_record_size * n +
                                 dtsv::slot_pointer);
  const auto space = static_cast<uint8_t>(n);
  return DirectoryEntry{0xffff, space, mem.peek32(space, pointer + dtsv::board_block_pointer)};
}

DirectoryEntry add_board_data_server(CncImage& cnc, uint16_t board) {
  if (board < 1 || board > dtsv::board_limit) throw std::out_of_range("data-server board");
  // The board's memory: its record at 0x10000 points to the block at 0x20000.
  constexpr uint32_t record = 0x10000, block = 0x20000;
  const auto board_space = static_cast<uint8_t>(board);
  const uint32_t area = cnc.system_area();
  cnc.poke32(space, area + dtsv::slot_records + dtsv::slot_record_size * board + dtsv::slot_pointer,
             record);
  cnc.poke32(board_space, record + dtsv::board_block_pointer, block);
  cnc.poke_bytes(board_space, block, std::vector<uint8_t>(ds::block_size, 0));
  cnc.poke16(space, area + dtsv::board_number, board);
  return {0xffff, board_space, block};
}

std::optional<DataServerDecl> preset_data_server(const Machine& m) {
  if (m.kind != Preset::mill && m.kind != Preset::loader) return std::nullopt;
  std::vector<uint16_t> paths;
  for (const auto& [p, data] : m.paths) paths.push_back(p);
  DataServerDecl decl{.paths = paths, .channels = 3};
  decl.type0 = {"192.168.1.10", "255.255.255.0", "192.168.1.1"};
  decl.groups[0] = {
      .word = 21, .text1 = "192.168.1.2", .text2 = "kelvo", .text3 = "", .text4 = "/programs"};
  decl.type5_text = "DS-01";
  decl.messages = {{"HOST NOT FOUND", {"THE HOST DOES NOT ANSWER.", "CHECK ITS ADDRESS."}},
                   {"DISK FULL", {"NO ROOM IS LEFT ON THE DISK."}}};
  return decl;
}

void add_data_server_data(Machine& m) {
  const std::optional<DataServerDecl> decl = preset_data_server(m);
  if (!decl) return;
  m.path(1).builders.push_back(
      [decl = *decl](CncImage& cnc, uint16_t, const PathData&) { add_data_server(cnc, decl); });
}

}  // namespace kelvo::sim
