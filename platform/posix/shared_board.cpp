// The shared-memory board object: creation and opening, the simulator's life lock, the page
// directory, the watched ranges and the queue of write notices (see shared_board.h for the
// layout).
#include "platform/posix/shared_board.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace kelvo::platform::shared_board {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(notice_queue::lock));
static_assert(sizeof(pthread_mutex_t) <= sizeof(header::life_lock));
static_assert(sizeof(pthread_mutex_t) <= lock_size);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);

constexpr uint32_t error_file_not_found = 2;
constexpr uint32_t full_queue_wait_ms = 2000;
constexpr uint32_t room_poll_ms = 50;

template <class T>
std::atomic_ref<T> atomic(T& field) {
  return std::atomic_ref<T>(field);
}

// The pages' bytes are copied in atomic units: each naturally aligned word of up to eight bytes
// is one access, so a word the other side writes is never seen torn; stores release and loads
// acquire, so a value seen carries with it every write the other side made before it.
template <class T>
void copy_unit(uint8_t* shared, uint8_t* plain, bool store) {
  std::atomic_ref<T> word(*reinterpret_cast<T*>(shared));
  T v;
  if (store) {
    std::memcpy(&v, plain, sizeof v);
    word.store(v, std::memory_order_release);
  } else {
    v = word.load(std::memory_order_acquire);
    std::memcpy(plain, &v, sizeof v);
  }
}

void copy_shared(uint8_t* shared, uint8_t* plain, uint32_t n, bool store) {
  while (n > 0) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(shared);
    uint32_t unit = 1;
    if (n >= 8 && address % 8 == 0) {
      copy_unit<uint64_t>(shared, plain, store);
      unit = 8;
    } else if (n >= 4 && address % 4 == 0) {
      copy_unit<uint32_t>(shared, plain, store);
      unit = 4;
    } else if (n >= 2 && address % 2 == 0) {
      copy_unit<uint16_t>(shared, plain, store);
      unit = 2;
    } else {
      copy_unit<uint8_t>(shared, plain, store);
    }
    shared += unit;
    plain += unit;
    n -= unit;
  }
}

void futex_wait(uint32_t* word, uint32_t expected, uint32_t timeout_ms) {
  struct timespec ts {
    static_cast<time_t>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000000L
  };
  ::syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
}

