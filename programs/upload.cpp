// Program upload: cnc_upstart, cnc_upstarto8, cnc_upload, cnc_cupload and cnc_upend.
//
// Two routes. Usually the library decodes the program from the CNC's program memory itself and
// delivers "%", LF and then the decoded text (no request, no lock). A program inside the CNC's
// protected number range while that range is unlocked is sent by the CNC instead: request 640
// asks for it, the CNC puts the text in records on the upload ring (channel 7), and the thread
// that started the upload holds the upload lock until its end.
#include "programs/upload.h"

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/transfer_state.h"
#include "programs/typed_state.h"
#include "programs/upload_ring.h"
#include "programs/wait_bound.h"
#include "state/alarms.h"

namespace kelvo::programs {
namespace {

static_assert(sizeof(kv_upload) == 4 + KV_UPLOAD_TEXT);

using core::upload_channel;

constexpr uint16_t lower_bound_table = 249;
constexpr uint16_t upper_bound_table = 250;
constexpr uint16_t range_switch_param = 9970;  // bit 6: the protected range is in use
constexpr uint16_t protect_value_param = 3220;
constexpr uint16_t unlock_value_param = 3221;
constexpr uint16_t edit_protect_param = 3202;
constexpr uint16_t edit_protect_o8_param = 3204;
constexpr uint16_t alarm_types_1_2 = 0x0006;
constexpr uint32_t program0_number = 10000;
constexpr uint32_t program0_number_o8 = 100000000;
constexpr uint32_t number_limit = 9999;
constexpr uint32_t number_limit_o8 = 99999999;

// The phases of the upload flag on the text the library decodes.
constexpr uint8_t percent_next = 1;
constexpr uint8_t line_feed_next = 2;
constexpr uint8_t text_follows = 3;

enum class route : uint8_t { pc_side = 0, cnc_side = 1, refused = 2 };

bool bit(uint8_t v, int n) { return ((v >> n) & 1) != 0; }

uint8_t param_byte(uint16_t number) {
  uint8_t v = 0;
  return core::read_param_byte(number, v) == 0 ? v : 0;
}

// The i32 a bound table holds; nothing when the table is absent or empty.
bool bound_value(uint16_t table, int32_t& value) {
  core::table_directory_entry e{};
  if (core::get_table_entry(table, e) != 0 || e.size == 0 || e.address == 0) return false;
  value = static_cast<int32_t>(core::read_space_long(e.space, e.address));
  return true;
}

// The CNC's protection settings for program n: which route may read it, or none.
route upload_route_of(int32_t n) {
  int32_t low = 0;
  int32_t high = 0;
  if (bound_value(lower_bound_table, low) && bound_value(upper_bound_table, high) &&
      bit(param_byte(range_switch_param), 6)) {
    uint32_t protect = 0;
    uint32_t unlock = 0;
    if (core::read_param_long(protect_value_param, protect) != 0) protect = 0;
    if (protect != 0 && n >= low && n <= high) {
      if (core::read_param_long(unlock_value_param, unlock) != 0) unlock = 0;
      return unlock == protect ? route::cnc_side : route::refused;
    }
  }
  const uint8_t p3202 = param_byte(edit_protect_param);
  if (bit(p3202, 6)) return route::pc_side;
  if (bit(p3202, 0) && n >= 8000 && n <= 8999) return route::refused;
  if (bit(p3202, 4) && n >= 9000 && n <= 9999) return route::refused;
  if (core::o8_mode() != 0) {
    const uint8_t p3204 = param_byte(edit_protect_o8_param);
    if (bit(p3204, 3) && n >= 80000000 && n <= 89999999) return route::refused;
    if (bit(p3204, 4) && n >= 90000000) return route::refused;
  }
  return route::pc_side;
}

// Asks the CNC to send program n. The upload lock is taken before the request lock: waiting for
// another thread's or process's upload while holding the request lock would stall every
// request of the path, that upload's end among them.
int16_t start_cnc_upload(int32_t n) {
  if (core::take_lock(upload_channel) != 0) return -1;
  upload_lock_guard upload;
  if (core::take_lock(core::request_channel) != 0) return -6;
  core::code_lock request(core::request_channel);

  // Records a CNC left in the ring for a start that gave up are not this upload's text.
  core::reset_ring(core::ring_id::upload);
  uint32_t slot = 0;
  if (core::current_request_slot(slot) != 0) return -2;
  if (core::o8_mode() != 0) {
    const auto number = static_cast<uint32_t>(n);
    core::fill_request_10(slot, upload_request, 0, 0, &number, sizeof number);
  } else {
    const auto number = static_cast<uint16_t>(n);
    core::fill_request_10(slot, upload_request, 0, 0, &number, sizeof number);
  }
  const int16_t status = core::post_and_wait(upload_request, false);
  if (status == 0) upload.keep();
  return status;
}

// One record of the upload ring into the text area, when it fits the room.
int16_t read_upload_record(char* text, uint16_t room, uint16_t& delivered) {
  transfer_state& t = transfers();
  if (t.upload_end_seen != 0) {
    delivered = 0;
    return 0;
  }
  if (core::held_count(upload_channel) == 0) return 1;
  bool closing = false;
  // One byte more than the room: a record that long does not fit and stays in the ring.
  uint32_t length = room + 1u;
  const int16_t rc = core::get_ring_record(
      core::ring_id::upload,
      [&](uint32_t n, uint32_t slot) -> int16_t {
        if (n > room) return 2;
        const uint32_t buffer = core::slot_buffer(slot);
        for (uint32_t i = 0; i < n; ++i)
          text[i] = static_cast<char>(core::read_window_byte(buffer + i));
        closing = n != 0 && text[n - 1] == '%';
        return 0;
      },
      length);
  if (rc != 0) return rc;
  if (closing) t.upload_end_seen = 1;
  delivered = static_cast<uint16_t>(length);
  return 0;
}

// The next piece of the decoded program: "%" and LF first, then the text up to its closing "%";
// nothing after it.
int16_t read_decoded_text(char* text, uint16_t room, uint16_t& delivered) {
  core::connection& c = *core::current_connection();
  transfer_state& t = transfers();
  uint16_t count = 0;
  if (c.upload_active == percent_next) {
    text[count++] = '%';
    c.upload_active = line_feed_next;
  }
  if (count < room && c.upload_active == line_feed_next) {
    text[count++] = '\n';
    c.upload_active = text_follows;
  }
  if (count < room && t.upload_end_seen == 0) {
    int32_t decoded = room - count;
    const int16_t rc = core::read_open_program(text + count, decoded);
    if (rc != 0) return rc;
    // The decoder stops after the closing "%", or earlier at the end of the program's chain.
    if (decoded < room - count || (decoded > 0 && text[count + decoded - 1] == '%'))
      t.upload_end_seen = 1;
    count = static_cast<uint16_t>(count + decoded);
  }
  delivered = count;
  return 0;
}

int16_t finish_cnc_upload() {
  if (core::held_count(upload_channel) == 0) return 1;
  upload_lock_guard upload;
  // The request lock keeps other exchanges of the path off the response ring until the final
  // answer is taken: an exchange drops answers to other codes as late ones. Taken after the
  // upload lock, in the order of the start; when this thread holds it already it stays so.
  core::channel_lock requests(core::request_channel);
  core::set_ring_reset_flag(core::ring_id::upload, 1);
  int16_t rc = wait_upload_ring_closed();
  if (rc == 0) rc = core::wait_response(upload_request, false);
  // A CNC that did not finish may still hold records in the ring; they must not feed the next
  // upload.
  if (rc == 13 || rc == -2) core::reset_ring(core::ring_id::upload);
  return rc;
}

// An upload whose flag a link drop cleared leaves its path behind, and on the route the library
// decodes its program open, which would refuse every later upload: both are forgotten.
void forget_dropped_upload(core::connection& c) {
  transfer_state& t = transfers_of(c);
  if (c.upload_active != 0 || t.upload_path == 0) return;
  if (t.upload_route == static_cast<uint8_t>(route::pc_side)) core::close_program();
  t = transfer_state{t.download_path, 0, t.dnc_path, 0, 0};
}

bool upload_open_here(const core::connection& c) {
  return c.upload_active != 0 && transfers_of(c).upload_path == c.current_path;
}

int16_t start_upload_16(uint16_t handle, int16_t number) {
  if (const int16_t rc = core::refuse_o8_mode(handle); rc != 0) return rc;
  return start_upload(static_cast<uint16_t>(number));
}

int16_t read_upload(kv_upload* buffer, uint16_t* length) {
  return read_upload_data(buffer->data, *length);
}

}  // namespace

// Waits until the CNC has cleared the upload ring's reset flag: 0, or 13 when it has not within
// the CNC time-out.
int16_t wait_upload_ring_closed(uint32_t poll_ms) {
  const uint32_t index_block = core::descriptor(core::ring_id::upload).index_block;
  progress_bound bound;
  while (core::read_window_word(index_block + core::ring_index::reset) != 0) {
    if (!bound.pause([] { return 0u; }, poll_ms)) return 13;
  }
  return 0;
}

int16_t start_upload(int32_t number) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  uint16_t alarms = 0;
  if (const int16_t rc = state::read_alarm_word(alarms); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  core::connection& c = *core::current_connection();
  if (c.upload_active != 0) return -1;
  // An open data upload keeps the upload path (and on its program route runs this upload).
  if (typed_of(c).data_upload != data_upload_idle) return -1;
  if ((alarms & alarm_types_1_2) != 0) return -1;
  forget_dropped_upload(c);

  const route r = upload_route_of(number);
  if (r == route::refused) return 7;
  if (r == route::cnc_side) {
    if (const int16_t rc = start_cnc_upload(number); rc != 0) return rc;
  } else {
    const bool o8 = core::o8_mode() != 0;
    if (number < 0 || static_cast<uint32_t>(number) > (o8 ? number_limit_o8 : number_limit))
      return 5;
    const uint32_t n =
        number == 0 ? (o8 ? program0_number_o8 : program0_number) : static_cast<uint32_t>(number);
    if (core::open_program(n) != 0) return 5;
  }
  transfer_state& t = transfers();
  t.upload_path = c.current_path;
  t.upload_route = static_cast<uint8_t>(r);
  t.upload_end_seen = 0;
  c.upload_active = percent_next;
  return core::check_link_exit(0);
}

int16_t read_upload_data(char* text, uint16_t& length) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const core::connection& c = *core::current_connection();
  if (!upload_open_here(c)) return 1;
  const uint16_t room = length;
  if (room == 0 || room > upload_room_limit) return 2;
  uint16_t delivered = 0;
  const int16_t rc = transfers().upload_route == static_cast<uint8_t>(route::cnc_side)
                         ? read_upload_record(text, room, delivered)
                         : read_decoded_text(text, room, delivered);
  if (rc == 0) length = delivered;
  return core::check_link_exit(rc);
}

int16_t finish_upload() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  core::connection& c = *core::current_connection();
  if (!upload_open_here(c)) return 1;
  transfer_state& t = transfers();
  const int16_t rc = t.upload_route == static_cast<uint8_t>(route::cnc_side)
                         ? finish_cnc_upload()
                         : (core::close_program(), int16_t{0});
  t.upload_path = 0;
  t.upload_route = 0;
  t.upload_end_seen = 0;
  c.upload_active = 0;
  return core::check_link_exit(rc);
}

}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_upload KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
