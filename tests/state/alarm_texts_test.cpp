// Alarm texts: the store chosen by the alarm number, the spindle texts with their suffix, and
// the decoders of CNC text bytes.
#include "state/alarm_texts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/conversions.h"
#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {
namespace {

std::string as_string(const uint8_t* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

class AlarmTexts : public AlarmTest {
 protected:
  // The text of `number` as read_alarm_text gives it, with its result.
  std::pair<int16_t, std::string> text_of(uint16_t number, uint16_t first = 0, uint32_t max = 32) {
    uint8_t out[64];
    std::memset(out, 0, sizeof out);
    // The text is read on the handle's connection, and the length in the result, not a zero byte,
    // decides how much of the buffer becomes the string.
    const text_result r =
        with_connection(handle, [&] { return read_alarm_text(number, out, first, max); });
    return {r.result, as_string(out, r.length)};
  }
};

struct store_case {
  uint16_t number;
  int16_t result;
  std::string text;
};

class AlarmTextStores : public AlarmTexts, public ::testing::WithParamInterface<store_case> {};

// Each case lays the same texts, and strings such as TABLE 392 name their store, so a wrong choice
// shows in the text. Phrases are joined without a blank, while an empty phrase between two gives
// one: SKIPS and FIRST read SKIPSFIRST, but PHRASE, an empty one and 300 read PHRASE 300.
TEST_P(AlarmTextStores, PickTheStoreOfTheNumber) {
  alarms.text(255, "INDEX 255")
      .text(5000, " INDEX 256")  // a leading blank is skipped
      .text(5400, "TABLE 392")
      .text(5500, "TABLE 465")
      .text(5700, "TABLE 360")
      .text(9512, "INDEX 3712")
      .text(8000, "TABLE 366")
      .phrases(300, {"PHRASE", "", "300"})
      .phrases(899, {"SKIPS", "FIRST"})
      .phrases(900, {"KEEPS", "FIRST"})
      .phrases(740, {" ROM", "", "PARITY"})
      .phrases(742, {"742"})
      .text(3000, "MACRO TEXT")
      .phrases(4010, {" EXTERNAL", "", "ALARM"})
      .text(4501, "FROM 259");
  open();
  const auto [result, text] = text_of(GetParam().number);
  EXPECT_EQ(result, GetParam().result);
  EXPECT_EQ(text, GetParam().text);
}

// An empty text alone does not tell a failure: 256, 1000, 3201 and 6201 answer -1, while 301, 4011
// and 7100 answer 0 with no text. Numbers can share an entry: 741 reads the phrases laid for 740
// and 3100 the text laid for 3000, but 742 has its own.
INSTANTIATE_TEST_SUITE_P(
    All, AlarmTextStores,
    ::testing::Values(store_case{255, 0, "INDEX 255"}, store_case{256, -1, ""},
                      store_case{5000, 0, "INDEX 256"}, store_case{5400, 0, "TABLE 392"},
                      store_case{5500, 0, "TABLE 465"}, store_case{5700, 0, "TABLE 360"},
                      store_case{8000, 0, "TABLE 366"}, store_case{9512, 0, "INDEX 3712"},
                      store_case{300, 0, "PHRASE 300"}, store_case{301, 0, ""},
                      store_case{899, 0, "SKIPSFIRST"}, store_case{900, 0, "KEEPSFIRST"},
                      store_case{740, 0, "ROM PARITY"}, store_case{741, 0, "ROM PARITY"},
                      store_case{742, 0, "742"}, store_case{1000, -1, ""},
                      store_case{3000, 0, "MACRO TEXT"}, store_case{3100, 0, "MACRO TEXT"},
                      store_case{3201, -1, ""}, store_case{4010, 0, "EXTERNAL ALARM"},
                      store_case{4011, 0, ""}, store_case{4501, 0, "FROM 259"},
                      store_case{6201, -1, ""}, store_case{7100, 0, ""}));

// No texts are laid here. A missing table is thus told apart from a laid table without the number,
// which answers 0 and an empty text for 4011 above.
TEST_F(AlarmTexts, MissingTablesOfTheNumberListStoresAnswerMinus7) {
  open();
  for (uint16_t n : {740, 742, 4000, 4500}) EXPECT_EQ(text_of(n).first, -7) << n;
}

// A longer text is cut at the room given. Of 14 bytes OVER TRAVEL takes 11, the blank of the empty
// phrase 1, and OV the last 2.
TEST_F(AlarmTexts, TheLongestTextIsTheRoom) {
  alarms.text(3000, std::string(40, 'M')).phrases(500, {"OVER TRAVEL", "", "OVER TRAVEL"});
  open();
  EXPECT_EQ(text_of(3000, 0, 32).second, std::string(32, 'M'));
  EXPECT_EQ(text_of(500, 0, 14).second, "OVER TRAVEL OV");
}

struct spindle_text_case {
  uint16_t number;
  uint16_t mask;
  uint32_t max;
  std::string text;
};

class SpindleTexts : public AlarmTexts, public ::testing::WithParamInterface<spindle_text_case> {};

// The spindle's name comes first, then the text of the code, or the generic text with the code in
// a suffix. A name's leading blank is skipped and its trailing one kept, which parts it from the
// text that follows.
TEST_P(SpindleTexts, NameThenCodeTextOrGenericWithSuffix) {
  alarms.spindle_name(1, "SP1 ")
      .spindle_name(2, " SP2 ")
      .spindle_name(5, "SP? ")
      .spindle_code_text(9, "NINE")
      .spindle_code_text(7, "SEVEN")
      .spindle_code_text(5, "OVERHEAT")
      .spindle_generic_text("ALARM");
  open();
  const auto [result, text] = text_of(GetParam().number, GetParam().mask, GetParam().max);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text, GetParam().text);
}

// In 7205 the 2 is the spindle and 05 the code. For 9123 the mask 2, bit 1, picks spindle 2, and
// 9005 with an empty mask takes the name laid under 5. Codes 42, 3 and 123 have no text and get
// the generic one, with at least two digits in the suffix: AL-03, but AL-123.
INSTANTIATE_TEST_SUITE_P(All, SpindleTexts,
                         ::testing::Values(spindle_text_case{7205, 0, 32, "SP2 OVERHEAT"},
                                           spindle_text_case{7107, 0, 32, "SP1 SEVEN"},
                                           spindle_text_case{7142, 0, 32, "SP1 ALARM(AL-42)"},
                                           spindle_text_case{7103, 0, 32, "SP1 ALARM(AL-03)"},
                                           spindle_text_case{9123, 2, 32, "SP2 ALARM(AL-123)"},
                                           spindle_text_case{9005, 0, 32, "SP? OVERHEAT"},
                                           // The suffix is cut where the text field ends.
                                           spindle_text_case{7142, 0, 12, "SP1 ALARM(AL"}));

// Decoders on bytes laid in CNC memory.
enum class decoder { alarm, shift, message, single, spindle };

// For the shift and single decoders the expected bytes end with a zero byte, which those two write
// and count in their length. The others write none.
struct decode_case {
  const char* name;
  decoder kind;
  std::vector<uint8_t> bytes;
  uint32_t max;
  std::vector<uint8_t> out;  // the bytes written
  bool ok = true;            // read_single_message_text: the text fits
  bool row_cell = false;     // text code type 15
};

class Decoders : public AlarmTest, public ::testing::WithParamInterface<decode_case> {};

TEST_P(Decoders, WriteTheseBytes) {
  const decode_case& c = GetParam();
  if (c.row_cell) cnc.poke8(sim::CncImage::table_space, cnc.system_area() + 0xe5a, 15);
  const uint32_t at = cnc.alloc(static_cast<uint32_t>(c.bytes.size()) + 1);
  cnc.poke_bytes(sim::CncImage::table_space, at, c.bytes);
  open();
  // The filler runs far past the largest maximum used, 32, so that an overrun is seen.
  std::vector<uint8_t> out(300, 0xee);
  uint32_t n = 0;
  bool ok = true;
  with_connection(handle, [&] {
    switch (c.kind) {
      case decoder::alarm:
        // Here 0x02 is the first byte of a code, as in 0x0200, and not a mode switch. A code that
        // does not fit is dropped whole: A and a code in a room of 2 give A.
        n = decode_alarm_text(0, at, out.data(), c.max);
        break;
      case decoder::shift:
        n = decode_shift_text(0, at, out.data(), c.max).length;
        // 0x02 turns two-byte text on and 0x01 turns it off. In between, CNC code 0x0200 and JIS
        // 0x2421 both give 0x82 0x9f. Outside it 'a' (0x61) gives 0x21. The zero byte takes one
        // place, so a maximum of 3 holds two characters, and 5000 bytes without an end mark still
        // come to an end.
        break;
      case decoder::message:
        // In two-byte text the pair 0x21 0x21 is a code and gives 0x81 0x40, yet a '!' right after
        // the mode byte ends the text. One-byte characters may fill the maximum, but a code that
        // would just reach it is left out: A and a code in 3 give A.
        n = decode_message_text(0, at, out.data(), c.max);
        break;
      case decoder::spindle:
        n = decode_spindle_text(0, at, out.data(), c.max);
        break;
      case decoder::single: {
        uint16_t length = 0;
        // A text that is too long is refused, not cut: OK and its zero byte need 3, so a maximum
        // of 2 fails. Unlike in the message decoder, a '!' after a code ends the text even in
        // two-byte mode.
        ok = read_single_message_text(0, at, out.data(), c.max, length);
        n = ok ? length : 0;
        break;
      }
    }
  });
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), c.out);
  // Bytes between the length and the maximum are not compared, so a decoder may use all of its
  // room.
  EXPECT_TRUE(std::all_of(out.begin() + std::max<uint32_t>(n, c.max), out.end(), [](uint8_t b) {
    return b == 0xee;
  })) << "written past the maximum";
}

