// Operation history: cnc_stopophis, cnc_startophis, cnc_clearophis, cnc_rdophisno and
// cnc_rdophistry. The CNC keeps a ring of variable-length entries (keys, signals, dates,
// times, ...). Stopping the recording walks the ring once and keeps every step-th entry's
// position in the connection, so that a range is reached with a few steps; it also makes the
// alarm history readable on this connection.
#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "state/common.h"
#include "state/history_state.h"

namespace kelvo::state {
namespace {

using core::table_directory_entry;

constexpr uint16_t stop_request = 607;
constexpr uint16_t start_request = 608;
constexpr uint16_t clear_request = 609;
constexpr uint32_t index_slots = sizeof(history_state::operation_positions) / sizeof(uint32_t);
constexpr uint32_t head_size = 6;
constexpr uint32_t record_size = sizeof(kv_ophis);
static_assert(record_size == 8);

// The walk state over the ring. Positions are offsets from the ring's base, below its size.
struct cursor {
  uint16_t space = 0;
  uint32_t base = 0;
  uint32_t size = 0;
  uint32_t start = 0, end = 0;
  uint32_t step = 1;
  uint32_t current = 0;
  uint32_t next = 0;
  uint32_t word_position = 0;
  uint16_t kind = 0;
  uint16_t word = 0;
  bool flag = false;

  uint32_t wrap(uint32_t position, uint32_t delta) const {
    return static_cast<uint32_t>((uint64_t{position} + delta) % size);
  }
  uint16_t word_at(uint32_t position) const {
    return core::read_space_word(space, base + position);
  }
};

// The u16 at the start of table n; the table's code when it is missing.
int16_t table_offset(uint16_t n, uint32_t& value) {
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(n, e); rc != 0) return rc;
  value = table_word(e, 0);
  return 0;
}

// Fills the cursor from the tables of the layout the CNC has. A ring whose size reads as 0 or
// less, or whose start or end lies outside it, is treated as absent.
int16_t locate(cursor& c) {
  table_directory_entry ring{};
  const bool current = core::check_table_entry(466, ring) == 0;
  int32_t size = 0;
  if (current) {
    size = int32_t{static_cast<int16_t>(core::read_config_word(0x1e8))} * 1024;
    if (const int16_t rc = table_offset(467, c.start); rc != 0) return rc;
    if (const int16_t rc = table_offset(468, c.end); rc != 0) return rc;
  } else {
    if (const int16_t rc = core::check_table_entry(125, ring); rc != 0) return rc;
    size = static_cast<int16_t>(core::read_config_word(0xd4));
    if (const int16_t rc = table_offset(126, c.start); rc != 0) return rc;
    if (const int16_t rc = table_offset(127, c.end); rc != 0) return rc;
  }
  if (size <= 0) return 6;
  c.size = static_cast<uint32_t>(size);
  if (c.start >= c.size || c.end >= c.size) return 6;
  c.space = ring.space;
  c.base = ring.address;
  c.step = (c.size + 63) / (current ? 512 : 64);
  c.current = c.start;
  return 0;
}

struct entry_class {
  uint16_t kinds[3];  // by variant 1, 2, 3
  uint32_t length;
};

// Decodes the entry at the current position: false at the end position or at a word without
// kind.
bool next_entry(cursor& c) {
  if (c.current == c.end) return false;
  uint32_t at = c.current;
  uint16_t w = c.word_at(at);
  int variant = 1;
  if ((w & 0xc007) == 0xc003) variant = 2;
  if ((w & 0xc007) == 0xc005) variant = 3;
  const uint16_t f = w & 0xe007;
  const bool flag = f == 0xe000 || f == 0xe003 || f == 0xe005;
  if (variant != 1 || flag) {
    at = c.wrap(at, 2);
    w = c.word_at(at);
  }
  uint16_t kind = 0;
  uint32_t length = 0;
  switch (w & 0xc000) {
    case 0x0000:
      kind = static_cast<uint16_t>(5 * (variant - 1)), length = 2;
      break;
    case 0x4000:
      kind = static_cast<uint16_t>(1 + 5 * (variant - 1)), length = 4;
      break;
    case 0x8000:
      kind = static_cast<uint16_t>(2 + 5 * (variant - 1)), length = 4;
      break;
    default:
      switch (w & 7) {
        case 0:
          kind = 3, length = 6;
          break;
        case 1:
          kind = 4, length = 6;
          break;
        case 2:
          kind = 8, length = 50;
          break;
        case 4:
          kind = 9, length = 16;
          break;
        default:
          return false;
      }
  }
  c.word_position = at;
  c.next = c.wrap(at, length);
  c.kind = kind;
  c.word = w;
  c.flag = flag;
  return true;
}

// The decoded entry into an 8-byte record.
void fill_record(const cursor& c, uint8_t* at) {
  const uint16_t w = c.word;
  core::put_field<uint16_t>(at, 0, c.kind);
  const uint16_t second = c.word_at(c.wrap(c.word_position, 2));
  const uint16_t third = c.word_at(c.wrap(c.word_position, 4));
  const uint32_t d = uint32_t{third} << 16 | second;
  switch (c.kind) {
    case 0:
    case 5:
    case 10:
      at[2] = static_cast<uint8_t>(w);
      at[3] = static_cast<uint8_t>((w >> 8) & 1);
      break;
    case 1:
    case 6:
    case 11: {
      const uint16_t t = static_cast<uint16_t>(((w >> 8) & 3) + 1);
      at[2] = static_cast<uint8_t>(t);
      at[3] = static_cast<uint8_t>(second >> 8);
      at[4] = static_cast<uint8_t>(second);
      uint16_t value = 0;
      if (t == 2 || t == 4) {
        value = static_cast<uint16_t>(w & 0xff);
        if (c.kind == 6) value += 1000;
        if (c.kind == 11) value += 2000;
        if (c.flag) value += 256;
      } else {
        value = static_cast<uint16_t>(w & 0x7f);
        if ((w & 0x80) != 0) value += 1000;
        if (c.flag) value += 200;
      }
      core::put_field<uint16_t>(at, 6, value);
      break;
    }
    case 2:
    case 7:
    case 12:
      core::put_field<uint16_t>(at, 2, second);
      core::put_field<uint16_t>(at, 4, static_cast<uint16_t>(w & 0x3fff));
      break;
    case 3:
      at[2] = static_cast<uint8_t>((d / 10000) % 100);
      at[3] = static_cast<uint8_t>((d % 10000) / 100);
      at[4] = static_cast<uint8_t>(d % 100);
      at[5] = static_cast<uint8_t>((w >> 8) & 1);
      break;
    case 4:
      at[2] = static_cast<uint8_t>(d / 10000);
      at[3] = static_cast<uint8_t>((d % 10000) / 100);
      at[4] = static_cast<uint8_t>(d % 100);
      at[5] = static_cast<uint8_t>((w >> 8) & 1);
      break;
    default:
      break;
  }
}

// Walks the ring once, keeping every step-th entry's start in the index. The walk ends at the
// end position, at a word without kind, after one turn of the ring (a damaged ring whose end
// is never met), when the index is full, or at the most entries the count can say.
int16_t build_index(core::connection* conn) {
  cursor c;
  if (const int16_t rc = locate(c); rc != 0) return rc;
  uint32_t e = 0;
  uint64_t walked = 0;
  while (e < 0xffff && e / c.step < index_slots && next_entry(c)) {
    if (e % c.step == 0) histories_of(*conn).operation_positions[e / c.step] = c.current;
    walked += (c.next + c.size - c.current) % c.size;
    if (walked > c.size) break;
    c.current = c.next;
    ++e;
  }
  histories_of(*conn).operation_count = static_cast<uint16_t>(e);
  return 0;
}

int16_t stop_history(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::connection* c = core::current_connection();
  if (histories_of(*c).operation_index_built != 0) return -1;
  if (const int16_t rc = core::send_command(stop_request, 0, 0, 0, true, false); rc != 0) return rc;
  if (const int16_t rc = build_index(c); rc != 0) {
    // The CNC stopped recording for nothing: let it record again.
    core::send_command(start_request, 0, 0, 0, true, false);
    return rc;
  }
  histories_of(*c).operation_index_built = 1;
  histories_of(*c).alarm_stopped = 1;
  return core::check_link_after(0);
}

int16_t start_history(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::connection* c = core::current_connection();
  if (histories_of(*c).operation_index_built == 0) return 1;
  if (const int16_t rc = core::send_command(start_request, 0, 0, 0, true, false); rc != 0)
    return rc;
  histories_of(*c).operation_index_built = 0;
  histories_of(*c).alarm_stopped = 0;
  return core::check_link_after(0);
}

int16_t clear_history(uint16_t handle, int16_t kind) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (kind < 0 || kind > 1) return 4;
  const int16_t rc =
      core::send_command(clear_request, 0, static_cast<uint16_t>(kind), 0, true, false);
  return core::check_link_after(rc);
}

