// Library start and stop: each failing attach step, what a failed attach leaves behind, attaching
// again, and the shared block seen by two processes.
#include "core/library.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "attached_fixture.h"

namespace kelvo::core::test {
namespace {

#if !defined(_WIN32)
// Attaches and detaches the library under injected platform faults and checks that a failed attach
// leaves no descriptor, mapping, thread slot or usable handle behind. Tests that must arrange
// something before the load derive from DetachedTest, which keeps the fixture from attaching in
// its set-up. Two probes, one for descriptors and one for the shared block, have a separate form
// for Windows. The sharing test forks real processes and orders them with pipes, and is built only
// where fork exists.
int open_fd_count() {
  // The count includes the two dot entries and the descriptor of the listing itself. They are the
  // same on each call, so only the difference between two counts means something. It stays 0 if
  // the folder can't be opened.
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

bool mapped_in_process(const std::string& name) {
  // A mapped file is listed here with its path, so a line holding the block's name means that a
  // view is still mapped.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}
#else
// Windows: the objects the attach makes are checked by name; a block's name lives exactly as
// long as a handle to it is open, so opening it anew shows whether one is left.
int open_fd_count() { return 0; }

bool mapped_in_process(const std::string& name) {
  // The probe may create the block itself, in which case created_new() shows that none was left.
  // Its own handle closes on return, so the probe does not keep the name alive.
  std::unique_ptr<platform::SharedMapping> block =
      platform::create_or_open_mapping(name, shared_block_size, nullptr);
  return block != nullptr && !block->created_new();
}
#endif

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

#if !defined(_WIN32)
// Runs `body` in a child process and answers its exit status (100 when it did not exit).
int in_child(const std::function<int()>& body) {
  // The child leaves by _exit, which skips the exit handlers and keeps it from running on into the
  // parent's remaining tests.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
#endif

class DetachedTest : public AttachedTest {
 protected:
  // The constructor runs before SetUp, so the flag is in place when the fixture decides whether to
  // attach.
  DetachedTest() { attach_in_setup_ = false; }
};

struct AttachFailure {
  const char* name;
  // Takes the board because the driver case uninstalls it; the fault cases ignore the argument.
  std::function<void(sim::SimBoard&)> arm;
  std::string message;
  // Whether the message must also be in the trace. When false, finding it there fails the test.
  bool traced;
};

void arm_fault(platform::Fault fault, uint32_t error) { platform::inject_fault(fault, error); }

class AttachFailureTest : public DetachedTest,
                          public ::testing::WithParamInterface<AttachFailure> {};

TEST_P(AttachFailureTest, ShowsItsMessageReleasesEverythingAndRefusesHandles) {
  const AttachFailure& failure = GetParam();
  // Taken before the attach, so that a descriptor left open by any of its steps shows up as a
  // difference.
  const int fds_before = open_fd_count();
  failure.arm(*board_);

  EXPECT_EQ(process_attach(test_module_handle), 0);
  // Compares the whole list, so a failing attach has to show exactly one message.
  EXPECT_EQ(platform::shown_messages(), std::vector<std::string>{failure.message});
  EXPECT_EQ(contains(trace_texts(), failure.message), failure.traced);

  EXPECT_FALSE(library_loaded());
  EXPECT_EQ(thread_slot(), platform::tls_none);
  EXPECT_EQ(shared_node_slot(0), nullptr);
  EXPECT_EQ(shared_object_attributes(), nullptr);
  EXPECT_EQ(process().device, nullptr);
  EXPECT_EQ(open_fd_count(), fds_before);
  EXPECT_FALSE(mapped_in_process(shared_block_name));

  uint16_t h = 0x7777;
  EXPECT_EQ(cnc_allclibhndl2(0, &h), -8);
  EXPECT_EQ(cnc_allclibhndl(&h), -8);
  EXPECT_EQ(h, 0x7777);
  EXPECT_EQ(cnc_freelibhndl(1), -8);

  // The stop that follows a failed load finds nothing left to do; a later load works.
  process_detach();
  platform::clear_faults();
  // Undoes the uninstall of the driver case, without which the second attach would fail again.
  board_->install();
  ASSERT_EQ(process_attach(test_module_handle), 1);
  EXPECT_EQ(open_handle(), 1);
}

// The error number appears as eight upper-case hex digits: 0x5aa becomes 000005AA. The thread slot
// and driver messages carry no number, so the 8 injected for TlsAlloc appears nowhere.
INSTANTIATE_TEST_SUITE_P(
    EachStep, AttachFailureTest,
    ::testing::Values(
        AttachFailure{"SecurityDescriptor",
                      [](sim::SimBoard&) { arm_fault(platform::Fault::SecurityDescriptor, 5); },
                      "kelvo32.dll : InitializeSecurityDescriptor faild 00000005", true},
        AttachFailure{"SecurityDacl",
                      [](sim::SimBoard&) { arm_fault(platform::Fault::SecurityDacl, 0x57); },
                      "kelvo32.dll : SetSecurityDescriptorDacl faild 00000057", true},
        AttachFailure{"TlsAlloc", [](sim::SimBoard&) { arm_fault(platform::Fault::TlsAlloc, 8); },
                      "kelvo32.dll : No TLS available", false},
        AttachFailure{"CreateMapping",
                      [](sim::SimBoard&) { arm_fault(platform::Fault::CreateMapping, 0x5aa); },
                      "kelvo32.dll : CreateFileMapping faild 000005AA", true},
        AttachFailure{"MapView", [](sim::SimBoard&) { arm_fault(platform::Fault::MapView, 8); },
                      "kelvo32.dll : MapViewOfFile faild 00000008", true},
        AttachFailure{"NoDriver", [](sim::SimBoard& board) { board.uninstall(); },
                      "kelvo32.dll : ZADOZI is not running", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetachedTest, UnwritableTraceFolderDoesNotStopTheLoad) {
  const std::string not_a_folder = root_ + "/file";
  // The temporary stream closes at the end of the statement, so the file exists before the attach.
  // A regular file can't hold entries, whatever rights the user running the test has.
  std::ofstream(not_a_folder) << "x";
  platform::set_folder(platform::Folder::CommonAppData, not_a_folder);
  EXPECT_EQ(process_attach(test_module_handle), 1);
  EXPECT_TRUE(platform::shown_messages().empty());
}

TEST_F(DetachedTest, PlatformFlagFollowsTheVersionQuery) {
  for (uint32_t id : {platform::platform_9x, platform::platform_nt}) {
    platform::OsVersion version;
    version.platform_id = id;
    // Has to come before the attach, which takes the platform flag from this version.
    platform::set_os_version(version);
    ASSERT_EQ(process_attach(test_module_handle), 1);
    EXPECT_EQ(process().platform_nt, id == platform::platform_nt);
    EXPECT_EQ(process().module_handle, test_module_handle);
    // Without the detach, the next round's attach would find the library loaded and change
    // nothing, leaving the old flag.
    process_detach();
  }
}

TEST_F(AttachedTest, DetachFreesEveryHandleAndAttachStartsAfresh) {
  EXPECT_EQ(process_attach(test_module_handle), 1);  // loaded already: nothing changes
  const uint16_t first = open_handle();
  // Numbers run across the whole table and not per node, so the handle for node 3 simply follows
  // the first.
  const uint16_t second = open_handle(3);
  EXPECT_EQ(second, first + 1);

  process_detach();
  for (int i = 0; i < handle_count; ++i) {
    EXPECT_EQ(handle_table()[i].owner.load(), 0u) << i;
    EXPECT_EQ(handle_table()[i].conn.load(), nullptr) << i;
  }
  EXPECT_EQ(cnc_freelibhndl(first), -8);

  ASSERT_EQ(process_attach(test_module_handle), 1);
  EXPECT_EQ(open_handle(), 1);
}

#if !defined(_WIN32)
TEST_F(DetachedTest, TheBlockIsSharedWhileAProcessHasItOpenAndStartsAfreshAfter) {
  // Being constexpr, it can be used in the captureless lambda below.
  constexpr uint32_t node = 5;
  // ready reports that the first child has set its flag; go tells that child to end.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  // The first process sets the history-stop flag of node 5 and keeps the block open.
  const pid_t first = ::fork();
  if (first == 0) {
    // A child reports through its exit status, as a failed expectation inside it would not reach
    // the parent's results.
    if (process_attach(test_module_handle) != 1) ::_exit(1);
    std::atomic_ref<uint32_t>(shared_node_slot(node)[0]).exchange(1);
    char c = 'r';
    // The read blocks until the parent writes to go, which keeps the block open while the second
    // child looks at it.
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
    ::_exit(0);  // ends without detaching
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  // The second sees it, leaves it and sets the transfer flag.
  EXPECT_EQ(in_child([] {
              // Status 1 means that the attach failed, 2 that the first child's flag was not seen.
              if (process_attach(test_module_handle) != 1) return 1;
              uint32_t* slot = shared_node_slot(node);
              if (std::atomic_ref<uint32_t>(slot[0]).load() != 1) return 2;
              std::atomic_ref<uint32_t>(slot[1]).exchange(7);
              process_detach();
              return 0;
            }),
            0);
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ::waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  // No process has the block open any more: the next one starts with zeros.
  ASSERT_EQ(process_attach(test_module_handle), 1);
  // The slot held 1 and 7 before. Zeros show that even a process which ended without detaching no
  // longer keeps the old block in use.
  const uint32_t* slot = shared_node_slot(node);
  EXPECT_EQ(slot[0], 0u);
  EXPECT_EQ(slot[1], 0u);
}
#endif

TEST_F(AttachedTest, ConnectionsPointAtTheirNodesSlot) {
  const uint16_t h = open_handle(6);
  EXPECT_EQ(connection_of(h)->shared_slot, shared_node_slot(6));
  EXPECT_EQ(connection_of(h)->node, 6);
}

}  // namespace
}  // namespace kelvo::core::test
