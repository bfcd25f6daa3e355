// Download, verify and the MDI-program transfer: the start, data and end steps on the current
// path's download ring, and the free-slot count of that ring.
#include "programs/download.h"

#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/download_ring.h"
#include "programs/transfer_state.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

using core::ring_id;

constexpr int16_t busy_status = 25;  // the CNC's "busy", answered as -1
constexpr uint8_t percent_end[] = {'%', '\n', '%'};
constexpr uint8_t blank_end[] = {' ', '\n', '%', ' ', '\n', '%'};

int16_t mapped(int16_t status) { return status == busy_status ? int16_t{-1} : status; }

core::connection& conn() { return *core::current_connection(); }

// The transfer is open on the connection, for the current path.
bool open_here() {
  const core::connection& c = conn();
  return c.download_active != 0 && transfers_of(c).download_path == c.current_path;
}

void close_transfer() {
  core::connection& c = conn();
  c.download_active = 0;
  transfers_of(c).download_path = 0;
  core::give_lock(core::download_channel);
}

// The data step of cnc_download and cnc_verify: tried again while the ring is full, within the
// bound.
int16_t put_waiting(uint16_t code, const char* data, int16_t length) {
  int16_t result = put_download_data(code, data, static_cast<uint16_t>(length));
  if (result != 10) return result;
  progress_bound bound(download_cnc_index());
  while (result == 10) {
    if (!bound.pause(download_cnc_index)) return 13;
    result = put_download_data(code, data, static_cast<uint16_t>(length));
  }
  return result;
}

int16_t start_call(uint16_t code) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  return start_download_transfer(code);
}

int16_t verify_start_call(const char*) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  core::set_detail_number(0);
  return start_download_transfer(verify_request);
}

int16_t data_call(uint16_t code, const char* data, int16_t length, bool retry) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  return retry ? put_waiting(code, data, length)
               : put_download_data(code, data, static_cast<uint16_t>(length));
}

int16_t end_call(uint16_t code, int end_type, const char* text) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  return end_download_transfer(code, end_type, text);
}

// A 5 of verify becomes detail 3 when no other reason is there yet.
int16_t verify_failure(int16_t result) {
  if (result == 5 && conn().detail_words[0] == 0) core::set_detail_number(3);
  return result;
}

int16_t verify_end_call() { return verify_failure(end_call(verify_request, end_percent, nullptr)); }

constexpr int32_t verify_piece = 256;

int16_t verify_pieces(int32_t* length, const char* data) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  const int32_t total = *length;
  if (total <= 0) return 2;
  int32_t taken = 0;
  while (taken < total) {
    const int32_t piece = total - taken < verify_piece ? total - taken : verify_piece;
    const int16_t result =
        put_download_data(verify_request, data + taken, static_cast<uint32_t>(piece));
    if (result == 10) {
      if (taken == 0) return 10;
      *length = taken;
      return 0;
    }
    if (result != 0) return verify_failure(result);
    taken += piece;
  }
  return 0;
}

int16_t count_free_slots(kv_free_slots* record) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::ring_position pos;
  if (core::read_ring_position(ring_id::download, pos) != 0) return core::check_link_exit(-2);
  if (core::read_window_word(pos.index_block + core::ring_index::reset) != 0)
    return core::check_link_exit(-2);
  const uint32_t slots = core::descriptor(ring_id::download).slot_count;
  uint32_t free = 0;
  if (pos.pc == pos.cnc) {
    free = slots - 1;
  } else if (pos.pc < pos.cnc) {
    free = pos.cnc - pos.pc - 1u;
  } else {
    free = slots + pos.cnc - pos.pc - 1u;
  }
  if (free == 0) return core::check_link_exit(10);
  record->free_slots = static_cast<int16_t>(free);
  return core::check_link_exit(0);
}

}  // namespace

int16_t start_download_transfer(uint16_t code) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (conn().download_active != 0) return -1;
  // The request lock is not waited for while this thread holds it, and the download lock is
  // taken before it: a start that waits for another's transfer holds nothing the transfer's
  // owner needs for its own requests.
  if (core::held_count(core::request_channel) != 0) return -6;
  if (core::held_count(core::download_channel) != 0) return -1;
  if (core::take_lock(core::download_channel) != 0) return -1;
  int16_t status = 0;
  {
    core::channel_lock request(core::request_channel);
    if (!request.held()) {
      core::give_lock(core::download_channel);
      return -6;
    }
    status = mapped(core::run_requests(code, 0, 0, [](uint16_t c, uint32_t slot, int32_t& item) {
      write_short_start_request(c, slot);
      ++item;
      return int16_t{0};
    }));
    if (status != 0) {
      core::give_lock(core::download_channel);
    } else {
      transfers().download_path = conn().current_path;
      conn().download_active = 1;
    }
  }
  return core::check_link_exit(status);
}

int16_t put_download_data(uint16_t code, const void* bytes, uint32_t count) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (count == 0 || count > core::descriptor(ring_id::download).buffer_size) return 2;
  if (!open_here()) return 1;
  int16_t early = 0;
  const int16_t seen = core::peek_response(code, &early);
  if (seen == 0) return core::check_link_exit(early == 0 ? int16_t{-2} : mapped(early));
  if (seen == -2) return core::check_link_exit(-2);
  return core::check_link_exit(put_download_record(static_cast<const uint8_t*>(bytes), count));
}

int16_t end_download_transfer(uint16_t code, int end_type, const char* text) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (!open_here()) return 1;
  const uint32_t room = core::descriptor(ring_id::download).buffer_size;
  const uint8_t* end = percent_end;
  uint32_t end_length = sizeof percent_end;
  if (end_type == end_text) {
    const size_t n = text != nullptr ? strnlen(text, room + 1u) : 0;
    if (n > room) return 2;
    if (n != 0) {
      end = reinterpret_cast<const uint8_t*>(text);
      end_length = static_cast<uint32_t>(n);
    } else {
      end = blank_end;
      end_length = sizeof blank_end;
    }
  }

  // The request lock keeps the path's other exchanges off the response ring until the final
  // answer is taken: an exchange drops answers to other codes as late ones. Taken after the
  // download lock, in the start's order; a thread that holds it already keeps it so.
  core::channel_lock requests(core::request_channel);
  int16_t result = close_download_ring(end, end_length, 1);
  // The final answer, taken under the response lock; answers to other codes met on the way
  // are late ones of an exchange that gave up and are dropped.
  if (result == 0) result = core::wait_response(code, false);
  close_transfer();
  return core::check_link_exit(result);
}

}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_download KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
