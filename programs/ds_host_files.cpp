// Files between the PC and the data server's disk through transfer channel 1 of the data-server
// block: ds_rdfile empties the ring the data server fills into a new PC file, ds_wrfile fills the
// two send slots in turn from an existing PC file; ds_rdmntinfo reads the header words of any
// channel. All three run in a ds_session (gate, lock 9 of path 1, the claim).
//
// The PC file is the caller's path as given, through the platform File: ds_rdfile creates it
// (an existing file is left untouched and refused), ds_wrfile opens it to read. A transfer that
// fails part-way leaves the part it wrote in the PC file. The loops poll CNC memory back to back
// and give up once the CNC time-out of the engines passes without progress.
#include <algorithm>
#include <cstdint>

#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/channel_io.h"
#include "programs/data_server.h"
#include "programs/data_server_block.h"

namespace kelvo::programs {
namespace {

namespace ch = ds_channel;

constexpr uint32_t chunk_limit = 1024;  // ring bytes moved per read of CNC memory
constexpr uint16_t slot_full = 1;

// Channel 1 of the call's block on the bus.
channel_bus channel_one(const ds_tables& t) { return {t.block.space, t.block.address}; }

// Time since the last progress of a transfer, against the CNC time-out.
class idle_bound {
 public:
  void progress() { since_ = platform::tick_ms(); }
  bool passed() const {
    return platform::tick_ms() - since_ > core::engine_config().response_timeout_ms;
  }

