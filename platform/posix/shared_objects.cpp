// Named objects shared by every process on the machine: the access rule, the shared-memory block
// and the named mutexes, all in POSIX shared memory under "/" + object prefix + name.
//
// Access rule: objects made with the library's attributes (descriptor initialised and its access
// list given) get mode 0666, so every local user may read and write the block and wait on and
// release the mutexes; only the owner may change the mode. The mode is set with fchmod, so the
// umask does not narrow it. Without the attributes an object is private to its owner (0600).
// Names are opened with O_NOFOLLOW and only regular objects are used.
//
// Lifetime of a block: a named block lives as long as a process has it open, as named objects do
// on the platform the library is made for. Its object carries a process record in front of the
// caller's bytes: a robust, process-shared lock and the attachments of the processes that have
// the block open (pid and start time, so that a reused pid is not taken for the process that
// died). Every open prunes the attachments of processes that are gone; an open that finds none
// left starts with the caller's bytes zeroed, as a first creator does, so that a flag set by a
// process that was killed does not outlive every process. A process that forks after opening a
// block does not record its child.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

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
// A named mutex: a robust, process-shared, recursive pthread mutex alone in its own object. The
// object appears under its name only fully initialised: it is built under a private name and
// then linked to the real one, so two processes creating it at once agree on one mutex. An
// object under the name that is too short or lacks the mark is damaged (no mutex of this layout
// ever appears so) and is replaced.
constexpr uint32_t mutex_magic = 0x584d504b;  // "KPMX"

struct MutexObject {
  pthread_mutex_t mutex;
  uint32_t magic;  // mutex_magic, set once the mutex is initialised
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

