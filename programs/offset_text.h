// Fixture offsets as NC text, both ways: the typed download of type 18 reads G10 L21 P blocks
// and writes the offsets they name; the data upload of type 18 writes one such block per
// fixture offset. The library does both itself; nothing goes through a ring.
#pragma once

#include <cstdint>

namespace kelvo::programs {

inline constexpr int16_t offset_text_type = 18;

// Whether this CNC takes fixture offsets as text: 0; 4 on a lathe (" T"); 6 without the
// fixture offset option (parameter 9989 bit 4).
int16_t offset_text_refusal();

// One data step of the typed download in the offset-text state: `length` bytes of whole lines.
// Uses and advances the typed state's line state and incremental flag. 0; 2 for a step over
// 32767 bytes; 5 (detail word 1 = 1) for text that does not end a line, an invalid word or
// value, an unknown address or an offset that cannot be written; -6 when an offset cannot be
// read; -2 once the closing "%" was seen.
int16_t parse_offset_text(const char* text, int32_t length);

// One data step of the data upload in the offset-text state: the next offset lines into
// `buffer`, NUL-terminated, as many as fit into *length characters with the NUL; *length
// becomes the characters written (without the NUL). Uses and advances the offset counter.
// 0; 2 for a room below 256; -2 (*length 0) once the text was delivered; -6 when an offset
// cannot be read.
int16_t build_offset_text(char* buffer, int32_t* length);

}  // namespace kelvo::programs
