// Request engines: a request code and a run of items turned into an exchange on the current
// path's request and response rings. A builder fills request slots, the engine posts them one at
// a time (the CNC sees one request at a time; the builder may fill slots ahead), waits for each
// response under the response lock and answers the first failing status.
//
// The engines run with the request lock (channel code 0x104) held by the caller; the front ends
// (send_command, send_axis_values, send_long_value) and post_raw_request take it themselves.
// Every wait is bounded: a CNC that does not answer (or leaves no room in the request ring)
// within engine_config().response_timeout_ms answers 13. Responses already waiting when an
// exchange starts are late answers to an exchange that gave up, and are dropped; so is a
// response to another request code met while waiting, and the wait goes on within its bound.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelvo::core {

// Bounds of the waits on the CNC, with generous defaults.
struct engine_settings {
  // Milliseconds (platform::tick_ms) without progress after which an exchange answers 13: no
  // response to the request outstanding, or no room in the request ring.
  std::atomic<uint32_t> response_timeout_ms{30000};
  // Attempts to take the response lock before an exchange gives up with -1.
  std::atomic<uint32_t> lock_attempts{100};
  // Milliseconds a PMC ring may stay full while a writer waits for room.
  std::atomic<uint32_t> ring_room_timeout_ms{30000};
  // Milliseconds a sample read polls an empty sample ring before it answers that sampling runs.
  std::atomic<uint32_t> sample_wait_ms{1000};
};
engine_settings& engine_config();
void reset_engine_config();  // the defaults again (tests)

// A non-owning reference to a callable, cheap to pass down the engine's loop. The callable must
// outlive the call it is passed to.
template <class Signature>
class function_ref;
template <class R, class... Args>
class function_ref<R(Args...)> {
 public:
  template <class F,
            class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, function_ref> &&
                                     std::is_invocable_r_v<R, F&, Args...>>>
  function_ref(F&& f) noexcept {  // NOLINT: converts from any callable
    using T = std::remove_reference_t<F>;
    if constexpr (std::is_function_v<T>) {
      target_.function = reinterpret_cast<void (*)()>(&f);
      call_ = [](target t, Args... args) -> R {
        return std::invoke(reinterpret_cast<T*>(t.function), std::forward<Args>(args)...);
      };
    } else {
      target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
      call_ = [](target t, Args... args) -> R {
        return std::invoke(*static_cast<T*>(t.object), std::forward<Args>(args)...);
      };
    }
  }
  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  union target {
    void* object;
    void (*function)();
  };
  target target_;
  R (*call_)(target, Args...);
};

// Builders write one request into the request slot `slot` (path-relative window offset of a
// ring_slot: its buffer and length word, normally with fill_request_12) and answer 0 or an
// error code that ends the filling. A range builder advances `item`; a count builder lowers
// `remaining`.
using range_builder = function_ref<int16_t(uint16_t code, uint32_t slot, int32_t& item)>;
using count_builder = function_ref<int16_t(uint16_t code, uint32_t slot, uint32_t& remaining)>;
// Gets a status-0 response: its buffer (path-relative window offset) and the slot's length
// word (bytes of the response, header included). Its result becomes the status.
using response_reader = function_ref<int16_t(uint32_t buffer, uint16_t length)>;
// Gets every response of send_requests_counted with its status; its result becomes the status.
using response_handler = function_ref<int16_t(int16_t status, uint32_t buffer, uint16_t length)>;

// ----- Engines (the caller holds the request lock) -----
// Each answers the first nonzero status at once (filled requests not yet posted stay unposted),
// else the builder's error once the requests already filled are answered, else 0. -2 when a
// ring is damaged, -1 when the response lock stays refused, 13 when the CNC does not answer.