void futex_wake(uint32_t* word) {
  ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

uint64_t now_ms() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// The process exists (a process of another user answers EPERM, which still means alive).
bool process_alive(uint32_t pid) {
  if (pid == 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A robust, process-shared mutex (recursive when asked) in the object.
bool init_shared_mutex(void* memory, bool recursive) {
  pthread_mutexattr_t attr;
  if (::pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
            ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
            (!recursive || ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0) &&
            ::pthread_mutex_init(static_cast<pthread_mutex_t*>(memory), &attr) == 0;
  ::pthread_mutexattr_destroy(&attr);
  return ok;
}

// Takes the queue's lock; a writer that died holding it leaves the queue consistent (an entry
// counts only once the tail has moved past it), so the lock is simply taken over.
bool lock_queue(notice_queue& q) {
  auto* m = reinterpret_cast<pthread_mutex_t*>(q.lock);
  int rc = ::pthread_mutex_lock(m);
  if (rc == EOWNERDEAD) rc = ::pthread_mutex_consistent(m);
  return rc == 0;
}

void unlock_queue(notice_queue& q) {
  ::pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(q.lock));
}

uint8_t* map_object(int fd) {
  void* p = ::mmap(nullptr, object_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

// Answers the pid of the simulator that serves an existing object, 0 when it is stale (no
// valid header, or its simulator is gone).
uint32_t live_server_of(const std::string& name) {
  int fd = ::shm_open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return 0;
  struct stat st {};
  uint32_t pid = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) >= sizeof(header)) {
    void* p = ::mmap(nullptr, sizeof(header), PROT_READ, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      const auto* h = static_cast<const header*>(p);
      if (h->magic == magic && process_alive(h->server_pid)) pid = h->server_pid;
      ::munmap(p, sizeof(header));
    }
  }
  ::close(fd);
  return pid;
}

}  // namespace

std::string SharedBoard::shm_name() { return "/" + object_prefix() + object_name; }

SharedBoard::SharedBoard(int fd, uint8_t* base, bool owner)
    : fd_(fd),
      base_(base),
      owner_(owner),
      holds_(std::make_unique<Hold[]>(lock_count)),
      header_(reinterpret_cast<header*>(base + header_offset)),
      watch_(reinterpret_cast<watch_list*>(base + watch_offset)),
      queue_(reinterpret_cast<notice_queue*>(base + queue_offset)),
      locks_(base + locks_offset),
      directory_(reinterpret_cast<uint64_t*>(base + directory_offset)),
      pool_(base + pool_offset) {}

SharedBoard::~SharedBoard() {
  // A robust mutex is found at its holder's death through the holder's list of held mutexes,
  // which runs through the mutex memory: the object must stay mapped while a lock is held.
  bool held_elsewhere = false;
  {
    std::lock_guard guard(holds_mutex_);
    const uint32_t self = current_thread_id();
    for (uint32_t i = 0; i < lock_count; ++i) {
      Hold& h = holds_[i];
      if (h.thread == self) {
        auto* m = reinterpret_cast<pthread_mutex_t*>(locks_ + uint64_t{i} * lock_size);
        for (; h.depth > 0; --h.depth) ::pthread_mutex_unlock(m);
        h.thread = 0;
      } else if (h.thread != 0) {
        held_elsewhere = true;
      }
    }
  }
  if (owner_) {
    set_serving(false);
    wake();
    // Writers waiting for room see that nobody serves any more.
    atomic(queue_->room).fetch_add(1);
    futex_wake(&queue_->room);
    ::shm_unlink(shm_name().c_str());
    if (life_held_) ::pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(header_->life_lock));
  }
  if (!held_elsewhere) ::munmap(base_, object_size);
  ::close(fd_);
}

std::unique_ptr<SharedBoard> SharedBoard::create(std::string& error) {
  const std::string name = shm_name();
  if (uint32_t pid = live_server_of(name); pid != 0) {
    error = "a simulator (process " + std::to_string(pid) + ") already serves " + name;
    return nullptr;
  }
  ::shm_unlink(name.c_str());  // a stale object of a simulator that did not stop cleanly
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  // Every local user's application may use the board, as every user may use the driver.
  uint8_t* base = nullptr;
  if (::fchmod(fd, 0666) != 0 || ::ftruncate(fd, static_cast<off_t>(object_size)) != 0 ||
      (base = map_object(fd)) == nullptr) {
    error = "cannot set up " + name + ": " + std::strerror(errno);
    ::shm_unlink(name.c_str());
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<SharedBoard> board(new SharedBoard(fd, base, true));
  header& h = board->head();
  // Claimed at once, so that another simulator starting now sees a live one; applications wait
  // for the serving flag.
  h.server_pid = static_cast<uint32_t>(::getpid());
  h.version = layout_version;
  h.object_size = object_size;
  h.board_type = 2;
  h.driver_level = 2;
  for (uint32_t n = 0; n < node_count; ++n)
    h.port_bases[n] = static_cast<uint16_t>(0x300 + 0x20 * n);
  bool locks_ok = init_shared_mutex(board->queue().lock, false) &&
                  init_shared_mutex(h.life_lock, false) &&
                  ::pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(h.life_lock)) == 0;
  board->life_held_ = locks_ok;
  for (uint32_t i = 0; i < lock_count && locks_ok; ++i)
    locks_ok = init_shared_mutex(board->locks_ + uint64_t{i} * lock_size, true);
  if (!locks_ok) {
    error = "cannot set up the locks of " + name;
    return nullptr;
  }
  atomic(h.magic).store(magic, std::memory_order_release);  // last: the header is complete
  return board;
}

std::unique_ptr<SharedBoard> SharedBoard::open() {
  const std::string name = shm_name();
  int fd = ::shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    set_last_error(error_file_not_found);
    return nullptr;
  }
  struct stat st {};
  uint8_t* base = nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) != object_size || (base = map_object(fd)) == nullptr) {
    ::close(fd);
    set_last_error(error_file_not_found);
    return nullptr;
  }
  std::unique_ptr<SharedBoard> board(new SharedBoard(fd, base, false));
  const header& h = board->head();
  if (atomic(board->head().magic).load(std::memory_order_acquire) != magic ||
      h.version != layout_version || h.object_size != object_size || !board->serving() ||
      !board->simulator_alive()) {
    set_last_error(error_file_not_found);
    return nullptr;
  }
  return board;
}

