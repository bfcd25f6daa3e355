#include "core/locks.h"

#include <array>
#include <memory>
#include <mutex>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/library.h"
#include "core/process.h"
#include "core/ring_records.h"

namespace kelvo::core {
namespace {

constexpr uint32_t driver_lock_code = 13;
constexpr uint32_t driver_unlock_code = 14;

constexpr std::array<uint8_t, 64> make_code_table() {
  std::array<uint8_t, 64> table{};
  table.fill(no_lock);
  table[0x05] = 0;  // response ring
  table[0x06] = 1;
  table[0x07] = 2;  // upload ring
  table[0x08] = 3;
  table[0x14] = 4;  // 0x104, the request ring
  table[0x16] = 5;  // 0x106, DNC data ring
  table[0x17] = 6;  // 0x107, download and verify data ring
  table[0x20] = 7;  // 0x200, PMC ring of channel 32
  table[0x30] = 8;  // 0x300, PMC ring of channel 48
  return table;
}
constexpr std::array<uint8_t, 64> code_table = make_code_table();

// The process's mutex handles, [node][path - 1][lock number], each made on its first use. Never
// destroyed: the unload hook closes them, and may run after the static objects are gone.
struct lock_handle_table {
  std::mutex mutex;
  std::unique_ptr<platform::NamedMutex> handles[node_count][path_count][lock_count];
};
lock_handle_table& lock_table() {
  static lock_handle_table* table = new lock_handle_table;
  return *table;
}

platform::NamedMutex* mutex_of(uint8_t node, uint16_t path_index, uint16_t number) {
  lock_handle_table& table = lock_table();
  std::lock_guard guard(table.mutex);
  std::unique_ptr<platform::NamedMutex>& handle = table.handles[node][path_index][number];
  if (handle == nullptr) {
    handle = platform::create_named_mutex(format_line("TorvaPxcMutex_%u_%u_%u", unsigned{node},
                                                      unsigned{path_index}, unsigned{number}),
                                          shared_object_attributes());
    // Reported on every failed attempt; the next take tries again.
    if (handle == nullptr)
      platform::show_message(format_line("kelvo32.dll : CreateMutex faild %08X",
                                         static_cast<unsigned>(platform::last_error())));
  }
  return handle.get();
}

void driver_lock_call(uint32_t code, uint16_t path_index, uint16_t number) {
  const uint32_t value = uint32_t{path_index} * 256 + number;
  if (driver_level() > 1)
    driver_send_node(code, value);
  else
    driver_send(code, value);
}

// False when the lock is not taken: its mutex cannot be made or opened, or not waited on.
bool os_take(uint8_t node, uint16_t path_index, uint16_t number) {
  if (process().platform_nt) {
    platform::NamedMutex* mutex = mutex_of(node, path_index, number);
    return mutex != nullptr && mutex->wait();
  }
  driver_lock_call(driver_lock_code, path_index, number);
  return true;
}

// Makes sure the lock's mutex exists in this process, without taking it.
bool os_open(uint8_t node, uint16_t path_index, uint16_t number) {
  return !process().platform_nt || mutex_of(node, path_index, number) != nullptr;
}

void os_give(uint8_t node, uint16_t path_index, uint16_t number) {
  if (process().platform_nt) {
    lock_handle_table& table = lock_table();
    platform::NamedMutex* mutex = nullptr;
    {
      std::lock_guard guard(table.mutex);
      mutex = table.handles[node][path_index][number].get();
    }
    if (mutex != nullptr) mutex->release();
  } else {
    driver_lock_call(driver_unlock_code, path_index, number);
  }
}

uint8_t current_node() {
  connection* c = current_connection();
  return c != nullptr ? c->node : 0;
}

// The thread's counter of the lock, or null for a lock outside the tables.
uint8_t* counter_of(uint8_t node, uint16_t path, uint16_t number) {
  if (node >= node_count || path < 1 || path > path_count || number >= lock_count) return nullptr;
  return &thread_block_of()->lock_counters[node][path - 1][number];
}

uint16_t current_path() {
  connection* c = current_connection();
  return c != nullptr ? c->current_path : 0;
}

}  // namespace

int take_path_lock(uint16_t path, uint16_t number) {
  const uint8_t node = current_node();
  uint8_t* count = counter_of(node, path, number);
  if (count == nullptr) return 0;
  if (*count == UINT8_MAX) return *count;  // the count cannot grow further; it stays held
  if (++*count > 1) return *count;
  if (!os_take(node, path - 1, number)) {
    *count = 0;  // not held: nothing is guarded, and nothing is to be given back
    return 0;
  }
  return 1;
}

void give_path_lock(uint16_t path, uint16_t number) {
  const uint8_t node = current_node();
  uint8_t* count = counter_of(node, path, number);
  if (count == nullptr || *count == 0) return;
  if (--*count == 0) os_give(node, path - 1, number);
}

path_lock::path_lock(uint16_t number) : path_lock(current_path(), number) {}

int take_current_path_lock(uint16_t number) { return take_path_lock(current_path(), number); }

void give_current_path_lock(uint16_t number) { give_path_lock(current_path(), number); }

int16_t take_lock(uint16_t code) {
  const uint8_t number = lock_index_of_code(code);
  if (number == no_lock) return -1;
  const int count = take_current_path_lock(number);
  if (count > 1) give_current_path_lock(number);
  if (count != 1) return -1;
  // Every exchange under the request lock takes the response lock for each response: an
  // exchange whose responses could not be taken under their lock is not begun.
  const uint8_t response = lock_index_of_code(response_channel);
  if (number == lock_index_of_code(request_channel) &&
      !os_open(current_node(), current_path() - 1, response)) {
    give_current_path_lock(number);
    return -1;
  }
  return 0;
}

void give_lock(uint16_t code) {
  const uint8_t number = lock_index_of_code(code);
  if (number != no_lock) give_current_path_lock(number);
}

int held_count(uint16_t code) {
  const uint8_t number = lock_index_of_code(code);
  if (number == no_lock) return 0;
  const uint8_t* count = counter_of(current_node(), current_path(), number);
  return count != nullptr ? *count : 0;
}

uint8_t lock_index_of_code(uint16_t code) {
  const uint8_t key = static_cast<uint8_t>((code & 0xff) | ((code >> 8) << 4));
  return key < code_table.size() ? code_table[key] : no_lock;
}

void release_all_locks() {
  const uint8_t node = current_node();
  if (node >= node_count) return;
  for (uint16_t path = 1; path <= path_count; ++path) {
    for (uint16_t number = 0; number < lock_count; ++number) {
      uint8_t* count = counter_of(node, path, number);
      // The operating system saw one take however deep the nesting: one release gives it back.
      if (*count == 0) continue;
      *count = 0;
      os_give(node, path - 1, number);
    }
  }
}

void release_thread_locks() {
  connection* const current = current_connection();
  thread_block* const block = thread_block_of();
  for (uint8_t node = 0; node < node_count; ++node) {
    bool holds = false;
    for (const auto& per_path : block->lock_counters[node])
      for (uint8_t count : per_path) holds = holds || count != 0;
    if (!holds) continue;
    // The release goes to the node of the current connection (the driver's lock calls carry it).
    connection on_node{};
    on_node.node = node;
    set_current_connection(&on_node);
    release_all_locks();
  }
  set_current_connection(current);
}

void close_lock_handles() {
  lock_handle_table& table = lock_table();
  std::lock_guard guard(table.mutex);
  for (auto& per_node : table.handles)
    for (auto& per_path : per_node)
      for (auto& handle : per_path) handle.reset();
}

}  // namespace kelvo::core
