// Alarm history: cnc_rdalmhisno, cnc_rdalmhistry and cnc_rdalmhistry3. The CNC keeps the
// entries oldest first in tables 116 (count), 117 (dates and numbers), 118 (axes) and 353 (kept
// texts); the calls number them newest first. They read only while this connection holds the
// operation history stopped, so that the CNC adds nothing meanwhile.
#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "state/alarm_texts.h"
#include "state/common.h"
#include "state/history_state.h"

namespace kelvo::state {
namespace {

using core::table_directory_entry;

constexpr uint16_t count_table = 116;
constexpr uint16_t entry_table = 117;
constexpr uint16_t axis_table = 118;
constexpr uint16_t kept_text_table = 353;
constexpr uint16_t busy_table = 431;
constexpr uint32_t entry_size = 14;
constexpr uint32_t kept_text_size = 33;
constexpr uint32_t head_size = sizeof(kv_almhis_head);
static_assert(sizeof(kv_almhis) == 48 && sizeof(kv_almhis3) == 52 && head_size == 6);
// Reads of one entry until two agree; the CNC may be writing it.
constexpr int entry_read_attempts = 64;

uint16_t cnc_count() { return table_word(core::table_entry(count_table), 0); }

struct raw_entry {
  uint8_t words[entry_size];
  uint8_t axis;
};

// Entry at `index` of tables 117 and 118, read until two reads agree; false when the CNC keeps
// changing it.
bool read_stable_entry(uint32_t index, raw_entry& out) {
  const table_directory_entry entries = core::table_entry(entry_table);
  const table_directory_entry axes = core::table_entry(axis_table);
  raw_entry last{};
  table_bytes(entries, entry_size * index, last.words, entry_size);
  last.axis = table_byte(axes, index);
  for (int attempt = 0; attempt < entry_read_attempts; ++attempt) {
    raw_entry again{};
    table_bytes(entries, entry_size * index, again.words, entry_size);
    again.axis = table_byte(axes, index);
    if (std::memcmp(again.words, last.words, entry_size) == 0 && again.axis == last.axis) {
      out = last;
      return true;
    }
    last = again;
  }
  return false;
}

// Kept text of the entry at `index` (table 353) when parameter 3112 bit 3 asks for it.
bool use_kept_text() {
  uint8_t p3112 = 0;
  if (core::read_param_byte(3112, p3112) != 0) p3112 = 0;
  return (p3112 & 0x08) != 0 && kept_text_table < core::directory_entry_count();
}

uint32_t after_blank(const table_directory_entry& e, uint32_t offset) {
  return table_byte(e, offset) == ' ' ? offset + 1 : offset;
}

// The text of a history record: returns its length.
uint16_t read_history_text(uint16_t number, uint16_t mask, uint32_t index, uint8_t* out,
                           uint32_t record_max) {
  if (number >= 1000 && number <= 3200) {
    const bool shift = number <= 2999;
    if (use_kept_text()) {
      const table_directory_entry kept = core::table_entry(kept_text_table);
      const uint32_t at = after_blank(kept, kept_text_size * index);
      if (shift) return decode_shift_text(kept.space, kept.address + at, out, record_max).length;
      return static_cast<uint16_t>(
          decode_alarm_text(kept.space, kept.address + at, out, record_max));
    }
    const table_directory_entry e = core::table_entry(shift ? 70 : 71);
    return static_cast<uint16_t>(
        decode_alarm_text(e.space, e.address + after_blank(e, 0), out, record_max));
  }
  // The texts of the other stores are those of the 32-byte alarm records.
  constexpr uint32_t max = 32;
  if ((number >= 740 && number <= 742 && core::table_present(265) != 0) ||
      (number >= 4000 && number <= 4499 && core::table_present(245) != 0) ||
      (number >= 4500 && number <= 4999 && core::table_present(259) != 0))
    return 0;
  return read_alarm_text(number, out, mask, max).length;
}

// Entry n (1 = newest) into the record at `at`; false when it cannot be read.
bool read_entry(uint16_t n, uint8_t* at, uint32_t text_max) {
  const core::connection* c = core::current_connection();
  if (n > histories_of(*c).alarm_count || n > cnc_count()) return false;
  const uint32_t index = histories_of(*c).alarm_count - n;
  if (entry_size * (index + 1) > core::table_entry(entry_table).size) return false;
  raw_entry raw{};
  if (!read_stable_entry(index, raw)) return false;
  const uint16_t number = core::get_field<uint16_t>(raw.words, 12);
  auto axis = static_cast<uint8_t>(raw.axis == 0xff ? 0 : raw.axis + 1);
  if (number > 9000 && number < 9512) axis = static_cast<uint8_t>(axis - 1);
  core::put_field<uint16_t>(at, 4, number);
  at[6] = axis;
  at[7] = static_cast<uint8_t>(core::get_field<uint16_t>(raw.words, 0) % 100);
  for (uint32_t i = 1; i < 6; ++i) at[7 + i] = raw.words[2 * i];
  const uint16_t length = read_history_text(number, axis_mask(axis), index, at + 16, text_max);
  core::put_field<uint16_t>(at, 14, length);
  return true;
}

// Holds the record kind of the call in progress in the connection.
struct kind_scope {
  explicit kind_scope(uint8_t kind) : c(core::current_connection()) {
    histories_of(*c).alarm_kind = kind;
  }
  ~kind_scope() { histories_of(*c).alarm_kind = 0; }
  core::connection* c;
};

// Waits while the CNC updates the history (table 431), within the engines' bound.
bool wait_history_stable() {
  table_directory_entry busy{};
  if (core::get_table_entry(busy_table, busy) != 0 || busy.size == 0) return true;
  const uint32_t bound = core::engine_config().response_timeout_ms.load();
  for (uint32_t waited = 0; (table_byte(busy, 0) & 1) != 0; ++waited) {
    if (waited >= bound) return false;
    core::sleep_1ms();
  }
  return true;
}

int16_t read_count(uint16_t* count) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (histories_of(*core::current_connection()).alarm_stopped == 0) return 1;
  if (!wait_history_stable()) return -1;
  *count = cnc_count();
  return core::check_link_exit(0);
}

int16_t read_history(uint16_t first, uint16_t last, uint16_t length, uint8_t* out, uint8_t kind) {
  if (length <= head_size) return 2;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::connection* c = core::current_connection();
  if (histories_of(*c).alarm_stopped == 0) return 1;
  if (!wait_history_stable()) return -1;
  const kind_scope scope(kind);
  const uint16_t count = cnc_count();
  if (count == 0) return 3;
  histories_of(*c).alarm_count = count;
  if (first < 1 || first > last || first > count) return 3;
  const uint32_t size = kind == 1 ? sizeof(kv_almhis) : sizeof(kv_almhis3);
  const uint32_t text_max = kind == 1 ? KV_ALMHIS_TEXT : KV_ALMHIS3_TEXT;
  const uint32_t asked = uint32_t{last} - first + 1;
  // Room for the head and every record asked for, not only for something beyond the head.
  if (head_size + asked * size > length) return 2;
  uint32_t n = first;
  for (; n <= last; ++n)
    if (!read_entry(static_cast<uint16_t>(n), out + head_size + size * (n - first), text_max))
      break;
  core::put_field<uint16_t>(out, 0, first);
  core::put_field<uint16_t>(out, 4, static_cast<uint16_t>(n - 1));
  return core::check_link_exit(0);
}

}  // namespace

}  // namespace kelvo::state

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_alarm_history KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
