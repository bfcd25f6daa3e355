// Feeds and spindle speeds: cnc_actf, cnc_acts, cnc_acts2, cnc_rdspeed, cnc_rdspdlspeed,
// cnc_rdspload, cnc_rdspmaxrpm, cnc_rdspgear, cnc_rdspmeter, cnc_rdspcss, cnc_rdctrldi and
// cnc_rdctrldo.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "state/common.h"
#include "state/dynamic.h"
#include "state/identity.h"
#include "state/names.h"
#include "state/program_state.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_display_value) == 12);
static_assert(sizeof(kv_speed) == 24);
static_assert(sizeof(kv_spindle_speeds) == 20);
static_assert(sizeof(kv_spindle_words) == 12);
static_assert(sizeof(kv_meter_value) == 12);
static_assert(sizeof(kv_spindle_meter) == 24);
static_assert(sizeof(kv_control_signals) == 16);

using core::param_location;
using core::table_directory_entry;
using core::two_chars;

constexpr uint16_t feed_table = 15, speed_table = 26;
constexpr uint16_t speed_table_a = 248, speed_table_b = 342;
constexpr uint16_t css_tables[3] = {414, 415, 416};
// Tables of the spindle words by kind (load, speed code, gear) and spindle 1 to 4.
constexpr uint16_t spindle_tables[3][4] = {
    {119, 120, 187, 188}, {123, 124, 191, 192}, {121, 122, 189, 190}};
constexpr uint8_t pmc_g = 'G', pmc_f = 'F';

bool bit(uint32_t v, unsigned n) { return ((v >> n) & 1) != 0; }

int32_t located_long(const param_location& at) {
  if (at.address == 0) return 0;
  const auto v = static_cast<int32_t>(core::read_space_long(at.space, at.address));
  return v < 0 ? 0 : v;
}

// ----- spindle speed in rpm from the speed code and the gear -----

uint16_t gear_scheme() {
  const core::param_location_cache& locs = core::current_param_locations();
  if (bit(locs.byte_9936, 5)) return 2;
  if (core::get_machine_type() == two_chars(" T") || bit(locs.byte_9922, 2)) return 1;
  if (bit(located_byte(locs.loc_3706), 4)) return 1;
  return 0;
}

// The gear's maximum speed parameter.
const param_location& max_speed_param(uint16_t scheme, uint16_t spindle, uint16_t gear) {
  const core::param_location_cache& l = core::current_param_locations();
  if (scheme == 0) return gear == 1 ? l.loc_3741 : gear == 2 ? l.loc_3742 : l.loc_3743;
  switch (spindle) {
    case 2:
      return gear == 1 ? l.loc_3811 : l.loc_3812;
    case 3:
      return gear == 1 ? l.loc_3831 : l.loc_3832;
    case 4:
      return gear == 1 ? l.loc_3851 : l.loc_3852;
    default:
      return gear == 1 ? l.loc_3741 : gear == 2 ? l.loc_3742 : gear == 3 ? l.loc_3743 : l.loc_3744;
  }
}

int16_t read_spindle_rpm(uint16_t spindle, int16_t selector, int32_t& rpm) {
  if (selector < 1 || selector > 3) return KV_ATTRIBUTE;
  const uint16_t scheme = gear_scheme();
  const uint16_t room = scheme == 2 ? std::min(core::get_spindle_count(), held_spindles) : 1;
  if (spindle < 1 || spindle > room) return KV_NUMBER;
  rpm = 0;
  const uint16_t block = static_cast<uint16_t>((core::get_path_range().current - 1) * 1000);
  uint8_t gear_byte = 0, g33 = 0;
  uint16_t gear_signal = scheme == 0 ? 34 : 28;
  if (scheme == 2) gear_signal = spindle == 1 ? 28 : spindle == 4 ? 31 : 29;
  if (core::read_pmc_byte(scheme == 0 ? pmc_f : pmc_g, block + gear_signal, gear_byte) != 0)
    return 0;
  if (scheme == 0 && core::read_pmc_byte(pmc_g, block + 33, g33) != 0) return 0;
  table_directory_entry code_table{};
  if (core::get_table_entry(spindle_tables[1][spindle - 1], code_table) != 0 ||
      code_table.size == 0 || code_table.address == 0)
    return 0;
  const int32_t code = std::abs(int32_t{static_cast<int16_t>(table_word(code_table, 0))});
  uint16_t gear = 0;
  if (scheme == 0 && bit(g33, 7)) {
    gear = static_cast<uint16_t>(selector);
  } else if (scheme == 0) {
    gear = bit(gear_byte, 0) ? 1 : bit(gear_byte, 1) ? 2 : bit(gear_byte, 2) ? 3 : 0;
    if (gear == 0) return 0;
  } else if (scheme == 1 || spindle == 1) {
    gear = static_cast<uint16_t>(((gear_byte >> 1) & 3) + 1);
  } else {
    const unsigned b = spindle == 2 ? 0 : spindle == 3 ? 2 : 4;
    gear = static_cast<uint16_t>(((gear_byte >> b) & 1) + 1);
  }
  const int32_t maximum = located_long(max_speed_param(scheme, spindle, gear));
  if (maximum == 0) return 0;
  rpm = static_cast<int32_t>(static_cast<double>(code) * maximum / 16383.0 + 0.5);
  return 0;
}

