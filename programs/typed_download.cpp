// The typed download: the start, data and end steps over the typed state, the program
// housekeeping of cnc_dwnstart3m and cnc_dwnend3m, and the typed download exports.
#include "programs/typed_download.h"

#include <algorithm>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/download.h"
#include "programs/download_ring.h"
#include "programs/offset_text.h"
#include "programs/program_edit.h"
#include "programs/transfer_state.h"
#include "programs/typed_state.h"
#include "programs/wait_bound.h"
#include "state/identity.h"
#include "state/program_state.h"

namespace kelvo::programs {
namespace {

using core::ring_id;

constexpr uint32_t poll_ms = 4;
constexpr int16_t verify_type = -32768;
constexpr int16_t mdi_program_type = -32767;
constexpr uint8_t end_record[] = {'%', '\n', '%'};
constexpr uint16_t status_table = 28;          // byte 0: the CNC's run state
constexpr uint16_t housekeeping_param = 3201;  // bit 2: replace a running program
constexpr uint8_t replace_running_bit = 0x04;

core::connection& conn() { return *core::current_connection(); }

// A typed download is open on the connection, for the current path.
bool open_here() {
  const core::connection& c = conn();
  return typed_of(c).typed != typed_idle && transfers_of(c).download_path == c.current_path;
}

void close_typed() {
  core::connection& c = conn();
  typed_transfer_state& t = typed_of(c);
  t.typed = typed_idle;
  t.line_state = 0;
  transfers_of(c).download_path = 0;
  core::give_lock(core::download_channel);
}

uint16_t request_code_of(int16_t type) {
  if (type == verify_type) return verify_request;
  if (type == mdi_program_type) return mdi_program_request;
  return typed_download_request;
}

// The detail words of the answer waiting at the response ring's PC index, left in the ring.
void keep_waiting_detail() {
  uint32_t slot = 0;
  if (core::current_response_slot(slot) != 0) return;
  const uint32_t buffer = core::slot_buffer(slot);
  const uint16_t length = core::read_window_word(buffer + 4);
  core::connection& c = conn();
  if (length >= 2) c.detail_words[0] = core::read_window_word(buffer + 6);
  if (length >= 4) c.detail_words[1] = core::read_window_word(buffer + 8);
}

// The answer of the CNC to `code` once it has come, taken with its detail words under the
// response lock: its status (25 stays 25); 13 when none comes within the CNC time-out; -2 for
// a damaged response ring. Answers to other codes met on the way are late ones of an exchange
// that gave up and are dropped.
int16_t take_final_answer(uint16_t code) {
  auto no_mark = [] { return 0u; };  // bounded from the wait's start
  progress_bound answer_bound;
  for (;;) {
    uint16_t echoed = 0;
    const int16_t seen = core::peek_any_response(echoed);
    if (seen == -2) return -2;
    if (seen == 0 && echoed == code) break;
    if (seen == 0 && core::take_lock(core::response_channel) == 0) {
      core::code_lock held(core::response_channel);
      core::take_response();
      continue;
    }
    if (!answer_bound.pause(no_mark, poll_ms)) return 13;
  }
  progress_bound lock_bound;
  while (core::take_lock(core::response_channel) != 0) {
    if (!lock_bound.pause(no_mark, poll_ms)) return 13;
  }
  core::code_lock held(core::response_channel);
  return core::take_response_detail();
}

// The typed start; `before` runs once the download lock is held and before the request lock is
// taken (the housekeeping of cnc_dwnstart3m), and its nonzero code ends the start.
template <class Before>
int16_t start_typed(int16_t type, Before&& before) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  typed_transfer_state& t = typed();
  if (t.typed != typed_idle) return -1;
  // The download lock is taken before the request lock, as the other transfers' starts do: a
  // start that waits for another's transfer holds nothing that transfer's owner needs.
  if (core::held_count(core::request_channel) != 0) return -6;
  if (core::held_count(core::download_channel) != 0) return -1;
  const bool offsets = type == offset_text_type;
  if (offsets) {
    if (const int16_t refusal = offset_text_refusal(); refusal != 0) return refusal;
  }
  if (core::take_lock(core::download_channel) != 0) return -1;
  if (const int16_t rc = before(); rc != 0) {
    core::give_lock(core::download_channel);
    return core::check_link_exit(rc);
  }
  const uint16_t code = request_code_of(type);
  if (!offsets) {
    int16_t status = 0;
    {
      core::channel_lock request(core::request_channel);
      if (!request.held()) {
        core::give_lock(core::download_channel);
        return -6;
      }
      status = core::send_requests(code, 0, 0, [type](uint16_t c, uint32_t slot, int32_t& item) {
        if (c == typed_download_request) {
          core::fill_request_12(slot, c, 0, static_cast<uint16_t>(type), 0, nullptr, 0);
        } else {
          write_short_start_request(c, slot);
        }
        ++item;
        return int16_t{0};
      });
    }
    if (status != 0) {
      core::give_lock(core::download_channel);
      return core::check_link_exit(status);
    }
  }
  t.typed = offsets ? typed_offset_text : typed_cnc_side;
  t.typed_code = offsets ? uint16_t{0} : code;
  t.typed_detail = code == typed_download_request && !offsets ? 1 : 0;
  t.line_state = 0;
  t.incremental = 0;
  t.has_kept_program = 0;
  transfers().download_path = conn().current_path;
  return core::check_link_exit(0);
}

// The CNC-side data step: pieces of at most the slot size while the ring takes them.
int16_t put_pieces(int32_t* length, const char* data) {
  const typed_transfer_state& t = typed();
  const uint32_t slot_size = core::descriptor(ring_id::download).buffer_size;
  if (slot_size == 0) return -2;  // a damaged ring takes nothing
  const int64_t total = *length;
  int64_t taken = 0;
  *length = 0;
  while (taken < total) {
    const auto piece = static_cast<uint32_t>(std::min<int64_t>(total - taken, slot_size));
    int16_t early = 0;
    const int16_t seen = core::peek_response(t.typed_code, &early);
    if (seen == -2) return -2;
    if (seen == 0) {
      if (early == 5 && t.typed_detail != 0) keep_waiting_detail();
      return early == 0 ? int16_t{-2} : early;
    }
    const int16_t put = put_download_record(reinterpret_cast<const uint8_t*>(data) + taken, piece);
    if (put == 10) return taken > 0 ? int16_t{0} : int16_t{10};
    if (put != 0) return put;
    taken += piece;
    *length = static_cast<int32_t>(taken);
  }
  return 0;
}

// ----- the exports' workers -----

int16_t start_call(int16_t type) { return start_typed_download(type); }
int16_t start_named(int16_t type, const char*) { return start_typed_download(type); }

// cnc_dwnstart3m: before a type-0 download of program N that the CNC is running, the program is
// deleted first when parameter 3201 bit 2 asks for it and the CNC's state allows it.
int16_t start_replacing(uint16_t handle, int16_t type, int32_t number) {
  const bool keeps = type == 0 && number != -1;
  auto housekeeping = [&]() -> int16_t {
    if (!keeps) return 0;
    uint8_t bits = 0;
    if (core::read_param_byte(housekeeping_param, bits) != 0 || (bits & replace_running_bit) == 0)
      return 0;
    if (core::table_present(status_table) != 0) return 0;  // no state to tell
    const uint8_t status = state::read_status_byte0();
    if (status != 3 && status != 6 && status != 7) return 0;
    kv_program_numbers_o8 numbers{};
    if (state::read_program_numbers_long(handle, &numbers) != 0) return 0;
    if (numbers.running != number) return 0;
    return delete_program(handle, number) != 0 ? int16_t{13} : int16_t{0};
  };
  const int16_t rc = start_typed(type, housekeeping);
  if (rc == 0 && keeps) {
    typed_transfer_state& t = typed();
    t.kept_program = number;
    t.has_kept_program = 1;
  }
  return rc;
}

int16_t data_call(int32_t* length, const char* data) {
  return put_typed_download_data(length, data);
}

int16_t end_call() { return end_typed_download(); }

// cnc_dwnend3m: the typed end, then the kept program selected as main program when asked. A
// refused selection answers its code: the program is registered all the same.
int16_t end_selecting(uint16_t handle, int16_t select) {
  const typed_transfer_state& t = typed();
  const bool kept = open_here() && t.has_kept_program != 0;
  const int32_t program = t.kept_program;
  const int16_t rc = end_typed_download();
  if (rc != 0 || select != 1 || !kept) return rc;
  return select_main_program(handle, program);
}

}  // namespace

int16_t start_typed_download(int16_t type) {
  return start_typed(type, [] { return int16_t{0}; });
}

int16_t put_typed_download_data(int32_t* length, const char* data) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (!open_here()) return 1;
  if (*length <= 0) return 2;
  if (typed().typed == typed_offset_text) {
    return core::check_link_exit(parse_offset_text(data, *length));
  }
  return core::check_link_exit(put_pieces(length, data));
}

int16_t end_typed_download() {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (!open_here()) return 1;
  typed_transfer_state& t = typed();
  int16_t result = 0;
  if (t.typed == typed_cnc_side) {
    // The request lock keeps the path's other exchanges off the response ring until the final
    // answer is taken (they drop answers to other codes as late ones); taken after the
    // download lock, in the start's order.
    core::channel_lock requests(core::request_channel);
    result = close_download_ring(end_record, sizeof end_record, poll_ms);
    if (result == 0) result = take_final_answer(t.typed_code);
  }
  t.has_kept_program = 0;
  close_typed();
  return core::check_link_exit(result);
}

}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_typed_download KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
