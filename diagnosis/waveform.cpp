// Waveform diagnosis: the CNC records servo values and PMC signals around a trigger into six
// tables of its own (195 to 200), read here directly; start, stop and the set-up write are
// requests (624, 625, 626).
//
// Word 0 of table 195 picks the layout. 100: the extended layout, whose records interleave one
// item per axis of the axis masks of channels 0 to 5 (table 196) in a ring that the CNC has
// filled (the oldest record follows the write position). Anything else: the classic layout, two
// items a record (channels 6 and 7) written from the ring's start up to the write position.
//
// Everything taken from the CNC's tables is checked before it places a read: a stride of 0 or
// beyond the ring, a write position off the ring or an item outside its record finds no sample,
// and the walk over the ring visits each record at most once.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "diagnosis/waveform_state.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t wave_start_request = 624;
constexpr uint16_t wave_stop_request = 625;
constexpr uint16_t wave_setup_request = 626;
constexpr uint16_t wave_parameter = 3120;
constexpr uint16_t extended_layout = 100;
constexpr uint16_t signal_kind = KV_WAVE_SIGNAL_KIND;

constexpr uint16_t setup_table = 195;   // layout word, classic trigger, codes of channels 6, 7
constexpr uint16_t record_table = 196;  // write position, date, extended trigger, axis bytes
constexpr uint16_t signal_table = 197;  // the signals of channels 6 and 7
constexpr uint16_t classic_state_table = 198;
constexpr uint16_t extended_state_table = 199;
constexpr uint16_t ring_table = 200;

// Offsets in table 195.
constexpr uint32_t t195_condition = 0x00;
constexpr uint32_t t195_setup_word = 0x02;
constexpr uint32_t t195_trigger_address = 0x04;
constexpr uint32_t t195_code6 = 0x06;
constexpr uint32_t t195_trigger_byte = 0x0a;
constexpr uint32_t t195_trigger_code = 0x0b;
constexpr uint32_t t195_code7 = 0x0c;
// Offsets in table 196.
constexpr uint32_t t196_write_position = 0x06;
constexpr uint32_t t196_date = 0x0c;
constexpr uint32_t t196_time = 0x10;
constexpr uint32_t t196_condition = 0x14;
constexpr uint32_t t196_trigger_address = 0x16;
constexpr uint32_t t196_trigger_byte = 0x18;
constexpr uint32_t t196_trigger_code = 0x19;
constexpr uint32_t t196_axis_bytes = 0x1c;
constexpr uint32_t t196_items = 0x28;

constexpr uint32_t classic_stride = 4;
constexpr uint16_t classic_state_running = 0x42;
constexpr uint16_t extended_state_finished = 1;

// The compact set-up record (request 626's data): a 10-byte head and 6-byte channel entries;
// the wide calls keep 12 entries of it, 8 of which reach the CNC.
constexpr uint32_t compact_head = 10;
constexpr uint32_t compact_entry = 6;
constexpr uint32_t compact_sent = compact_head + compact_entry * KV_WAVE_CHANNELS;  // 58
constexpr uint32_t compact_room = compact_head + compact_entry * KV_WAVE_CHANNELS2;
static_assert(compact_sent == sizeof(kv_wave_param));

// The fixed kinds of channels 0 to 5.
constexpr uint16_t fixed_kinds[6] = {0, 1, 2, 5, 6, 7};

// ----- The tables -----

struct wave_tables {
  core::table_directory_entry t[6];  // tables 195 to 200
  const core::table_directory_entry& of(uint16_t n) const { return t[n - setup_table]; }
  uint8_t byte(uint16_t n, uint32_t off) const {
    return core::read_space_byte(of(n).space, of(n).address + off);
  }
  uint16_t word(uint16_t n, uint32_t off) const {
    return core::read_space_word(of(n).space, of(n).address + off);
  }
  uint32_t long_at(uint16_t n, uint32_t off) const {
    return core::read_space_long(of(n).space, of(n).address + off);
  }
  bool extended() const { return word(setup_table, t195_condition) == extended_layout; }
};

