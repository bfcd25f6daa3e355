#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/ring_records.h"
#include "sim/cnc_layout.h"
#include "sim/screens_data.h"
#include "tests/diagnosis/screens_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

using sim::Answer;

constexpr uint32_t text_area = 0xb0500;
constexpr uint32_t path_window(uint16_t path) { return uint32_t(path - 1) << 16; }

// Another thread with a handle of its own takes path 1's request lock, keeps it `hold_ms`, runs
// `before_release` and gives it back.
class LockHolder {
 public:
  LockHolder(uint32_t hold_ms, std::function<void()> before_release)
      : thread_([this, hold_ms, before = std::move(before_release)] {
          uint16_t own = 0;
          if (cnc_allclibhndl2(0, &own) != 0 || core::check_handle(own) != 0) {
            taken_ = 0;
            return;
          }
          const uint16_t number = core::lock_index_of_code(core::request_channel);
          taken_ = core::take_path_lock(1, number);
          std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
          before();
          released_ = true;
          core::give_path_lock(1, number);
          cnc_freelibhndl(own);
        }) {
    while (taken_ == -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LockHolder() { thread_.join(); }
  int taken() const { return taken_; }
  bool released() const { return released_; }

 private:
  std::atomic<int> taken_{-1};
  std::atomic<bool> released_{false};
  std::thread thread_;
};

class SetScreenTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    cnc = sim::CncImage::two_path();
  }
};

TEST_F(SetScreenTest, GoesThroughPathOnesRingWithTheCurrentPathWord) {
  for (const uint16_t path : {1, 2}) {
    SCOPED_TRACE(path);
    open(path);
    EXPECT_EQ(cnc_setcurscrn(h, 5), 0);
    const auto sent = server->log_of(103);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ring_path, 1);
    EXPECT_EQ(sent[0].path, path);
    EXPECT_EQ(sent[0].length, 2);
    EXPECT_EQ(sent[0].slot_length, 14);
    EXPECT_EQ(sent[0].data_word(0), 5);
    EXPECT_EQ(screens->screen(path), 5);
    // The connection is on its own path's window again: the next request uses its ring.
    EXPECT_EQ(conn()->current_path, path);
    EXPECT_EQ(conn()->path_offset, path_window(path));
    int16_t mode = -7;
    EXPECT_EQ(cnc_getdspmode(h, &mode), 0);
    ASSERT_EQ(server->log_of(712).size(), 1u);
    EXPECT_EQ(server->log_of(712)[0].ring_path, path);
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
  }
}

TEST_F(SetScreenTest, TheCnCsStatusIsTheResult) {
  open(2);
  server->script(103, {Answer::fail(5, {0x01, 0x00})});
  EXPECT_EQ(cnc_setcurscrn(h, 3), 5);
  EXPECT_EQ(conn()->path_offset, path_window(2));
}

TEST_F(SetScreenTest, PathOnesLockHeldByThisThreadAnswersMinus6) {
  open(2);
  const uint16_t number = core::lock_index_of_code(core::request_channel);
  core::set_current_connection(conn());
  ASSERT_EQ(core::take_path_lock(1, number), 1);
  EXPECT_EQ(cnc_setcurscrn(h, 5), -6);
  core::set_current_connection(conn());
  core::give_path_lock(1, number);
  EXPECT_TRUE(server->log_of(103).empty());
  EXPECT_EQ(conn()->path_offset, path_window(2));
  // The lock was given back whole: the next call takes it.
  EXPECT_EQ(cnc_setcurscrn(h, 5), 0);
}

TEST_F(SetScreenTest, WaitsForAnotherThreadsLockAndRestoresTheWindowAfterALinkDrop) {
  open(2);
  LockHolder holder(100, [&] { board_->set_link_up(0, false); });
  ASSERT_EQ(holder.taken(), 1);
  EXPECT_EQ(cnc_setcurscrn(h, 5), -9);
  EXPECT_TRUE(holder.released()) << "the call waited for path 1's request lock";
  EXPECT_TRUE(server->log_of(103).empty());
  EXPECT_EQ(conn()->current_path, 2);
  EXPECT_EQ(conn()->path_offset, path_window(2));
}

class DisplayModeTest : public ScreensTest {};

