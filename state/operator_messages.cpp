// Operator messages: cnc_rdopmsg, cnc_rdopmsg2, cnc_rdopmsg3, cnc_rdopmsg3m, cnc_rdopmsgmps and
// cnc_rdlnopmsg, read from the message tables of the current path.
#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/directory.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "state/alarm_texts.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

using core::check_link_after;
using core::table_directory_entry;

constexpr uint16_t text_table = 30;  // the texts, 64 bytes a kind with four kinds
constexpr uint16_t single_number_table = 31;
constexpr uint16_t shown_table = 86;         // bit k: kind k shown
constexpr uint16_t kind_number_table = 352;  // word k: the number of kind k
constexpr uint16_t long_text_table = 433;    // 433 + k: the long text of kind k
constexpr uint16_t extra_shown_table = 421;
constexpr uint16_t extra_text_table = 413;
constexpr uint16_t line_shown_table = 491;
constexpr uint16_t line_text_table = 492;

constexpr uint32_t record_size = 262;
constexpr uint32_t short_record_size = 70;
constexpr uint32_t kind_text_size = 64;
constexpr uint32_t long_text_size = 256;
constexpr uint32_t extra_text_size = 28;
constexpr uint32_t line_text_size = 24;
constexpr uint16_t not_shown = 0xffff;
// Decodings of the extra message until two agree; the CNC may be writing it.
constexpr int extra_text_attempts = 8;

bool within_directory(uint16_t table) { return table < core::directory_entry_count(); }
uint8_t first_byte(uint16_t table) {
  const table_directory_entry e = core::table_entry(table);
  return core::read_space_byte(e.space, e.address);
}
uint16_t table_word(uint16_t table, uint32_t offset) {
  const table_directory_entry e = core::table_entry(table);
  return core::read_space_word(e.space, e.address + offset);
}

// How a text of at most `max` bytes ends in a record.
enum class zero_rule {
  always,     // a zero byte follows; a full text loses its last byte to it
  when_room,  // a zero byte follows only a text shorter than max
};

// One message record at `at`: number, kind, then the decoded text with its zero byte and
// length.
void fill_record(uint8_t* at, uint16_t number, uint16_t kind, const table_directory_entry& text,
                 uint32_t offset, uint32_t max, zero_rule rule) {
  core::put_field<uint16_t>(at, 0, number);
  core::put_field<uint16_t>(at, 2, kind);
  uint8_t* out = at + 6;
  uint32_t n = decode_message_text(text.space, text.address + offset, out, max);
  if (n < max) {
    out[n++] = 0;
  } else if (rule == zero_rule::always && n > 0) {
    out[n - 1] = 0;
  }
  core::put_field<uint16_t>(at, 4, static_cast<uint16_t>(n));
}

int16_t read_param_3207(uint8_t& value) {
  return core::read_param_byte(3207, value) == 0 ? int16_t{0} : int16_t{-6};
}

int16_t read_single(int16_t kind, int16_t length, uint8_t* out) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (core::table_entry(text_table).size == 0) return 6;
  if (length <= 6) return 2;
  if (kind != 0) return 4;
  if ((first_byte(shown_table) & 1) == 0) {
    core::put_field<uint16_t>(out, 0, not_shown);
    return core::check_link_exit(0);
  }
  core::put_field<uint16_t>(out, 0, table_word(single_number_table, 0));
  core::put_field<uint16_t>(out, 2, 0);
  core::put_field<uint16_t>(out, 4, 0);
  const table_directory_entry text = core::table_entry(text_table);
  uint16_t n = 0;
  const bool fits = read_single_message_text(text.space, text.address, out + 6,
                                             static_cast<uint32_t>(length - 6), n);
  if (fits) core::put_field<uint16_t>(out, 4, n);
  return core::check_link_exit(fits ? int16_t{0} : int16_t{2});
}

int16_t read_kinds(uint16_t handle, int16_t kind, int16_t length, uint8_t* out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = core::table_present(text_table); rc != 0) return rc;
  uint8_t p3207 = 0;
  if (const int16_t rc = read_param_3207(p3207); rc != 0) return rc;
  if ((p3207 & 1) == 0) return 9;
  if (kind < -1 || kind > 3) return 4;
  const int32_t records = kind == -1 ? 4 : 1;
  if (length < static_cast<int32_t>(short_record_size) * records) return 2;
  if (!within_directory(shown_table)) return -7;
  for (int32_t i = 0; i < records; ++i)
    core::put_field<uint16_t>(out, short_record_size * i, not_shown);
  const uint8_t shown = first_byte(shown_table);
  if ((shown & 0x0f) == 0) return check_link_after(0);
  if (!within_directory(kind_number_table) || !within_directory(text_table)) return -7;
  // Each text keeps to its own record, whatever the length says.
  const uint32_t max =
      std::min<uint32_t>(static_cast<uint32_t>(length / records) - 6, kind_text_size);
  const table_directory_entry text = core::table_entry(text_table);
  for (int32_t i = 0; i < records; ++i) {
    const uint32_t k = kind == -1 ? static_cast<uint32_t>(i) : static_cast<uint32_t>(kind);
    if (((shown >> k) & 1) == 0) continue;
    const auto number = static_cast<int16_t>(table_word(kind_number_table, 2 * k));
    fill_record(out + short_record_size * i,
                number >= 2100 ? uint16_t{0} : static_cast<uint16_t>(number),
                static_cast<uint16_t>(k), text, kind_text_size * k, max, zero_rule::always);
  }
  return check_link_after(0);
}