  bool wait() override {
    int rc = ::pthread_mutex_lock(&object_->mutex);
    if (rc == EOWNERDEAD) {
      // The holder died while holding it: the mutex passes to this waiter.
      ::pthread_mutex_consistent(&object_->mutex);
      rc = 0;
    }
    if (rc != 0) {
      set_last_error(static_cast<uint32_t>(rc));
      return false;
    }
    // A new holder starts its own count: the one before released fully, or died holding it.
    const uint32_t self = thread_id();
    if (holder_.load() != self) {
      holder_.store(self);
      depth_ = 0;
    }
    ++depth_;
    return true;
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

// Builds an object of `size` bytes under a private name, lets `init` fill it (mapped), and links
// it to `name`, so that the object appears under its name only complete. Answers the open
// descriptor, or -1 with errno (EEXIST when another process got there first).
int build_object(const std::string& name, std::size_t size, mode_t mode,
                 const std::function<bool(void*)>& init) {
  std::string build_name = name + ".new." + std::to_string(::getpid()) + "." +
                           std::to_string(build_counter.fetch_add(1));
  int fd = create_exclusive(build_name, size, mode);
  if (fd < 0) return -1;
  int err = 0;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    err = errno;
  } else {
    if (!init(p)) err = EINVAL;
    ::munmap(p, size);
  }
  if (err == 0) {
    std::string from = std::string(shm_directory) + build_name;
    std::string to = std::string(shm_directory) + name;
    if (::link(from.c_str(), to.c_str()) != 0) err = errno;
  }
  ::shm_unlink(build_name.c_str());
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Builds an initialised mutex object and links it to `name`. Answers the mapped object, or null
// with errno (EEXIST when another process got there first).
MutexObject* build_mutex_object(const std::string& name, mode_t mode) {
  int fd = build_object(name, sizeof(MutexObject), mode, [](void* p) {
    auto* object = static_cast<MutexObject*>(p);
    if (!init_mutex(&object->mutex)) return false;
    object->magic = mutex_magic;
    return true;
  });
  if (fd < 0) return nullptr;
  MutexObject* object = map_mutex(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return object;
}

// Maps the mutex of the object open as `fd`: 0 and the object, EBADMSG for a damaged object
// (too short, or without the mark), or another error for an object that is not used (not a
// regular one, or one that cannot be mapped).
int map_existing_mutex(int fd, MutexObject*& object) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (static_cast<uint64_t>(st.st_size) < sizeof(MutexObject)) return EBADMSG;
  MutexObject* mapped = map_mutex(fd);
  if (mapped == nullptr) return errno;
  if (mapped->magic != mutex_magic) {
    ::munmap(mapped, sizeof(MutexObject));
    return EBADMSG;
  }
  object = mapped;
  return 0;
}

// Takes the damaged object open as `fd` away from `name`, so that a new mutex can be built under
// it. It is renamed first and removed only when it is still the damaged object: a sound mutex
// that another process built under the name meanwhile is put back. False with errno when this
// process may not rename it (another account's object).
bool remove_damaged_object(const std::string& name, int fd) {
  struct stat damaged {};
  if (::fstat(fd, &damaged) != 0) return false;
  const std::string path = std::string(shm_directory) + name;
  const std::string aside = path + ".damaged." + std::to_string(::getpid()) + "." +
                            std::to_string(build_counter.fetch_add(1));
  if (::rename(path.c_str(), aside.c_str()) != 0) return errno == ENOENT;  // gone already
  struct stat moved {};
  const bool same = ::stat(aside.c_str(), &moved) == 0 && moved.st_dev == damaged.st_dev &&
                    moved.st_ino == damaged.st_ino;
  if (!same) ::link(aside.c_str(), path.c_str());
  ::unlink(aside.c_str());
  return true;
}

// ---------------------------------------------------------------------------------------------
// The process record in front of a block's bytes.
constexpr std::size_t record_bytes = 16384;    // the caller's bytes start here, page aligned
constexpr uint32_t record_magic = 0x4b425052;  // "RPBK"

struct attachment {
  int32_t pid;  // 0: free
  uint32_t reserved;
  uint64_t start;  // the process's start time in clock ticks since boot; 0 unknown
};

struct record_header {
  uint32_t magic;
  uint32_t capacity;  // attachments that follow the header
  pthread_mutex_t lock;
};

constexpr std::size_t attachments_offset =
    (sizeof(record_header) + alignof(attachment) - 1) / alignof(attachment) * alignof(attachment);
constexpr uint32_t attachment_capacity =
    static_cast<uint32_t>((record_bytes - attachments_offset) / sizeof(attachment));

struct process_record {
  record_header* header;
  attachment* entries;
};

process_record record_at(void* base) {
  return {static_cast<record_header*>(base),
          reinterpret_cast<attachment*>(static_cast<uint8_t*>(base) + attachments_offset)};
}

bool init_record(void* base) {
  process_record r = record_at(base);
  if (!init_mutex(&r.header->lock)) return false;
  r.header->capacity = attachment_capacity;
  r.header->magic = record_magic;
  return true;
}

// Start time and state of a process from /proc; false when it cannot be read.
bool process_stat(int32_t pid, uint64_t& start, char& state) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // "pid (name) state ppid ..." with the start time the 22nd field; the name may hold blanks
  // and parentheses, so the fields are counted from the last ')'.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return false;
  int field = 2;
  for (const char* q = p + 1; *q != '\0'; ++q) {
    if (*q != ' ') continue;
    ++field;
    if (field == 3) state = q[1];
    if (field == 22) {
      start = std::strtoull(q + 1, nullptr, 10);
      return true;
    }
  }
  return false;
}

uint64_t own_start() {
  static std::atomic<int32_t> cached_pid{0};
  static std::atomic<uint64_t> cached_start{0};
  const int32_t self = static_cast<int32_t>(::getpid());
  if (cached_pid.load() != self) {
    uint64_t start = 0;
    char state = 0;
    if (!process_stat(self, start, state)) start = 0;
    cached_start.store(start);
    cached_pid.store(self);
  }
  return cached_start.load();
}

// The attachment's process still runs (and is the one recorded, not a later one with its pid).
bool attachment_alive(const attachment& a) {
  if (a.pid <= 0) return false;
  if (a.pid == static_cast<int32_t>(::getpid())) return a.start == own_start();
  if (::kill(a.pid, 0) != 0 && errno != EPERM) return false;
  uint64_t start = 0;
  char state = 0;
  if (!process_stat(a.pid, start, state)) return true;  // it exists; nothing more is known
  if (state == 'Z' || state == 'X') return false;       // ended, not yet reaped
  return a.start == 0 || start == a.start;
}

// The record's lock for a scope. A holder that died hands it on (what it was changing is at
// worst an attachment half written, which the pruning sorts out).
class record_lock {
 public:
  explicit record_lock(record_header* h) : h_(h) {
    int rc = ::pthread_mutex_lock(&h_->lock);
    if (rc == EOWNERDEAD) {
      ::pthread_mutex_consistent(&h_->lock);
      rc = 0;
    }
    locked_ = rc == 0;
    if (!locked_) errno = rc;
  }
  ~record_lock() {
    if (locked_) ::pthread_mutex_unlock(&h_->lock);
  }
  record_lock(const record_lock&) = delete;
  record_lock& operator=(const record_lock&) = delete;
  bool locked() const { return locked_; }