// -7 when the directory does not reach table `first`, 9 when one of `needed` is absent; else 0
// with the entries of tables 195 to 200 (those beyond the directory cleared).
template <size_t N>
int16_t load_tables(uint16_t first, const uint16_t (&needed)[N], wave_tables& tables) {
  core::table_directory_entry e{};
  if (core::get_table_entry(first, e) != 0) return -7;
  for (uint16_t n = setup_table; n <= ring_table; ++n)
    tables.t[n - setup_table] = core::table_entry(n);
  for (uint16_t n : needed) {
    const core::table_directory_entry& t = tables.of(n);
    if (t.size == 0 || t.address == 0) return 9;
  }
  return 0;
}

// 1 while a recording runs, 0 when it has finished.
int16_t recording_state(const wave_tables& tables) {
  if (tables.extended())
    return tables.word(extended_state_table, 0) == extended_state_finished ? 0 : 1;
  return (tables.byte(classic_state_table, 0) & classic_state_running) != 0 ? 1 : 0;
}

// ----- Signals and channels -----

char letter_of_code(uint8_t code) {
  switch (code) {
    case 14:
      return 'G';
    case 15:
      return 'X';
    case 16:
      return 'Y';
    case 22:
      return 'F';
    default:
      return 0;
  }
}

uint8_t code_of_letter(uint8_t letter) {
  switch (letter) {
    case 0:
      return 0;
    case 'G':
    case 'g':
      return 14;
    case 'X':
    case 'x':
      return 15;
    case 'Y':
    case 'y':
      return 16;
    case 'F':
    case 'f':
      return 22;
    default:
      return 0xff;
  }
}

// An axis number as a one-bit mask; 0 for axis 0 and for axes a 16-bit mask cannot hold.
uint16_t axis_mask(uint16_t axis) {
  if (axis == 0 || axis > 16) return 0;
  return static_cast<uint16_t>(1u << (axis - 1));
}

struct wave_channel {
  uint16_t kind;
  uint16_t axis;  // channels 0 to 5: the axis byte; 6, 7: the axis digit of the code
  char letter;    // kind 13
  uint8_t byte;
  uint16_t address;
};

// Channel 6 or 7's code in table 195.
uint16_t channel_code(const wave_tables& tables, uint16_t channel) {
  return tables.word(setup_table, channel == 6 ? t195_code6 : t195_code7);
}

wave_channel channel_of(const wave_tables& tables, uint16_t channel) {
  wave_channel c{};
  if (channel < 6) {
    c.kind = fixed_kinds[channel];
    c.axis = tables.byte(record_table, t196_axis_bytes + channel);
    return c;
  }
  const uint16_t code = channel_code(tables, channel);
  switch (code) {
    case 99: {
      const uint32_t at = (channel - 6u) * 4u;
      c.kind = signal_kind;
      c.address = tables.word(signal_table, at);
      c.byte = tables.byte(signal_table, at + 2);
      c.letter = letter_of_code(tables.byte(signal_table, at + 3));
      break;
    }
    case 161:
      c.kind = 12;
      break;
    case 90:
      c.kind = 9;
      break;
    default:
      c.kind = code / 10;
      c.axis = code % 10;
  }
  return c;
}

// ----- The set-up -----

