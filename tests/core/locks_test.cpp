// Named locks: nesting, the lock by code, independence of nodes and paths, locks that cannot be
// made or opened, contention between processes (also over a damaged object under the lock's
// name), a holder that dies, the release after a link drop, and the driver's lock calls.
#include "core/locks.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "attached_fixture.h"

namespace kelvo::core::test {
namespace {

// The lock tests work below the handles: a connection of their own is made current.
class LocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_.current_path = 1;
    set_current_connection(&conn_);
  }
  void TearDown() override {
    for (uint8_t node = 0; node < node_count; ++node) {
      conn_.node = node;
      release_all_locks();
    }
    set_current_connection(nullptr);
    close_lock_handles();
    remove_library_objects();
    platform::clear_faults();
    platform::clear_shown_messages();
    process().platform_nt = true;
  }
  uint8_t count(uint8_t node, uint16_t path, uint16_t number) {
    return thread_block_of()->lock_counters[node][path - 1][number];
  }
  connection conn_{};
};

// Waits (without a clock) until the thread `tid` of this process sleeps in the kernel, which a
// thread blocked on a mutex does; false if it never does within a bounded number of looks.
#if defined(_WIN32)
// Windows has no view of another thread's state here: the thread gets a generous moment in
// which it would take the lock if the lock let it.
bool thread_sleeps(pid_t) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
}
#else
bool thread_sleeps(pid_t tid) {
  for (int look = 0; look < 2000000; ++look) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S')
      return true;
    std::this_thread::yield();
  }
  return false;
}
#endif

// A thread that takes lock `number` of node/path and holds it until told to give it back.
class Taker {
 public:
  Taker(uint8_t node, uint16_t path, uint16_t number) {
    thread_ = std::thread([=, this] {
      tid_.store(static_cast<pid_t>(platform::current_thread_id()));
      connection c{};
      c.node = node;
      c.current_path = path;
      set_current_connection(&c);
      take_path_lock(path, number);
      taken_.store(true);
      while (!give_.load()) std::this_thread::yield();
      give_path_lock(path, number);
      set_current_connection(nullptr);
    });
    while (tid_.load() == 0) std::this_thread::yield();
  }
  ~Taker() {
    give_.store(true);
    thread_.join();
  }
  bool taken() const { return taken_.load(); }
  void wait_taken() const {
    while (!taken_.load()) std::this_thread::yield();
  }
  pid_t tid() const { return tid_.load(); }

 private:
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> taken_{false};
  std::atomic<bool> give_{false};
  std::thread thread_;
};

TEST_F(LocksTest, NestingCountsAndOnlyTheLastGiveReleases) {
  EXPECT_EQ(take_path_lock(1, 4), 1);
  EXPECT_EQ(take_path_lock(1, 4), 2);
  EXPECT_EQ(take_current_path_lock(4), 3);
  give_path_lock(1, 4);
  give_current_path_lock(4);
  EXPECT_EQ(count(0, 1, 4), 1);
  {
    Taker other(0, 1, 4);
    ASSERT_TRUE(thread_sleeps(other.tid()));
    EXPECT_FALSE(other.taken());
    give_path_lock(1, 4);
    other.wait_taken();
  }
  EXPECT_EQ(count(0, 1, 4), 0);
  give_path_lock(1, 4);  // holding none: nothing happens
  EXPECT_EQ(count(0, 1, 4), 0);
}

TEST_F(LocksTest, OutOfRangeLocksAreNeverCounted) {
  EXPECT_EQ(take_path_lock(0, 4), 0);
  EXPECT_EQ(take_path_lock(9, 4), 0);
  EXPECT_EQ(take_path_lock(1, 16), 0);
  conn_.current_path = 0;  // the first steps of an open
  EXPECT_EQ(take_current_path_lock(4), 0);
  EXPECT_EQ(take_lock(0x104), -1);
}

TEST_F(LocksTest, LockByCodeNeverNests) {
  EXPECT_EQ(take_lock(0x104), 0);
  EXPECT_EQ(take_lock(0x104), -1);
  EXPECT_EQ(count(0, 1, 4), 1);  // the first take is still held
  EXPECT_EQ(take_lock(0x107), 0);
  give_lock(0x107);
  give_lock(0x104);
  EXPECT_EQ(count(0, 1, 4), 0);
  EXPECT_EQ(take_lock(0x123), -1);  // a code without a lock
}

TEST_F(LocksTest, HeldCountTellsThisThreadsHoldWithoutTaking) {
  EXPECT_EQ(held_count(0x107), 0);
  {
    Taker other(0, 1, 6);  // another thread holds the download lock: the query does not wait
    other.wait_taken();
    EXPECT_EQ(held_count(0x107), 0);
  }
  ASSERT_EQ(take_lock(0x107), 0);
  EXPECT_EQ(held_count(0x107), 1);
  EXPECT_EQ(held_count(0x106), 0);
  conn_.current_path = 2;  // the lock belongs to the path it was taken on
  EXPECT_EQ(held_count(0x107), 0);
  conn_.current_path = 1;
  give_lock(0x107);
  EXPECT_EQ(held_count(0x107), 0);
  EXPECT_EQ(held_count(0x123), 0);  // a code without a lock
}

