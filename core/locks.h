// Named locks shared by threads and processes, identified by the current connection's node, a
// path and a lock number, and counted per thread: only a thread's first take and last give of a
// lock reach the operating system (a named mutex, or the board driver's lock calls on the
// second platform family).
#pragma once

#include <cstdint>

namespace kelvo::core {

constexpr uint8_t no_lock = 0xff;  // lock_index_of_code of a code without a lock

// Lock numbers taken directly, without a channel code.
constexpr uint16_t data_server_mailbox_lock = 9;
constexpr uint16_t data_server_files_lock = 10;
constexpr uint16_t program_directory_lock = 11;
constexpr uint16_t option_message_lock = 12;  // the option message area of a path window
constexpr uint16_t reset_lock = 13;
constexpr uint16_t key_history_lock = 14;  // the key history ring of a path

// Takes lock `number` (0..15) of `path` (1..8) on the current node, waiting without time limit
// while another thread or process holds it. Answers the thread's new nesting count (1 after a
// first take), or 0 when nothing is taken and nothing counted: a path or number outside those
// ranges, or a lock whose mutex cannot be made or opened (reported with a message box) or not
// waited on. A caller that gets 0 does not use what the lock guards.
int take_path_lock(uint16_t path, uint16_t number);
// Gives one take back; the last one releases the lock. Nothing when the thread holds none.
void give_path_lock(uint16_t path, uint16_t number);
// The same on the current connection's current path.
int take_current_path_lock(uint16_t number);
void give_current_path_lock(uint16_t number);

// Takes the lock of a channel code: 0, or -1 (nothing taken) when the thread holds it already
// (a lock taken by code never nests), the code has no lock, or the lock cannot be taken. The
// request lock (code 0x104) is taken only together with the opened mutex of the response lock
// (code 5), which every exchange under it takes for each response.
int16_t take_lock(uint16_t code);
void give_lock(uint16_t code);
// Gives a lock taken by code when the scope ends, also when a raised error leaves it (after a
// link drop the thread holds nothing more and the give does nothing).
class code_lock {
 public:
  explicit code_lock(uint16_t code) : code_(code) {}
  ~code_lock() { give_lock(code_); }
  code_lock(const code_lock&) = delete;
  code_lock& operator=(const code_lock&) = delete;

 private:
  uint16_t code_;
};

// The calling thread's count on the lock of a channel code on the current path: 0 when it holds
// none (or the code has no lock). Takes and waits for nothing, so it tells whether this thread
// holds the lock while another thread or process may be holding it.
int held_count(uint16_t code);

// The lock number of a channel code: 5 -> 0, 6 -> 1, 7 -> 2, 8 -> 3, 0x104 -> 4, 0x106 -> 5,
// 0x107 -> 6, 0x200 -> 7, 0x300 -> 8; no_lock for others.
uint8_t lock_index_of_code(uint16_t code);

// The lock of a channel code held for one scope and given back however the scope ends (a
// raised error included); held() is false when take_lock refused it.
class channel_lock {
 public:
  explicit channel_lock(uint16_t code) : code_(code), held_(take_lock(code) == 0) {}
  ~channel_lock() {
    if (held_) give_lock(code_);
  }
  channel_lock(const channel_lock&) = delete;
  channel_lock& operator=(const channel_lock&) = delete;
  bool held() const { return held_; }

 private:
  uint16_t code_;
  bool held_;
};

// Lock `number` of a path (by default the current path) held for one scope; held() is false
// when take_path_lock took nothing.
class path_lock {
 public:
  explicit path_lock(uint16_t number);
  path_lock(uint16_t path, uint16_t number)
      : path_(path), number_(number), held_(take_path_lock(path, number) != 0) {}
  ~path_lock() {
    if (held_) give_path_lock(path_, number_);
  }
  path_lock(const path_lock&) = delete;
  path_lock& operator=(const path_lock&) = delete;
  bool held() const { return held_; }

 private:
  uint16_t path_;
  uint16_t number_;
  bool held_;
};

// Gives back every named lock the calling thread holds on the current connection's node.
void release_all_locks();

// Gives back every named lock the calling thread holds, on every node: its thread is ending, and
// a lock it kept would keep every other user of the resource waiting.
void release_thread_locks();

// Closes every mutex handle of the process (process attach and detach).
void close_lock_handles();

}  // namespace kelvo::core
