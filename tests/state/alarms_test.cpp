// The alarm status word, the argument and room checks of the alarm list, the two record
// formats, the alarm clear request and the spindle alarm bytes.
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/directory.h"
#include "core/handles.h"
#include "state/alarm_state.h"
#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {
namespace {

// The tests arrange alarm words, tables and texts through `alarms`, call open(), then call the
// exported functions through `handle` and compare the return code, the caller's buffer and, for
// requests, the log of the simulated server. Tables and parameters are laid before open(), while
// prepared server answers and the shortened directory are set after it. Several buffers are
// prefilled with a pattern, so the expectations also cover bytes a call has to leave alone.
struct status_case {
  uint16_t table11;
  std::vector<uint8_t> table263;  // empty: absent
  uint16_t expected;
};

class AlarmStatus : public AlarmTest, public ::testing::WithParamInterface<status_case> {};

TEST_P(AlarmStatus, CombinesTable11AndTable263) {
  const status_case& c = GetParam();
  alarms.status(c.table11);
  if (!c.table263.empty()) alarms.table(263, c.table263);
  open();
  kv_alarm alarm{{0x1111, 0x2222}, 0};
  ASSERT_EQ(cnc_alarm(handle, &alarm), 0);
  EXPECT_EQ(alarm.status, c.expected);
  EXPECT_EQ(alarm.reserved[0], 0x1111);  // not written
  EXPECT_EQ(alarm.reserved[1], 0x2222);
  // The upper half starts out nonzero, so the comparison with the 16-bit expectation holds only if
  // cnc_alarm2 writes all 32 bits.
  uint32_t wide = 0xdeadbeef;
  ASSERT_EQ(cnc_alarm2(handle, &wide), 0);
  EXPECT_EQ(wide, c.expected);
}

// Byte 0x01 in table 263 adds bit 15, so 0x0010 becomes 0x8010, while byte 0x00 adds nothing. Bit
// 15 may also come from table 11 itself, as in 0x8001.
INSTANTIATE_TEST_SUITE_P(All, AlarmStatus,
                         ::testing::Values(status_case{0x0000, {}, 0x0000},
                                           status_case{0x8001, {}, 0x8001},
                                           status_case{0x0010, {0x01}, 0x8010},
                                           status_case{0x0010, {0x00}, 0x0010}));

TEST_F(AlarmTest, StatusPointersAreRequired) {
  open();
  EXPECT_EQ(cnc_alarm(handle, nullptr), 2);
  EXPECT_EQ(cnc_alarm2(handle, nullptr), 2);
  EXPECT_EQ(cnc_rdalminfo(handle, 0, 0, 8, nullptr), 2);
}

// Arguments the list refuses before it writes anything, and the room checks with the end mark.
struct list_case {
  const char* name;
  int16_t message;
  int16_t type;
  int16_t length;
  uint16_t status;
  int16_t result;
  std::vector<uint16_t> words;  // the buffer's words afterwards; 0xeeee: untouched
};

class AlarmList : public AlarmTest, public ::testing::WithParamInterface<list_case> {};

TEST_P(AlarmList, ChecksArgumentsAndRoom) {
  const list_case& c = GetParam();
  alarms.status(c.status).table(56, {0});
  open();
  uint8_t buffer[64];
  // An unwritten word reads back as 0xeeee, which differs from the end mark 0xffff and from the
  // record words expected below.
  std::memset(buffer, 0xee, sizeof buffer);
  EXPECT_EQ(cnc_rdalminfo(handle, c.message, c.type, c.length, buffer), c.result);
  // Word i lies at byte 2 * i. Only the listed words are compared, so a row ends with 0xeeee where
  // it has to show that writing stopped.
  for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(word_at(buffer, 2 * i), c.words[i]) << i;
}

// A record without text takes 4 bytes and the end mark 2, so one alarm needs length 6. With length
// 2 and bit 0 set the answer is 2, yet the mark is already written; with length 1 not even the
// mark fits. A record with text takes 38 bytes, which makes 39 one short. The rows for types 7 and
// 12 set just that status bit, so the refusal cannot come from a clear bit.
INSTANTIATE_TEST_SUITE_P(
    All, AlarmList,
    ::testing::Values(list_case{"flag_2", 2, 0, 64, 0x0001, 3, {0xeeee}},
                      list_case{"flag_minus_1", -1, 0, 64, 0x0001, 3, {0xeeee}},
                      list_case{"type_7", 0, 7, 64, 0x0080, 4, {0xeeee}},
                      list_case{"type_12", 0, 12, 64, 0x1000, 4, {0xeeee}},
                      list_case{"type_16", 0, 16, 64, 0xffff, 4, {0xeeee}},
                      list_case{"type_minus_1", 0, -1, 64, 0xffff, 4, {0xeeee}},
                      list_case{"length_1", 0, 0, 1, 0x0001, 2, {0xeeee}},
                      list_case{"length_2_bit_clear", 0, 0, 2, 0x0000, 0, {0xffff, 0xeeee}},
                      list_case{"length_2_bit_set", 0, 0, 2, 0x0001, 2, {0xffff, 0xeeee}},
                      list_case{"length_6_one_record", 0, 0, 6, 0x0001, 0, {0, 100, 0xffff}},
                      // The room check of type 3 comes before its table is read.
                      list_case{"type3_room_first", 0, 3, 5, 0x0008, 2, {0xffff, 0xeeee}},
                      list_case{"texts_need_40", 1, 0, 39, 0x0001, 2, {0xffff, 0xeeee}}),
    [](const auto& info) { return std::string(info.param.name); });

// With texts, format 1 gives 38-byte records with texts of up to 32 bytes, format 2 40-byte
// records with up to 34; the bytes of the field beyond the text keep the caller's.
struct format_case {
  int format;
  size_t record;
  size_t text;
};

class AlarmFormats : public AlarmTest, public ::testing::WithParamInterface<format_case> {};

TEST_P(AlarmFormats, SizeRecordsAndTexts) {
  const format_case& c = GetParam();
  const std::string long_text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 characters
  // Status 0x0005 sets bits 0 and 2, so types 0 and 2 each yield one record. The 36 characters
  // exceed both text limits, 32 and 34, and force the cut in either format.
  alarms.status(0x0005).text(100, long_text).text(101, "SHORT");
  open();
  uint8_t buffer[128];
  std::memset(buffer, 0xee, sizeof buffer);
  auto call = c.format == 1 ? cnc_rdalminfo : cnc_rdalminfo2;
  ASSERT_EQ(call(handle, 1, 0, sizeof buffer, buffer), 0);
  EXPECT_EQ(word_at(buffer, 2), 100);
  // Three words precede the text, the third being its length, so the text starts at byte 6 and the
  // record ends at 6 + 32 = 38 or 6 + 34 = 40.
  EXPECT_EQ(word_at(buffer, 4), c.text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 6), c.text), long_text.substr(0, c.text));
  EXPECT_EQ(word_at(buffer, c.record), 0xffff);
  // The connection's record format has to be back at 0 after either function, or a later call
  // could take over the layout of this one.
  EXPECT_EQ(alarms_of(*connection_of(handle)).record_format, 0);

  // The buffer is deliberately not refilled here: the check of byte 11 below relies on the sixth
  // letter of the long text still being there.
  ASSERT_EQ(call(handle, 1, 2, sizeof buffer, buffer), 0);
  EXPECT_EQ(word_at(buffer, 4), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 6), 5), "SHORT");
  EXPECT_EQ(buffer[6 + 5], 'F');  // the first call's text is still behind it
  EXPECT_EQ(word_at(buffer, c.record), 0xffff);

  ASSERT_EQ(call(handle, 0, 0, sizeof buffer, buffer), 0);
  EXPECT_EQ(word_at(buffer, 4), 0xffff);  // 4-byte records without texts
}

