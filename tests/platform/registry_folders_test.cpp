// Registry values and well-known folders: their settings from the environment, the in-process
// values of tests, and the directory services.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

namespace fs = std::filesystem;

// Sets (or, with null, unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied before the change, because setenv may invalidate the pointer that
  // getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Nested objects for one variable are destroyed in reverse order, so each puts back what it
  // found and the outermost restores the first state.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly over a later change.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Empty when the variable was unset, which is not the same as set to an empty text.
  std::optional<std::string> old_;
};

// Ties a registry value to the environment variable that supplies it.
struct RegistryValue {
  Hive hive;
  const char* key;
  const char* value;
  const char* variable;
};
const RegistryValue known_values[] = {
    {Hive::LocalMachine, "Software\\TORVA\\Kvlog", "AlternativeDrive", "KELVO_ALTERNATIVE_DRIVE"},
    {Hive::CurrentUser, "Software\\TORVA\\KelvoEth", "LogLevel", "KELVO_LOG_LEVEL"},
};

// Turns the flag and the output argument into one comparable result. The start value would show up
// if a read reported success without storing anything.
std::optional<uint32_t> read(Hive hive, const char* key, const char* value) {
  uint32_t out = 0xdeadbeef;
  if (!read_registry_dword(hive, key, value, out)) return std::nullopt;
  return out;
}

// Values set in process are shared by the whole program, so they are cleared before and after each
// test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_registry(); }
  void TearDown() override { reset_registry(); }
};

// The whole text has to be a number that fits 32 bits. "010" is decimal 10 and not octal 8, and
// 4294967296, one above the largest value, counts as missing instead of wrapping to 0. Signs,
// blanks and trailing characters are refused as well.
TEST_F(RegistryTest, EnvironmentGivesDecimalOrHexValues) {
  const struct {
    const char* text;  // null = unset
    std::optional<uint32_t> expected;
  } cases[] = {
      {nullptr, std::nullopt},
      {"3", 3},
      {"0", 0},
      {"010", 10},
      {"0x10", 16},
      {"0XfF", 255},
      {"4294967295", 0xffffffffu},
      {"0xFFFFFFFF", 0xffffffffu},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"+3", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"12abc", std::nullopt},
      {"0x1g", std::nullopt},
  };
  for (const RegistryValue& v : known_values) {
    for (const auto& tc : cases) {
      // Lives for one round, so each text starts from the variable's original state.
      ScopedEnv env(v.variable, tc.text);
      EXPECT_EQ(read(v.hive, v.key, v.value), tc.expected)
          << v.variable << "=" << (tc.text != nullptr ? tc.text : "(unset)");
    }
  }
}

// The reads that must fail each take a valid combination and change the hive, the key or the value
// name, so a lookup that ignores one of the three is caught.
TEST_F(RegistryTest, VariableAnswersOnlyItsOwnHiveKeyAndValue) {
  ScopedEnv level("KELVO_LOG_LEVEL", "4");
  ScopedEnv drive("KELVO_ALTERNATIVE_DRIVE", "2");
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\TORVA\\KelvoEth", "LogLevel"), 4u);
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\TORVA\\KelvoEth", "LogLevel"), std::nullopt);
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\TORVA\\Kvlog", "LogLevel"), std::nullopt);
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\TORVA\\Kvlog", "AlternativeDrive"), 2u);
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\TORVA\\Kvlog", "AlternativeDrive"), std::nullopt);
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\TORVA\\Kvlog", "Other"), std::nullopt);
}

TEST_F(RegistryTest, InProcessValuesOverrideTheEnvironmentUntilReset) {
  ScopedEnv env("KELVO_LOG_LEVEL", "3");
  const char* key = "Software\\TORVA\\KelvoEth";
  set_registry_dword(Hive::CurrentUser, key, "LogLevel", 7);
  EXPECT_EQ(read(Hive::CurrentUser, key, "LogLevel"), 7u);
  // Removing hides the environment too: the value reads as missing, not as 3, until the reset.
  remove_registry_value(Hive::CurrentUser, key, "LogLevel");
  EXPECT_EQ(read(Hive::CurrentUser, key, "LogLevel"), std::nullopt);
  reset_registry();
  EXPECT_EQ(read(Hive::CurrentUser, key, "LogLevel"), 3u);

  // A value no variable carries exists only while set in process.
  set_registry_dword(Hive::LocalMachine, "Software\\Other", "Value", 9);
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\Other", "Value"), 9u);
  EXPECT_EQ(read(Hive::CurrentUser, "Software\\Other", "Value"), std::nullopt);
  reset_registry();
  EXPECT_EQ(read(Hive::LocalMachine, "Software\\Other", "Value"), std::nullopt);
}

