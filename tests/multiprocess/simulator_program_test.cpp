// The kelvo-sim program: its options, the line it prints once it serves, the application that
// reaches its CNC through the library, and its stop, which leaves no shared object behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/frame.h"
#include "platform/platform.h"
#include "support/case_names.h"
#include "tests/multiprocess/fixture.h"

namespace kelvo::testing {
namespace {

class SimulatorProgramTest : public MultiProcessTest {
 protected:
  void SetUp() override {
    MultiProcessTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("kelvo-sim-" + prefix_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    program_ = ChildProcess();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    MultiProcessTest::TearDown();
  }

  ChildProcess spawn(std::vector<std::string> options, bool quiet = false) {
    options.insert(options.begin(), KELVO_SIM_BINARY);
    return ChildProcess::spawn(options, {"KELVO_OBJECT_PREFIX=" + prefix_}, quiet);
  }
  // Starts kelvo-sim and reads its output up to the ready line.
  void start(std::vector<std::string> options = {}) {
    program_ = spawn(std::move(options));
    ASSERT_TRUE(program_.started());
    for (;;) {
      std::optional<std::string> line = program_.read_line();
      ASSERT_TRUE(line.has_value()) << "kelvo-sim ended without getting ready";
      if (line->rfind("kelvo-sim ready: ", 0) == 0) break;
      before_ready_.push_back(*line);
    }
  }

  // A child that loads the library and reports the load and, when it loads, what a handle of
  // `node` answers: "attach 0 <message>" or "attach 1 open <rc> directory <count>".
  std::string application(int32_t node = 0) {
    ChildProcess app = ChildProcess::fork([node](int fd) {
      platform::clear_shown_messages();
      if (core::process_attach(module_handle) != 1) {
        const std::vector<std::string> shown = platform::shown_messages();
        report(fd, "attach 0 " + (shown.empty() ? std::string() : shown.back()));
        return 0;
      }
      uint16_t h = 0;
      int16_t rc = cnc_allclibhndl2(node, &h);
      uint16_t count = 0;
      if (rc == 0) rc = cnc_rdfbusmem(h, 1, 0x20, 0xc0001c, 1, &count);
      report(fd, "attach 1 open " + std::to_string(rc) + " directory " + std::to_string(count));
      core::process_detach();
      return 0;
    });
    std::optional<std::string> line = app.read_line();
    EXPECT_EQ(app.wait(), 0);
    return line.value_or("no answer");
  }

  std::filesystem::path dir_;
  ChildProcess program_;
  std::vector<std::string> before_ready_;
};

const std::string served = "attach 1 open 0 directory 505";
const std::string not_running = "attach 0 kelvo32.dll : ZADOZI is not running";

class StopSignalTest : public SimulatorProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignalTest, ServesApplicationsUntilTheSignalAndLeavesNothingBehind) {
  EXPECT_EQ(application(), not_running);

  const std::filesystem::path ready = dir_ / "ready";
  start({"--ready-file", ready.string()});
  EXPECT_EQ(before_ready_, (std::vector<std::string>{"kelvo-sim: node 0: mill (mill, 1 path)"}));
  std::ifstream pid_text(ready);
  int pid = 0;
  pid_text >> pid;
  EXPECT_EQ(pid, program_.pid());
  EXPECT_TRUE(board_exists());
  EXPECT_EQ(application(), served);
  EXPECT_EQ(application(), served);  // one application after the other

