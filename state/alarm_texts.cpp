// Alarm message texts by number range, and the decoders of CNC texts.
#include "state/alarm_texts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/connection.h"
#include "core/conversions.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/memory.h"
#include "state/alarm_state.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

using core::table_directory_entry;

constexpr uint8_t text_end = '!';
constexpr uint8_t single_byte_mode = 1;
constexpr uint8_t two_byte_mode = 2;
constexpr uint32_t text_code_type_offset = 0xe5a;  // in the system area
// Value of the system-area type byte that makes decode_alarm_text treat bytes from 0xc0 up as the
// first half of a two-byte code. With another value those bytes are copied as single characters.
constexpr uint8_t row_cell_text_code = 15;

// Segment words of the configuration block: the upper 16 address bits of the texts.
constexpr uint32_t indexed_segment = 0xa0;
// Shared by phrase_text and text_740; the 4000 store has its own phrase segment.
constexpr uint32_t phrase_segment = 0xa2;
constexpr uint32_t segment_4000 = 0xf4;
constexpr uint32_t segment_4500 = 0xf6;

// The bytes of one CNC text, one at a time up to text_read_limit, read from the CNC in aligned
// pieces of up to four bytes (so up to three bytes past the text's end).
class text_reader {
 public:
  text_reader(uint16_t space, uint32_t address) : space_(space), address_(address) {}
  // Hands out the next byte and refills the piece when it is used up. False means text_read_limit
  // bytes have been delivered, which the decoders treat like the end of the text. Both used_ and
  // held_ start at 0, so the first call does the first read.
  bool next(uint8_t& b) {
    if (reads_ >= text_read_limit) return false;
    if (used_ == held_) {
      // The first piece runs only to the next multiple of four, later ones are whole. An address
      // ending in 3 gives pieces of 1, 4, 4 and so on. The second operand shortens the last piece
      // so that no more than text_read_limit bytes are fetched.
      held_ = std::min(4 - address_ % 4, text_read_limit - reads_);
      core::read_space_block(space_, address_, piece_, held_);
      address_ += held_;
      used_ = 0;
    }
    ++reads_;
    b = piece_[used_++];
    return true;
  }

 private:
  uint16_t space_;
  uint32_t address_;  // of the byte after the piece held
  uint32_t reads_ = 0;
  uint8_t piece_[4] = {};
  uint32_t held_ = 0, used_ = 0;
};

// A two-byte code of a message text: CNC codes (below 0x2000) through nc_code_to_jis, then
// every code as JIS to Shift-JIS.
uint16_t message_code_to_sjis(uint16_t code, core::sjis_tables& tables) {
  return core::jis_to_sjis(code < 0x2000 ? core::nc_code_to_jis(code, tables) : code);
}

// Writes the high byte first and does not check the room: the caller must have made sure that two
// bytes are free.
void put_code(uint8_t* out, uint32_t& written, uint16_t code) {
  out[written++] = static_cast<uint8_t>(code >> 8);
  out[written++] = static_cast<uint8_t>(code & 0xff);
}

uint8_t text_code_type() {
  table_directory_entry area{};
  core::locate_system_area(area);
  // Without a known system area the answer is 0, which differs from row_cell_text_code, so texts
  // are then decoded without the row-cell rule.
  if (area.address == core::unknown_area_address) return 0;
  return core::read_space_byte(area.space, area.address + text_code_type_offset);
}

// A text whose first byte is a blank starts one byte later.
uint32_t skip_blank(uint16_t space, uint32_t address) {
  return core::read_space_byte(space, address) == ' ' ? address + 1 : address;
}

// Joins a configuration word and a 16-bit offset: word 0x0012 and offset 0x3456 give 0x00123456.
uint32_t segment_address(uint32_t config_offset, uint16_t offset) {
  return (uint32_t{core::read_config_word(config_offset)} << 16) | offset;
}

