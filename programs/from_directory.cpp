// The FROM directories of the CNC's modules: one module's files with their stream sizes, or
// every module's with the attribute words. Each module is one directory command through the
// backup mailbox, owned for that command only.
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/handles.h"
#include "kelvo32.h"
#include "programs/backup_state.h"
#include "programs/from_mailbox.h"

namespace kelvo::programs {
namespace {

constexpr int16_t all_modules = -1;
constexpr int16_t last_walked_module = 15;

static_assert(from_directory_room == KV_FROM_FILES);
static_assert(sizeof(kv_from_info) == 528);
static_assert(sizeof(kv_from_device_info) == 2580);

// 8 characters and a NUL, the rest of the field zero.
void copy_text(char (&to)[KV_FROM_TEXT], const char (&from)[9]) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from, 8);
}

void fill_device_record(const from_directory& d, kv_from_device_info& r) {
  r.module = d.module;
  copy_text(r.ident, d.ident);
  r.count = d.count;
  for (int32_t k = 0; k < d.count; ++k) {
    copy_text(r.files[k].name, d.entries[k].name);
    r.files[k].size = d.entries[k].size;
    r.files[k].attribute = d.entries[k].attribute;
  }
}

int16_t read_info(uint16_t handle, int16_t module, kv_from_info* info) {
  from_directory d{};
  if (const int16_t rc = read_from_directory(handle, module, d); rc != 0) return rc;
  copy_text(info->ident, d.ident);
  info->count = d.count;
  for (int32_t k = 0; k < d.count; ++k) {
    copy_text(info->files[k].name, d.entries[k].name);
    info->files[k].size = d.entries[k].size;
  }
  return 0;
}

int16_t walk_modules(uint16_t handle, int16_t* count, kv_from_device_info* records) {
  for (int16_t module = 0; module <= last_walked_module; ++module) {
    from_directory d{};
    const int16_t rc = read_from_directory(handle, module, d);
    if (rc == 0) {
      if (d.count > 0) fill_device_record(d, records[(*count)++]);
      continue;
    }
    if (rc != 5) return rc;
    if (core::current_connection()->detail_words[0] == from_error_walk_stop) {
      core::set_detail_data(static_cast<uint16_t>(module));
      return 5;
    }
    clear_from_failure();
  }
  return 0;
}

int16_t read_device_info(uint16_t handle, int16_t module, int16_t* count,
                         kv_from_device_info* records) {
  *count = 0;
  if (module == all_modules) return walk_modules(handle, count, records);
  from_directory d{};
  const int16_t rc = read_from_directory(handle, module, d);
  if (rc == 0) {
    fill_device_record(d, records[0]);
    if (d.count > 0) *count = 1;
    return 0;
  }
  if (rc != 5) return rc;
  if (core::current_connection()->detail_words[0] == from_no_module) {
    clear_from_failure();
    return 0;
  }
  core::set_detail_data(static_cast<uint16_t>(module));
  return 5;
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_from_directory KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
