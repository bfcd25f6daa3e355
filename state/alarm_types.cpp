// The readers of the alarm list, one per alarm type: which tables hold the type's alarms, how
// their numbers are formed and what the first word of each record is.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/diagnosis_map.h"
#include "core/directory.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "state/alarm_texts.h"
#include "state/alarms.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

using core::table_directory_entry;

bool bit(uint32_t value, uint32_t n) { return ((value >> n) & 1u) != 0; }

// Reads without comparing the offset with the table's size; the caller answers for the offset.
uint8_t byte_of(const table_directory_entry& e, uint32_t offset) {
  return core::read_space_byte(e.space, e.address + offset);
}
uint16_t word_of(const table_directory_entry& e, uint32_t offset) {
  return core::read_space_word(e.space, e.address + offset);
}
uint8_t direct_byte(uint16_t table, uint32_t offset) {
  return byte_of(core::table_entry(table), offset);
}

// A table is present when the directory reaches it and its size is not 0.
bool present(uint16_t table, table_directory_entry& e) {
  return core::get_table_entry(table, e) == 0 && e.size != 0;
}

// True by option flag bit 1 or by bit 6 of parameter 3118; a parameter that cannot be read counts
// as 0. It drops 400, 414 and 416 from type 6 and 350 and 351 from type 8, and lets type 9 use
// coded spindle numbers.
bool extended_numbering() {
  if (bit(core::get_option_flags(), 1)) return true;
  uint8_t p3118 = 0;
  if (core::read_param_byte(3118, p3118) != 0) p3118 = 0;
  return bit(p3118, 6);
}

// Appends one record after its room check: false when it does not fit (the reader answers 2).
bool add(alarm_list& list, uint16_t first, uint16_t number) {
  if (!list.fits()) return false;
  list.append(first, number);
  return true;
}

// The masks of a transposed table: mask c has bit k set when bit c of byte k is.
std::array<uint8_t, 8> transposed_masks(const table_directory_entry& e, uint32_t offset) {
  // Turns one byte per k into one mask per kind. If byte 0 is 0x05, byte 2 is 0x01 and the rest
  // are 0, then masks[0] is 0x05 and masks[2] is 0x01. Eight bytes from `offset` on are read.
  std::array<uint8_t, 8> masks{};
  for (uint32_t k = 0; k < 8; ++k) {
    const uint8_t b = byte_of(e, offset + k);
    for (uint32_t c = 0; c < 8; ++c) {
      if (bit(b, c)) masks[c] |= static_cast<uint8_t>(1u << k);
    }
  }
  return masks;
}

// One kind of a transposed table: its number (0 adds nothing) and whether the first word is 0
// instead of the mask.
struct kind_number {
  uint16_t number;
  bool zero_first = false;
};
using kind_numbers = std::array<kind_number, 8>;

// Appends at most one record per kind, in the order of the bits, its mask telling which of the
// eight bytes had the bit set. On 2 the records appended before stay in the list.
int16_t append_transposed(alarm_list& list, const table_directory_entry& e, uint32_t offset,
                          const kind_numbers& kinds) {
  const std::array<uint8_t, 8> masks = transposed_masks(e, offset);
  for (uint32_t c = 0; c < 8; ++c) {
    if (kinds[c].number == 0 || masks[c] == 0) continue;
    if (!add(list, kinds[c].zero_first ? uint16_t{0} : masks[c], kinds[c].number)) return 2;
  }
  return 0;
}

// Kinds from `count` on keep number 0 and so add nothing. The count must not exceed 8.
kind_numbers consecutive(uint16_t first, uint32_t count) {
  kind_numbers k{};
  for (uint32_t c = 0; c < count; ++c) k[c].number = static_cast<uint16_t>(first + c);
  return k;
}

// Types 0, 1 and 2 read no table: each appends one fixed record, and only missing room prevents
// it.
int16_t type0(uint16_t, alarm_list& list) {
  if (!add(list, 0, 100)) return 2;
  return 0;
}
int16_t type1(uint16_t, alarm_list& list) {
  if (!add(list, 0, 0)) return 2;
  return 0;
}
int16_t type2(uint16_t, alarm_list& list) {
  if (!add(list, 0, 101)) return 2;
  return 0;
}