TEST(LockIndexOfCode, MapsTheChannelCodes) {
  const std::vector<std::pair<uint16_t, uint8_t>> cases = {
      {5, 0},           {6, 1},           {7, 2},           {8, 3},     {0x104, 4},
      {0x106, 5},       {0x107, 6},       {0x200, 7},       {0x300, 8}, {0, no_lock},
      {0x105, no_lock}, {0x400, no_lock}, {0xffff, no_lock}};
  for (auto [code, lock] : cases) EXPECT_EQ(lock_index_of_code(code), lock) << code;
}

TEST_F(LocksTest, NodesAndPathsAreIndependentLocks) {
  EXPECT_EQ(take_path_lock(1, 4), 1);
  {
    Taker other_node(1, 1, 4);
    other_node.wait_taken();
    Taker other_path(0, 2, 4);
    other_path.wait_taken();
    Taker other_number(0, 1, 5);
    other_number.wait_taken();
  }
  // The same thread counts each node apart: node 1's lock 4 is a first take of its own.
  conn_.node = 1;
  EXPECT_EQ(take_path_lock(1, 4), 1);
  {
    Taker blocked(1, 1, 4);
    ASSERT_TRUE(thread_sleeps(blocked.tid()));
    EXPECT_FALSE(blocked.taken());
    give_path_lock(1, 4);
    blocked.wait_taken();
  }
  conn_.node = 0;
  EXPECT_EQ(count(0, 1, 4), 1);
  give_path_lock(1, 4);
}

TEST_F(LocksTest, ReleaseAllGivesBackEveryLockOfTheNode) {
  take_path_lock(1, 4);
  take_path_lock(1, 4);
  take_path_lock(3, 9);
  conn_.node = 2;
  take_path_lock(1, 4);
  conn_.node = 0;
  release_all_locks();
  EXPECT_EQ(count(0, 1, 4), 0);
  EXPECT_EQ(count(0, 3, 9), 0);
  EXPECT_EQ(count(2, 1, 4), 1);  // another node's lock stays held
  {
    Taker a(0, 1, 4);
    a.wait_taken();
    Taker b(0, 3, 9);
    b.wait_taken();
  }
}

TEST_F(LocksTest, LinkDropReleasesTheThreadsLocks) {
  auto board = std::make_shared<sim::SimBoard>();
  board->install();
  process().device = platform::open_device(device_name);
  process().board_type = 2;
  conn_.session_word = board->session_word(0);
  take_lock(0x104);
  take_lock(0x107);
  board->set_link_up(0, false);
  EXPECT_EQ(check_link(), -9);
  EXPECT_EQ(count(0, 1, 4), 0);
  EXPECT_EQ(count(0, 1, 6), 0);
  process().device.reset();
  process().board_type = 0;
  board->uninstall();
}

// A mutex that cannot be made, or whose object this process may not open, guards nothing: the
// take answers 0 and counts nothing, the failure is shown, and a later take tries again.
struct RefusedCase {
  const char* name;
  platform::Fault fault;
};

class RefusedLock : public LocksTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLock, IsReportedAndNotCounted) {
  // The object exists (another account's, say) for the open to be refused.
  auto existing = platform::create_named_mutex("TorvaPxcMutex_0_1_7", nullptr);
  ASSERT_NE(existing, nullptr);
  platform::inject_fault(GetParam().fault, 0x5b4);
  EXPECT_EQ(take_path_lock(2, 7), 0);
  EXPECT_EQ(count(0, 2, 7), 0);
  EXPECT_EQ(platform::shown_messages(),
            std::vector<std::string>{"kelvo32.dll : CreateMutex faild 000005B4"});
  give_path_lock(2, 7);  // nothing to give
  EXPECT_EQ(count(0, 2, 7), 0);
  EXPECT_EQ(take_path_lock(2, 7), 1);
  give_path_lock(2, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedLock,
    ::testing::Values(RefusedCase{"CannotBeMade", platform::Fault::CreateMutex},
                      RefusedCase{"CannotBeOpened", platform::Fault::OpenMutex}),
    [](const auto& info) { return std::string(info.param.name); });

// Every exchange under the request lock takes the response lock: the request lock is refused
// when the response lock's mutex cannot be opened, and nothing stays counted.
TEST_F(LocksTest, RequestLockIsRefusedWhenTheResponseLockCannotBeOpened) {
  auto existing = platform::create_named_mutex("TorvaPxcMutex_0_0_0", nullptr);
  ASSERT_NE(existing, nullptr);
  platform::inject_fault(platform::Fault::OpenMutex, 5);
  EXPECT_EQ(take_lock(0x104), -1);
  EXPECT_EQ(count(0, 1, 4), 0);
  EXPECT_EQ(count(0, 1, 0), 0);
  EXPECT_EQ(platform::shown_messages(),
            std::vector<std::string>{"kelvo32.dll : CreateMutex faild 00000005"});
  {
    Taker other(0, 1, 4);  // the request lock was given back
    other.wait_taken();
  }
  EXPECT_EQ(take_lock(0x104), 0);
  give_lock(0x104);
}

#if !defined(_WIN32)
// ----- other processes -----
// A child that takes lock 4 of node 0, path 1, reports it on `report`, then gives it back when
// a byte arrives on `go` (or is killed).
pid_t child_holding_lock(int report, int go) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  connection c{};
  c.current_path = 1;
  set_current_connection(&c);
  if (take_path_lock(1, 4) != 1) ::_exit(3);
  char byte = 1;
  if (::write(report, &byte, 1) != 1) ::_exit(1);
  if (::read(go, &byte, 1) != 1) ::_exit(2);
  give_path_lock(1, 4);
  ::_exit(0);
}

