// Word search and the Ethernet board: ds_searchword and ds_searchresult hand the CNC a word to
// search for and take the outcome from its result block (table 484); etb_rdparam, etb_wrparam
// and etb_rderrmsg read the board's settings groups and error messages from its area (table 322)
// and hand a changed group to the CNC. The word search passes the option gate only; the board
// calls pass the data server's gate, and none of them takes lock 9 or claims the data server.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/data_server.h"
#include "programs/data_server_block.h"

namespace kelvo::programs {
namespace {

constexpr uint16_t search_request = 346;
constexpr uint16_t board_write_request = 673;
constexpr uint16_t search_result_table = 484;
// The result block: busy byte, done byte, u16 result.
constexpr uint32_t result_busy = 0;
constexpr uint32_t result_done = 1;
constexpr uint32_t result_word = 2;
// A word with its NUL fills at most this many bytes of the request.
constexpr size_t search_word_room = KV_SEARCH_WORD_MAX + 1;
constexpr uint16_t detail_word_too_long = 1;
constexpr uint16_t detail_cnc_refused = 2;

// The board's area (table 322), offsets from its start.
namespace board {
constexpr uint32_t channels = 0x08;     // u16
constexpr uint32_t status_text = 0x30;  // char[13]
constexpr uint32_t status_flag = 0x42;  // u16
constexpr uint32_t addresses = 0x100;   // type 0: three texts of 16, 16 apart
constexpr uint32_t groups = 0x200;      // types 1 to 3: 210 bytes each
constexpr uint32_t group_size = 210;
constexpr uint32_t texts = 0x500;           // type 4: texts of 32, 32 and 128
constexpr uint32_t message_count = 0x4000;  // u16
constexpr uint32_t titles = 0x4200;         // char[32] per message
constexpr int32_t title_size = 32;
constexpr uint32_t lines = 0x4800;  // ten lines of 38 per message
constexpr uint32_t message_size = 380;
constexpr int32_t line_size = 38;
// The titles end where the lines begin: a title past this number would be read from there.
constexpr int32_t message_limit = static_cast<int32_t>(lines - titles) / title_size;  // 48
}  // namespace board

constexpr int16_t status_type = 5;  // read only
constexpr int16_t status_flag_set = 2;

// Bytes etb_wrparam sends for a type; 0 for a type that cannot be written.
uint16_t written_bytes(int16_t type) {
  switch (type) {
    case 0:
      return 48;
    case 1:
    case 2:
    case 3:
      return 210;
    case 4:
      return 192;
    default:
      return 0;
  }
}

int16_t word_search(uint16_t handle, const char* word) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // Read no further than one byte past the room: a longer or unterminated word is refused.
  const size_t n = strnlen(word, search_word_room);
  if (n >= search_word_room) {
    core::set_detail_number(detail_word_too_long);
    return core::check_link_after(5);
  }
  const auto length = static_cast<uint16_t>(n + 1);
  int16_t status = 0;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    status = core::send_requests(
        search_request, 0, 0, [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          if (length > core::request_room(sizeof(core::request_header))) return 2;
          uint32_t data = 0;
          // The search belongs to no path: the path word is 0.
          core::write_request_header(code, 0, length, 0, slot, &data);
          core::write_window_bytes(data, length, word);
          core::write_window_word(slot,
                                  static_cast<uint16_t>(sizeof(core::request_header) + length));
          ++item;
          return 0;
        });
  }
  if (status == 5) core::set_detail_number(detail_cnc_refused);
  return core::check_link_after(status);
}

int16_t search_result(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(search_result_table, e); rc != 0)
    return core::check_link_after(rc);
  if (core::fetch_space_byte(e.space, e.address + result_busy) != 0)
    return core::check_link_after(-1);
  if (core::fetch_space_byte(e.space, e.address + result_done) == 0)
    return core::check_link_after(1);
  const auto result =
      static_cast<int16_t>(core::fetch_space_word(e.space, e.address + result_word));
  core::store_space_byte(e.space, e.address + result_done, 0);  // taken once
  return core::check_link_after(result);
}

