// Named objects shared between processes (the block and the mutexes), and the thread-local
// slot with its thread-exit hook.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

std::string shm_path(const std::string& name) { return "/dev/shm/" + object_prefix() + name; }

SecurityAttributes library_attributes() {
  SecurityAttributes sa;
  EXPECT_TRUE(init_security_descriptor(sa));
  EXPECT_TRUE(set_security_dacl(sa));
  return sa;
}

class SharedObjectsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* name : {"block", "mutex", "link"}) {
      remove_mapping_name(name);
      remove_mutex_name(name);
    }
    clear_faults();
  }
};

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(SharedObjectsTest, EveryUserMayUseObjectsMadeWithTheAttributesWhateverTheUmask) {
  const mode_t old_mask = ::umask(077);
  const SecurityAttributes sa = library_attributes();
  auto block = create_or_open_mapping("block", 256, &sa);
  auto mutex = create_named_mutex("mutex", &sa);
  ::umask(old_mask);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mode_of(shm_path("block")), 0666u);
  EXPECT_EQ(mode_of(shm_path("mutex")), 0666u);
  remove_mapping_name("block");
  remove_mutex_name("mutex");

  // Without them an object is its owner's only.
  auto private_block = create_or_open_mapping("block", 256, nullptr);
  auto private_mutex = create_named_mutex("mutex", nullptr);
  EXPECT_EQ(mode_of(shm_path("block")), 0600u);
  EXPECT_EQ(mode_of(shm_path("mutex")), 0600u);
}

TEST_F(SharedObjectsTest, BlockStartsAsZerosAndIsOpenedAsItIsAfterwards) {
  auto first = create_or_open_mapping("block", 256, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->map_view());
  EXPECT_TRUE(first->created_new());
  EXPECT_EQ(std::vector<uint8_t>(first->view(), first->view() + 256), std::vector<uint8_t>(256));
  first->view()[200] = 0x5a;

  auto second = create_or_open_mapping("block", 256, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->map_view());
  EXPECT_FALSE(second->created_new());
  EXPECT_EQ(second->view()[200], 0x5a);
  second->view()[3] = 9;
  EXPECT_EQ(first->view()[3], 9);
}

// ----- the block lives as long as a process has it open -----

// How the process that set a byte of the block lets it go.
enum class LetGo { killed, killed_not_reaped, ended_without_closing, closed_and_lives_on };

struct LifetimeCase {
  const char* name;
  LetGo let_go;
  bool another_holder;  // a second process has the block open meanwhile and keeps it
  bool kept;            // the next opener finds the byte (else zeros, as a new block)
};

