// The shared-memory board: the stand-in of the board's kernel driver when the simulated board and
// CNC run in a process of their own (kelvo-sim). One named shared-memory object holds the bus
// spaces of every node, the driver's answers and a queue of write notices:
//
//   header      magic, layout version, the driver's answers (board type, driver status, driver
//               level, screen, port bases), whether a simulator serves the board, and the life
//               lock: a robust mutex the simulator holds as long as it lives
//   watch list  the ranges the simulator has write hooks on (the rings' doorbells)
//   queue       write notices (node, space, address, size) that library users append after every
//               write that touches a watched range, one per write; the simulator sleeps on a
//               futex until one arrives and runs its write hooks for each, in order
//   locks       the second platform family's driver locks, [node][path - 1][lock number]
//   directory   open-addressing hash of (node, space, page) -> pool page, filled with
//               compare-exchange so that either side may create a page
//   pool        pages of 4096 bytes; a page once made never moves nor goes away
//
// The simulator creates the object ("/" + object prefix + "KelvoSimBoard") and removes it when it
// stops; the library's device opens it when no in-process device answers "\\.\ZADOZI". Every
// field that both sides change is accessed atomically; the layout uses fixed-width integers only,
// so both sides (and any other build of them) agree on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvo::platform::shared_board {

constexpr const char* object_name = "KelvoSimBoard";
constexpr const char* device_name = "\\\\.\\ZADOZI";  // the text \\.\ZADOZI
constexpr uint32_t magic = 0x424d534b;                // "KSMB" in memory order
constexpr uint32_t layout_version = 2;

constexpr uint32_t node_count = 8;
constexpr uint32_t page_bits = 12;
constexpr uint32_t page_size = 1u << page_bits;
constexpr uint32_t pool_pages = 8192;        // 32 MB for all nodes; untouched pages cost nothing
constexpr uint32_t directory_slots = 16384;  // a power of two, twice the pool
constexpr uint32_t notice_capacity = 4096;   // a power of two

// Spaces that stay readable while a node's link is down (the board's own words and registers).
constexpr uint8_t board_area = 0x10;
constexpr uint8_t board_registers = 0x30;
constexpr uint32_t link_register_addr = 0x800004;
constexpr uint16_t link_up_bit = 0x100;

struct header {
  uint32_t magic;
  uint32_t version;
  uint64_t object_size;  // bytes of the whole object
  uint32_t server_pid;   // the simulator's process id
  uint32_t serving;      // 1 while the simulator serves the board (atomic)
  uint32_t board_type;   // the driver's answers (atomic)
  int32_t driver_status;
  int32_t driver_level;
  uint32_t screen;
  uint16_t port_bases[node_count];
  uint32_t pages_used;       // pool pages handed out (atomic)
  uint32_t pages_refused;    // page creations refused because the pool was full (atomic)
  uint32_t notices_dropped;  // write notices lost because nobody took them in time (atomic)
  // Raised (release) after every write of a library user and after every batch of notices the
  // simulator has run; loaded (acquire) before every read, so that a read sees what the writes
  // that came before it in time stored.
  uint32_t bus_writes;
  // Set by the first user that finds the simulator gone (atomic): the life lock's own state
  // cannot say so for ever, since a try on a lock left unusable may leave it held.
  uint32_t simulator_gone;
  uint32_t reserved[13];
  // A robust, process-shared mutex that the simulator takes when it makes the board and gives
  // back when it stops: a user that can take it, or finds its holder dead, knows that nobody
  // serves the board any more.
  uint8_t life_lock[64];
  uint8_t reserved2[64];
};
static_assert(sizeof(header) == 256);

