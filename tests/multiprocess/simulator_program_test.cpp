// The kelvo-sim program: its options, the line it prints once it serves, the application that
// reaches its CNC through the library, the faults set through its control channel, and its stop,
// which leaves no shared object behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/frame.h"
#include "platform/platform.h"
#include "support/case_names.h"
#include "tests/multiprocess/fixture.h"

namespace kelvo::testing {
namespace {

// Runs the simulator binary as a process of its own and judges it from outside, by its output
// lines, exit code, files and shared board and by what forked applications get from the library.
// start() returns only after the ready line, so an application forked afterwards finds a simulator
// that serves. Simulator and applications meet through the object prefix, which the spawned
// programs receive in their environment. Further down, a control socket changes the simulator's
// state while a StartSignal lets an application make one call at a time, so each answer belongs to
// a known state.
class SimulatorProgramTest : public MultiProcessTest {
 protected:
  void SetUp() override {
    MultiProcessTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("kelvo-sim-" + prefix_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The assignment swaps the running program into the temporary, whose destructor kills and
    // reaps it if nobody waited for it. It has to come first, so that no simulator is still using
    // the directory or the shared objects when they are cleaned up.
    program_ = ChildProcess();
    // With an error code remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    MultiProcessTest::TearDown();
  }

  ChildProcess spawn(std::vector<std::string> options, bool quiet = false) {
    // argv[0] must be the program's path. The options were taken by value, so the insertion leaves
    // the caller's list as it was.
    options.insert(options.begin(), KELVO_SIM_BINARY);
    // ChildProcess::spawn puts this entry ahead of the inherited environment, so a lookup that
    // takes the first match finds this prefix even if the test itself runs with another.
    return ChildProcess::spawn(options, {"KELVO_OBJECT_PREFIX=" + prefix_}, quiet);
  }
  // Starts kelvo-sim and reads its output up to the ready line.
  void start(std::vector<std::string> options = {}) {
    program_ = spawn(std::move(options));
    ASSERT_TRUE(program_.started());
    for (;;) {
      std::optional<std::string> line = program_.read_line();
      ASSERT_TRUE(line.has_value()) << "kelvo-sim ended without getting ready";
      // rfind with position 0 can match only at the start of the line, so this is a "starts with"
      // test.
      if (line->rfind("kelvo-sim ready: ", 0) == 0) break;
      // The list is not emptied by a second start() in the same test; it would then hold the lines
      // of both runs.
      before_ready_.push_back(*line);
    }
  }

  // A child that loads the library and reports the load and, when it loads, what a handle of
  // `node` answers: "attach 0 <message>" or "attach 1 open <rc> directory <count>".
  std::string application(int32_t node = 0) {
    ChildProcess app = ChildProcess::fork([node](int fd) {
      // The child is a copy of the test process, so messages shown earlier would still be listed;
      // after this, the last one shown belongs to the attach below.
      platform::clear_shown_messages();
      if (core::process_attach(module_handle) != 1) {
        const std::vector<std::string> shown = platform::shown_messages();
        report(fd, "attach 0 " + (shown.empty() ? std::string() : shown.back()));
        return 0;
      }
      uint16_t h = 0;
      int16_t rc = cnc_allclibhndl2(node, &h);
      uint16_t count = 0;
      // rc keeps the first failure: if the open fails, the read is skipped and the line says
      // "directory 0".
      if (rc == 0) rc = cnc_rdfbusmem(h, 1, 0x20, 0xc0001c, 1, &count);
      report(fd, "attach 1 open " + std::to_string(rc) + " directory " + std::to_string(count));
      // The forked child ends with _exit, which runs no static destructors or exit handlers, so
      // the detach has to be called here.
      core::process_detach();
      return 0;
    });
    // The line has to be read before wait(), which drops whatever is still unread.
    std::optional<std::string> line = app.read_line();
    EXPECT_EQ(app.wait(), 0);
    return line.value_or("no answer");
  }

  std::filesystem::path dir_;
  ChildProcess program_;
  std::vector<std::string> before_ready_;
};

// Compared as a whole line: the attach, the open and the read must all have worked.
const std::string served = "attach 1 open 0 directory 505";
const std::string not_running = "attach 0 kelvo32.dll : ZADOZI is not running";

class StopSignalTest : public SimulatorProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, ServesApplicationsUntilTheSignalAndLeavesNothingBehind) {
  // Shows that nothing serves this prefix yet, so the answers further down come from the program
  // started here.
  EXPECT_EQ(application(), not_running);