bool SharedBoard::serving() const { return atomic(header_->serving).load() != 0; }

void SharedBoard::set_serving(bool on) { atomic(header_->serving).store(on ? 1 : 0); }

bool SharedBoard::simulator_alive() {
  auto gone = atomic(header_->simulator_gone);
  if (gone.load(std::memory_order_acquire) != 0) return false;
  auto* m = reinterpret_cast<pthread_mutex_t*>(header_->life_lock);
  const int rc = ::pthread_mutex_trylock(m);
  if (rc == EBUSY || rc == EDEADLK) return true;  // held: by the simulator (or this very thread)
  // Free (the simulator stopped), taken over from a dead holder, or unusable since another user
  // found the holder dead. The flag first, then the lock given back without being marked
  // consistent, so that it stays unusable.
  gone.store(1, std::memory_order_release);
  if (rc == 0 || rc == EOWNERDEAD) ::pthread_mutex_unlock(m);
  return false;
}

// ----- pages -----

uint8_t* SharedBoard::page(uint8_t node, uint8_t space, uint32_t page_number, bool create) {
  if (node >= node_count) return nullptr;
  const uint32_t key = page_key(node, space, page_number);
  static_assert(directory_slots == 1u << 14);
  uint32_t at = (key * 0x9e3779b1u) >> (32 - 14);  // the product's high bits mix best
  for (uint32_t probe = 0; probe < directory_slots;) {
    auto slot = atomic(directory_[at]);
    uint64_t v = slot.load(std::memory_order_acquire);
    if (v == 0) {
      if (!create) return nullptr;
      auto used = atomic(header_->pages_used);
      uint32_t index = used.load();
      do {
        if (index >= pool_pages) {
          atomic(header_->pages_refused).fetch_add(1);
          return nullptr;
        }
      } while (!used.compare_exchange_weak(index, index + 1));
      const uint64_t mine = (uint64_t{key} << 32) | index;
      if (slot.compare_exchange_strong(v, mine, std::memory_order_acq_rel))
        return pool_ + uint64_t{index} * page_size;
      // Another creator took the slot first: its page is used (ours stays unused), or the slot
      // holds another key and probing goes on.
      if (static_cast<uint32_t>(v >> 32) == key)
        return pool_ + uint64_t{static_cast<uint32_t>(v)} * page_size;
    } else if (static_cast<uint32_t>(v >> 32) == key) {
      const uint32_t index = static_cast<uint32_t>(v);
      return index < pool_pages ? pool_ + uint64_t{index} * page_size : nullptr;
    }
    at = (at + 1) & (directory_slots - 1);
    ++probe;
  }
  return nullptr;
}

void SharedBoard::read(uint8_t node, uint8_t space, uint32_t addr, void* data, uint32_t size) {
  atomic(header_->bus_writes).load(std::memory_order_acquire);
  auto* out = static_cast<uint8_t*>(data);
  uint32_t at = addr & 0xffffff;
  while (size > 0) {
    const uint32_t offset = at & (page_size - 1);
    const uint32_t n = std::min(size, page_size - offset);
    if (uint8_t* p = page(node, space, at >> page_bits, false)) {
      copy_shared(p + offset, out, n, false);
    } else {
      std::memset(out, 0, n);
    }
    out += n;
    size -= n;
    at = (at + n) & 0xffffff;
  }
}

