// Fixture offsets as NC text: the reader of G10 L21 P blocks and the writer of them.
#include "programs/offset_text.h"

#include "core/directory.h"
#include "core/param_cache.h"

namespace kelvo::programs {

int16_t offset_text_refusal() {
  if (core::get_machine_type() == core::two_chars(" T")) return 4;
  if ((core::current_param_locations().byte_9989 & 0x10) == 0) return 6;
  return 0;
}

int16_t parse_offset_text(const char*, int32_t) { return 5; }

int16_t build_offset_text(char*, int32_t* length) {
  *length = 0;
  return -2;
}

}  // namespace kelvo::programs