// The set-up into a compact record (its first eight channel entries); the
// address word of a channel of another kind than 13 keeps what the record held.
int16_t read_setup(uint8_t* rec) {
  wave_tables tables{};
  if (const int16_t rc =
          load_tables(signal_table, {signal_table, record_table, setup_table}, tables);
      rc != 0)
    return rc;
  uint16_t parameter = 0;
  if (core::read_param_word(wave_parameter, parameter) != 0) return -3;
  core::put_field<uint16_t>(rec, 6, parameter);
  const bool extended = tables.extended();
  core::put_field<uint16_t>(rec, 0,
                            extended ? tables.word(record_table, t196_condition)
                                     : tables.word(setup_table, t195_condition));
  const uint8_t code = extended ? tables.byte(record_table, t196_trigger_code)
                                : tables.byte(setup_table, t195_trigger_code);
  rec[2] = static_cast<uint8_t>(letter_of_code(code));
  rec[3] = extended ? tables.byte(record_table, t196_trigger_byte)
                    : tables.byte(setup_table, t195_trigger_byte);
  core::put_field<uint16_t>(rec, 4,
                            extended ? tables.word(record_table, t196_trigger_address)
                                     : tables.word(setup_table, t195_trigger_address));
  core::put_field<uint16_t>(rec, 8, tables.word(setup_table, t195_setup_word));
  for (uint16_t ch = 0; ch < KV_WAVE_CHANNELS; ++ch) {
    const wave_channel c = channel_of(tables, ch);
    uint8_t* e = rec + compact_head + compact_entry * ch;
    core::put_field<uint16_t>(e, 0, c.kind);
    if (c.kind == signal_kind) {
      e[2] = static_cast<uint8_t>(c.letter);
      e[3] = c.byte;
      core::put_field<uint16_t>(e, 4, c.address);
    } else {
      core::put_field<uint16_t>(e, 2, axis_mask(c.axis));
    }
  }
  return 0;
}

// Request 626 with the first 58 bytes of the compact record, its letters turned into codes.
int16_t send_setup(const uint8_t* rec) {
  uint8_t data[compact_sent];
  std::memcpy(data, rec, compact_sent);
  data[2] = code_of_letter(data[2]);
  for (uint32_t ch = 6; ch < KV_WAVE_CHANNELS; ++ch) {
    uint8_t* e = data + compact_head + compact_entry * ch;
    if (core::get_field<uint16_t>(e, 0) == signal_kind) e[2] = code_of_letter(e[2]);
  }
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  auto build = [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
    core::fill_request_12(slot, code, 0, 0, 0, data, compact_sent);
    ++item;
    return 0;
  };
  return core::run_requests_detail(wave_setup_request, 1, 1, build);
}

// The compact record of a wide one (entries 8 to 11 converted too; only 0 to 7 are sent).
void narrow(const kv_wave_param2& wide, uint8_t* rec) {
  core::put_field<int16_t>(rec, 0, wide.condition);
  rec[2] = static_cast<uint8_t>(wide.trigger_letter);
  rec[3] = wide.trigger_byte;
  core::put_field<uint16_t>(rec, 4, wide.trigger_address);
  core::put_field<uint16_t>(rec, 6, static_cast<uint16_t>(wide.parameter));
  core::put_field<uint16_t>(rec, 8, static_cast<uint16_t>(wide.setup_word));
  for (uint32_t ch = 0; ch < KV_WAVE_CHANNELS2; ++ch) {
    const kv_wave_channel2& c = wide.channels[ch];
    uint8_t* e = rec + compact_head + compact_entry * ch;
    core::put_field<int16_t>(e, 0, c.kind);
    if (c.kind == signal_kind) {
      e[2] = static_cast<uint8_t>(c.u.signal.letter);
      e[3] = c.u.signal.byte;
      core::put_field<uint16_t>(e, 4, c.u.signal.address);
    } else {
      core::put_field<uint16_t>(e, 2, static_cast<uint16_t>(c.u.axis_mask));
    }
  }
}

// The compact record widened into the caller's (its spare bytes left as they are).
void widen(const uint8_t* rec, kv_wave_param2& wide) {
  wide.condition = core::get_field<int16_t>(rec, 0);
  wide.trigger_letter = static_cast<char>(rec[2]);
  wide.trigger_byte = rec[3];
  wide.trigger_address = core::get_field<uint16_t>(rec, 4);
  wide.parameter = core::get_field<int16_t>(rec, 6);
  wide.setup_word = core::get_field<int16_t>(rec, 8);
  for (uint32_t ch = 0; ch < KV_WAVE_CHANNELS2; ++ch) {
    kv_wave_channel2& c = wide.channels[ch];
    const uint8_t* e = rec + compact_head + compact_entry * ch;
    c.kind = core::get_field<int16_t>(e, 0);
    if (c.kind == signal_kind) {
      c.u.signal.letter = static_cast<char>(e[2]);
      c.u.signal.byte = e[3];
      c.u.signal.address = core::get_field<uint16_t>(e, 4);
    } else {
      c.u.axis_mask = core::get_field<int16_t>(e, 2);
    }
  }
}

