// Handles, connections and thread blocks: the handle table, the steps of a handle open (made in
// core/handle_open.cpp), the handle check of every call and the small accessors of the current
// connection.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/connection.h"
#include "platform/platform.h"

namespace kelvo::core {

constexpr uint16_t handle_count = 1024;  // handles 1..1024 name entries 0..1023
constexpr uint8_t node_count = 8;        // nodes 0..7 of the per-node tables
constexpr uint8_t path_count = 8;        // paths 1..8
constexpr uint8_t lock_count = 16;       // lock numbers 0..15 per node and path

// One entry of the handle table. Only the claim of a free entry is made under the handle-table
// lock; the owner thread alone moves its entry on, so the fields are atomics that other threads
// may read while claiming.
struct handle_entry {
  std::atomic<connection*> conn{nullptr};  // none while the entry is being opened or is free
  std::atomic<uint32_t> owner{0};          // id of the thread that opened it; 0 = free
};
static_assert(sizeof(handle_entry) == 2 * sizeof(void*));
handle_entry* handle_table();  // handle_count entries
// The first free entry, claimed for the calling thread (its index); -1 when the table is full.
int claim_handle_entry(uint32_t owner);
// The entry free again, its connection freed.
void release_handle_entry(handle_entry& entry);

// One per thread that has opened a handle, kept in the library's thread-local slot.
struct thread_block {
  connection* current;  // the connection of the exported call in progress on this thread
  // Nesting count of each named lock this thread holds, [node][path - 1][lock number]. Counted
  // per node, so holding a lock of one node never stands in for the same lock of another.
  uint8_t lock_counters[node_count][path_count][lock_count];
};
static_assert(sizeof(thread_block) == sizeof(void*) + node_count * path_count * lock_count);

// The calling thread's thread block: the one in the thread-local slot, or, on a thread that has
// none (or with the library not attached), a block private to the thread, so that lower layers
// and their tests can set a current connection and take locks without opening a handle.
thread_block* thread_block_of();
// The thread block in the thread-local slot only; null when the thread has none.
thread_block* slot_thread_block();

// The process-wide critical section that guards the claim of handle-table entries and the
// per-node caches. Exists for the whole life of the process.
platform::CriticalSection& handle_table_lock();
class handle_table_guard {
 public:
  handle_table_guard() { handle_table_lock().enter(); }
  ~handle_table_guard() { handle_table_lock().leave(); }
  handle_table_guard(const handle_table_guard&) = delete;
  handle_table_guard& operator=(const handle_table_guard&) = delete;
};

// 0 when `handle` (1..1024) names an open entry of the calling thread, which then makes its
// connection the thread's current one; else -8.
int16_t check_handle(uint16_t handle);

// Whether a transfer kept in a family's state (beside the transfer flags and the reserved
// channel) is open on connection c, so that the handle may not be freed. The program family
// defines it.
bool transfer_open(const connection& c);

// The steps of a handle open, called in this order. The defaults are the real steps; tests
// replace entries to make a step fail or raise.
struct open_steps {
  int16_t (*init_cnc)();                    // 0, -3, -7 or a link code
  void (*cache_path_config)(uint8_t node);  // per-node caches, outcome not checked
  void (*cache_table_records)(uint8_t node);
  void (*build_hs_param_cache)(uint8_t node);
  int16_t (*init_pmc_window)();           // 0 or its failure code
  int16_t (*upload_init)(connection* c);  // 0, or nonzero when the context is not made
  void (*build_param_location_cache)(uint8_t node);
  void (*free_program_context)(connection* c);  // part of freeing a connection
};
open_steps& handle_open_steps();
void reset_open_steps();

// The program context, then the object itself.
void free_connection(connection* c);
// Frees every handle the thread `owner` opened (its thread is ending).
void free_thread_handles(uint32_t owner);
// Frees every connection of the table and marks every entry free (process detach).
void free_all_handles();

// Poll delays.
void sleep_1ms();
void sleep_64ms();

// Small accessors of the current connection.
uint32_t current_path_offset();
uint32_t current_system_info_address();
// The first and second detail word, and one byte (position 0 to 3, low byte of the first word
// first) of the two.
void set_detail_number(uint16_t value);
void set_detail_data(uint16_t value);
void set_detail_byte(uint32_t position, uint8_t value);

}  // namespace kelvo::core
