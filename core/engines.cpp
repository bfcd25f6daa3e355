#include "core/engines.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "platform/platform.h"

namespace kelvo::core {
namespace {

constexpr int16_t busy_status = 25;
constexpr int16_t no_answer = 13;
constexpr uint32_t raw_poll_ms = 8;

engine_settings settings;

// A wait bounded by the response time-out, restarted by every step of progress.
class wait_bound {
 public:
  wait_bound() : since_(platform::tick_ms()), limit_(settings.response_timeout_ms.load()) {}
  void progress() { since_ = platform::tick_ms(); }
  bool expired() const { return platform::tick_ms() - since_ >= limit_; }

 private:
  uint32_t since_;
  uint32_t limit_;
};

// The response lock for one taking, asked for again (after pause_ms) while the lock module
// refuses it; false once the attempts are spent.
bool take_response_lock(uint32_t pause_ms) {
  const uint32_t attempts = std::max<uint32_t>(settings.lock_attempts.load(), 1);
  for (uint32_t i = 0; i < attempts; ++i) {
    if (take_lock(response_channel) == 0) return true;
    if (pause_ms != 0) platform::sleep_ms(pause_ms);
  }
  return false;
}

// Responses waiting before an exchange posts anything are late answers to an exchange that gave
// up (13): every exchange takes its own responses before the request lock is given back. They
// are dropped so that they are not taken for the answers of this exchange.
void discard_late_responses() {
  ring_position pos;
  if (read_ring_position(ring_id::response, pos) != 0 || pos.pc == pos.cnc) return;
  if (take_lock(response_channel) != 0) return;
  code_lock held(response_channel);
  if (read_ring_position(ring_id::response, pos) == 0 && pos.pc != pos.cnc)
    set_pc_index(ring_id::response, pos.cnc);
}

// How an engine takes a response.
enum class taking : uint8_t {
  plain,        // take_response
  detail,       // take_response_detail
  read,         // status 0 to the reader, others take_response
  read_detail,  // status 0 to the reader, others take_response_detail
  handler,      // every response to the handler
};

struct engine_form {
  taking take;
  bool busy_as_minus1;    // the run_* engines
  bool sleep_every_pass;  // the run_* engines; the send_* engines sleep while a request is out
};

constexpr engine_form run_plain{taking::plain, true, true};
constexpr engine_form run_detail{taking::detail, true, true};
constexpr engine_form run_read{taking::read, true, true};
constexpr engine_form send_detail{taking::detail, false, false};
constexpr engine_form send_read{taking::read_detail, false, false};
constexpr engine_form send_handler{taking::handler, false, false};

// The response at the response ring's PC index, `status` as peeked; the response lock is held.
int16_t take_one(taking how, int16_t status, const response_reader* read,
                 const response_handler* handle) {
  switch (how) {
    case taking::plain:
      return take_response();
    case taking::detail:
      return take_response_detail();
    case taking::read:
    case taking::read_detail:
    case taking::handler: {
      if (how != taking::handler && status != 0) {
        return how == taking::read ? take_response() : take_response_detail();
      }
      uint32_t slot = 0;
      if (current_response_slot(slot) != 0) return -2;
      const uint32_t buffer = slot_buffer(slot);
      const uint16_t length = slot_length(slot);
      const int16_t result =
          how == taking::handler ? (*handle)(status, buffer, length) : (*read)(buffer, length);
      take_response();
      return result;
    }
  }
  return -2;
}

// A response waiting at the response ring's PC index that echoes another code than `code`.
bool foreign_response_waiting(uint16_t code) {
  uint16_t echoed = 0;
  return peek_any_response(echoed) == 0 && echoed != code;
}

// Peeks for the response to `code` (as peek_response). A response to another code in front of
// it is a late answer to an exchange that gave up; it would hold this one up until its own
// time-out, so it is dropped (under the response lock) and the peek goes on.
int16_t peek_own_response(uint16_t code, int16_t* status = nullptr) {
  for (;;) {
    uint16_t echoed = 0;
    int16_t answer = 0;
    const int16_t rc = peek_any_response(echoed, &answer);
    if (rc != 0) return rc;
    if (echoed == code) {
      if (status != nullptr) *status = answer;
      return 0;
    }
    if (take_lock(response_channel) != 0) return -1;
    code_lock held(response_channel);
    if (foreign_response_waiting(code)) take_response();
  }
}

// Called for each request answered with status 0, in the order of the requests.
using answered_hook = function_ref<void()>;

// The core of every engine. `more` tells whether items remain; `build` fills one slot.
int16_t run_engine(uint16_t code, const engine_form& form, function_ref<bool()> more,
                   function_ref<int16_t(uint32_t slot)> build, const response_reader* read,
                   const response_handler* handle, const answered_hook* on_success) {
  ring_position pos;
  if (read_ring_position(ring_id::request, pos) != 0) return -2;
  discard_late_responses();
  uint16_t fill = pos.pc;
  uint32_t filled = 0, posted = 0, answered = 0;
  int16_t error = 0;
  wait_bound bound;
  for (;;) {
    const bool filling = error == 0 && more();
    if (!filling && answered == filled) break;
    bool progress = false;
    if (filling) {
      const int16_t room = ring_has_room(ring_id::request, fill);
      if (room == -2) return -2;
      if (room == 0) {
        const int16_t rc = build(ring_slot_address(ring_id::request, fill));
        if (rc != 0) {
          error = rc;
        } else {
          ++filled;
          fill = next_index(ring_id::request, fill);
        }
        progress = true;
      }
    }
    if (posted < filled && posted == answered) {
      const int16_t rc = post_request();
      if (rc == -2) return -2;
      if (rc == 0) {
        ++posted;
        progress = true;
      }
    }
    if (answered < posted) {
      int16_t status = 0;
      const int16_t seen = peek_own_response(code, &status);
      if (seen == -2) return -2;
      if (seen == 0) {
        if (!take_response_lock(0)) return -1;
        int16_t result;
        {
          code_lock held(response_channel);
          result = take_one(form.take, status, read, handle);
        }
        ++answered;
        progress = true;
        if (result != 0) return form.busy_as_minus1 && result == busy_status ? -1 : result;
        if (on_success != nullptr) (*on_success)();
      }
    }
    const bool outstanding = answered < posted;
    if (progress) {
      bound.progress();
    } else if (bound.expired()) {
      return no_answer;
    }
    // A pass that moved nothing sleeps too, so that waiting for room never spins.
    if (form.sleep_every_pass || outstanding || !progress) platform::sleep_ms(1);
  }
  return error;
}

int16_t run_range(uint16_t code, const engine_form& form, int32_t first, int32_t last,
                  range_builder build, const response_reader* read) {
  int32_t item = first;
  return run_engine(
      code, form, [&] { return item <= last; },
      [&](uint32_t slot) { return build(code, slot, item); }, read, nullptr, nullptr);
}

// The front ends' frame: link checks, and the request lock around one exchange.
template <class Exchange>
int16_t with_request_lock(Exchange exchange) {
  if (const int16_t link = check_link_entry(); link != 0) return link;
  if (take_lock(request_channel) != 0) return -6;
  int16_t result;
  {
    code_lock held(request_channel);
    result = exchange();
  }
  return check_link_exit(result);
}

// One request of `code` through run_requests or run_requests_detail.
template <class Fill>
int16_t send_one(uint16_t code, bool detail, Fill fill) {
  return with_request_lock([&] {
    auto build = [&](uint16_t c, uint32_t slot, int32_t& item) {
      fill(c, slot);
      ++item;
      return int16_t{0};
    };
    return detail ? run_requests_detail(code, 0, 0, build) : run_requests(code, 0, 0, build);
  });
}

// Waits for the response to `code`, polling every pause_ms: 0, 13 (none in time) or -2.
int16_t await_response(uint16_t code, uint32_t pause_ms) {
  wait_bound bound;
  for (;;) {
    const int16_t seen = peek_own_response(code);
    if (seen == 0) return 0;
    if (seen == -2) return -2;
    if (bound.expired()) return no_answer;
    platform::sleep_ms(pause_ms);
  }
}

}  // namespace

engine_settings& engine_config() { return settings; }

void reset_engine_config() {
  const engine_settings defaults;
  settings.response_timeout_ms = defaults.response_timeout_ms.load();
  settings.lock_attempts = defaults.lock_attempts.load();
  settings.ring_room_timeout_ms = defaults.ring_room_timeout_ms.load();
  settings.sample_wait_ms = defaults.sample_wait_ms.load();
}

// ----- engines -----

int16_t run_requests(uint16_t code, int32_t first, int32_t last, range_builder build) {
  return run_range(code, run_plain, first, last, build, nullptr);
}

int16_t run_requests_detail(uint16_t code, int32_t first, int32_t last, range_builder build) {
  return run_range(code, run_detail, first, last, build, nullptr);
}

int16_t run_requests_counted(uint16_t code, uint32_t remaining, count_builder build,
                             uint32_t* done) {
  if (done != nullptr) *done = 0;
  // The items each filled request carries, oldest first; requests are answered in order.
  std::vector<uint32_t> carried;
  size_t next_answered = 0;
  auto fill = [&](uint32_t slot) {
    const uint32_t before = remaining;
    const int16_t rc = build(code, slot, remaining);
    if (rc == 0) carried.push_back(before - remaining);
    return rc;
  };
  auto count_done = [&] {
    const uint32_t items = next_answered < carried.size() ? carried[next_answered] : 0;
    ++next_answered;
    if (done != nullptr) *done += items;
  };
  const answered_hook hook = count_done;
  return run_engine(
      code, run_plain, [&] { return remaining != 0; }, fill, nullptr, nullptr, &hook);
}

int16_t run_read_requests(uint16_t code, int32_t first, int32_t last, range_builder build,
                          response_reader read) {
  return run_range(code, run_read, first, last, build, &read);
}

int16_t send_requests(uint16_t code, int32_t first, int32_t last, range_builder build) {
  return run_range(code, send_detail, first, last, build, nullptr);
}

int16_t send_one_request(uint16_t code, uint16_t argument1, uint16_t argument2, uint16_t argument3,
                         const void* data, uint32_t n) {
  return send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    fill_request_12(slot, c, argument1, argument2, argument3, data, n);
    ++item;
    return 0;
  });
}