INSTANTIATE_TEST_SUITE_P(All, AlarmFormats,
                         ::testing::Values(format_case{1, 38, 32}, format_case{2, 40, 34}));

// cnc_clralm: kind 0 as a request with one data word, kind 1 as a bare command; the CNC clears
// its alarm status.
struct clear_case {
  int16_t kind;
  int16_t result;
  size_t requests;
  uint16_t slot_length;
};

class ClearAlarms : public AlarmTest, public ::testing::WithParamInterface<clear_case> {};

TEST_P(ClearAlarms, SendRequest656) {
  const clear_case& c = GetParam();
  alarms.status(0x0001);
  open();
  EXPECT_EQ(cnc_clralm(handle, c.kind), c.result);
  // The log is copied before the status is read back, and the ASSERT on its size guards the later
  // use of log[0].
  const auto log = server->log_of(656);
  ASSERT_EQ(log.size(), c.requests);
  kv_alarm alarm{};
  ASSERT_EQ(cnc_alarm(handle, &alarm), 0);
  // The status starts at 1. A request that was sent brings it to 0, whereas a refused kind leaves
  // it at 1.
  EXPECT_EQ(alarm.status, c.requests == 0 ? 1 : 0);
  if (c.requests == 0) return;
  EXPECT_EQ(log[0].path, 1);
  EXPECT_EQ(log[0].slot_length, c.slot_length);
  if (c.kind == 0) {
    EXPECT_EQ(log[0].length, 2);
    EXPECT_EQ(log[0].data_word(0), 0);
  }
}

