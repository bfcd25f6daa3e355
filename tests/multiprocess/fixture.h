// The multi-process tests' fixture: each test has an object prefix of its own (inherited by the
// processes it forks and passed to the programs it starts), a simulator in a process of its own,
// and library users in further processes. The test process itself never attaches the library
// before it forks, so every child starts unattached.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/handles.h"
#include "core/library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "platform/posix/shared_board.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/shared_simulator.h"
#include "tests/multiprocess/processes.h"

namespace kelvo::testing {

constexpr uint32_t module_handle = 0x10000000;

// Runs in a forked simulator: stops its run on SIGTERM.
inline std::atomic<sim::SharedSimulator*> forked_simulator{nullptr};
inline void stop_forked_simulator(int) {
  if (sim::SharedSimulator* s = forked_simulator.load()) s->stop();
}

// A request as the forked simulator reports it: "request <code> <arg1> <arg2> <arg3> <waiting>
// <responses untaken>".
struct LoggedRequest {
  uint16_t code, arguments[3], waiting, responses_untaken;
};

// A byte from the parent, so that children start together.
class StartSignal {
 public:
  StartSignal() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~StartSignal() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  // Parent: lets n waiting children go.
  void release(int n) {
    const std::string go(static_cast<size_t>(n), 'g');
    EXPECT_EQ(::write(fds_[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
  }
  // Child: true once the parent lets it go (false when it does not in time).
  bool wait() const {
    struct pollfd p {
      fds_[0], POLLIN, 0
    };
    char c;
    return ::poll(&p, 1, child_timeout_ms) == 1 && ::read(fds_[0], &c, 1) == 1;
  }

 private:
  int fds_[2];
};

// In a child: attaches the library and opens a handle of node 0; 0, or 1 with the failure
// reported.
inline int attach_and_open(int fd, uint16_t& handle) {
  if (core::process_attach(module_handle) != 1) {
    report(fd, "attach failed");
    return 1;
  }
  const int16_t rc = cnc_allclibhndl2(0, &handle);
  if (rc != 0) {
    report(fd, "open answered " + std::to_string(rc));
    return 1;
  }
  return 0;
}

class MultiProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    saved_prefix_ = platform::object_prefix();
    prefix_ = "kelvo-mp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-";
    platform::set_object_prefix(prefix_);
  }

  void TearDown() override {
    simulator_ = ChildProcess();  // killed if a test left it running
    for (const std::string& name : shared_objects()) std::filesystem::remove("/dev/shm/" + name);
    platform::set_object_prefix(saved_prefix_);
  }

  // The names in /dev/shm that carry this test's prefix.
  std::vector<std::string> shared_objects() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix_, 0) == 0) names.push_back(name);
    }
    return names;
  }
  bool board_exists() const {
    return std::filesystem::exists("/dev/shm" + platform::shared_board::SharedBoard::shm_name());
  }

  // Forks a simulator serving the mill on node 0 (and what `setup` adds), and waits until it
  // serves. It reports every request it received once stopped (stop_simulator).
  void start_simulator(const std::function<void(sim::SharedSimulator&)>& setup = {}) {
    simulator_ = ChildProcess::fork([setup](int fd) {
      std::string error;
      auto sim = sim::SharedSimulator::create(error);
      if (sim == nullptr) {
        report(fd, "error " + error);
        return 1;
      }
      sim->add_cnc(0, sim::CncImage::mill());
      std::vector<std::string> log;
      sim->on_request([&log](uint8_t, const sim::ReceivedRequest& r) {
        log.push_back("request " + std::to_string(r.code) + " " + std::to_string(r.arguments[0]) +
                      " " + std::to_string(r.arguments[1]) + " " + std::to_string(r.arguments[2]) +
                      " " + std::to_string(r.waiting) + " " + std::to_string(r.responses_untaken));
      });
      if (setup) setup(*sim);
      forked_simulator.store(sim.get());
      ::signal(SIGTERM, stop_forked_simulator);
      sim->start_serving();
      report(fd, "ready");
      sim->run();
      for (const std::string& line : log) report(fd, line);
      return 0;
    });
    ASSERT_TRUE(simulator_.started());
    const std::optional<std::string> line = simulator_.read_line();
    ASSERT_TRUE(line.has_value());
    ASSERT_EQ(*line, "ready");
  }

  // Stops the forked simulator; answers the requests it received, in order.
  std::vector<LoggedRequest> stop_simulator() {
    simulator_.send(SIGTERM);
    std::vector<std::string> lines;
    EXPECT_TRUE(simulator_.read_to_end(lines));
    EXPECT_EQ(simulator_.wait(), 0);
    std::vector<LoggedRequest> log;
    for (const std::string& line : lines) {
      LoggedRequest r{};
      unsigned v[6];
      if (std::sscanf(line.c_str(), "request %u %u %u %u %u %u", &v[0], &v[1], &v[2], &v[3], &v[4],
                      &v[5]) != 6) {
        ADD_FAILURE() << "simulator says: " << line;
        continue;
      }
      r = {static_cast<uint16_t>(v[0]),
           {static_cast<uint16_t>(v[1]), static_cast<uint16_t>(v[2]), static_cast<uint16_t>(v[3])},
           static_cast<uint16_t>(v[4]),
           static_cast<uint16_t>(v[5])};
      log.push_back(r);
    }
    return log;
  }

  std::string prefix_;
  std::string saved_prefix_;
  ChildProcess simulator_;
};

}  // namespace kelvo::testing
