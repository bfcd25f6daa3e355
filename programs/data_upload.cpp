// Upload of CNC data as NC text: cnc_upstart3, cnc_upstart4, cnc_upload3, cnc_upload4,
// cnc_upend3 and cnc_upend4.
//
// Three routes, chosen by the start. A program (type 0) while the CNC's state lets the PC read
// program memory (run mode 0 and bit 7 of table 139's first byte) is decoded by the library
// through the program upload's steps and cut at the "%" that closes it. Fixture offsets (type
// 18) are written as text by the library. Every other type, and type 0 otherwise, is sent by the
// CNC: request 651 asks for it, the CNC puts the text in records on the upload ring (channel 7)
// and answers a second time once the PC has reset the ring. The last two routes hold the upload
// lock from the start to the end.
#include <algorithm>
#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/offset_text.h"
#include "programs/program_names.h"
#include "programs/transfer_state.h"
#include "programs/typed_state.h"
#include "programs/upload.h"
#include "programs/upload_ring.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

using core::ring_id;

constexpr uint16_t data_upload_request = 651;
constexpr uint32_t poll_ms = 4;
constexpr uint16_t status_table = 28;          // byte 0: the run mode (0 MDI)
constexpr uint8_t program_memory_open = 0x80;  // table 139 byte 0, with run mode 0
constexpr int16_t program_type = 0;
constexpr uint32_t number_limit = 9999;
constexpr uint32_t number_limit_o8 = 99999999;
// The program route takes the program upload's text in pieces of this size at least.
constexpr uint32_t program_piece = 1024;

// The data upload mark on the program route.
constexpr int8_t held_absent = -5;     // the start found no such program: 5 until the end
constexpr int8_t held_protected = -7;  // the start found it protected: 7 until the end
constexpr int8_t opening_seen = 1;     // the "%" that opens the text was delivered
constexpr int8_t closing_seen = 2;     // and the one that closes it
// On the CNC route: the end of the text (a record ending in "%", or the CNC's final answer).
constexpr int8_t text_ended = 1;

// The two numbers of request 651 after its header.
struct request_numbers {
  int32_t start;
  int32_t end;
};
static_assert(sizeof(request_numbers) == 8);

// Whether the library decodes a program from program memory itself: run mode 0 (status byte 0
// of table 28) and bit 7 of table 139's first byte. A CNC without table 28 sends it.
bool pc_decodes_programs() {
  core::table_directory_entry e{};
  if (core::get_table_entry(status_table, e) != 0 || e.size == 0 || e.address == 0) return false;
  if (core::fetch_space_byte(e.space, e.address) != 0) return false;
  return (core::read_table139_byte(0) & program_memory_open) != 0;
}

// ----- start -----

// The program route: the program upload's start for `number`; its refusal of an absent or a
// protected program is held back for the data and end steps.
int16_t start_program_upload(int32_t number) {
  const uint32_t limit = core::o8_mode() != 0 ? number_limit_o8 : number_limit;
  if (number < 0 || static_cast<uint32_t>(number) > limit) {
    core::set_detail_number(1);
    return 5;
  }
  const int16_t rc = start_upload(number);
  int8_t mark = 0;
  if (rc == 5) {
    mark = held_absent;
  } else if (rc == 7) {
    mark = held_protected;
  } else if (rc != 0) {
    return rc;
  }
  typed_transfer_state& t = typed();
  t.data_upload = data_upload_program;
  t.data_upload_mark = mark;
  return 0;
}

int16_t start_data_upload(uint16_t handle, int16_t type, int32_t start, int32_t end) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  core::connection& c = *core::current_connection();
  typed_transfer_state& t = typed();
  // The program upload's path is shared: neither may start while the other is open.
  if (t.data_upload != data_upload_idle || c.upload_active != 0) return -1;
  if (type == program_type && pc_decodes_programs())
    return core::check_link_after(start_program_upload(start));

  upload_locks locks;
  if (locks.result() != 0) return locks.result();
  if (type == offset_text_type) {
    if (const int16_t rc = offset_text_refusal(); rc != 0) return rc;
    t.offset_counter = 0;
  } else {
    // Records a CNC left in the ring for a transfer that gave up are not this text.
    core::reset_ring(ring_id::upload);
    const request_numbers numbers =
        type == program_type ? request_numbers{start, end} : request_numbers{0, 0};
    const int16_t status = core::send_one_request(
        data_upload_request, 0, static_cast<uint16_t>(type), 0, &numbers, sizeof numbers);
    if (status != 0) return status;
  }
  t.data_upload = type == offset_text_type ? data_upload_offsets : data_upload_cnc;
  t.data_upload_mark = 0;
  transfers().upload_path = c.current_path;
  locks.keep_upload();
  return core::check_link_after(0);
}

