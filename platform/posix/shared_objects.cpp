// Named objects shared by every process on the machine: the access rule, the shared-memory block
// and the named mutexes, all in POSIX shared memory under "/" + object prefix + name.
//
// Access rule: objects made with the library's attributes (descriptor initialised and its access
// list given) get mode 0666, so every local user may read and write the block and wait on and
// release the mutexes; only the owner may change the mode. The mode is set with fchmod, so the
// umask does not narrow it. Without the attributes an object is private to its owner (0600).
// Names are opened with O_NOFOLLOW and only regular objects are used.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

constexpr const char* shm_directory = "/dev/shm";

std::string shm_name(const std::string& name) { return "/" + object_prefix() + name; }

mode_t object_mode(const SecurityAttributes* sa) {
  return sa != nullptr && sa->initialised && sa->dacl_set ? 0666 : 0600;
}

// Records errno as the last error and answers -1 (after closing fd when it is open).
int fail_with_errno(int fd = -1) {
  int err = errno;
  if (fd >= 0) ::close(fd);
  set_last_error(static_cast<uint32_t>(err));
  return -1;
}

// Opens an existing object: a regular one only, never through a link, and at least `size`
// bytes long (a block whose creator has not sized it yet is sized here; both size it with
// zeros, so the order does not matter).
int open_existing(const std::string& name, std::size_t size, bool grow) {
  int fd = ::shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail_with_errno(fd);
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;
    return fail_with_errno(fd);
  }
  if (static_cast<uint64_t>(st.st_size) < size) {
    if (!grow) {
      errno = EINVAL;
      return fail_with_errno(fd);
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail_with_errno(fd);
  }
  return fd;
}

// Creates the object anew (false with errno EEXIST when it exists already).
int create_exclusive(const std::string& name, std::size_t size, mode_t mode) {
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::fchmod(fd, mode) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    int err = errno;
    ::shm_unlink(name.c_str());
    errno = err;
    return fail_with_errno(fd);
  }
  return fd;
}

// ---------------------------------------------------------------------------------------------
class PosixMapping : public SharedMapping {
 public:
  PosixMapping(int fd, std::size_t size, bool created) : fd_(fd), size_(size), created_(created) {}
  ~PosixMapping() override {
    unmap_view();
    ::close(fd_);
  }
  uint8_t* view() override { return view_; }
  bool map_view() override {
    if (view_ != nullptr) return true;
    if (take_fault(Fault::MapView)) return false;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      fail_with_errno();
      return false;
    }
    view_ = static_cast<uint8_t*>(p);
    return true;
  }
  void unmap_view() override {
    if (view_ == nullptr) return;
    ::munmap(view_, size_);
    view_ = nullptr;
  }
  bool created_new() const override { return created_; }

 private:
  int fd_;
  std::size_t size_;
  bool created_;
  uint8_t* view_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A named mutex: a robust, process-shared, recursive pthread mutex alone in its own object. The
// object appears under its name only fully initialised: it is built under a private name and
// then linked to the real one, so two processes creating it at once agree on one mutex.
struct MutexObject {
  pthread_mutex_t mutex;
};

uint32_t thread_id() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

class PosixMutex : public NamedMutex {
 public:
  explicit PosixMutex(MutexObject* object) : object_(object) {}
  ~PosixMutex() override {
    // A robust mutex is linked into its holder's list of held mutexes through the mutex memory
    // itself; unmapping it while a thread of this process holds it would leave that list
    // pointing at nothing. The calling thread gives it back first; a mutex that another thread
    // here still holds stays mapped.
    if (holder_.load() == thread_id()) {
      while (depth_ > 0 && release()) {
      }
    }
    if (holder_.load() == 0) ::munmap(object_, sizeof(MutexObject));
  }

  void wait() override {
    int rc = ::pthread_mutex_lock(&object_->mutex);
    if (rc == EOWNERDEAD) {
      // The holder died while holding it: the mutex passes to this waiter.
      ::pthread_mutex_consistent(&object_->mutex);
      rc = 0;
    }
    if (rc != 0) {
      set_last_error(static_cast<uint32_t>(rc));
      return;
    }
    // A new holder starts its own count: the one before released fully, or died holding it.
    const uint32_t self = thread_id();
    if (holder_.load() != self) {
      holder_.store(self);
      depth_ = 0;
    }
    ++depth_;
  }

