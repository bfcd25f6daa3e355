// Servo data transfer: a byte stream between the application and the CNC through a 64 KB ring
// of CNC memory per channel (table 317 on channel 0, 470 on channel 1), with a control block
// beside it (318, 471) that holds the read and write offsets, the CNC's state and its end code.
// In the read direction the CNC writes the bytes and the write offset and the library moves the
// read offset; in the write direction the other way round. The start and stop requests go
// through the request ring; the data and the state are read and written in the tables directly.
//
// A ring is empty when its two offsets are equal; the writer keeps one byte free. Offsets are
// 16 bits wide, so every ring access stays inside the ring's 0x10000 bytes.
#include <algorithm>
#include <cstdint>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "diagnosis/servo_transfer_state.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t start_read_request = 646;
constexpr uint16_t start_write_request = 647;
constexpr uint16_t stop_request = 648;

constexpr uint16_t control_tables[2] = {318, 471};
constexpr uint16_t ring_tables[2] = {317, 470};

// Control block fields (u16).
namespace control {
constexpr uint32_t read_offset = 0;
constexpr uint32_t write_offset = 2;
constexpr uint32_t state = 4;
constexpr uint32_t end_code = 6;
}  // namespace control

constexpr uint16_t read_finished = 3;   // the CNC has produced its last byte
constexpr uint16_t write_finished = 4;  // the CNC has taken its last byte

// Status words given to the caller.
constexpr int16_t status_read_more = 1;
constexpr int16_t status_read_done = 3;
constexpr int16_t status_write_more = 2;
constexpr int16_t status_write_done = 4;

constexpr int32_t longest_block = 0xffff;  // the most bytes a two-channel call moves per channel

// Where one channel's control block and ring lie.
struct channel {
  uint16_t control_space = 0;
  uint32_t control = 0;
  uint16_t ring_space = 0;
  uint32_t ring = 0;

  uint16_t word(uint32_t field) const {
    return core::fetch_space_word(control_space, control + field);
  }
  void set_word(uint32_t field, uint16_t v) const {
    core::store_space_word(control_space, control + field, v);
  }
  uint8_t byte_at(uint16_t offset) const {
    return core::fetch_space_byte(ring_space, ring + offset);
  }
  void set_byte_at(uint16_t offset, uint8_t v) const {
    core::store_space_byte(ring_space, ring + offset, v);
  }
};

// -7 when the control table lies beyond the directory, 6 when it or the ring table is absent.
int16_t find_channel(int ch, channel& place) {
  core::table_directory_entry control_entry;
  if (const int16_t rc = core::check_table_entry(control_tables[ch], control_entry); rc != 0)
    return rc;
  core::table_directory_entry ring_entry;
  if (const int16_t rc = core::check_table_entry(ring_tables[ch], ring_entry); rc != 0) return rc;
  place = {control_entry.space, control_entry.address, ring_entry.space, ring_entry.address};
  return 0;
}

// The tables of channel 0, and of channel 1 with `both`.
int16_t find_channels(bool both, channel (&places)[2]) {
  if (const int16_t rc = find_channel(0, places[0]); rc != 0) return rc;
  return both ? find_channel(1, places[1]) : int16_t{0};
}

uint16_t next_offset(uint16_t offset) { return static_cast<uint16_t>(offset + 1); }

// 0: the CNC has finished and the ring is empty; 5: it ended the channel with an end code;
// 13: bytes may still come.
int16_t read_check(const channel& c) {
  if (c.word(control::state) != read_finished) return 13;
  if (c.word(control::end_code) != 0) return 5;
  if (c.word(control::read_offset) != c.word(control::write_offset)) return 13;
  return 0;
}

// 0: the CNC has taken everything; 5: it ended the channel with an end code; -1: it goes on.
int16_t write_check(const channel& c) {
  if (c.word(control::state) != write_finished) return -1;
  if (c.word(control::end_code) != 0) return 5;
  return 0;
}

uint8_t target_of(int ch) {
  const servo_transfer_state& s = servo_transfer();
  return ch == 0 ? s.first_target : s.second_target;
}