int16_t type3(uint16_t, alarm_list& list) {
  // The room is tested before the alarm is looked up, so a full list answers 2 even when there is
  // no alarm to add.
  if (!list.fits()) return 2;
  const uint8_t b = direct_byte(56, 0);
  uint32_t number = b;
  // 0xff means the number does not fit the byte and stands in table 67. Words below 3000 are moved
  // up by 2500, so 2510 becomes 5010; from 3000 on they are used as they are.
  if (b == 0xff) {
    number = word_of(core::table_entry(67), 0);
    if (number < 3000) number += 2500;
  }
  // These values append nothing; 100 is the number that type 0 reports.
  if (number == 0 || number == 100 || number == 0xffff) return 0;
  list.append(0, static_cast<uint16_t>(number));
  return 0;
}

int16_t type4(uint16_t, alarm_list& list) {
  table_directory_entry t97{}, t455{};
  // Table 97 can move alarms 500 and 501 to 508 and 509, table 455 to 514 and 515. Table 97 has
  // precedence, so the two shifts are never combined.
  const bool alt_508 = present(97, t97) && t97.address != 0 && bit(byte_of(t97, 0), 1);
  const bool alt_514 =
      !alt_508 && present(455, t455) && t455.address != 0 && bit(byte_of(t455, 0), 0);
  // One byte is one alarm: a byte that is not 0 becomes the first word of the record, and 0 adds
  // nothing.
  auto tested = [&](const table_directory_entry& e, uint32_t offset, uint16_t number) -> int16_t {
    const uint8_t b = byte_of(e, offset);
    if (b != 0 && !add(list, b, number)) return 2;
    return 0;
  };
  const table_directory_entry t57 = core::table_entry(57);
  const uint16_t shift = alt_508 ? 8 : alt_514 ? 14 : 0;
  const std::array<std::pair<uint32_t, uint16_t>, 4> t57_bytes = {
      {{0, static_cast<uint16_t>(500 + shift)},
       {1, static_cast<uint16_t>(501 + shift)},
       {2, 502},
       {3, 503}}};
  for (const auto& [offset, number] : t57_bytes) {
    if (const int16_t rc = tested(t57, offset, number); rc != 0) return rc;
  }
  const table_directory_entry t58 = core::table_entry(58);
  // The order of this list is the order of the records: bytes 2 and 3 come before bytes 0 and 1.
  const std::array<std::pair<uint32_t, uint16_t>, 4> t58_bytes = {
      {{2, 504}, {3, 505}, {0, 506}, {1, 507}}};
  for (const auto& [offset, number] : t58_bytes) {
    if (const int16_t rc = tested(t58, offset, number); rc != 0) return rc;
  }
  table_directory_entry e{};
  // Table 345 counts only for this machine type, table 338 for every type that has it.
  if (core::get_machine_type() == core::two_chars(" M") && present(345, e)) {
    if (const int16_t rc = tested(e, 0, 508); rc != 0) return rc;
    if (const int16_t rc = tested(e, 1, 509); rc != 0) return rc;
  }
  if (present(338, e)) {
    if (const int16_t rc = tested(e, 0, 510); rc != 0) return rc;
    if (const int16_t rc = tested(e, 1, 511); rc != 0) return rc;
  }
  // Group alarms: group a, kind b, side s.
  table_directory_entry t327{};
  // Without table 327 there are no group alarms, which is a normal end and not an error.
  if (!present(327, t327)) return 0;
  const uint8_t groups = direct_byte(325, 0);
  const table_directory_entry t326 = core::table_entry(326);
  for (uint32_t a = 1; a <= 4; ++a) {
    if (!bit(groups, a - 1)) continue;
    for (uint32_t b = 1; b <= 3; ++b) {
      for (uint32_t s = 0; s <= 1; ++s) {
        if (!bit(byte_of(t326, s), b - 1)) continue;
        // Three words per group, one per kind: group 2, kind 3 is at byte 6 + 4 = 10. The word is
        // the alarm number for side 0. Side 1 has the next number for kinds 1 and 2, while kind 3
        // has the same number on both sides.
        const uint16_t word = word_of(t327, 6 * (a - 1) + 2 * (b - 1));
        const auto number = static_cast<uint16_t>(word + (s == 1 && b <= 2 ? 1 : 0));
        if (!add(list, 0, number)) return 2;
      }
    }
  }
  return 0;
}

