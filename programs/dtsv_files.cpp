// Files between the PC and the data server of an option board, through the board's transfer
// channels: cnc_dtsvwrfile fills the two send slots of a channel in turn from an existing PC
// file, cnc_dtsvrdfile empties the channel's ring into a new PC file. The device number picks
// the channel through byte parameters 941 to 948 (channel k serves the device of 941 + k).
//
// No lock and no ownership: the channel's transfer command word is the guard (a positive word
// means busy). The PC sets it back to 0 on every way out after the open, and writes -1 into the
// cancel word on every abandon or time-out. Every wait is bounded by 30 s of the platform clock
// from its own start; for the read, from the last block written to the PC file.
#include <cstdint>
#include <memory>

#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/channel_io.h"
#include "programs/data_server.h"
#include "programs/data_server_block.h"
#include "programs/dtsv.h"

namespace kelvo::programs {
namespace {

namespace ch = ds_channel;

// The board's memory space n (the space code is the board number).
constexpr uint32_t descriptor_pointer = 0x3000;     // u32
constexpr uint32_t channel_table_pointer = 0x3018;  // u32
constexpr uint32_t descriptor_flags = 0x40;         // u16; bit 3: the board serves file transfers
constexpr uint16_t file_transfer_flag = 0x08;
constexpr uint32_t descriptor_ready = 0x42;  // u16, nonzero when ready

// Channel k of the channel table.
constexpr uint16_t channel_count = 8;
constexpr uint32_t board_channel_offset(uint16_t k) { return k == 0 ? 0 : 0x5000 + 0xb000u * k; }

// Devices and the parameters that assign them.
constexpr int16_t first_device = 11, last_device = 17;
constexpr uint16_t device_parameter = 941;

// Channel fields beyond the common layout.
constexpr uint32_t open_mark = 0xeee;  // u16, 1 at the open
constexpr uint32_t name_tail = 0x264;  // u32, 0 at each start

// Transfer command codes and the board's answers (read signed).
constexpr uint16_t open_code = 17, to_server_code = 2, to_host_code = 1;
constexpr int16_t answer_done = -1;
constexpr int16_t first_error = -256;  // this value and below: the board's error
constexpr uint16_t cancel_request = 0xffff;

constexpr uint32_t wait_limit_ms = 30000;
constexpr uint16_t timed_out = 1;
constexpr unsigned busy_polls = 64;  // polls back to back before each poll sleeps 1 ms
constexpr uint32_t resend_pause_ms = 10;

// The time since a wait (re)started, against the 30 s limit.
class wait_timer {
 public:
  void restart() { since_ = platform::tick_ms(); }
  bool over() const { return platform::tick_ms() - since_ > wait_limit_ms; }

 private:
  uint32_t since_ = platform::tick_ms();
};

// Between polls that found nothing new: back to back for a while, then 1 ms sleeps, so that a
// board answering at once costs no sleep and a slow one no busy CPU.
class poll_pause {
 public:
  void operator()() {
    if (polls_ < busy_polls) {
      ++polls_;
      return;
    }
    platform::sleep_ms(1);
  }

 private:
  unsigned polls_ = 0;
};

int16_t error_answer(int16_t word) {
  core::set_detail_number(static_cast<uint16_t>(word));
  return 14;
}

// A channel of the board, with the endings every way out shares.
class board_channel {
 public:
  board_channel(uint16_t space, uint32_t base) : bus_(space, base), space_(space), base_(base) {}
  const channel_bus& bus() const { return bus_; }
  int16_t command() const { return static_cast<int16_t>(bus_.word(ch::command)); }
  void set_command(uint16_t v) const { bus_.set_word(ch::command, v); }
  void set_cancel(uint16_t v) const { bus_.set_word(ch::cancel, v); }