// The detail words of a channel the CNC ended: its end code and its target number.
void set_end_details(const channel& c, int ch) {
  core::set_detail_number(c.word(control::end_code));
  core::set_detail_data(target_of(ch));
}

// The library idle again; the CNC's state words cleared on the channels whose tables exist.
void full_reset() {
  channel places[2];
  if (find_channel(0, places[0]) == 0) places[0].set_word(control::state, 0);
  if (find_channel(1, places[1]) == 0) places[1].set_word(control::state, 0);
  servo_transfer() = servo_transfer_state{};
}

// One channel: {code, path, 0} counted, the words 1, target, 1 behind them. Two channels:
// {code, path, 2, 0, first, second} and two zero data bytes, under the request lock.
int16_t send_start(uint16_t code, int16_t first, int16_t second) {
  const auto first_word = static_cast<uint16_t>(first);
  if (second == 0) return core::send_command(code, 1, 1, first_word, false, false);
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const uint8_t zeros[2] = {};
  return core::send_one_request(code, 0, first_word, static_cast<uint16_t>(second), zeros,
                                sizeof zeros);
}

int16_t start(bool reading, int16_t first, int16_t second, bool two_forms) {
  channel places[2];
  if (const int16_t rc = find_channels(two_forms && second != 0, places); rc != 0) return rc;
  if (two_forms && first == second) return 3;
  const int16_t status =
      send_start(reading ? start_read_request : start_write_request, first, second);
  if (status != 0) return status;
  servo_transfer_state& s = servo_transfer();
  (reading ? s.read_active : s.write_active) = 1;
  s.first_target = static_cast<uint8_t>(first);
  s.second_target = static_cast<uint8_t>(second);
  return 0;
}

int16_t read_one(int16_t* status, int32_t* length, uint8_t* data) {
  channel places[2];
  if (const int16_t rc = find_channels(false, places); rc != 0) return rc;
  if (servo_transfer().read_active != 1) return 1;
  if (*length <= 0) return 2;
  const channel& c = places[0];
  const int16_t before = read_check(c);
  if (before == 0) {
    *status = status_read_done;
    *length = 0;
    return 0;
  }
  if (before == 5) return 5;
  uint16_t r = c.word(control::read_offset);
  const uint16_t w = c.word(control::write_offset);
  if (r == w) return 10;
  int32_t copied = 0;
  while (copied < *length && r != w) {
    data[copied++] = c.byte_at(r);
    r = next_offset(r);
  }
  *length = copied;
  c.set_word(control::read_offset, r);
  const int16_t after = read_check(c);
  if (after == 5) return 5;
  *status = after == 0 ? status_read_done : status_read_more;
  return 0;
}

int16_t write_one(int16_t* status, int32_t* length, const uint8_t* data) {
  channel places[2];
  if (const int16_t rc = find_channels(false, places); rc != 0) return rc;
  if (servo_transfer().write_active != 1) return 1;
  if (*length <= 0) return 2;
  const channel& c = places[0];
  const int16_t before = write_check(c);
  if (before == 0) {
    *status = status_write_done;
    *length = 0;
    return 0;
  }
  if (before == 5) return 5;
  const uint16_t r = c.word(control::read_offset);
  uint16_t w = c.word(control::write_offset);
  int32_t stored = 0;
  while (stored < *length && next_offset(w) != r) {
    c.set_byte_at(w, data[stored++]);
    w = next_offset(w);
  }
  if (stored == 0) return 10;
  *length = stored;
  c.set_word(control::write_offset, w);
  const int16_t after = write_check(c);
  if (after == 5) return 5;
  *status = after == 0 ? status_write_done : status_write_more;
  return 0;
}

// The caller's status, length and buffer of one channel of a two-channel call.
template <class Byte>
struct channel_io {
  int16_t* status;
  int32_t* length;
  Byte* data;
};