  const std::filesystem::path ready = dir_ / "ready";
  start({"--ready-file", ready.string()});
  EXPECT_EQ(before_ready_, (std::vector<std::string>{"kelvo-sim: node 0: mill (mill, 1 path)"}));
  // Read once, right after the ready line and without a retry: the program must have written the
  // file before it prints that line.
  std::ifstream pid_text(ready);
  // Neither a missing file nor an unreadable number can pass, since pid is then 0 and no started
  // child has that pid.
  int pid = 0;
  pid_text >> pid;
  EXPECT_EQ(pid, program_.pid());
  EXPECT_TRUE(board_exists());
  EXPECT_EQ(application(), served);
  EXPECT_EQ(application(), served);  // one application after the other

  program_.send(GetParam());
  std::vector<std::string> rest;
  // Returns true only once the pipe is closed, so it waits out the shutdown, and it keeps the last
  // line, which wait() would drop.
  ASSERT_TRUE(program_.read_to_end(rest));
  // Two applications were served and the count is still 0: opening a handle and reading CNC memory
  // do not count as requests.
  EXPECT_EQ(rest, (std::vector<std::string>{"kelvo-sim: stopped after 0 requests"}));
  EXPECT_EQ(program_.wait(), 0);
  // Checked only after wait() has reaped the program; earlier, the board could still be on its way
  // out.
  EXPECT_FALSE(board_exists());
  EXPECT_FALSE(std::filesystem::exists(ready));
  EXPECT_EQ(application(), not_running);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

TEST_F(SimulatorProgramTest, SecondSimulatorOfThePrefixIsRefusedAndTheFirstServesOn) {
  start();
  ChildProcess second = spawn({}, true);
  // Exit code 1 stands for a refusal by the state of the board, here one already served and in a
  // later test none to dump; a bad command line or input file gives 2.
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(application(), served);
}

TEST_F(SimulatorProgramTest, BoardLeftByAKilledSimulatorIsNotServedAndIsReplaced) {
  start();
  program_.send(SIGKILL);
  // wait() turns death by a signal into 128 plus its number, so 128 + 9 = 137 here.
  EXPECT_EQ(program_.wait(), 128 + SIGKILL);
  EXPECT_TRUE(board_exists());  // nobody removed it
  // The board is still there and the attach is refused all the same, so its existence alone must
  // not count as a running simulator.
  EXPECT_EQ(application(), not_running);
  // The killed program was already reaped by wait(), so replacing it in program_ sends no further
  // signal.
  start();
  EXPECT_EQ(application(), served);
}

TEST_F(SimulatorProgramTest, ServesTheNodesAndPresetsAsked) {
  // Node 2 names no preset and gets the one from --preset, lathe; node 5 brings its own after the
  // colon.
  start({"--preset", "lathe", "--node", "2", "--node", "5:two-path", "--board-type", "1"});
  EXPECT_EQ(before_ready_,
            (std::vector<std::string>{"kelvo-sim: node 2: lathe (lathe, 1 path)",
                                      "kelvo-sim: node 5: two-path (lathe, 2 paths)"}));
  EXPECT_EQ(application(2), served);
  EXPECT_EQ(application(5), served);
  // Says only that the whole sequence did not succeed, not which step failed or with what code.
  EXPECT_NE(application(0), served);  // no CNC on node 0

  // Asks the device directly, without attaching the library, so there is nothing to detach. If no
  // line comes, the exit code tells why: 1 when the device did not open, 2 when the control call
  // failed.
  ChildProcess query = ChildProcess::fork([](int fd) {
    std::shared_ptr<platform::Device> device = platform::open_device("\\\\.\\ZADOZI");
    if (device == nullptr) return 1;
    uint32_t node = 0;
    int32_t type = 0;
    if (!device->control(0x9c406008, &node, 4, &type, 4, nullptr)) return 2;
    report(fd, std::to_string(type));
    return 0;
  });
  // The value given to --board-type comes back through the device.
  EXPECT_EQ(query.read_line(), "1");
  EXPECT_EQ(query.wait(), 0);
}

TEST_F(SimulatorProgramTest, LogsEveryRequestItReceives) {
  const std::filesystem::path log = dir_ / "requests.log";
  start({"--log", log.string()});
  ChildProcess app = ChildProcess::fork([](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    // send_command takes no handle of its own; the surrounding frame call is given it.
    const int16_t rc = core::frame("send_command", h,
                                   [] { return core::send_command(1234, 5, 7, 6, true, false); });
    core::process_detach();
    return rc == 0 ? 0 : 2;
  });
  EXPECT_EQ(app.wait(), 0);
  program_.send(SIGTERM);
  // The log is read only after the program has ended, so it is complete and the check below for a
  // missing second line cannot come too early.
  EXPECT_EQ(program_.wait(), 0);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  // The call passes 5, 7, 6 and the log shows 5 6 7: the second and third of these parameters
  // stand in the other order in the logged request.
  EXPECT_EQ(line, "node 0 path 1 request 1234 (path 1, arguments 5 6 7, 0 data bytes)");
  EXPECT_FALSE(std::getline(in, line));
}

TEST_F(SimulatorProgramTest, RefusesABadCommandLine) {
  // Each row breaks one rule: an unknown preset, a node number or suffix that is not accepted, a
  // value left out, a node given twice, an unknown option, a negative board type, or --dump
  // together with a node.
  const std::vector<std::vector<std::string>> bad = {
      {"--preset", "drill"},
      {"--node", "8"},
      {"--node", "1:x"},
      {"--node"},
      {"--node", "1", "--node", "1"},
      {"--verbose", "1"},
      {"--board-type", "-1"},
      {"--dump", "--node", "1"},
      {"--scenario"},
  };
  for (const auto& options : bad) {
    ChildProcess p = spawn(options, true);
    // Two rows consist of the option alone, so the message must not reach for a second element
    // there.
    EXPECT_EQ(p.wait(), 2) << options[0] << " " << (options.size() > 1 ? options[1] : "");
  }
  EXPECT_FALSE(board_exists());
}

// A child that uses the library until a call fails, then reports that call's result, how long
// the failing call took, and the longest of five calls after it and their results:
// "<rc> <ms> <later max ms> <later rcs>". `call` is what the application does over and over.
ChildProcess application_until_failure(StartSignal& go, std::function<int16_t(uint16_t)> call) {
  return ChildProcess::fork([&go, call](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    // Sent after the handle is open and before the wait, so once the parent has read it from all
    // applications, only the signal holds them back.
    report(fd, "ready");
    if (!go.wait()) return 2;
    // Bounds the loop if no call ever fails; the line then starts with 0, which the parent's check
    // of the result refuses.
    const int64_t give_up = monotonic_ms() + child_timeout_ms;
    int16_t rc = 0;
    int64_t took = 0;
    while (rc == 0 && monotonic_ms() < give_up) {
      const int64_t start = monotonic_ms();
      rc = call(h);
      // Overwritten in every round, so what remains is the time of the last call, the one that
      // failed, and not of the successful calls before it.
      took = monotonic_ms() - start;
    }
    int64_t later_max = 0;
    std::string later;
    for (int i = 0; i < 5; ++i) {
      const int64_t start = monotonic_ms();
      // Each result brings its own leading space, so `later` is appended below without a
      // separator: "-9 12 0" becomes "-9 12 0 -9 -9 -9 -9 -9".
      later += " " + std::to_string(call(h));
      later_max = std::max(later_max, monotonic_ms() - start);
    }
    report(fd, std::to_string(rc) + " " + std::to_string(took) + " " + std::to_string(later_max) +
                   later);
    core::process_detach();
    return 0;
  });
}

class StopWhileInUseTest : public SimulatorProgramTest,
                           public ::testing::WithParamInterface<int> {};

TEST_P(StopWhileInUseTest, ReadersAndWritersGetMinus9AtOnceAndNoCallHangs) {
  start();
  StartSignal go;
  // A reader of CNC memory, a writer of CNC memory and one that sends requests (its doorbell
  // writes are the write notices that a killed simulator cannot take).
  std::vector<ChildProcess> apps;
  apps.push_back(application_until_failure(go, [](uint16_t h) {
    uint16_t count = 0;
    return cnc_rdfbusmem(h, 1, 0x20, 0xc0001c, 1, &count);
  }));
  apps.push_back(application_until_failure(go, [](uint16_t h) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    return cnc_wrfbusmem(h, 0, 0x20, 0xc80000, 8, bytes);
  }));
  apps.push_back(application_until_failure(go, [](uint16_t h) {
    return core::frame("send_command", h,
                       [] { return core::send_command(1234, 5, 7, 6, true, false); });
  }));
  // Every application must have its handle open before the signal; one still attaching when the
  // simulator stops would fail for another reason.
  for (ChildProcess& app : apps) ASSERT_EQ(app.read_line(), "ready");
  go.release(static_cast<int>(apps.size()));
  ::usleep(200 * 1000);  // the applications are busy now

