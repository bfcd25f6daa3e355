// Test entry point shared by every test program: gives this process its own namespace of
// named objects, so that test programs running side by side never share a lock or a block, and
// its own temporary folder for every setting, so that no test writes into the user's home or
// follows the user's settings (the programs the tests start inherit both).
#include <gtest/gtest.h>
#include <stdlib.h>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "support/temp_directory.h"

namespace {

#if defined(_WIN32)
int process_id() { return _getpid(); }
// The Windows build reads the registry and the shell's folders, not these variables: the Wine
// prefix of the test build holds what the tests write.
void use_settings_folder(const std::string&) {}
#else
int process_id() { return static_cast<int>(getpid()); }

// The folder settings point into `folder`, HOME too (the defaults lie under it); the other
// settings the library reads from the environment are unset.
void use_settings_folder(const std::string& folder) {
  const struct {
    const char* variable;
    const char* name;
  } folders[] = {
      {"HOME", "home"},
      {"KELVO_COMMON_APPDATA", "ProgramData"},
      {"KELVO_WINDOWS_DIR", "Windows"},
      {"KELVO_DRIVE_D", "D"},
  };
  for (const auto& f : folders)
    ::setenv(f.variable, kelvo::platform::join_path(folder, f.name).c_str(), 1);
  for (const char* variable :
       {"KELVO_SYSTEM_DIR", "KELVO_APPLICATION_DIR", "KELVO_ALTERNATIVE_DRIVE", "KELVO_LOG_LEVEL",
        "KELVO_OS_MAJOR", "KELVO_OS_MINOR", "KELVO_OS_PLATFORM"})
    ::unsetenv(variable);
}

// The shared objects under this process's object prefix: those of an earlier test process that
// had the same process id, or those this one leaves.
void remove_shared_objects(const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    if (entry.path().filename().string().starts_with(prefix))
      std::filesystem::remove(entry.path(), error);
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const int self = process_id();
  const std::string prefix = "kelvo-test-" + std::to_string(self) + "-";
  kelvo::platform::set_object_prefix(prefix);
#if !defined(_WIN32)
  remove_shared_objects(prefix);
#endif
  const std::string folder = kelvo::test::make_temp_directory("kelvo-test");
  if (folder.empty()) {
    std::perror("kelvo tests: cannot make a temporary folder");
    return 1;
  }
  use_settings_folder(folder);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  if (process_id() == self) {  // not in a child that a test forked
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
#if !defined(_WIN32)
    remove_shared_objects(prefix);
#endif
  }
  return rc;
}
