// The detail codes of a handle: the two detail words the last failing worker left, and the
// explanation of a busy answer of the transfer-starting and program-management calls.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/pmc_window.h"
#include "kelvo32.h"

namespace kelvo::core {
namespace {

static_assert(sizeof(kv_detail_error) == 4);

// The calls whose busy answer the second detail call explains.
enum class explained : uint8_t {
  dwnstart,
  vrfstart,
  dncstart,
  upstart,
  upstarto8,
  search,
  searcho8,
  delall,
  del,
  deleteo8,
  wrmdiprog,
  renameprog,
};

struct explained_name {
  std::string_view name;
  explained call;
};
constexpr explained_name explained_calls[] = {
    {"cnc_dwnstart", explained::dwnstart},   {"cnc_vrfstart", explained::vrfstart},
    {"cnc_dncstart", explained::dncstart},   {"cnc_upstart", explained::upstart},
    {"cnc_upstarto8", explained::upstarto8}, {"cnc_search", explained::search},
    {"cnc_searcho8", explained::searcho8},   {"cnc_delall", explained::delall},
    {"cnc_delete", explained::del},          {"cnc_deleteo8", explained::deleteo8},
    {"cnc_wrmdiprog", explained::wrmdiprog}, {"cnc_renameprog", explained::renameprog},
};

// The explained call the last-call record names: true and the call, or false.
bool explained_call(const connection& c, explained& call) {
  const char* name = c.last_call.name;
  const std::string_view last(name, strnlen(name, sizeof c.last_call.name));
  for (const explained_name& e : explained_calls) {
    if (e.name == last) {
      call = e.call;
      return true;
    }
  }
  return false;
}

template <class... Calls>
bool is_one_of(explained call, Calls... calls) {
  return ((call == calls) || ...);
}

constexpr uint16_t run_state_table = 28;
constexpr uint16_t alarm_table = 11;
constexpr uint16_t main_program_table = 13;
constexpr uint16_t program_digits_param = 9964;  // bit 6: 8-digit program numbers
constexpr uint16_t pmc_f_type = 1;
constexpr uint16_t edit_signal_offset = 53;  // F(B + 53)

// The byte at the start of a directory table; 0 when the table is absent.
uint8_t table_byte(uint16_t table) {
  table_directory_entry e;
  if (get_table_entry(table, e) != 0 || e.size == 0 || e.address == 0) return 0;
  return read_space_byte(e.space, e.address);
}

// One PMC F signal byte of the current path, read as an exported range read reads it; -1 when
// it cannot be read.
int16_t read_f_signal(uint16_t handle, uint16_t number) {
  struct {
    pmc_range_header head;
    uint8_t value;
  } record{};
  static_assert(sizeof(pmc_range_header) + 1 == 9);
  if (read_pmc_range(handle, pmc_f_type, 0, number, number, 9, &record) != 0) return -1;
  return record.value;
}

// The CNC and PMC signals the classification looks at, each read once when first needed.
class signals {
 public:
  explicit signals(uint16_t handle) : handle_(handle) {
    const connection* c = current_connection();
    const uint16_t path = c->current_path == first_loader_path ? 1 : c->current_path;
    base_ = static_cast<uint16_t>(1000u * static_cast<uint16_t>(path - 1));
  }

  uint8_t run_state() {
    if (run_state_ < 0) run_state_ = table_byte(run_state_table);
    return static_cast<uint8_t>(run_state_);
  }
  uint8_t alarm() {
    if (alarm_ < 0) alarm_ = table_byte(alarm_table);
    return static_cast<uint8_t>(alarm_);
  }
  // Bit 7 of F(B), read up to three times with a 1 ms sleep after each read that fails or shows
  // the bit clear.
  bool program_busy() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const int16_t f = read_f_signal(handle_, base_);
      if (f >= 0 && (f & 0x80) != 0) return true;
      sleep_1ms();
    }
    return false;
  }
  // F(B + 53), or -1 when it cannot be read.
  int16_t edit_signal() {
    if (edit_ == not_read)
      edit_ = read_f_signal(handle_, static_cast<uint16_t>(base_ + edit_signal_offset));
    return edit_;
  }
  // 0 and the main program number, or -1 when parameter 9964 cannot be read.
  int16_t main_program(int32_t& number) {
    uint8_t digits = 0;
    if (read_param_byte_axis(program_digits_param, 0, digits) != 0) return -1;
    table_directory_entry e;
    if (get_table_entry(main_program_table, e) != 0 || e.size == 0 || e.address == 0) return -1;
    if ((digits & 0x40) != 0)
      number = static_cast<int32_t>(read_space_long(e.space, e.address));
    else
      number = static_cast<int16_t>(read_space_word(e.space, e.address));
    return 0;
  }

 private:
  static constexpr int16_t not_read = -2;
  uint16_t handle_;
  uint16_t base_;
  int16_t run_state_ = -1;
  int16_t alarm_ = -1;
  int16_t edit_ = not_read;
};

// The class of a busy answer of `call`, by the first condition that holds.
int16_t classify(uint16_t handle, const connection& c, explained call) {
  using enum explained;
  signals s(handle);

  // 1: a transfer of that kind is already open on the handle.
  if ((is_one_of(call, dwnstart, vrfstart) && c.download_active != 0) ||
      (call == dncstart && c.dnc_active != 0) ||
      (is_one_of(call, upstart, upstarto8) && c.upload_active != 0))
    return 1;

  // 5: the CNC's program memory is busy.
  const bool busy_applies =
      is_one_of(call, delall, del, deleteo8, renameprog) ||
      (is_one_of(call, search, searcho8) && (s.run_state() == 1 || s.run_state() == 3));
  if (busy_applies && s.program_busy()) return 5;

  // 4: the edit signal while the CNC stands (for delall also while it runs).
  if (is_one_of(call, dwnstart, vrfstart, del, deleteo8, renameprog, delall)) {
    const int16_t f = s.edit_signal();
    const uint8_t run = s.run_state();
    if (f >= 0 && (f & 0x10) != 0 && (run == 0 || (call == delall && run == 1))) return 4;
  }

  // 6: a download is open on the handle.
  if (is_one_of(call, search, searcho8, delall, del, deleteo8) && c.download_active != 0) return 6;

  // 3: an alarm.
  if (call == dncstart ? s.alarm() != 0 : (s.alarm() & 0x06) != 0) return 3;

  // 2: the edit signal cannot be read or is set.
  if (is_one_of(call, dwnstart, vrfstart, delall, del, deleteo8, wrmdiprog, renameprog)) {
    const int16_t f = s.edit_signal();
    if (f < 0 || (f & 0x10) != 0) return 2;
  }

  // 7: the program is the main program.
  if (is_one_of(call, del, deleteo8, renameprog)) {
    int32_t main = 0;
    if (s.main_program(main) == 0 && main == c.last_call.program_number) return 7;
  }
  return 0;
}

}  // namespace

int16_t get_detail_error(kv_detail_error* detail) {
  const connection* c = current_connection();
  detail->number = static_cast<int16_t>(c->detail_words[0]);
  detail->data = static_cast<int16_t>(c->detail_words[1]);
  return 0;
}

// Runs before the frame records this call: the last-call record describes the previous call.
int16_t explain_busy(uint16_t handle, kv_detail_error* detail) {
  detail->number = 0;
  detail->data = 0;
  const connection* c = current_connection();
  explained call;
  if (!explained_call(*c, call)) return 1;
  if (c->last_call.result != -1) return 0;
  detail->number = classify(handle, *c, call);
  return 0;
}

}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_detail_errors KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
