// Alarm message texts and the character decoders of the alarm and message readers.
//
// The CNC keeps its alarm texts in stores chosen by the alarm number (offset tables, number
// lists with phrase lists, one text for 3000 to 3200, the spindle stores). CNC texts end at
// '!'; a byte below 0x20 starts a two-byte CNC character code, written out as Shift-JIS. No
// decoder writes more than its maximum, and each stops after text_read_limit bytes of CNC
// memory (a damaged text without its end mark cannot keep a call reading).
//
// Everything works on the current connection's current path.
#pragma once

#include <cstdint>

namespace kelvo::state {

// CNC bytes (or phrase-list words) one text may read at most.
inline constexpr uint32_t text_read_limit = 4096;

struct text_result {
  int16_t result;   // 0, or the code of a failing store (the length is then 0)
  uint16_t length;  // bytes written
};

// The longest alarm text of the connection's alarm record format: 34 for format 2, else 32.
uint32_t alarm_text_max();

// The text of alarm `number` into `out` (at most `max` bytes, no zero byte). `first_word` is the
// spindle mask of the spindle texts. -1 for a number without a store, -7 when a table of the
// 740, 4000 or 4500 store is missing.
text_result read_alarm_text(uint16_t number, uint8_t* out, uint16_t first_word, uint32_t max);
// The 4000 to 4499 store for any number (the texts of alarm type 11).
text_result read_4000_alarm_text(uint16_t number, uint8_t* out, uint32_t max);

// Alarm text bytes at (space, address): the bytes written (no zero byte).
uint32_t decode_alarm_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max);
// The spindle texts: two-byte codes through nc_code_to_sjis.
uint32_t decode_spindle_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max);
// A text with shift codes (1 single-byte, 2 two-byte mode, 'a' for '!'), cut so that it and
// its zero byte fit `max`; the length counts the zero byte. Nothing is written for max 0.
text_result decode_shift_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max);
// An operator message text: as decode_shift_text, with '!' ending only single-byte mode, no
// zero byte, and a two-byte character only when written + 2 stays below max. The bytes written.
uint32_t decode_message_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max);
// The single operator message: as decode_message_text, '!' ending both modes, with its zero
// byte written and counted; false when the text and its zero byte do not fit `max`.
bool read_single_message_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max,
                              uint16_t& length);

// The mask of an axis or spindle number (1 gives bit 0); 0 for 0 and for numbers above 16.
uint16_t axis_mask(uint32_t axis);

}  // namespace kelvo::state
