// Alarm status and alarm information: cnc_alarm, cnc_alarm2, cnc_rdalminfo, cnc_rdalminfo2,
// cnc_clralm and cnc_rdspdlalm.
#include "state/alarms.h"

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "state/alarm_state.h"
#include "state/alarm_texts.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

using core::check_link_entry;
using core::check_link_exit;

constexpr uint16_t status_table = 11;
constexpr uint16_t type15_table = 263;
constexpr uint16_t clear_alarms_request = 656;
constexpr uint16_t first_spindle_table = 183;
constexpr uint16_t last_spindle_table = 186;

// The record format of the connection for the duration of one list call, 0 again however the
// call ends.
class format_scope {
 public:
  explicit format_scope(uint8_t format) : c_(core::current_connection()) {
    if (c_ != nullptr) alarms_of(*c_).record_format = format;
  }
  ~format_scope() {
    if (c_ != nullptr) alarms_of(*c_).record_format = 0;
  }
  format_scope(const format_scope&) = delete;
  format_scope& operator=(const format_scope&) = delete;

 private:
  core::connection* c_;
};

uint8_t current_format() {
  const core::connection* c = core::current_connection();
  return c != nullptr ? alarms_of(*c).record_format : 0;
}

int16_t read_alarm_info(int16_t message, int16_t type, int16_t length, void* buffer) {
  uint16_t word = 0;
  if (const int16_t rc = read_alarm_word(word); rc != 0) return rc;
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (static_cast<uint16_t>(message) > 1) return 3;
  if (length < 2) return 2;
  const alarm_reader reader = reader_of_type(type);
  if (reader == nullptr) return 4;
  alarm_list list(static_cast<uint8_t*>(buffer), length - 2, message == 1);
  // A type whose bit is clear has no alarms to list.
  const int16_t result = ((word >> type) & 1) != 0 ? reader(word, list) : int16_t{0};
  list.write_end_mark();
  return check_link_exit(result);
}

int16_t list_alarms(uint8_t format, int16_t message, int16_t type, int16_t length, void* buffer) {
  format_scope scope(format);
  return read_alarm_info(message, type, length, buffer);
}

int16_t clear_alarms(uint16_t handle, int16_t kind) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t result;
  if (kind == 0) {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    const uint16_t data = static_cast<uint16_t>(kind);
    result = core::send_one_request(clear_alarms_request, 0, 0, 0, &data, sizeof data);
  } else if (kind == 1) {
    result = core::send_command(clear_alarms_request, 0, 0, 0, false, false);
  } else {
    return 4;
  }
  return core::check_link_after(result);
}

int16_t read_spindle_alarms(uint16_t handle, uint8_t* out) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  if (core::directory_entry_count() <= last_spindle_table) return -7;
  const uint16_t spindles = core::get_spindle_count();
  if (spindles == 0) return 6;
  // Spindles from the fourth on share table 186: no other table is taken for a spindle's.
  auto table_of = [](uint32_t spindle) {
    const uint32_t t = first_spindle_table - 1 + spindle;
    return core::table_entry(
        static_cast<uint16_t>(t > last_spindle_table ? last_spindle_table : t));
  };
  for (uint32_t i = 1; i <= spindles; ++i) {
    if (table_of(i).size == 0) return 6;
  }
  for (uint32_t i = 1; i <= spindles; ++i) {
    const core::table_directory_entry e = table_of(i);
    out[i - 1] = core::read_space_byte(e.space, e.address);
  }
  return check_link_exit(0);
}

}  // namespace

int16_t read_alarm_word(uint16_t& word) {
  if (const int16_t link = check_link_entry(); link != 0) return link;
  core::table_directory_entry e{};
  core::get_table_entry(status_table, e);
  uint16_t value = core::read_space_word(e.space, e.address);
  core::table_directory_entry t263{};
  if (core::get_table_entry(type15_table, t263) == 0 && t263.size != 0 &&
      core::read_space_byte(t263.space, t263.address) != 0)
    value |= 0x8000;
  const int16_t rc = check_link_exit(0);
  if (rc == 0) word = value;
  return rc;
}

alarm_list::alarm_list(uint8_t* out, int32_t length, bool texts)
    : at_(out), room_(length), texts_(texts) {}

uint32_t alarm_list::record_size() const {
  if (!texts_) return 4;
  return current_format() == 2 ? 40 : 38;
}

uint32_t alarm_list::text_max() const { return alarm_text_max(); }

void alarm_list::finish(uint16_t first, uint16_t number, uint16_t text_length) {
  core::put_field<uint16_t>(at_, 0, first);
  core::put_field<uint16_t>(at_, 2, number);
  if (texts_) core::put_field<uint16_t>(at_, 4, text_length);
  at_ += record_size();
  room_ -= static_cast<int32_t>(record_size());
}

void alarm_list::append(uint16_t first, uint16_t number) {
  // A failing text source only leaves the text empty.
  const uint16_t length =
      texts_ ? read_alarm_text(number, text_field(), first, text_max()).length : 0;
  finish(first, number, length);
}

void alarm_list::append_4000(uint16_t first, uint16_t number) {
  const uint16_t length =
      texts_ ? read_4000_alarm_text(number, text_field(), text_max()).length : 0;
  finish(first, number, length);
}

void alarm_list::write_end_mark() { core::put_field<uint16_t>(at_, 0, 0xffff); }

}  // namespace kelvo::state

using kelvo::core::frame;

static int16_t cnc_alarm_worker([[maybe_unused]] uint16_t handle, kv_alarm* alarm) {
  uint16_t word = 0;
  const int16_t rc = kelvo::state::read_alarm_word(word);
  if (rc == 0) alarm->status = word;
  return rc;
}

static int16_t cnc_alarm2_worker([[maybe_unused]] uint16_t handle, uint32_t* status) {
  uint16_t word = 0;
  const int16_t rc = kelvo::state::read_alarm_word(word);
  if (rc == 0) *status = word;
  return rc;
}

#define KELVO_EXPORTS_HERE_alarms KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
