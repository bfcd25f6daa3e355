// Files with byte-range locks. Locks are open-file-description locks: each open file is its own
// owner, so they serialise the threads of one process as well as processes.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

// Polls of a held lock start short and grow, so that a lock held for one record write is taken
// soon after and a long wait does not spin.
constexpr long first_poll_ns = 50 * 1000;
constexpr long longest_poll_ns = 1000 * 1000;

uint64_t monotonic_ms() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Real time on purpose: another process holds the file, not the CNC.
void pause_briefly(long ns) {
  struct timespec ts {};
  ts.tv_nsec = ns;
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool set_lock(int fd, short type, uint64_t offset, uint64_t length) {
  if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for open-file-description locks
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

bool File::create_new(const std::string& path) {
  close();
  // O_EXCL refuses any existing name, a symbolic link (even a dangling one) included.
  int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

bool File::open_existing(const std::string& path) {
  close();
  // Non-blocking so that a FIFO or a device in the file's place cannot stall the open.
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool File::open_for_reading(const std::string& path) {
  close();
  // Non-blocking for the open only: a FIFO or a device in the file's place cannot stall it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  int flags = -1;
  // A read lock on the whole file: a writer that shares reading only holds the file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (flags = ::fcntl(fd, F_GETFL)) < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !set_lock(fd, F_RDLCK, 0, 0)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool File::create_new_exclusive(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  // The write lock keeps the sharing readers out while the file is written. A reader that
  // opened the new name in between only means the lock is not had; the file is still ours.
  (void)set_lock(fd, F_WRLCK, 0, 0);
  fd_ = fd;
  return true;
}

void File::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool File::read_at(uint64_t offset, void* data, std::size_t size) {
  if (take_fault(Fault::FileRead)) return false;
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the end of the file before `size` bytes
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int64_t File::read_up_to(uint64_t offset, void* data, std::size_t size) {
  if (take_fault(Fault::FileRead)) return -1;
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;  // the end of the file
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool File::write_at(uint64_t offset, const void* data, std::size_t size) {
  if (take_fault(Fault::FileWrite)) return false;
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool File::set_size(uint64_t size) {
  if (fd_ < 0 || size > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

uint64_t File::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool File::lock_range(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return false;
  const uint64_t deadline = monotonic_ms() + host::file_lock_wait_ms();
  long poll_ns = first_poll_ns;
  for (;;) {
    if (set_lock(fd_, F_WRLCK, offset, length)) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (monotonic_ms() >= deadline) return false;
    pause_briefly(poll_ns);
    poll_ns = std::min(poll_ns * 2, longest_poll_ns);
  }
}

bool File::unlock_range(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return false;
  return set_lock(fd_, F_UNLCK, offset, length);
}

}  // namespace kelvo::platform