int16_t read_spindle_rpm_all(uint16_t handle, int16_t spindle, int16_t selector,
                             kv_spindle_rpm* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (spindle != -1) {
    int32_t v = 0;
    const int16_t rc = read_spindle_rpm(static_cast<uint16_t>(spindle), selector, v);
    if (rc == 0) r->rpm[0] = v;
    return rc;
  }
  for (uint16_t s = 1; s <= held_spindles; ++s) {
    int32_t v = 0;
    const int16_t rc = read_spindle_rpm(s, selector, v);
    if (rc == KV_NUMBER && s > 1) return 0;
    if (rc != 0) return rc;
    r->rpm[s - 1] = v;
  }
  return 0;
}

// ----- the feed-format rule -----

struct feed_format {
  int16_t places;
  int16_t unit;
};

int16_t read_feed_format(uint16_t handle, feed_format& out) {
  const core::param_location_cache& locs = core::current_param_locations();
  const uint8_t setting0 = located_byte(locs.loc_0);
  const uint8_t p3107 = located_byte(locs.loc_3107);
  const uint8_t p3191 = located_byte(locs.loc_3191);
  const uint8_t p3401 = located_byte(locs.loc_3401);
  kv_modal record{};  // the first data byte of modal item 4 (G-code group 4), block 0
  if (const int16_t rc = read_modal_record(handle, 4, 0, &record); rc != 0) return rc;
  const uint8_t modal = record.data.code;
  uint8_t g46 = 0, f0 = 0, f2 = 0;
  if (core::read_pmc_byte(pmc_g, signal_number(46, true), g46) != 0 ||
      core::read_pmc_byte(pmc_f, signal_number(0, true), f0) != 0 ||
      core::read_pmc_byte(pmc_f, signal_number(2, true), f2) != 0)
    return KV_LOCK_HELD;
  const bool turning = core::get_machine_type() == two_chars(" T");
  const int16_t i = bit(setting0, 2) ? 1 : 0;
  const bool signals = bit(modal, 0) && bit(f0, 7) && bit(f2, 6) && !bit(g46, 7);
  const bool lathe_rule = turning && bit(p3107, 3) && bit(p3191, 0);
  if (bit(p3401, 3)) {
    out.places = 0;
  } else if (lathe_rule && (bit(p3191, 5) || signals)) {
    out.places = static_cast<int16_t>(i + 2);
  } else {
    out.places = static_cast<int16_t>(2 * i);
  }
  int16_t r = 0;
  if (!bit(p3107, 3)) {
    r = 0;
  } else if (turning && bit(p3191, 0)) {
    r = bit(p3191, 5) || signals ? 3 : 0;
  } else {
    r = bit(modal, 0) ? 3 : 0;
  }
  out.unit = static_cast<int16_t>(i + r);
  return 0;
}

}  // namespace

bool located(const param_location& at) { return at.space != 0 || at.address != 0; }
uint8_t located_byte(const param_location& at, uint32_t offset) {
  return located(at) ? core::read_space_byte(at.space, at.address + offset) : uint8_t{0};
}

uint16_t signal_number(uint16_t n, bool path5_as_1) {
  uint16_t path = core::get_path_range().current;
  if (path5_as_1 && path == 5) path = 1;
  return static_cast<uint16_t>((path - 1) * 1000 + n);
}

