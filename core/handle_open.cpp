// The open and free of a handle: the claim of a table entry, the connection made and zeroed for
// it, the open steps in their order, and the exports cnc_allclibhndl, cnc_allclibhndl2 and
// cnc_freelibhndl.
#include <string>

#include "core/current.h"
#include "core/errors.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/library.h"
#include "core/link.h"
#include "core/open.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/pmc_window.h"
#include "core/program_memory.h"
#include "core/trace_log.h"
#include "kelvo32.h"

namespace kelvo::core {
namespace {

// The entry claimed by an open in progress, with the connection made for it: given back, and the
// connection freed, on every way out (an exception included) unless the open keeps them.
class open_claim {
 public:
  explicit open_claim(handle_entry& entry) : entry_(entry) {}
  ~open_claim() { release(); }
  open_claim(const open_claim&) = delete;
  open_claim& operator=(const open_claim&) = delete;
  connection* conn = nullptr;
  thread_block* block = nullptr;
  void keep() { kept_ = true; }
  // The failure steps' part of the entry: free again, the object released.
  void release() {
    if (kept_) return;
    kept_ = true;
    entry_.owner.store(0);
    if (conn != nullptr) {
      if (block != nullptr && block->current == conn) block->current = nullptr;
      free_connection(conn);
      conn = nullptr;
    }
  }