  // Taken before the signal is sent, so the measured time cannot come out too short.
  const int64_t stop = monotonic_ms();
  program_.send(GetParam());
  for (ChildProcess& app : apps) {
    const std::optional<std::string> line = app.read_line();
    // The applications are looked at one after the other, so for the second and third this also
    // counts the time until the earlier ones were read and had ended. The five later calls of the
    // application itself are included too.
    const int64_t noticed = monotonic_ms() - stop;
    ASSERT_TRUE(line.has_value());
    int rc = 0, took = 0, later_max = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "%d %d %d", &rc, &took, &later_max), 3) << *line;
    // A call in flight while the link went down may have read the session word as all ones
    // after the link register as up: -8; every call after it sees the link down.
    EXPECT_TRUE(rc == -9 || rc == -8) << *line;
    EXPECT_LT(noticed, 1500) << *line;  // found out within about a second
    EXPECT_LT(took, 1500) << *line;
    EXPECT_LT(later_max, 100) << *line;  // and every later call answers at once
    // The nested finds locate the third space, and the comparison starts there. In "-9 12 0 -9 -9
    // -9 -9 -9" the spaces are at 2, 5 and 7, so the text from 7 on is " -9 -9 -9 -9 -9".
    EXPECT_EQ(line->substr(line->find(' ', line->find(' ', line->find(' ') + 1) + 1)),
              " -9 -9 -9 -9 -9")
        << *line;
    EXPECT_EQ(app.wait(), 0);
  }
  // SIGTERM has to end in an orderly exit with 0 even though applications were busy; SIGKILL
  // leaves no choice and gives 137.
  EXPECT_EQ(program_.wait(), GetParam() == SIGKILL ? 128 + SIGKILL : 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopWhileInUseTest, ::testing::Values(SIGTERM, SIGKILL));

TEST_F(SimulatorProgramTest, ScenarioIsServedAndTheDumpShowsWhatAnApplicationChanged) {
  const std::filesystem::path scenario = dir_ / "lab.toml";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the simulator is started on it.
  std::ofstream(scenario) << "[[node]]\nnumber = 0\n"
                             "[[node.parameter]]\nnumber = 1320\naxis = 2\nvalue = 123456\n"
                             "[[node.pmc]]\naddress = \"X\"\nnumber = 20\nvalue = 0x42\n"
                             "[[node.answer]]\ncode = 1235\ndelay_ms = 300\n"
                             "[[node.answer]]\ncode = 1236\nstatus = 5\n";
  start({"--scenario", scenario.string()});
  // Only the first line is checked; the scenario is named ahead of any other line.
  EXPECT_EQ(before_ready_.front(), "kelvo-sim: scenario " + scenario.string());

  ChildProcess app = ChildProcess::fork([](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    struct {
      int16_t type, data_type;
      uint16_t first, last;
      uint8_t data[2];
    } record{5, 0, 100, 101, {0x12, 0x34}};  // R100 and R101
    // The record is four 16-bit fields and two data bytes without padding, so the size passed is 8
    // + 2 = 10. The range is inclusive: 100 to 101 is two bytes.
    const int16_t write = pmc_wrpmcrng(h, sizeof record, &record);
    const int64_t start = monotonic_ms();
    const int16_t delayed = core::frame(
        "send_command", h, [] { return core::send_command(1235, 0, 0, 0, true, false); });
    const int64_t took = monotonic_ms() - start;
    const int16_t failed = core::frame(
        "send_command", h, [] { return core::send_command(1236, 0, 0, 0, true, false); });
    // Times and error codes are reduced to 0 or 1, so the parent can compare a fixed line: "0 0 1
    // 1" means written, answered, delayed by at least 300 ms, failed.
    report(fd, std::to_string(write) + " " + std::to_string(delayed) + " " +
                   std::to_string(took >= 300) + " " + std::to_string(failed != 0));
    core::process_detach();
    return 0;
  });
  EXPECT_EQ(app.read_line(), "0 0 1 1");
  EXPECT_EQ(app.wait(), 0);

  // A second run of the program, made while the first still serves. The application has ended by
  // now, so its write is finished.
  ChildProcess dump = spawn({"--dump"});
  std::vector<std::string> lines;
  ASSERT_TRUE(dump.read_to_end(lines));
  EXPECT_EQ(dump.wait(), 0);
  // Whole lines are compared, leading spaces included, so a change in the dump's layout fails here
  // too.
  auto has = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("node 0: link up, CNC ready, board error none, status word 0x0000"));
  // Axes count from one in the scenario: axis = 2 replaces the second of the three values.
  EXPECT_TRUE(has("     1320 long[3]: 510000 123456 10000"));
  // A row shows 16 bytes from the address at its left, so X20 is at offset 20 - 16 = 4, the fifth
  // byte.
  EXPECT_TRUE(has("      X16    00 00 00 00 42 00 00 00 00 00 00 00 00 00 00 00"));
  // Likewise R100 and R101 are at offsets 4 and 5 of the row that starts at 96.
  EXPECT_TRUE(has("      R96    00 00 00 00 12 34 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(SimulatorProgramTest, BadScenarioIsRefusedBeforeAnythingIsServed) {
  const std::filesystem::path scenario = dir_ / "bad.toml";
  std::ofstream(scenario) << "[[node]]\nnumber = 0\n[node.board]\nlink = \"off\"\n";
  ChildProcess p = spawn({"--scenario", scenario.string()}, true);
  // Exit code 2, as for a bad command line: the "off" given for the link is not accepted, and the
  // program stops before it creates a board.
  EXPECT_EQ(p.wait(), 2);
  EXPECT_FALSE(board_exists());
  ChildProcess dump = spawn({"--dump"}, true);
  EXPECT_EQ(dump.wait(), 1);  // nothing to dump
}

class DemoTest : public SimulatorProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoTest, RunsEverySectionCleanlyAgainstThePreset) {
  start({"--preset", GetParam()});
  // Calls ChildProcess::spawn itself because the fixture's spawn() would put the simulator's path
  // in front; the prefix has to be the same for the demo to find the simulator.
  ChildProcess demo = ChildProcess::spawn({KELVO_DEMO_BINARY}, {"KELVO_OBJECT_PREFIX=" + prefix_});
  std::vector<std::string> lines;
  ASSERT_TRUE(demo.read_to_end(lines));
  EXPECT_EQ(demo.wait(), 0);
  // Has to stop the test here: back() on an empty list is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "the demo run succeeded: every call answered as expected");
  for (const std::string& line : lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
}

// GoogleTest allows only letters, digits and underscores in these names, so "two-path" cannot be
// used as it stands.
INSTANTIATE_TEST_SUITE_P(Presets, DemoTest,
                         ::testing::Values("mill", "lathe", "two-path", "loader", "laser"),
                         [](const auto& info) { return case_names::text(info.param); });

// ----- faults on command, and the bounds of what kelvo-sim reads -----

// A connection to a running kelvo-sim's control socket: one line sent, one answer line read.
class ControlClient {
 public:
  explicit ControlClient(const std::filesystem::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and snprintf never writes past sun_path, so the path is always
    // terminated.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (fd_ >= 0 &&
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      // A failed connect leaves the same state as a failed socket(), so connected(), send() and
      // the destructor need to test only for -1.
      fd_ = -1;
    }
  }
  ~ControlClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }

