// The reserved channel: a command and data channel to the CNC that one connection at a time
// holds. Commands are header-only requests (316 reserve, 317 read, 318 write, 319 stop, 320
// free); their parameters and results travel in the command block (table 300), whose status
// word the library polls after the commands that wait. The data area (table 301) holds 64 KB of
// operation data. Two more calls need no reservation: the layout record built from CNC
// parameters and one value of the drive control table (table 273).
//
// The status-word wait is bounded by the core's response time-out (13 once it has passed with
// the CNC still busy), and the walk of the drive control table never leaves the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"
#include "platform/platform.h"

namespace kelvo::diagnosis {
namespace {

static_assert(sizeof(kv_srcs_id_info) == 116);
static_assert(offsetof(kv_srcs_id_info, part1_text) == 26);
static_assert(offsetof(kv_srcs_id_info, part2) == 88);
static_assert(offsetof(kv_srcs_id_info, part3_text) == 96);
static_assert(offsetof(kv_srcs_id_info, part5) == 112);
static_assert(sizeof(kv_srcs_exec_status) == 10);
static_assert(sizeof(kv_srcs_layout) == 32);
static_assert(offsetof(kv_srcs_layout, axis_bytes) == 24);

constexpr uint16_t command_table = 300, data_table = 301, drive_table = 273;
constexpr uint16_t reserve_command = 316, read_command = 317, write_command = 318,
                   stop_command = 319, free_command = 320;
constexpr uint16_t busy = 0xffff;
constexpr uint16_t operation_start = 0x80;
constexpr uint32_t data_area_size = 0x10000;
constexpr uint32_t poll_ms = 8;

// Command block fields.
namespace block {
constexpr uint32_t status = 0, selection = 2, head = 4, exec_status = 18, param_b = 20,
                   param_a = 22, part1 = 24, part1_text = 28, part2 = 88, part3 = 92,
                   part3_text = 96, part4 = 108, part5 = 112;
}  // namespace block
constexpr uint16_t head_words = 7;
constexpr uint32_t part1_text_size = 60, part3_text_size = 12;

enum : uint16_t {
  sel_part1 = 0x04,
  sel_part2 = 0x08,
  sel_part3 = 0x10,
  sel_part4 = 0x20,
  sel_part5 = 0x40
};

struct channel_tables {
  core::table_directory_entry command{};
  core::table_directory_entry data{};
};

// -7 when table 301 lies beyond the directory, 6 when table 300 or 301 is absent.
int16_t find_tables(channel_tables& t) {
  if (core::get_table_entry(data_table, t.data) != 0) return -7;
  if (core::get_table_entry(command_table, t.command) != 0) return -7;
  if (t.data.size == 0 || t.command.size == 0) return 6;
  return 0;
}

uint16_t block_word(const channel_tables& t, uint32_t offset) {
  return core::read_space_word(t.command.space, t.command.address + offset);
}
uint32_t block_long(const channel_tables& t, uint32_t offset) {
  return core::read_space_long(t.command.space, t.command.address + offset);
}
void set_block_word(const channel_tables& t, uint32_t offset, uint16_t v) {
  core::write_space_word(t.command.space, t.command.address + offset, v);
}
void set_block_long(const channel_tables& t, uint32_t offset, uint32_t v) {
  core::write_space_long(t.command.space, t.command.address + offset, v);
}
void read_block_text(const channel_tables& t, uint32_t offset, char* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    out[i] =
        static_cast<char>(core::read_space_byte(t.command.space, t.command.address + offset + i));
}
void write_block_text(const channel_tables& t, uint32_t offset, const char* text, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    core::write_space_byte(t.command.space, t.command.address + offset + i,
                           static_cast<uint8_t>(text[i]));
}

bool reserved_here() {
  const core::connection* c = core::current_connection();
  return c->reserved_channel != 0 && c->reserved_channel == c->current_path;
}

// The entry checks of every channel call: the tables, then (when asked) the reservation.
int16_t enter(uint16_t handle, channel_tables& t, bool needs_reservation) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = find_tables(t); rc != 0) return core::check_link_after(rc);
  if (needs_reservation && !reserved_here()) return core::check_link_after(1);
  return 0;
}

// Parameter A and B ranges: 3 for A (checked first), 4 for B.
int16_t check_parameters(int64_t a, int32_t b) {
  if (a < 0 || a > 0xffff) return 3;
  if (b < 0 || b > 255) return 4;
  return 0;
}