// ----- The recorded values -----

// Item index of (channel, axis) in a data record; -1 when the records hold none.
int32_t item_index(const wave_tables& tables, bool extended, uint16_t channel, uint16_t axis) {
  if (!extended) {
    if (channel < 6 || channel_code(tables, channel) == 0) return -1;
    return channel - 6;
  }
  if (channel >= 6) return -1;
  int32_t index = 0;
  for (uint16_t ch = 0; ch <= channel; ++ch) {
    const uint8_t mask = tables.byte(record_table, t196_axis_bytes + ch);
    for (uint16_t bit = 0; bit < 8; ++bit) {
      if ((mask & (1u << bit)) == 0) continue;
      if (ch == channel && bit + 1u == axis) return index;
      ++index;
    }
  }
  return -1;
}

// The head of the caller's record.
void fill_head(const wave_tables& tables, bool extended, int16_t channel, const wave_channel& c,
               kv_wave_data& data) {
  data.channel = channel;
  data.kind = static_cast<int16_t>(c.kind);
  if (c.kind == signal_kind) {
    data.u.signal.letter = c.letter;
    data.u.signal.byte = c.byte;
    data.address = c.address;
  } else {
    data.u.axis = c.axis;
  }
  const uint32_t date = tables.long_at(record_table, t196_date);
  const uint32_t time = tables.long_at(record_table, t196_time);
  data.year = static_cast<uint8_t>(date / 10000 % 100);
  data.month = static_cast<uint8_t>(date / 100 % 100);
  data.day = static_cast<uint8_t>(date % 100);
  data.hour = static_cast<uint8_t>(time / 10000);
  data.minute = static_cast<uint8_t>(time / 100 % 100);
  data.second = static_cast<uint8_t>(time % 100);
  data.layout_items = extended ? 8 : 2;
}

// Where the samples of one item lie in the ring: record j of the item at ring offset
// (first + j x stride) mod size, for j below `records`.
struct item_walk {
  uint32_t first;    // ring offset of the item in the oldest record
  uint32_t records;  // records in the ring, 0 when it is empty
};

// false when the cursor places no record: a stride of 0 or beyond the ring, a write position
// off the ring, an item outside its record.
bool walk_of(const wave_cursor& cur, uint32_t item, item_walk& walk) {
  const uint32_t size = cur.ring_size;
  const uint32_t stride = cur.stride;
  if (stride == 0 || stride > size) return false;
  // The classic ring's write position reaches its end when the ring is full.
  if (cur.write_position < cur.ring_start || cur.write_position - cur.ring_start > size)
    return false;
  if (2 * item >= stride) return false;
  const uint32_t write = cur.write_position - cur.ring_start;
  if (cur.layout == extended_layout) {
    // The CNC has filled the ring: the oldest whole record starts where the write position
    // leaves room for the newest ones.
    walk.first = (write + size % stride + 2 * item) % size;
    walk.records = size / stride;
  } else {
    walk.first = 2 * item;
    walk.records = write / stride;
  }
  return true;
}

uint16_t read_sample(const wave_cursor& cur, uint32_t offset) {
  if (offset + 1 < cur.ring_size) return core::read_space_word(cur.space, cur.ring_start + offset);
  // A sample at the ring's last byte goes on at its start.
  const uint8_t low = core::read_space_byte(cur.space, cur.ring_start + offset);
  const uint8_t high = core::read_space_byte(cur.space, cur.ring_start);
  return static_cast<uint16_t>(low | high << 8);
}

