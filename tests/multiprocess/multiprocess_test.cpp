// Several processes using one CNC through the simulator process: their requests are serialised
// by the named request lock and each gets its own answers, the shared block's flags are one for
// all of them, and a process that dies holding the request lock does not stop the others.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "tests/multiprocess/fixture.h"

namespace kelvo::testing {
namespace {

// A request code the simulator answers with the request's own data.
constexpr uint16_t echo_code = 1999;
constexpr int requests_per_client = 100;

void serve_echo(sim::SharedSimulator& s) {
  s.server(0)->on(echo_code, [](const sim::ReceivedRequest& r) { return sim::Answer::ok(r.data); });
}

// One echo exchange inside a frame of handle h: request {client, seq} with 8 data bytes
// {client, seq, pid}; answers 0 when the answer carries exactly that data, else a code.
int16_t echo_once(uint16_t h, uint16_t client, uint16_t seq) {
  const uint32_t pid = static_cast<uint32_t>(::getpid());
  uint8_t sent[8];
  std::memcpy(sent, &client, 2);
  std::memcpy(sent + 2, &seq, 2);
  std::memcpy(sent + 4, &pid, 4);
  return core::frame("echo_once", h, [&]() -> int16_t {
    if (core::take_lock(core::request_channel) != 0) return -6;
    uint8_t got[8] = {};
    uint16_t got_length = 0;
    const int16_t rc = core::send_read_requests(
        echo_code, 0, 0,
        [&](uint16_t code, uint32_t slot, int32_t& item) {
          core::fill_request_12(slot, code, client, seq, 0, sent, sizeof sent);
          ++item;
          return int16_t{0};
        },
        [&](uint32_t buffer, uint16_t length) {
          got_length = length;
          for (uint32_t i = 0; i < sizeof got && 6 + i < length; ++i)
            got[i] = core::read_window_byte(buffer + 6 + i);
          return int16_t{0};
        });
    core::give_lock(core::request_channel);
    if (rc != 0) return rc;
    if (got_length != 6 + sizeof sent || std::memcmp(got, sent, sizeof sent) != 0) return 100;
    return 0;
  });
}

// A client process: waits for the start, then sends its requests one after the other.
int run_client(int fd, const StartSignal& start, uint16_t client) {
  uint16_t h = 0;
  if (attach_and_open(fd, h) != 0) return 1;
  if (!start.wait()) return 2;
  int failures = 0;
  for (uint16_t seq = 0; seq < requests_per_client; ++seq) {
    const int16_t rc = echo_once(h, client, seq);
    if (rc != 0) {
      report(fd, "request " + std::to_string(seq) + " answered " + std::to_string(rc));
      ++failures;
    }
  }
  cnc_freelibhndl(h);
  core::process_detach();
  return failures == 0 ? 0 : 3;
}

}  // namespace

TEST_F(MultiProcessTest, RequestsOfTwoProcessesAreNeitherLostNorCrossed) {
  start_simulator(serve_echo);
  StartSignal start;
  ChildProcess clients[2] = {
      ChildProcess::fork([&](int fd) { return run_client(fd, start, 1); }),
      ChildProcess::fork([&](int fd) { return run_client(fd, start, 2); }),
  };
  start.release(2);
  for (ChildProcess& client : clients) {
    std::vector<std::string> said;
    EXPECT_TRUE(client.read_to_end(said));
    for (const std::string& line : said) ADD_FAILURE() << "client " << client.pid() << ": " << line;
    EXPECT_EQ(client.wait(), 0);
  }

  // Every request of each client reached the CNC once, in the client's order, and the request
  // lock let only one request out at a time.
  std::map<uint16_t, std::vector<uint16_t>> received;
  for (const LoggedRequest& r : stop_simulator()) {
    if (r.code != echo_code) continue;
    received[r.arguments[0]].push_back(r.arguments[1]);
    EXPECT_EQ(r.waiting, 1);
    EXPECT_EQ(r.responses_untaken, 0);
  }
  std::vector<uint16_t> all(requests_per_client);
  for (uint16_t i = 0; i < requests_per_client; ++i) all[i] = i;
  EXPECT_EQ(received[1], all);
  EXPECT_EQ(received[2], all);
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(MultiProcessTest, SharedBlockFlagSetInOneProcessIsSeenInTheOther) {
  start_simulator();
  StartSignal done;
  ChildProcess setter = ChildProcess::fork([&](int fd) {
    if (core::process_attach(module_handle) != 1) return 1;
    uint32_t* slot = core::shared_node_slot(3);
    if (slot == nullptr) return 2;
    std::atomic_ref<uint32_t>(slot[1]).exchange(1);
    report(fd, "set");
    const bool released = done.wait();  // stays attached while the other process attaches
    core::process_detach();
    return released ? 0 : 3;
  });
  ASSERT_EQ(setter.read_line(), "set");

  ChildProcess reader = ChildProcess::fork([&](int fd) {
    if (core::process_attach(module_handle) != 1) return 1;
    uint32_t* slot = core::shared_node_slot(3);
    if (slot == nullptr) return 2;
    report(fd, "flags " + std::to_string(std::atomic_ref<uint32_t>(slot[0]).load()) + " " +
                   std::to_string(std::atomic_ref<uint32_t>(slot[1]).load()));
    core::process_detach();
    return 0;
  });
  EXPECT_EQ(reader.read_line(), "flags 0 1");
  EXPECT_EQ(reader.wait(), 0);
  done.release(1);
  EXPECT_EQ(setter.wait(), 0);
}

// A process killed while it holds node 3's history-stop flag: the flag lives on only while
// another process has the shared block open; once none has, the next process starts with zeros.
class KilledFlagHolder : public MultiProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledFlagHolder, FlagOutlivesItOnlyWhileAnotherProcessHasTheBlockOpen) {
  const bool another_attached = GetParam();
  start_simulator();
  StartSignal never, done;
  ChildProcess other;
  if (another_attached) {
    other = ChildProcess::fork([&](int fd) {
      if (core::process_attach(module_handle) != 1) return 1;
      report(fd, "attached");
      const bool released = done.wait();
      core::process_detach();
      return released ? 0 : 2;
    });
    ASSERT_EQ(other.read_line(), "attached");
  }
  ChildProcess setter = ChildProcess::fork([&](int fd) {
    if (core::process_attach(module_handle) != 1) return 1;
    uint32_t* slot = core::shared_node_slot(3);
    if (slot == nullptr) return 2;
    std::atomic_ref<uint32_t>(slot[0]).exchange(1);
    report(fd, "set");
    never.wait();  // until killed
    return 0;
  });
  ASSERT_EQ(setter.read_line(), "set");
  setter.send(SIGKILL);
  EXPECT_EQ(setter.wait(), 128 + SIGKILL);