 private:
  uint32_t since_ = platform::tick_ms();
};

int16_t refuse_host_file(uint16_t detail) {
  core::set_detail_number(detail);
  return 5;
}

constexpr uint16_t timed_out = 1;

// The data server's disk file into a new PC file.
int16_t receive_file(ds_tables& t, const char* name, const char* host_path) {
  const channel_bus c = channel_one(t);
  c.set_word(ch::read_index, 0);
  c.set_word(ch::write_index, 0);
  platform::File file;
  if (!usable_host_path(host_path) || !file.create_new_exclusive(host_path))
    return refuse_host_file(host_open_failed);
  store_cnc_text(ch::name_size, t.block.space, t.block.address + ch::name, name);
  write_transfer_command(t, ds_transfer_to_host);
  idle_bound idle;
  uint32_t received = 0;
  uint32_t r = 0;  // the read index is the PC's: kept here, written for the data server
  uint8_t chunk[chunk_limit];
  for (;;) {
    const uint16_t command = c.word(ch::command);
    const uint16_t w = c.word(ch::write_index);
    if (command != ds_result_success && command != ds_transfer_to_host) {
      core::set_detail_number(command);  // the data server's error value; it ended the transfer
      return 14;
    }
    // A write index outside the ring would move bytes from beyond it.
    if (w >= ch::ring_size) {
      cancel_transfer_command(t);
      return -2;
    }
    if (command == ds_result_success && r == w) return received == c.long_at(ch::total) ? 0 : -6;
    if (r != w) {
      idle.progress();
      const uint32_t n = std::min(ring_span(r, w, ch::ring_size), chunk_limit);
      c.read(ch::ring + r, chunk, n);
      if (!file.write_at(received, chunk, n)) {
        cancel_transfer_command(t);
        return refuse_host_file(host_write_failed);
      }
      r += n;
      if (r == ch::ring_size) r = 0;
      received += n;
      c.set_word(ch::read_index, static_cast<uint16_t>(r));
    } else if (idle.passed()) {
      cancel_transfer_command(t);
      core::set_detail_number(timed_out);
      return 14;
    }
  }
}

// A PC file to the data server's disk, 256 bytes a block through the two slots in turn.
int16_t send_file(ds_tables& t, const char* host_path, const char* name) {
  const channel_bus c = channel_one(t);
  c.set_long(ch::slot0_full, 0);  // both full flags
  c.set_word(ch::slot0 + 2, 0);
  c.set_word(ch::slot1 + 2, 0);
  platform::File file;
  if (!usable_host_path(host_path) || !file.open_for_reading(host_path))
    return refuse_host_file(host_open_failed);
  store_cnc_text(ch::name_size, t.block.space, t.block.address + ch::name, name);
  write_transfer_command(t, ds_transfer_to_server);
  idle_bound idle;
  uint8_t block[ch::slot_data_size];
  uint64_t sent = 0;
  for (unsigned slot = 0;; slot ^= 1) {
    const uint32_t full = slot == 0 ? ch::slot0_full : ch::slot1_full;
    const uint32_t at = slot == 0 ? ch::slot0 : ch::slot1;
    for (;;) {
      const uint16_t command = c.word(ch::command);
      if (command != ds_transfer_to_server && command != ds_result_success) {
        core::set_detail_number(command);
        return 14;
      }
      if (c.word(full) == 0) break;
      if (idle.passed()) {
        cancel_transfer_command(t);
        core::set_detail_number(timed_out);
        return 14;
      }
    }
    const int64_t n = file.read_up_to(sent, block, sizeof block);
    if (n < 0) {
      cancel_transfer_command(t);
      return refuse_host_file(host_read_failed);
    }
    if (n > 0) c.write(at + 4, block, static_cast<uint32_t>(n));
    c.set_word(at, static_cast<uint16_t>(n));
    const bool last = n < static_cast<int64_t>(sizeof block);
    if (last) c.set_word(at + 2, 1);
    c.set_word(full, slot_full);
    idle.progress();
    if (last) break;
    sent += static_cast<uint64_t>(n);
  }
  for (;;) {
    const int16_t rc = wait_transfer_result(t, false);
    if (rc != -1) return rc;
    if (idle.passed()) {
      cancel_transfer_command(t);
      core::set_detail_number(timed_out);
      return 14;
    }
    platform::sleep_ms(1);
  }
}

// A transfer on channel 1 in the call's session: 13 while the channel is busy; the channel is
// set back to idle after the transfer, whatever its result.
template <class Transfer>
int16_t transfer(uint16_t handle, Transfer&& run) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t rc = 0;
  {
    ds_session session;
    rc = session.open();
    if (rc == 0) {
      ds_tables& t = session.tables();
      if (read_transfer_command(t) != 0) {
        rc = 13;
      } else {
        rc = run(t);
        write_transfer_command(t, 0);
      }
    }
  }
  return core::check_link_after(rc);
}

int16_t read_file(uint16_t handle, const char* name, const char* host_path) {
  return transfer(handle, [&](ds_tables& t) { return receive_file(t, name, host_path); });
}

int16_t write_file(uint16_t handle, const char* host_path, const char* name) {
  return transfer(handle, [&](ds_tables& t) { return send_file(t, host_path, name); });
}

int16_t read_mount_info(uint16_t handle, int16_t channel, kv_mnt_info* info) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t rc = 0;
  {
    ds_session session;
    rc = session.open();
    if (rc == 0) {
      const ds_tables& t = session.tables();
      const auto count = static_cast<int16_t>(
          core::fetch_space_word(t.board.space, t.board.address + ds_board::channel_count));
      // The channel offsets are known for eight channels; a count above that names no more.
      if (channel < 1 || channel > count || channel > ds_channel_limit) {
        rc = 3;
      } else {
        const uint32_t at = t.block.address + ds_channel_offset(static_cast<uint16_t>(channel));
        const uint16_t space = t.block.space;
        info->word = static_cast<int16_t>(core::fetch_space_word(space, at + ch::mount_word));
        info->total = core::fetch_space_long(space, at + ch::total);
        info->read_index = core::fetch_space_word(space, at + ch::read_index);
        info->write_index = core::fetch_space_word(space, at + ch::write_index);
      }
    }
  }
  return core::check_link_after(rc);
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_ds_host_files KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