  program_.send(GetParam());
  std::vector<std::string> rest;
  ASSERT_TRUE(program_.read_to_end(rest));
  EXPECT_EQ(rest, (std::vector<std::string>{"kelvo-sim: stopped after 0 requests"}));
  EXPECT_EQ(program_.wait(), 0);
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
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(application(), served);
}

TEST_F(SimulatorProgramTest, BoardLeftByAKilledSimulatorIsNotServedAndIsReplaced) {
  start();
  program_.send(SIGKILL);
  EXPECT_EQ(program_.wait(), 128 + SIGKILL);
  EXPECT_TRUE(board_exists());  // nobody removed it
  EXPECT_EQ(application(), not_running);
  start();
  EXPECT_EQ(application(), served);
}

TEST_F(SimulatorProgramTest, ServesTheNodesAndPresetsAsked) {
  start({"--preset", "lathe", "--node", "2", "--node", "5:two-path", "--board-type", "1"});
  EXPECT_EQ(before_ready_,
            (std::vector<std::string>{"kelvo-sim: node 2: lathe (lathe, 1 path)",
                                      "kelvo-sim: node 5: two-path (lathe, 2 paths)"}));
  EXPECT_EQ(application(2), served);
  EXPECT_EQ(application(5), served);
  EXPECT_NE(application(0), served);  // no CNC on node 0

  ChildProcess query = ChildProcess::fork([](int fd) {
    std::shared_ptr<platform::Device> device = platform::open_device("\\\\.\\ZADOZI");
    if (device == nullptr) return 1;
    uint32_t node = 0;
    int32_t type = 0;
    if (!device->control(0x9c406008, &node, 4, &type, 4, nullptr)) return 2;
    report(fd, std::to_string(type));
    return 0;
  });
  EXPECT_EQ(query.read_line(), "1");
  EXPECT_EQ(query.wait(), 0);
}

TEST_F(SimulatorProgramTest, LogsEveryRequestItReceives) {
  const std::filesystem::path log = dir_ / "requests.log";
  start({"--log", log.string()});
  ChildProcess app = ChildProcess::fork([](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    const int16_t rc = core::frame("send_command", h,
                                   [] { return core::send_command(1234, 5, 7, 6, true, false); });
    core::process_detach();
    return rc == 0 ? 0 : 2;
  });
  EXPECT_EQ(app.wait(), 0);
  program_.send(SIGTERM);
  EXPECT_EQ(program_.wait(), 0);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "node 0 path 1 request 1234 (path 1, arguments 5 6 7, 0 data bytes)");
  EXPECT_FALSE(std::getline(in, line));
}

TEST_F(SimulatorProgramTest, RefusesABadCommandLine) {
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
    report(fd, "ready");
    if (!go.wait()) return 2;
    const int64_t give_up = monotonic_ms() + child_timeout_ms;
    int16_t rc = 0;
    int64_t took = 0;
    while (rc == 0 && monotonic_ms() < give_up) {
      const int64_t start = monotonic_ms();
      rc = call(h);
      took = monotonic_ms() - start;
    }
    int64_t later_max = 0;
    std::string later;
    for (int i = 0; i < 5; ++i) {
      const int64_t start = monotonic_ms();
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
  for (ChildProcess& app : apps) ASSERT_EQ(app.read_line(), "ready");
  go.release(static_cast<int>(apps.size()));
  ::usleep(200 * 1000);  // the applications are busy now

  const int64_t stop = monotonic_ms();
  program_.send(GetParam());
  for (ChildProcess& app : apps) {
    const std::optional<std::string> line = app.read_line();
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
    EXPECT_EQ(line->substr(line->find(' ', line->find(' ', line->find(' ') + 1) + 1)),
              " -9 -9 -9 -9 -9")
        << *line;
    EXPECT_EQ(app.wait(), 0);
  }
  EXPECT_EQ(program_.wait(), GetParam() == SIGKILL ? 128 + SIGKILL : 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopWhileInUseTest, ::testing::Values(SIGTERM, SIGKILL));

TEST_F(SimulatorProgramTest, ScenarioIsServedAndTheDumpShowsWhatAnApplicationChanged) {
  const std::filesystem::path scenario = dir_ / "lab.toml";
  std::ofstream(scenario) << "[[node]]\nnumber = 0\n"
                             "[[node.parameter]]\nnumber = 1320\naxis = 2\nvalue = 123456\n"
                             "[[node.pmc]]\naddress = \"X\"\nnumber = 20\nvalue = 0x42\n"
                             "[[node.answer]]\ncode = 1235\ndelay_ms = 300\n"
                             "[[node.answer]]\ncode = 1236\nstatus = 5\n";
  start({"--scenario", scenario.string()});
  EXPECT_EQ(before_ready_.front(), "kelvo-sim: scenario " + scenario.string());

  ChildProcess app = ChildProcess::fork([](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    struct {
      int16_t type, data_type;
      uint16_t first, last;
      uint8_t data[2];
    } record{5, 0, 100, 101, {0x12, 0x34}};  // R100 and R101
    const int16_t write = pmc_wrpmcrng(h, sizeof record, &record);
    const int64_t start = monotonic_ms();
    const int16_t delayed = core::frame(
        "send_command", h, [] { return core::send_command(1235, 0, 0, 0, true, false); });
    const int64_t took = monotonic_ms() - start;
    const int16_t failed = core::frame(
        "send_command", h, [] { return core::send_command(1236, 0, 0, 0, true, false); });
    report(fd, std::to_string(write) + " " + std::to_string(delayed) + " " +
                   std::to_string(took >= 300) + " " + std::to_string(failed != 0));
    core::process_detach();
    return 0;
  });
  EXPECT_EQ(app.read_line(), "0 0 1 1");
  EXPECT_EQ(app.wait(), 0);

  ChildProcess dump = spawn({"--dump"});
  std::vector<std::string> lines;
  ASSERT_TRUE(dump.read_to_end(lines));
  EXPECT_EQ(dump.wait(), 0);
  auto has = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(has("node 0: link up, CNC ready, board error none, status word 0x0000"));
  EXPECT_TRUE(has("     1320 long[3]: 510000 123456 10000"));
  EXPECT_TRUE(has("      X16    00 00 00 00 42 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_TRUE(has("      R96    00 00 00 00 12 34 00 00 00 00 00 00 00 00 00 00"));
}

TEST_F(SimulatorProgramTest, BadScenarioIsRefusedBeforeAnythingIsServed) {
  const std::filesystem::path scenario = dir_ / "bad.toml";
  std::ofstream(scenario) << "[[node]]\nnumber = 0\n[node.board]\nlink = \"off\"\n";
  ChildProcess p = spawn({"--scenario", scenario.string()}, true);
  EXPECT_EQ(p.wait(), 2);
  EXPECT_FALSE(board_exists());
  ChildProcess dump = spawn({"--dump"}, true);
  EXPECT_EQ(dump.wait(), 1);  // nothing to dump
}

class DemoTest : public SimulatorProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoTest, RunsEverySectionCleanlyAgainstThePreset) {
  start({"--preset", GetParam()});
  ChildProcess demo = ChildProcess::spawn({KELVO_DEMO_BINARY}, {"KELVO_OBJECT_PREFIX=" + prefix_});
  std::vector<std::string> lines;
  ASSERT_TRUE(demo.read_to_end(lines));
  EXPECT_EQ(demo.wait(), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "the demo run succeeded: every call answered as expected");
  for (const std::string& line : lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Presets, DemoTest,
                         ::testing::Values("mill", "lathe", "two-path", "loader"),
                         [](const auto& info) { return case_names::text(info.param); });

}  // namespace
}  // namespace kelvo::testing