int16_t send_read_requests(uint16_t code, int32_t first, int32_t last, range_builder build,
                           response_reader read) {
  return run_range(code, send_read, first, last, build, &read);
}

int16_t send_requests_counted(uint16_t code, uint32_t& remaining, count_builder build,
                              response_handler handle) {
  return run_engine(
      code, send_handler, [&] { return remaining != 0; },
      [&](uint32_t slot) { return build(code, slot, remaining); }, nullptr, &handle, nullptr);
}

// ----- front ends -----

int16_t send_command(uint16_t code, uint16_t argument1, uint16_t argument3, uint16_t argument2,
                     bool with_arguments, bool detail) {
  return send_one(code, detail, [&](uint16_t c, uint32_t slot) {
    fill_request_12(slot, c, argument1, argument2, argument3, nullptr, 0);
    if (!with_arguments) write_window_word(slot, 6);  // code, path and length only
  });
}

int16_t send_axis_values(uint16_t code, int16_t axis, int32_t length, const void* data,
                         bool detail) {
  const uint16_t controlled = get_controlled_axes();
  if (axis != -1 && (axis < 1 || axis > controlled)) return 4;
  if (length < 4 || (axis == -1 && int64_t{length} < 4 * int64_t{controlled})) return 2;
  return send_one(code, detail, [&](uint16_t c, uint32_t slot) {
    std::vector<uint32_t> values(1);
    if (axis == -1) {
      const uint16_t size = descriptor(ring_id::request).buffer_size;
      const uint32_t room = size > sizeof(request_header) ? (size - sizeof(request_header)) / 4 : 0;
      values.assign(std::min<uint32_t>(get_max_axes(), room), 0);
      const size_t given = std::min<size_t>(controlled, values.size());
      if (given != 0) std::memcpy(values.data(), data, given * sizeof(uint32_t));
    } else {
      std::memcpy(values.data(), data, sizeof(uint32_t));
    }
    fill_request_12(slot, c, 0, static_cast<uint16_t>(axis), 0, values.data(),
                    static_cast<uint32_t>(values.size() * sizeof(uint32_t)));
  });
}