// One command under the request lock: the block fields written by `fill` first. The command's
// response status, or -6 when the calling thread holds the request lock or the ring is full.
template <class Fill>
int16_t command_step(uint16_t code, Fill&& fill) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  fill();
  return core::send_plain_command(code);
}
int16_t command_step(uint16_t code) {
  return command_step(code, [] {});
}

// Polls the status word every 8 ms until the CNC has left 0xffff: 0 with the word, or 13 when
// the core's response time-out passes with the CNC still busy.
int16_t wait_status(const channel_tables& t, uint16_t& status) {
  const uint32_t start = platform::tick_ms();
  const uint32_t limit = core::engine_config().response_timeout_ms.load();
  for (;;) {
    platform::sleep_ms(poll_ms);
    status = block_word(t, block::status);
    if (status != busy) return 0;
    if (platform::tick_ms() - start >= limit) return 13;
  }
}

// The status word as a call's result: the CNC's value, reinterpreted signed.
int16_t as_result(uint16_t status) { return static_cast<int16_t>(status); }

int16_t reserve(uint16_t handle) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, false); rc != 0) return rc;
  core::connection* c = core::current_connection();
  if (c->reserved_channel != 0) return core::check_link_after(13);
  const int16_t rc = command_step(reserve_command);
  if (rc == 0) c->reserved_channel = c->current_path;
  return core::check_link_after(rc);
}

int16_t free_channel(uint16_t handle) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  const int16_t rc = command_step(free_command);
  if (rc == 0) core::current_connection()->reserved_channel = 0;
  return core::check_link_after(rc);
}

void read_selected_parts(const channel_tables& t, uint16_t selection, kv_srcs_id_info& r) {
  if ((selection & sel_part1) != 0) {
    r.part1[0] = block_word(t, block::part1);
    r.part1[1] = block_word(t, block::part1 + 2);
    read_block_text(t, block::part1_text, r.part1_text, part1_text_size);
  }
  if ((selection & sel_part2) != 0) r.part2 = block_long(t, block::part2);
  if ((selection & sel_part3) != 0) {
    r.part3[0] = block_word(t, block::part3);
    r.part3[1] = block_word(t, block::part3 + 2);
    read_block_text(t, block::part3_text, r.part3_text, part3_text_size);
  }
  if ((selection & sel_part4) != 0) r.part4 = block_long(t, block::part4);
  if ((selection & sel_part5) != 0) r.part5 = block_long(t, block::part5);
}

void write_selected_parts(const channel_tables& t, uint16_t selection, const kv_srcs_id_info& r) {
  if ((selection & sel_part1) != 0) {
    set_block_word(t, block::part1, r.part1[0]);
    set_block_word(t, block::part1 + 2, r.part1[1]);
    write_block_text(t, block::part1_text, r.part1_text, part1_text_size);
  }
  if ((selection & sel_part2) != 0) set_block_long(t, block::part2, r.part2);
  if ((selection & sel_part3) != 0) {
    set_block_word(t, block::part3, r.part3[0]);
    set_block_word(t, block::part3 + 2, r.part3[1]);
    write_block_text(t, block::part3_text, r.part3_text, part3_text_size);
  }
  if ((selection & sel_part4) != 0) set_block_long(t, block::part4, r.part4);
  if ((selection & sel_part5) != 0) set_block_long(t, block::part5, r.part5);
}

// Block +2..+16 (the selection word and the head words) into the record.
void read_head(const channel_tables& t, kv_srcs_id_info& r) {
  r.selection = block_word(t, block::selection);
  for (uint16_t i = 0; i < head_words; ++i) r.head[i] = block_word(t, block::head + 2u * i);
}

int16_t read_id_info(uint16_t handle, int32_t a, int16_t b, int16_t selection,
                     kv_srcs_id_info* record) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  if (const int16_t rc = check_parameters(a, b); rc != 0) return core::check_link_after(rc);
  const int16_t rc = command_step(read_command, [&] {
    set_block_word(t, block::param_a, static_cast<uint16_t>(a));
    set_block_word(t, block::param_b, static_cast<uint16_t>(b));
    set_block_word(t, block::selection, static_cast<uint16_t>(selection));
  });
  if (rc != 0) return core::check_link_after(rc);
  uint16_t status = 0;
  if (wait_status(t, status) != 0) return core::check_link_after(13);  // record untouched
  kv_srcs_id_info& r = *record;
  read_head(t, r);
  r.param_a = block_word(t, block::param_a);
  r.param_b = block_word(t, block::param_b);
  read_selected_parts(t, r.selection, r);
  return core::check_link_after(as_result(status));
}

