#include "programs/updn_status.h"

#include "core/current.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "programs/data_server_block.h"
#include "programs/dtsv.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

// The connection's window on path 1 for one access; the path offset put back on every way out.
class path1_offset {
 public:
  path1_offset() : c_(core::current_connection()), saved_(c_->path_offset) { c_->path_offset = 0; }
  ~path1_offset() { c_->path_offset = saved_; }
  path1_offset(const path1_offset&) = delete;
  path1_offset& operator=(const path1_offset&) = delete;

 private:
  core::connection* c_;
  uint32_t saved_;
};

bool flag_set(const updn_status_place& p, uint32_t offset) {
  const uint16_t v = p.word(offset);
  return p.dtsv() ? v == 1 : v != 0;
}

}  // namespace

uint16_t updn_status_place::word(uint32_t offset) const {
  if (!window_) return core::fetch_space_word(space_, address_ + offset);
  path1_offset window;
  return core::read_window_word(address_ + offset);
}

void updn_status_place::set_word(uint32_t offset, uint16_t v) const {
  if (!window_) return core::store_space_word(space_, address_ + offset, v);
  path1_offset window;
  core::write_window_word(address_ + offset, v);
}

updn_status_place dtsv_status_place() {
  core::table_directory_entry e{};
  {
    path1_offset window;
    e = core::table_entry(ds_status_table);
  }
  return updn_status_place::in_path1_window(e.size != 0 ? e.address : 0);
}

bool updn_busy(const updn_status_place& p) { return flag_set(p, ds_status::busy); }
bool updn_done(const updn_status_place& p) { return flag_set(p, ds_status::done); }

bool wait_updn_idle(const updn_status_place& p) {
  progress_bound bound;
  while (updn_busy(p)) {
    if (!bound.pause()) return false;
  }
  return true;
}

int16_t take_updn_result(const updn_status_place& p) {
  if (!updn_done(p)) return 1;
  const auto result = static_cast<int16_t>(p.word(ds_status::result));
  if (result == 14) {
    const uint16_t word = p.word(ds_status::detail);
    if (p.dtsv()) {
      int16_t detail = 0;
      if (dtsv_result_code(word, detail) != 14) detail = 0;  // no error value: no detail
      core::set_detail_number(static_cast<uint16_t>(detail));
    } else {
      core::set_detail_number(word);
    }
  }
  p.set_word(ds_status::done, 0);
  return result;
}

bool parse_o_program_name(const char* name, uint32_t& number) {
  if (name == nullptr || name[0] != 'O') return false;
  const int limit = core::o8_mode() != 0 ? 8 : 4;
  uint32_t n = 0;
  int digits = 0;
  for (const char* c = name + 1; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || digits == limit) return false;
    n = n * 10 + static_cast<uint32_t>(*c - '0');
    ++digits;
  }
  if (digits == 0) return false;
  number = n;
  return true;
}

}  // namespace kelvo::programs