// The u16 at byte `offset` of a table, when the table's size covers it.
bool table_word(const table_directory_entry& e, uint32_t offset, uint16_t& word) {
  // The sum is formed in 64 bits so that a large offset cannot wrap and pass the test. A table of
  // 10 bytes covers the word at offset 8 but not one at offset 9. On false, `word` is left as it
  // was.
  if (uint64_t{offset} + 2 > e.size) return false;
  word = core::read_space_word(e.space, e.address + offset);
  return true;
}

// The index of `number` in a table of u16 numbers, or -1. The list is read in aligned runs of
// up to 32 numbers, up to the run that holds it.
int32_t find_number(const table_directory_entry& e, uint16_t number) {
  // An odd last byte is not a number and is ignored.
  const uint32_t total = e.size / 2u;
  uint16_t run[32];
  for (uint32_t k = 0; k < total;) {
    const uint32_t n = std::min<uint32_t>(total - k, std::size(run));
    core::read_space_block(e.space, e.address + 2 * k, run, 2 * n);
    // k advances together with i, so it is the index in the whole table and not in the run. If a
    // number occurs twice, the first entry wins.
    for (uint32_t i = 0; i < n; ++i, ++k)
      if (run[i] == number) return static_cast<int32_t>(k);
  }
  return -1;
}

// A phrase list at (space, address): phrases at (segment << 16) | word, 0 one blank, 0xffff the
// end; the text also ends when the room is used up.
uint32_t decode_phrase_list(uint16_t space, uint32_t address, uint32_t segment_offset,
                            bool skip_first_blank, uint8_t* out, uint32_t max) {
  const uint32_t segment = uint32_t{core::read_config_word(segment_offset)} << 16;
  uint32_t written = 0;
  bool first = true;
  // The limit counts list words here and stops a list that has no 0xffff. Each phrase has a byte
  // limit of its own inside decode_alarm_text.
  for (uint32_t i = 0; i < text_read_limit && written < max; ++i, address += 2) {
    const uint16_t word = core::read_space_word(space, address);
    if (word == 0xffff) break;
    if (word == 0) {
      out[written++] = ' ';
    } else {
      uint32_t phrase = segment | word;
      // Only a blank at the start of the first phrase is dropped. A list that begins with the word
      // 0 still writes its blank, and the phrase after it is no longer the first.
      if (first && skip_first_blank) phrase = skip_blank(space, phrase);
      // The phrase gets just the room that is left, so the phrases together stay within max.
      written += decode_alarm_text(space, phrase, out + written, max - written);
    }
    first = false;
  }
  return written;
}

// The phrase list of entry k of a number list, found through the word at `list` + 2k: its
// upper 16 bits are those of that word's address.
uint32_t phrase_list_address(const table_directory_entry& list, uint32_t k) {
  // With the list at 0x00a10010 and k = 3 the word lies at 0x00a10016. If it holds 0x0200, the
  // phrase list starts at 0x00a10200.
  const uint32_t at = list.address + 2 * k;
  return (at & 0xffff0000u) | core::read_space_word(list.space, at);
}

// Turns the number into an offset table and an index, then follows the offset to the text. A
// number beyond the end of its table gives an empty text with result 0, not an error.
text_result indexed_text(uint16_t n, uint8_t* out, uint32_t max) {
  uint16_t table;
  uint32_t index;
  if (n < 5400) {
    table = 69;
    // Table 69 holds two ranges one behind the other: 0 to 255 at their own index, then 5000
    // onwards from index 256 (5000 - 4744).
    index = n <= 255 ? n : n - 4744u;
  } else if (n < 5500) {
    table = 392, index = n - 5400u;
  } else if (n < 5700) {
    table = 465, index = n - 5500u;
  } else if (n < 5800) {
    table = 360, index = n - 5700u;
  } else {
    // Also takes the numbers from 8000 to 8999 and those above 9511, which read_alarm_text sends
    // here. 8000 has index 2200.
    table = 366, index = n - 5800u;
  }
  const table_directory_entry e = core::table_entry(table);
  uint16_t offset;
  if (!table_word(e, 2 * index, offset)) return {0, 0};
  const uint32_t text = skip_blank(e.space, segment_address(indexed_segment, offset));
  return {0, static_cast<uint16_t>(decode_alarm_text(e.space, text, out, max))};
}

