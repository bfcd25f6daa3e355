// Operator message history: cnc_stopomhis, cnc_startomhis, cnc_clearomhis, cnc_rdomhisinfo,
// cnc_rdomhisno, cnc_rdomhistry and cnc_rdomhistry2. The history lies in table 238 of the path;
// one connection of a node holds it stopped at a time, in every process, through the node's
// history-stop flag in the shared block. The first loader path reads the history of path 1.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/node_flags.h"
#include "core/parameters.h"
#include "core/paths.h"
#include "kelvo32.h"
#include "state/alarm_texts.h"
#include "state/common.h"
#include "state/history_state.h"

namespace kelvo::state {
namespace {

using core::table_directory_entry;

constexpr uint16_t history_table = 238;
constexpr uint32_t count_offset = 0x870;
constexpr uint32_t class_offset = 0x87e;
constexpr uint16_t stop_request = 634;
constexpr uint16_t start_request = 635;
constexpr uint16_t clear_request = 636;
constexpr uint32_t record_size = sizeof(kv_omhis);
constexpr uint32_t record2_size = sizeof(kv_omhis2);
constexpr uint32_t head2_size = sizeof(kv_omhis2_head);
static_assert(record_size == 270 && record2_size == 272 && head2_size == 4);

struct size_class {
  uint16_t max_entries;
  uint16_t text_size;
};
size_class class_of(uint8_t code) {
  switch (code) {
    case 0:
      return {8, 256};
    case 1:
      return {10, 201};
    case 2:
      return {18, 101};
    default:
      return {32, 51};
  }
}

// The connection's window on path 1 while the first loader path is current.
class loader_window {
 public:
  loader_window() : c_(core::current_connection()), saved_(c_->path_offset) {
    if (c_->current_path == core::first_loader_path) c_->path_offset = 0;
  }
  ~loader_window() { c_->path_offset = saved_; }
  loader_window(const loader_window&) = delete;
  loader_window& operator=(const loader_window&) = delete;

 private:
  core::connection* c_;
  uint32_t saved_;
};

// Exchanges the node's shared history-stop flag (none when the shared block is not mapped).
uint32_t exchange_stop_flag(uint32_t value) {
  return core::exchange_node_flag(core::node_flag::history_stop, value);
}

struct history_area {
  table_directory_entry table;
  uint16_t entries;  // limited to the class's maximum
  size_class size;
};

// The table check of the readers, then the owner check.
int16_t open_history(history_area& area) {
  if (history_table >= core::directory_entry_count()) return -7;
  area.table = core::table_entry(history_table);
  if (area.table.size == 0) {
    uint8_t p3112 = 0;
    if (core::read_param_byte(3112, p3112) != 0 || (p3112 & 0x04) != 0) return 6;
    return 9;
  }
  const uint16_t entries = table_word(area.table, count_offset);
  area.size = class_of(table_byte(area.table, class_offset));
  area.entries = entries < area.size.max_entries ? entries : area.size.max_entries;
  if (histories_of(*core::current_connection()).message_stop_owner != 1) return 1;
  return 0;
}

int16_t read_info(kv_omhisinfo& info) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const loader_window window;
  history_area area{};
  if (const int16_t rc = open_history(area); rc != 0) return rc;
  info = {area.size.max_entries, area.entries, area.size.text_size};
  return core::check_link_exit(0);
}

// Entries from index `first` on, at most `count` of them, into 270-byte records; the number
// read in `count`.
int16_t read_entries(uint16_t first, int32_t& count, uint8_t* out) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const loader_window window;
  history_area area{};
  if (const int16_t rc = open_history(area); rc != 0) return rc;
  if (count <= 0) return 2;
  if (first >= area.entries) return 3;
  if (int32_t{first} + count - 1 >= area.entries) count = area.entries - first;
  const uint32_t stride = area.size.text_size + 14u;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = stride * (first + static_cast<uint32_t>(i));
    uint8_t* at = out + record_size * static_cast<uint32_t>(i);
    // The entry's seven words at once: the history is stopped, so the CNC leaves them.
    uint16_t head[7];
    table_bytes(area.table, entry, head, sizeof head);
    core::put_field<uint16_t>(at, 0, head[6]);
    for (uint32_t w = 0; w < 6; ++w) core::put_field<uint16_t>(at, 2 + 2 * w, head[w]);
    decode_shift_text(area.table.space, area.table.address + entry + 14, at + 14,
                      area.size.text_size);
  }
  return core::check_link_exit(0);
}

