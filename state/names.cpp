// Axis and spindle names: cnc_rdaxisname, cnc_exaxisname, cnc_rdspdlname and cnc_rdspdlnamem.
#include "state/names.h"

#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_axis_name) == 2);
static_assert(sizeof(kv_name_entry) == 4);

using core::param_location;
using core::two_chars;

constexpr uint32_t names_room = 128;  // bytes of kind-0 entries: 32 axis slots

bool located(const param_location& at) { return at.space != 0 || at.address != 0; }

// The byte at a cached parameter location + offset; 0 for a parameter the CNC lacks.
uint8_t cached_byte(const param_location& at, uint32_t offset) {
  return located(at) ? core::read_space_byte(at.space, at.address + offset) : uint8_t{0};
}

struct axis_inputs {
  uint8_t letter;  // N: parameter 1020
  uint8_t a;       // A: parameter 3131, first location
  uint8_t r;       // R, Q: parameter 3131, second and third locations (turning)
  uint8_t q;
  uint8_t p;  // P: parameter 3115 (turning)
};

char name_entry(int16_t kind, uint32_t index, const axis_inputs& in, bool u_flag,
                uint8_t& suffix_source) {
  const bool no_kind_suffix = (in.p & 0x04) != 0;
  switch (kind) {
    case 0:
      suffix_source = in.a;
      return default_axis_name(index, in.letter);
    case 1:
    case 2:
      suffix_source = kind == 1 && no_kind_suffix ? 0 : in.a;
      return in.r != 0 ? static_cast<char>(in.r) : default_axis_name(index, in.letter);
    default: {
      suffix_source = no_kind_suffix ? 0 : in.a;
      const uint8_t given = u_flag ? in.q : in.r;
      if (given != 0) return static_cast<char>(given);
      const char name = default_axis_name(index, in.letter);
      if (!u_flag) return name;
      switch (name) {
        case 'C':
          return 'H';
        case 'X':
          return 'U';
        case 'Y':
          return 'V';
        case 'Z':
          return 'W';
        default:
          return name;
      }
    }
  }
}

}  // namespace

char default_axis_name(uint32_t index, uint8_t letter) {
  if (std::strchr("XYZABCUVW", letter) != nullptr && letter != 0) return static_cast<char>(letter);
  if (letter == 'E' && core::get_machine_type() == two_chars(" T")) return 'E';
  if (letter == 'T' && core::get_machine_type_word() == two_chars(" P")) return 'T';
  return static_cast<char>('1' + index % 10);
}

char path_suffix(uint8_t suffix) {
  if (suffix != 0) return static_cast<char>(suffix);
  const core::path_range range = core::get_path_range();
  if (range.current <= 1 && range.highest <= 1) return 0;
  if ((core::get_option_flags() & 0x08) != 0 && range.current < 5)
    return static_cast<char>(core::get_machine_type() & 0xff);
  return static_cast<char>('0' + range.current % 10);
}

int16_t read_names_by_kind(int16_t kind, int16_t& room, uint8_t* out) {
  const uint16_t slots = core::get_max_axes();
  if (kind == all_name_kinds) {
    if (room < 16 * int32_t{slots}) return KV_LENGTH;
  } else if (kind >= 0 && kind <= 3) {
    if (room < 4 * int32_t{slots}) return KV_LENGTH;
  } else {
    return KV_ATTRIBUTE;
  }
  const core::param_location_cache& locs = core::current_param_locations();
  const bool turning = core::get_machine_type() == two_chars(" T");
  bool u_flag = false;
  if (turning) {
    const uint8_t system = (cached_byte(locs.loc_3401, 0) >> 6) & 3;
    u_flag = !((locs.byte_9920 & 0x40) != 0 && (system == 1 || system == 2));
  }
  const int16_t first = kind == all_name_kinds ? 0 : kind;
  const int16_t last = kind == all_name_kinds ? 3 : kind;
  uint32_t at = 0;
  // The name parameters are cached for eight axes: further slots get no entry.
  const uint32_t axes = std::min<uint32_t>(slots, held_axes);
  for (uint32_t i = 0; i < axes; ++i) {
    axis_inputs in{locs.bytes_1020[i], cached_byte(locs.loc_3131[0], i), 0, 0, 0};
    if (turning) {
      in.r = cached_byte(locs.loc_3131[1], i);
      in.q = cached_byte(locs.loc_3131[2], i);
      in.p = cached_byte(locs.loc_3115, i);
    }
    for (int16_t k = first; k <= last; ++k) {
      uint8_t source = 0;
      out[at] = static_cast<uint8_t>(name_entry(k, i, in, u_flag, source));
      out[at + 1] = static_cast<uint8_t>(path_suffix(source));
      out[at + 2] = out[at + 3] = 0;
      at += 4;
    }
  }
  room = static_cast<int16_t>(at);
  return 0;
}

