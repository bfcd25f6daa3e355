// Child processes for the multi-process tests: a forked function or a spawned program, with a
// pipe from the child (its report, or its standard output) through which the parent reads what
// it says and learns that it ended. Every wait is bounded; a child still running when its
// ChildProcess goes away is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace kelvo::testing {

// Generous bounds: a child that needs longer has hung.
constexpr int child_timeout_ms = 20000;

inline int64_t monotonic_ms() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Writes a whole line to a file descriptor (a child's report).
inline void report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

class ChildProcess {
 public:
  // Runs body(report_fd) in a forked child, which exits with what body answers. The parent
  // must not be attached to the library (the child starts from the parent's state).
  static ChildProcess fork(const std::function<int(int report_fd)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return ChildProcess();
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return ChildProcess();
    }
    if (pid == 0) {
      ::close(fds[0]);
      const int code = body(fds[1]);
      ::_exit(code);
    }
    ::close(fds[1]);
    return ChildProcess(pid, fds[0]);
  }

  // Starts the program with arguments argv (argv[0] the path) and the environment plus
  // `extra_env` ("NAME=value"); its standard output comes through the pipe, its standard error
  // goes to the test's (or nowhere, when `quiet`).
  static ChildProcess spawn(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extra_env, bool quiet = false) {
    int fds[2];
    if (::pipe(fds) != 0) return ChildProcess();
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, fds[0]);
    ::posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (quiet)
      ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_text(extra_env);
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), env.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      return ChildProcess();
    }
    return ChildProcess(pid, fds[0]);
  }

  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    std::swap(pid_, other.pid_);
    std::swap(fd_, other.fd_);
    std::swap(buffer_, other.buffer_);
    std::swap(status_, other.status_);
    return *this;
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      reap();
    }
    if (fd_ >= 0) ::close(fd_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void send(int signal) {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
  }

  // The next line from the child, or nothing when the pipe ends or none comes in time.
  std::optional<std::string> read_line(int timeout_ms = child_timeout_ms) {
    const int64_t deadline = monotonic_ms() + timeout_ms;
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (!fill(deadline)) return std::nullopt;
    }
  }

  // Every line until the child closes the pipe; false when it does not within the time.
  bool read_to_end(std::vector<std::string>& lines, int timeout_ms = child_timeout_ms) {
    const int64_t deadline = monotonic_ms() + timeout_ms;
    while (fill(deadline)) {
    }
    if (fd_ >= 0) return false;  // timed out with the pipe open
    size_t start = 0;
    for (size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(buffer_.substr(start, end - start));
    buffer_.clear();
    return true;
  }

  // Waits for the child's end: its exit code, or 128 + the signal that ended it; -1 when it
  // did not end in time (it is killed then). Lines not read yet are dropped.
  int wait(int timeout_ms = child_timeout_ms) {
    if (pid_ <= 0) return -1;
    if (!status_) {
      std::vector<std::string> ignored;
      if (!read_to_end(ignored, timeout_ms)) {
        ::kill(pid_, SIGKILL);
        reap();
        return -1;
      }
      reap();
    }
    if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
    return -1;
  }

 private:
  ChildProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}

  void reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
  }

  // Reads what the pipe has; false at its end (the pipe is closed then) or at the deadline.
  bool fill(int64_t deadline) {
    if (fd_ < 0) return false;
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) return false;
    struct pollfd p {
      fd_, POLLIN, 0
    };
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

}  // namespace kelvo::testing
