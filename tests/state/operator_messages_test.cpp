// Operator messages: the single message, the four kinds, the long texts, the extra message, the
// per-record caps, the zero byte rules and the line message.
#include <string>
#include <vector>

#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {
namespace {

const ParamSpec four_kinds{.number = 3207, .type = 0, .values = {0x01}};
const ParamSpec single_kind{.number = 3207, .type = 0, .values = {0x00}};
const ParamSpec long_texts{.number = 3207, .type = 0, .values = {0x05}};
const ParamSpec extra_on{.number = 9933, .type = 0, .values = {0x80}};

std::string text_of(const char* text, int16_t length) {
  return std::string(text, static_cast<size_t>(length));
}

class OperatorMessages : public AlarmTest {};

TEST_F(OperatorMessages, SingleMessageNotShown) {
  alarms.table(30, {'!'}).table(86, {0});
  open();
  kv_opmsg msg;
  std::memset(&msg, 0xee, sizeof msg);
  ASSERT_EQ(cnc_rdopmsg(handle, 0, sizeof msg, &msg), 0);
  EXPECT_EQ(msg.number, 0xffff);
  EXPECT_EQ(static_cast<uint16_t>(msg.kind), 0xeeee);  // nothing else written
}

struct single_case {
  int16_t kind;
  int16_t length;
  int16_t result;
  int16_t text_length;  // offset 4 afterwards
};

class SingleMessage : public AlarmTest, public ::testing::WithParamInterface<single_case> {};

TEST_P(SingleMessage, FitsWithItsZeroByte) {
  alarms.single_message(2010, "TENCHARSXY");
  open();
  kv_opmsg msg;
  std::memset(&msg, 0xee, sizeof msg);
  EXPECT_EQ(cnc_rdopmsg(handle, GetParam().kind, GetParam().length, &msg), GetParam().result);
  if (GetParam().result == 4 || GetParam().length <= 6) return;
  EXPECT_EQ(msg.number, 2010);
  EXPECT_EQ(msg.kind, 0);
  EXPECT_EQ(msg.length, GetParam().text_length);
  if (GetParam().result == 0) {
    EXPECT_EQ(std::string(msg.text, 11), std::string("TENCHARSXY\0", 11));
  }
}

INSTANTIATE_TEST_SUITE_P(All, SingleMessage,
                         ::testing::Values(single_case{0, 17, 0, 11}, single_case{0, 16, 2, 0},
                                           single_case{0, 6, 2, 0}, single_case{1, 17, 4, 0}));

TEST_F(OperatorMessages, SingleMessageNeedsTable30) {
  open();
  kv_opmsg msg;
  EXPECT_EQ(cnc_rdopmsg(handle, 0, sizeof msg, &msg), 6);
}

struct kinds_case {
  const char* name;
  int16_t kind;
  int16_t length;
  int16_t result;
  std::vector<uint16_t> numbers;  // of the records filled
};

class FourKinds : public AlarmTest, public ::testing::WithParamInterface<kinds_case> {};

TEST_P(FourKinds, ReadTheKindsShown) {
  const kinds_case& c = GetParam();
  params.push_back(four_kinds);
  alarms.kind_message(0, 2001, "COOLANT LOW")
      .kind_message(1, 2100, "NUMBER 2100")
      .kind_message(3, 2003, "LAST");
  open();
  kv_opmsg2 msgs[5];
  std::memset(msgs, 0xee, sizeof msgs);
  ASSERT_EQ(cnc_rdopmsg2(handle, c.kind, c.length, msgs), c.result);
  for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(msgs[i].number, c.numbers[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(All, FourKinds,
                         ::testing::Values(kinds_case{"all_too_short", -1, 279, 2, {0xeeee}},
                                           kinds_case{"all", -1, 280, 0, {2001, 0, 0xffff, 2003}},
                                           kinds_case{"one", 3, 70, 0, {2003, 0xeeee}},
                                           kinds_case{"one_not_shown", 2, 70, 0, {0xffff, 0xeeee}},
                                           kinds_case{"kind_4", 4, 350, 4, {0xeeee}},
                                           kinds_case{"one_short", 0, 69, 2, {0xeeee}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatorMessages, FourKindsRecordsHoldTheirTexts) {
  params.push_back(four_kinds);
  alarms.kind_message(0, 2001, "COOLANT LOW").kind_message(1, 2002, std::string(64, 'L'));
  open();
  kv_opmsg2 msgs[4];
  std::memset(msgs, 0xee, sizeof msgs);
  ASSERT_EQ(cnc_rdopmsg2(handle, -1, sizeof msgs, msgs), 0);
  EXPECT_EQ(msgs[0].kind, 0);
  EXPECT_EQ(msgs[0].length, 12);
  EXPECT_EQ(text_of(msgs[0].text, 12), std::string("COOLANT LOW\0", 12));
  // A full 64-byte text loses its last byte to the zero byte.
  EXPECT_EQ(msgs[1].length, 64);
  EXPECT_EQ(text_of(msgs[1].text, 64), std::string(63, 'L') + '\0');
  EXPECT_EQ(msgs[2].number, 0xffff);
}

TEST_F(OperatorMessages, ARecordsTextStaysInItsRecord) {
  // A length far above 70 a record still gives each text the 64 bytes of its record.
  params.push_back(four_kinds);
  alarms.kind_message(0, 2001, std::string(64, 'A')).kind_message(1, 2002, "SECOND");
  open();
  std::vector<uint8_t> buffer(1000, 0xee);
  ASSERT_EQ(cnc_rdopmsg2(handle, -1, 1000, reinterpret_cast<kv_opmsg2*>(buffer.data())), 0);
  EXPECT_EQ(word_at(buffer.data(), 70), 2002);
  EXPECT_EQ(word_at(buffer.data(), 4), 64);
}

TEST_F(OperatorMessages, FourKindsNeedTheModeAndTheParameter) {
  alarms.kind_message(0, 2001, "X");
  params.push_back(single_kind);
  open();
  kv_opmsg2 msgs[4];
  EXPECT_EQ(cnc_rdopmsg2(handle, -1, sizeof msgs, msgs), 9);
}

TEST_F(OperatorMessages, Parameter3207MissingAnswersMinus6) {
  alarms.kind_message(0, 2001, "X");
  open();
  kv_opmsg2 msgs[4];
  EXPECT_EQ(cnc_rdopmsg2(handle, -1, sizeof msgs, msgs), -6);
  int16_t count = 5;
  kv_opmsg records[5];
  EXPECT_EQ(cnc_rdopmsg3(handle, -1, &count, records), -6);
}

struct records_case {
  const char* name;
  ParamSpec mode;
  bool extra;
  bool extra_shown;
  int16_t kind;
  int16_t count;
  int16_t result;
  int16_t count_after;
  std::vector<uint16_t> numbers;
};

class MessageRecords : public AlarmTest, public ::testing::WithParamInterface<records_case> {};

TEST_P(MessageRecords, ReadKindsAndTheExtraMessage) {
  const records_case& c = GetParam();
  params.push_back(c.mode);
  if (c.extra) params.push_back(extra_on);
  alarms.kind_message(0, 2001, "FIRST").kind_message(2, 2003, "THIRD");
  alarms.table(31, {0xd1, 0x07});  // the single message's number, 2001
  alarms.extra_message("EXTRA", c.extra_shown);
  alarms.long_message(0, "LONG FIRST")
      .long_message(1, "")
      .long_message(2, "LONG THIRD")
      .long_message(3, "");
  open();
  kv_opmsg msgs[6];
  std::memset(msgs, 0xee, sizeof msgs);
  int16_t count = c.count;
  for (auto call : {cnc_rdopmsg3, cnc_rdopmsg3m}) {
    std::memset(msgs, 0xee, sizeof msgs);
    count = c.count;
    ASSERT_EQ(call(handle, c.kind, &count, msgs), c.result);
    EXPECT_EQ(count, c.count_after);
    for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(msgs[i].number, c.numbers[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, MessageRecords,
    ::testing::Values(
        records_case{"four_with_extra",
                     four_kinds,
                     true,
                     true,
                     -1,
                     5,
                     0,
                     5,
                     {2001, 0xffff, 2003, 0xffff, 0}},
        records_case{"four_with_extra_short", four_kinds, true, true, -1, 4, 2, 4, {0xeeee}},
        records_case{"extra_not_shown",
                     four_kinds,
                     true,
                     false,
                     -1,
                     5,
                     0,
                     5,
                     {2001, 0xffff, 2003, 0xffff, 0xffff}},
        records_case{"four_without_extra",
                     four_kinds,
                     false,
                     true,
                     -1,
                     4,
                     0,
                     4,
                     {2001, 0xffff, 2003, 0xffff, 0xeeee}},
        records_case{"kind_4_without_extra", four_kinds, false, true, 4, 1, 6, 1, {0xeeee}},
        records_case{"kind_4", four_kinds, true, true, 4, 1, 0, 1, {0, 0xeeee}},
        records_case{"kind_2", four_kinds, true, true, 2, 1, 0, 1, {2003, 0xeeee}},
        records_case{"single_kind_1", single_kind, true, true, 1, 1, 4, 1, {0xeeee}},
        records_case{"single_all", single_kind, true, true, -1, 2, 0, 2, {2001, 0}},
        records_case{
            "long_texts", long_texts, false, true, -1, 4, 0, 4, {2001, 0xffff, 2003, 0xffff}},
        records_case{"kind_5", four_kinds, true, true, 5, 6, 4, 6, {0xeeee}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatorMessages, RecordTextsAndLongTexts) {
  params.push_back(long_texts);
  params.push_back(extra_on);
  alarms.kind_message(0, 2001, "SHORT").long_message(0, std::string(300, 'W'));
  alarms.long_message(1, "").long_message(2, "").long_message(3, "");
  alarms.extra_message("EXTRA");
  open();
  kv_opmsg msgs[5];
  int16_t count = 5;
  ASSERT_EQ(cnc_rdopmsg3(handle, -1, &count, msgs), 0);
  EXPECT_EQ(msgs[0].length, 256);
  EXPECT_EQ(text_of(msgs[0].text, 256), std::string(255, 'W') + '\0');
  EXPECT_EQ(msgs[4].kind, 4);
  EXPECT_EQ(msgs[4].length, 6);
  EXPECT_EQ(text_of(msgs[4].text, 6), std::string("EXTRA\0", 6));
}

struct slots_case {
  const char* name;
  int16_t kind;
  int16_t count;
  int16_t result;
  int16_t count_after;
  std::vector<uint16_t> numbers;
};

class MessageSlots : public AlarmTest, public ::testing::WithParamInterface<slots_case> {};

TEST_P(MessageSlots, CountTheMessagesShown) {
  const slots_case& c = GetParam();
  params.push_back(four_kinds);
  alarms.kind_message(0, 2001, std::string(64, 'F')).kind_message(2, 2003, "THIRD");
  open();
  kv_opmsg msgs[5];
  std::memset(msgs, 0xee, sizeof msgs);
  int16_t count = c.count;
  ASSERT_EQ(cnc_rdopmsgmps(handle, c.kind, &count, msgs), c.result);
  EXPECT_EQ(count, c.count_after);
  for (size_t i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(msgs[i].number, c.numbers[i]) << i;
  if (c.kind == -1 && c.result == 0) {
    // A full text keeps all its bytes, without zero byte.
    EXPECT_EQ(msgs[0].length, 64);
    EXPECT_EQ(text_of(msgs[0].text, 64), std::string(64, 'F'));
    EXPECT_EQ(static_cast<uint8_t>(msgs[0].text[64]), 0xee);
    EXPECT_EQ(msgs[2].length, 6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, MessageSlots,
    ::testing::Values(slots_case{"all", -1, 5, 0, 2, {2001, 0xffff, 2003, 0xffff, 0xffff}},
                      slots_case{"all_short", -1, 4, 2, 4, {0xeeee}},
                      slots_case{"one", 2, 1, 0, 1, {2003, 0xeeee}},
                      slots_case{"one_empty", 1, 1, 0, 0, {0xffff, 0xeeee}},
                      slots_case{"none", 0, 0, 2, 0, {0xeeee}},
                      slots_case{"kind_5", 5, 5, 4, 5, {0xeeee}}),
    [](const auto& info) { return std::string(info.param.name); });

struct line_case {
  int shown;
  std::string text;
};

class LineMessages : public AlarmTest, public ::testing::WithParamInterface<line_case> {};

TEST_P(LineMessages, ReadTheLineShown) {
  alarms.line_messages({"ZERO", "ONE", "TWO", "THREE a", std::string(30, 'Z')}, GetParam().shown);
  open();
  char text[KV_LNOPMSG_SIZE];
  std::memset(text, 0x55, sizeof text);
  ASSERT_EQ(cnc_rdlnopmsg(handle, text), 0);
  EXPECT_EQ(std::string(text), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(All, LineMessages,
                         ::testing::Values(line_case{-1, ""}, line_case{0, "ZERO"},
                                           line_case{3, "THREE !"},
                                           line_case{4, std::string(24, 'Z')}));

TEST_F(OperatorMessages, LineMessageNeedsTable491) {
  const std::pair<uint16_t, int16_t> cases[] = {{450, -7}, {500, 6}};  // directory count, result
  for (const auto& [count, result] : cases) {
    cnc.path(1).directory_count(count);
    open();
    char text[KV_LNOPMSG_SIZE];
    EXPECT_EQ(cnc_rdlnopmsg(handle, text), result) << count;
    ASSERT_EQ(cnc_freelibhndl(handle), 0);
  }
}

}  // namespace
}  // namespace kelvo::state::test