 private:
  handle_entry& entry_;
  bool kept_ = false;
};

int16_t open_handle(int32_t node, uint16_t* variable) {
  if (!library_loaded()) return -8;
  const uintptr_t var = reinterpret_cast<uintptr_t>(variable);
  const uint16_t level = trace_level();
  if (level >= 3) log_call_line(format_line("cnc_allclibhndl2(%d " KELVO_PTR ")", node, var));
  // The per-node tables hold nodes 0 to 7; the caller's variable must be there to be written.
  if (node < 0 || node >= node_count || variable == nullptr) return -8;

  const uint32_t owner = platform::current_thread_id();
  const int index = claim_handle_entry(owner);
  if (index < 0) {
    log_call_line(format_line("cnc_allclibhndl2-LibHndle_Max(%d " KELVO_PTR " %d) %d", node, var,
                              handle_count, -8));
    return -8;
  }
  handle_entry& entry = handle_table()[index];
  open_claim claim(entry);

  std::string failure;
  int16_t code = 0;
  thread_block* block = slot_thread_block();
  if (block == nullptr) {
    block = static_cast<thread_block*>(platform::heap_alloc_zeroed(sizeof(thread_block)));
    if (block == nullptr) {
      code = -8;
      failure = format_line("cnc_allclibhndl2-pt2_HeapAlloc_Err(%d " KELVO_PTR " " KELVO_PTR ") %d",
                            node, var, static_cast<uintptr_t>(thread_slot()), code);
    } else {
      platform::tls_set(thread_slot(), block);
    }
  }
  claim.block = block;
  const uintptr_t block_address = reinterpret_cast<uintptr_t>(block);
  auto step_failure = [&](const char* step, int16_t step_code) {
    code = step_code;
    failure = format_line("cnc_allclibhndl2-%s(%d " KELVO_PTR " " KELVO_PTR ") %d", step, node, var,
                          block_address, code);
  };

  if (code == 0) {
    claim.conn = static_cast<connection*>(platform::heap_alloc_zeroed(sizeof(connection)));
    if (claim.conn == nullptr) step_failure("pt_HeapAlloc_Err", -8);
  }
  if (code == 0) {
    connection* c = claim.conn;
    block->current = c;
    c->node = static_cast<uint8_t>(node);
    c->shared_slot = shared_node_slot(static_cast<uint32_t>(node));
    // Errors raised by the open steps land here, and so does any other exception (-1).
    call_context open_point;
    open_point.conn = c;
    c->return_point = &open_point;
    try {
      const uint8_t n = c->node;
      if (int16_t rc = handle_open_steps().init_cnc(); rc != 0) {
        step_failure("init_cnc_Err", rc);
      } else {
        handle_open_steps().cache_path_config(n);
        handle_open_steps().cache_table_records(n);
        handle_open_steps().build_hs_param_cache(n);
        if (int16_t pmc = handle_open_steps().init_pmc_window(); pmc != 0) {
          step_failure("init_pmc_window_Err", pmc);
        } else if (handle_open_steps().upload_init(c) != 0) {
          step_failure("upload_init_Err", -8);
        } else {
          handle_open_steps().build_param_location_cache(n);
        }
      }
    } catch (const raised_error& raised) {
      step_failure("setjmp_Err", raised.code);
    } catch (...) {
      step_failure("setjmp_Err", -1);
    }
    c->return_point = nullptr;
  }

  if (code == 0) {
    entry.conn.store(claim.conn);
    claim.keep();
    *variable = static_cast<uint16_t>(index + 1);
    return 0;
  }
  // Failure steps: the entry is free again and the object released.
  claim.release();
  log_call_line(failure);
  if (trace_level() >= 4)
    log_call_line(format_line("cnc_allclibhndl2(%d " KELVO_PTR ")(Out)", node, var));
  return code;
}

int16_t free_handle(uint16_t handle) {
  if (check_handle(handle) != 0) return -8;
  handle_entry& entry = handle_table()[handle - 1];
  connection* c = entry.conn.load();
  const unsigned h = handle;
  if (trace_level() >= 3) log_call_line(format_line("cnc_freelibhndl(%u)", h));

  // The return point of this call while the link and the transfers are checked; none again on
  // every way out of that part.
  struct point_scope {
    call_context point;
    connection* c;
    explicit point_scope(connection* conn) : c(conn) {
      point.conn = c;
      c->return_point = &point;
    }
    ~point_scope() { c->return_point = nullptr; }
  };
  bool traced_out = true;
  {
    point_scope scope(c);
    try {
      if (int16_t link = frame_link_check(); link != 0) {
        log_call_line(format_line("cnc_freelibhndl(%u) %d", h, link));
      } else if (c->upload_active != 0 || c->download_active != 0 || c->dnc_active != 0 ||
                 c->reserved_channel != 0 || transfer_open(*c)) {
        log_call_line(format_line("cnc_freelibhndl(%u) %d", h, 1));
        if (trace_level() >= 4) log_call_line(format_line("cnc_freelibhndl(%u)(Out)", h));
        return 1;
      }
    } catch (const raised_error&) {
      traced_out = false;  // a raised code frees the handle untraced
    }
  }

  if (thread_block* block = slot_thread_block(); block != nullptr && block->current == c)
    block->current = nullptr;
  release_handle_entry(entry);
  if (traced_out && trace_level() >= 4) log_call_line(format_line("cnc_freelibhndl(%u)(Out)", h));
  return 0;
}

}  // namespace
}  // namespace kelvo::core

// No exception leaves the open or the free: one that escapes their own steps (the open's steps
// end in its return point) answers -1 with the error line, the claim of the open given back.
namespace kelvo::core {
namespace {

int16_t open_handle_safely(int32_t node, uint16_t* handle) noexcept {
  try {
    return open_handle(node, handle);
  } catch (...) {
    call_line line;  // no allocation here
    line.add("cnc_allclibhndl2-setjmp_Err(%d " KELVO_PTR " " KELVO_PTR ") %d", node,
             reinterpret_cast<uintptr_t>(handle), reinterpret_cast<uintptr_t>(slot_thread_block()),
             -1);
    log_call_line(line.view());
    return -1;
  }
}

int16_t free_handle_safely(uint16_t handle) noexcept {
  try {
    return free_handle(handle);
  } catch (...) {
    call_line line;
    line.add("cnc_freelibhndl(%u) %d", static_cast<unsigned>(handle), -1);
    log_call_line(line.view());
    return -1;
  }
}

}  // namespace
}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_handle_open KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
