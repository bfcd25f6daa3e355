/*
 * Checks how the library's calls find and drive a separate display program: they look up a named
 * block, take the window handle from it, and send the window a message or show it. Most tests
 * install a TestDesktop and run on a simulated clock; they lay out the block or window, make the
 * call, then compare what the desktop recorded and how long was slept. The records pile up over
 * calls, so loops clear those they compare. On Linux a last test runs a real program in real time.
 */
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/test_desktop.h"
#include "tests/diagnosis/screens_fixture.h"

#ifdef __linux__
#include "tests/multiprocess/processes.h"
#endif

namespace kelvo::diagnosis::test {
namespace {

using kelvo::test::TestDesktop;

// Bound as references, not copies, so nothing here depends on whether TestDesktop's strings were
// built first.
const std::string& program_block = TestDesktop::program_block;
const std::string& print_block = TestDesktop::print_block;
constexpr uint32_t window = 0x00c0ffee;

// Puts the simulated desktop in place after the base set-up and takes it out before the base
// tear-down.
class ScreenProgramTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    platform::install_desktop(desktop);
  }
  void TearDown() override {
    platform::install_desktop(nullptr);
    ScreensTest::TearDown();
  }
  // Module slot 1 with the given ID in the CNC's module tables (145: slot codes, 140: IDs).
  void module(uint16_t id) {
    // The fill leaves every other slot and ID at 0xff. Slot 1's two-byte ID goes to offset 0x42 of
    // the ID table.
    std::vector<uint8_t> slots(16, 0xff);
    slots[0] = 0x01;
    std::vector<uint8_t> ids(0x80, 0xff);
    std::memcpy(ids.data() + 0x40 + 2, &id, sizeof id);
    cnc.path(1).table(145, slots).table(140, ids);
  }

  std::shared_ptr<TestDesktop> desktop = std::make_shared<TestDesktop>();
};

TEST_F(ScreenProgramTest, WithoutTheProgramTheWaitEndsWithItsTimeOut) {
  struct Case {
    int32_t timeout_s;
    int16_t result;
    size_t looks;
    uint64_t slept_ms;
  };
  // A look comes before each sleep. After 31 sleeps 992 ms have passed, less than 1000, so a 32nd
  // follows: 1024 ms, and 33 looks with the first.
  const Case cases[] = {
      {0, 1, 1, 0},      // one look
      {-1, 3, 0, 0},     // refused: it would wait without end
      {1, 1, 33, 1024},  // every 32 ms until 1000 ms have passed
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout_s);
    desktop->looked_up.clear();
    const uint64_t before = clock_.slept_ms();
    EXPECT_EQ(cnc_sdfstatchg(h, 0, 0, 0, c.timeout_s), c.result);
    EXPECT_EQ(desktop->looked_up.size(), c.looks);
    EXPECT_EQ(clock_.slept_ms() - before, c.slept_ms);
  }
  ASSERT_FALSE(desktop->looked_up.empty());
  EXPECT_EQ(desktop->looked_up[0], program_block);
  EXPECT_TRUE(desktop->messages.empty());
}

TEST_F(ScreenProgramTest, LargeTimeOutsDoNotWrapShort) {
  open();
  // The window must appear later than 704 ms, or a wrapped time-out would find it too.
  desktop->program_window(window, platform::tick_ms() + 2000);
  // 4294968 s is 2^32 ms and a little: taken in 32 bits it would be 704 ms.
  EXPECT_EQ(cnc_sdfstatchg(h, 2, 0, 0, 4294968), 0);
  EXPECT_GE(clock_.slept_ms(), 2000u);
}