// Tables 72 and 73 run in parallel: the position of the number in 72 is the position of its list
// word in 73. A number that is not listed has an empty text and result 0.
text_result phrase_text(uint16_t n, uint8_t* out, uint32_t max) {
  const int32_t k = find_number(core::table_entry(72), n);
  if (k < 0) return {0, 0};
  const table_directory_entry phrases = core::table_entry(73);
  uint32_t list = phrase_list_address(phrases, static_cast<uint32_t>(k));
  if (n < 900) list += 2;  // the first word belongs to the list only for 900 to 999
  return {0, static_cast<uint16_t>(
                 decode_phrase_list(phrases.space, list, phrase_segment, false, out, max))};
}

text_result text_740(uint16_t n, uint8_t* out, uint32_t max) {
  table_directory_entry e{};
  // 740 and 741 share the text of table 265, and 742 has table 266. The phrase list starts
  // directly at the table's address, so no number is searched.
  if (core::check_table_entry(n == 742 ? 266 : 265, e) != 0) return {-7, 0};
  return {0, static_cast<uint16_t>(
                 decode_phrase_list(e.space, e.address, phrase_segment, true, out, max))};
}

text_result text_3000(uint8_t* out, uint32_t max) {
  table_directory_entry e = core::table_entry(88);
  // An end mark as the very first byte means table 88 has no text, and table 71 supplies it
  // instead. The number plays no part, so the whole range shows the same text.
  if (core::read_space_byte(e.space, e.address) == text_end) e = core::table_entry(71);
  const uint32_t text = skip_blank(e.space, e.address);
  return {0, static_cast<uint16_t>(decode_alarm_text(e.space, text, out, max))};
}

text_result text_4500(uint16_t n, uint8_t* out, uint32_t max) {
  table_directory_entry e{};
  if (core::check_table_entry(259, e) != 0) return {-7, 0};
  uint16_t offset;
  // One u16 offset per number from 4500 on: 4503 reads the word at byte 6. Numbers past the
  // table's size get an empty text.
  if (!table_word(e, 2u * (n - 4500u), offset)) return {0, 0};
  const uint32_t text = skip_blank(e.space, segment_address(segment_4500, offset));
  return {0, static_cast<uint16_t>(decode_alarm_text(e.space, text, out, max))};
}

