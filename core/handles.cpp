#include "core/handles.h"

#include <string>

#include "core/current.h"
#include "core/errors.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/link.h"
#include "core/node_flags.h"
#include "core/open.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/pmc_window.h"
#include "core/program_memory.h"
#include "core/trace_log.h"
#include "kelvo32.h"

namespace kelvo::core {
namespace {

handle_entry entries[handle_count];

thread_local thread_block private_block{};  // for threads without a block in the slot

constexpr open_steps default_steps{
    &init_cnc,        &cache_path_config, &cache_table_records,        &build_hs_param_cache,
    &init_pmc_window, &upload_init,       &build_open_param_locations, &free_program_context,
};
open_steps steps = default_steps;

}  // namespace

handle_entry* handle_table() { return entries; }

int claim_handle_entry(uint32_t owner) {
  handle_table_guard guard;
  for (int i = 0; i < handle_count; ++i) {
    if (entries[i].owner.load() == 0) {
      entries[i].owner.store(owner);
      return i;
    }
  }
  return -1;
}

void release_handle_entry(handle_entry& entry) {
  connection* c = entry.conn.exchange(nullptr);
  entry.owner.store(0);
  free_connection(c);
}

thread_block* slot_thread_block() {
  uint32_t slot = thread_slot();
  return slot == platform::tls_none ? nullptr : static_cast<thread_block*>(platform::tls_get(slot));
}

thread_block* thread_block_of() {
  thread_block* block = slot_thread_block();
  return block != nullptr ? block : &private_block;
}

platform::CriticalSection& handle_table_lock() {
  static platform::CriticalSection* lock = new platform::CriticalSection;  // never destroyed
  return *lock;
}

int16_t check_handle(uint16_t handle) {
  if (handle < 1 || handle > handle_count) return -8;
  handle_entry& entry = entries[handle - 1];
  if (entry.owner.load() != platform::current_thread_id()) return -8;
  connection* c = entry.conn.load();
  if (c == nullptr) return -8;
  set_current_connection(c);
  return 0;
}

open_steps& handle_open_steps() { return steps; }
void reset_open_steps() { steps = default_steps; }

void free_connection(connection* c) {
  if (c == nullptr) return;
  struct give_back {  // the object goes back to the heap even if the context's release throws
    connection* c;
    ~give_back() { platform::heap_free(c); }
  } back{c};
  give_held_node_flags(*c);  // a freed handle or an unloaded library ends what the flags mark
  steps.free_program_context(c);
}

void free_thread_handles(uint32_t owner) {
  for (handle_entry& entry : entries) {
    if (entry.owner.load() == owner) release_handle_entry(entry);
  }
}

void free_all_handles() {
  for (handle_entry& entry : entries) release_handle_entry(entry);
}

void sleep_1ms() { platform::sleep_ms(1); }
void sleep_64ms() { platform::sleep_ms(64); }

uint32_t current_path_offset() {
  connection* c = current_connection();
  return c != nullptr ? c->path_offset : 0;
}

uint32_t current_system_info_address() {
  connection* c = current_connection();
  return c != nullptr ? c->system_info_address : 0;
}

void set_detail_number(uint16_t value) {
  if (connection* c = current_connection()) c->detail_words[0] = value;
}

void set_detail_data(uint16_t value) {
  if (connection* c = current_connection()) c->detail_words[1] = value;
}

void set_detail_byte(uint32_t position, uint8_t value) {
  connection* c = current_connection();
  if (c == nullptr || position > 3) return;
  uint16_t& word = c->detail_words[position / 2];
  const int shift = (position % 2) * 8;
  word = static_cast<uint16_t>((word & ~(0xffu << shift)) | (uint32_t{value} << shift));
}

}  // namespace kelvo::core