int16_t write_id_info(uint16_t handle, kv_srcs_id_info* record) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  kv_srcs_id_info& r = *record;
  if (const int16_t rc = check_parameters(r.param_a, r.param_b); rc != 0)
    return core::check_link_after(rc);
  const int16_t rc = command_step(write_command, [&] {
    set_block_word(t, block::param_a, static_cast<uint16_t>(r.param_a));
    set_block_word(t, block::param_b, r.param_b);
    set_block_word(t, block::selection, r.selection);
    write_selected_parts(t, r.selection, r);
  });
  if (rc != 0) return core::check_link_after(rc);
  uint16_t status = 0;
  if (wait_status(t, status) != 0) return core::check_link_after(13);
  read_head(t, r);
  return core::check_link_after(as_result(status));
}

// Starts a read (317) or write (318) operation over the data area; the command status at once.
int16_t start_operation(uint16_t handle, uint16_t code, int32_t a, int16_t b) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  if (const int16_t rc = check_parameters(a, b); rc != 0) return core::check_link_after(rc);
  return core::check_link_after(command_step(code, [&] {
    set_block_word(t, block::param_a, static_cast<uint16_t>(a));
    set_block_word(t, block::param_b, static_cast<uint16_t>(b));
    set_block_word(t, block::selection, operation_start);
  }));
}

int16_t stop_operation(uint16_t handle) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  if (const int16_t rc = command_step(stop_command); rc != 0) return core::check_link_after(rc);
  uint16_t status = 0;
  // The stop has ended once the CNC is no longer busy, whatever the word then says.
  return core::check_link_after(wait_status(t, status));
}

int16_t read_exec_status(uint16_t handle, kv_srcs_exec_status* record) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  record->selection = block_word(t, block::selection);
  record->head0 = block_word(t, block::head);
  record->head1 = block_word(t, block::head + 2);
  record->head3 = block_word(t, block::head + 6);
  record->exec_status = block_word(t, block::exec_status);
  return core::check_link_after(as_result(block_word(t, block::status)));
}

int16_t read_op_data(uint16_t handle, int32_t offset, int32_t* length, void* buffer) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  if (offset < 0 || offset > 0xffff) return core::check_link_after(3);
  if (*length <= 0) return core::check_link_after(2);
  const auto start = static_cast<uint32_t>(offset);
  if (static_cast<uint32_t>(*length) > data_area_size - start)
    *length = static_cast<int32_t>(data_area_size - start);
  if (block_word(t, block::status) == busy) return core::check_link_after(-1);
  auto* out = static_cast<uint8_t*>(buffer);
  const auto n = static_cast<uint32_t>(*length);
  for (uint32_t i = 0; i < n; ++i)
    out[i] = core::read_space_byte(t.data.space, t.data.address + start + i);
  return core::check_link_after(0);
}

int16_t write_op_data(uint16_t handle, int32_t offset, int32_t length, const void* data) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, true); rc != 0) return rc;
  if (offset < 0 || offset > 0xffff) return core::check_link_after(3);
  if (length < 1 || static_cast<uint32_t>(length) > data_area_size - static_cast<uint32_t>(offset))
    return core::check_link_after(2);
  if (block_word(t, block::status) == busy) return core::check_link_after(-1);
  const auto* in = static_cast<const uint8_t*>(data);
  const auto start = static_cast<uint32_t>(offset);
  for (uint32_t i = 0; i < static_cast<uint32_t>(length); ++i)
    core::write_space_byte(t.data.space, t.data.address + start + i, in[i]);
  return core::check_link_after(0);
}

// A parameter read of the layout: 0, a negative code unchanged, -7 for a positive one.
int16_t layout_param(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                     uint8_t* record) {
  const int16_t rc = ncdata::read_param_record(handle, number, axis, length, record);
  return rc > 0 ? int16_t{-7} : rc;
}

