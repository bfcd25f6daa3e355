// The frame of the exported calls: every export but the open and the free of a handle runs
// inside frame(), which checks the handle, sets the error return point, checks the link, traces
// the call, runs the one worker of the call, traces its failure and its output, and records the
// call in the connection. An export is a thin definition:
//
//   extern "C" KV_API int16_t cnc_x(uint16_t h, int16_t a, int32_t* len) {
//     return frame("cnc_x", h, [&] { return x_worker(a, len); }, a, counted(len));
//   }
//
// The call line is formatted from the argument types: numbers (16-bit signed sign-extended,
// 16-bit unsigned, 32-bit) as "%d", pointers as "%08XH", a pointer to a count (counted) as
// "%08XH(%d)" with the value it points to before the worker runs, texts (text) as "%s". What the
// call line shows is taken before the worker (a few loads) and the line is formatted only when
// it is written, so that a call that succeeds below trace level 3 formats nothing.
//
// No exception leaves the frame: a code raised through the return point ends the call untraced
// (raised_error); any other exception (std::bad_alloc above all) makes the call answer -1,
// traced and recorded as any failing call, after the scope guards of the worker have undone
// what it changed.
//
// Every pointer argument is required unless it is wrapped in nullable(): a required pointer that
// is null makes the call answer 2 before the worker runs (a null buffer has no room), traced and
// recorded as any failing call. Numbers are never checked.
#pragma once

#include <cinttypes>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "core/connection.h"
#include "core/current.h"
#include "core/errors.h"
#include "core/handles.h"
#include "core/trace_log.h"

// A pointer in a trace text: at least eight upper-case hexadecimal digits and "H" (a 64-bit
// pointer prints all its digits).
#define KELVO_PTR "%08" PRIXPTR "H"

namespace kelvo::core {

constexpr std::size_t call_line_limit = 319;  // longest call line; a longer one is cut

// printf into a text of at most call_line_limit characters.
std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A call line being built, cut at call_line_limit characters.
class call_line {
 public:
  call_line() { text_[0] = '\0'; }
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void add_text(std::string_view text);
  std::string_view view() const { return {text_, length_}; }