int16_t read_axis_names(uint16_t handle, int16_t* count, kv_axis_name* names) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (*count < 1) return KV_LENGTH;
  uint8_t entries[names_room];
  int16_t room = names_room;
  if (const int16_t rc = read_names_by_kind(0, room, entries); rc != 0) return rc;
  const int16_t n = std::min<int16_t>(*count, static_cast<int16_t>(core::get_controlled_axes()));
  if (n > room / 4) return KV_LENGTH;  // more axes than the library names
  *count = n;
  for (int16_t i = 0; i < n; ++i) {
    names[i].name = static_cast<char>(entries[4 * i]);
    names[i].suffix = static_cast<char>(entries[4 * i + 1]);
  }
  return core::check_link_exit(0);
}

int16_t read_spindle_names(uint16_t handle, int16_t* count, kv_name_entry* names) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (*count < 1) return KV_LENGTH;
  const core::param_location_cache& locs = core::current_param_locations();
  if (!located(locs.loc_4014)) return KV_NOT_NOW;
  const uint16_t spindles = core::get_spindle_count();
  if (spindles > held_spindles) return KV_LENGTH;  // the names' room holds four spindles
  kv_name_entry built[held_spindles] = {};
  // Parameter 4014 holds one byte per spindle, the path's spindle stride apart.
  const uint32_t stride = core::get_cached_hs_word198();
  for (uint32_t s = 0; s < spindles; ++s) {
    char suffix = 0;
    if ((cached_byte(locs.loc_4014, s * stride) & 1) != 0) {
      static constexpr uint32_t bytes[3] = {50, 169, 267};
      core::table_directory_entry e{};
      if (core::get_table_entry(139, e) != 0) return KV_VERSION;
      suffix = (table_byte(e, s < 3 ? bytes[s] : 46) & 0x02) != 0 ? '2' : '1';
    }
    built[s] = {{'S', static_cast<char>('1' + s % 10), suffix, 0}};
  }
  const int16_t n = std::min<int16_t>(*count, static_cast<int16_t>(spindles));
  *count = n;
  std::memcpy(names, built, sizeof(kv_name_entry) * static_cast<size_t>(n));
  return core::check_link_exit(0);
}

namespace {

int16_t read_spindle_names_m(uint16_t handle, int16_t* count, kv_name_entry* names) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (*count < 1) return KV_LENGTH;
  const core::param_location_cache& locs = core::current_param_locations();
  if ((locs.byte_3701 & 0x02) != 0 && (locs.byte_3702 & 0x60) == 0x60) {
    *count = 0;
    return 0;
  }
  return read_spindle_names(handle, count, names);
}

int16_t read_ex_names(uint16_t handle, int16_t type, int16_t* count, kv_name_entry* names) {
  if (type == 0) {
    kv_axis_name axes[32];
    int16_t n = std::min<int16_t>(*count, 32);
    if (const int16_t rc = read_axis_names(handle, &n, axes); rc != 0) return rc;
    *count = n;
    for (int16_t i = 0; i < n; ++i) names[i] = {{axes[i].name, axes[i].suffix, 0, 0}};
    return 0;
  }
  if (type == 1) {
    kv_name_entry spindles[held_spindles];
    int16_t n = std::min<int16_t>(*count, held_spindles);
    if (const int16_t rc = read_spindle_names(handle, &n, spindles); rc != 0) return rc;
    *count = n;
    for (int16_t i = 0; i < n; ++i)
      names[i] = {{spindles[i].text[0], spindles[i].text[1], spindles[i].text[2], 0}};
    return 0;
  }
  return KV_ATTRIBUTE;
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::counted;
using kelvo::core::frame;
namespace st = kelvo::state;

#define KELVO_EXPORTS_HERE_names KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