  // The board answered an error value (or a negative word before the transfer): 14 with it.
  int16_t failed(int16_t word) const {
    set_command(0);
    return error_answer(word);
  }
  // A wait ran out: the transfer abandoned, 14 with detail 1.
  int16_t timed_out_answer() const {
    set_cancel(cancel_request);
    set_command(0);
    core::set_detail_number(timed_out);
    return 14;
  }
  // Abandons the transfer after a fault of the PC's side (the detail set by the caller): the
  // file closed, then the board's working state awaited; `answer` once it has left it.
  int16_t abandon(platform::File& file, int16_t answer) const {
    set_cancel(cancel_request);
    file.close();
    wait_timer timer;
    poll_pause pause;
    while (command() > 0) {
      if (timer.over()) return timed_out_answer();
      pause();
    }
    set_command(0);
    return answer;
  }
  int16_t abandon_host_file(platform::File& file, uint16_t detail) const {
    core::set_detail_number(detail);
    return abandon(file, 5);
  }

  // The open handshake: 17 out, the board's -1 awaited. -1 while the channel is busy.
  int16_t open() const {
    int16_t word = command();
    if (word > 0) return -1;
    if (word < 0) return failed(word);
    set_cancel(0);
    bus_.set_word(open_mark, 1);
    set_command(open_code);
    wait_timer timer;
    poll_pause pause;
    for (;;) {
      word = command();
      if (word <= first_error) return failed(word);
      if (word == answer_done) break;
      if (timer.over()) return timed_out_answer();
      pause();
    }
    set_command(0);
    word = command();
    if (word > 0) {
      set_command(0);
      return -1;
    }
    if (word < 0) return failed(word);
    return 0;
  }

  // The last fields of a transfer's start: the name by the data server's text rule (63
  // characters and a NUL, never beyond its field), then the code.
  void start(const char* name, uint16_t code) const {
    store_cnc_text(static_cast<int32_t>(ch::name_size), space_, base_ + ch::name, name);
    bus_.set_long(name_tail, 0);
    set_command(code);
  }

