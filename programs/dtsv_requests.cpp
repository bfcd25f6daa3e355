// The cnc_dtsv* requests the CNC carries out itself: a program between program memory and the
// data server's disk (cnc_dtsvdownload, cnc_dtsvupload), the DNC program taken from the disk
// (cnc_dtsvsetdncpg, read back with cnc_dtsvgetdncpg), the end of a transfer taken from the
// status block (cnc_dtsvupdnstat) or forced (cnc_dtsvcnclupdn), and the mode
// (cnc_dtsvgetmode, cnc_dtsvsetmode).
//
// A download or upload is refused with -1 while the status block shows a transfer running or a
// result not yet taken, so every result is taken before the next transfer starts. The status
// block is read in path 1's window whatever the current path (programs/updn_status.h), under
// lock 10 of the current path for the calls that take a result.
#include <cstdint>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/data_server_block.h"
#include "programs/dtsv.h"
#include "programs/updn_status.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

// Request codes.
constexpr uint16_t download_request = 621, upload_request = 622, dnc_program_request = 623,
                   cancel_request = 637, mode_request = 638;
constexpr uint16_t dnc_program_table = 244;
constexpr uint32_t dnc_program_bytes = 5, dnc_program_bytes_o8 = 8;
constexpr uint8_t mode_bit = 0x04;  // of the mode byte (table 239): mode 1

// The worker's frame: the option bit, the link at entry and exit.
template <class Op>
int16_t dtsv_call(Op&& op) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  return core::check_link_exit(op());
}

// Lock 10 of the current path for one scope; not held when this thread held it already (the
// extra take is given back) or it could not be taken.
class updn_lock {
 public:
  updn_lock() {
    const int count = core::take_current_path_lock(core::data_server_files_lock);
    if (count > 1) core::give_current_path_lock(core::data_server_files_lock);
    held_ = count == 1;
  }
  ~updn_lock() {
    if (held_) core::give_current_path_lock(core::data_server_files_lock);
  }
  updn_lock(const updn_lock&) = delete;
  updn_lock& operator=(const updn_lock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

int16_t transfer_request(uint16_t code, const char* name, bool refuse_while_pending) {
  return dtsv_call([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    if (refuse_while_pending) {
      const updn_status_place place = dtsv_status_place();
      if (!place.present()) return 6;
      if (updn_busy(place) || updn_done(place)) return -1;
    }
    uint32_t number = 0;
    if (!parse_o_program_name(name, number)) return 3;
    return core::send_long_value(code, false, number);
  });
}

int16_t read_dnc_program(char* name) {
  return dtsv_call([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    core::table_directory_entry e{};
    if (const int16_t rc = core::check_table_entry(dnc_program_table, e); rc != 0) return rc;
    const uint32_t n = core::o8_mode() != 0 ? dnc_program_bytes_o8 : dnc_program_bytes;
    for (uint32_t i = 0; i < n; ++i)
      name[i] = static_cast<char>(core::fetch_space_byte(e.space, e.address + i));
    name[n] = '\0';
    return 0;
  });
}

int16_t read_transfer_status() {
  return dtsv_call([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    updn_lock lock;
    if (!lock.held()) return -6;
    const updn_status_place place = dtsv_status_place();
    if (!place.present()) return 6;
    if (updn_busy(place)) return -1;
    return take_updn_result(place);
  });
}

// Request 637 under the request lock: its answer, -6 when this thread holds the lock.
int16_t send_cancel() {
  if (core::take_lock(core::request_channel) != 0) return -6;
  core::code_lock held(core::request_channel);
  uint32_t slot = 0;
  if (core::current_request_slot(slot) != 0) return -3;
  core::fill_request_12(slot, cancel_request, 0, 0, 0, nullptr, 0);
  return core::post_and_wait(cancel_request, false);
}

int16_t cancel_transfer() {
  return dtsv_call([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    updn_lock lock;
    if (!lock.held()) return -6;
    const updn_status_place place = dtsv_status_place();
    if (!place.present()) return 6;
    if (!updn_busy(place)) return take_updn_result(place);  // 1 when no result waits
    const int16_t answer = send_cancel();
    if (answer == -6) return -6;
    if (answer == 1) return -7;  // the CNC has no transfer to cancel
    // The end of the cancelled transfer; a CNC that never shows it answers 13, the block left.
    progress_bound bound;
    while (!updn_done(place)) {
      if (!bound.pause()) return 13;
    }
    const int16_t result = take_updn_result(place);
    return result == -2 ? int16_t{0} : result;  // stopped as asked
  });
}

int16_t read_mode(int16_t* mode) {
  return dtsv_call([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    if (dtsv_board_number(t) != 0) return 1;
    core::table_directory_entry e{};
    if (const int16_t rc = core::check_table_entry(ds_mode_table, e); rc != 0) return rc;
    *mode = (core::fetch_space_byte(e.space, e.address) & mode_bit) != 0 ? 1 : 0;
    return 0;
  });
}

int16_t write_mode(int16_t mode) {
  return dtsv_call([&]() -> int16_t {
    // No gate here: without a system area the data server is the CNC's own.
    dtsv_tables t{};
    t.system_area = core::table_entry(ds_system_table);
    if (t.system_area.size != 0 && t.system_area.address != 0 && dtsv_board_number(t) != 0)
      return 1;
    if (core::take_lock(core::request_channel) != 0) return -6;
    core::code_lock held(core::request_channel);
    uint32_t slot = 0;
    if (core::current_request_slot(slot) != 0) return -3;
    core::fill_request_12(slot, mode_request, 0, 0, 0, &mode, sizeof mode);
    return core::post_and_wait(mode_request, true);
  });
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_dtsv_requests KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