int16_t start_named(uint16_t handle, int16_t type, const char* name) {
  const int32_t number = program_name_to_number(name);
  return start_data_upload(handle, type, number, number);
}

// ----- data steps -----

// The program route: the program upload's text up to the "%" that closes it, as much as the
// room takes. Characters already delivered are answered with 0 when a later piece fails; the
// failure comes again with the next step.
int16_t read_program_piece(int32_t* length, char* buffer) {
  typed_transfer_state& t = typed();
  const uint16_t record = core::descriptor(ring_id::upload).buffer_size;
  if (*length <= 0 || *length < record) return 2;
  if (t.data_upload_mark == closing_seen) {
    *length = 0;
    return -2;
  }
  const auto room = static_cast<uint32_t>(*length);
  const uint32_t piece_limit =
      std::min<uint32_t>(std::max<uint32_t>(program_piece, record), upload_room_limit);
  uint32_t count = 0;
  while (count < room) {
    auto n = static_cast<uint16_t>(std::min(room - count, piece_limit));
    const int16_t rc = read_upload_data(buffer + count, n);
    if (rc != 0) {
      if (count == 0) return rc;
      break;
    }
    // Nothing more: the program ended (without its closing "%"), and so does the text.
    if (n == 0) {
      t.data_upload_mark = closing_seen;
      if (count == 0) {
        *length = 0;
        return -2;
      }
      break;
    }
    bool closed = false;
    for (uint32_t i = count; i < count + n; ++i) {
      if (buffer[i] != '%') continue;
      if (t.data_upload_mark == 0) {
        t.data_upload_mark = opening_seen;
      } else {
        t.data_upload_mark = closing_seen;
        n = static_cast<uint16_t>(i + 1 - count);
        closed = true;
        break;
      }
    }
    count += n;
    if (closed) break;
  }
  *length = static_cast<int32_t>(count);
  return 0;
}

// The detail words of the answer waiting at the response ring's PC index, left in the ring.
void keep_waiting_detail() {
  uint32_t slot = 0;
  if (core::current_response_slot(slot) != 0) return;
  const uint32_t buffer = core::slot_buffer(slot);
  const uint16_t detail = core::read_window_word(buffer + 4);
  if (detail >= 2) core::set_detail_number(core::read_window_word(buffer + 6));
  if (detail >= 4) core::set_detail_data(core::read_window_word(buffer + 8));
}

// The CNC route: the ring's records, while the room left takes a whole slot buffer. A record is
// never longer than a slot buffer; one that claims to be is a damaged ring (-2) and never
// reaches past the room.
int16_t read_cnc_records(int32_t* length, char* buffer) {
  typed_transfer_state& t = typed();
  const uint32_t record = core::descriptor(ring_id::upload).buffer_size;
  if (static_cast<uint32_t>(*length) < record) return 2;
  if (record == 0) return -2;
  const auto room = static_cast<uint32_t>(*length);
  *length = 0;
  uint32_t taken = 0;
  while (room - taken >= record) {
    int16_t answer = 0;
    const bool answered = core::peek_response(data_upload_request, &answer) == 0;
    bool closing = false;
    uint32_t n = record + 1;
    const int16_t rc = core::get_ring_record(
        ring_id::upload,
        [&](uint32_t count, uint32_t slot) -> int16_t {
          if (count > record) return -2;
          core::read_window_raw_block(core::current_path_offset() + core::slot_buffer(slot),
                                      buffer + taken, count);
          closing = count != 0 && buffer[taken + count - 1] == '%';
          return 0;
        },
        n);
    if (rc == 10) {
      if (taken > 0) break;
      if (!answered) return 10;
      t.data_upload_mark = text_ended;
      if (answer == 5) keep_waiting_detail();
      return answer == 0 ? int16_t{-2} : answer;
    }
    if (rc != 0) {
      if (taken > 0) break;
      return rc;
    }
    taken += n;
    if (closing) {
      t.data_upload_mark = text_ended;
      break;
    }
    if (n == 0) break;  // an empty record ends the step: a CNC sending nothing cannot hold it
  }
  *length = static_cast<int32_t>(taken);
  return 0;
}

