// The CNC's clock and the commands that make it act: cnc_gettimer, cnc_settimer, cnc_start,
// cnc_reset, cnc_reset2, cnc_seqsrch and cnc_rstrseqsrch.
#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/paths.h"
#include "core/pmc_window.h"
#include "core/rings.h"
#include "platform/platform.h"
#include "state/common.h"
#include "state/identity.h"
#include "state/program_state.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_timer) == 10);

using core::table_directory_entry;

constexpr uint16_t clock_table = 299;
constexpr uint16_t reset_table = 405;
constexpr uint16_t system_area_table = 169;
constexpr uint32_t path_selection_word = 0x409;
constexpr uint16_t set_clock_request = 139;
constexpr uint16_t sequence_search_request = 611;
constexpr uint16_t restart_search_request = 613;
constexpr uint16_t start_command = 652;
constexpr uint16_t reset_command = 653;
constexpr uint32_t set_clock_pause_ms = 64;
constexpr uint16_t clock_path = 5;  // the path whose clock requests go through path 1's ring

// The clock table: 0, or -7 when the CNC lacks it.
int16_t clock_entry(table_directory_entry& e) {
  return core::get_table_entry(clock_table, e) != 0 || e.size == 0 ? KV_VERSION : 0;
}

int16_t read_timer(kv_timer* t) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  table_directory_entry e{};
  if (const int16_t rc = clock_entry(e); rc != 0) return rc;
  if (static_cast<uint16_t>(t->type) > 1) return KV_NUMBER;
  const uint32_t v = table_long(e, 4u * static_cast<uint32_t>(t->type));
  // A value whose first part does not fit its 16 bits is no date or time.
  if (v / 10000 > 0xffff) return KV_DATA;
  t->first = static_cast<uint16_t>(v / 10000);
  t->second = static_cast<uint16_t>((v % 10000) / 100);
  t->third = static_cast<uint16_t>(v % 100);
  return core::check_link_exit(0);
}

// While a request of path 5 goes through path 1's window: the window offset and the ring
// descriptors of path 5 come back when the scope ends, whichever way it ends (they are copies,
// so that nothing is read from the CNC on the way out).
class path1_window {
 public:
  path1_window() : c_(core::current_connection()) {}
  ~path1_window() {
    if (!active_) return;
    c_->path_offset = saved_offset_;
    std::memcpy(c_->ring_descriptors, saved_rings_, sizeof saved_rings_);
  }
  path1_window(const path1_window&) = delete;
  path1_window& operator=(const path1_window&) = delete;

  void enter() {
    saved_offset_ = c_->path_offset;
    std::memcpy(saved_rings_, c_->ring_descriptors, sizeof saved_rings_);
    active_ = true;
    core::set_path_offset(1);
    core::load_ring_descriptors();
  }

 private:
  core::connection* c_;
  bool active_ = false;
  uint32_t saved_offset_ = 0;
  core::ring_descriptor saved_rings_[core::ring_count];
};

int16_t set_timer(const kv_timer* t) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  path1_window window;
  if (core::current_path() == clock_path) window.enter();
  table_directory_entry e{};
  if (const int16_t rc = clock_entry(e); rc != 0) return rc;
  if (core::take_lock(core::request_channel) != 0) return KV_LOCK_HELD;
  int16_t result;
  {
    core::code_lock held(core::request_channel);
    const uint16_t values[3] = {t->first, t->second, t->third};
    auto build = [&](uint16_t code, uint32_t slot, int32_t& item) {
      core::fill_request_wide(slot, code, static_cast<uint16_t>(t->type), 0, 0, values,
                              sizeof values);
      ++item;
      return int16_t{0};
    };
    result = core::run_requests(set_clock_request, 0, 0, build);
  }
  if (result == -1) {
    result = KV_REJECTED;
  } else if (result == 1) {
    result = KV_VERSION;
  } else {
    platform::sleep_ms(set_clock_pause_ms);
  }
  return core::check_link_exit(result);
}

