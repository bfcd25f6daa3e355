#include "core/paths.h"

#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/pmc_window.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::core {
namespace {

// Puts the path offset back on every way out.
class path_offset_guard {
 public:
  explicit path_offset_guard(connection* c) : c_(c), offset_(c->path_offset) {}
  ~path_offset_guard() { c_->path_offset = offset_; }
  path_offset_guard(const path_offset_guard&) = delete;
  path_offset_guard& operator=(const path_offset_guard&) = delete;

 private:
  connection* c_;
  uint32_t offset_;
};

// The window in which a requested path is validated: a main path (below 5, compared unsigned so
// that a negative number counts as 5 or more) in a main path's window, a loader path in a loader
// path's window; the current path's own when it is of the same kind.
uint16_t validation_window(uint16_t requested, uint16_t current) {
  if (requested < first_loader_path) return current >= first_loader_path ? 1 : current;
  return current < first_loader_path ? first_loader_path : current;
}

}  // namespace

path_state_guard::path_state_guard(connection* c)
    : c_(c),
      path_(c->current_path),
      path_offset_(c->path_offset),
      system_info_address_(c->system_info_address),
      pmc_window_offset_(c->pmc_window_offset) {
  std::memcpy(rings_, c->ring_descriptors, sizeof rings_);
}

void path_state_guard::restore() {
  if (committed_) return;
  committed_ = true;
  c_->current_path = path_;
  c_->path_offset = path_offset_;
  c_->system_info_address = system_info_address_;
  c_->pmc_window_offset = pmc_window_offset_;
  std::memcpy(c_->ring_descriptors, rings_, sizeof rings_);
  load_pmc_map(path_);
}

void set_path_offset(uint16_t path) {
  if (connection* c = current_connection())
    c->path_offset = uint32_t{static_cast<uint16_t>(path - 1)} << 16;
}

void set_path_number(uint16_t path) {
  if (connection* c = current_connection()) c->current_path = path;
}

uint16_t current_path() {
  const connection* c = current_connection();
  return c != nullptr ? c->current_path : 0;
}

void reload_path_tables() {
  load_ring_descriptors();
  load_system_info_address();
}

void switch_to_path(uint16_t path) {
  set_path_number(path);
  set_path_offset(path);
  reload_path_tables();
  set_pmc_window_offset(path);
  load_pmc_map(path);
}

int16_t check_path_number(int16_t& path) {
  if (path < 1) path = 1;
  const auto p = static_cast<uint16_t>(path);
  if (p <= get_path_count()) return 0;
  if (p < first_loader_path) return -1;
  const uint16_t loaders = get_loader_path_count();
  if (loaders == 0) return -1;
  return p <= first_loader_path - 1 + loaders ? 0 : -1;
}

int16_t select_path(int16_t path) {
  if (const int16_t rc = check_link_entry(); rc != 0) return rc;
  connection* c = current_connection();
  const uint16_t current = c->current_path;
  int16_t valid;
  {
    // The counts are read at the current system info address within the chosen window.
    path_offset_guard restore(c);
    set_path_offset(validation_window(static_cast<uint16_t>(path), current));
    valid = check_path_number(path);
  }
  if (valid != 0) return check_link_exit(11);

  path_state_guard restore(c);
  switch_to_path(static_cast<uint16_t>(path));
  reload_o8_mode();
  restore.commit();
  return check_link_exit(0);
}

int16_t get_path_range(uint16_t& current, uint16_t& highest) {
  if (const int16_t rc = check_link_entry(); rc != 0) return rc;
  const path_range range = get_path_range();
  current = range.current;
  highest = range.highest;
  return check_link_exit(0);
}

// cnc_getpath: the current path and the highest path number.
int16_t get_path(int16_t* path, int16_t* highest) {
  uint16_t current = 0;
  uint16_t top = 0;
  const int16_t rc = get_path_range(current, top);
  if (rc != 0) return rc;
  *path = static_cast<int16_t>(current);
  *highest = static_cast<int16_t>(top);
  return 0;
}

}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_paths KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