bool extra_available() {
  uint8_t p9933 = 0;
  if (core::read_param_byte(9933, p9933) != 0) p9933 = 0;
  return (p9933 & 0x80) != 0 && core::table_present(extra_shown_table) == 0 &&
         within_directory(extra_text_table);
}

// The extra message into the record at `at`, decoded until two decodings agree.
void fill_extra(uint8_t* at) {
  if (first_byte(extra_shown_table) == 0) return;
  const table_directory_entry text = core::table_entry(extra_text_table);
  uint8_t last[extra_text_size] = {};
  uint32_t last_n = decode_message_text(text.space, text.address, last, extra_text_size);
  for (int attempt = 1; attempt < extra_text_attempts; ++attempt) {
    uint8_t again[extra_text_size] = {};
    const uint32_t n = decode_message_text(text.space, text.address, again, extra_text_size);
    const bool same = n == last_n && std::memcmp(again, last, n) == 0;
    std::memcpy(last, again, sizeof last);
    last_n = n;
    if (same) break;
  }
  if (first_byte(extra_shown_table) == 0) return;
  core::put_field<uint16_t>(at, 0, 0);
  core::put_field<uint16_t>(at, 2, 4);
  core::put_field<uint16_t>(at, 4, static_cast<uint16_t>(last_n + 1));
  std::memcpy(at + 6, last, last_n);
  at[6 + last_n] = 0;
}

int16_t read_records(uint16_t handle, int16_t kind, int16_t* count, uint8_t* out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const bool extra = extra_available();
  const int16_t text_state = core::table_present(text_table);
  if (text_state != 0) {
    if (!extra || (kind != -1 && kind != 4)) return text_state;
    kind = 4;  // the extra message alone
  }
  uint8_t p3207 = 0;
  if (const int16_t rc = read_param_3207(p3207); rc != 0) return rc;
  const bool four = (p3207 & 1) != 0;
  const bool long_texts = four && (p3207 & 4) != 0 && core::table_present(long_text_table) == 0;
  if (kind < -1 || kind > 4) return 4;
  if (kind == 4 && !extra) return 6;
  if (!four && kind >= 1 && kind <= 3) return 4;
  const int32_t kinds = four ? 4 : 1;
  const int32_t records = kind == -1 ? kinds + (extra ? 1 : 0) : 1;
  if (*count < records) return 2;
  for (int32_t i = 0; i < records; ++i) core::put_field<uint16_t>(out, record_size * i, not_shown);

  if (text_state == 0 && kind != 4) {
    if (!within_directory(shown_table)) return -7;
    const uint8_t shown = first_byte(shown_table);
    if ((shown & 0x0f) != 0) {
      if (!within_directory(text_table) ||
          !within_directory(four ? kind_number_table : single_number_table))
        return -7;
      if (!four) {
        fill_record(out, table_word(single_number_table, 0), 0, core::table_entry(text_table), 0,
                    long_text_size, zero_rule::always);
      } else {
        const int32_t listed = kind == -1 ? 4 : 1;
        for (int32_t i = 0; i < listed; ++i) {
          const uint32_t k = kind == -1 ? static_cast<uint32_t>(i) : static_cast<uint32_t>(kind);
          if (((shown >> k) & 1) == 0) continue;
          const uint16_t number = table_word(kind_number_table, 2 * k);
          if (long_texts) {
            const auto table = static_cast<uint16_t>(long_text_table + k);
            if (!within_directory(table)) return 6;
            fill_record(out + record_size * i, number, static_cast<uint16_t>(k),
                        core::table_entry(table), 0, long_text_size, zero_rule::always);
          } else {
            fill_record(out + record_size * i, number, static_cast<uint16_t>(k),
                        core::table_entry(text_table), kind_text_size * k, kind_text_size,
                        zero_rule::always);
          }
        }
      }
    }
  }
  if (extra && (kind == -1 || kind == 4)) fill_extra(out + record_size * (records - 1));
  *count = static_cast<int16_t>(records);
  return check_link_after(0);
}