int16_t read_layout(uint16_t handle, kv_srcs_layout* layout) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, false); rc != 0) return rc;
  const uint16_t axes = std::min<uint16_t>(core::get_controlled_axes(), 8);
  uint8_t record[4 + 2 * 8] = {};
  if (const int16_t rc = layout_param(handle, 5920, -1, 20, record); rc != 0)
    return core::check_link_after(rc);
  for (uint16_t i = 0; i < axes; ++i)
    layout->axis_words[i] = static_cast<uint16_t>(record[4 + 2 * i] | record[5 + 2 * i] << 8);
  if (const int16_t rc = layout_param(handle, 1020, -1, 12, record); rc != 0)
    return core::check_link_after(rc);
  for (uint16_t i = 0; i < axes; ++i) layout->axis_bytes[i] = record[4 + i];
  if (const int16_t rc = layout_param(handle, 5921, 0, 6, record); rc != 0)
    return core::check_link_after(rc);
  layout->param5921 = static_cast<uint16_t>(record[4] | record[5] << 8);
  if (const int16_t rc = layout_param(handle, 5922, 0, 6, record); rc != 0)
    return core::check_link_after(rc);
  layout->param5922 = static_cast<uint16_t>(record[4] | record[5] << 8);
  return core::check_link_after(0);
}

// The drive control table: blocks from table offset 8, each {u16 item area length, u16 first
// number, u16, items}; items {u16 head, ...} of the kind head >> 13 (signed): 0 a data item of
// 4 bytes and 1 of 6 bytes (the u16 after the head is the value's offset), 2 a gap of 4 bytes
// whose u16 advances the numbering, anything else the end of the block. Every read stays inside
// the table: a block or item that would pass its end ends the walk.
class drive_walk {
 public:
  explicit drive_walk(const core::table_directory_entry& e) : e_(e) {}

  // 0 with the value offset of the data item that carries `number`; -7 when no data item does
  // (the number lies in a gap, before the first block or past the chain).
  int16_t find(uint16_t number, uint16_t& value_offset) {
    if (!load_block(8)) return -7;
    if (number < first_) return -7;
    // Blocks: forward while the next block's first number is not above the number.
    for (;;) {
      uint32_t next_length = 0;
      uint16_t next_first = 0;
      if (first_ == number || !peek_block(next_block(), next_length, next_first) ||
          next_first > number)
        break;
      load_block(next_block());
    }
    uint32_t current = first_;
    uint32_t item = block_ + 6;
    for (;;) {
      if (item + 2 > area_end_) return -7;  // the area ends without an end item
      const auto kind = static_cast<int16_t>(word(item)) >> 13;
      if (kind == 0 || kind == 1) {
        const uint32_t size = kind == 0 ? 4 : 6;
        if (item + size > area_end_) return -7;
        if (current == number) {
          value_offset = word(item + 2);
          return 0;
        }
        ++current;
        item += size;
      } else if (kind == 2) {
        if (item + 4 > area_end_) return -7;
        const uint32_t count = word(item + 2);
        if (current + count > number) return -7;  // the number lies in the gap
        current += count;
        item += 4;
      } else {
        if (!load_block(next_block())) return -7;
        current = first_;
        item = block_ + 6;
      }
      if (current > number) return -7;
    }
  }

 private:
  uint16_t word(uint32_t offset) const {
    return core::read_space_word(e_.space, e_.address + offset);
  }
  uint32_t next_block() const { return block_ + 6 + length_; }
  // The block header at `offset` when it lies in the table and its length word is nonzero.
  bool peek_block(uint32_t offset, uint32_t& length, uint16_t& first) const {
    if (offset + 6 > e_.size) return false;
    length = word(offset);
    first = word(offset + 2);
    return length != 0;
  }
  bool load_block(uint32_t offset) {
    uint32_t length = 0;
    uint16_t first = 0;
    if (!peek_block(offset, length, first)) return false;
    block_ = offset;
    length_ = length;
    first_ = first;
    area_end_ = std::min<uint32_t>(block_ + 6 + length_, e_.size);
    return true;
  }

  core::table_directory_entry e_;
  uint32_t block_ = 0, length_ = 0, area_end_ = 0;
  uint16_t first_ = 0;
};

constexpr uint16_t drive_number = 573;
constexpr uint32_t drive_value_base = 272;  // configuration block: u32 base of the item values

int16_t read_drive_value(uint16_t handle, uint16_t* value) {
  channel_tables t;
  if (const int16_t rc = enter(handle, t, false); rc != 0) return rc;
  core::table_directory_entry e{};
  if (core::get_table_entry(drive_table, e) != 0 || e.size == 0) return core::check_link_after(-7);
  uint16_t offset = 0;
  if (const int16_t rc = drive_walk(e).find(drive_number, offset); rc != 0)
    return core::check_link_after(rc);
  const uint32_t base = core::read_config_long(drive_value_base);
  *value = core::read_space_byte(e.space, base + offset);
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::diagnosis

namespace dg = kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_reserved_channel KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
