// Cutting-condition selection: a condition set read from CNC parameters into a record (types
// 1-3 of the first selection function, table 476; 11-13 of the second, table 477) and the
// selection of a set by a parameter write and request 698.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"

namespace kelvo::ncdata {
namespace {

static_assert(sizeof(kv_cd_param) == 36);
static_assert(sizeof(kv_cutting_values) == 0xd8);
static_assert(offsetof(kv_cutting_values, value5) == 0x64);
static_assert(offsetof(kv_cutting_values, values7) == 0x88);
static_assert(offsetof(kv_cutting_values, values9) == 0xb8);
static_assert(sizeof(kv_cutting_conditions) == 288);
static_assert(offsetof(kv_cutting_conditions, record_b) == 0xfc);
static_assert(offsetof(kv_cutting_conditions_m, record_a) == 0x64c);
static_assert(offsetof(kv_cutting_conditions_m, record_b) == 0x750);

constexpr uint16_t select_request = 698;

uint8_t byte_param(uint16_t n) {
  uint8_t v = 0;
  core::read_param_byte(n, v);
  return v;
}
uint16_t word_param(uint16_t n) {
  uint16_t v = 0;
  core::read_param_word(n, v);
  return v;
}
uint32_t long_param(uint16_t n) {
  uint32_t v = 0;
  core::read_param_long(n, v);
  return v;
}
// Readers into the fields of the record: a parameter the CNC does not have leaves its field as
// the caller had it.
void long_into(uint16_t n, int32_t& field) {
  uint32_t v = 0;
  if (core::read_param_long(n, v) == 0) field = static_cast<int32_t>(v);
}
void byte_into(uint16_t n, uint8_t& field) { core::read_param_byte(n, field); }
void longs(uint16_t n, int32_t* out) {
  uint32_t v[8] = {};
  if (core::read_param_longs(n, v, 8) == 0) std::memcpy(out, v, sizeof v);
}
void words_into(uint16_t n, int16_t* out) {
  uint16_t v[8] = {};
  if (core::read_param_words(n, v, 8) == 0) std::memcpy(out, v, sizeof v);
}
// Eight words that a formula uses or widens: zeros for a parameter the CNC does not have.
void words(uint16_t n, uint16_t* out) {
  if (core::read_param_words(n, out, 8) != 0) std::memset(out, 0, 16);
}

// The first byte of a table that must be present: 0, or the table check's code.
int16_t table_byte(uint16_t table, uint8_t& b) {
  core::table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(table, e); rc != 0) return rc;
  b = core::read_space_byte(e.space, e.address);
  return 0;
}

// a x scale / (b x 6) x 1000 truncated toward zero; 0 for a zero divisor.
int32_t ratio(long double a, long double scale, long double b) {
  if (b == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(std::trunc(a * scale / b * 1000)));
}

void by_hand(kv_cd_param& r, uint16_t number) {
  r.number = number;
  r.axis = 0xff;
  r.type = 3;
  longs(number, r.values);
}

// The parameter numbered by a word parameter, all axes, as the range read of that one number
// writes it into the record (the data type in its byte; value slots it does not fill left).
void from_param(uint16_t handle, kv_cd_param& r, uint16_t number_param) {
  int16_t first = static_cast<int16_t>(word_param(number_param)), last = first;
  int16_t length = sizeof r;
  read_param_range_records(handle, &first, -1, &last, &length, &r);
}

int16_t read_conditions(uint16_t handle, int16_t type, int16_t* mask_out,
                        kv_cutting_conditions* rec) {
  const uint8_t p9909 = byte_param(9909);
  if ((p9909 & 0x08) == 0) return 6;
  if ((byte_param(1001) & 0x01) != 0) return 9;
  uint16_t mask = 0;
  uint8_t t476 = 0, t477 = 0, t478 = 0;
  if (type >= 1 && type <= 3) {
    if (const int16_t rc = table_byte(476, t476); rc != 0) return rc;
    if ((t476 & 0x08) == 0) return 6;
    if (const int16_t rc = table_byte(478, t478); rc != 0) return rc;
    mask = (byte_param(9978) & 0x04) != 0 ? 0x1e3 : 0x1e1;
    if ((p9909 & 0x10) != 0) mask |= 0x1c;
    if (word_param(13628) != 0) mask |= 0x200;
    if (word_param(13629) != 0) mask |= 0x400;
  } else if (type >= 11 && type <= 13) {
    if (const int16_t rc = table_byte(477, t477); rc != 0) return rc;
    if ((t477 & 0x03) == 0) return 6;
    mask = (p9909 & 0x10) != 0 ? 0x1ff : 0x1e3;
    if (word_param(13674) != 0) mask |= 0x200;
    if (word_param(13675) != 0) mask |= 0x400;
  } else {
    return 4;
  }
  *mask_out = static_cast<int16_t>(mask);
  kv_cutting_values& v = rec->values;
  auto on = [mask](uint16_t bit) { return (mask & bit) != 0; };
  uint16_t w[8];
  if (type == 1 || type == 2 || type == 11 || type == 12) {
    const uint16_t k = type == 1 || type == 11 ? 1 : 0;
    const bool second = type > 10;
    if (on(0x001)) {
      if (second)
        longs(13661 - k, v.values1);
      else
        long_into(static_cast<uint16_t>(13611 - k), v.values1[0]);
    }
    if (on(0x002)) {
      if (second)
        long_into(static_cast<uint16_t>(13663 - k), v.value2);
      else
        v.value2 = byte_param(static_cast<uint16_t>(13613 - k));  // the field cleared first
    }
    if (on(0x004)) longs(static_cast<uint16_t>((second ? 13665 : 13615) - k), v.values3);
    if (on(0x008)) longs(static_cast<uint16_t>((second ? 13667 : 13617) - k), v.values4);
    if (on(0x010)) byte_into(static_cast<uint16_t>((second ? 13669 : 13619) - k), v.value5);
    if (on(0x020)) longs(static_cast<uint16_t>((second ? 13671 : 13621) - k), v.values6);
    if (on(0x040)) words_into(static_cast<uint16_t>(13623 - k), v.values7);
    if (on(0x080)) {
      if (second) {
        longs(static_cast<uint16_t>(13673 - k), v.values8);
      } else {
        words(static_cast<uint16_t>(13625 - k), w);
        for (int i = 0; i < 8; ++i) v.values8[i] = w[i];
      }
    }
    if (on(0x100)) longs(static_cast<uint16_t>(13627 - k), v.values9);
    const uint16_t a = second ? (type == 11 ? 13676 : 13678) : (type == 1 ? 13630 : 13632);
    if (on(0x200)) by_hand(rec->record_a, a);
    if (on(0x400)) by_hand(rec->record_b, static_cast<uint16_t>(a + 1));
    return 0;
  }
  int32_t a[8] = {};
  if (type == 3) {
    if (on(0x001)) v.values1[0] = ratio(long_param(1770), 100, word_param(1771) * 6.0L);
    if (on(0x002)) v.value2 = byte_param(1772);
    if (on(0x004)) longs(1788, v.values3);
    if (on(0x008)) longs(1789, v.values4);
    if (on(0x010)) byte_into(1790, v.value5);
    if (on(0x020)) {
      const uint16_t mt = core::get_machine_type_word();
      if ((mt == core::two_chars(" T") || mt == core::two_chars("TT")) && (t478 & 0x80) == 0) {
        uint8_t t89 = 0;
        table_byte(89, t89);
        const long double speed = word_param(1730);
        const long double f = (t89 & 0x02) != 0 ? 100 : 10;
        const int32_t value = ratio(speed * speed, f, long_param(1731) * 36.0L);
        for (int32_t& x : v.values6) x = value;
      } else {
        longs(1432, a);
        words(1785, w);
        for (int i = 0; i < 8; ++i)
          v.values6[i] = ratio(static_cast<uint32_t>(a[i]), 100, w[i] * 6.0L);
      }
    }
    if (on(0x040)) words_into(1769, v.values7);
    if (on(0x080)) {
      words(1783, w);
      for (int i = 0; i < 8; ++i) v.values8[i] = w[i];
    }
    if (on(0x100)) longs(1432, v.values9);
    if (on(0x200)) from_param(handle, rec->record_a, 13628);
    if (on(0x400)) from_param(handle, rec->record_b, 13629);
    return 0;
  }
  // type 13
  if (on(0x001)) {
    const long double l = long_param(8400);
    if ((t477 & 0x02) != 0) {
      words(19510, w);
      for (int i = 0; i < 8; ++i) v.values1[i] = ratio(l, 100, w[i] * 6.0L);
    } else {
      v.values1[0] = ratio(l, 100, long_param(8401) * 6.0L);
    }
  }
  if (on(0x002)) long_into(8416, v.value2);
  if (on(0x004)) longs(19522, v.values3);
  if (on(0x008)) longs(19523, v.values4);
  if (on(0x010)) byte_into(19524, v.value5);
  if (on(0x020)) {
    longs(1432, a);
    words(8470, w);
    for (int i = 0; i < 8; ++i) v.values6[i] = ratio(static_cast<uint32_t>(a[i]), 100, w[i] * 6.0L);
  }
  if (on(0x040)) words_into(1769, v.values7);
  if (on(0x080)) longs(8410, v.values8);
  if (on(0x100)) longs(1432, v.values9);
  if (on(0x200)) from_param(handle, rec->record_a, 13674);
  if (on(0x400)) from_param(handle, rec->record_b, 13675);
  return 0;
}

int16_t read_cutting_conditions(uint16_t handle, int16_t type, int16_t* mask,
                                kv_cutting_conditions* rec) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(read_conditions(handle, type, mask, rec));
}

