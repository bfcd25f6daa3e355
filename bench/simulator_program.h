// An application and the kelvo-sim program in processes of their own: the library attached under
// an object prefix with a handle of node 0, and the simulator program serving that prefix.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/library.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace kelvo::bench {

inline constexpr uint32_t application_module_handle = 0x10000000;

// The library attached under an object prefix of its own, with a handle of node 0.
class Application {
 public:
  explicit Application(const std::string& prefix) {
    platform::set_object_prefix(prefix);
    ok_ =
        core::process_attach(application_module_handle) == 1 && cnc_allclibhndl2(0, &handle_) == 0;
  }
  ~Application() {
    if (handle_ != 0) cnc_freelibhndl(handle_);
    core::process_detach();
    platform::remove_mapping_name(core::shared_block_name);
    for (int lock = 0; lock < 16; ++lock)
      platform::remove_mutex_name("TorvaPxcMutex_0_0_" + std::to_string(lock));
  }
  bool ok() const { return ok_; }
  uint16_t handle() const { return handle_; }

 private:
  bool ok_ = false;
  uint16_t handle_ = 0;
};

// An object prefix of this benchmark process for one case.
inline std::string prefix(const char* what) {
  return std::string("kelvo-bench-") + std::to_string(::getpid()) + "-" + what + "-";
}

// The kelvo-sim program serving a preset (by default the mill) on node 0 under an object prefix
// of its own, for the whole run. The program is KELVO_SIM_BINARY, which the benchmark's build
// defines.
class SimulatorProgram {
 public:
  explicit SimulatorProgram(const std::string& object_prefix, const char* preset = "mill",
                            const std::vector<std::string>& extra = {}) {
    ready_file_ = std::filesystem::temp_directory_path() / (object_prefix + "ready");
    const std::string env = "KELVO_OBJECT_PREFIX=" + object_prefix;
    std::vector<std::string> args = {KELVO_SIM_BINARY, "--preset", preset, "--ready-file",
                                     ready_file_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 200 && pid_ > 0 && !std::filesystem::exists(ready_file_); ++i)
      ::usleep(10000);
  }
  ~SimulatorProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool ready() const { return pid_ > 0 && std::filesystem::exists(ready_file_); }

 private:
  pid_t pid_ = -1;
  std::filesystem::path ready_file_;
};

}  // namespace kelvo::bench