  bool release() override {
    // The count is lowered while the mutex is still held: once it is unlocked, the next holder's
    // wait() owns holder_ and depth_.
    const uint32_t self = thread_id();
    const bool mine = holder_.load() == self && depth_ > 0;
    if (mine && --depth_ == 0) holder_.store(0);
    const int rc = ::pthread_mutex_unlock(&object_->mutex);
    if (rc != 0) {
      if (mine) {  // still held after all: put the count back
        ++depth_;
        holder_.store(self);
      }
      set_last_error(static_cast<uint32_t>(rc));
      return false;
    }
    return true;
  }

 private:
  MutexObject* object_;
  std::atomic<uint32_t> holder_{0};  // thread of this process holding it, 0 = none
  uint32_t depth_ = 0;               // the holder's nesting
};

bool init_mutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attr;
  if (::pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
            ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            ::pthread_mutex_init(mutex, &attr) == 0;
  ::pthread_mutexattr_destroy(&attr);
  return ok;
}

MutexObject* map_mutex(int fd) {
  void* p = ::mmap(nullptr, sizeof(MutexObject), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  return static_cast<MutexObject*>(p);
}

std::atomic<uint32_t> build_counter{0};

// Builds an initialised mutex object under a private name and links it to `name`. Answers the
// mapped object, or null with errno (EEXIST when another process got there first).
MutexObject* build_mutex_object(const std::string& name, mode_t mode) {
  std::string build_name = name + ".new." + std::to_string(::getpid()) + "." +
                           std::to_string(build_counter.fetch_add(1));
  int fd = create_exclusive(build_name, sizeof(MutexObject), mode);
  if (fd < 0) return nullptr;
  MutexObject* object = map_mutex(fd);
  int err = errno;
  ::close(fd);
  if (object != nullptr && !init_mutex(&object->mutex)) {
    ::munmap(object, sizeof(MutexObject));
    object = nullptr;
    err = EINVAL;
  }
  if (object != nullptr) {
    std::string from = std::string(shm_directory) + build_name;
    std::string to = std::string(shm_directory) + name;
    if (::link(from.c_str(), to.c_str()) != 0) {
      err = errno;
      ::munmap(object, sizeof(MutexObject));
      object = nullptr;
    }
  }
  ::shm_unlink(build_name.c_str());
  errno = err;
  return object;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
bool init_security_descriptor(SecurityAttributes& sa) {
  if (take_fault(Fault::SecurityDescriptor)) return false;
  sa.initialised = true;
  sa.dacl_set = false;
  return true;
}

bool set_security_dacl(SecurityAttributes& sa) {
  if (take_fault(Fault::SecurityDacl)) return false;
  if (!sa.initialised) {
    set_last_error(EINVAL);
    return false;
  }
  sa.dacl_set = true;
  return true;
}

std::unique_ptr<SharedMapping> create_or_open_mapping(const std::string& name, std::size_t size,
                                                      const SecurityAttributes* sa) {
  if (take_fault(Fault::CreateMapping)) return nullptr;
  const std::string object = shm_name(name);
  // A name removed between the failed create and the open is simply tried again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = create_exclusive(object, size, object_mode(sa));
    if (fd >= 0) return std::make_unique<PosixMapping>(fd, size, true);
    if (errno != EEXIST) break;
    fd = open_existing(object, size, true);
    if (fd >= 0) return std::make_unique<PosixMapping>(fd, size, false);
    if (errno != ENOENT) break;
  }
  fail_with_errno();
  return nullptr;
}

void remove_mapping_name(const std::string& name) { ::shm_unlink(shm_name(name).c_str()); }

std::unique_ptr<NamedMutex> create_named_mutex(const std::string& name,
                                               const SecurityAttributes* sa) {
  if (take_fault(Fault::CreateMutex)) return nullptr;
  const std::string object = shm_name(name);
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = open_existing(object, sizeof(MutexObject), false);
    if (fd >= 0) {
      MutexObject* mapped = map_mutex(fd);
      if (mapped == nullptr) {
        fail_with_errno(fd);
        return nullptr;
      }
      ::close(fd);
      return std::make_unique<PosixMutex>(mapped);
    }
    if (errno != ENOENT) break;
    if (MutexObject* built = build_mutex_object(object, object_mode(sa)))
      return std::make_unique<PosixMutex>(built);
    if (errno != EEXIST) break;  // EEXIST: another creator won; open theirs
  }
  fail_with_errno();
  return nullptr;
}

void remove_mutex_name(const std::string& name) { ::shm_unlink(shm_name(name).c_str()); }

}  // namespace kelvo::platform