  ChildProcess reader = ChildProcess::fork([&](int fd) {
    if (core::process_attach(module_handle) != 1) return 1;
    uint32_t* slot = core::shared_node_slot(3);
    if (slot == nullptr) return 2;
    report(fd, "flag " + std::to_string(std::atomic_ref<uint32_t>(slot[0]).load()));
    core::process_detach();
    return 0;
  });
  EXPECT_EQ(reader.read_line(), another_attached ? "flag 1" : "flag 0");
  EXPECT_EQ(reader.wait(), 0);
  if (another_attached) {
    done.release(1);
    EXPECT_EQ(other.wait(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Both, KilledFlagHolder, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "AnotherProcessAttached" : "NoOtherProcess");
});

TEST_F(MultiProcessTest, ProcessKilledHoldingTheRequestLockDoesNotBlockTheOther) {
  start_simulator(serve_echo);
  StartSignal never;
  ChildProcess holder = ChildProcess::fork([&](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    const int16_t rc = core::frame("hold_request_lock", h, [&] {
      if (core::take_lock(core::request_channel) != 0) return int16_t{-6};
      report(fd, "holding");
      never.wait();  // until killed (bounded all the same)
      return int16_t{0};
    });
    return rc == 0 ? 0 : 1;
  });
  ASSERT_EQ(holder.read_line(), "holding");

  StartSignal start;
  ChildProcess other = ChildProcess::fork([&](int fd) {
    uint16_t h = 0;
    if (attach_and_open(fd, h) != 0) return 1;
    report(fd, "waiting");
    if (!start.wait()) return 2;
    report(fd, "echo " + std::to_string(echo_once(h, 7, 1)));
    core::process_detach();
    return 0;
  });
  ASSERT_EQ(other.read_line(), "waiting");
  start.release(1);
  holder.send(SIGKILL);
  EXPECT_EQ(holder.wait(), 128 + SIGKILL);
  EXPECT_EQ(other.read_line(), "echo 0");
  EXPECT_EQ(other.wait(), 0);
  std::vector<LoggedRequest> log = stop_simulator();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 7);
}

// The second platform family's lock call with the node: path 1, lock 4.
bool driver_lock_call(platform::Device& device, uint32_t code) {
  const uint32_t in[3] = {0, 0, 4};
  return device.control(code, in, sizeof in, nullptr, 0, nullptr);
}

// A child that takes the driver lock and reports "taken" (then gives it back).
int take_driver_lock(int fd) {
  std::shared_ptr<platform::Device> device = platform::open_device("\\\\.\\ZADOZI");
  if (device == nullptr || !driver_lock_call(*device, 13)) return 1;
  report(fd, "taken");
  return driver_lock_call(*device, 14) ? 0 : 2;
}

// How the holder lets the driver lock go: killed while holding it, or closing its board.
enum class LetGo { killed, closed };

class DriverLockTest : public MultiProcessTest, public ::testing::WithParamInterface<LetGo> {};

TEST_P(DriverLockTest, LockOfAHolderThatIsGoneIsHandedOn) {
  start_simulator();
  StartSignal never;
  ChildProcess holder = ChildProcess::fork([&](int fd) {
    std::shared_ptr<platform::Device> device = platform::open_device("\\\\.\\ZADOZI");
    if (device == nullptr || !driver_lock_call(*device, 13)) return 1;
    if (GetParam() == LetGo::closed) device.reset();
    report(fd, "holding");
    never.wait();
    return 0;
  });
  ASSERT_EQ(holder.read_line(), "holding");
  if (GetParam() == LetGo::killed) {
    holder.send(SIGKILL);
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
  }

  ChildProcess other = ChildProcess::fork(take_driver_lock);
  EXPECT_EQ(other.read_line(), "taken");
  EXPECT_EQ(other.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Holders, DriverLockTest, ::testing::Values(LetGo::killed, LetGo::closed),
                         [](const auto& info) {
                           return std::string(info.param == LetGo::killed ? "Killed" : "Closed");
                         });

}  // namespace kelvo::testing