int16_t send_long_value(uint16_t code, bool detail, uint32_t value) {
  return send_one(code, detail, [&](uint16_t c, uint32_t slot) {
    fill_request_12(slot, c, 0, 0, 0, &value, sizeof value);
  });
}

int16_t request_bytes_filler::operator()(uint16_t code, uint32_t slot, uint32_t& remaining) const {
  fill_request_12(slot, code, argument1, argument2, argument3, data, n);
  if (remaining != 0) --remaining;
  return 0;
}

// ----- requests built by the caller -----

int16_t post_and_wait(uint16_t code, bool detail) {
  discard_late_responses();
  if (post_request() != 0) return -3;
  return wait_response(code, detail);
}

int16_t wait_response(uint16_t code, bool detail) {
  if (const int16_t rc = await_response(code, 1); rc != 0) return rc;
  if (!take_response_lock(0)) return -1;
  int16_t status;
  {
    code_lock held(response_channel);
    status = detail ? take_response_detail() : take_response();
  }
  return status == busy_status ? -1 : status;
}

int16_t post_raw_request(const void* record, uint32_t length, int16_t* status) {
  if (take_lock(request_channel) != 0) return -1;
  code_lock held(request_channel);
  uint16_t code = 0;
  if (length < sizeof code || length > descriptor(ring_id::request).buffer_size) return 2;
  std::memcpy(&code, record, sizeof code);

  ring_position pos;
  if (read_ring_position(ring_id::request, pos) != 0) return -1;
  if (next_index(ring_id::request, pos.pc) == pos.cnc) return -1;
  discard_late_responses();
  const uint32_t slot = ring_slot_address(ring_id::request, pos.pc);
  write_window_bytes(slot_buffer(slot), length, record);
  write_window_word(slot, static_cast<uint16_t>(length));
  if (post_request() != 0) return -1;

  wait_bound bound;
  for (;;) {
    if (!take_response_lock(raw_poll_ms)) return -1;
    {
      code_lock response(response_channel);
      int16_t answer = 0;
      uint16_t echoed = 0;
      int16_t seen;
      while ((seen = peek_any_response(echoed, &answer)) == 0 && echoed != code) {
        take_response();  // a late answer to another exchange
      }
      if (seen == -2) return -2;
      if (seen == 0) {
        uint32_t at = 0;
        current_response_slot(at);
        const uint32_t buffer = slot_buffer(at);
        const uint16_t detail_length = read_window_word(buffer + 4);
        connection* c = current_connection();
        if (c != nullptr && detail_length >= 2) c->detail_words[0] = read_window_word(buffer + 6);
        if (c != nullptr && detail_length >= 4) c->detail_words[1] = read_window_word(buffer + 8);
        take_response();
        if (status != nullptr) *status = answer;
        return answer;
      }
    }
    if (bound.expired()) return no_answer;
    platform::sleep_ms(raw_poll_ms);
  }
}

int16_t send_plain_command(uint16_t code) {
  uint32_t slot = 0;
  if (current_request_slot(slot) != 0) return -6;
  fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
  discard_late_responses();
  if (post_request() != 0) return -6;
  if (const int16_t rc = await_response(code, raw_poll_ms); rc != 0) return rc;
  if (!take_response_lock(raw_poll_ms)) return -1;
  code_lock held(response_channel);
  return take_response();
}

}  // namespace kelvo::core
