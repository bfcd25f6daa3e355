// The CNC-file requests and the data server's mode: ds_rdncfile and ds_rdncfile2 ask the CNC to
// read a file of the data server's disk into its program memory, ds_wrncfile to write a program
// of its memory onto the disk; ds_rdmode reads the mode byte, ds_wrmode asks for another mode.
//
// A file request holds lock 10 of path 1 from before its request until the transfer's result has
// been taken from the status block (the CNC carries the transfer out itself, so the call covers
// all of it). A result of 5 is refined after the lock is given back: for a read by name the name
// is checked on transfer channel 1 (under lock 9 of path 1 and the ownership, since the check
// writes into the channel a host-file transfer may be using), and a failed check gives 3; for a
// write, a program of that number in memory gives 3.
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/data_server.h"
#include "programs/updn_status.h"

namespace kelvo::programs {
namespace {

// Request codes.
constexpr uint16_t read_file_request = 670, read_program_request = 621, write_file_request = 671,
                   mode_request = 672;
constexpr uint16_t name_room = 64;  // data bytes of a read request: the name and its NUL

// The mode byte's bits 1 to 3 and the modes they give.
constexpr uint8_t mode_bits = 0x0e;
constexpr uint8_t mode_values[] = {0x0a, 0x06, 0x02};  // modes 0, 1, 2

// A request of up to 64 data bytes, as the request ring carries it.
struct request_record {
  core::request_header head;
  uint8_t data[name_room];
};

request_record make_request(uint16_t code, uint16_t argument2, const void* data, uint16_t n) {
  request_record r{};
  r.head = {code, core::current_connection()->current_path, n, 0, argument2, 0};
  if (n != 0) std::memcpy(r.data, data, n);
  return r;
}

int16_t post(const request_record& r) {
  int16_t status = 0;
  return core::post_raw_request(&r, static_cast<uint32_t>(sizeof r.head) + r.head.length, &status);
}

// Lock 10 of path 1 for one scope, given back however the scope ends.
class updn_lock {
 public:
  updn_lock() : held_(take_ds_updn_mutex() == 0) {}
  ~updn_lock() {
    if (held_) give_ds_updn_mutex();
  }
  updn_lock(const updn_lock&) = delete;
  updn_lock& operator=(const updn_lock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// Posts the request under lock 10 of path 1 and takes the transfer's result: the CNC's nonzero
// answer, or the status block's result (13 when the transfer does not end within the CNC
// time-out). 3 without a request when `named` is false (a name of the wrong form).
int16_t run_file_request(ds_tables& t, const request_record& r, bool named = true) {
  updn_lock lock;
  if (!lock.held()) return 13;
  if (!named) return 3;
  if (const int16_t rc = post(r); rc != 0) return rc;
  return wait_updn_status(t, true);
}

// Whether the data server has a file of that name: the name check of transfer channel 1, made
// with lock 9 of path 1 and the ownership (a check that cannot have them fails).
bool disk_has_file(const char* name) {
  ds_session session;
  if (session.open(true) != 0) return false;
  ds_tables& t = session.tables();
  if (read_transfer_command(t) != 0) return false;  // a transfer of channel 1 is in progress
  store_cnc_text(static_cast<int32_t>(ds_channel::name_size), t.block.space,
                 t.block.address + ds_channel::name, name);
  write_transfer_command(t, ds_transfer_check_name);
  const int16_t rc = wait_transfer_result(t, true);
  write_transfer_command(t, 0);
  return rc == 0;
}

int16_t read_cnc_file(int16_t file_number, const char* name) {
  ds_tables t{};
  if (const int16_t rc = check_data_server(t); rc != 0) return core::check_link_after(rc);
  // By number the data carry no name: 64 zero bytes. A name keeps at most 63 characters and a
  // NUL.
  uint8_t data[name_room] = {};
  const bool by_name = file_number == 0 && name != nullptr;
  if (by_name) std::strncpy(reinterpret_cast<char*>(data), name, name_room - 1);
  int16_t rc = run_file_request(
      t, make_request(read_file_request, static_cast<uint16_t>(file_number), data, name_room));
  if (rc == 5 && by_name && !disk_has_file(name)) rc = 3;
  return core::check_link_after(rc);
}

int16_t read_cnc_program(const char* name) {
  ds_tables t{};
  if (const int16_t rc = check_data_server(t); rc != 0) return core::check_link_after(rc);
  uint32_t number = 0;
  const bool named = parse_o_program_name(name, number);
  return core::check_link_after(
      run_file_request(t, make_request(read_program_request, 0, &number, sizeof number), named));
}

int16_t write_cnc_file(int16_t argument, int32_t number) {
  ds_tables t{};
  if (const int16_t rc = check_data_server(t); rc != 0) return core::check_link_after(rc);
  int16_t rc = run_file_request(
      t, make_request(write_file_request, static_cast<uint16_t>(argument), &number, sizeof number));
  if (rc == 5) {
    // The CNC refused; a program of that number in memory gives 3.
    char head[10];
    int32_t length = 9;
    if (core::read_program_text(static_cast<uint32_t>(number), 0, head, length, '%') == 0) rc = 3;
  }
  return core::check_link_after(rc);
}

int16_t read_mode(int16_t* mode) {
  ds_tables t{};
  if (const int16_t rc = check_data_server(t); rc != 0) return core::check_link_after(rc);
  const uint8_t bits = core::fetch_space_byte(t.mode.space, t.mode.address) & mode_bits;
  int16_t m = -1;
  for (int16_t i = 0; i < 3; ++i)
    if (bits == mode_values[i]) m = i;
  *mode = m;
  return core::check_link_after(m < 0 ? -6 : 0);
}

int16_t write_mode(int16_t mode) {
  ds_tables t{};
  if (const int16_t rc = check_data_server(t); rc != 0) return core::check_link_after(rc);
  if (mode < 0 || mode > 2) return core::check_link_after(5);
  const auto m = static_cast<uint16_t>(mode);
  return core::check_link_after(post(make_request(mode_request, 0, &m, sizeof m)));
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_ds_cnc_files KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
