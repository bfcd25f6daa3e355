// Sampling channels and control: the channel set-up (cnc_sdsetchnl, cnc_sdsetchnl2), its clear,
// the three starts, cancel and the two ends, the one-shot read of eight words and the read of the
// beta information table. Each but the last sends one request on the current path's request
// ring under the request lock; the CNC's status is the call's result.
//
// The set-up keeps, per connection, each channel's limit and words-per-sample multiplier and
// their total, by which the sample read splits every block among the caller's buffers. The
// multipliers come from the channel's rate code and the CNC's base (the system area byte 1210),
// or for a spindle channel from bit 7 of diagnosis 400 of the spindle's path.
#include "diagnosis/sampling.h"

#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "diagnosis/sampling_state.h"
#include "kelvo32.h"
#include "ncdata/diag_data.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t set_request = 678;
constexpr uint16_t set2_request = 775;
constexpr uint16_t clear_request = 679;
constexpr uint16_t start_request = 680;
constexpr uint16_t start2_request = 776;
constexpr uint16_t startb_request = 771;
constexpr uint16_t one_shot_request = 694;
constexpr uint32_t one_shot_area = 0xc2f00;  // absolute window offset
constexpr uint32_t base_byte = 1210;         // of the system area
constexpr uint16_t spindle_diag = 400;
constexpr uint16_t mode_counted = 0x0400;
constexpr uint32_t entry_size = 10;
constexpr uint32_t signal_bytes = 6 * KV_SAMPLING_SIGNALS;
constexpr uint16_t beta_table = 493;
constexpr uint32_t beta_first = 4;
constexpr uint32_t beta_entry = 8;

// Runs `body` under the request lock (-6 when the thread holds it), the link checked after.
template <class Body>
int16_t under_request_lock(uint16_t handle, Body&& body) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const int16_t rc = [&]() -> int16_t {
    const core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    return body();
  }();
  return core::check_link_after(rc);
}

// One request {code, path word, length, arguments} with its data, answered by its status.
int16_t send_one(uint16_t code, bool current_path, uint16_t argument1, uint16_t argument3,
                 const void* data, uint32_t n) {
  return core::send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    core::fill_request_12(slot, c, argument1, 0, argument3, data, n);
    if (!current_path) core::write_window_word(core::slot_buffer(slot) + 2, 0);
    ++item;
    return 0;
  });
}

// The CNC's words-per-sample base: 8, 4, 2 or 1 by the low two bits of the system area byte.
uint32_t sampling_base() {
  core::table_directory_entry area{};
  core::locate_system_area(area);
  if (area.space == core::unknown_area_space) return 8;
  const uint8_t b = core::read_space_byte(area.space, area.address + base_byte);
  return uint32_t{8} >> (b & 3);
}

uint32_t rate_multiplier(uint16_t mode, uint32_t base) {
  switch (mode & 0x0f) {
    case 1:
      return 2 * base;
    case 2:
      return 4 * base;
    case 3:
      return 8 * base;
    case 4:
      return 16 * base;
    case 9:
      return base / 2;
    case 10:
      return base / 4;
    case 11:
      return base / 8;
    default:
      return base;
  }
}

// Bit 7 of diagnosis 400 of `path`, read with the window switched there and put back however the
// read ends.
int16_t spindle_bit(uint16_t handle, uint16_t path, bool& set) {
  core::connection* c = core::current_connection();
  const core::path_state_guard guard(c);
  core::set_path_number(path);
  core::set_path_offset(path);
  core::reload_path_tables();
  uint8_t record[8] = {};
  const int16_t rc = ncdata::read_diag_record(handle, spindle_diag, 0, 5, record);
  if (rc == 0) set = (record[4] & 0x80) != 0;
  return rc;
}

void clear_channels(sampling_state& s) {
  for (auto& e : s.channels) e = {};
  s.total = 0;
}

