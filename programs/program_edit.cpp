// Program delete, rename and selection: one request each, built byte by byte into the current
// request slot and sent under the request lock of the current path.
#include "programs/program_edit.h"

#include <array>
#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::programs {
namespace {

constexpr uint16_t delete_all_request = 11;
constexpr uint16_t delete_request = 12;
constexpr uint16_t delete_range_request = 347;
constexpr uint16_t rename_request = 234;
constexpr uint16_t select_request = 10;
constexpr uint16_t rewind_request = 612;

constexpr uint8_t cannot_select = 0x10;  // table 139 byte 0: no program can be selected now
constexpr int32_t highest_4digit = 32767;
constexpr int32_t highest_u16 = 0xffff;

// One request record, little-endian, at most 20 bytes.
class record {
 public:
  record& u8(uint8_t v) {
    if (size_ < bytes_.size()) bytes_[size_++] = v;
    return *this;
  }
  record& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  record& u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
  }
  // Into the slot's buffer, with the slot's length word; -2 when the buffers cannot hold it.
  int16_t put(uint32_t slot) const {
    if (core::request_room(0) < size_) return -2;
    core::write_window_bytes(core::slot_buffer(slot), size_, bytes_.data());
    core::write_window_word(slot, size_);
    return 0;
  }

 private:
  std::array<uint8_t, 20> bytes_{};
  uint16_t size_ = 0;
};

uint16_t current_path() { return core::current_connection()->current_path; }

// {code, path, data length, 0, 0}: the 10 bytes the longer forms begin with.
record header(uint16_t code, uint16_t data_length) {
  record r;
  r.u16(code).u16(current_path()).u16(data_length).u16(0).u16(0);
  return r;
}

// The one request of `code` built by `make`, sent by run_requests (25 answered as -1) or by
// send_requests (every status unchanged). The caller holds the request lock.
template <class Make>
int16_t run_one(uint16_t code, Make make, bool pass_status) {
  auto build = [&](uint16_t c, uint32_t slot, int32_t& item) {
    const int16_t r = make(c).put(slot);
    ++item;
    return r;
  };
  return pass_status ? core::send_requests(code, 0, 0, build)
                     : core::run_requests(code, 0, 0, build);
}

// Under the request lock (`busy` when this thread holds it already).
template <class Send>
int16_t locked(int16_t busy, Send send) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return busy;
  return send();
}

int16_t option_and_link() {
  if (const int16_t r = core::check_option_flag(); r != 0) return r;
  return core::check_link_entry();
}

// Request 12 with the number as a u16 (the 4-digit form) or a u32.
int16_t send_delete(uint32_t number, bool wide) {
  const int16_t status = locked(-6, [&] {
    return run_one(
        delete_request,
        [&](uint16_t c) {
          record r = header(c, wide ? 4 : 2);
          return wide ? r.u32(number) : r.u16(static_cast<uint16_t>(number));
        },
        false);
  });
  return core::check_link_exit(status);
}

int16_t delete_all() {
  if (const int16_t r = option_and_link(); r != 0) return r;
  const int16_t status = locked(-6, [] {
    return run_one(
        delete_all_request,
        [](uint16_t c) {
          record r;
          return r.u16(c).u16(current_path()).u16(0);
        },
        false);
  });
  return core::check_link_exit(status);
}

int16_t delete_4digit(uint16_t handle, uint16_t number) {
  if (const int16_t r = option_and_link(); r != 0) return r;
  if (const int16_t r = core::refuse_o8_mode(handle); r != 0) return r;
  return send_delete(number, false);
}

int16_t delete_range(uint16_t handle, int32_t first, int32_t last) {
  if (const int16_t r = core::check_call_entry(handle); r != 0) return r;
  if (first < 0 || last < 0) return 3;
  const int16_t status = locked(-6, [&] {
    return run_one(
        delete_range_request,
        [&](uint16_t c) {
          record r = header(c, 8);
          return r.u16(0).u32(static_cast<uint32_t>(first)).u32(static_cast<uint32_t>(last));
        },
        true);
  });
  return status == 0 ? core::check_link_exit(0) : status;
}