int16_t read_feed_and_speed(uint16_t handle, int16_t type, kv_speed* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (type < -1 || type > 1) return KV_ATTRIBUTE;
  table_directory_entry feed_entry{}, speed_entry{};
  if (const int16_t rc = core::get_table_entry(feed_table, feed_entry); rc != 0) return rc;
  if (const int16_t rc = core::get_table_entry(speed_table, speed_entry); rc != 0) return rc;
  const auto feed = static_cast<int32_t>(table_long(feed_entry, 0));
  const int32_t speed = speed_of_table(speed_entry);
  const core::param_location_cache& locs = core::current_param_locations();
  const uint8_t p3106 = located_byte(locs.loc_3106);
  uint8_t g28[9] = {};
  if (const int16_t rc = core::read_pmc_range(handle, 0, 0, signal_number(28, true),
                                              signal_number(28, true), sizeof g28, g28);
      rc != 0)
    return rc;
  if (type != 1) {
    feed_format ff{};
    if (const int16_t rc = read_feed_format(handle, ff); rc != 0) return rc;
    r->feed = {feed, ff.places, ff.unit, 1, 'F', 0};
  }
  if (type != 0) {
    char suffix = 0;
    if (core::get_machine_type_word() == two_chars(" T") && bit(p3106, 3)) {
      suffix = bit(locs.byte_9936, 5) && bit(g28[8], 7) ? '2' : '1';
    }
    r->speed = {speed, 0, 2, 1, 'S', suffix};
  }
  return core::check_link_after(0);
}

int16_t read_actual_speeds(uint16_t handle, int16_t spindle, kv_spindle_speeds* r) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  const uint16_t s = core::get_spindle_count();
  if (s == 0 || (spindle != -1 && (spindle < 1 || spindle > s))) return KV_NUMBER;
  if (s > held_spindles) return KV_LENGTH;
  const core::param_location_cache& locs = core::current_param_locations();
  if (!located(locs.loc_3118)) return KV_LOCK_HELD;
  const uint8_t sources = located_byte(locs.loc_3118);
  r->spindle = spindle;
  const bool milling = core::get_machine_type() == two_chars(" M") && !bit(locs.byte_9930, 4);
  const uint16_t first = spindle == -1 ? 0 : static_cast<uint16_t>(spindle - 1);
  const uint16_t last = spindle == -1 ? s : static_cast<uint16_t>(spindle);
  for (uint16_t i = first; i < last; ++i) {
    int32_t v = 0;
    const bool own_table = bit(sources, i);
    if (!own_table && milling) {
      uint8_t g33 = 0;
      if (core::read_pmc_byte(pmc_g, signal_number(33, false), g33) == 0 && bit(g33, 7))
        return KV_NO_OPTION;
      if (read_spindle_rpm(static_cast<uint16_t>(i + 1), 1, v) != 0) return KV_LOCK_HELD;
    } else {
      const uint16_t table = own_table ? speed_table_b : speed_table_a;
      if (const int16_t rc = core::table_present(table); rc != 0) return rc;
      table_directory_entry e{};
      if (core::get_table_entry(table, e) != 0) return KV_VERSION;
      v = static_cast<int32_t>(table_long(e, 4u * i));
      if (v == 0) {
        uint8_t g33 = 0;
        if (core::read_pmc_byte(pmc_g, signal_number(33, false), g33) == 0 && !bit(g33, 7)) {
          if (read_spindle_rpm(static_cast<uint16_t>(i + 1), 1, v) != 0) return KV_LOCK_HELD;
        }
      }
    }
    r->values[spindle == -1 ? i : 0] = v;
  }
  return core::check_link_after(0);
}

int16_t read_spindle_words(int16_t kind, int16_t spindle, kv_spindle_words* r) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const uint16_t spindles = core::get_spindle_count();
  const uint16_t* tables = spindle_tables[kind];
  table_directory_entry e[held_spindles] = {};
  for (uint16_t i = 0; i < held_spindles; ++i) core::get_table_entry(tables[i], e[i]);
  if (e[0].size == 0) return KV_NO_OPTION;
  if (e[1].size == 0) return KV_VERSION;
  if (spindles > 2 && e[2].size == 0) return KV_VERSION;
  if (spindles > 3 && e[3].size == 0) return KV_VERSION;
  const uint16_t n = std::max<uint16_t>(2, spindles);
  if (spindle != -1 && (spindle < 1 || spindle > n)) return KV_NUMBER;
  if (n > held_spindles) return KV_LENGTH;
  if (spindle == -1) {
    for (uint16_t i = 0; i < n; ++i) r->values[i] = table_word(e[i], 0);
  } else {
    r->values[0] = table_word(e[spindle - 1], 0);
  }
  r->spindle = spindle;
  return core::check_link_exit(0);
}