// What lies under the name of lock 4 before the processes take it: nothing, or a damaged object
// (cut short, or as long as a mutex object but never initialised) that the first taker replaces.
struct PlantedCase {
  const char* name;
  int bytes;  // -1: no object
};

class SecondProcess : public LocksTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(SecondProcess, WaitsForTheFirst) {
  if (GetParam().bytes >= 0) {
    const std::string object = "/" + platform::object_prefix() + "TorvaPxcMutex_0_0_4";
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, GetParam().bytes), 0);
    ::close(fd);
  }
  int report[2], go[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = child_holding_lock(report[1], go[0]);
  ::close(report[1]);  // a child that cannot take the lock ends, and the read sees it
  char byte = 0;
  ASSERT_EQ(::read(report[0], &byte, 1), 1);
  {
    Taker waiter(0, 1, 4);
    ASSERT_TRUE(thread_sleeps(waiter.tid()));
    EXPECT_FALSE(waiter.taken());
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    waiter.wait_taken();
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(platform::shown_messages().empty());
  for (int fd : {report[0], go[0], go[1]}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Objects, SecondProcess,
                         ::testing::Values(PlantedCase{"NoObject", -1},
                                           PlantedCase{"OneByteObject", 1},
                                           PlantedCase{"UninitialisedObject", 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocksTest, HolderKilledWhileHoldingDoesNotBlockTheOther) {
  int report[2], go[2];
  ASSERT_EQ(::pipe(report), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = child_holding_lock(report[1], go[0]);
  char byte = 0;
  ASSERT_EQ(::read(report[0], &byte, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(take_path_lock(1, 4), 1);  // handed on by the dead holder
  {
    Taker blocked(0, 1, 4);  // and really held now
    ASSERT_TRUE(thread_sleeps(blocked.tid()));
    EXPECT_FALSE(blocked.taken());
    give_path_lock(1, 4);
    blocked.wait_taken();
  }
  for (int fd : {report[0], report[1], go[0], go[1]}) ::close(fd);
}
#endif

// ----- the driver's lock calls (second platform family) -----
TEST_F(LocksTest, SecondFamilyLocksThroughTheDriver) {
  auto board = std::make_shared<sim::SimBoard>();
  board->install();
  process().device = platform::open_device(device_name);
  process().platform_nt = false;
  conn_.node = 3;
  conn_.current_path = 2;
  for (int32_t level : {2, 1}) {
    board->driver_level = level;
    board->clear_log();
    // The one-word form carries no node: the driver sees node 0.
    const uint8_t driver_node = level > 1 ? 3 : 0;
    EXPECT_EQ(take_lock(0x104), 0);
    EXPECT_TRUE(board->lock_held(driver_node, 0x104)) << level;  // (path - 1) * 256 + lock 4
    give_lock(0x104);
    EXPECT_FALSE(board->lock_held(driver_node, 0x104)) << level;
    std::vector<uint32_t> lock_inputs;
    for (const auto& access : board->log())
      if (access.kind == sim::SimBoard::Access::Kind::Control &&
          (access.addr == 13 || access.addr == 14))
        lock_inputs.push_back(access.size);
    // Above level 1 the three-word form with the node, else the one-word form.
    const uint32_t size = level > 1 ? 12 : 4;
    EXPECT_EQ(lock_inputs, (std::vector<uint32_t>{size, size})) << level;
  }
  process().device.reset();
  board->uninstall();
}

// A thread that ends holding a lock gives it back: on the second family the driver would
// otherwise keep it locked for every process.
TEST_F(AttachedTest, EndingThreadGivesBackItsLocks) {
  process().platform_nt = false;
  std::thread([&] {
    const uint16_t h = open_handle(4);
    ASSERT_EQ(check_handle(h), 0);
    ASSERT_EQ(take_lock(0x104), 0);
    ASSERT_TRUE(board_->lock_held(4, 4));  // path 1, lock 4
  }).join();
  EXPECT_FALSE(board_->lock_held(4, 4));
}

}  // namespace
}  // namespace kelvo::core::test
