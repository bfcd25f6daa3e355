// The trace log: folder choice, file layout, line formats, the ring, and writers in threads and
// processes sharing the file.
#include "core/trace_log.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "platform/platform.h"
#include "support/temp_directory.h"

namespace kelvo::core {
namespace {

namespace fs = std::filesystem;
using platform::Folder;
using platform::Hive;

// The drive choice lives under LocalMachine and the log level under CurrentUser, so a test has to
// pair each key with its own hive.
constexpr std::string_view drive_key = "Software\\TORVA\\Kvlog";
constexpr std::string_view level_key = "Software\\TORVA\\KelvoEth";
// "MM/DD/YY HH:MM:SS %08XH %08XH" and the six blanks of a call line.
constexpr std::size_t call_prefix_length = 37 + 6;

// A file that cannot be opened reads as an empty string, just like an empty file. Binary mode
// keeps the byte offsets exact on Windows.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content but creates no folders, so the parent directory must already exist.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A blank trace file with the given next-record number.
std::string blank_log(uint16_t next) {
  // Only the first two bytes differ from blanks. They hold the number low byte first: 2001 is
  // 0x07D1 and is stored as D1 07.
  std::string bytes(trace_file_size, ' ');
  bytes[0] = static_cast<char>(next & 0xff);
  bytes[1] = static_cast<char>(next >> 8);
  return bytes;
}

// A path as the library builds it: with the host's separator.
std::string native(std::string path) {
#if defined(_WIN32)
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

// Record n of the file's bytes.
std::string record_of(const std::string& bytes, uint32_t n) {
  // The start must lie within the bytes, since substr throws out_of_range beyond their end. A
  // record cut off by the end of the file comes back short.
  return bytes.substr(uint64_t{n} * trace_record_size, trace_record_size);
}
// The line of a record, up to its NUL.
std::string line_of(const std::string& record) { return record.substr(0, record.find('\0')); }
// The text of a call line, after its date, time, handle, thread and blanks.
std::string call_text_of(const std::string& record) {
  std::string l = line_of(record);
  // A line shorter than the 43 prefix characters gives an empty text instead of making substr
  // throw.
  return l.size() < call_prefix_length ? std::string() : l.substr(call_prefix_length);
}

// Gives every test its own folder tree, registry state, OS version and no current connection. The
// three folders are only named here, not created, so a test can tell whether opening the log made
// any of them.
class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kelvo::test::make_temp_directory("kelvo-trace");
    ASSERT_FALSE(root_.empty());
    common_ = native(root_ + "/ProgramData");
    windows_ = native(root_ + "/Windows");
    drive_d_ = native(root_ + "/D");
    platform::set_folder(Folder::CommonAppData, common_);
    platform::set_folder(Folder::Windows, windows_);
    platform::set_folder(Folder::DriveDRoot, drive_d_);
    platform::reset_registry();
    // Missing unless a test sets them, whatever the environment says.
    platform::remove_registry_value(Hive::LocalMachine, drive_key, "AlternativeDrive");
    platform::remove_registry_value(Hive::CurrentUser, level_key, "LogLevel");
    // Major version 6 together with a known common folder selects the ProgramData location, which
    // default_folder() relies on.
    set_os_major(6);
    set_current_connection(nullptr);
  }