int16_t read_history(uint16_t first, int16_t* count, uint8_t* out) {
  int32_t n = *count;
  const int16_t rc = read_entries(first, n, out);
  *count = rc == 0 ? static_cast<int16_t>(n) : int16_t{0};
  return rc;
}

int16_t read_history2(uint16_t first, uint16_t last, uint16_t length, uint8_t* out) {
  if (first == 0) return 3;
  if (last < first) return 3;
  const uint16_t asked = static_cast<uint16_t>(last - first + 1);
  if (asked == 0) return 2;
  std::vector<uint8_t> work(record_size * asked);
  int32_t n = asked;
  if (const int16_t rc = read_entries(static_cast<uint16_t>(first - 1), n, work.data()); rc != 0)
    return rc;
  // Nothing is written beyond the caller's length.
  if (head2_size + record2_size * static_cast<uint32_t>(n) > length) return 2;
  core::put_field<uint16_t>(out, 0, first);
  core::put_field<uint16_t>(out, 2, static_cast<uint16_t>(first - 1 + n));
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* from = work.data() + record_size * static_cast<uint32_t>(i);
    uint8_t* at = out + head2_size + record2_size * static_cast<uint32_t>(i);
    core::put_field<uint16_t>(at, 0, 0);
    std::memcpy(at + 2, from, 14);
    const uint8_t* text = from + 14;
    const size_t text_length = static_cast<size_t>(std::find(text, text + KV_OMHIS_TEXT, 0) - text);
    std::memset(at + 16, 0, KV_OMHIS_TEXT);
    std::memcpy(at + 16, text, text_length);
  }
  return 0;
}

int16_t stop_history() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  core::connection* c = core::current_connection();
  if (exchange_stop_flag(1) != 0) return 1;
  const int16_t rc = core::send_command(stop_request, 0, 0, 0, true, false);
  if (rc != 0) {
    exchange_stop_flag(0);
    return rc;
  }
  histories_of(*c).message_stop_owner = 1;
  return 0;
}

int16_t start_history() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  core::connection* c = core::current_connection();
  if (histories_of(*c).message_stop_owner == 0) return 1;
  const int16_t rc = core::send_command(start_request, 0, 0, 0, true, false);
  if (rc != 0) return rc;
  histories_of(*c).message_stop_owner = 0;
  exchange_stop_flag(0);
  return 0;
}

int16_t clear_history() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  return core::send_command(clear_request, 0, 0, 0, true, false);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::counted;
using kelvo::core::frame;

static int16_t export_cnc_stopomhis(const char* call, uint16_t handle) {
  return frame(call, handle, [] { return kelvo::state::stop_history(); });
}

static int16_t export_cnc_startomhis(const char* call, uint16_t handle) {
  return frame(call, handle, [] { return kelvo::state::start_history(); });
}

static int16_t export_cnc_clearomhis(const char* call, uint16_t handle) {
  return frame(call, handle, [] { return kelvo::state::clear_history(); });
}

static int16_t cnc_rdomhisno_worker([[maybe_unused]] uint16_t handle, uint16_t* count) {
  kv_omhisinfo info{};
  const int16_t rc = kelvo::state::read_info(info);
  if (rc == 0) *count = info.entries;
  return rc;
}

#define KELVO_EXPORTS_HERE_opmsg_history KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