// 1 single message, 2 four kinds, 3 four kinds with long texts (parameter 3207 as cached).
int message_mode() {
  const uint8_t p3207 = core::current_param_locations().byte_3207;
  if ((p3207 & 1) == 0) return 1;
  return (p3207 & 4) != 0 ? 3 : 2;
}

int16_t read_slots(uint16_t handle, int16_t kind, int16_t* count, uint8_t* out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const int16_t text_state = core::table_present(text_table);
  int32_t first_kind = kind, records = 1;
  if (kind >= 0 && kind <= 4) {
    if (text_state != 0 && kind != 4) return text_state;
    if (*count < 1) return 2;
  } else if (kind == -1) {
    if (*count < 5) return 2;
    first_kind = 0;
    records = 5;
  } else {
    return 4;
  }
  const int mode = message_mode();
  const uint8_t shown = within_directory(shown_table) ? first_byte(shown_table) : 0;
  int16_t filled = 0;
  for (int32_t i = 0; i < records; ++i) {
    uint8_t* at = out + record_size * i;
    const auto k = static_cast<uint32_t>(first_kind + i);
    core::put_field<uint16_t>(at, 0, not_shown);
    if (k == 4) {
      if (within_directory(extra_shown_table) && (first_byte(extra_shown_table) & 1) != 0)
        fill_record(at, 0, 4, core::table_entry(extra_text_table), 0, extra_text_size,
                    zero_rule::when_room);
    } else if (text_state != 0) {
      continue;
    } else if (mode == 1) {
      if (k == 0 && within_directory(shown_table) && (shown & 1) != 0)
        fill_record(at, table_word(single_number_table, 0), 0, core::table_entry(text_table), 0,
                    long_text_size, zero_rule::when_room);
    } else if (((shown >> k) & 1) != 0) {
      const auto table = static_cast<uint16_t>(long_text_table + k);
      if (mode == 2 && within_directory(kind_number_table)) {
        fill_record(at, table_word(kind_number_table, 2 * k), static_cast<uint16_t>(k),
                    core::table_entry(text_table), kind_text_size * k, kind_text_size,
                    zero_rule::when_room);
      } else if (mode == 3 && within_directory(table)) {
        fill_record(at, table_word(kind_number_table, 2 * k), static_cast<uint16_t>(k),
                    core::table_entry(table), 0, long_text_size, zero_rule::when_room);
      }
    }
    const auto number = core::get_field<uint16_t>(at, 0);
    if (number != not_shown) ++filled;
  }
  *count = filled;
  return check_link_after(0);
}

int16_t read_line_message(uint16_t handle, uint8_t* out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(line_shown_table, e); rc != 0) return rc;
  const uint8_t b = core::read_space_byte(e.space, e.address);
  uint32_t n = 0;
  table_directory_entry texts{};
  if ((b & 0x80) != 0 && core::check_table_entry(line_text_table, texts) == 0) {
    uint8_t text[line_text_size];
    core::read_space_block(texts.space, texts.address + line_text_size * (b & 0x7fu), text,
                           line_text_size);
    for (; n < line_text_size; ++n) {
      const uint8_t c = text[n];
      if (c == 0 || c == '!') break;
      out[n] = c == 'a' ? '!' : c;
    }
  }
  out[n] = 0;
  return check_link_after(0);
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::counted;
using kelvo::core::frame;

namespace {

// The counted message reads: `read(handle, kind, count, records)` behind the frame.
int16_t counted_messages(const char* name, uint16_t handle, int16_t kind, int16_t* count,
                         kv_opmsg* msgs, int16_t (*read)(uint16_t, int16_t, int16_t*, uint8_t*)) {
  return frame(
      name, handle, [&] { return read(handle, kind, count, reinterpret_cast<uint8_t*>(msgs)); },
      kind, counted(count), static_cast<const void*>(msgs));
}

}  // namespace

static int16_t export_cnc_rdopmsg3(const char* call, uint16_t handle, int16_t kind, int16_t* count,
                                   kv_opmsg* msgs) {
  return counted_messages(call, handle, kind, count, msgs, kelvo::state::read_records);
}

static int16_t export_cnc_rdopmsg3m(const char* call, uint16_t handle, int16_t kind, int16_t* count,
                                    kv_opmsg* msgs) {
  return counted_messages(call, handle, kind, count, msgs, kelvo::state::read_records);
}

static int16_t export_cnc_rdopmsgmps(const char* call, uint16_t handle, int16_t kind,
                                     int16_t* count, kv_opmsg* msgs) {
  return counted_messages(call, handle, kind, count, msgs, kelvo::state::read_slots);
}

#define KELVO_EXPORTS_HERE_operator_messages KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