// The ranges that the simulator has write hooks on. Only a write that touches one of them gets
// a notice; the others are plain stores into the shared memory. The simulator rewrites the list
// under a sequence count (odd while it writes), and a writer that meets an odd or changed count
// posts its notice anyway.
constexpr uint32_t watch_capacity = 250;
struct watch_range {
  uint32_t node_space;  // node << 8 | space
  uint32_t addr;
  uint32_t size;
};
struct watch_list {
  uint32_t sequence;  // atomic
  uint32_t count;     // ranges in use; above watch_capacity every write gets a notice (atomic)
  watch_range ranges[watch_capacity];
};
static_assert(sizeof(watch_list) == 8 + 12 * watch_capacity);

// A write of a library user, as the simulator learns of it.
struct write_notice {
  uint8_t node;
  uint8_t space;
  uint16_t reserved;
  uint32_t addr;  // 24-bit address
  uint32_t size;  // bytes written
  uint32_t writer_pid;
};
static_assert(sizeof(write_notice) == 16);

struct notice_queue {
  uint8_t lock[64];   // a robust, process-shared mutex serialising the writers
  uint32_t head;      // notices taken by the simulator (free-running; atomic)
  uint32_t tail;      // notices appended (free-running; atomic)
  uint32_t bell;      // futex word the simulator sleeps on; raised after every append (atomic)
  uint32_t sleeping;  // 1 while the simulator sleeps or is about to (atomic)
  uint32_t room;      // futex word writers waiting for room sleep on; raised on every take
  uint32_t waiting_for_room;  // writers sleeping on `room` (atomic)
  uint32_t reserved[10];
  write_notice entries[notice_capacity];
};
static_assert(sizeof(notice_queue) == 128 + notice_capacity * sizeof(write_notice));

// A driver lock: a robust, recursive, process-shared mutex.
constexpr uint32_t lock_paths = 8;
constexpr uint32_t lock_numbers = 16;
constexpr uint32_t lock_size = 64;
constexpr uint32_t lock_count = node_count * lock_paths * lock_numbers;

constexpr uint64_t round_to_page(uint64_t n) { return (n + page_size - 1) / page_size * page_size; }

// Byte offsets of the parts in the object.
constexpr uint64_t header_offset = 0;
constexpr uint64_t watch_offset = sizeof(header);
static_assert(watch_offset + sizeof(watch_list) <= page_size);
constexpr uint64_t queue_offset = page_size;
constexpr uint64_t locks_offset = queue_offset + round_to_page(sizeof(notice_queue));
constexpr uint64_t directory_offset =
    locks_offset + round_to_page(uint64_t{lock_count} * lock_size);
constexpr uint64_t pool_offset = directory_offset + uint64_t{directory_slots} * 8;
constexpr uint64_t object_size = pool_offset + uint64_t{pool_pages} * page_size;
static_assert(locks_offset % page_size == 0 && directory_offset % page_size == 0 &&
              pool_offset % page_size == 0);

// A directory slot: 0 when free, else (key << 32) | pool page index; key = 1 + (node << 20 |
// space << 12 | page number), so a valid key is never 0.
constexpr uint32_t page_key(uint8_t node, uint8_t space, uint32_t page_number) {
  return 1u + ((uint32_t{node} << 20) | (uint32_t{space} << 12) | (page_number & 0xfff));
}

// The mapped object, from either side.
class SharedBoard {
 public:
  ~SharedBoard();
  SharedBoard(const SharedBoard&) = delete;
  SharedBoard& operator=(const SharedBoard&) = delete;

  // The simulator's side: makes the object anew, zeroed, not yet serving. An object that a
  // simulator left behind (its process is gone) is replaced; one whose simulator still runs is
  // not (null, with `error` saying why). The object's name goes away with this SharedBoard.
  static std::unique_ptr<SharedBoard> create(std::string& error);
  // A library user's side: the object of a simulator that serves it, or null (last error 2).
  static std::unique_ptr<SharedBoard> open();
  // The object's name in /dev/shm ("/" + prefix + "KelvoSimBoard").
  static std::string shm_name();