  void TearDown() override {
    set_current_connection(nullptr);
    // Leave the log with no file and level 1 for whatever runs next in this process.
    platform::set_registry_dword(Hive::LocalMachine, drive_key, "AlternativeDrive", 1);
    // This has to run while AlternativeDrive is still 1. After the registry reset the value would
    // be missing, and a missing value selects a real folder and file.
    open_trace_log();
    platform::reset_registry();
    platform::reset_folders();
    platform::reset_os_version();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void set_os_major(uint32_t major) {
    platform::OsVersion version;
    version.major = major;
    platform::set_os_version(version);
  }

  // An empty optional leaves the registry value as it is and does not remove it, so a value set by
  // an earlier call in the same test stays in force. The values are set first because they take
  // effect through open_trace_log().
  static void open_with(std::optional<uint32_t> drive, std::optional<uint32_t> level) {
    if (drive)
      platform::set_registry_dword(Hive::LocalMachine, drive_key, "AlternativeDrive", *drive);
    if (level) platform::set_registry_dword(Hive::CurrentUser, level_key, "LogLevel", *level);
    open_trace_log();
  }

  // Built with forward slashes on every host, so comparisons with trace_file_path() go through
  // native().
  std::string default_folder() const { return common_ + "/TORVA/kelvo"; }
  std::string default_file() const { return default_folder() + "/KelvoQ7D.log"; }

  // This and the helpers built on it read the file afresh on each call, so they see what has
  // reached the file and not what the library holds in memory.
  std::string record(uint32_t n) const { return record_of(read_file(default_file()), n); }
  std::string line(uint32_t n) const { return line_of(record(n)); }
  std::string call_text(uint32_t n) const { return call_text_of(record(n)); }
  // Needs a file of at least two bytes. The casts through uint8_t stop a byte such as 0xD1 from
  // being sign-extended where char is signed, which would spoil the combined number.
  uint32_t header() const {
    std::string r = record(0);
    return static_cast<uint8_t>(r[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(r[1])) << 8);
  }

  std::string root_, common_, windows_, drive_d_;
};

TEST_F(TraceLogTest, NewFileIsBlankRingWithFirstRecordNext) {
  open_with(std::nullopt, std::nullopt);
  EXPECT_EQ(trace_file_path(), native(default_file()));
  EXPECT_EQ(trace_level(), 1);

  const std::string bytes = read_file(default_file());
  // 2001 records of 256 bytes: record 0 is the header and records 1 to 2000 form the ring.
  ASSERT_EQ(bytes.size(), 512256u);
  EXPECT_EQ(bytes[0], '\x01');
  EXPECT_EQ(bytes[1], '\x00');
  // The search starts after the two number bytes, so it covers the rest of the header record as
  // well as the whole ring.
  EXPECT_EQ(bytes.find_first_not_of(' ', 2), std::string::npos);
}

// One row of the folder choice: the registry value, system version and common folder going in, and
// the expected location and access coming out.
struct FolderCase {
  const char* name;
  std::optional<uint32_t> drive;
  uint32_t os_major;
  bool common_known;
  const char* folder;  // below the test root; null = no trace file
  // True when the folder is expected to have mode 01777, open to all users with the sticky bit.
  bool opened_to_users;
};

class TraceFolderTest : public TraceLogTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(TraceFolderTest, AlternativeDriveChoosesTheFolder) {
  const FolderCase& c = GetParam();
  set_os_major(c.os_major);
  // An empty name stands for a system that does not know its common folder.
  if (!c.common_known) platform::set_folder(Folder::CommonAppData, "");
  // Level 4 differs from the level 1 reported when there is no trace file, so the checks below can
  // tell a level taken from the registry from the fallback.
  open_with(c.drive, 4);