// The spindle texts: the spindle's name, then the text of its code, or the generic text with
// "(AL-code)" behind it, cut where the room ends.
text_result spindle_text(uint16_t n, uint8_t* out, uint16_t mask, uint32_t max) {
  uint32_t index, code;
  if (n < 9000) {
    // Below 9000 the number itself carries the spindle and a two-digit code: 7234 is name 2, code
    // 34. The caller must keep 7000 to 7099 out, because index 0 would lie before the first name.
    index = (n - 7000u) / 100;
    code = (n - 7000u) % 100;
  } else {
    // From 9000 on the number holds just the code, so the spindle comes from the mask: its lowest
    // set bit among bits 0 to 3. Number 9044 with mask 0x0006 gives code 44 and name 2. With none
    // of the four bits set, name 5 is used.
    code = (n - 9000u) % 256;
    index = 5;
    for (uint32_t bit = 0; bit < 4; ++bit) {
      if ((mask >> bit) & 1) {
        index = bit + 1;
        break;
      }
    }
  }
  table_directory_entry codes{};
  if (core::get_table_entry(364, codes) != 0) return {-1, 0};
  int32_t hit = -1;
  bool generic = false;
  uint8_t run[64];  // the codes in aligned runs, up to the run that decides
  // Finds the position of the code in table 364. The entry 0xff ends the search and selects the
  // generic text. If the table runs out with neither found, the text stays empty and the result is
  // 0.
  for (uint32_t k = 0; k < codes.size && hit < 0 && !generic;) {
    const uint32_t n = std::min<uint32_t>(codes.size - k, sizeof run);
    core::read_space_block(codes.space, codes.address + k, run, n);
    for (uint32_t i = 0; i < n && hit < 0 && !generic; ++i, ++k) {
      if (run[i] == code) hit = static_cast<int32_t>(k);
      if (run[i] == 0xff) generic = true;
    }
  }
  if (hit < 0 && !generic) return {0, 0};

  const uint32_t segment = uint32_t{core::read_config_word(indexed_segment)} << 16;
  // These offsets are signed, unlike those of the other stores, so a text may lie below the
  // segment start: segment 0x00120000 with word 0xfff0 (-16) gives 0x0011fff0. Joining the halves
  // with an OR would give a different address.
  auto signed_offset = [&](const table_directory_entry& e, uint32_t at) {
    const auto word = static_cast<int16_t>(core::read_space_word(e.space, e.address + at));
    return static_cast<uint32_t>(static_cast<int64_t>(segment) + word);
  };
  table_directory_entry names{};
  if (core::get_table_entry(361, names) != 0) return {-1, 0};
  // The index counts from 1, the table from 0. The leading blank is dropped from the name but not
  // from the text behind it.
  const uint32_t name = skip_blank(names.space, signed_offset(names, 2 * (index - 1)));
  uint32_t written = decode_spindle_text(names.space, name, out, max);

  if (hit >= 0) {
    table_directory_entry texts{};
    if (core::get_table_entry(362, texts) != 0) return {-1, 0};
    // Table 362 is parallel to the code table: the position of the code there selects the offset
    // here.
    const uint32_t text = signed_offset(texts, 2 * static_cast<uint32_t>(hit));
    written += decode_spindle_text(texts.space, text, out + written, max - written);
    return {0, static_cast<uint16_t>(written)};
  }
  table_directory_entry common{};
  if (core::get_table_entry(365, common) != 0) return {-1, 0};
  // The generic text starts at the table's address itself, without an offset table. The code is
  // then added as digits, since this text does not depend on it.
  written += decode_spindle_text(common.space, common.address, out + written, max - written);
  char suffix[16];
  // At least two digits: code 7 gives "(AL-07)" and code 123 gives "(AL-123)". A code is at most
  // 255, so the suffix always fits its buffer.
  const int n_suffix = std::snprintf(suffix, sizeof suffix, code >= 100 ? "(AL-%03u)" : "(AL-%02u)",
                                     static_cast<unsigned>(code));
  for (int i = 0; i < n_suffix && written < max; ++i)
    out[written++] = static_cast<uint8_t>(suffix[i]);
  return {0, static_cast<uint16_t>(written)};
}

}  // namespace

uint32_t alarm_text_max() {
  const core::connection* c = core::current_connection();
  // Without a current connection the shorter length applies.
  return c != nullptr && alarms_of(*c).record_format == 2 ? 34 : 32;
}