 private:
  channel_bus bus_;
  uint16_t space_;
  uint32_t base_;
};

// The checks before a transfer: 0 with the channel of the device, else 6, 3 or 9.
int16_t find_channel(int16_t device, uint16_t& space, uint32_t& base) {
  core::table_directory_entry area{};
  core::locate_system_area(area);
  if (area.space == core::unknown_area_space && area.address == core::unknown_area_address)
    return 6;
  const auto board =
      static_cast<int16_t>(core::fetch_space_word(area.space, area.address + dtsv_board_word));
  // Only boards 1 to 15 have a slot in the system area; a larger number names no board (and
  // its space code could be one of the interface board's own).
  if (board < 1 || board > static_cast<int16_t>(dtsv_board_limit)) return 6;
  space = static_cast<uint16_t>(board);
  const uint32_t descriptor = core::fetch_space_long(space, descriptor_pointer);
  if ((core::fetch_space_word(space, descriptor + descriptor_flags) & file_transfer_flag) == 0)
    return 6;
  if (core::fetch_space_word(space, descriptor + descriptor_ready) == 0) return 6;
  if (device < first_device || device > last_device) return 3;
  for (uint16_t k = 0; k < channel_count; ++k) {
    uint8_t value = 0;
    if (core::read_param_byte(static_cast<uint16_t>(device_parameter + k), value) != 0) continue;
    if (value >= first_device && value <= last_device && value == device) {
      base = core::fetch_space_long(space, channel_table_pointer) + board_channel_offset(k);
      return 0;
    }
  }
  return 9;
}

// A PC file to the board's disk, 256 bytes a block through the two slots in turn.
int16_t send_file(const board_channel& c, const char* host_path, const char* name) {
  const channel_bus& bus = c.bus();
  c.set_cancel(0);
  bus.set_word(ch::slot0_full, 0);
  bus.set_word(ch::slot1_full, 0);
  c.start(name, to_server_code);
  platform::File file;
  if (!usable_host_path(host_path) || !file.open_for_reading(host_path))
    return c.abandon_host_file(file, host_open_failed);
  uint8_t block[ch::slot_data_size];
  uint64_t offset = 0;
  unsigned slot = 0;
  bool ending = false;
  wait_timer resends;  // from the first end wait: a board that never ends the transfer
  for (;;) {
    const uint32_t full = slot == 0 ? ch::slot0_full : ch::slot1_full;
    const uint32_t at = slot == 0 ? ch::slot0 : ch::slot1;
    {
      wait_timer timer;
      poll_pause pause;
      for (;;) {
        const int16_t word = c.command();
        if (word <= first_error) return c.failed(word);
        if (bus.word(full) == 0) break;
        if (timer.over()) return c.timed_out_answer();
        pause();
      }
    }
    const int64_t n = file.read_up_to(offset, block, sizeof block);
    if (n < 0) return c.abandon_host_file(file, host_read_failed);
    const auto length = static_cast<uint32_t>(n);
    if (length > 0) bus.write(at + 4, block, length);
    bus.set_word(at, static_cast<uint16_t>(length));
    const bool last = length < sizeof block;
    bus.set_word(at + 2, last ? 1 : 0);
    bus.set_word(full, 1);
    offset += length;
    if (!last) {
      slot ^= 1;
      continue;
    }
    if (!ending) {
      ending = true;
      resends.restart();
    }
    {
      wait_timer timer;
      poll_pause pause;
      while (c.command() > 0) {
        if (timer.over()) return c.timed_out_answer();
        pause();
      }
    }
    const int16_t word = c.command();
    if (word <= first_error) return c.failed(word);
    if (word == answer_done) {
      c.set_command(0);
      return 0;
    }
    // 0 or -2 to -255: the board asks for the end again, an empty last block in slot 0.
    if (resends.over()) return c.timed_out_answer();
    platform::sleep_ms(resend_pause_ms);
    slot = 0;
  }
}

// The board's disk file into a new PC file, taking whatever waits in the ring.
int16_t receive_file(const board_channel& c, const char* name, const char* host_path) {
  const channel_bus& bus = c.bus();
  c.set_cancel(0);
  bus.set_word(ch::read_index, 0);
  bus.set_word(ch::write_index, 0);
  c.start(name, to_host_code);
  platform::File file;
  if (!usable_host_path(host_path) || !file.create_new_exclusive(host_path))
    return c.abandon_host_file(file, host_open_failed);
  const auto chunk = std::make_unique<uint8_t[]>(ch::ring_size);
  uint64_t written = 0;
  wait_timer timer;
  poll_pause pause;
  for (;;) {
    const int16_t word = c.command();
    if (word <= first_error) return c.failed(word);
    uint32_t r = bus.word(ch::read_index);
    const uint32_t w = bus.word(ch::write_index);
    // The read index may reach the ring's end (the next take starts at 0); an index beyond it,
    // or a write index at or beyond it, would take bytes from past the ring.
    if (r > ch::ring_size || w >= ch::ring_size) return c.abandon(file, -2);
    if (r == ch::ring_size) r = 0;
    if (r != w) {
      const uint32_t n = ring_span(r, w, ch::ring_size);
      bus.read(ch::ring + r, chunk.get(), n);
      bus.set_word(ch::read_index, static_cast<uint16_t>(r + n));
      if (!file.write_at(written, chunk.get(), n))
        return c.abandon_host_file(file, host_write_failed);
      written += n;
      timer.restart();
      continue;
    }
    if (word == answer_done) {
      file.close();
      c.set_command(0);
      return 0;
    }
    if (timer.over()) return c.timed_out_answer();
    pause();
  }
}

template <class Transfer>
int16_t transfer(uint16_t handle, int16_t device, Transfer&& run) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint16_t space = 0;
  uint32_t base = 0;
  int16_t rc = find_channel(device, space, base);
  if (rc == 0) {
    const board_channel c(space, base);
    rc = c.open();
    if (rc == 0) rc = run(c);
  }
  return core::check_link_after(rc);
}

int16_t write_board_file(uint16_t handle, const char* host_path, const char* name, int16_t device) {
  return transfer(handle, device,
                  [&](const board_channel& c) { return send_file(c, host_path, name); });
}

int16_t read_board_file(uint16_t handle, const char* name, const char* host_path, int16_t device) {
  return transfer(handle, device,
                  [&](const board_channel& c) { return receive_file(c, name, host_path); });
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_dtsv_files KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