TEST_F(ScreenProgramTest, KindsSendTheirMessagesToTheProgramsWindow) {
  struct Case {
    int16_t kind;
    int32_t value;
    std::optional<uint32_t> answer;
    int16_t result;
    std::optional<TestDesktop::Message> sent;
  };
  // Kind 0 sends 0x0010, WM_CLOSE on Windows, and drops the value 77; kinds 2 and 3 pass the value
  // as wparam, -5 as 0xfffffffb. The result is 1 both when the window answers 1 and when the
  // message isn't delivered.
  const Case cases[] = {
      {0, 77, 0, 0, TestDesktop::Message{window, 0x0010, 0, 0, 5000}},
      {2, -5, 0, 0, TestDesktop::Message{window, 0x80c8, 0xfffffffb, 0, 5000}},
      {3, 9, 0, 0, TestDesktop::Message{window, 0x80c9, 9, 0, 5000}},
      {2, 1, 1, 1, TestDesktop::Message{window, 0x80c8, 1, 0, 5000}},             // answered 1
      {0, 0, std::nullopt, 1, TestDesktop::Message{window, 0x0010, 0, 0, 5000}},  // not delivered
      {9, 0, 0, 4, std::nullopt},
      {-1, 0, 0, 4, std::nullopt},
  };
  desktop->program_window(window);
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    desktop->messages.clear();
    desktop->answer = c.answer;
    EXPECT_EQ(cnc_sdfstatchg(h, c.kind, 0, c.value, 0), c.result);
    if (!c.sent) {
      EXPECT_TRUE(desktop->messages.empty());
      continue;
    }
    ASSERT_EQ(desktop->messages.size(), 1u);
    const TestDesktop::Message& m = desktop->messages[0];
    EXPECT_EQ(m.window, c.sent->window);
    EXPECT_EQ(m.message, c.sent->message);
    EXPECT_EQ(m.wparam, c.sent->wparam);
    EXPECT_EQ(m.lparam, c.sent->lparam);
    EXPECT_EQ(m.timeout_ms, c.sent->timeout_ms);
  }
  EXPECT_TRUE(desktop->shown.empty());
  EXPECT_TRUE(server->log_of(103).empty());
}

// The answer is 1 for the missing window, not the 4 of an unknown kind, because the kind is looked
// at only after the wait.
TEST_F(ScreenProgramTest, UnknownKindWithoutTheProgramWaitsFirst) {
  open();
  EXPECT_EQ(cnc_sdfstatchg(h, 9, 0, 0, 0), 1);
}

TEST_F(ScreenProgramTest, ShowSetsTheScreenThenShowsTheWindow) {
  struct Case {
    const char* what;
    uint16_t module_id;
    int16_t screen;
    bool screen_set;
  };
  // Screen 7 goes to the CNC only with module 73 in the tables. Leaving it out is no error: the
  // result stays 0 and the window is shown.
  const Case cases[] = {
      {"screen 3", 0x1234, 3, true},
      {"screen 7 without module 73", 0x1234, 7, false},
      {"screen 7 with module 73", 73, 7, true},
      {"module 73 after the end of the list", 0xffff, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cnc = sim::CncImage::mill();
    module(c.module_id);
    desktop->program_window(window);
    desktop->shown.clear();
    open();
    EXPECT_EQ(cnc_sdfstatchg(h, 1, c.screen, 5, 0), 0);
    const auto sent = server->log_of(103);
    ASSERT_EQ(sent.size(), c.screen_set ? 1u : 0u);
    if (c.screen_set) {
      EXPECT_EQ(sent[0].data_word(0), c.screen);
    }
    ASSERT_EQ(desktop->shown.size(), 1u);
    EXPECT_EQ(desktop->shown[0].window, window);
    EXPECT_EQ(desktop->shown[0].command, 5);
    // Handle and server go with each case, so the next open() starts a CNC from the changed image.
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
  }
}

TEST_F(ScreenProgramTest, ShowAfterAStartingProgramPausesHalfASecond) {
  struct Case {
    uint32_t appears_ms;
    uint64_t slept_ms;  // the wait's polls, and the pause
  };
  // The pause follows only a wait of more than one poll. A window that appears at 40 ms is missed
  // by the looks at 0 and 32 ms.
  const Case cases[] = {
      {0, 0},
      {20, 32},        // found after 32 ms: not more than one poll
      {40, 64 + 500},  // found after 64 ms
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appears_ms);
    desktop->program_window(window, platform::tick_ms() + c.appears_ms);
    desktop->shown.clear();
    const uint64_t before = clock_.slept_ms();
    EXPECT_EQ(cnc_sdfstatchg(h, 1, 2, 1, 1), 0);
    EXPECT_EQ(clock_.slept_ms() - before, c.slept_ms);
    ASSERT_EQ(desktop->shown.size(), 1u);
  }
  EXPECT_EQ(server->log_of(103).size(), 3u);
}