// Chooses the store by testing upper bounds in rising order, so each line covers only what the
// lines above left over. Changing the order changes the ranges. For example, 740 to 742 are cut
// out of the phrase range 300 to 999 because their test stands between its two halves.
text_result read_alarm_text(uint16_t n, uint8_t* out, uint16_t first_word, uint32_t max) {
  if (n <= 255) return indexed_text(n, out, max);
  if (n <= 299) return {-1, 0};
  if (n <= 739) return phrase_text(n, out, max);
  if (n <= 742) return text_740(n, out, max);
  if (n <= 999) return phrase_text(n, out, max);
  if (n <= 2999) return {-1, 0};
  if (n <= 3200) return text_3000(out, max);
  if (n <= 3999) return {-1, 0};
  if (n <= 4499) return read_4000_alarm_text(n, out, max);
  if (n <= 4999) return text_4500(n, out, max);
  if (n <= 6200) return indexed_text(n, out, max);
  if (n <= 7099) return {-1, 0};
  // The mask has no effect for these numbers, which name their spindle themselves; it matters from
  // 9000 on.
  if (n <= 7999) return spindle_text(n, out, first_word, max);
  if (n <= 8999) return indexed_text(n, out, max);
  if (n <= 9511) return spindle_text(n, out, first_word, max);
  return indexed_text(n, out, max);
}

// Works like phrase_text with tables 246 and 247, but reports a missing table as -7 and drops the
// leading blank of the first phrase. The number is searched and not used as an index, so it need
// not lie between 4000 and 4499.
text_result read_4000_alarm_text(uint16_t n, uint8_t* out, uint32_t max) {
  table_directory_entry numbers{};
  if (core::check_table_entry(246, numbers) != 0) return {-7, 0};
  const int32_t k = find_number(numbers, n);
  if (k < 0) return {0, 0};
  table_directory_entry phrases{};
  if (core::check_table_entry(247, phrases) != 0) return {-7, 0};
  const uint32_t list = phrase_list_address(phrases, static_cast<uint32_t>(k));
  return {0, static_cast<uint16_t>(
                 decode_phrase_list(phrases.space, list, segment_4000, true, out, max))};
}

uint32_t decode_alarm_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max) {
  const bool row_cell = text_code_type() == row_cell_text_code;
  text_reader in(space, address);
  core::sjis_tables tables;
  uint32_t written = 0;
  uint8_t b = 0, b2 = 0;
  // The room is tested before the next byte is fetched, so a full buffer ends the loop without
  // another read.
  while (written < max && in.next(b) && b != text_end) {
    if (row_cell && b >= 0xc0) {
      // A character that does not fit whole, or whose second byte lies past the read limit, is
      // dropped, so no half character ends the text.
      if (max - written < 2 || !in.next(b2)) break;
      // The low 14 bits are the code, written as its hundreds and its remainder, each plus 0xa0.
      // Bytes 0xc4 0xd2 give 0x04d2 = 1234, so 0xac and 0xc2 are written.
      const uint32_t code = ((uint32_t{b} << 8) | b2) & 0x3fff;
      out[written++] = static_cast<uint8_t>(code / 100 + 0xa0);
      out[written++] = static_cast<uint8_t>(code % 100 + 0xa0);
    } else if (b >= 0x20) {
      out[written++] = b;
    } else {
      if (max - written < 2 || !in.next(b2)) break;
      // The first byte is below 0x20, so the code is below 0x2000 and is a CNC code, never plain
      // JIS.
      const auto code = static_cast<uint16_t>((b << 8) | b2);
      put_code(out, written, core::jis_to_sjis(core::nc_code_to_jis(code, tables)));
    }
  }
  return written;
}

// Same loop as decode_alarm_text without the row-cell codes: bytes from 0x20 up are copied
// whatever the text code type is.
uint32_t decode_spindle_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max) {
  text_reader in(space, address);
  core::sjis_tables tables;
  uint32_t written = 0;
  uint8_t b = 0, b2 = 0;
  while (written < max && in.next(b) && b != text_end) {
    if (b >= 0x20) {
      out[written++] = b;
    } else {
      if (max - written < 2 || !in.next(b2)) break;
      put_code(out, written, core::nc_code_to_sjis(static_cast<uint16_t>((b << 8) | b2), tables));
    }
  }
  return written;
}

