// The call tables. Every export is one row of its family's table (core/calls.def,
// state/calls.def, ncdata/calls.def), and what is written once per call comes from the rows: the
// export definitions, the export list check, the header signature check, the null-pointer and
// call-line test rows and the check that the fuzz rounds call every export (tests/fuzz/).
//
// A row names the source file that defines the export (its workers are in scope there), the
// export, the worker and the arguments after the handle, each as (kind, type, name):
//
//   KELVO_CALL(paths, cnc_setpath, select_path(path), (number, int16_t, path))
//
// The kinds are those of the frame: number, pointer, counted, value_of, pointer_and_value, text,
// pointer_as_number (a required pointer shown as the "%d" of its low 32 bits), status (a word the
// call fills, shown as its pointer on the call line and with its value on the output line),
// spaced_pointer (a required pointer shown as "%08XH" after two blanks, where a call line quotes
// them), and for a pointer that may be null pointer_or_null, counted_or_null, value_of_or_null,
// pointer_and_value_or_null, text_or_null, status_or_null; program_name_out is a buffer the call
// fills with a program name ("O" and the digits), traced as "%s" of at most the bytes the call
// writes (6, or 9 in 8-digit mode), since it holds no text before the call. The worker is an
// expression over the handle and the argument names; the row's export is
//
//   extern "C" KV_API int16_t KV_CALL cnc_setpath(uint16_t handle, int16_t path) {
//     return frame("cnc_setpath", handle, [&] { return select_path(path); }, path);
//   }
//
// The other row forms:
//   KELVO_CALL_OWN(file, name, worker, arguments...)   the worker runs the frame itself; `call` is
//                                                      the export's name in it
//   KELVO_CALL_PLAIN(file, name, worker, arguments...) no frame and no handle first (the open and
//                                                      the free of a handle)
//   KELVO_CALL_LINE(name, "line")                      the call line the export traces, as its
//                                                      description gives it (tests compare)
//   KELVO_CALL_OUT_LINE(name, "line")                  its output line, where that is not the
//                                                      call line followed by "(Out)"
//
// The file column lets the workers stay in their source file's anonymous namespace, beside the
// exports that call them. A worker that moves to another file takes its rows' file along; a file
// left wrong shows: the worker is not in scope where the row expands (a compile error), or no file
// expands the row (the export is missing, which the export tests and links report).
//
// A source file defines its exports with
//
//   #define KELVO_EXPORTS_HERE_paths KELVO_PP_PROBE
//   #include "core/call_exports.h"
//   #include "core/calls.def"
#pragma once

#include <cstdint>

#include "core/frame.h"

// ---- Preprocessor helpers ----

#define KELVO_PP_CAT(a, b) KELVO_PP_CAT_I(a, b)
#define KELVO_PP_CAT_I(a, b) a##b
#define KELVO_PP_SECOND(a, b, ...) b
#define KELVO_PP_IS_PROBE(...) KELVO_PP_SECOND(__VA_ARGS__, 0, ~)
#define KELVO_PP_PROBE ~, 1
#define KELVO_PP_IF(c) KELVO_PP_CAT(KELVO_PP_IF_, c)
#define KELVO_PP_IF_1(...) __VA_ARGS__
#define KELVO_PP_IF_0(...)

// KELVO_PP_FOR_EACH(m, a, b, c) is m(a) m(b) m(c), for up to 16 arguments.
#define KELVO_PP_FOR_EACH(m, ...) \
  __VA_OPT__(KELVO_PP_CAT(KELVO_PP_FE_, KELVO_PP_COUNT(__VA_ARGS__))(m, __VA_ARGS__))
