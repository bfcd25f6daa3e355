#include "core/library.h"

#include <atomic>
#include <memory>
#include <string>

#include "core/connection.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/process.h"
#include "core/program_memory.h"
#include "core/trace_log.h"

namespace kelvo::core {
namespace {

struct library_state {
  std::atomic<bool> loaded{false};          // read by every call, on any thread
  std::atomic<bool> security_ready{false};  // the attributes are filled
  platform::SecurityAttributes security;
  std::atomic<uint32_t> slot{platform::tls_none};
  std::unique_ptr<platform::SharedMapping> shared_block;
};

// Never destroyed: the unload hook may run after the static objects of the library are gone.
library_state& state() {
  static library_state* s = new library_state;
  return *s;
}

void on_thread_exit(void*) { thread_detach(); }

// A failed step: the message goes to the message sink (and, for the "faild" texts, to the
// trace log as a call line), and what the attach made is released again.
int fail_attach(const std::string& text, bool traced) {
  if (traced) log_call_line(text);
  platform::show_message(text);
  process_detach();
  return 0;
}

int fail_attach_with_error(const char* step) {
  return fail_attach(format_line("kelvo32.dll : %s faild %08X", step,
                                 static_cast<unsigned>(platform::last_error())),
                     true);
}

}  // namespace

int process_attach(uint32_t module_handle) {
  library_state& st = state();
  if (st.loaded) return 1;

  process().module_handle = module_handle;
  open_trace_log();  // a log that cannot be set up does not stop the load
  process().platform_nt = platform::query_os_version().platform_id == platform::platform_nt;

  st.security = platform::SecurityAttributes{};
  if (!platform::init_security_descriptor(st.security))
    return fail_attach_with_error("InitializeSecurityDescriptor");
  if (!platform::set_security_dacl(st.security))
    return fail_attach_with_error("SetSecurityDescriptorDacl");
  st.security.inheritable = true;
  st.security_ready = true;

  uint32_t slot = platform::tls_alloc(&on_thread_exit);
  if (slot == platform::tls_none) return fail_attach("kelvo32.dll : No TLS available", false);
  st.slot.store(slot);

  handle_table_lock();  // lives as long as the process

  st.shared_block =
      platform::create_or_open_mapping(shared_block_name, shared_block_size, &st.security);
  if (st.shared_block == nullptr) return fail_attach_with_error("CreateFileMapping");
  if (!st.shared_block->map_view()) return fail_attach_with_error("MapViewOfFile");

  process().device = platform::open_device(device_name);
  if (process().device == nullptr) return fail_attach("kelvo32.dll : ZADOZI is not running", false);

  close_lock_handles();  // every lock handle starts as none
  st.loaded = true;
  return 1;
}

void thread_detach() {
  release_thread_locks();
  free_thread_handles(platform::current_thread_id());
  uint32_t slot = thread_slot();
  if (slot == platform::tls_none) return;
  if (void* block = platform::tls_get(slot)) {
    platform::heap_free(block);
    platform::tls_set(slot, nullptr);
  }
}

void process_detach() {
  library_state& st = state();
  st.loaded = false;
  close_lock_handles();
  process().device.reset();
  st.security_ready = false;
  // The per-node caches describe the CNCs of this load; the next load builds them again.
  reset_path_caches();
  clear_param_caches();
  reset_program_edit_counters();

  uint32_t slot = st.slot.load();
  if (slot == platform::tls_none) return;
  free_all_handles();
  if (void* block = platform::tls_get(slot)) {
    platform::heap_free(block);
    platform::tls_set(slot, nullptr);
  }
  st.shared_block.reset();  // unmaps the view and closes the mapping
  st.slot.store(platform::tls_none);
  platform::tls_free(slot);
}

bool library_loaded() { return state().loaded; }

uint32_t thread_slot() { return state().slot.load(std::memory_order_acquire); }

const platform::SecurityAttributes* shared_object_attributes() {
  return state().security_ready ? &state().security : nullptr;
}

uint32_t* shared_node_slot(uint32_t node) {
  library_state& st = state();
  if (st.shared_block == nullptr || node >= shared_block_size / 8) return nullptr;
  uint8_t* view = st.shared_block->view();
  return view != nullptr ? reinterpret_cast<uint32_t*>(view + node * 8) : nullptr;
}

}  // namespace kelvo::core