int16_t type5(uint16_t, alarm_list& list) {
  const uint8_t b = direct_byte(59, 0);
  // Bit 4 stands for 701 and comes last, so the records are not in the order of their numbers.
  const std::array<std::pair<uint32_t, uint16_t>, 5> bits = {
      {{0, 700}, {1, 702}, {2, 703}, {3, 704}, {4, 701}}};
  for (const auto& [n, number] : bits) {
    if (bit(b, n) && !add(list, 0, number)) return 2;
  }
  return 0;
}

// The transposed tables of type 6 after table 62, in their order.
struct transposed_table {
  uint16_t table;
  // Start of the eight bytes within the table; table 394 holds four such blocks, at 0, 8, 16 and
  // 24.
  uint32_t offset;
  kind_numbers kinds;
};

std::vector<transposed_table> type6_tables() {
  std::vector<transposed_table> t = {
      {337, 0, consecutive(420, 8)},  {293, 0, consecutive(430, 8)},  {294, 0, consecutive(438, 8)},
      {295, 0, consecutive(446, 8)},  {395, 0, consecutive(454, 6)},  {316, 0, consecutive(460, 8)},
      {396, 0, consecutive(468, 2)},  {394, 0, consecutive(470, 8)},  {394, 8, consecutive(478, 8)},
      {394, 16, consecutive(486, 8)}, {394, 24, consecutive(494, 5)}, {404, 0, consecutive(600, 8)},
      {442, 0, consecutive(608, 8)},  {452, 0, consecutive(616, 8)},  {494, 0, consecutive(624, 8)},
      {495, 0, consecutive(632, 8)},  {496, 0, consecutive(640, 8)},  {499, 0, consecutive(648, 8)},
  };
  // The changes below address rows by position: 4 is table 395, 8 and 9 are table 394 at offsets 8
  // and 16. A row inserted above them would shift these positions. Row 4 uses bits 0 to 5 for 454
  // to 459 and bit 6 for 428.
  t[4].kinds[6].number = 428;
  for (uint32_t c : {1u, 5u, 7u}) t[8].kinds[c].zero_first = true;  // 479, 483, 485
  for (kind_number& k : t[9].kinds) k.zero_first = true;            // 486 to 493
  return t;
}

int16_t type6(uint16_t, alarm_list& list) {
  const bool extended = extended_numbering();
  const uint8_t s = direct_byte(60, 0);
  const table_directory_entry t61 = core::table_entry(61);
  // Table 60 tells which alarms are on; table 61 supplies the first word for 400, 401 and 404.
  // Alarms 402, 403 and 405 have 0 there.
  if (bit(s, 0) && !extended && !add(list, byte_of(t61, 0), 400)) return 2;
  if (bit(s, 1) && !add(list, byte_of(t61, 1), 401)) return 2;
  if (bit(s, 2) && !add(list, 0, 402)) return 2;
  if (bit(s, 3) && !add(list, 0, 403)) return 2;
  if (bit(s, 4) && !add(list, byte_of(t61, 2), 404)) return 2;
  if (bit(s, 5) && !add(list, 0, 405)) return 2;
  table_directory_entry e{};
  // This alarm needs its status bit and table 347, which holds its mask; without the table it is
  // left out silently.
  if (bit(s, 6) && present(347, e) && !add(list, byte_of(e, 0), 406)) return 2;
  if (present(399, e)) {
    const uint8_t b = byte_of(e, 0);
    if (bit(b, 0) && !add(list, 0, 407)) return 2;
    table_directory_entry t398{};
    if (bit(b, 1) && present(398, t398) && !add(list, byte_of(t398, 0), 409)) return 2;
  }
  kind_numbers t62{};
  // Indexed by bit, not sorted: bit 0 is 411, bit 4 is 412, bit 5 is 410.
  const uint16_t numbers[8] = {411, 413, 415, 416, 412, 410, 414, 417};
  for (uint32_t c = 0; c < 8; ++c) t62[c].number = numbers[c];
  if (extended) t62[3].number = t62[6].number = 0;  // 416 and 414
  if (const int16_t rc = append_transposed(list, core::table_entry(62), 0, t62); rc != 0) return rc;
  // Built on the first call and then shared by all calls, which only read it.
  static const std::vector<transposed_table> tables = type6_tables();
  for (const transposed_table& t : tables) {
    // A table the CNC does not have is skipped, and the following ones are still read.
    if (!present(t.table, e)) continue;
    if (const int16_t rc = append_transposed(list, e, t.offset, t.kinds); rc != 0) return rc;
  }
  return 0;
}