// An unknown folder becomes an empty optional, so a test can tell it from a folder with an empty
// path.
std::optional<std::string> folder(Folder f) {
  std::string out;
  if (!well_known_folder(f, out)) return std::nullopt;
  return out;
}

class FoldersTest : public ::testing::Test {
 protected:
  // The members below are constructed before this runs and destroyed after TearDown, so the
  // variables stay unset for the whole test, whatever the caller's environment holds.
  void SetUp() override { reset_folders(); }
  void TearDown() override { reset_folders(); }
  // Every folder variable unset, for the defaults.
  ScopedEnv common_{"KELVO_COMMON_APPDATA", nullptr};
  ScopedEnv windows_{"KELVO_WINDOWS_DIR", nullptr};
  ScopedEnv system_{"KELVO_SYSTEM_DIR", nullptr};
  ScopedEnv drive_d_{"KELVO_DRIVE_D", nullptr};
  ScopedEnv application_{"KELVO_APPLICATION_DIR", nullptr};
};

TEST_F(FoldersTest, DefaultsLieInTheUsersDataDirectory) {
  ScopedEnv home("HOME", "/home/u");
  EXPECT_EQ(folder(Folder::CommonAppData), "/home/u/.local/share/kelvo/ProgramData");
  EXPECT_EQ(folder(Folder::Windows), "/home/u/.local/share/kelvo/Windows");
  // Without a setting of its own the system folder is derived from the Windows folder.
  EXPECT_EQ(folder(Folder::System), "/home/u/.local/share/kelvo/Windows/System32");
  EXPECT_EQ(folder(Folder::DriveDRoot), "/home/u/.local/share/kelvo/D");
  // Does not depend on HOME: it is the directory of the running program, which the link in /proc
  // names.
  EXPECT_EQ(folder(Folder::Application), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(FoldersTest, DefaultsWithoutHomeLieInTmp) {
  ScopedEnv home("HOME", nullptr);
  // The user number in the name keeps the folders of different users apart in the shared /tmp.
  const std::string base = "/tmp/kelvo-" + std::to_string(::getuid());
  EXPECT_EQ(folder(Folder::CommonAppData), base + "/ProgramData");
  EXPECT_EQ(folder(Folder::DriveDRoot), base + "/D");
}

// KELVO_WINDOWS_DIR appears twice because it also moves the system folder, to "/w/System32", as
// long as KELVO_SYSTEM_DIR is unset.
TEST_F(FoldersTest, VariablesSetTheFolders) {
  const struct {
    const char* variable;
    const char* value;
    Folder folder;
    const char* expected;
  } cases[] = {
      {"KELVO_COMMON_APPDATA", "/c", Folder::CommonAppData, "/c"},
      {"KELVO_WINDOWS_DIR", "/w", Folder::Windows, "/w"},
      {"KELVO_WINDOWS_DIR", "/w", Folder::System, "/w/System32"},
      {"KELVO_SYSTEM_DIR", "/s", Folder::System, "/s"},
      {"KELVO_DRIVE_D", "/d", Folder::DriveDRoot, "/d"},
      {"KELVO_APPLICATION_DIR", "/app", Folder::Application, "/app"},
  };
  for (const auto& tc : cases) {
    ScopedEnv env(tc.variable, tc.value);
    EXPECT_EQ(folder(tc.folder), tc.expected) << tc.variable;
  }
}

TEST_F(FoldersTest, InProcessFoldersOverrideTheEnvironmentUntilReset) {
  ScopedEnv env("KELVO_COMMON_APPDATA", "/from-env");
  set_folder(Folder::CommonAppData, "/from-test");
  EXPECT_EQ(folder(Folder::CommonAppData), "/from-test");
  // An empty path marks the folder as unknown. It does not bring back the value from the
  // environment; only the reset does.
  set_folder(Folder::CommonAppData, "");
  EXPECT_EQ(folder(Folder::CommonAppData), std::nullopt);
  // The system folder follows an in-process Windows folder, and is unknown with it.
  set_folder(Folder::Windows, "/win");
  EXPECT_EQ(folder(Folder::System), "/win/System32");
  set_folder(Folder::Windows, "");
  EXPECT_EQ(folder(Folder::System), std::nullopt);
  reset_folders();
  EXPECT_EQ(folder(Folder::CommonAppData), "/from-env");
}

TEST(JoinPathTest, AddsOneSeparator) {
  EXPECT_EQ(join_path("a", "b"), "a/b");
  EXPECT_EQ(join_path("a/", "b"), "a/b");
  // The root already ends in a separator, so none is added.
  EXPECT_EQ(join_path("/", "b"), "/b");
}

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelvo-folders-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Looks at the name itself without following a link, and keeps the sticky bit along with the
  // permissions. A missing path gives 0.
  static unsigned mode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string root_;
};

TEST_F(DirectoryTest, CreateDirectoryMakesMissingParents) {
  const std::string nested = root_ + "/a/b/c";
  EXPECT_TRUE(create_directory(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(create_directory(nested));  // existing is fine
  const std::string file = root_ + "/file";
  File f;
  ASSERT_TRUE(f.create_new(file));
  // A plain file is no substitute for the folder, neither as the last part of the path nor, on the
  // next line, as a parent.
  EXPECT_FALSE(create_directory(file));
  EXPECT_FALSE(create_directory(file + "/below"));
}

TEST_F(DirectoryTest, OpenFolderToUsersSharesItSafely) {
  const std::string shared = root_ + "/shared";
  ASSERT_TRUE(create_directory(shared));
  ASSERT_TRUE(open_folder_to_users(shared));
  // Everyone may create entries, and the sticky bit lets only an entry's owner, the folder's owner
  // or root remove or rename it.
  EXPECT_EQ(mode(shared), 01777u);
  EXPECT_TRUE(open_folder_to_users(shared));  // already open

  // What is made inside is writable by every user, whatever the creator's umask.
  if (::getxattr(shared.c_str(), "system.posix_acl_default", nullptr, 0) < 0) {
    GTEST_SKIP() << "the file system keeps no access lists";
  }
  // This mask would normally cut a new file from 0666 to 0644. A default access list on the folder
  // takes the place of the mask, which is what the modes below show.
  const mode_t old_mask = ::umask(022);
  File f;
  // The results are kept and asserted only after the old mask is back, since a failing assertion
  // returns at once and would leave the mask changed for later tests.
  const bool created = f.create_new(shared + "/file");
  const bool made_dir = create_directory(shared + "/sub");
  ::umask(old_mask);
  ASSERT_TRUE(created);
  ASSERT_TRUE(made_dir);
  EXPECT_EQ(mode(shared + "/file"), 0666u);
  // Only the permission bits are compared; special bits on the new folder are left open.
  EXPECT_EQ(mode(shared + "/sub") & 0777u, 0777u);
}

// The target is set to 0700 explicitly, so a call that followed the link would show as a changed
// mode.
TEST_F(DirectoryTest, OpenFolderToUsersRefusesLinksAndMissingFolders) {
  const std::string target = root_ + "/target";
  ASSERT_TRUE(create_directory(target));
  ::chmod(target.c_str(), 0700);
  const std::string link = root_ + "/link";
  fs::create_directory_symlink(target, link);
  EXPECT_FALSE(open_folder_to_users(link));
  EXPECT_EQ(mode(target), 0700u);
  EXPECT_FALSE(open_folder_to_users(root_ + "/missing"));
  File f;
  // A regular file exists but is no folder, so it is refused like a missing one.
  ASSERT_TRUE(f.create_new(root_ + "/plain"));
  EXPECT_FALSE(open_folder_to_users(root_ + "/plain"));
}

}  // namespace
}  // namespace kelvo::platform