int16_t read_spindle_meters(uint16_t handle, int16_t type, int16_t* count, kv_spindle_meter* r) {
  if (*count <= 0) return KV_LENGTH;
  if (type < -1 || type > 1) return KV_ATTRIBUTE;
  kv_name_entry names[held_spindles] = {};
  int16_t named = held_spindles;
  if (const int16_t rc = read_spindle_names(handle, &named, names); rc != 0) return rc;
  kv_spindle_words loads{}, codes{};
  if (type != 1) {
    if (const int16_t rc = read_spindle_words(0, -1, &loads); rc != 0) return rc;
  }
  if (type != 0) {
    if (const int16_t rc = read_spindle_words(1, -1, &codes); rc != 0) return rc;
  }
  const core::param_location_cache& l = core::current_param_locations();
  if (!located(l.loc_4014) || !located(l.loc_4015)) return KV_NOT_NOW;
  table_directory_entry t139{};
  if (const int16_t rc = core::get_table_entry(139, t139); rc != 0) return rc;
  const uint32_t stride = core::get_cached_hs_word198();
  const int16_t n = std::min<int16_t>(named, *count);
  // A weight parameter the CNC lacks answers 3 rather than leaving the weight undefined.
  auto word = [&](const param_location& at, uint32_t offset, int32_t& v) {
    if (!located(at)) return false;
    v = static_cast<int16_t>(core::read_space_word(at.space, at.address + offset));
    return true;
  };
  for (int16_t i = 0; i < n; ++i) {
    static constexpr uint32_t state_bytes[3] = {50, 169, 267};
    const uint8_t state = table_byte(t139, i < 3 ? state_bytes[i] : 46);
    const uint32_t offset = static_cast<uint32_t>(i) * stride;
    const bool a = !(bit(located_byte(l.loc_4014, offset), 0) && bit(state, 1));
    const bool b = !(bit(located_byte(l.loc_4015, offset), 2) && bit(state, 3));
    kv_spindle_meter& m = r[i];
    if (type != 1) {
      int32_t w = 0;
      const param_location& fallback = a ? l.loc_4127 : l.loc_4274;
      const param_location& first = b ? fallback : (a ? l.loc_4093 : l.loc_4279);
      if (!word(first, offset, w)) return KV_NUMBER;
      if (w == 0 && !word(fallback, offset, w)) return KV_NUMBER;
      // The load and the speed code are unsigned words; only a negative weight makes a
      // negative product.
      const int64_t v = int64_t{loads.values[i]} * w / 32767;
      m.load.value = static_cast<int32_t>(v < 0 ? -v : v);
      m.load.places = 0;
      m.load.unit = 0;
      std::memcpy(m.load.name, names[i].text, 3);
    }
    if (type != 0) {
      int32_t w = 0;
      if (!word(a ? l.loc_4020 : l.loc_4196, offset, w)) return KV_NUMBER;
      const param_location& p = a ? l.loc_4006 : l.loc_4182;
      if (!located(p)) return KV_NUMBER;
      int64_t v = int64_t{codes.values[i]} * w / 16383;
      if (v < 0) v = -v;
      if (bit(located_byte(p, offset), 2)) v *= 10;
      m.speed.value = static_cast<int32_t>(v);
      m.speed.places = 0;
      m.speed.unit = 1;
      std::memcpy(m.speed.name, names[i].text, 3);
    }
  }
  *count = n;
  return 0;
}

namespace {

int16_t read_css_values(uint16_t handle, kv_css* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = core::table_present(css_tables[0]); rc != 0) return rc;
  for (uint32_t i = 0; i < 3; ++i) {
    table_directory_entry e{};
    if (core::get_table_entry(css_tables[i], e) != 0) return KV_VERSION;
    r->values[i] = static_cast<int16_t>(table_word(e, 0));
  }
  uint8_t p3705 = 0;
  if (const int16_t rc = core::read_param_byte(3705, p3705); rc != 0) return rc;
  if (bit(p3705, 7))
    for (int32_t& v : r->values) v = static_cast<int32_t>(int64_t{v} * 10);
  return core::check_link_after(0);
}

int16_t read_control_signals(uint16_t handle, bool outputs, kv_control_signals* r) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  uint16_t n = 0;
  if (const int16_t rc = read_spindle_count(handle, &n); rc != 0) return rc;
  if (n > held_spindles) return KV_LENGTH;
  static constexpr uint16_t inputs_base[4] = {70, 74, 204, 266};
  static constexpr uint16_t outputs_base[4] = {45, 49, 168, 266};
  const uint16_t block = static_cast<uint16_t>((core::get_path_range().current - 1) * 1000);
  for (uint16_t i = 0; i < n; ++i) {
    const uint16_t first = block + (outputs ? outputs_base[i] : inputs_base[i]);
    // The range record (head and data) of the CNC's 28 bytes.
    uint8_t record[28] = {};
    const int16_t rc = core::read_pmc_range(
        handle, outputs ? 1 : 0, 0, first, static_cast<uint16_t>(first + 3), sizeof record, record);
    if (rc != 0) return rc;
    std::memcpy(r->bytes[i], record + 8, 4);
  }
  return 0;
}

}  // namespace
}  // namespace kelvo::state

using kelvo::core::frame;
namespace st = kelvo::state;

#define KELVO_EXPORTS_HERE_feeds_speeds KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
