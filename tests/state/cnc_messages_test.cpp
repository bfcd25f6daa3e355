// Messages to the CNC: the message request and its 80-byte cut, the buffer clear, and the option
// message handshake with the CNC (the simulator's operator) answering.
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/locks.h"
#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {
namespace {

// The tests send messages through the exported calls and look at both ends: the requests the
// simulated server logged and the texts the simulated CNC kept. The option message also uses four
// fields of the CNC window, starting here with the flag, followed by the answer, the length and
// the text. A message sets the flag and fills the length and text, the operator's answer is then
// read back, and only after that answer is another message accepted.
constexpr uint32_t option_flag = 0xc3140;
constexpr uint32_t option_answer = 0xc3142;
constexpr uint32_t option_length = 0xc3144;
// The text begins directly behind the 16-bit length, at 0xc3144 + 2.
constexpr uint32_t option_text = 0xc3146;

struct send_case {
  size_t length;
  size_t sent;
};

class SendMessage : public AlarmTest, public ::testing::WithParamInterface<send_case> {};

TEST_P(SendMessage, SendsAtMost80Bytes) {
  open();
  std::string text;
  // The alphabet repeats every 26 characters, so a wrong starting point or a shifted cut shows up
  // in the comparison of the texts.
  for (size_t i = 0; i < GetParam().length; ++i) text += static_cast<char>('A' + i % 26);
  ASSERT_EQ(cnc_sendmessage(handle, text.c_str()), 0);
  const auto log = server->log_of(629);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, GetParam().sent);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, 0, 0}));
  EXPECT_EQ(messages->buffer(1), std::vector<std::string>{text.substr(0, GetParam().sent)});
}

// Length 80 passes whole and 100 is cut to 80. An empty text is still sent, as a request without
// data.
INSTANTIATE_TEST_SUITE_P(All, SendMessage,
                         ::testing::Values(send_case{0, 0}, send_case{12, 12}, send_case{80, 80},
                                           send_case{100, 80}));

// A null text is refused here before any request, unlike in cnc_dispoptmsg, which shows blanks for
// it.
TEST_F(AlarmTest, SendMessageRefusesANullText) {
  open();
  EXPECT_EQ(cnc_sendmessage(handle, nullptr), 2);
  EXPECT_EQ(server->log_of(629).size(), 0u);
}

TEST_F(AlarmTest, SendMessagePassesTheCncStatusOn) {
  open();
  server->answer(629, sim::Answer::fail(10));
  EXPECT_EQ(cnc_sendmessage(handle, "FULL"), 10);
}

TEST_F(AlarmTest, ClearMessageBufferSendsTheKind) {
  open();
  ASSERT_EQ(cnc_sendmessage(handle, "ONE"), 0);
  ASSERT_EQ(cnc_clrmsgbuff(handle, 3), 0);
  const auto log = server->log_of(630);
  ASSERT_EQ(log.size(), 1u);
  // The kind travels as the third argument, and the request carries no data.
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, 0, 3}));
  EXPECT_EQ(log[0].length, 0);
  EXPECT_TRUE(messages->buffer(1).empty());
  EXPECT_EQ(messages->cleared_kinds(1), std::vector<uint16_t>{3});
}

TEST_F(AlarmTest, OptionalMessageCallsNeedTheOption) {
  params.clear();
  open();
  int16_t answer = 0;
  EXPECT_EQ(cnc_clrmsgbuff(handle, 0), 6);
  EXPECT_EQ(cnc_dispoptmsg(handle, "X"), 6);
  EXPECT_EQ(cnc_optmsgans(handle, &answer), 6);
  // The total covers the three calls above, so none of them reached the server before answering 6.
  EXPECT_EQ(server->received(), 0u);
}

class OptionMessage : public AlarmTest {
 protected:
  uint16_t window16(uint32_t off) { return memory().window16(off); }
  std::string shown_text() {
    // The length word decides how many bytes are read, so the string also shows a wrongly stored
    // length.
    std::string t(window16(option_length), '\0');
    for (size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<char>(memory().window8(option_text + i));
    return t;
  }
};

TEST_F(OptionMessage, OperatorAnswersAfterTheMessageIsShown) {
  open();
  ASSERT_EQ(cnc_dispoptmsg(handle, "LOAD NEXT PART?"), 0);
  EXPECT_EQ(window16(option_flag), 1);
  EXPECT_EQ(shown_text(), "LOAD NEXT PART?");
  EXPECT_EQ(messages->shown(1), std::vector<std::string>{"LOAD NEXT PART?"});
  const auto log = server->log_of(759);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, 0);

  // 77 is a marker: a call that answers -1 must not touch the caller's variable.
  int16_t answer = 77;
  EXPECT_EQ(cnc_optmsgans(handle, &answer), -1);  // not answered yet
  EXPECT_EQ(answer, 77);
  EXPECT_EQ(cnc_dispoptmsg(handle, "SECOND"), -1);
  EXPECT_EQ(shown_text(), "LOAD NEXT PART?");  // nothing changed
  EXPECT_EQ(server->log_of(759).size(), 1u);

  sim::answer_option_message(memory(), 1, 2);
  // Reading does not use up the answer, so repeated calls keep returning 2.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cnc_optmsgans(handle, &answer), 0);
    EXPECT_EQ(answer, 2);
  }
  ASSERT_EQ(cnc_dispoptmsg(handle, "SECOND"), 0);
  // The new message resets the answer word, so the 2 given to the first one cannot be taken for a
  // reply to the second.
  EXPECT_EQ(window16(option_answer), 0);
}

TEST_F(OptionMessage, NullTextShows480Blanks) {
  open();
  ASSERT_EQ(cnc_dispoptmsg(handle, nullptr), 0);
  EXPECT_EQ(shown_text(), std::string(480, ' '));
}

TEST_F(OptionMessage, LongTextIsCutTo480Bytes) {
  open();
  ASSERT_EQ(cnc_dispoptmsg(handle, std::string(600, 'Q').c_str()), 0);
  EXPECT_EQ(shown_text(), std::string(480, 'Q'));
  // The byte right behind the 480 bytes of text is still 0, so the cut also limits what is written
  // to the window.
  EXPECT_EQ(memory().window8(option_text + 480), 0);
}

TEST_F(OptionMessage, FailedRequestClearsTheFlag) {
  open();
  server->answer(759, sim::Answer::fail(5));
  EXPECT_EQ(cnc_dispoptmsg(handle, "X"), 5);
  // With the flag back at 0, the failed message does not stay pending.
  EXPECT_EQ(window16(option_flag), 0);
}

TEST_F(OptionMessage, FlagIsSetUnderTheOptionMessageLock) {
  open();
  // -1 is neither free nor held, so the test also fails if the handler never runs.
  int held_during_request = -1;
  server->on(759, [&](const sim::ReceivedRequest&) {
    held_during_request = core::thread_block_of()->lock_counters[0][0][core::option_message_lock];
    return sim::Answer::ok();
  });
  ASSERT_EQ(cnc_dispoptmsg(handle, "X"), 0);
  EXPECT_EQ(held_during_request, 1);
  EXPECT_EQ(core::thread_block_of()->lock_counters[0][0][core::option_message_lock], 0);
}

}  // namespace
}  // namespace kelvo::state::test