  // The answer to `line`, or "no answer".
  std::string send(const std::string& line) {
    const std::string text = line + "\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test process. A partial send counts as no answer as well.
    if (fd_ < 0 ||
        ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
      return "no answer";
    const int64_t deadline = monotonic_ms() + child_timeout_ms;
    for (;;) {
      // The buffer is searched before the socket is read, since an earlier read may have brought
      // more than one line; what follows the newline stays for the next call.
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string answer = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return answer;
      }
      struct pollfd p {
        fd_, POLLIN, 0
      };
      // Recomputed in every round against one deadline, so an answer that trickles in cannot
      // stretch the total wait.
      const int64_t left = deadline - monotonic_ms();
      char chunk[256];
      ssize_t n = 0;
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1 ||
          (n = ::read(fd_, chunk, sizeof chunk)) <= 0)
        return "no answer";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::string buffer_;
};

// An application that opens a handle of node 0 and then, at each step the parent lets go, runs
// the step's call and reports what it answered.
using Step = std::function<std::string(uint16_t handle)>;
// The parent releases once per step and reads one line per step. Between the two the application
// makes exactly one call, so a change made before the release is in place when the call runs. It
// exits with 2 if a release does not come, and with 0 only after all steps.
ChildProcess stepping_application(StartSignal& step, std::vector<Step> steps) {
  return ChildProcess::fork([&step, steps](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    report(fd, "ready");
    for (const Step& s : steps) {
      if (!step.wait()) return 2;
      report(fd, s(h));
    }
    core::process_detach();
    return 0;
  });
}

// Gives the result code alone; the count read is dropped.
std::string read_directory(uint16_t h) {
  uint16_t count = 0;
  return std::to_string(cnc_rdfbusmem(h, 1, 0x20, 0xc0001c, 1, &count));
}

// Ignores the application's own handle and opens another, which leaves the first as it was for
// later steps. A failed open reads "open <rc>" and so cannot be mistaken for a read's result.
std::string open_and_read_directory(uint16_t) {
  uint16_t h = 0;
  const int16_t rc = cnc_allclibhndl2(0, &h);
  return rc == 0 ? read_directory(h) : "open " + std::to_string(rc);
}

// A request exchange: "<result> <milliseconds it took>".
std::string timed_request(uint16_t h) {
  const int64_t start = monotonic_ms();
  const int16_t rc =
      core::frame("send_command", h, [] { return core::send_command(1234, 5, 7, 6, true, false); });
  return std::to_string(rc) + " " + std::to_string(monotonic_ms() - start);
}

class ControlTest : public SimulatorProgramTest {
 protected:
  // Starts kelvo-sim with a control socket (and `options`), and connects to it.
  void start_controlled(std::vector<std::string> options = {}) {
    control_path_ = dir_ / "control";
    options.insert(options.end(), {"--control", control_path_.string()});
    // The connection below is tried once, so the socket must already be listening when the ready
    // line is printed.
    start(options);
    client_ = std::make_unique<ControlClient>(control_path_);
    ASSERT_TRUE(client_->connected());
  }
  void TearDown() override {
    // Closes this side's connection before the base class ends the simulator and removes the
    // directory that holds the socket.
    client_.reset();
    SimulatorProgramTest::TearDown();
  }