// The handle, the link and the data server's gate: 0 with the board's table entry.
int16_t open_board(uint16_t handle, core::table_directory_entry& area) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  ds_tables t{};
  if (const int16_t rc = check_data_server(t); rc != 0) return core::check_link_after(rc);
  area = t.board;
  return 0;
}

int16_t read_board_param(uint16_t handle, int16_t type, kv_etb_param* record) {
  core::table_directory_entry area{};
  if (const int16_t rc = open_board(handle, area); rc != 0) return rc;
  if (type < 0 || type > status_type) return core::check_link_after(4);
  const uint16_t space = area.space;
  const uint32_t at = area.address;
  auto text = [&](uint32_t offset, char* field, size_t size) {
    copy_cnc_text(static_cast<int32_t>(size), space, at + offset, field);
  };
  switch (type) {
    case 0:
      for (uint32_t i = 0; i < 3; ++i) text(board::addresses + 16 * i, record->u.type0.text[i], 16);
      break;
    case 1:
    case 2:
    case 3: {
      kv_etb_group& g = record->u.group;
      const uint32_t group = board::groups + board::group_size * static_cast<uint32_t>(type - 1);
      g.word = core::fetch_space_word(space, at + group);
      text(group + 0x02, g.text1, sizeof g.text1);
      text(group + 0x12, g.text2, sizeof g.text2);
      text(group + 0x32, g.text3, sizeof g.text3);
      text(group + 0x52, g.text4, sizeof g.text4);
      break;
    }
    case 4:
      text(board::texts, record->u.type4.text1, sizeof record->u.type4.text1);
      text(board::texts + 0x20, record->u.type4.text2, sizeof record->u.type4.text2);
      text(board::texts + 0x40, record->u.type4.text3, sizeof record->u.type4.text3);
      break;
    default: {
      kv_etb_status& s = record->u.status;
      text(board::status_text, s.text, sizeof s.text);
      s.channels = core::fetch_space_word(space, at + board::channels);
      s.flag = core::fetch_space_word(space, at + board::status_flag) != 0 ? status_flag_set : 0;
      s.messages = core::fetch_space_word(space, at + board::message_count);
      break;
    }
  }
  record->type = type;
  return core::check_link_after(0);
}

int16_t write_board_param(uint16_t handle, const kv_etb_param* record) {
  core::table_directory_entry area{};
  if (const int16_t rc = open_board(handle, area); rc != 0) return rc;
  const int16_t type = record->type;
  const uint16_t n = written_bytes(type);
  if (n == 0) return core::check_link_after(4);
  struct {
    core::request_header head;
    uint8_t data[sizeof(kv_etb_param) - sizeof(int16_t)];
  } request{};
  static_assert(sizeof request == sizeof(core::request_header) + 210);
  request.head = {board_write_request,
                  core::current_connection()->current_path,
                  n,
                  0,
                  static_cast<uint16_t>(type),
                  0};
  std::memcpy(request.data, reinterpret_cast<const uint8_t*>(record) + sizeof(int16_t), n);
  int16_t status = 0;
  return core::check_link_after(
      core::post_raw_request(&request, sizeof(core::request_header) + n, &status));
}

int16_t read_board_message(uint16_t handle, int16_t number, kv_etb_errmsg* record) {
  core::table_directory_entry area{};
  if (const int16_t rc = open_board(handle, area); rc != 0) return rc;
  const uint16_t space = area.space;
  const uint32_t at = area.address;
  const auto count = static_cast<int16_t>(core::fetch_space_word(space, at + board::message_count));
  if (number < 1 || number > count || number > board::message_limit)
    return core::check_link_after(3);
  const auto index = static_cast<uint32_t>(number - 1);
  // Each field takes at most its room less one from the CNC and always ends in a NUL.
  fetch_cnc_text(board::title_size, space,
                 at + board::titles + static_cast<uint32_t>(board::title_size) * index,
                 record->title);
  record->title[board::title_size] = '\0';
  for (uint32_t j = 0; j < KV_ETB_MESSAGE_LINES; ++j) {
    fetch_cnc_text(board::line_size, space,
                   at + board::lines + board::message_size * index +
                       static_cast<uint32_t>(board::line_size) * j,
                   record->lines[j]);
    record->lines[j][board::line_size] = '\0';
  }
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_ethernet_board KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