TEST_F(ScreenProgramTest, ShowGivesTheScreensResultAndShowsAnyway) {
  desktop->program_window(window);
  open();
  server->answer(103, sim::Answer::fail(5));
  EXPECT_EQ(cnc_sdfstatchg(h, 1, 2, 1, 0), 5);
  EXPECT_EQ(desktop->shown.size(), 1u);
}

TEST_F(ScreenProgramTest, BlockThatCannotBeMappedCountsAsMissing) {
  desktop->unmappable(program_block);
  desktop->unmappable(print_block);
  open();
  EXPECT_EQ(cnc_sdfstatchg(h, 0, 0, 0, 0), 1);
  char name[KV_PRINT_FILE_NAME_SIZE];
  EXPECT_EQ(cnc_getprntname(h, name), 1);
  // A block too short for the window handle is no window either.
  desktop->block(program_block, {1, 2});
  EXPECT_EQ(cnc_sdfmnghwnd(h, 0, 0, 0), 1);
}

TEST_F(ScreenProgramTest, ManageChecksKindAndLParamAfterTheWait) {
  struct Case {
    int16_t kind;
    int32_t lparam;
    int16_t result;
    uint32_t message;  // 0: none sent
  };
  // The kind is checked before lparam: -1 with 0x4000 gives 4, not 3. lparam 0x3fff still passes,
  // while 0x4000 and -1 do not. wparam has no such check, and -2 goes out as 0xfffffffe.
  const Case cases[] = {
      {0, 0x3fff, 0, 0x8064}, {1, 0, 0, 0x8065}, {1, 0x4000, 3, 0},
      {0, -1, 3, 0},          {2, 0, 4, 0},      {-1, 0x4000, 4, 0},
  };
  desktop->program_window(window);
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.lparam);
    desktop->messages.clear();
    EXPECT_EQ(cnc_sdfmnghwnd(h, c.kind, -2, c.lparam), c.result);
    if (c.message == 0) {
      EXPECT_TRUE(desktop->messages.empty());
      continue;
    }
    ASSERT_EQ(desktop->messages.size(), 1u);
    EXPECT_EQ(desktop->messages[0].message, c.message);
    EXPECT_EQ(desktop->messages[0].wparam, 0xfffffffeu);
    EXPECT_EQ(desktop->messages[0].lparam, static_cast<uint32_t>(c.lparam));
  }
  desktop->answer = 1;
  EXPECT_EQ(cnc_sdfmnghwnd(h, 0, 0, 0), 1);
}

TEST_F(ScreenProgramTest, ManageWaitsThreeSecondsForTheProgram) {
  open();
  // With a look every 32 ms the wait ends at 94 * 32 = 3008 ms. The window that appears at 2900 ms
  // below is found at 2912, still in time.
  EXPECT_EQ(cnc_sdfmnghwnd(h, 0, 0, 0), 1);
  EXPECT_GE(clock_.slept_ms(), 3000u);
  EXPECT_LT(clock_.slept_ms(), 3000u + 32);
  desktop->program_window(window, platform::tick_ms() + 2900);
  EXPECT_EQ(cnc_sdfmnghwnd(h, 0, 0, 0), 0);
}