int16_t set_channels(uint16_t handle, int16_t count, const kv_sampling_channel* in) {
  if (count < 1 || count > 8) return 3;
  sampling_channel channels[sampling_channel_count] = {};
  for (int i = 0; i < count; ++i)
    channels[i] = {in[i].tag, in[i].axis, in[i].limit, in[i].mode,
                   static_cast<int16_t>(in[i].kind)};
  return set_sampling_channels(handle, count, channels, nullptr, sampling_form_plain);
}

int16_t set_channels2(uint16_t handle, int16_t count, const kv_sampling_channel2* in) {
  if (count < 1 || count > 8) return 3;
  sampling_channel channels[sampling_channel_count] = {};
  uint8_t signals[signal_bytes] = {};
  for (int i = 0; i < count; ++i) {
    channels[i] = {in[i].tag, in[i].axis, in[i].limit, in[i].mode,
                   static_cast<int16_t>(in[i].kind)};
    if (in[i].axis == -127) std::memcpy(signals, in[i].signals, signal_bytes);
  }
  return set_sampling_channels(handle, count, channels, signals, sampling_form_wide);
}

int16_t start2(uint16_t handle, int16_t first, int16_t second, const kv_sampling_start* start) {
  return under_request_lock(handle, [&]() -> int16_t {
    sampling_state& s = sampling_of(*core::current_connection());
    if (s.total == 0) return 1;
    uint8_t data[10];
    core::put_field<uint16_t>(data, 0, start->value_low);
    core::put_field<uint16_t>(data, 2, start->value_high);
    core::put_field<uint16_t>(data, 4, start->word);
    data[6] = start->byte1;
    data[7] = start->byte2;
    core::put_field<uint16_t>(data, 8, start->last);
    const int16_t rc = send_one(start2_request, false, static_cast<uint16_t>(first),
                                static_cast<uint16_t>(second), data, sizeof data);
    if (rc == 0) std::fill(std::begin(s.delivered), std::end(s.delivered), 0u);
    return rc;
  });
}

int16_t startb(uint16_t handle, int16_t a, int32_t b, int16_t c, int16_t d, int32_t e) {
  return under_request_lock(handle, [&]() -> int16_t {
    sampling_state& s = sampling_of(*core::current_connection());
    if (s.total == 0) return 5;
    uint8_t data[10];
    data[0] = static_cast<uint8_t>(a);
    core::put_field<uint32_t>(data, 1, static_cast<uint32_t>(b));
    data[5] = static_cast<uint8_t>(c);
    core::put_field<uint32_t>(data, 6, static_cast<uint32_t>(e));
    // Argument 1 carries d; arguments 2 and 3 stay 0.
    const int16_t rc =
        send_one(startb_request, false, static_cast<uint16_t>(d), 0, data, sizeof data);
    if (rc == 0) std::fill(std::begin(s.delivered), std::end(s.delivered), 0u);
    return rc;
  });
}

int16_t read_beta_info(uint16_t handle, int16_t* count, kv_beta_info* records) {
  if (*count < 1) return 3;
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(beta_table, e); rc != 0) return rc;
  // The entries the table holds: the count byte, bounded by the table's own room.
  const uint32_t room = e.size > beta_first ? (e.size - beta_first) / beta_entry : 0;
  const uint32_t held = std::min<uint32_t>(core::read_space_byte(e.space, e.address), room);
  const auto n = static_cast<int16_t>(std::min<uint32_t>(static_cast<uint32_t>(*count), held));
  for (int16_t i = 0; i < n; ++i) {
    uint8_t b[beta_entry];
    core::read_space_block(e.space, e.address + beta_first + beta_entry * static_cast<uint32_t>(i),
                           b, beta_entry);
    records[i] = {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
  }
  *count = n;
  return core::check_link_after(0);
}

}  // namespace