int16_t send_one_command(uint16_t handle, uint16_t code) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(core::send_command(code, 0, 0, 0, true, false));
}

// The paths a reset is raised for: bits 0 to 3 paths 1 to 4, bits 4 to 7 loader paths.
uint16_t reset_mask() {
  const core::param_location& p8100 = core::param_locations_of_path(1).loc_8100;
  const bool chosen = (p8100.space != 0 || p8100.address != 0) &&
                      (core::read_space_byte(p8100.space, p8100.address) & 1) != 0;
  if (!chosen) {
    static constexpr uint16_t main_masks[6] = {0, 1, 3, 7, 15, 0};
    static constexpr uint16_t loader_masks[6] = {0, 16, 48, 112, 240, 0};
    return main_masks[std::min<uint16_t>(core::get_path_count(), 5)] |
           loader_masks[std::min<uint16_t>(core::get_loader_path_count(), 5)];
  }
  table_directory_entry area{};
  core::get_table_entry(system_area_table, area);
  const uint16_t w = table_word(area, path_selection_word);
  if (((w >> 8) & 3) == 2) return 0x10;
  switch (w & 0x33) {
    case 0x02:
      return 2;
    case 0x11:
    case 0x12:
      return 4;
    default:
      return 1;
  }
}

int16_t reset_paths() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  table_directory_entry e{};
  if (core::get_table_entry(reset_table, e) != 0 || e.size == 0) return KV_NOT_NOW;
  const uint16_t mask = reset_mask();
  const core::path_lock held(1, core::reset_lock);
  if (!held.held()) return KV_LOCK_HELD;
  const uint16_t request = table_word(e, 0);
  const uint16_t acknowledge = table_word(e, 2);
  // Toggle the masked paths with no reset pending; a pending one stays as it is.
  const auto raised = static_cast<uint16_t>(request ^ (mask & ~(request ^ acknowledge)));
  core::write_space_word(e.space, e.address, raised);
  return 0;
}

int16_t run_one_request(uint16_t code, uint16_t argument1, uint16_t argument2, const void* data,
                        uint32_t n, bool detail) {
  if (core::take_lock(core::request_channel) != 0) return KV_LOCK_HELD;
  core::code_lock held(core::request_channel);
  auto build = [&](uint16_t c, uint32_t slot, int32_t& item) {
    core::fill_request_12(slot, c, argument1, argument2, 0, data, n);
    ++item;
    return int16_t{0};
  };
  const int32_t item = argument1;
  return detail ? core::run_requests_detail(code, item, item, build)
                : core::run_requests(code, item, item, build);
}

}  // namespace

int16_t search_sequence_number(int32_t number) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (read_status_byte4() == 1) return KV_REJECTED;
  const uint8_t state = read_status_byte1();
  if (state != 0 && state != 1) {
    if (read_status_byte0() != 1) return KV_REJECTED;
    uint8_t g42 = 0;
    if (core::read_pmc_byte('G', 42, g42) != 0) g42 = 0;
    return (g42 & 0x80) != 0 ? KV_MODE : KV_REJECTED;
  }
  return core::check_link_exit(
      run_one_request(sequence_search_request, 0, 0, &number, sizeof number, false));
}

namespace {

int16_t restart_sequence_search(int32_t first, int32_t second, int16_t kind, int16_t mode) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (static_cast<uint16_t>(kind) > 1) return KV_NUMBER;
  if (static_cast<uint16_t>(mode) > 1) return KV_ATTRIBUTE;
  const int32_t numbers[2] = {first, second};
  return core::check_link_exit(run_one_request(restart_search_request, static_cast<uint16_t>(kind),
                                               static_cast<uint16_t>(mode), numbers, sizeof numbers,
                                               true));
}

}  // namespace
}  // namespace kelvo::state

namespace st = kelvo::state;
using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_timers KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