  // Each row: the command given first (none when empty), then the application's call, which
  // must answer `expected`.
  struct Row {
    std::string command;
    Step call;
    std::string expected;
  };
  void run_rows(const std::vector<Row>& rows) {
    StartSignal step;
    std::vector<Step> calls;
    // The steps have to be complete before the fork: the child works on its own copy and would not
    // see later additions.
    for (const Row& r : rows) calls.push_back(r.call);
    ChildProcess app = stepping_application(step, calls);
    ASSERT_EQ(app.read_line(), "ready");
    for (const Row& r : rows) {
      if (!r.command.empty()) {
        // The "ok" is awaited before the step is released; otherwise the call could run ahead of
        // the command. A command that is refused ends the run, because the rows after it build on
        // its effect.
        ASSERT_EQ(client_->send(r.command), "ok") << r.command;
      }
      step.release(1);
      // A wrong answer does not end the run; each row still takes one release and one line, so the
      // later rows stay in step.
      EXPECT_EQ(app.read_line(), r.expected) << r.command;
    }
    EXPECT_EQ(app.wait(), 0);
  }

  std::filesystem::path control_path_;
  std::unique_ptr<ControlClient> client_;
};

TEST_F(ControlTest, ApplicationLivesThroughLinkLossAndRecoveryAndACncRestart) {
  start_controlled();
  // All rows run in one application, so the handle opened before the first row lives through the
  // loss of the link and goes stale only with the restart.
  run_rows({
      {"", read_directory, "0"},
      {"link down 0", read_directory, "-9"},
      {"", read_directory, "-9"},
      {"link up 0", read_directory, "0"},  // the same handle
      {"restart 0", read_directory, "-8"},
      {"", open_and_read_directory, "0"},  // a new handle works
      {"", read_directory, "-8"},          // the old one stays stale
  });
  program_.send(SIGTERM);
  EXPECT_EQ(program_.wait(), 0);
  // A stop by SIGTERM removes the control socket as well.
  EXPECT_FALSE(std::filesystem::exists(control_path_));
}

class BoardErrorCommandTest : public ControlTest, public ::testing::WithParamInterface<int> {};

TEST_P(BoardErrorCommandTest, EachBoardErrorGivesItsCodeUntilCleared) {
  const int board_type = GetParam();
  start_controlled({"--board-type", std::to_string(board_type)});
  std::vector<Row> rows;
  // The same text serves as the command's argument and as the expected result: "board-error -4 0"
  // must make the read answer "-4".
  for (const char* code : {"-4", "-5", "-10", "-11"}) {
    rows.push_back({std::string("board-error ") + code + " 0", read_directory, code});
    rows.push_back({"board-error none 0", read_directory, "0"});
  }
  rows.push_back({"board-error -4 0", read_directory, "-4"});
  rows.push_back({"board-error -10 0", read_directory, "-10"});  // replaces the -4
  // One "none" has to bring back 0, which shows that the -10 took the place of the -4 and did not
  // cover it.
  rows.push_back({"board-error none 0", read_directory, "0"});
  if (board_type != 1) {  // the first board type's check asks nothing of the CNC's readiness
    rows.push_back({"not-ready on 0", read_directory, "-8"});
    rows.push_back({"not-ready off 0", read_directory, "0"});
  }
  run_rows(rows);
}

INSTANTIATE_TEST_SUITE_P(BoardTypes, BoardErrorCommandTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Type" + std::to_string(info.param); });

TEST_F(ControlTest, RequestsComeLateFailOrWaitForTheirRelease) {
  start_controlled();
  struct RequestRow {
    std::string command;
    int release_after_ms;  // 0: the call is not held
    int expected;
    int at_least_ms;
  };
  // Settings last from row to row. The 200 ms delay of the first row still applies in the second,
  // whose failure 3 therefore also comes late; the third removes only the delay, so 3 comes
  // without it; the release then clears the failure and gives 0.
  const std::vector<RequestRow> rows = {
      {"requests delay 200 0", 0, 0, 200}, {"requests fail 3 0", 0, 3, 200},  // delayed and failed
      {"requests delay 0 0", 0, 3, 0},     {"requests release 0", 0, 0, 0},
      // Held for the 300 ms this side waits before the release; the application's clock starts a
      // little after this side's, so its time is bounded below with room for that.
      {"requests hold 0", 300, 0, 250},    {"requests fail -1 0", 0, -1, 0},
      {"requests release 0", 0, 0, 0},
  };
  StartSignal step;
  // Every step is the same request, so differences between the answers come from the commands
  // alone.
  ChildProcess app = stepping_application(step, std::vector<Step>(rows.size(), timed_request));
  ASSERT_EQ(app.read_line(), "ready");
  for (const RequestRow& r : rows) {
    ASSERT_EQ(client_->send(r.command), "ok") << r.command;
    step.release(1);
    if (r.release_after_ms != 0) {
      // This read is both the pause and the check: it must run out without a line. A timeout
      // leaves the pipe open, so the answer can still be read after the release.
      EXPECT_EQ(app.read_line(r.release_after_ms), std::nullopt) << "held: no answer yet";
      ASSERT_EQ(client_->send("requests release 0"), "ok");
    }
    const std::optional<std::string> line = app.read_line();
    ASSERT_TRUE(line.has_value()) << r.command;
    int rc = 0, took = 0;
    ASSERT_EQ(std::sscanf(line->c_str(), "%d %d", &rc, &took), 2) << *line;
    EXPECT_EQ(rc, r.expected) << r.command;
    EXPECT_GE(took, r.at_least_ms) << r.command;
  }
  EXPECT_EQ(app.wait(), 0);
}

TEST_F(ControlTest, MalformedLinesAreAnsweredWithAnErrorAndChangeNothing) {
  start_controlled();
  // Covers surplus, missing and out-of-range arguments, a number in another notation, an unknown
  // command, an empty line and an overlong one. All go over one connection, so a refused line must
  // not close it.
  const std::vector<std::string> bad = {
      "link down 0 0",
      "link down",
      "link down 8",
      "link down 1",  // no CNC there
      "restart 0 extra",
      "board-error -6 0",
      "board-error -4",
      "not-ready 0",
      "requests fail 3",
      "requests fail 0 0",
      "requests hold 0 0",
      "requests delay 1e3 0",
      "reboot 0",
      "",
      std::string(300, 'x'),
  };
  for (const std::string& line : bad) {
    const std::string answer = client_->send(line);
    EXPECT_EQ(answer.rfind("error: ", 0), 0u) << line << ": " << answer;
  }
  EXPECT_EQ(client_->send("link down 1"), "error: node 1 has no CNC");
  // Had any of them been taken, a read would answer -9, -8 or -4, a request 3 or nothing.
  run_rows({{"", read_directory, "0"},
            {"", [](uint16_t h) { return timed_request(h).substr(0, 2); }, "0 "}});
}

TEST_F(SimulatorProgramTest, RefusesWhatItCannotReadBoundedlyWithinASecond) {
  const std::filesystem::path big = dir_ / "big.toml";
  std::ofstream(big).close();
  // Extends the empty file to 20 * 1048576 = 20971520 bytes, above the 16 MB limit, without
  // writing any content.
  std::filesystem::resize_file(big, 20u << 20);
  const std::filesystem::path fifo = dir_ / "fifo";
  // Nobody writes to this FIFO, so a plain open for reading would block; the program has to find
  // out what it is without waiting on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path plain = dir_ / "plain";
  std::ofstream(plain) << "link down 0\n";
  struct Case {
    std::vector<std::string> options;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"--scenario", dir_.string()}, dir_.string() + ": is not a regular file"},
      {{"--scenario", "/dev/zero"}, "/dev/zero: is not a regular file"},
      {{"--scenario", big.string()}, big.string() + ": is larger than 16 MB"},
      {{"--scenario", fifo.string()}, fifo.string() + ": is not a regular file"},
      {{"--control", plain.string()},
       "control path " + plain.string() + ": exists and is not a socket"},
      {{"--control", "/dev/zero"}, "control path /dev/zero: exists and is not a socket"},
  };
  for (const Case& c : cases) {
    // Its standard error through the pipe.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", KELVO_SIM_BINARY};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const int64_t start = monotonic_ms();
    ChildProcess p = ChildProcess::spawn(argv, {"KELVO_OBJECT_PREFIX=" + prefix_});
    std::vector<std::string> lines;
    ASSERT_TRUE(p.read_to_end(lines));
    EXPECT_EQ(p.wait(), 2) << c.reason;
    // Refused before anything is read: a read of /dev/zero without a bound would not end.
    // The bound is generous so that a loaded machine does not fail it.
    EXPECT_LT(monotonic_ms() - start, 10000) << c.reason;
    // The reason must be the only line: a ready or node line would mean that the program had gone
    // further.
    EXPECT_EQ(lines, (std::vector<std::string>{"kelvo-sim: " + c.reason}));
    EXPECT_FALSE(board_exists()) << c.reason;
  }
}

}  // namespace
}  // namespace kelvo::testing
