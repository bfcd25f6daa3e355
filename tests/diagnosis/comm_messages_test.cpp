// The communication messages against the simulated CNC: the log ring, the operation messages,
// the sent and received texts read while their indexes stand still, and the acknowledgement.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/comm_messages_data.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis {
namespace {

namespace cm = sim::comm_messages;

// A text of 640 characters whose character i names its line: "0" for line 0, "1" for line 1...
std::string line_text() {
  std::string text;
  for (int line = 0; line < 8; ++line) text += std::string(80, static_cast<char>('0' + line));
  return text;
}

class CommMessagesTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    server_.reset();
    core::reset_bus_config();
    OpenTest::TearDown();
  }
  uint16_t open_messages(const sim::CommMessagesDecl& decl,
                         sim::Preset preset = sim::Preset::mill) {
    sim::Machine m = sim::make_machine(preset);
    m.path(1).builders.push_back([&](sim::CncImage& cnc, uint16_t, const sim::PathData&) {
      layout_ = sim::add_comm_message_tables(cnc, 1, decl);
    });
    cnc_ = m.build();
    install(cnc_);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    sim::install_handlers(m, *server_, board_->node(0));
    return open_handle();
  }
  uint32_t table_address(uint16_t table) { return cnc_.path(1).table_address(table); }
  sim::CncImage cnc_;
  sim::CommMessagesLayout layout_{};
  std::unique_ptr<sim::CncServer> server_;
};

struct LogCase {
  const char* name;
  uint16_t first, end;
  int16_t expect;
  std::string text;
};

class CommLog : public CommMessagesTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(CommLog, CopiesTheRingWithoutZeros) {
  const LogCase& c = GetParam();
  sim::CommMessagesDecl d;
  for (size_t i = 0; i < 256; ++i) d.log[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 'a' + i % 26);
  d.log_first = c.first;
  d.log_end = c.end;
  const uint16_t h = open_messages(d);
  std::vector<char> text(257, '#');
  EXPECT_EQ(cnc_rdcomlogmsg(h, text.data()), c.expect);
  if (c.expect == 0) {
    EXPECT_EQ(std::string(text.data()), c.text);
  } else {
    EXPECT_EQ(text[0], '#');  // nothing copied
  }
}

