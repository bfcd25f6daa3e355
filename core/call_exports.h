// Included before a family's calls.def, in a source file that defines KELVO_EXPORTS_HERE_<file>
// as KELVO_PP_PROBE: the rows of that file become its export definitions (core/call_table.h).
// No include guard: a file includes it once for each family table it takes rows from.
#include "core/call_table.h"
#include "kelvo32.h"

#define KELVO_ROW_HERE(file) KELVO_PP_IS_PROBE(KELVO_EXPORTS_HERE_##file)

#define KELVO_CALL(file, name, worker, ...)                                                  \
  KELVO_PP_IF(KELVO_ROW_HERE(file))                                                          \
  (extern "C" KV_API int16_t KV_CALL name(KELVO_ROW_PARAMETERS(__VA_ARGS__)) {               \
    using namespace ::kelvo::core;                                                           \
    return frame(#name, handle,                                                              \
                 [&] { return worker; } KELVO_PP_FOR_EACH(KELVO_COMMA_TRACED, __VA_ARGS__)); \
  })

#define KELVO_CALL_OWN(file, name, worker, ...)                                \
  KELVO_PP_IF(KELVO_ROW_HERE(file))                                            \
  (extern "C" KV_API int16_t KV_CALL name(KELVO_ROW_PARAMETERS(__VA_ARGS__)) { \
    using namespace ::kelvo::core;                                             \
    [[maybe_unused]] const char* const call = #name;                           \
    return worker;                                                             \
  })

#define KELVO_CALL_PLAIN(file, name, worker, first, ...)                                 \
  KELVO_PP_IF(KELVO_ROW_HERE(file))                                                      \
  (extern "C" KV_API int16_t KV_CALL name(                                               \
      KELVO_ARG_PARAMETER first KELVO_PP_FOR_EACH(KELVO_COMMA_PARAMETER, __VA_ARGS__)) { \
    using namespace ::kelvo::core;                                                       \
    return worker;                                                                       \
  })

#define KELVO_CALL_LINE(name, line)
#define KELVO_CALL_OUT_LINE(name, line)