// The bytes between offsets r and w, at most `wanted`, with at most two block reads.
int32_t copy_blocks(const channel& c, uint16_t r, uint16_t w, int32_t wanted, uint8_t* data) {
  const uint32_t available = w >= r ? uint32_t{w} - r : 0x10000u - r + w;
  const auto n = std::min<uint32_t>(available, static_cast<uint32_t>(wanted));
  const uint32_t first = std::min<uint32_t>(n, 0x10000u - r);
  core::fetch_space_block(c.ring_space, c.ring + r, data, first);
  if (n > first) core::fetch_space_block(c.ring_space, c.ring, data + first, n - first);
  return static_cast<int32_t>(n);
}

// One pass of a two-channel read or write over each channel in use: the checks before and
// after, the status words, and `move`, which moves the bytes between the caller's buffer and
// the ring from offsets r and w and answers how many it moved (0: the ring has no room or no
// data for now).
template <class Byte, class Move>
int16_t transfer_two(bool reading, channel_io<Byte> io0, channel_io<Byte> io1, Move move) {
  const servo_transfer_state& s = servo_transfer();
  if ((reading ? s.read_active : s.write_active) != 1) return 1;
  const bool both = s.second_target != 0;
  channel places[2];
  if (const int16_t rc = find_channels(both, places); rc != 0) return rc;
  const int n = both ? 2 : 1;
  const auto check = reading ? read_check : write_check;
  const int16_t done = reading ? status_read_done : status_write_done;
  const int16_t more = reading ? status_read_more : status_write_more;
  const channel_io<Byte> io[2] = {io0, io1};
  uint16_t r[2] = {};
  uint16_t w[2] = {};
  for (int ch = 0; ch < n; ++ch) {
    r[ch] = places[ch].word(control::read_offset);
    w[ch] = places[ch].word(control::write_offset);
  }
  int16_t result = 0;
  for (int ch = 0; ch < n; ++ch) {
    const channel& c = places[ch];
    const auto& x = io[ch];
    if (x.status == nullptr || x.length == nullptr || x.data == nullptr) return 2;
    if (*x.length < 0 || *x.length > longest_block) return 2;
    const int16_t before = check(c);
    if (before == 5) {
      set_end_details(c, ch);
      return 5;
    }
    if (before == 0) {
      *x.status = done;
      *x.length = 0;
      result = 0;
      continue;
    }
    if (*x.length == 0) {
      *x.status = more;
      result = 0;
      continue;
    }
    const int32_t moved = move(c, r[ch], w[ch], x);
    if (moved == 0) {
      *x.status = more;
      *x.length = 0;
      const bool first_idle = *io[0].status == more && *io[0].length == 0;
      result = (ch == 0 || first_idle) ? int16_t{10} : int16_t{0};
      continue;
    }
    *x.length = moved;
    const int16_t after = check(c);
    if (after == 5) {
      set_end_details(c, ch);
      return 5;
    }
    *x.status = after == 0 ? done : more;
    result = 0;
  }
  return result;
}

int16_t read_two(channel_io<uint8_t> io0, channel_io<uint8_t> io1) {
  return transfer_two(true, io0, io1,
                      [](const channel& c, uint16_t r, uint16_t w, const channel_io<uint8_t>& x) {
                        if (r == w) return int32_t{0};
                        const int32_t copied = copy_blocks(c, r, w, *x.length, x.data);
                        c.set_word(control::read_offset, static_cast<uint16_t>(r + copied));
                        return copied;
                      });
}

int16_t write_two(channel_io<const uint8_t> io0, channel_io<const uint8_t> io1) {
  return transfer_two(
      false, io0, io1,
      [](const channel& c, uint16_t r, uint16_t w, const channel_io<const uint8_t>& x) {
        uint16_t at = w;
        int32_t stored = 0;
        while (stored < *x.length && next_offset(at) != r) {
          c.set_byte_at(at, x.data[stored++]);
          at = next_offset(at);
        }
        if (stored > 0) c.set_word(control::write_offset, at);
        return stored;
      });
}