int16_t read_count(uint16_t handle, uint16_t* count) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const core::connection* c = core::current_connection();
  if (histories_of(*c).operation_index_built == 0) return 1;
  *count = histories_of(*c).operation_count;
  return core::check_link_after(0);
}

int16_t read_history(uint16_t handle, uint16_t first, uint16_t last, uint16_t length,
                     uint8_t* out) {
  const uint32_t capacity = length < head_size ? 0 : (length - head_size) / record_size;
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  cursor c;
  if (const int16_t rc = locate(c); rc != 0) return rc;
  const core::connection* conn = core::current_connection();
  const uint16_t count = histories_of(*conn).operation_count;
  if (first < 1 || first > count || first > last) return 3;
  if (last > count) last = count;
  const uint32_t n = uint32_t{last} - first + 1;
  if (capacity < n) return 2;
  const uint32_t slot = (first - 1u) / c.step;
  if (slot >= index_slots) return 3;
  c.current = histories_of(*conn).operation_positions[slot] % c.size;
  for (uint32_t skip = (first - 1u) % c.step; skip > 0; --skip) {
    if (!next_entry(c)) return 3;
    c.current = c.next;
  }
  uint32_t i = 0;
  for (; i < n; ++i) {
    // Entries inside the kept count are always found in the unchanged ring; a ring changed
    // behind the stop ends the list.
    if (!next_entry(c)) break;
    fill_record(c, out + head_size + record_size * i);
    c.current = c.next;
  }
  core::put_field<uint16_t>(out, 0, first);
  core::put_field<uint16_t>(out, 4, static_cast<uint16_t>(first + i - 1));
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_operation_history KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