TEST_F(DisplayModeTest, StoresTheSignExtendedByteOfAOneByteAnswer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // response data after the 6-byte header
    uint16_t length;
    uint16_t status;
    int16_t result;
    int16_t mode;
  };
  const Case cases[] = {
      {"mode 2", {0, 0, 0, 0, 0, 0, 2}, 1, 0, 0, 2},
      {"mode 0xff", {0, 0, 0, 0, 0, 0, 0xff}, 1, 0, 0, -1},
      {"two data bytes", {0, 0, 0, 0, 0, 0, 2, 0}, 2, 0, 2, 77},
      {"no data byte", {}, 0, 0, 2, 77},
      {"a length of one without the byte", {0, 0}, 1, 0, 2, 77},
      {"refused", {}, 0, 5, 5, 77},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer a = c.status == 0 ? Answer::ok(c.bytes) : Answer::fail(c.status);
    a.length = c.length;
    server->script(712, {a});
    server->clear_log();
    int16_t mode = 77;
    EXPECT_EQ(cnc_getdspmode(h, &mode), c.result);
    EXPECT_EQ(mode, c.mode);
    const auto sent = server->log_of(712);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot_length, 6);
    EXPECT_EQ(sent[0].length, 0);
    EXPECT_EQ(sent[0].path, 1);
  }
}

TEST_F(DisplayModeTest, ReadsTheModeOfThePath) {
  cnc = sim::CncImage::two_path();
  decl.display_modes = {{1, 3}, {2, 4}};
  open(2);
  int16_t mode = 0;
  EXPECT_EQ(cnc_getdspmode(h, &mode), 0);
  EXPECT_EQ(mode, 4);
}

class NcCommandTest : public ScreensTest {
 protected:
  // Marks over the text area, to see whether and how far the call wrote there.
  void mark_text_area(uint16_t path = 1) {
    const std::vector<uint8_t> marks(2 + 256, 0xa5);
    mem().poke_bytes(sim::window_space, sim::window_base + path_window(path) + text_area,
                     marks.data(), marks.size());
  }
  uint32_t text_area_word(uint16_t path = 1) {
    return mem().window32(path_window(path) + text_area);
  }
};

TEST_F(NcCommandTest, TextGoesToTheTextAreaAndTheRequestNamesIt) {
  struct Case {
    std::string text;
    int16_t result;
    size_t requests;
    uint16_t length;       // data length of 710
    uint16_t slot_length;  // of 710
    bool written;          // the text area holds the text
  };
  const Case cases[] = {
      {"abc", 0, 1, 6, 18, true},
      {"", 0, 1, 0, 12, false},
      {std::string(255, 'G'), 0, 1, 6, 18, true},
      {std::string(256, 'G'), 2, 0, 0, 0, false},
      {std::string(1000, 'G'), 2, 0, 0, 0, false},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    mark_text_area();
    server->clear_log();
    EXPECT_EQ(cnc_startnccmd2(h, c.text.c_str()), c.result);
    const auto sent = server->log_of(710);
    ASSERT_EQ(sent.size(), c.requests);
    if (c.written) {
      EXPECT_EQ(mem().window16(text_area), c.text.size());
      std::string area(c.text.size() + 1, '\0');
      mem().peek_bytes(sim::window_space, sim::window_base + text_area + 2, area.data(),
                       area.size());
      EXPECT_EQ(area.substr(0, c.text.size()), c.text);
      EXPECT_EQ(static_cast<uint8_t>(area.back()), 0xa5) << "no terminator is written";
      EXPECT_EQ(screens->command_text(), c.text);
    } else {
      EXPECT_EQ(text_area_word(), 0xa5a5a5a5u);
    }
    if (c.requests == 0) continue;
    EXPECT_EQ(sent[0].path, 0);
    EXPECT_EQ(sent[0].length, c.length);
    EXPECT_EQ(sent[0].slot_length, c.slot_length);
    EXPECT_EQ(sent[0].arguments, (std::array<uint16_t, 3>{0, 0, 0}));
    if (c.length == 6) {
      EXPECT_EQ(sent[0].data_long(0), text_area);
      EXPECT_EQ(sent[0].data_word(4), sim::default_window_space_code);
    }
  }
}

TEST_F(NcCommandTest, WithoutATextSendsWhatAnEmptyTextSends) {
  open();
  ASSERT_EQ(cnc_startnccmd(h), 0);
  ASSERT_EQ(cnc_startnccmd2(h, ""), 0);
  const auto sent = server->log_of(710);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].record, sent[1].record);
  EXPECT_TRUE(screens->command_running());
}