#define KELVO_PP_COUNT(...) \
  KELVO_PP_COUNT_I(__VA_ARGS__, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define KELVO_PP_COUNT_I(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, n, \
                         ...)                                                                      \
  n
#define KELVO_PP_FE_1(m, a) m(a)
#define KELVO_PP_FE_2(m, a, ...) m(a) KELVO_PP_FE_1(m, __VA_ARGS__)
#define KELVO_PP_FE_3(m, a, ...) m(a) KELVO_PP_FE_2(m, __VA_ARGS__)
#define KELVO_PP_FE_4(m, a, ...) m(a) KELVO_PP_FE_3(m, __VA_ARGS__)
#define KELVO_PP_FE_5(m, a, ...) m(a) KELVO_PP_FE_4(m, __VA_ARGS__)
#define KELVO_PP_FE_6(m, a, ...) m(a) KELVO_PP_FE_5(m, __VA_ARGS__)
#define KELVO_PP_FE_7(m, a, ...) m(a) KELVO_PP_FE_6(m, __VA_ARGS__)
#define KELVO_PP_FE_8(m, a, ...) m(a) KELVO_PP_FE_7(m, __VA_ARGS__)
#define KELVO_PP_FE_9(m, a, ...) m(a) KELVO_PP_FE_8(m, __VA_ARGS__)
#define KELVO_PP_FE_10(m, a, ...) m(a) KELVO_PP_FE_9(m, __VA_ARGS__)
#define KELVO_PP_FE_11(m, a, ...) m(a) KELVO_PP_FE_10(m, __VA_ARGS__)
#define KELVO_PP_FE_12(m, a, ...) m(a) KELVO_PP_FE_11(m, __VA_ARGS__)
#define KELVO_PP_FE_13(m, a, ...) m(a) KELVO_PP_FE_12(m, __VA_ARGS__)
#define KELVO_PP_FE_14(m, a, ...) m(a) KELVO_PP_FE_13(m, __VA_ARGS__)
#define KELVO_PP_FE_15(m, a, ...) m(a) KELVO_PP_FE_14(m, __VA_ARGS__)
#define KELVO_PP_FE_16(m, a, ...) m(a) KELVO_PP_FE_15(m, __VA_ARGS__)

// Pieces of an argument (kind, type, name).
#define KELVO_ARG_KIND(kind, type, name) kind
#define KELVO_ARG_TYPE(kind, type, name) type
#define KELVO_ARG_NAME(kind, type, name) name
#define KELVO_ARG_PARAMETER(kind, type, name) type name
#define KELVO_ARG_TRACED(kind, type, name) ::kelvo::core::kinds::kind(name)
#define KELVO_COMMA_PARAMETER(a) , KELVO_ARG_PARAMETER a
#define KELVO_COMMA_TYPE(a) , KELVO_ARG_TYPE a
#define KELVO_COMMA_TRACED(a) , KELVO_ARG_TRACED a

// The parameter list of a framed row: the handle, then the arguments.
#define KELVO_ROW_PARAMETERS(...) \
  uint16_t handle KELVO_PP_FOR_EACH(KELVO_COMMA_PARAMETER, __VA_ARGS__)

namespace kelvo::core {

// The argument kinds of the rows, as the frame takes them.
// The bytes a program name buffer of the current connection receives: "O", 4 digits and a NUL,
// or 8 digits in 8-digit mode (core/program_memory.cpp).
uint32_t program_name_room();

namespace kinds {
template <frame_detail::traced_number T>
T number(T value) {
  return value;
}
inline const void* pointer(const void* p) { return p; }
using core::counted;
using core::pointer_and_value;
using core::pointer_as_number;
using core::spaced_pointer;
using core::status;
using core::text;
using core::value_of;
inline nullable_arg<const void*> pointer_or_null(const void* p) { return {p}; }
template <count_type T>
nullable_arg<counted_arg<T>> counted_or_null(const T* p) {
  return {{p}};
}
template <count_type T>
nullable_arg<value_arg<T>> value_of_or_null(const T* p) {
  return {{p}};
}
template <count_type T>
nullable_arg<pointer_and_value_arg<T>> pointer_and_value_or_null(const T* p) {
  return {{p}};
}
inline nullable_arg<text_arg> text_or_null(const char* s) { return {{s}}; }
template <count_type T>
nullable_arg<status_arg<T>> status_or_null(const T* p) {
  return {{p}};
}
inline room_text_arg program_name_out(const char* s) { return {s, &program_name_room}; }
}  // namespace kinds

// What a test knows of an argument from its kind.
enum class arg_form : uint8_t {
  number,
  pointer,
  counted,
  value_of,
  pointer_and_value,
  text,
  pointer_as_number
};
struct arg_info {
  arg_form form;
  bool may_be_null;
};
namespace kind_info {
inline constexpr arg_info number{arg_form::number, false};
inline constexpr arg_info pointer{arg_form::pointer, false};
inline constexpr arg_info counted{arg_form::counted, false};
inline constexpr arg_info value_of{arg_form::value_of, false};
inline constexpr arg_info pointer_and_value{arg_form::pointer_and_value, false};
inline constexpr arg_info text{arg_form::text, false};
inline constexpr arg_info pointer_as_number{arg_form::pointer_as_number, false};
inline constexpr arg_info status{arg_form::pointer, false};
inline constexpr arg_info spaced_pointer{arg_form::pointer, false};
inline constexpr arg_info pointer_or_null{arg_form::pointer, true};
inline constexpr arg_info counted_or_null{arg_form::counted, true};
inline constexpr arg_info value_of_or_null{arg_form::value_of, true};
inline constexpr arg_info pointer_and_value_or_null{arg_form::pointer_and_value, true};
inline constexpr arg_info text_or_null{arg_form::text, true};
inline constexpr arg_info status_or_null{arg_form::pointer, true};
inline constexpr arg_info program_name_out{arg_form::text, false};
}  // namespace kind_info

}  // namespace kelvo::core