int16_t read_cutting_conditions_m(uint16_t handle, int16_t type, int16_t* mask,
                                  kv_cutting_conditions_m* rec) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  kv_cutting_conditions own{};  // fields outside the mask copy as zeros
  const int16_t result = read_conditions(handle, type, mask, &own);
  if (result == 0) {  // field by field: the three bytes after value 5 stay the caller's
    kv_cutting_values& to = rec->values;
    const kv_cutting_values& from = own.values;
    std::memcpy(to.values1, from.values1, sizeof to.values1);
    to.value2 = from.value2;
    std::memcpy(to.values3, from.values3, sizeof to.values3);
    std::memcpy(to.values4, from.values4, sizeof to.values4);
    to.value5 = from.value5;
    std::memcpy(to.values6, from.values6, sizeof to.values6);
    std::memcpy(to.values7, from.values7, sizeof to.values7);
    std::memcpy(to.values8, from.values8, sizeof to.values8);
    std::memcpy(to.values9, from.values9, sizeof to.values9);
    rec->record_a = own.record_a;
    rec->record_b = own.record_b;
  }
  return core::check_link_after(result);
}

// The set is selected by a byte parameter write; a failed write ends the call with its code
// instead of telling the CNC to apply a set it does not hold.
int16_t select_conditions(uint16_t handle, int16_t function, int16_t set) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if ((byte_param(9909) & 0x08) == 0) return core::check_link_after(6);
  if (set < 1 || set > 10) return core::check_link_after(4);
  core::table_directory_entry run{};
  if (core::check_table_entry(28, run) == 0 && core::read_space_byte(run.space, run.address) != 0 &&
      core::read_space_byte(run.space, run.address + 4) != 1)
    return core::check_link_after(12);
  uint16_t number = 0;
  uint8_t b = 0;
  if (function == 0) {
    if (const int16_t rc = table_byte(476, b); rc != 0) return core::check_link_after(rc);
    if ((b & 0x08) == 0) return core::check_link_after(6);
    number = 13634;
  } else if (function == 1) {
    if (const int16_t rc = table_byte(477, b); rc != 0) return core::check_link_after(rc);
    if ((b & 0x03) == 0) return core::check_link_after(6);
    number = 13680;
  } else {
    return core::check_link_after(5);
  }
  // number, axis 0, data type 1 (byte), the set
  const uint8_t record[5] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), 0, 1,
                             static_cast<uint8_t>(set)};
  if (const int16_t rc = write_param_records(handle, 5, record); rc != 0)
    return core::check_link_after(rc);
  return core::check_link_after(
      core::send_command(select_request, static_cast<uint16_t>(function), 0, 0, true, false));
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;
namespace nc = kelvo::ncdata;

#define KELVO_EXPORTS_HERE_cutting_conditions KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