  if (c.folder == nullptr) {
    EXPECT_EQ(trace_file_path(), "");
    EXPECT_EQ(trace_level(), 1);
    // Choosing no file must not leave even an empty folder behind.
    EXPECT_TRUE(fs::is_empty(root_));
    EXPECT_EQ(log_call_line("dropped"), 1);
    return;
  }
  const std::string folder = root_ + "/" + c.folder;
  EXPECT_EQ(trace_file_path(), native(folder + "/KelvoQ7D.log"));
  EXPECT_EQ(trace_level(), 4);
  EXPECT_EQ(fs::file_size(folder + "/KelvoQ7D.log"), 512256u);
#if !defined(_WIN32)  // Windows keeps the users' access in the folder's access list
  const bool shared = (fs::status(folder).permissions() & fs::perms::mask) ==
                      (fs::perms::all | fs::perms::sticky_bit);
  // Compared in both directions: the Windows and D folders must not get the open mode, just as the
  // common folder must have it.
  EXPECT_EQ(shared, c.opened_to_users);
#endif
}

// A missing value and 0 behave alike: the common folder, or the Windows folder when the system is
// version 5 or the common folder is unknown. 2 selects drive D, and the other values tried give no
// file.
INSTANTIATE_TEST_SUITE_P(
    TraceLog, TraceFolderTest,
    ::testing::Values(FolderCase{"Missing", std::nullopt, 6, true, "ProgramData/TORVA/kelvo", true},
                      FolderCase{"Zero", 0, 6, true, "ProgramData/TORVA/kelvo", true},
                      FolderCase{"OldSystem", std::nullopt, 5, true, "Windows/kelvo", false},
                      FolderCase{"CommonUnknown", 0, 6, false, "Windows/kelvo", false},
                      FolderCase{"DriveD", 2, 6, true, "D/kelvo", false},
                      FolderCase{"One", 1, 6, true, nullptr, false},
                      FolderCase{"Three", 3, 6, true, nullptr, false},
                      FolderCase{"AllOnes", 0xffffffffu, 6, true, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceLogTest, ExistingFileIsKept) {
  open_with(std::nullopt, std::nullopt);
  ASSERT_EQ(log_call_line("first"), 0);
  // The second open finds the file already there. Had it been blanked again, the header would be
  // back at 1 and record 1 would be empty.
  open_trace_log();
  EXPECT_EQ(header(), 2u);
  EXPECT_EQ(call_text(1), "first");
}

TEST_F(TraceLogTest, LinesHaveTheirFormats) {
  open_with(std::nullopt, std::nullopt);
  connection c{};
  // The node shows up in the error line only. The call line keeps six blanks where the error line
  // has the node, right-aligned in five places, and a blank.
  c.node = 3;
  set_current_connection(&c);
  ASSERT_EQ(log_call_line("cnc_rdparam(1 2 3 4 0804A000H)"), 0);
  ASSERT_EQ(log_error_line("cnc_rdparam(1 2 3 4 0804A000H)", -8), 0);

  char ids[32];
  std::snprintf(ids, sizeof(ids), "%08X", static_cast<unsigned>(platform::module_handle()));
  const std::string module(ids);
  std::snprintf(ids, sizeof(ids), "%08X", static_cast<unsigned>(platform::current_thread_id()));
  const std::string thread(ids);
  const std::string stamp =
      R"((0[1-9]|1[0-2])/([0-2]\d|3[01])/\d\d ([01]\d|2[0-3]):[0-5]\d:[0-5]\d )";
  const std::string ids_part = module + "H " + thread + "H";

  EXPECT_TRUE(std::regex_match(
      line(1), std::regex(stamp + ids_part + R"(      cnc_rdparam\(1 2 3 4 0804A000H\))")))
      << line(1);
  EXPECT_TRUE(std::regex_match(
      line(2), std::regex(stamp + ids_part + R"(    3 cnc_rdparam\(1 2 3 4 0804A000H\) -8)")))
      << line(2);
  // The NUL ends the line; blanks fill the record.
  const std::string r = record(1);
  const std::size_t nul = r.find('\0');
  ASSERT_NE(nul, std::string::npos);
  // The search begins after the NUL, so leftovers of a longer line in the same record would be
  // found.
  EXPECT_EQ(r.find_first_not_of(' ', nul + 1), std::string::npos);
}

TEST_F(TraceLogTest, ErrorLinesAddDetailWordsForSomeResults) {
  open_with(std::nullopt, std::nullopt);
  connection c{};
  c.node = 5;
  c.detail_words[0] = 7;
  // The largest 16-bit value shows that the words print unsigned, as 65535 and not as -1.
  c.detail_words[1] = 0xffff;
  set_current_connection(&c);
  const struct {
    int16_t result;
    const char* tail;
  } cases[] = {{2, "    5 f(1) 2"},           {3, "    5 f(1) 3 7 65535"},
               {5, "    5 f(1) 5 7 65535"},   {8, "    5 f(1) 8 7 65535"},
               {13, "    5 f(1) 13 7 65535"}, {14, "    5 f(1) 14 7 65535"},
               {4, "    5 f(1) 4"},           {-1, "    5 f(1) -1"},
               {-8, "    5 f(1) -8"},         {1, "    5 f(1) 1"}};
  uint32_t n = 1;
  for (const auto& tc : cases) {
    ASSERT_EQ(log_error_line("f(1)", tc.result), 0);
    // Column 37 is where the node field starts, after the date, time, handle and thread. This
    // leaves out the parts that change from run to run.
    EXPECT_EQ(line(n).substr(37), tc.tail) << "result " << tc.result;
    ++n;
  }
  // Without a current connection: node 0 and detail words 0.
  set_current_connection(nullptr);
  ASSERT_EQ(log_error_line("f(1)", 3), 0);
  EXPECT_EQ(line(n).substr(37), "    0 f(1) 3 0 0");
}

TEST_F(TraceLogTest, LevelGatesEveryLine) {
  const struct {
    uint32_t registry;
    uint16_t level;
    bool written;
  } cases[] = {{0, 0, false}, {1, 1, true}, {2, 2, true}, {4, 4, true}, {0x10000, 0xffff, true}};
  for (const auto& tc : cases) {
    // Starting without a file makes the header count this round alone: 1 for a new file, 3 after
    // two written lines.
    fs::remove_all(common_);
    open_with(std::nullopt, tc.registry);
    EXPECT_EQ(trace_level(), tc.level) << tc.registry;
    EXPECT_EQ(log_call_line("call"), tc.written ? 0 : 1) << tc.registry;
    EXPECT_EQ(log_error_line("call", 3), tc.written ? 0 : 1) << tc.registry;
    // At level 0 the file is still created with its header, but both line functions return 1 and
    // leave the number at 1.
    EXPECT_EQ(header(), tc.written ? 3u : 1u) << tc.registry;
  }
}

TEST_F(TraceLogTest, RingWrapsAfterTheLastRecord) {
  open_with(std::nullopt, std::nullopt);
  for (int i = 1; i <= 2001; ++i) {
    ASSERT_EQ(log_call_line("line " + std::to_string(i)), 0);
  }
  EXPECT_EQ(call_text(1), "line 2001");
  EXPECT_EQ(call_text(2), "line 2");
  EXPECT_EQ(call_text(2000), "line 2000");
  EXPECT_EQ(header(), 2u);
  EXPECT_EQ(fs::file_size(default_file()), 512256u);
}

TEST_F(TraceLogTest, LongLinesAreCutTo255Characters) {
  open_with(std::nullopt, std::nullopt);
  // Lengths of the whole line, prefix included. With a prefix of 43 the texts are 211, 212, 213
  // and 357 characters, and the NUL is expected at 254, 255, 255 and 255.
  const std::size_t lengths[] = {254, 255, 256, 400};
  uint32_t n = 1;
  for (std::size_t length : lengths) {
    // Each round uses another letter, so text from a different record cannot pass for this one.
    const std::string text(length - call_prefix_length, 'a' + static_cast<char>(n));
    ASSERT_EQ(log_call_line(text), 0);
    const std::string r = record(n);
    const std::size_t kept = std::min<std::size_t>(length, 255);
    EXPECT_EQ(r.find('\0'), kept) << length;
    EXPECT_EQ(r.substr(call_prefix_length, kept - call_prefix_length),
              text.substr(0, kept - call_prefix_length));
    ++n;
  }
  // A record always keeps its NUL, even for a line handed over uncut.
  ASSERT_EQ(write_log_record(std::string(300, 'z')), 0);
  // The 300 characters are cut to 255, and the NUL takes the last of the 256 bytes. No prefix is
  // added on this path.
  EXPECT_EQ(record(n), std::string(255, 'z') + '\0');
}

TEST_F(TraceLogTest, DamagedHeaderNumberRestartsTheRing) {
  // Valid numbers run from 1 to 2000. 0 and 2001 lie just outside, and the other two would be
  // negative if read as signed 16-bit numbers.
  for (uint16_t bad : {0, 2001, 0x8000, 0xffff}) {
    open_with(std::nullopt, std::nullopt);
    // The number is damaged after the log was opened, so the test also requires each write to take
    // it from the file and not from a remembered copy.
    write_file(default_file(), blank_log(bad));
    ASSERT_EQ(log_call_line("after"), 0) << bad;
    EXPECT_EQ(call_text(1), "after") << bad;
    EXPECT_EQ(header(), 2u) << bad;
    EXPECT_EQ(record(0).find_first_not_of(' ', 2), std::string::npos) << bad;
    EXPECT_EQ(fs::file_size(default_file()), 512256u) << bad;
  }
}

TEST_F(TraceLogTest, UnreadableHeaderWritesNothing) {
  // The number needs two bytes, and these files hold none or one. Opening must leave them as they
  // are, neither blanked nor extended, and the write must fail.
  for (const std::string& content : {std::string(), std::string(1, '\x05')}) {
    fs::create_directories(default_folder());
    write_file(default_file(), content);
    open_with(std::nullopt, std::nullopt);
    EXPECT_EQ(log_call_line("lost"), 1);
    EXPECT_EQ(read_file(default_file()), content);
  }
}

TEST_F(TraceLogTest, NothingIsWrittenThroughAnotherKindOfFile) {
  const std::string victim = root_ + "/victim.log";
  // The target is a valid log whose next record is 1, so a line that did get through the link
  // would change both its header and record 1.
  write_file(victim, blank_log(1));
  const struct {
    const char* name;
    void (*make)(const std::string& at, const std::string& victim);
  } cases[] = {
    {"directory", [](const std::string& at, const std::string&) { fs::create_directory(at); }},
#if !defined(_WIN32)  // no symbolic links nor FIFOs to make under Wine
    {"symlink",
     [](const std::string& at, const std::string& target) { fs::create_symlink(target, at); }},
    {"fifo", [](const std::string& at, const std::string&) { ::mkfifo(at.c_str(), 0666); }},
#endif
  };
  for (const auto& tc : cases) {
    // The target lies outside this folder, and remove_all deletes a symbolic link itself without
    // following it, so the target lasts through all rounds.
    fs::remove_all(common_);
    fs::create_directories(default_folder());
    tc.make(default_file(), victim);
    open_with(std::nullopt, std::nullopt);
    EXPECT_EQ(log_call_line("diverted"), 1) << tc.name;
    EXPECT_EQ(read_file(victim), blank_log(1)) << tc.name;
  }
}

TEST_F(TraceLogTest, NameThatDoesNotFitThePathBufferMeansNoFile) {
  // "/TORVA/kelvo/KelvoQ7D.log" follows the common folder.
  constexpr std::size_t suffix = 25;
  for (std::size_t full : {std::size_t{259}, std::size_t{260}, std::size_t{300}}) {
    // The extra 1 is the slash between root and padding. With a root of 40 characters, a full
    // length of 259 gives 259 - 25 - 40 - 1 = 193 characters of padding.
    const std::size_t padding = full - suffix - root_.size() - 1;
    // The unsigned subtraction above wraps for a root that is too long; this check ends the test
    // before the padding is used.
    ASSERT_LT(root_.size() + 2, full - suffix) << "temporary directory name too long";
    const std::string common = root_ + "/" + std::string(padding, 'p');
    platform::set_folder(Folder::CommonAppData, common);
    open_with(std::nullopt, std::nullopt);
    // A length equal to max_path is already too long, as the name must be strictly shorter.
    if (full < platform::max_path) {
      EXPECT_EQ(trace_file_path().size(), full);
      EXPECT_EQ(fs::file_size(trace_file_path()), 512256u);
    } else {
      EXPECT_EQ(trace_file_path(), "") << full;
      EXPECT_FALSE(fs::exists(common)) << full;
      EXPECT_EQ(log_call_line("nowhere"), 1) << full;
    }
  }
}

// Every line of every writer appears exactly once, and the header counts them all.
class TraceWritersTest : public TraceLogTest {
 protected:
  // Writers times lines must stay within the 2000 records of the ring. 400 lines never wrap, so
  // none is overwritten before the check.
  static constexpr int writers = 4;
  static constexpr int lines = 100;
  static std::string text(int writer, int i) {
    return "writer " + std::to_string(writer) + " line " + std::to_string(i);
  }
  void expect_every_line_once() const {
    const std::string bytes = read_file(default_file());
    // Multisets ignore the order in which the writers interleave but still show a lost, doubled or
    // garbled line.
    std::multiset<std::string> found;
    for (uint32_t n = 1; n <= writers * lines; ++n) found.insert(call_text_of(record_of(bytes, n)));
    std::multiset<std::string> expected;
    for (int w = 0; w < writers; ++w) {
      for (int i = 0; i < lines; ++i) expected.insert(text(w, i));
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(header(), uint32_t{writers * lines + 1});
  }
};

TEST_F(TraceWritersTest, ThreadsLoseNoLine) {
  open_with(std::nullopt, std::nullopt);
  std::vector<std::thread> threads;
  // Each thread adds only to its own element, so the counts need no lock, and they are read after
  // all threads have been joined.
  std::vector<int> failures(writers, 0);
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([w, &failures] {
      for (int i = 0; i < lines; ++i) failures[w] += log_call_line(text(w, i));
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, std::vector<int>(writers, 0));
  expect_every_line_once();
}

#if !defined(_WIN32)
TEST_F(TraceWritersTest, ProcessesLoseNoLine) {
  // Opened before the forks, so the children inherit the opened log and write to the same file.
  open_with(std::nullopt, std::nullopt);
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports through its exit status and leaves by _exit, so it never returns into the
    // test framework or runs TearDown, which would delete the folder the others are still writing
    // to.
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < lines; ++i) failures += log_call_line(text(w, i));
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Waiting for all children comes before the file check, which would otherwise count lines
    // still being written.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  expect_every_line_once();
}
#endif

}  // namespace
}  // namespace kelvo::core
