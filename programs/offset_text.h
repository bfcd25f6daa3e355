// Fixture offsets as NC text, both ways: the typed download of type 18 reads G10 L21 P blocks
// and writes the offsets they name; the data upload of type 18 writes one such block per
// fixture offset. The library does both itself; nothing goes through a ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
// 0; 2 for a room below 256; -2 (*length 0) once the text was delivered; -6 (*length 0, the
// counter kept) when an offset cannot be read.
int16_t build_offset_text(char* buffer, int32_t* length);

// The words of both directions, on their own.

// An axis value of an offset line from line[at] on with `places` decimal places (0 to 9): an
// optional "-", integer digits, and after a "." exactly `places` fraction digits (an upper-case
// letter or the line's end stands for a 0 without being taken; further digits are skipped).
// False for a word without a digit, another character among the fraction digits, or a value
// beyond 32 bits; `at` is then left anywhere in the word.
bool read_offset_axis_value(std::string_view line, size_t& at, int16_t places, int32_t& value);
// An axis value as the offset text writes it: "-" when negative, the integer part, and with
// `places` above 0 a "." and exactly that many digits.
std::string format_offset_axis_value(int32_t value, int16_t places);

}  // namespace kelvo::programs