int16_t type8(uint16_t, alarm_list& list) {
  kind_numbers t65{};
  // Only bit 5 of table 65 is an alarm; the other kinds keep number 0.
  t65[5].number = 300;
  if (const int16_t rc = append_transposed(list, core::table_entry(65), 0, t65); rc != 0) return rc;
  kind_numbers t64 = consecutive(0, 0);
  // Bits 0 and 1 report 350 and 351 only without extended numbering. Bit 2 has no number in either
  // case.
  if (!extended_numbering()) t64[0].number = 350, t64[1].number = 351;
  for (uint32_t c = 3; c < 8; ++c) t64[c].number = static_cast<uint16_t>(357 + c);  // 360 to 364
  if (const int16_t rc = append_transposed(list, core::table_entry(64), 0, t64); rc != 0) return rc;
  if (const int16_t rc = append_transposed(list, core::table_entry(63), 0, consecutive(301, 8));
      rc != 0)
    return rc;
  static const std::vector<transposed_table> tables = {
      {343, 0, consecutive(309, 1)},
      {296, 0, consecutive(365, 5)},
      {298, 0, consecutive(380, 8)},
      {397, 0, consecutive(330, 2)},
  };
  table_directory_entry e{};
  for (const transposed_table& t : tables) {
    if (!present(t.table, e)) continue;
    if (const int16_t rc = append_transposed(list, e, t.offset, t.kinds); rc != 0) return rc;
  }
  return 0;
}

// Spindle alarms of up to four spindles; the first alarm of each spindle (751, 761, 771, 781)
// becomes the spindle's coded number where the CNC uses coded numbers.
int16_t type9(uint16_t, alarm_list& list) {
  table_directory_entry t66{};
  if (core::get_table_entry(66, t66) != 0) return -7;
  uint8_t record[5] = {};
  // The diagnosis is read before anything is appended, so its error code is returned with no
  // record added by this reader.
  if (const int16_t rc = core::read_diag(400, 0, record, sizeof record); rc != 0) return rc;
  const bool b7 = bit(record[4], 7);
  table_directory_entry t361{};
  // Coded numbers also need table 361, from which spindle_text takes the spindle names.
  const bool coded = extended_numbering() && core::get_table_entry(361, t361) == 0;

  auto add_number = [&](uint16_t number) -> int16_t {
    uint16_t first = 0;
    if (coded && (number == 751 || number == 761 || number == 771 || number == 781)) {
      // 751 gives 1 and 781 gives 4; the code of that spindle is in table 183 to 186. Without that
      // table the plain number is reported.
      const uint32_t spindle = (number - 741u) / 10;  // 1 to 4
      table_directory_entry code_table{};
      if (core::get_table_entry(static_cast<uint16_t>(182 + spindle), code_table) == 0) {
        const auto code = static_cast<int8_t>(byte_of(code_table, 0));
        // For spindle 2 and code 9 the number is 7209, or 9009 with first word 0x0002 when b7 is
        // set. spindle_text takes both apart again: it finds the spindle in the hundreds of 7209
        // and in the mask of 9009.
        number = static_cast<uint16_t>(code + (b7 ? 9000 : 7000 + 100 * spindle));
        if (b7) first = axis_mask(spindle);
      }
    }
    if (!add(list, first, number)) return 2;
    return 0;
  };
  // Bits 0 to 7 count from low_base, bits 9 to 15 from high_base + 1; bit 8 is not reported. With
  // bases 749 and 760, bit 2 is 751 and bit 9 is 761.
  auto add_word = [&](uint16_t w, uint16_t low_base, uint16_t high_base) -> int16_t {
    for (uint32_t i = 0; i < 8; ++i) {
      if (bit(w, i))
        if (const int16_t rc = add_number(static_cast<uint16_t>(low_base + i)); rc != 0) return rc;
    }
    for (uint32_t i = 1; i < 8; ++i) {
      if (bit(w, 8 + i))
        if (const int16_t rc = add_number(static_cast<uint16_t>(high_base + i)); rc != 0) return rc;
    }
    return 0;
  };
  if (const int16_t rc = add_word(word_of(t66, 0), 749, 760); rc != 0) return rc;
  table_directory_entry t344{};
  // Table 344 is optional and holds the second pair of spindles, with 771 at bit 2 and 781 at bit
  // 9.
  if (core::get_table_entry(344, t344) == 0)
    if (const int16_t rc = add_word(word_of(t344, 0), 769, 780); rc != 0) return rc;
  return 0;
}

