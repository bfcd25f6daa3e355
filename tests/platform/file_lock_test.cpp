// Files: what open_existing and create_new accept, reads and writes at offsets, and byte-range
// locks that serialise threads of one process as well as processes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory with one regular file of seven bytes, and removes both
// afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a writable string, and
    // root_ is taken only after the call.
    std::string pattern = (fs::temp_directory_path() / "kelvo-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    regular_ = root_ + "/regular";
    // The unnamed stream closes at the end of the statement, so the content is in the file before
    // a test opens it.
    std::ofstream(regular_) << "content";
  }
  void TearDown() override {
    // The wait applies to the whole process. Tests that set it to 0 would otherwise make the
    // counter tests fail on the first busy lock.
    set_file_lock_wait_ms(10000);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string root_, regular_;
};

// The link leads to a file that would open under its own name, and is still refused.
TEST_F(FileTest, OpenExistingTakesOnlyARegularFile) {
  fs::create_symlink(regular_, root_ + "/link");
  fs::create_symlink(root_ + "/nowhere", root_ + "/dangling");
  fs::create_directory(root_ + "/dir");
  ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0666), 0);
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"regular", true},   {"missing", false}, {"link", false},
               {"dangling", false}, {"dir", false},     {"fifo", false}};
  for (const auto& tc : cases) {
    File f;
    EXPECT_EQ(f.open_existing(root_ + "/" + tc.name), tc.opens) << tc.name;
    EXPECT_EQ(f.is_open(), tc.opens) << tc.name;
  }
}

TEST_F(FileTest, CreateNewRefusesAnyExistingName) {
  fs::create_symlink(root_ + "/target", root_ + "/dangling");
  File f;
  EXPECT_FALSE(f.create_new(regular_));
  EXPECT_FALSE(f.create_new(root_ + "/dangling"));
  EXPECT_FALSE(fs::exists(root_ + "/target"));  // not made through the link
  // Still the seven bytes of the original content: the refused call did not truncate the file.
  EXPECT_EQ(fs::file_size(regular_), 7u);
  EXPECT_TRUE(f.create_new(root_ + "/new"));
  EXPECT_EQ(f.size(), 0u);
}

TEST_F(FileTest, ReadsAndWritesAtOffsets) {
  File f;
  ASSERT_TRUE(f.open_existing(regular_));
  // Writing at offset 10 of a seven-byte file leaves a gap and makes the size 10 + 3 = 13.
  EXPECT_TRUE(f.write_at(10, "abc", 3));
  EXPECT_EQ(f.size(), 13u);
  char buffer[3] = {};
  EXPECT_TRUE(f.read_at(10, buffer, 3));
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // Only one byte is left at offset 12, and a partial read counts as a failure.
  EXPECT_FALSE(f.read_at(12, buffer, 2));  // runs past the end
  EXPECT_TRUE(f.set_size(4096));
  EXPECT_EQ(f.size(), 4096u);

  File closed;
  EXPECT_FALSE(closed.read_at(0, buffer, 1));
  EXPECT_FALSE(closed.lock_range(0, 1));
}

TEST_F(FileTest, LockHeldByAnotherOpenFileIsRefused) {
  // With no wait, a busy lock is refused at once instead of after the time-out.
  set_file_lock_wait_ms(0);
  File a, b;
  ASSERT_TRUE(a.open_existing(regular_));
  ASSERT_TRUE(b.open_existing(regular_));
  ASSERT_TRUE(a.lock_range(0, 256));
  // Same process, same thread: still refused, each open file owns its locks.
  EXPECT_FALSE(b.lock_range(0, 256));
  // Byte 255 is the last one in a's range, and 256 on the next line is the first one outside it.
  EXPECT_FALSE(b.lock_range(255, 1));
  EXPECT_TRUE(b.lock_range(256, 256));
  EXPECT_TRUE(a.unlock_range(0, 256));
  EXPECT_TRUE(b.lock_range(0, 256));
  // Closing gives the locks back.
  b.close();
  // Spans both ranges that b held, 0 to 255 and 256 to 511, so it succeeds only if the close
  // released both.
  EXPECT_TRUE(a.lock_range(0, 512));
}