 private:
  char text_[call_line_limit + 1];  // only what length_ covers is ever read
  std::size_t length_ = 0;
};

// Which line an argument is formatted for: the call line before the worker, or the output line
// after it (counts pointed to then show their values after the call).
enum class line_kind { call, out };

// Argument wrappers. A plain pointer prints as "%08XH" (so a count pointer passed as it is shows
// the pointer only).
template <class T>
struct counted_arg {  // "%08XH(%d)"; the count of a null pointer shows as -1
  const T* p;
};
template <class T>
struct value_arg {  // "%d" of the value pointed to, without the pointer (-1 when null)
  const T* p;
};
template <class T>
struct pointer_and_value_arg {  // "%08XH %d": the pointer, then the value as a number of its own
  const T* p;
};
struct text_arg {  // "%s"
  const char* s;
};
// "%s" of a buffer the call fills, which holds no text before it: the lines read at most room()
// bytes of it, the bytes the call writes.
struct room_text_arg {
  const char* s;
  uint32_t (*room)();
};
struct pointer_number_arg {  // "%d" of the pointer's low 32 bits taken signed
  const void* p;
};
template <class T>
struct status_arg {  // a word the call fills: "%08XH" on the call line, "%08XH(%d)" after it
  const T* p;
};
struct spaced_pointer_arg {  // "%08XH" after one blank more than the others (a few call lines)
  const void* p;
};
template <class A>
struct nullable_arg {  // formatted as the argument it wraps; null is allowed
  A inner;
};

template <class T>
concept count_type = std::same_as<T, int16_t> || std::same_as<T, uint16_t> ||
    std::same_as<T, int32_t> || std::same_as<T, uint32_t>;

template <count_type T>
counted_arg<T> counted(const T* p) {
  return {p};
}
template <count_type T>
value_arg<T> value_of(const T* p) {
  return {p};
}
template <count_type T>
pointer_and_value_arg<T> pointer_and_value(const T* p) {
  return {p};
}
inline text_arg text(const char* s) { return {s}; }
inline pointer_number_arg pointer_as_number(const void* p) { return {p}; }
template <count_type T>
status_arg<T> status(const T* p) {
  return {p};
}
inline spaced_pointer_arg spaced_pointer(const void* p) { return {p}; }

// A pointer argument that may be null: nullable(p), nullable(counted(p)), nullable(text(s)).
template <class T>
nullable_arg<const void*> nullable(const T* p) {
  return {p};
}
template <class A>
requires(!std::is_pointer_v<A>) nullable_arg<A> nullable(const A& a) { return {a}; }

namespace frame_detail {

template <count_type T>
int32_t count_value(const T* p) {
  return p == nullptr ? -1 : static_cast<int32_t>(*p);
}
inline uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Numbers: 8- and 16-bit signed sign-extended, unsigned widened, 32-bit as "%d".
template <class T>
concept traced_number = std::integral<T> && !std::same_as<T, bool> && sizeof(T) <= 4;

template <traced_number T>
void put(call_line& line, T value, line_kind) {
  line.add("%" PRId32, static_cast<int32_t>(value));
}
inline void put(call_line& line, const void* p, line_kind) { line.add(KELVO_PTR, address(p)); }
template <class T>
void put(call_line& line, const counted_arg<T>& a, line_kind) {
  line.add(KELVO_PTR "(%" PRId32 ")", address(a.p), count_value(a.p));
}
template <class T>
void put(call_line& line, const value_arg<T>& a, line_kind) {
  line.add("%" PRId32, count_value(a.p));
}
template <class T>
void put(call_line& line, const pointer_and_value_arg<T>& a, line_kind) {
  line.add(KELVO_PTR " %" PRId32, address(a.p), count_value(a.p));
}
inline void put(call_line& line, const text_arg& a, line_kind) {
  line.add("%s", a.s != nullptr ? a.s : "(null)");
}
// The text of at most `room` bytes at s: up to its NUL or the room's end.
inline void put_room_text(call_line& line, const char* s, uint32_t room) {
  if (s == nullptr) return line.add_text("(null)");
  uint32_t n = 0;
  while (n < room && s[n] != '\0') ++n;
  line.add_text(std::string_view(s, n));
}
inline void put(call_line& line, const room_text_arg& a, line_kind) {
  put_room_text(line, a.s, a.room());
}
inline void put(call_line& line, const pointer_number_arg& a, line_kind) {
  line.add("%" PRId32, static_cast<int32_t>(static_cast<uint32_t>(address(a.p))));
}
template <class T>
void put(call_line& line, const status_arg<T>& a, line_kind kind) {
  if (kind == line_kind::out)
    return line.add(KELVO_PTR "(%" PRId32 ")", address(a.p), count_value(a.p));
  line.add(KELVO_PTR, address(a.p));
}
inline void put(call_line& line, const spaced_pointer_arg& a, line_kind) {
  line.add(" " KELVO_PTR, address(a.p));
}

template <class A>
void put(call_line& line, const nullable_arg<A>& a, line_kind kind) {
  put(line, a.inner, kind);
}

// What the call line shows of an argument, taken before the worker runs: numbers and pointers as
// they are, the counts behind counted pointers as read then. A text is kept as its pointer (the
// texts of the calls are inputs that the worker does not change).
struct captured_count {  // "%08XH(%d)"
  const void* p;
  int32_t value;
};
struct captured_pointer_and_value {  // "%08XH %d"
  const void* p;
  int32_t value;
};
struct captured_room_text {  // "%s" within the room taken before the worker
  const char* s;
  uint32_t room;
};
inline void put(call_line& line, const captured_room_text& a, line_kind) {
  put_room_text(line, a.s, a.room);
}
inline void put(call_line& line, const captured_count& a, line_kind) {
  line.add(KELVO_PTR "(%" PRId32 ")", address(a.p), a.value);
}
inline void put(call_line& line, const captured_pointer_and_value& a, line_kind) {
  line.add(KELVO_PTR " %" PRId32, address(a.p), a.value);
}

template <traced_number T>
T capture(T value) {
  return value;
}
inline const void* capture(const void* p) { return p; }
template <class T>
captured_count capture(const counted_arg<T>& a) {
  return {a.p, count_value(a.p)};
}
template <class T>
int32_t capture(const value_arg<T>& a) {
  return count_value(a.p);
}
template <class T>
captured_pointer_and_value capture(const pointer_and_value_arg<T>& a) {
  return {a.p, count_value(a.p)};
}
inline text_arg capture(const text_arg& a) { return a; }
inline pointer_number_arg capture(const pointer_number_arg& a) { return a; }
template <class T>
const void* capture(const status_arg<T>& a) {  // the call line shows the pointer only
  return a.p;
}
inline spaced_pointer_arg capture(const spaced_pointer_arg& a) { return a; }
inline captured_room_text capture(const room_text_arg& a) { return {a.s, a.room()}; }
template <class A>
auto capture(const nullable_arg<A>& a) {
  return capture(a.inner);
}

// A required pointer that is null: the frame answers 2 without running the worker.
template <traced_number T>
bool null_required(T) {
  return false;
}
inline bool null_required(const void* p) { return p == nullptr; }
template <class T>
bool null_required(const counted_arg<T>& a) {
  return a.p == nullptr;
}
template <class T>
bool null_required(const value_arg<T>& a) {
  return a.p == nullptr;
}
template <class T>
bool null_required(const pointer_and_value_arg<T>& a) {
  return a.p == nullptr;
}
inline bool null_required(const text_arg& a) { return a.s == nullptr; }
inline bool null_required(const pointer_number_arg& a) { return a.p == nullptr; }
template <class T>
bool null_required(const status_arg<T>& a) {
  return a.p == nullptr;
}
inline bool null_required(const spaced_pointer_arg& a) { return a.p == nullptr; }
inline bool null_required(const room_text_arg& a) { return a.s == nullptr; }
template <class A>
bool null_required(const nullable_arg<A>&) {
  return false;
}

// The line up to its closing parenthesis, and the whole line.
template <class... Args>
void format_open_call(call_line& line, const char* name, uint16_t handle,
                      [[maybe_unused]] line_kind kind, const Args&... args) {
  line.add("%s(%u", name, static_cast<unsigned>(handle));
  ((line.add_text(" "), put(line, args, kind)), ...);
}
template <class... Args>
void format_call(call_line& line, const char* name, uint16_t handle, line_kind kind,
                 const Args&... args) {
  format_open_call(line, name, handle, kind, args...);
  line.add_text(")");
}

}  // namespace frame_detail

// The output line of a call whose line lacks its closing parenthesis before "(Out)".
struct unclosed_out_line_t {};
inline constexpr unclosed_out_line_t unclosed_out_line{};

// The name of an export for its trace lines and last-call record, the program number that
// the deleting and renaming calls record (0 for every other call) and the form of its output line.
struct call_name {
  const char* name;
  int32_t program_number = 0;
  bool out_closed = true;
  call_name(const char* n) : name(n) {}  // a plain name converts implicitly
  call_name(const char* n, int32_t program) : name(n), program_number(program) {}
  call_name(const char* n, unclosed_out_line_t) : name(n), out_closed(false) {}
};

// The return point of one exported call: made the connection's return point for the call and
// the outer one put back on every way out. The thread's current connection is put back to the
// enclosing call's when the call ran inside another export.
class call_scope {
 public:
  explicit call_scope(connection* c);
  ~call_scope() { restore(); }
  call_scope(const call_scope&) = delete;
  call_scope& operator=(const call_scope&) = delete;
  // The call ended normally: the outer return point is back and the last-call record written.
  void finish(const call_name& call, int16_t result);

