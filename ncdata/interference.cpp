// Interference check data of two-path CNCs ("MM": six values per set, "TT": eight): sets read
// from table 257 (their number in table 258) and written by request 642; on "MM" the values pass
// through a metric/inch conversion. cnc_rdinterference asks the tool management function for its
// two words (request 765).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/tool_mgmt.h"

namespace kelvo::ncdata {
namespace {

static_assert(sizeof(kv_interference) == 40);
static_assert(offsetof(kv_interference, values) == 8);
static_assert(sizeof(kv_interference_answer) == 4);

constexpr uint16_t value_table = 257, count_table = 258;
constexpr uint16_t write_request = 642, read_answer_request = 765;

// Values per set: 6 on "MM", 8 on "TT", 0 on any other machine type.
int32_t values_per_set() {
  const uint16_t type = core::get_machine_type_word();
  if (type == core::two_chars("MM")) return 6;
  if (type == core::two_chars("TT")) return 8;
  return 0;
}

// 0, 1 for another machine type, 6 or -7 for the tables.
int16_t check_available(bool with_values) {
  if (values_per_set() == 0) return 1;
  if (with_values)
    if (const int16_t rc = core::table_present(value_table); rc != 0) return rc;
  return core::table_present(count_table);
}

uint16_t set_count() {
  core::table_directory_entry e{};
  core::get_table_entry(count_table, e);
  return core::read_space_word(e.space, e.address);
}

bool bit(uint16_t number, int b) {
  uint8_t v = 0;
  return core::read_param_byte(number, v) == 0 && ((v >> b) & 1) != 0;
}

// The metric/inch conversion of "MM" when parameter 0 bit 2 and parameter 1001 bit 0 differ.
// The products are taken in 64 bits, so that no stored value overflows on the way.
struct converter {
  bool active = false, to_inch_on_read = false, to_inch_on_write = false;
  converter() {
    if (values_per_set() != 6) return;
    const bool a = bit(0, 2), b = bit(1001, 0);
    active = a != b;
    to_inch_on_read = a;
    to_inch_on_write = b;
  }
  static int32_t apply(int32_t v, bool to_inch) {
    const int64_t x = v;
    const int64_t r =
        to_inch ? (x * 100 + (x > 0 ? 127 : -127)) / 254 : (x * 254 + (x > 0 ? 50 : -50)) / 100;
    return static_cast<int32_t>(r);
  }
  int32_t read(int32_t v) const { return active ? apply(v, to_inch_on_read) : v; }
  int32_t write(int32_t v) const { return active ? apply(v, to_inch_on_write) : v; }
};

// The shared checks: availability, the set range (last clipped, and put into *clipped when
// given, before the type and length are checked), the type and the length.
int16_t check_request(int16_t first, int16_t type, int16_t& last, int16_t length, int32_t& v,
                      int16_t* clipped = nullptr) {
  if (const int16_t rc = check_available(true); rc != 0) return rc;
  v = values_per_set();
  if (first < 1 || first > last) return 3;
  const uint16_t sets = set_count();
  if (sets < first) return 3;
  if (last > sets) last = static_cast<int16_t>(sets);
  if (clipped != nullptr) *clipped = last;
  const int32_t count = last - first + 1;
  if (type < -1 || type > v - 1) return 4;
  const int32_t per_set = type == -1 ? v : 1;
  if (length < 12 || length < 8 + count * per_set * 4) return 2;
  return 0;
}

int16_t read_interference_chk(uint16_t handle, int16_t first, int16_t type, int16_t last,
                              int16_t length, kv_interference* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int32_t v = 0;
  if (const int16_t rc = check_request(first, type, last, length, v); rc != 0)
    return core::check_link_after(rc);
  core::table_directory_entry e{};
  core::get_table_entry(value_table, e);
  const converter conv;
  record->first = first;
  record->type = type;
  record->last = last;
  int32_t* out = record->values;
  for (int32_t n = first; n <= last; ++n)
    for (int32_t k = type == -1 ? 0 : type; k <= (type == -1 ? v - 1 : type); ++k) {
      const uint32_t at = e.address + static_cast<uint32_t>(((n - 1) * v + k) * 4);
      *out++ = conv.read(static_cast<int32_t>(core::read_space_long(e.space, at)));
    }
  return core::check_link_after(0);
}

int16_t write_interference_chk(uint16_t handle, int16_t length, kv_interference* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // The head (first, type, last) is read only where the caller's length covers it.
  if (length < 6) return core::check_link_after(2);
  int32_t v = 0;
  const int16_t first = record->first, type = record->type;
  int16_t last = record->last;
  if (const int16_t rc = check_request(first, type, last, length, v, &record->last); rc != 0)
    return core::check_link_after(rc);
  const int32_t per_set = type == -1 ? v : 1;
  const int32_t sets_per_request = static_cast<int32_t>(core::request_room(12) / 4) / per_set;
  if (sets_per_request == 0) return core::check_link_after(2);
  const converter conv;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_after(-6);
  const int32_t* values = record->values;  // the caller's values run on past the record
  auto build = [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
    const int32_t from = item;
    const int32_t to = std::min<int32_t>(last, from + sets_per_request - 1);
    std::vector<int32_t> data;
    for (int32_t n = from; n <= to; ++n)
      for (int32_t k = 0; k < per_set; ++k)
        data.push_back(conv.write(values[(n - first) * per_set + k]));
    core::fill_request_12(slot, code, static_cast<uint16_t>(from), static_cast<uint16_t>(type),
                          static_cast<uint16_t>(to), data.data(),
                          static_cast<uint32_t>(data.size() * 4));
    item = to + 1;
    return 0;
  };
  return core::check_link_after(core::send_requests(write_request, first, last, build));
}

int16_t read_interference_info(uint16_t handle, uint16_t* sets) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_available(false); rc != 0) return core::check_link_after(rc);
  *sets = set_count();
  return core::check_link_after(0);
}

int16_t read_interference(uint16_t handle, kv_interference_answer* answer) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (!check_tool_mgmt_available() || !bit(9915, 5)) return core::check_link_after(6);
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_after(-6);
  kv_interference_answer got{};
  const int16_t result = core::send_read_requests(
      read_answer_request, 1, 1,
      [](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
        core::fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
        ++item;
        return 0;
      },
      [&](uint32_t buffer, uint16_t) -> int16_t {
        got.words[0] = core::read_window_word(buffer + 8);
        got.words[1] = core::read_window_word(buffer + 10);
        return 0;
      });
  if (result == 0) *answer = got;
  return core::check_link_after(result);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;
namespace nc = kelvo::ncdata;

#define KELVO_EXPORTS_HERE_interference KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