 private:
  record_header* h_;
  bool locked_ = false;
};

// Zeros the caller's bytes of the object (all of them, whoever sized it).
bool zero_block(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  static const uint8_t zeros[4096] = {};
  for (off_t at = static_cast<off_t>(record_bytes); at < st.st_size;) {
    const std::size_t n = static_cast<std::size_t>(
        std::min<off_t>(st.st_size - at, static_cast<off_t>(sizeof zeros)));
    const ssize_t done = ::pwrite(fd, zeros, n, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    at += done;
  }
  return true;
}

// Under the record's lock: grows the object to `total` bytes when it is smaller, prunes the
// attachments of processes that are gone, zeros the block when none is left, and records this
// process. Answers the attachment's index (and whether the block starts afresh), or -1 with
// errno.
int attach(int fd, process_record r, std::size_t total, bool& fresh) {
  record_lock lock(r.header);
  if (!lock.locked()) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  if (static_cast<uint64_t>(st.st_size) < total &&
      ::ftruncate(fd, static_cast<off_t>(total)) != 0) {
    return -1;
  }
  const uint32_t capacity = std::min(r.header->capacity, attachment_capacity);
  bool live = false;
  int free_index = -1;
  for (uint32_t i = 0; i < capacity; ++i) {
    attachment& a = r.entries[i];
    if (a.pid != 0 && !attachment_alive(a)) a.pid = 0;
    if (a.pid != 0) live = true;
    if (a.pid == 0 && free_index < 0) free_index = static_cast<int>(i);
  }
  if (free_index < 0) {
    errno = EMFILE;
    return -1;
  }
  fresh = !live;
  if (fresh && !zero_block(fd)) return -1;
  attachment& mine = r.entries[free_index];
  mine.start = own_start();
  mine.reserved = 0;
  mine.pid = static_cast<int32_t>(::getpid());  // last: a nonzero pid marks a whole entry
  return free_index;
}

void detach(process_record r, int index) {
  if (index < 0) return;
  record_lock lock(r.header);
  attachment& a = r.entries[index];
  // A child that inherited the mapping through a fork leaves its parent's attachment alone.
  if (lock.locked() && a.pid == static_cast<int32_t>(::getpid())) a.pid = 0;
}

// Opens the block's object, building it when there is none. An object under the name without a
// valid record (a leftover of an older layout) is removed and built anew. Answers the descriptor
// and the mapped record, or -1 with errno.
int open_block_object(const std::string& name, std::size_t total, mode_t mode, void*& record) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    int fd = ::shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno != ENOENT) return -1;
      fd = build_object(name, total, mode, init_record);
      if (fd < 0 && errno == EEXIST) continue;  // another creator won; open theirs
      if (fd < 0) return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail_with_errno(fd);
    if (!S_ISREG(st.st_mode)) {
      errno = EACCES;
      return fail_with_errno(fd);
    }
    bool valid = static_cast<uint64_t>(st.st_size) >= record_bytes;
    void* p = valid ? ::mmap(nullptr, record_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                    : MAP_FAILED;
    if (valid && p == MAP_FAILED) return fail_with_errno(fd);
    valid = valid && static_cast<record_header*>(p)->magic == record_magic;
    if (valid) {
      record = p;
      return fd;
    }
    if (p != MAP_FAILED) ::munmap(p, record_bytes);
    ::close(fd);
    ::shm_unlink(name.c_str());
  }
  errno = EAGAIN;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// An open block: the object, its process record (mapped while it is open, with this process's
// attachment in it) and the view of the caller's bytes.
class PosixMapping : public SharedMapping {
 public:
  PosixMapping(int fd, void* record, int index, std::size_t size, bool created)
      : fd_(fd), record_(record), index_(index), size_(size), created_(created) {}
  ~PosixMapping() override {
    unmap_view();
    detach(record_at(record_), index_);
    ::munmap(record_, record_bytes);
    ::close(fd_);
  }
  uint8_t* view() override { return view_; }
  bool map_view() override {
    if (view_ != nullptr) return true;
    if (take_fault(Fault::MapView)) return false;
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                     static_cast<off_t>(record_bytes));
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
  void* record_;
  int index_;
  std::size_t size_;
  bool created_;
  uint8_t* view_ = nullptr;
};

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
  void* record = nullptr;
  const int fd = open_block_object(shm_name(name), record_bytes + size, object_mode(sa), record);
  if (fd < 0) {
    fail_with_errno();
    return nullptr;
  }
  bool fresh = false;
  const int index = attach(fd, record_at(record), record_bytes + size, fresh);
  if (index < 0) {
    const int err = errno;
    ::munmap(record, record_bytes);
    errno = err;
    fail_with_errno(fd);
    return nullptr;
  }
  return std::make_unique<PosixMapping>(fd, record, index, size, fresh);
}

void remove_mapping_name(const std::string& name) { ::shm_unlink(shm_name(name).c_str()); }

std::unique_ptr<NamedMutex> create_named_mutex(const std::string& name,
                                               const SecurityAttributes* sa) {
  if (take_fault(Fault::CreateMutex)) return nullptr;
  const std::string object = shm_name(name);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0) {
      if (take_fault(Fault::OpenMutex)) {
        ::close(fd);
        return nullptr;
      }
      MutexObject* mapped = nullptr;
      const int rc = map_existing_mutex(fd, mapped);
      if (rc == 0) {
        ::close(fd);
        return std::make_unique<PosixMutex>(mapped);
      }
      if (rc != EBADMSG) {
        errno = rc;
        fail_with_errno(fd);
        return nullptr;
      }
      if (!remove_damaged_object(object, fd)) {
        fail_with_errno(fd);
        return nullptr;
      }
      ::close(fd);
      continue;  // build a new one, or open the one another process built meanwhile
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