 private:
  void restore();
  call_context context_;
  bool restored_ = false;
};

// The link check of the frame (and of the worker checks).
int16_t frame_link_check();

template <class Worker, class... Args>
int16_t frame(call_name call, uint16_t handle, Worker&& worker, const Args&... args) {
  int16_t result = check_handle(handle);
  if (result != 0) return result;  // nothing traced, nothing recorded
  call_scope scope(current_connection());
  const uint16_t level = trace_level();
  const auto shown = std::make_tuple(frame_detail::capture(args)...);
  auto format_call_line = [&](call_line& line) {
    std::apply(
        [&](const auto&... a) {
          frame_detail::format_call(line, call.name, handle, line_kind::call, a...);
        },
        shown);
  };
  call_line line;  // formatted once, when a line needs it
  bool formatted = false;
  try {
    result = frame_link_check();
    if (result != 0) return result;
    if (level >= 3) {
      format_call_line(line);
      formatted = true;
      log_call_line(line.view());
    }
    const bool refused = (frame_detail::null_required(args) || ...);
    result = refused ? int16_t{2} : static_cast<int16_t>(worker());
  } catch (const raised_error& raised) {
    return raised.code;  // untraced and unrecorded; the scope puts the outer return point back
  } catch (...) {
    result = -1;  // the worker's scope guards have run; nothing else leaves the export
  }
  if (result != 0 && level != 0) {
    if (!formatted) format_call_line(line);
    log_error_line(line.view(), result);
  }
  if (level >= 4) {
    call_line out;
    frame_detail::format_open_call(out, call.name, handle, line_kind::out, args...);
    out.add_text(call.out_closed ? ")(Out)" : "(Out)");
    log_call_line(out.view());
  }
  scope.finish(call, result);
  return result;
}

// Entry and exit checks of workers.
int16_t check_call_entry(uint16_t handle);       // handle, link, option gate
int16_t check_handle_and_link(uint16_t handle);  // handle, link
int16_t check_option_flag();                     // 0 when bit 0 of the option byte is set, else 6
int16_t check_link_after(int16_t result);        // the link code when nonzero, else result
int16_t check_link_entry();
int16_t check_link_exit(int16_t result);

}  // namespace kelvo::core