int16_t end_one(bool reading) {
  channel places[2];
  if (const int16_t rc = find_channels(false, places); rc != 0) return rc;
  servo_transfer_state& s = servo_transfer();
  if ((reading ? s.read_active : s.write_active) != 1) return 1;
  const int16_t check = reading ? read_check(places[0]) : write_check(places[0]);
  if (check != 0 && check != 5) return check;  // the CNC is not done: the transfer stays open
  (reading ? s.read_active : s.write_active) = 0;
  s.first_target = 0;
  s.second_target = 0;
  places[0].set_word(control::state, 0);
  return check;
}

// A channel that the CNC ended with an end code answers 5 (with its detail words) after the
// reset, in both directions: the end of a transfer the CNC broke off is not a whole transfer.
int16_t end_two(bool reading) {
  const servo_transfer_state& s = servo_transfer();
  if ((reading ? s.read_active : s.write_active) != 1) return 1;
  const bool both = s.second_target != 0;
  channel places[2];
  if (const int16_t rc = find_channels(both, places); rc != 0) return rc;
  int16_t check = 0;
  for (int ch = 0; ch < (both ? 2 : 1) && check == 0; ++ch) {
    check = reading ? read_check(places[ch]) : write_check(places[ch]);
    if (check == 5) set_end_details(places[ch], ch);
  }
  if (check != 0 && check != 5) return check;
  full_reset();
  return check;
}

int16_t stop_transfer() {
  channel places[2];
  if (const int16_t rc = find_channels(false, places); rc != 0) return rc;
  const servo_transfer_state& s = servo_transfer();
  const int16_t result = (s.read_active == 0 && s.write_active == 0) ? int16_t{1} : int16_t{0};
  core::send_command(stop_request, 0, 0, 0, false, false);  // the library stops either way
  full_reset();
  return result;
}

template <class Worker>
int16_t framed(uint16_t handle, Worker&& worker) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(worker());
}

int16_t svdt_start_read(uint16_t h, int16_t target) {
  return framed(h, [&] { return start(true, target, 0, false); });
}
int16_t svdt_start_write(uint16_t h, int16_t target) {
  return framed(h, [&] { return start(false, target, 0, false); });
}
int16_t svdt_start_read2(uint16_t h, int16_t first, int16_t second) {
  return framed(h, [&] { return start(true, first, second, true); });
}
int16_t svdt_start_write2(uint16_t h, int16_t first, int16_t second) {
  return framed(h, [&] { return start(false, first, second, true); });
}
int16_t svdt_read_data(uint16_t h, int16_t* status, int32_t* length, void* data) {
  return framed(h, [&] { return read_one(status, length, static_cast<uint8_t*>(data)); });
}
int16_t svdt_write_data(uint16_t h, int16_t* status, int32_t* length, const void* data) {
  return framed(h, [&] { return write_one(status, length, static_cast<const uint8_t*>(data)); });
}
int16_t svdt_read_data2(uint16_t h, int16_t* status1, int32_t* length1, void* data1,
                        int16_t* status2, int32_t* length2, void* data2) {
  return framed(h, [&] {
    return read_two({status1, length1, static_cast<uint8_t*>(data1)},
                    {status2, length2, static_cast<uint8_t*>(data2)});
  });
}
int16_t svdt_write_data2(uint16_t h, int16_t* status1, int32_t* length1, const void* data1,
                         int16_t* status2, int32_t* length2, const void* data2) {
  return framed(h, [&] {
    return write_two({status1, length1, static_cast<const uint8_t*>(data1)},
                     {status2, length2, static_cast<const uint8_t*>(data2)});
  });
}
int16_t svdt_end_read(uint16_t h) {
  return framed(h, [] { return end_one(true); });
}
int16_t svdt_end_write(uint16_t h) {
  return framed(h, [] { return end_one(false); });
}
int16_t svdt_end_read2(uint16_t h) {
  return framed(h, [] { return end_two(true); });
}
int16_t svdt_end_write2(uint16_t h) {
  return framed(h, [] { return end_two(false); });
}
int16_t svdt_stop(uint16_t h) {
  return framed(h, [] { return stop_transfer(); });
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_servo_transfer KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