int16_t set_sampling_channels(uint16_t handle, int16_t count, const sampling_channel* channels,
                              const uint8_t* signals, int form) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const int16_t rc = [&]() -> int16_t {
    const core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    if (count < 1 || count > 8) return 3;

    // The new table first, so that a failing read sends nothing and keeps the old one.
    sampling_state next{};
    const uint32_t base = sampling_base();
    for (int i = 0; i < count; ++i) {
      const sampling_channel& ch = channels[i];
      if ((ch.mode & mode_counted) == 0) continue;
      uint32_t m = 0;
      if (ch.axis >= -50 && ch.axis <= -1) {
        bool set = false;
        const auto path = static_cast<uint16_t>(1 + (-ch.axis) / 10);
        if (const int16_t code = spindle_bit(handle, path, set); code != 0) return code;
        m = set ? ((ch.mode & 0x0f) == 1 ? 2 * base : base) : 1;
      } else {
        m = rate_multiplier(ch.mode, base);
      }
      next.channels[i] = {ch.limit, m};
      next.total = static_cast<uint16_t>(next.total + m);
    }

    const uint32_t entries =
        form == sampling_form_wide ? sampling_channel_count : static_cast<uint32_t>(count);
    uint8_t data[entry_size * sampling_channel_count + signal_bytes] = {};
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
      uint8_t* at = data + entry_size * i;
      at[0] = static_cast<uint8_t>(channels[i].tag);
      at[1] = static_cast<uint8_t>(channels[i].axis);
      core::put_field<uint32_t>(at, 2, channels[i].limit);
      core::put_field<uint16_t>(at, 6, channels[i].mode);
      core::put_field<int16_t>(at, 8, channels[i].kind);
    }
    uint32_t n = entry_size * entries;
    if (form == sampling_form_wide) {
      if (signals != nullptr) std::memcpy(data + n, signals, signal_bytes);
      n += signal_bytes;
    }
    const uint16_t code = form == sampling_form_wide ? set2_request : set_request;
    const int16_t status = send_one(code, true, static_cast<uint16_t>(count), 0, data, n);
    if (status != 0) return status;

    sampling_state& s = sampling_of(*core::current_connection());
    std::copy(std::begin(next.channels), std::end(next.channels), std::begin(s.channels));
    s.total = next.total;
    return 0;
  }();
  return core::check_link_after(rc);
}

int16_t clear_sampling(uint16_t handle) {
  return under_request_lock(handle, [&]() -> int16_t {
    const int16_t rc = send_one(clear_request, false, 0, 0, nullptr, 0);
    clear_channels(sampling_of(*core::current_connection()));  // whatever the CNC answered
    return rc;
  });
}

int16_t start_sampling(uint16_t handle, int16_t word, int32_t value, uint16_t* multipliers) {
  return under_request_lock(handle, [&]() -> int16_t {
    sampling_state& s = sampling_of(*core::current_connection());
    if (s.total == 0) return 5;
    uint8_t data[4];
    core::put_field<uint32_t>(data, 0, static_cast<uint32_t>(value));
    const int16_t rc =
        send_one(start_request, false, static_cast<uint16_t>(word), 0, data, sizeof data);
    if (rc != 0) return rc;
    std::fill(std::begin(s.delivered), std::end(s.delivered), 0u);
    for (uint32_t i = 0; i < sampling_channel_count; ++i)
      multipliers[i] = static_cast<uint16_t>(s.channels[i].multiplier);
    return 0;
  });
}

int16_t send_sampling_command(uint16_t handle, uint16_t code) {
  return under_request_lock(handle, [&] { return send_one(code, true, 0, 0, nullptr, 0); });
}

int16_t read_one_shot(uint16_t handle, uint16_t* words) {
  return under_request_lock(handle, [&]() -> int16_t {
    uint8_t data[6];
    core::put_field<uint32_t>(data, 0, one_shot_area);
    core::put_field<uint16_t>(data, 4, core::current_connection()->window_space_code);
    const int16_t rc = send_one(one_shot_request, true, 0, 0, data, sizeof data);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < 8; ++i) words[i] = core::read_window_raw_word(one_shot_area + 2 * i);
    return 0;
  });
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_sampling KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
