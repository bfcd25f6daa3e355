// The frame every PMC worker runs in, and the services the PMC calls share: the PMC path switch,
// the PMC detail words, the keep-memory range check and the area information.
//
//   int16_t read_something(uint16_t handle, record* out) {
//     return pmc::pmc_worker(handle, [&] { return body(out); });
//   }
//
// The PMC of paths 1 to 4 lives in path 1's window; each loader path (5 on) has its own. A
// worker on path 2, 3 or 4 therefore makes path 1's window, PMC window offset and PMC map
// current for its body, and puts back what it found on every way out (a raised link error too).
// Everything works on the calling thread's current connection.
#pragma once

#include <cstdint>
#include <optional>

#include "core/frame.h"
#include "core/paths.h"
#include "core/pmc_window.h"
#include "kelvo32.h"

namespace kelvo::pmc {

// The PMC path switch as a scope guard. On paths 2 to 4 it makes path 1's window, path tables,
// PMC window offset and PMC map current, and puts back the state it found when it ends. On paths
// 1 and 5 to 8, and inside another switch already in force, it does nothing: an operation nested
// in a switched worker leaves that worker on path 1's window.
class pmc_path_switch {
 public:
  pmc_path_switch();
  ~pmc_path_switch();
  pmc_path_switch(const pmc_path_switch&) = delete;
  pmc_path_switch& operator=(const pmc_path_switch&) = delete;
  bool switched() const { return restore_.has_value(); }

 private:
  core::connection* c_ = nullptr;
  std::optional<core::path_state_guard> restore_;
};

// The body on the PMC of the current path: the path switch, 1 when the PMC is not there, else
// the body's result. For operations that any worker may call.
template <class Body>
int16_t on_pmc_path(Body&& body) {
  pmc_path_switch path;
  if (core::check_pmc_present() != 0) return 1;
  return static_cast<int16_t>(body());
}

// The PMC worker frame: the handle and link check, the body on the current path's PMC, and the
// exit link check, whose code replaces the body's result.
template <class Body>
int16_t pmc_worker(uint16_t handle, Body&& body) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  const int16_t result = on_pmc_path(body);
  return core::check_link_after(result);
}

// ----- the PMC detail words (what pmc_getdtailerr gives) -----

void set_pmc_detail(uint16_t number, uint16_t data);
void clear_pmc_detail();
kv_pmc_detail_error pmc_detail();

// ----- keep memory -----

// Where a run of keep memory lies.
struct keep_memory_run {
  uint16_t space;
  uint32_t address;  // of byte `start`
};

// The range check of the keep-memory calls on the current map: 6 without keep memory; 3 when
// start is not inside it (or its address would pass the end of the address range); 2 for a
// length of 0 or a run reaching beyond its end. Sums are taken in 64 bits, so no length wraps
// past the check. 0 and the run's place otherwise.
int16_t check_keep_memory_range(uint32_t start, uint32_t length, keep_memory_run& run);

// ----- area information -----

// The areas of address type `type` (0 to 12), or of all types in turn for -1, from the current
// path's PMC map into `info`: 0; 4 for another type, nothing written; 1 when the PMC is not
// there. Carries its own path switch.
int16_t read_pmc_area_info(int16_t type, kv_pmc_area_info* info);

}  // namespace kelvo::pmc