class BlockLifetime : public SharedObjectsTest, public ::testing::WithParamInterface<LifetimeCase> {
 protected:
  // A child that opens the block, sets byte 200 when `set`, says so through `said` and then
  // waits for a byte on `wait_fd` (or its end); with `close_first` it closes the block before
  // it says so, and `end_at_once` ends it without closing.
  static pid_t holder(bool set, bool close_first, bool end_at_once, int said, int wait_fd,
                      int wait_write_end) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(wait_write_end);  // the wait ends when the parent closes its end
    auto block = create_or_open_mapping("block", 256, nullptr);
    if (block == nullptr || !block->map_view()) ::_exit(1);
    if (set) block->view()[200] = 0x5a;
    if (close_first) block.reset();
    char c = 'r';
    if (::write(said, &c, 1) != 1) ::_exit(2);
    if (end_at_once) ::_exit(0);
    while (::read(wait_fd, &c, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
};

TEST_P(BlockLifetime, NextOpenerFindsItOnlyWhileAProcessHasItOpen) {
  const LifetimeCase& c = GetParam();
  int said[2], release[2];
  ASSERT_EQ(::pipe(said), 0);
  ASSERT_EQ(::pipe(release), 0);
  char byte = 0;
  pid_t other = -1;
  if (c.another_holder) {
    other = holder(false, false, false, said[1], release[0], release[1]);
    ASSERT_EQ(::read(said[0], &byte, 1), 1);
  }
  const pid_t setter =
      holder(true, c.let_go == LetGo::closed_and_lives_on, c.let_go == LetGo::ended_without_closing,
             said[1], release[0], release[1]);
  ASSERT_EQ(::read(said[0], &byte, 1), 1);
  const bool killed = c.let_go == LetGo::killed || c.let_go == LetGo::killed_not_reaped;
  if (killed) ::kill(setter, SIGKILL);
  if (c.let_go == LetGo::killed_not_reaped) {  // dead, but still a zombie
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(setter), &info, WEXITED | WNOWAIT);
  } else if (c.let_go != LetGo::closed_and_lives_on) {
    ::waitpid(setter, nullptr, 0);
  }

  auto block = create_or_open_mapping("block", 256, nullptr);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(block->map_view());
  EXPECT_EQ(block->view()[200], c.kept ? 0x5a : 0);
  EXPECT_EQ(block->created_new(), !c.kept);

  ::close(release[1]);  // lets the waiting holders end
  if (c.let_go == LetGo::closed_and_lives_on || c.let_go == LetGo::killed_not_reaped) {
    ::waitpid(setter, nullptr, 0);
  }
  if (other > 0) ::waitpid(other, nullptr, 0);
  for (int fd : {said[0], said[1], release[0]}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockLifetime,
    ::testing::Values(
        LifetimeCase{"Killed", LetGo::killed, false, false},
        LifetimeCase{"KilledNotYetReaped", LetGo::killed_not_reaped, false, false},
        LifetimeCase{"EndedWithoutClosing", LetGo::ended_without_closing, false, false},
        LifetimeCase{"ClosedAndLivesOn", LetGo::closed_and_lives_on, false, false},
        LifetimeCase{"KilledWhileAnotherHasItOpen", LetGo::killed, true, true},
        LifetimeCase{"ClosedWhileAnotherHasItOpen", LetGo::closed_and_lives_on, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedObjectsTest, ALeftoverObjectWithoutTheProcessRecordIsReplaced) {
  // An object of the block's bare 256 bytes under the name, holding a set flag.
  const int fd = ::shm_open(("/" + object_prefix() + "block").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const uint8_t flag[256] = {1};
  ASSERT_EQ(::write(fd, flag, sizeof flag), 256);
  ::close(fd);
  auto block = create_or_open_mapping("block", 256, nullptr);
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(block->map_view());
  EXPECT_EQ(block->view()[0], 0);
  EXPECT_TRUE(block->created_new());
}

TEST_F(SharedObjectsTest, LinksAtTheNameAreNotFollowed) {
  const std::string target =
      std::filesystem::temp_directory_path() / ("kelvo-link-target-" + std::to_string(::getpid()));
  std::ofstream(target) << "keep";
  ASSERT_EQ(::symlink(target.c_str(), shm_path("link").c_str()), 0);
  EXPECT_EQ(create_or_open_mapping("link", 256, nullptr), nullptr);
  EXPECT_EQ(create_named_mutex("link", nullptr), nullptr);
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  ::unlink(shm_path("link").c_str());
  std::filesystem::remove(target);
}

TEST_F(SharedObjectsTest, FaultsFailTheirStepWithTheirCode) {
  inject_fault(Fault::CreateMapping, 0x11);
  EXPECT_EQ(create_or_open_mapping("block", 256, nullptr), nullptr);
  EXPECT_EQ(last_error(), 0x11u);

  auto block = create_or_open_mapping("block", 256, nullptr);
  ASSERT_NE(block, nullptr);
  inject_fault(Fault::MapView, 0x12);
  EXPECT_FALSE(block->map_view());
  EXPECT_EQ(last_error(), 0x12u);
  EXPECT_EQ(block->view(), nullptr);
  EXPECT_TRUE(block->map_view());

  inject_fault(Fault::CreateMutex, 0x13);
  EXPECT_EQ(create_named_mutex("mutex", nullptr), nullptr);
  EXPECT_EQ(last_error(), 0x13u);

  inject_fault(Fault::SecurityDescriptor, 0x14);
  SecurityAttributes sa;
  EXPECT_FALSE(init_security_descriptor(sa));
  EXPECT_FALSE(set_security_dacl(sa));  // no descriptor to give a list
}

// An object under a mutex's name that is no whole mutex (cut short, or never initialised) is
// replaced by one that serialises whoever opens the name next; an object that may not be opened
// is left as it is.
struct DamagedCase {
  const char* name;
  off_t bytes;
  bool refused;  // its open is refused (another account's object)
};

class DamagedMutexObject : public SharedObjectsTest,
                           public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedMutexObject, IsReplacedUnlessItMayNotBeOpened) {
  const int fd = ::shm_open(("/" + object_prefix() + "mutex").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, GetParam().bytes), 0);
  ::close(fd);
  struct stat before {};
  ASSERT_EQ(::stat(shm_path("mutex").c_str(), &before), 0);

  if (GetParam().refused) inject_fault(Fault::OpenMutex, 5);
  auto mine = create_named_mutex("mutex", nullptr);
  struct stat after {};
  ASSERT_EQ(::stat(shm_path("mutex").c_str(), &after), 0);
  if (GetParam().refused) {
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(last_error(), 5u);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, GetParam().bytes);
    return;
  }
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(after.st_ino, before.st_ino);
  auto theirs = create_named_mutex("mutex", nullptr);
  ASSERT_NE(theirs, nullptr);
  ASSERT_TRUE(mine->wait());
  std::atomic<bool> taken{false};
  std::thread other([&] {
    theirs->wait();
    taken.store(true);
    theirs->release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(taken.load());
  EXPECT_TRUE(mine->release());
  other.join();
  EXPECT_TRUE(taken.load());
}

INSTANTIATE_TEST_SUITE_P(Objects, DamagedMutexObject,
                         ::testing::Values(DamagedCase{"OneByte", 1, false},
                                           DamagedCase{"Empty", 0, false},
                                           DamagedCase{"Uninitialised", 4096, false},
                                           DamagedCase{"OneByteRefused", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedObjectsTest, MutexIsRecursiveForItsHolder) {
  auto mutex = create_named_mutex("mutex", nullptr);
  ASSERT_NE(mutex, nullptr);
  mutex->wait();
  mutex->wait();
  EXPECT_TRUE(mutex->release());
  EXPECT_TRUE(mutex->release());
}

// ThreadSanitizer reports the unlocks by a thread that does not hold the mutex that this test
// makes on purpose.
#ifndef KELVO_TSAN_BUILD
TEST_F(SharedObjectsTest, MutexIsReleasedOnlyByItsHolder) {
  auto mutex = create_named_mutex("mutex", nullptr);
  ASSERT_NE(mutex, nullptr);
  mutex->wait();
  bool released_by_other = true;
  std::thread([&] { released_by_other = mutex->release(); }).join();
  EXPECT_FALSE(released_by_other);
  EXPECT_TRUE(mutex->release());
  EXPECT_FALSE(mutex->release());
}
#endif

// Processes that create the same mutex at the same moment get one mutex: a counter they all
// raise under it, with a yield between its read and its write, loses no step.
TEST_F(SharedObjectsTest, ProcessesCreatingAtOnceShareOneMutex) {
  constexpr int processes = 4;
  constexpr int steps = 300;
  void* shared =
      ::mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile uint32_t* counter = static_cast<uint32_t*>(shared);
  *counter = 0;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);

  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      char byte;
      if (::read(start[0], &byte, 1) != 0) ::_exit(1);  // released together at the close
      auto mutex = create_named_mutex("mutex", nullptr);
      if (mutex == nullptr) ::_exit(2);
      for (int i = 0; i < steps; ++i) {
        mutex->wait();
        uint32_t value = *counter;
        std::this_thread::yield();
        *counter = value + 1;
        mutex->release();
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(*counter, uint32_t{processes * steps});
  ::munmap(shared, sizeof(uint32_t));
}

// ----- the thread-local slot -----
std::atomic<int> exits{0};
std::atomic<uintptr_t> value_at_exit{0};
std::atomic<uintptr_t> slot_value_during_exit{0};
uint32_t exit_slot = tls_none;

void on_exit(void* value) {
  exits.fetch_add(1);
  value_at_exit.store(reinterpret_cast<uintptr_t>(value));
  slot_value_during_exit.store(reinterpret_cast<uintptr_t>(tls_get(exit_slot)));
  tls_set(exit_slot, nullptr);
}

TEST(ThreadSlot, ExitHookRunsForThreadsWithAValue) {
  exit_slot = tls_alloc(&on_exit);
  ASSERT_NE(exit_slot, tls_none);
  exits = 0;
  int marker = 0;
  std::thread([&] {
    tls_set(exit_slot, &marker);
    EXPECT_EQ(tls_get(exit_slot), &marker);
  }).join();
  EXPECT_EQ(exits.load(), 1);
  EXPECT_EQ(value_at_exit.load(), reinterpret_cast<uintptr_t>(&marker));
  EXPECT_EQ(slot_value_during_exit.load(), reinterpret_cast<uintptr_t>(&marker));

  std::thread([] { EXPECT_EQ(tls_get(exit_slot), nullptr); }).join();  // no value: no hook
  EXPECT_EQ(exits.load(), 1);

  tls_free(exit_slot);
  EXPECT_EQ(tls_get(exit_slot), nullptr);
  std::thread([] { tls_set(exit_slot, &exits); }).join();  // a freed slot keeps nothing
  EXPECT_EQ(exits.load(), 1);

  inject_fault(Fault::TlsAlloc, 8);
  EXPECT_EQ(tls_alloc(&on_exit), tls_none);
  EXPECT_EQ(last_error(), 8u);
}

}  // namespace
}  // namespace kelvo::platform