TEST_F(NcCommandTest, TextLiesInTheCurrentPathsWindow) {
  cnc = sim::CncImage::two_path();
  open(2);
  mark_text_area(1);
  EXPECT_EQ(cnc_startnccmd2(h, "M30"), 0);
  EXPECT_EQ(mem().window16(path_window(2) + text_area), 3);
  EXPECT_EQ(text_area_word(1), 0xa5a5a5a5u);
  ASSERT_EQ(server->log_of(710).size(), 1u);
  EXPECT_EQ(server->log_of(710)[0].ring_path, 2);
  EXPECT_EQ(server->log_of(710)[0].path, 0);
  EXPECT_EQ(screens->command_text(), "M30");
}

TEST_F(NcCommandTest, StopSendsTheShortForm) {
  open();
  ASSERT_EQ(cnc_startnccmd(h), 0);
  EXPECT_EQ(cnc_stopnccmd(h), 0);
  const auto sent = server->log_of(711);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot_length, 6);
  EXPECT_EQ(sent[0].length, 0);
  EXPECT_FALSE(screens->command_running());
}

TEST_F(NcCommandTest, TheCnCsStatusIsTheResult) {
  open();
  server->answer(710, Answer::fail(5));
  server->answer(711, Answer::fail(1));
  EXPECT_EQ(cnc_startnccmd2(h, "X"), 5);
  EXPECT_EQ(cnc_stopnccmd(h), 1);
}

TEST_F(NcCommandTest, RequestLockHeldByThisThreadAnswersMinus6) {
  open();
  core::set_current_connection(conn());
  ASSERT_EQ(core::take_lock(core::request_channel), 0);
  mark_text_area();
  EXPECT_EQ(cnc_startnccmd2(h, "abc"), -6);
  EXPECT_EQ(cnc_stopnccmd(h), -6);
  int16_t mode = 77;
  EXPECT_EQ(cnc_getdspmode(h, &mode), -6);
  core::set_current_connection(conn());
  core::give_lock(core::request_channel);
  EXPECT_EQ(mode, 77);
  EXPECT_EQ(text_area_word(), 0xa5a5a5a5u);
  EXPECT_EQ(server->received(), 0u);
}

class BoardScreenTest : public ScreensTest {
 protected:
  size_t control_calls(uint32_t code) {
    size_t n = 0;
    for (const auto& a : board_->log())
      if (a.kind == sim::SimBoard::Access::Kind::Control && a.addr == code) ++n;
    return n;
  }
};

TEST_F(BoardScreenTest, FirstTypeBoardKeepsTheScreen) {
  board_->board_type = 1;
  open();
  EXPECT_EQ(cnc_slctscrn(h, -2), 0);
  EXPECT_EQ(board_->screen, 0xfffeu) << "zero-extended";
  board_->screen = 0x12345;
  int16_t screen = 0;
  EXPECT_EQ(cnc_getcrntscrn(h, &screen), 0);
  EXPECT_EQ(screen, 0x2345);
}

TEST_F(BoardScreenTest, SecondTypeBoardAnswers1WithoutTheDriver) {
  open();
  board_->clear_log();
  int16_t screen = 9;
  EXPECT_EQ(cnc_getcrntscrn(h, &screen), 1);
  EXPECT_EQ(cnc_slctscrn(h, 3), 1);
  EXPECT_EQ(screen, 9);
  EXPECT_EQ(control_calls(sim::SimBoard::nt_read_screen), 0u);
  EXPECT_EQ(control_calls(sim::SimBoard::nt_select_screen), 0u);
}

TEST_F(BoardScreenTest, FailedDriverCallAnswersMinus3) {
  board_->board_type = 1;
  open();
  board_->fail_control(sim::SimBoard::nt_read_screen);
  board_->fail_control(sim::SimBoard::nt_select_screen);
  int16_t screen = 9;
  EXPECT_EQ(cnc_getcrntscrn(h, &screen), -3);
  EXPECT_EQ(screen, 9);
  EXPECT_EQ(cnc_slctscrn(h, 3), -3);
}

class LanguageTest : public ScreensTest {};

TEST_F(LanguageTest, ReadsTheSystemAreaByteZeroExtended) {
  for (const uint8_t language : {0, 3, 0xff}) {
    SCOPED_TRACE(int{language});
    decl.language = language;
    open();
    int16_t read = -1;
    EXPECT_EQ(cnc_getlanguage(h, &read), 0);
    EXPECT_EQ(read, language);
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
  }
}

}  // namespace
}  // namespace kelvo::diagnosis::test