TEST_F(ScreenProgramTest, PrintNameIsCopiedWithItsNulWithinBlockAnd256Bytes) {
  // Pads with 'x', so a block without a NUL really has none.
  auto bytes = [](const std::string& text, size_t size) {
    std::vector<uint8_t> out(size, 'x');
    std::memcpy(out.data(), text.data(), std::min(text.size(), size));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    int16_t result;
    std::string name;
  };
  // The 256 bytes include the NUL: 255 characters pass, 256 do not. The explicit length 13 keeps
  // the NUL that a plain conversion from a C string would drop.
  const Case cases[] = {
      {"a name", bytes(std::string("D:\\PRINT.TXT\0", 13), 512), 0, "D:\\PRINT.TXT"},
      {"255 characters", bytes(std::string(255, 'n') + '\0', 300), 0, std::string(255, 'n')},
      {"300 bytes, no NUL", bytes(std::string(300, 'n'), 300), 2, ""},
      {"the NUL past 256 bytes", bytes(std::string(256, 'n') + '\0', 300), 2, ""},
      {"a short block without NUL", bytes("AB", 2), 2, ""},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop->block(print_block, c.block);
    // The '#' fill shows what was written: after a name of 12 characters the NUL is at 12 and byte
    // 13 is still '#'. On a failure the whole array must be.
    std::vector<char> name(KV_PRINT_FILE_NAME_SIZE + 8, '#');
    EXPECT_EQ(cnc_getprntname(h, name.data()), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(name.data()), c.name);
      EXPECT_EQ(name[c.name.size() + 1], '#') << "nothing past the NUL";
    } else {
      EXPECT_EQ(name, std::vector<char>(name.size(), '#'));
    }
  }
}

TEST_F(ScreenProgramTest, PrintNameWithoutTheProgramAnswers1) {
  open();
  // One lookup and no wait: a missing block is answered at once, with nothing written.
  char name[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(cnc_getprntname(h, name), 1);
  EXPECT_EQ(name[0], '#');
  ASSERT_EQ(desktop->looked_up.size(), 1u);
  EXPECT_EQ(desktop->looked_up[0], print_block);
}

#ifdef __linux__

// The stand-in display program as a process of its own, reached through the host's services:
// its blocks in shared memory and its window's socket.
class DisplayProgramTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    platform::set_clock(nullptr);  // the program answers in real time
  }
  void TearDown() override {
    program_ = kelvo::testing::ChildProcess();
    ScreensTest::TearDown();
  }
  // Starts kelvo-display and reads its output up to the ready line.
  void start(std::vector<std::string> options) {
    // The binary's path becomes the first argument, and the prefix in the environment gives both
    // processes the same object names. The ready line is awaited so that no call comes before the
    // program is up.
    options.insert(options.begin(), KELVO_DISPLAY_BINARY);
    program_ = kelvo::testing::ChildProcess::spawn(
        options, {"KELVO_OBJECT_PREFIX=" + platform::object_prefix()});
    ASSERT_TRUE(program_.started());
    const std::optional<std::string> line = program_.read_line();
    ASSERT_TRUE(line.has_value());
    ASSERT_EQ(line->rfind("kelvo-display ready: ", 0), 0u) << *line;
  }
  kelvo::testing::ChildProcess program_;
};

// The close, kind 0, must follow the calls that need the window, since it ends the program. The
// managed message gets the 1 of --answer, but the close is answered 0. The printed lines show the
// order in which the program saw the calls.
TEST_F(DisplayProgramTest, CallsDriveTheProgramThroughItsBlocksAndWindow) {
  start({"--window", "31337", "--print-name", "/var/spool/print-0.txt", "--answer", "1"});
  open();
  char name[KV_PRINT_FILE_NAME_SIZE] = {};
  EXPECT_EQ(cnc_getprntname(h, name), 0);
  EXPECT_STREQ(name, "/var/spool/print-0.txt");
  EXPECT_EQ(cnc_sdfmnghwnd(h, 1, 5, 6), 1) << "the window answered 1";
  EXPECT_EQ(cnc_sdfstatchg(h, 1, 3, 5, 1), 0);
  EXPECT_EQ(screens->screen(1), 3);
  EXPECT_EQ(cnc_sdfstatchg(h, 0, 0, 0, 1), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(program_.read_to_end(lines));
  EXPECT_EQ(program_.wait(), 0) << "a close answered 0 ends the program";
  const std::vector<std::string> expected = {"message 0x8065 wparam 5 lparam 6: 1", "show 5",
                                             "message 0x0010 wparam 0 lparam 0: 0",
                                             "kelvo-display stopped"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(cnc_getprntname(h, name), 1) << "the blocks went with the program";
  EXPECT_EQ(cnc_sdfstatchg(h, 2, 0, 0, 0), 1);
}

#endif

}  // namespace
}  // namespace kelvo::diagnosis::test