// Ring byte i: 0 when i is a multiple of 7, else 'a' + i % 26.
INSTANTIATE_TEST_SUITE_P(
    Indexes, CommLog,
    ::testing::Values(LogCase{"Wrapped", 250, 4, 0, "qrtuvbcd"},  // 250..255 then 0..3, no 252, 0
                      LogCase{"Empty", 9, 9, 0, ""}, LogCase{"Straight", 8, 11, 0, "ijk"},
                      LogCase{"FirstOutside", 300, 4, -2, ""},
                      LogCase{"EndOutside", 4, 256, -2, ""}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST_F(CommMessagesTest, LogIsCopiedAgainWhenItsIndexesMove) {
  sim::CommMessagesDecl d;
  d.log[1] = 'x';
  d.log[2] = 'y';
  d.log[3] = 'z';
  d.log_first = 1;
  d.log_end = 2;
  const uint16_t h = open_messages(d);
  // The first index reads 1, then 2 (moved), then 2 and 2: the second copy stands.
  board_->script_reads(0, sim::CncImage::table_space, table_address(cm::log_end), 2, {2, 3, 3});
  std::vector<char> text(257, '#');
  ASSERT_EQ(cnc_rdcomlogmsg(h, text.data()), 0);
  EXPECT_STREQ(text.data(), "xy");
}

TEST_F(CommMessagesTest, LogThatNeverStandsStillAnswers13) {
  sim::CommMessagesDecl d;
  d.log_end = 5;
  const uint16_t h = open_messages(d);
  core::bus_config().stable_reads = 4;
  std::vector<uint32_t> moving;
  for (uint32_t i = 0; i < 20; ++i) moving.push_back(i % 2 == 0 ? 5 : 6);
  board_->script_reads(0, sim::CncImage::table_space, table_address(cm::log_end), 2, moving);
  std::vector<char> text(257);
  EXPECT_EQ(cnc_rdcomlogmsg(h, text.data()), 13);
}

TEST_F(CommMessagesTest, LogOnlyOnMillsAndLathes) {
  const uint16_t h = open_messages({}, sim::Preset::punch);
  std::vector<char> text(257);
  EXPECT_EQ(cnc_rdcomlogmsg(h, text.data()), 1);
}

TEST_F(CommMessagesTest, OperationMessagesCutToTheirSlots) {
  sim::CommMessagesDecl d;
  d.operation = {"FIRST", std::string(128, 'L'), "", "FOURTH", "FIFTH"};
  d.operation_lengths = {0, 200, 0, 3, 0};
  const uint16_t h = open_messages(d);
  std::vector<char> text(KV_COM_OPEMSG_TEXT + 8, '#');
  ASSERT_EQ(cnc_rdcomopemsg(h, text.data()), 0);
  EXPECT_STREQ(text.data(), "FIRST");
  EXPECT_EQ(std::string(text.data() + 129), std::string(128, 'L'));
  EXPECT_STREQ(text.data() + 258, "");
  EXPECT_STREQ(text.data() + 387, "FOU");
  EXPECT_STREQ(text.data() + 516, "FIFTH");
  EXPECT_EQ(text[KV_COM_OPEMSG_TEXT], '#');
}

TEST_F(CommMessagesTest, OperationMessagesInTheFarBlock) {
  sim::CommMessagesDecl d;
  d.operation = {"PAGE", "", "", "", ""};
  d.far_block = true;
  const uint16_t h = open_messages(d);
  std::vector<char> text(KV_COM_OPEMSG_TEXT);
  ASSERT_EQ(cnc_rdcomopemsg(h, text.data()), 0);
  EXPECT_STREQ(text.data(), "PAGE");
}

struct TextCase {
  uint8_t line;
  int16_t expect;
};

class CommReceived : public CommMessagesTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CommReceived, StartsAtTheLineAndWraps) {
  const TextCase c = GetParam();
  sim::CommMessagesDecl d;
  d.received = line_text();
  d.received_line = c.line;
  d.received_waiting = true;
  const uint16_t h = open_messages(d);
  std::vector<char> text(KV_COM_MSG_TEXT, '#');
  EXPECT_EQ(cnc_rdrcvmsg(h, text.data()), c.expect);
  int16_t state = -1;
  ASSERT_EQ(cnc_rdrcvstat(h, &state), 0);
  if (c.expect != 0) {
    EXPECT_EQ(text[0], '#');
    EXPECT_TRUE(server_->log_of(cm::acknowledge).empty());
    EXPECT_EQ(state, 1);
    return;
  }
  const std::string expected =
      line_text().substr(80u * c.line) + line_text().substr(0, 80u * c.line);
  EXPECT_EQ(std::string(text.data()), expected);
  ASSERT_EQ(server_->log_of(cm::acknowledge).size(), 1u);
  EXPECT_EQ(server_->log_of(cm::acknowledge)[0].slot_length, 12);
  EXPECT_EQ(state, 0);  // the CNC has cleared the flag
}

INSTANTIATE_TEST_SUITE_P(Lines, CommReceived,
                         ::testing::Values(TextCase{0, 0}, TextCase{3, 0}, TextCase{7, 0},
                                           TextCase{8, -2}, TextCase{9, -2}));

TEST_F(CommMessagesTest, SentTextIsCopiedAgainWhenTheLineMoves) {
  sim::CommMessagesDecl d;
  d.sent = line_text();
  d.sent_line = 1;
  const uint16_t h = open_messages(d);
  board_->script_reads(0, sim::CncImage::table_space, table_address(cm::sent_line), 1, {1, 2, 2});
  std::vector<char> text(KV_COM_MSG_TEXT);
  ASSERT_EQ(cnc_rdsndmsg(h, text.data()), 0);
  EXPECT_EQ(text[0], '2');
  EXPECT_EQ(text[639], '1');
  EXPECT_TRUE(server_->log_of(cm::acknowledge).empty());
}

TEST_F(CommMessagesTest, AreaNotReadableAnswers13WithoutAcknowledgement) {
  sim::CommMessagesDecl d;
  d.area_state = 2;
  const uint16_t h = open_messages(d);
  std::vector<char> text(KV_COM_MSG_TEXT, '#');
  EXPECT_EQ(cnc_rdrcvmsg(h, text.data()), 13);
  EXPECT_EQ(cnc_rdsndmsg(h, text.data()), 13);
  EXPECT_TRUE(server_->log_of(cm::acknowledge).empty());
}

TEST_F(CommMessagesTest, AcknowledgementStatusIsTheResult) {
  const uint16_t h = open_messages({});
  server_->answer(cm::acknowledge, sim::Answer::fail(5));
  std::vector<char> text(KV_COM_MSG_TEXT);
  EXPECT_EQ(cnc_rdrcvmsg(h, text.data()), 5);
}

TEST_F(CommMessagesTest, MissingTables) {
  const uint16_t h = open_messages({});
  // The directory ends before table 229.
  board_->node(0).set_window16(cnc_.path(1).window_offset() + 0x1c, 229);
  std::vector<char> text(KV_COM_LOG_TEXT);
  int16_t state = 7;
  EXPECT_EQ(cnc_rdrcvstat(h, &state), -7);
  EXPECT_EQ(state, 7);
  EXPECT_EQ(cnc_rdrcvmsg(h, text.data()), -7);
  EXPECT_EQ(cnc_rdsndmsg(h, text.data()), -7);
  EXPECT_EQ(cnc_rdcomlogmsg(h, text.data()), 0);
  EXPECT_EQ(cnc_rdcomopemsg(h, text.data()), 0);
}

}  // namespace
}  // namespace kelvo::diagnosis