int16_t read_samples(int16_t channel, int16_t axis, int32_t start, int32_t* count,
                     kv_wave_data* data) {
  wave_tables tables{};
  if (const int16_t rc = load_tables(ring_table,
                                     {ring_table, extended_state_table, classic_state_table,
                                      signal_table, record_table, setup_table},
                                     tables);
      rc != 0)
    return rc;
  if (recording_state(tables) != 0) return 1;
  const auto ch = static_cast<uint16_t>(channel);
  if (ch > 7) return 3;
  if (ch < 6 && (axis == 0 || static_cast<uint16_t>(axis) > core::get_controlled_axes())) return 4;
  if (start < 0) return 5;
  if (*count <= 0) return 2;
  const bool extended = tables.extended();
  const int32_t item = item_index(tables, extended, ch, static_cast<uint16_t>(axis));
  if (item < 0) return 10;
  fill_head(tables, extended, channel, channel_of(tables, ch), *data);

  wave_cursor& cur = wave_cursor_of(*core::current_connection());
  const core::table_directory_entry& ring = tables.of(ring_table);
  cur.ring_start = ring.address;
  cur.write_position = ring.address + tables.word(record_table, t196_write_position);
  cur.layout = tables.word(setup_table, t195_condition);
  cur.ring_size = ring.size;
  cur.space = ring.space;
  cur.stride =
      static_cast<uint16_t>(extended ? 2u * tables.byte(record_table, t196_items) : classic_stride);

  item_walk walk{};
  const bool placed = walk_of(cur, static_cast<uint32_t>(item), walk);
  if (!placed) return 10;
  if (static_cast<uint32_t>(start) >= walk.records) return start == 0 ? 10 : 5;
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(*count),
                                        walk.records - static_cast<uint32_t>(start));
  const bool signal = data->kind == signal_kind;
  auto* out = reinterpret_cast<uint8_t*>(data) + KV_WAVE_DATA_HEAD;
  uint32_t offset = static_cast<uint32_t>(
      (walk.first + uint64_t{static_cast<uint32_t>(start)} * cur.stride) % cur.ring_size);
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t v = read_sample(cur, offset);
    if (signal && v == 100) v = 1;
    core::put_field<uint16_t>(out, 2 * i, v);
    offset += cur.stride;
    if (offset >= cur.ring_size) offset -= cur.ring_size;
  }
  *count = static_cast<int32_t>(n);
  return 0;
}

// ----- Workers -----

int16_t send_wave_command(uint16_t handle, uint16_t code) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  return core::send_command(code, 0, 0, 0, false, false);
}

int16_t read_wave_state(uint16_t handle, int16_t* state) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  wave_tables tables{};
  int16_t result =
      load_tables(extended_state_table,
                  {extended_state_table, classic_state_table, record_table, setup_table}, tables);
  if (result == 0) {
    const int16_t s = recording_state(tables);
    result = core::check_link_after(0);
    if (result == 0) *state = s;
    return result;
  }
  return core::check_link_after(result);
}

int16_t read_wave_param(uint16_t handle, kv_wave_param* param) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  uint8_t rec[compact_sent];
  std::memcpy(rec, param, compact_sent);  // address words of other kinds stay as they were
  int16_t result = core::check_link_after(read_setup(rec));
  if (result == 0) std::memcpy(param, rec, compact_sent);
  return result;
}

int16_t read_wave_param2(uint16_t handle, kv_wave_param2* param) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  uint8_t rec[compact_room] = {};
  int16_t result = core::check_link_after(read_setup(rec));
  if (result == 0) widen(rec, *param);
  return result;
}

int16_t write_wave_param(uint16_t handle, const kv_wave_param* param) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  uint8_t rec[compact_sent];
  std::memcpy(rec, param, compact_sent);
  return core::check_link_after(send_setup(rec));
}

int16_t write_wave_param2(uint16_t handle, const kv_wave_param2* param) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  uint8_t rec[compact_room] = {};
  narrow(*param, rec);
  return core::check_link_after(send_setup(rec));
}

int16_t read_wave_data(uint16_t handle, int16_t channel, int16_t axis, int32_t start,
                       int32_t* count, kv_wave_data* data) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  int32_t n = *count;
  const int16_t result = core::check_link_after(read_samples(channel, axis, start, &n, data));
  if (result == 0) *count = n;
  return result;
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_waveform KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