int16_t rewind() {
  if (const int16_t r = core::check_option_flag(); r != 0) return r;
  return core::send_command(rewind_request, 0, 0, 0, false, false);
}

// The export rows that record a program number in the last-call record.
int16_t framed_delete(const char* call, uint16_t handle, uint16_t number) {
  return core::frame(
      core::call_name(call, number), handle, [&] { return delete_4digit(handle, number); }, number);
}
int16_t framed_delete_o8(const char* call, uint16_t handle, int32_t number) {
  return core::frame(
      core::call_name(call, number), handle, [&] { return delete_program(handle, number); },
      number);
}
int16_t framed_delete_range(const char* call, uint16_t handle, int32_t first, int32_t last) {
  return core::frame(
      core::call_name(call, first), handle, [&] { return delete_range(handle, first, last); },
      first, last);
}
int16_t framed_rename(const char* call, uint16_t handle, int32_t old_number, int32_t new_number) {
  return core::frame(
      core::call_name(call, old_number), handle,
      [&] { return rename_program(handle, old_number, new_number); }, old_number, new_number);
}

}  // namespace

int16_t delete_program(uint16_t handle, int32_t number) {
  (void)handle;  // the frame or the caller's entry checks have checked it
  if (const int16_t r = option_and_link(); r != 0) return r;
  const bool wide = core::o8_mode() != 0;
  if (!wide && (number < 0 || number > highest_u16)) return 5;
  return send_delete(static_cast<uint32_t>(number), wide);
}

int16_t rename_program(uint16_t handle, int32_t old_number, int32_t new_number) {
  if (const int16_t r = core::check_call_entry(handle); r != 0) return r;
  const int16_t status = locked(-1, [&] {
    uint32_t remaining = 1;
    auto build = [&](uint16_t c, uint32_t slot, uint32_t& left) {
      record r = header(c, 8);
      r.u16(0).u32(static_cast<uint32_t>(old_number)).u32(static_cast<uint32_t>(new_number));
      --left;
      return r.put(slot);
    };
    // A refusal carries its reason as one detail word; one without it answers 2.
    auto answer = [](int16_t s, uint32_t buffer, uint16_t length) -> int16_t {
      if (s == 0) return 0;
      const bool has_word =
          length >= sizeof(core::response_header) + 2 && core::read_window_word(buffer + 4) == 2;
      core::set_detail_number(has_word ? core::read_window_word(buffer + 6) : 0);
      return has_word ? s : int16_t{2};
    };
    return core::send_requests_counted(rename_request, remaining, build, answer);
  });
  return core::check_link_exit(status);
}

int16_t select_main_program(uint16_t handle, int32_t number) {
  const bool wide = core::o8_mode() != 0;
  if (number < 0 || (!wide && number > highest_4digit)) return 5;
  if ((core::read_table139_byte(0) & cannot_select) != 0) return -1;
  if (const int16_t r = core::check_call_entry(handle); r != 0) return r;
  const uint32_t n = static_cast<uint32_t>(number);
  const int16_t status = locked(-6, [&] {
    // Forms 1 and 2: a 5-byte selector {kind, 0, u32 number, 0}; form 3: the number alone.
    int16_t s = 0;
    for (const uint8_t kind : {uint8_t{2}, uint8_t{1}}) {
      s = run_one(
          select_request,
          [&](uint16_t c) {
            record r = header(c, 5);
            return r.u8(kind).u8(0).u32(n).u8(0);
          },
          false);
      if (s == 0) return s;
    }
    return run_one(
        select_request,
        [&](uint16_t c) {
          record r = header(c, wide ? 4 : 2);
          return wide ? r.u32(n) : r.u16(static_cast<uint16_t>(n));
        },
        false);
  });
  return core::check_link_exit(status);
}

}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_program_edit KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