// Pipes closed at scope exit, so that a child waiting on one ends even when the test fails.
struct Pipe {
  // -1 marks an end that is not open, which the destructor skips.
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
};

TEST_F(FileTest, LockHeldByAnotherProcessIsRefused) {
  set_file_lock_wait_ms(0);
  int status = 0;
  pid_t pid = -1;
  {
    // The pipes close at the end of this block, before waitpid. An assertion that returns early
    // closes them as well, so the child is not left waiting.
    Pipe locked, done;
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      File f;
      char c = f.open_existing(regular_) && f.lock_range(0, 256) ? 'y' : 'n';
      // Hold the lock until the parent has tried, or has given up and closed the pipe.
      if (::write(locked.fd[1], &c, 1) == 1) {
        ::close(done.fd[1]);
        // Ends with a byte from the parent or with end of file. The latter can come only because
        // the child has closed its own copy of the write end just before.
        [[maybe_unused]] ssize_t n = ::read(done.fd[0], &c, 1);
      }
      ::_exit(c == 'y' ? 0 : 1);
    }
    ::close(std::exchange(done.fd[0], -1));
    char c = 0;
    // Blocks until the child has reported, so the parent's attempt cannot come before the child's
    // lock.
    ASSERT_EQ(::read(locked.fd[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    File f;
    ASSERT_TRUE(f.open_existing(regular_));
    EXPECT_FALSE(f.lock_range(0, 256));
    ASSERT_EQ(::write(done.fd[1], &c, 1), 1);
  }
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  File f;
  ASSERT_TRUE(f.open_existing(regular_));
  EXPECT_TRUE(f.lock_range(0, 256));  // the child's end released it
}

// Read-modify-write of a counter under the lock, as the trace writers do with their header.
bool increment(const std::string& path, int times) {
  // Each round opens the file anew, so threads compete through separate open files. The read has
  // to follow the lock and the unlock the write; otherwise two workers could read the same n and
  // one increment would be lost.
  for (int i = 0; i < times; ++i) {
    File f;
    uint32_t n = 0;
    if (!f.open_existing(path) || !f.lock_range(0, 4) || !f.read_at(0, &n, 4)) return false;
    ++n;
    if (!f.write_at(0, &n, 4) || !f.unlock_range(0, 4)) return false;
  }
  return true;
}

class CounterTest : public FileTest {
 protected:
  static constexpr int workers = 4;
  static constexpr int times = 200;
  void SetUp() override {
    FileTest::SetUp();
    File f;
    uint32_t zero = 0;
    ASSERT_TRUE(f.open_existing(regular_));
    // Replaces the first four bytes of the text, which increment reads as a number.
    ASSERT_TRUE(f.write_at(0, &zero, 4));
  }
  uint32_t counter() {
    File f;
    uint32_t n = 0;
    EXPECT_TRUE(f.open_existing(regular_) && f.read_at(0, &n, 4));
    return n;
  }
};

TEST_F(CounterTest, ThreadsAreSerialised) {
  std::vector<std::thread> threads;
  // Not a vector of bool, whose elements share storage: each thread writes its own element without
  // a lock.
  std::vector<int> ok(workers, 0);
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([this, w, &ok] { ok[w] = increment(regular_, times) ? 1 : 0; });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ok, std::vector<int>(workers, 1));
  // 4 workers times 200 rounds make 800; a lost update would leave less.
  EXPECT_EQ(counter(), uint32_t{workers * times});
}

TEST_F(CounterTest, ProcessesAreSerialised) {
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves at once, so it neither forks further children nor runs the rest of the test
    // program.
    if (pid == 0) ::_exit(increment(regular_, times) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(counter(), uint32_t{workers * times});
}

}  // namespace
}  // namespace kelvo::platform