int16_t read_data_upload(uint16_t handle, int32_t* length, char* buffer) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  const core::connection& c = *core::current_connection();
  typed_transfer_state& t = typed();
  if (t.data_upload == data_upload_idle) return 1;
  if (t.data_upload == data_upload_program) {
    if (t.data_upload_mark == held_absent) {
      core::set_detail_number(2);
      return 5;
    }
    if (t.data_upload_mark == held_protected) {
      core::set_detail_number(0);
      return 7;
    }
    return core::check_link_after(read_program_piece(length, buffer));
  }
  if (c.current_path != transfers().upload_path) return 1;
  if (t.data_upload_mark != 0) {
    *length = 0;
    return -2;
  }
  if (*length <= 0) return 2;
  const int16_t rc = t.data_upload == data_upload_offsets ? build_offset_text(buffer, length)
                                                          : read_cnc_records(length, buffer);
  return core::check_link_after(rc);
}

// ----- end -----

// Waits for the answer to request 651, dropping late answers to other requests in front of it,
// and takes it under the response lock: its status (25 stays 25); 13 when none comes within the
// CNC time-out; -1 when the response lock stays refused.
int16_t take_final_answer() {
  progress_bound bound;
  for (;;) {
    uint16_t echoed = 0;
    const int16_t seen = core::peek_any_response(echoed);
    if (seen == -2) return -2;
    if (seen == 0 && echoed == data_upload_request) break;
    if (seen == 0) {
      core::channel_lock response(core::response_channel);
      if (response.held()) {
        uint16_t again = 0;
        if (core::peek_any_response(again) == 0 && again != data_upload_request)
          core::take_response();
        continue;
      }
    }
    if (!bound.pause([] { return 0u; }, poll_ms)) return 13;
  }
  const uint32_t attempts = std::max<uint32_t>(core::engine_config().lock_attempts.load(), 1);
  for (uint32_t i = 0; core::take_lock(core::response_channel) != 0; ++i) {
    if (i + 1 >= attempts) return -1;
    platform::sleep_ms(poll_ms);
  }
  core::code_lock response(core::response_channel);
  return core::take_response_detail();
}

// The CNC route's end: the reset flag set, the CNC's close of the ring awaited, then its final
// answer. A CNC that did not finish may still hold records in the ring; they must not feed the
// next transfer.
int16_t finish_cnc_text() {
  // The request lock keeps other exchanges of the path, which drop answers to other codes as
  // late ones, off the response ring until the final answer is taken. When this thread holds it
  // already it stays so.
  core::channel_lock requests(core::request_channel);
  core::set_ring_reset_flag(ring_id::upload, 1);
  int16_t rc = wait_upload_ring_closed(poll_ms);
  if (rc == 0) rc = take_final_answer();
  if (rc == 13 || rc == -2) core::reset_ring(ring_id::upload);
  return rc;
}

int16_t end_data_upload(uint16_t handle) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  core::connection& c = *core::current_connection();
  typed_transfer_state& t = typed();
  transfer_state& paths = transfers();
  if (t.data_upload == data_upload_idle) return 1;
  if (t.data_upload == data_upload_program) {
    const int8_t mark = t.data_upload_mark;
    // An upload open on another path stays open, and so does this one.
    if (mark >= 0 && c.upload_active != 0 && paths.upload_path != c.current_path) return 1;
    const int16_t rc = finish_upload();
    t.data_upload = data_upload_idle;
    t.data_upload_mark = 0;
    paths.upload_path = 0;
    if (mark == held_absent) {
      core::set_detail_number(2);
      return core::check_link_after(5);
    }
    if (mark == held_protected) {
      core::set_detail_number(0);
      return core::check_link_after(7);
    }
    return core::check_link_after(rc);
  }
  if (c.current_path != paths.upload_path) return 1;
  int16_t rc = 0;
  if (t.data_upload == data_upload_offsets) {
    t.offset_counter = 0;
  } else {
    rc = finish_cnc_text();
  }
  t.data_upload = data_upload_idle;
  t.data_upload_mark = 0;
  paths.upload_path = 0;
  core::give_lock(core::upload_channel);
  return core::check_link_after(rc);
}

}  // namespace
}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_data_upload KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