// CNC code 0x0200 (512) is JIS 0x2421, Shift-JIS 0x829f; CNC code 0x1d30 (7472) is converted
// to JIS 0x2330 (Shift-JIS 0x824f) only by the spindle decoder.
INSTANTIATE_TEST_SUITE_P(
    All, Decoders,
    ::testing::Values(
        decode_case{"alarm_plain", decoder::alarm, {'A', 'B', '!', 'C'}, 32, {'A', 'B'}},
        decode_case{"alarm_cut", decoder::alarm, {'A', 'B', 'C', 'D'}, 3, {'A', 'B', 'C'}},
        decode_case{"alarm_code", decoder::alarm, {0x02, 0x00, '!'}, 32, {0x82, 0x9f}},
        decode_case{"alarm_code_no_room", decoder::alarm, {'A', 0x02, 0x00}, 2, {'A'}},
        decode_case{"alarm_7472_unchanged", decoder::alarm, {0x1d, 0x30, '!'}, 32, {0x7f, 0x4f}},
        decode_case{
            "alarm_row_cell", decoder::alarm, {0xc4, 0x4d, '!'}, 32, {0xab, 0xa1}, true, true},
        decode_case{"alarm_high_byte_plain", decoder::alarm, {0xc4, '!'}, 32, {0xc4}},
        decode_case{"spindle_7472", decoder::spindle, {0x1d, 0x30, '!'}, 32, {0x82, 0x4f}},
        decode_case{"shift_a", decoder::shift, {0x41, 0x61, 0x21}, 8, {0x41, 0x21, 0x00}},
        decode_case{
            "shift_cut", decoder::shift, {0x41, 0x42, 0x43, 0x44, 0x21}, 3, {0x41, 0x42, 0x00}},
        decode_case{"shift_two_byte",
                    decoder::shift,
                    {0x02, 0x02, 0x00, 0x24, 0x21, 0x01, 'a', '!'},
                    8,
                    {0x82, 0x9f, 0x82, 0x9f, '!', 0x00}},
        decode_case{
            "shift_code_no_room", decoder::shift, {'A', 0x02, 0x24, 0x21, '!'}, 3, {'A', 0x00}},
        decode_case{
            "shift_no_end_mark", decoder::shift, std::vector<uint8_t>(5000, 0x01), 8, {0x00}},
        decode_case{"message_modes",
                    decoder::message,
                    {'a', 0x02, 0x24, 0x21, 0x01, 'B', '!'},
                    16,
                    {'!', 0x82, 0x9f, 'B'}},
        decode_case{"message_bang_in_two_byte",
                    decoder::message,
                    {0x02, 0x24, 0x21, 0x21, 0x21, 0x01, '!'},
                    16,
                    {0x82, 0x9f, 0x81, 0x40}},
        decode_case{"message_bang_after_mode", decoder::message, {'A', 0x02, '!', 'B'}, 16, {'A'}},
        decode_case{"message_full", decoder::message, {'A', 'B', 'C', 'D'}, 3, {'A', 'B', 'C'}},
        decode_case{
            "message_code_reaches_max", decoder::message, {'A', 0x02, 0x24, 0x21}, 3, {'A'}},
        decode_case{"single_fits", decoder::single, {'O', 'K', '!'}, 3, {'O', 'K', 0x00}},
        decode_case{"single_too_long", decoder::single, {'O', 'K', '!'}, 2, {}, false},
        decode_case{"single_bang_two_byte",
                    decoder::single,
                    {0x02, 0x24, 0x21, '!', 'X'},
                    8,
                    {0x82, 0x9f, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlarmTest, MessageCodesFollowTheirRanges) {
  open();
  struct code_case {
    uint16_t code, jis;
  };
  // A code outside the converted ranges comes back unchanged: 512 is converted and the next one,
  // 513, is not.
  const code_case cases[] = {{512, 0x2421}, {513, 513}, {4208, 0x2643}, {7472, 7472}};
  with_connection(handle, [&] {
    core::sjis_tables tables;
    for (const code_case& c : cases)
      EXPECT_EQ(core::nc_code_to_jis(c.code, tables), c.jis) << c.code;
  });
}

// Axes count from 1, so axis 3 is bit 2, the value 4, and axis 16 the top bit. Axis 40 would ask
// for a shift by 39, which C++ leaves undefined for a 32-bit value, so the range has to be tested
// before any shift.
TEST(AxisMask, IsEmptyBeyond16) {
  const std::pair<uint32_t, uint16_t> cases[] = {{0, 0},       {1, 1},  {3, 4},
                                                 {16, 0x8000}, {17, 0}, {40, 0}};
  for (const auto& [axis, mask] : cases) EXPECT_EQ(axis_mask(axis), mask) << axis;
}

}  // namespace
}  // namespace kelvo::state::test