void SharedBoard::write(uint8_t node, uint8_t space, uint32_t addr, const void* data,
                        uint32_t size) {
  const auto* in = static_cast<const uint8_t*>(data);
  uint32_t at = addr & 0xffffff;
  while (size > 0) {
    const uint32_t offset = at & (page_size - 1);
    const uint32_t n = std::min(size, page_size - offset);
    if (uint8_t* p = page(node, space, at >> page_bits, true))
      copy_shared(p + offset, const_cast<uint8_t*>(in), n, true);
    in += n;
    size -= n;
    at = (at + n) & 0xffffff;
  }
  publish_writes();
}

void SharedBoard::publish_writes() {
  atomic(header_->bus_writes).fetch_add(1, std::memory_order_release);
}

// ----- watched ranges -----

void SharedBoard::set_watched(uint8_t node, const range* ranges, uint32_t count) {
  if (node >= node_count) return;
  std::vector<watch_range>& mine = watched_[node];
  mine.clear();
  for (uint32_t i = 0; i < count; ++i)
    mine.push_back(
        {uint32_t{node} << 8 | ranges[i].space, ranges[i].addr & 0xffffff, ranges[i].size});
  std::vector<watch_range> all;
  for (const auto& of_node : watched_) all.insert(all.end(), of_node.begin(), of_node.end());
  const bool overflow = all.size() > watch_capacity;

  watch_list& w = *watch_;
  auto sequence = atomic(w.sequence);
  const uint32_t s = sequence.load(std::memory_order_relaxed);
  sequence.store(s + 1, std::memory_order_relaxed);  // odd: being rewritten
  // The release stores below keep the odd count ahead of them.
  const uint32_t n = overflow ? 0 : static_cast<uint32_t>(all.size());
  for (uint32_t i = 0; i < n; ++i) {
    atomic(w.ranges[i].node_space).store(all[i].node_space, std::memory_order_release);
    atomic(w.ranges[i].addr).store(all[i].addr, std::memory_order_release);
    atomic(w.ranges[i].size).store(all[i].size, std::memory_order_release);
  }
  atomic(w.count).store(overflow ? watch_capacity + 1 : n, std::memory_order_release);
  sequence.store(s + 2, std::memory_order_release);
}

bool SharedBoard::watched(uint8_t node, uint8_t space, uint32_t addr, uint32_t size) {
  watch_list& w = *watch_;
  auto sequence = atomic(w.sequence);
  const uint32_t s = sequence.load(std::memory_order_acquire);
  if (s & 1) return true;
  const uint32_t count = atomic(w.count).load(std::memory_order_acquire);
  bool hit = count > watch_capacity;
  const uint32_t key = uint32_t{node} << 8 | space;
  const uint64_t first = addr & 0xffffff;
  for (uint32_t i = 0; i < count && !hit; ++i) {
    const watch_range& r = w.ranges[i];
    if (atomic(r.node_space).load(std::memory_order_acquire) != key) continue;
    const uint64_t start = atomic(r.addr).load(std::memory_order_acquire);
    const uint64_t length = atomic(r.size).load(std::memory_order_acquire);
    hit = first < start + length && start < first + size;
  }
  // The acquire loads above keep this one behind them: a changed count means a rewrite ran
  // meanwhile, and the write is noticed to be safe.
  return hit || sequence.load(std::memory_order_relaxed) != s;
}

// ----- write notices -----