  header& head() { return *header_; }
  bool serving() const;
  void set_serving(bool on);  // the simulator, once its CNCs are in place, and at its stop
  // A library user: false once the simulator that made the board has stopped or died (its life
  // lock is free, or its holder is gone). Costs no system call while the simulator lives.
  bool simulator_alive();

  // The page of (node, space, page number), or null when it does not exist and `create` is
  // false, or the pool has no room left. Nodes 0 to 7.
  uint8_t* page(uint8_t node, uint8_t space, uint32_t page_number, bool create);
  // Bytes at (node, space, 24-bit address), wrapping within the space; pages never written read
  // as zeros. A write makes the pages it needs; no notice is posted.
  void read(uint8_t node, uint8_t space, uint32_t addr, void* data, uint32_t size);
  void write(uint8_t node, uint8_t space, uint32_t addr, const void* data, uint32_t size);
  // The simulator, after it wrote bytes straight into pages: raises `bus_writes`.
  void publish_writes();

  // ----- watched ranges -----
  // The simulator: the ranges of `node` that its write hooks cover (replacing the node's
  // earlier ones).
  struct range {
    uint8_t space;
    uint32_t addr;
    uint32_t size;
  };
  void set_watched(uint8_t node, const range* ranges, uint32_t count);
  // A library user: whether a write of [addr, addr + size) needs a notice.
  bool watched(uint8_t node, uint8_t space, uint32_t addr, uint32_t size);

  // ----- write notices -----
  // A library user: appends the notice and wakes the simulator when it sleeps. A full queue is
  // waited on for at most about two seconds (a simulator that no longer takes notices), then the
  // notice is dropped and counted; nothing waits when no simulator serves or it has died. False
  // when the notice could not be delivered because the simulator is gone.
  bool post_notice(const write_notice& notice);
  // The simulator: copies up to `max` waiting notices, in order, and frees their room.
  uint32_t take_notices(write_notice* out, uint32_t max);
  // The simulator: sleeps until a notice waits, wake() is called or `timeout_ms` passes
  // (a signal also ends the sleep). True when notices wait.
  bool wait_notices(uint32_t timeout_ms);
  // Ends the simulator's sleep; safe in a signal handler.
  void wake();

  // ----- the second family's driver locks -----
  // Takes (waiting without limit; recursive for the holding thread; a holder that died hands it
  // on) or gives back lock `number` of `path_index` (path - 1) on a node. False for a lock
  // outside [node 0..7][path index 0..7][number 0..15]; a give by a thread that does not hold
  // the lock changes nothing. Closing the board gives back what the closing thread holds; while
  // another thread of the process holds a lock the object stays mapped, so that the lock is
  // still handed on if that thread dies holding it.
  bool take_driver_lock(uint32_t node, uint32_t path_index, uint32_t number);
  bool give_driver_lock(uint32_t node, uint32_t path_index, uint32_t number);

 private:
  SharedBoard(int fd, uint8_t* base, bool owner);
  notice_queue& queue() { return *queue_; }
  // Index of a driver lock; -1 outside the table.
  static int32_t driver_lock_index(uint32_t node, uint32_t path_index, uint32_t number);

  struct Hold {
    uint32_t thread = 0;  // the thread of this process that holds the lock, 0 = none
    uint32_t depth = 0;
  };

  int fd_;
  uint8_t* base_;
  bool owner_;
  bool life_held_ = false;  // the simulator's side: it holds the life lock
  std::mutex holds_mutex_;
  std::unique_ptr<Hold[]> holds_;                 // per driver lock
  std::vector<watch_range> watched_[node_count];  // the simulator's side: its ranges by node
  header* header_;
  watch_list* watch_;
  notice_queue* queue_;
  uint8_t* locks_;
  uint64_t* directory_;
  uint8_t* pool_;
};

// The board's device of a library user (read, write, control calls and port cycles answered
// from the shared object, as the in-process simulated board answers them); null, with last error
// 2, when no simulator serves the board.
std::shared_ptr<Device> open_device();

}  // namespace kelvo::platform::shared_board