int16_t type10(uint16_t, alarm_list& list) {
  if (!list.fits()) return 2;
  const uint16_t w = word_of(core::table_entry(68), 0);
  // The word is the alarm number itself; 0 and 0xffff mean no alarm.
  if (w != 0 && w != 0xffff) list.append(0, w);
  return 0;
}

int16_t type11(uint16_t, alarm_list& list) {
  table_directory_entry e{};
  if (!present(245, e)) return -7;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint16_t w = word_of(e, 2 * i);
    // The end mark is tested before the room, so a list that exactly fills the room still answers
    // 0. Without an end mark the table ends after 16 numbers.
    if (w == 0xffff) break;
    if (!list.fits()) return 2;
    list.append_4000(0, w);
  }
  return 0;
}

int16_t type13(uint16_t, alarm_list& list) {
  table_directory_entry e{};
  if (!present(262, e)) return -7;
  const uint8_t b = byte_of(e, 0);
  // Records come in the order 741, 742, 740, the last from bit 5.
  if (bit(b, 0) && !add(list, 0, 741)) return 2;
  if (bit(b, 1) && !add(list, 0, 742)) return 2;
  if (bit(b, 5) && !add(list, 0, 740)) return 2;
  return 0;
}

// Type 15: numbers from table 264, texts with shift codes from table 267, L bytes apart. A
// record whose tables are missing is left out: the end mark follows the complete records.
int16_t type15(uint16_t, alarm_list& list) {
  table_directory_entry t263{};
  if (!present(263, t263)) return -7;
  const uint8_t b = byte_of(t263, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    if (!bit(b, i)) continue;
    // The room must be known before the text is decoded, because the text is written straight into
    // the next record.
    if (!list.fits()) return 2;
    table_directory_entry t264{};
    if (!present(264, t264)) return -7;
    const uint16_t number = word_of(t264, 2 * i);
    uint16_t length = 0;
    if (list.texts()) {
      table_directory_entry t267{};
      if (!present(267, t267)) return -7;
      // Bit i selects word i of table 264 and the text at i times this distance in table 267.
      const uint32_t stride = core::read_config_word(0xfe);
      length = decode_shift_text(t267.space, t267.address + i * stride, list.text_field(),
                                 list.text_max())
                   .length;
    }
    // Completes the record whose text is already in place. The length includes the text's zero
    // byte, or is 0 when the list carries no texts.
    list.finish(0, number, length);
  }
  return 0;
}

}  // namespace

// Types without a reader, such as 7, 12 and 14, give nullptr, so the result must be tested before
// it is called.
alarm_reader reader_of_type(int16_t type) {
  switch (type) {
    case 0:
      return type0;
    case 1:
      return type1;
    case 2:
      return type2;
    case 3:
      return type3;
    case 4:
      return type4;
    case 5:
      return type5;
    case 6:
      return type6;
    case 8:
      return type8;
    case 9:
      return type9;
    case 10:
      return type10;
    case 11:
      return type11;
    case 13:
      return type13;
    case 15:
      return type15;
    default:
      return nullptr;
  }
}

}  // namespace kelvo::state