text_result decode_shift_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max) {
  if (max == 0) return {0, 0};
  const uint32_t room = max - 1;  // the zero byte is always written
  text_reader in(space, address);
  core::sjis_tables tables;
  bool two_byte = false;
  uint32_t written = 0;
  uint8_t b = 0, b2 = 0;
  // The loop does not test the room, since mode bytes write nothing; the test comes with each
  // character. An end mark in second place of a two-byte character is fetched as b2 and does not
  // end the text.
  while (in.next(b) && b != text_end) {
    if (b == single_byte_mode) {
      two_byte = false;
    } else if (b == two_byte_mode && !two_byte) {
      two_byte = true;
    } else if (!two_byte) {
      if (written >= room) break;
      out[written++] = b == 'a' ? '!' : b;
    } else {
      if (room - written < 2 || !in.next(b2)) break;
      put_code(out, written, message_code_to_sjis(static_cast<uint16_t>((b << 8) | b2), tables));
    }
  }
  out[written++] = 0;
  return {0, static_cast<uint16_t>(written)};
}

uint32_t decode_message_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max) {
  text_reader in(space, address);
  core::sjis_tables tables;
  bool two_byte = false;
  bool after_mode = false;  // the byte after a mode byte: '!' ends the text in either mode
  uint32_t written = 0;
  uint8_t b = 0, b2 = 0;
  while (written < max && in.next(b)) {
    // In two-byte mode '!' (0x21) can be the first byte of a JIS code, so there it ends the text
    // only directly behind a mode byte.
    if (b == text_end && (!two_byte || after_mode)) break;
    // Here both values are mode bytes in either mode, so 2 cannot begin a character as it can in
    // decode_shift_text.
    if (b == single_byte_mode || b == two_byte_mode) {
      two_byte = b == two_byte_mode;
      after_mode = true;
      continue;
    }
    after_mode = false;
    if (!two_byte) {
      out[written++] = b == 'a' ? '!' : b;
      continue;
    }
    // Stricter than the room needs: with max 10 a two-byte character may start at 7 but not at 8.
    // Single-byte characters may fill the buffer to the end.
    if (written + 2 >= max || !in.next(b2)) break;
    const auto code = static_cast<uint16_t>((b << 8) | b2);
    put_code(out, written,
             b < 0x20 ? core::nc_code_to_sjis(code, tables) : core::jis_to_sjis(code));
  }
  return written;
}

// Refuses a text that is too long where decode_shift_text would cut it. On false `length` is not
// set, though `out` may already hold the first characters.
bool read_single_message_text(uint16_t space, uint32_t address, uint8_t* out, uint32_t max,
                              uint16_t& length) {
  text_reader in(space, address);
  core::sjis_tables tables;
  bool two_byte = false;
  uint32_t written = 0;
  uint8_t b = 0, b2 = 0;
  // Every character must leave room for the zero byte.
  while (in.next(b) && b != text_end) {
    if (b == single_byte_mode || b == two_byte_mode) {
      two_byte = b == two_byte_mode;
    } else if (!two_byte) {
      if (written + 1 >= max) return false;
      out[written++] = b == 'a' ? '!' : b;
    } else {
      // Reaching the read limit between the two bytes ends the text normally; the characters so
      // far are kept and count as a success.
      if (!in.next(b2)) break;
      if (written + 2 >= max) return false;
      put_code(out, written, message_code_to_sjis(static_cast<uint16_t>((b << 8) | b2), tables));
    }
  }
  // The checks in the loop keep written below max, so this holds only for max 0, where not even
  // the zero byte fits.
  if (written >= max) return false;
  out[written++] = 0;
  length = static_cast<uint16_t>(written);
  return true;
}

uint16_t axis_mask(uint32_t axis) {
  // The range is tested before the shift, because axis - 1 would wrap for 0 and the bit of axis 17
  // would not fit 16 bits. Axis 3 gives 0x0004, axis 16 gives 0x8000.
  return axis == 0 || axis > 16 ? uint16_t{0} : static_cast<uint16_t>(1u << (axis - 1));
}

}  // namespace kelvo::state