// Kinds 2 and -1 are refused with 4 before anything is sent, so their slot length of 0 is never
// compared.
INSTANTIATE_TEST_SUITE_P(All, ClearAlarms,
                         ::testing::Values(clear_case{0, 0, 1, 14}, clear_case{1, 0, 1, 6},
                                           clear_case{2, 4, 0, 0}, clear_case{-1, 4, 0, 0}));

// Kind 0 is valid, so the answer 6 comes from the emptied parameters, and it comes before a
// request goes out.
TEST_F(AlarmTest, ClearAlarmsNeedsTheOption) {
  params.clear();
  open();
  EXPECT_EQ(cnc_clralm(handle, 0), 6);
  EXPECT_EQ(server->log_of(656).size(), 0u);
}

TEST_F(AlarmTest, ClearAlarmsPassesTheCncStatusOn) {
  open();
  server->answer(656, sim::Answer::fail(5));
  EXPECT_EQ(cnc_clralm(handle, 0), 5);
}

// cnc_rdspdlalm: spindles from the fourth on share table 186, and no table after 186 is tested.
struct spindle_case {
  const char* name;
  uint16_t spindles;
  std::vector<uint16_t> empty_tables;
  uint16_t directory_count;
  int16_t result;
  std::vector<uint8_t> bytes;
};

class SpindleAlarms : public AlarmTest, public ::testing::WithParamInterface<spindle_case> {};

TEST_P(SpindleAlarms, CopyTheCodeBytes) {
  const spindle_case& c = GetParam();
  // Each table holds a different byte, so the output shows which table served which spindle. The
  // loop below has to follow, because it replaces some of these tables with empty ones.
  alarms.table(183, {11}).table(184, {12}).table(185, {13}).table(186, {14});
  for (uint16_t t : c.empty_tables) alarms.table(t, {});
  cnc.path(1).info().spindles = c.spindles;
  open();
  // The count is changed after open(), so opening still works with the image's own directory.
  memory().set_window16(sim::window_header::directory_count, c.directory_count);
  uint8_t out[8];
  std::memset(out, 0xee, sizeof out);
  EXPECT_EQ(cnc_rdspdlalm(handle, out), c.result);
  // The expected bytes end with 0xee to show that nothing is written past the last spindle or
  // after a refusal.
  EXPECT_EQ(std::vector<uint8_t>(out, out + c.bytes.size()), c.bytes);
}

// Six spindles read tables 183, 184, 185 and then 186 three times. With table 184 empty even the
// first byte stays 0xee, so the tables are checked before any byte is copied. A directory count of
// 186 gives -7 even for one spindle, whose byte is in table 183.
INSTANTIATE_TEST_SUITE_P(
    All, SpindleAlarms,
    ::testing::Values(spindle_case{"one", 1, {}, 450, 0, {11, 0xee}},
                      spindle_case{"six_share_186", 6, {}, 450, 0, {11, 12, 13, 14, 14, 14, 0xee}},
                      spindle_case{"no_spindle", 0, {}, 450, 6, {0xee}},
                      spindle_case{"empty_table", 3, {184}, 450, 6, {0xee, 0xee}},
                      spindle_case{"directory_too_short", 1, {}, 186, -7, {0xee}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::state::test