// Items first..last while the builder keeps item <= last; status 25 answered as -1.
int16_t run_requests(uint16_t code, int32_t first, int32_t last, range_builder build);
// The same, taking failing responses with their detail words.
int16_t run_requests_detail(uint16_t code, int32_t first, int32_t last, range_builder build);
// While the builder leaves `remaining` nonzero; `done` (when given) receives the items carried
// by the requests the CNC answered with status 0 (what the builder took off `remaining` for
// each). Status 25 answered as -1.
int16_t run_requests_counted(uint16_t code, uint32_t remaining, count_builder build,
                             uint32_t* done = nullptr);
// As run_requests; each status-0 response goes to the reader.
int16_t run_read_requests(uint16_t code, int32_t first, int32_t last, range_builder build,
                          response_reader read);
// As run_requests_detail, every status passed on unchanged.
int16_t send_requests(uint16_t code, int32_t first, int32_t last, range_builder build);
// One request {code, path, n, argument 1, argument 2, argument 3} with n data bytes (slot
// length 12 + n), sent as send_requests.
int16_t send_one_request(uint16_t code, uint16_t argument1, uint16_t argument2, uint16_t argument3,
                         const void* data, uint32_t n);
// As send_requests; each status-0 response goes to the reader.
int16_t send_read_requests(uint16_t code, int32_t first, int32_t last, range_builder build,
                           response_reader read);
// While the caller's `remaining` is nonzero; every response goes to the handler (no detail
// words), every status passed on unchanged.
int16_t send_requests_counted(uint16_t code, uint32_t& remaining, count_builder build,
                              response_handler handle);

// The count builder of send_requests_counted for one request {code, path, n, three words} and
// n data bytes (slot length 12 + n, the data clipped to the slot buffer), taking one item off
// `remaining`.
struct request_bytes_filler {
  uint16_t argument1 = 0;
  uint16_t argument2 = 0;
  uint16_t argument3 = 0;
  const void* data = nullptr;
  uint32_t n = 0;
  int16_t operator()(uint16_t code, uint32_t slot, uint32_t& remaining) const;
};

// ----- Front ends: link check at entry and exit, the request lock taken and given here; -6
// when the calling thread already holds it. Run as run_requests (run_requests_detail with the
// detail flag). -----

// One request {code, path, 0, argument 1, argument 2, argument 3}; the slot length is 12 with
// the arguments flag, else 6 (code, path and length only).
int16_t send_command(uint16_t code, uint16_t argument1, uint16_t argument3, uint16_t argument2,
                     bool with_arguments, bool detail);
// Axis values as u32 data, argument 2 the axis: one value for axis 1 to the controlled axes;
// for -1 one slot per axis of the CNC's maximum (at most that many, and at most what a slot
// holds), the caller's values for the controlled axes and 0 after them. 4 for another axis; 2
// when length (bytes) is below 4, or for -1 below 4 x the controlled axes.
int16_t send_axis_values(uint16_t code, int16_t axis, int32_t length, const void* data,
                         bool detail);
// One request with the three arguments 0 and the value as 4 data bytes.
int16_t send_long_value(uint16_t code, bool detail, uint32_t value);

// ----- Requests built by the caller -----

// Posts the request the caller filled into the current request slot (-3 when the ring is full),
// then wait_response. The caller holds the request lock.
int16_t post_and_wait(uint16_t code, bool detail);
// Waits for the response to `code` and takes it under the response lock (with its detail words
// when asked): its status, 25 as -1; 13 when none comes in time.
int16_t wait_response(uint16_t code, bool detail);
// Sends the caller's complete request record (header included) of `length` bytes and waits
// for the response that echoes its first word, polling every 8 ms. Takes the request lock
// itself (-1 when the thread holds it); -1 when the ring is full, 2 when the record is shorter
// than its code or longer than a slot buffer. The response's detail words go to the connection;
// its status is answered unchanged and stored in *status.
int16_t post_raw_request(const void* record, uint32_t length, int16_t* status);
// The header-only request of `code` into the current slot, posted (-6 when the ring is full),
// its response awaited with 8 ms polls and taken; the status unchanged. The caller holds the
// request lock.
int16_t send_plain_command(uint16_t code);

}  // namespace kelvo::core