bool SharedBoard::post_notice(const write_notice& notice) {
  notice_queue& q = queue();
  const uint64_t deadline = now_ms() + full_queue_wait_ms;
  while (serving()) {
    if (!simulator_alive()) return false;
    if (!lock_queue(q)) break;
    const uint32_t head = atomic(q.head).load(std::memory_order_acquire);
    const uint32_t tail = atomic(q.tail).load(std::memory_order_relaxed);
    if (tail - head < notice_capacity) {
      q.entries[tail & (notice_capacity - 1)] = notice;
      atomic(q.tail).store(tail + 1, std::memory_order_release);
      unlock_queue(q);
      atomic(q.bell).fetch_add(1);
      if (atomic(q.sleeping).load() != 0) futex_wake(&q.bell);
      return true;
    }
    unlock_queue(q);
    if (now_ms() >= deadline) break;
    const uint32_t room = atomic(q.room).load();
    atomic(q.waiting_for_room).fetch_add(1);
    if (atomic(q.tail).load() - atomic(q.head).load() >= notice_capacity && serving())
      futex_wait(&q.room, room, room_poll_ms);
    atomic(q.waiting_for_room).fetch_sub(1);
  }
  atomic(header_->notices_dropped).fetch_add(1);
  return true;
}

uint32_t SharedBoard::take_notices(write_notice* out, uint32_t max) {
  notice_queue& q = queue();
  const uint32_t head = atomic(q.head).load(std::memory_order_relaxed);
  const uint32_t tail = atomic(q.tail).load(std::memory_order_acquire);
  const uint32_t n = std::min(tail - head, max);
  for (uint32_t i = 0; i < n; ++i) out[i] = q.entries[(head + i) & (notice_capacity - 1)];
  if (n == 0) return 0;
  atomic(q.head).store(head + n, std::memory_order_release);
  if (atomic(q.waiting_for_room).load() != 0) {
    atomic(q.room).fetch_add(1);
    futex_wake(&q.room);
  }
  return n;
}

bool SharedBoard::wait_notices(uint32_t timeout_ms) {
  notice_queue& q = queue();
  auto waiting = [&] { return atomic(q.tail).load() != atomic(q.head).load(); };
  const uint32_t bell = atomic(q.bell).load();
  if (waiting()) return true;
  atomic(q.sleeping).store(1);
  if (!waiting()) futex_wait(&q.bell, bell, timeout_ms);
  atomic(q.sleeping).store(0);
  return waiting();
}

void SharedBoard::wake() {
  atomic(queue_->bell).fetch_add(1);
  futex_wake(&queue_->bell);
}

// ----- driver locks -----

int32_t SharedBoard::driver_lock_index(uint32_t node, uint32_t path_index, uint32_t number) {
  if (node >= node_count || path_index >= lock_paths || number >= lock_numbers) return -1;
  return static_cast<int32_t>((node * lock_paths + path_index) * lock_numbers + number);
}

bool SharedBoard::take_driver_lock(uint32_t node, uint32_t path_index, uint32_t number) {
  const int32_t i = driver_lock_index(node, path_index, number);
  if (i < 0) return false;
  auto* m = reinterpret_cast<pthread_mutex_t*>(locks_ + uint64_t(i) * lock_size);
  int rc = ::pthread_mutex_lock(m);
  if (rc == EOWNERDEAD) rc = ::pthread_mutex_consistent(m);  // its holder died: ours now
  if (rc != 0) return false;
  std::lock_guard guard(holds_mutex_);
  Hold& h = holds_[i];
  const uint32_t self = current_thread_id();
  if (h.thread != self) h = Hold{self, 0};  // released fully before, or its holder died
  ++h.depth;
  return true;
}

bool SharedBoard::give_driver_lock(uint32_t node, uint32_t path_index, uint32_t number) {
  const int32_t i = driver_lock_index(node, path_index, number);
  if (i < 0) return false;
  std::lock_guard guard(holds_mutex_);
  Hold& h = holds_[i];
  if (h.thread != current_thread_id() || h.depth == 0) return true;  // not the holder
  ::pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(locks_ + uint64_t(i) * lock_size));
  if (--h.depth == 0) h.thread = 0;
  return true;
}

}  // namespace kelvo::platform::shared_board
