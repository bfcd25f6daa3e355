// Servo and spindle readings: cnc_rdloopgain, cnc_rdcurrent, cnc_rdsrvspeed, cnc_rdopmode,
// cnc_rdposerrs, cnc_rdposerrs2, cnc_rdposerrz, cnc_rdsynerrsy, cnc_rdsynerrrg, cnc_rdproctime,
// cnc_rdsvmeter, cnc_rdsvfeedback and cnc_rdbaxis.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/stopwatch.h"
#include "kelvo32.h"
#include "state/common.h"
#include "state/dynamic.h"
#include "state/names.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_axis_longs) == 32 && sizeof(kv_axis_words) == 16);
static_assert(sizeof(kv_proctime_entry) == 8 && sizeof(kv_proctime) == 84);
static_assert(sizeof(kv_servo_meter) == 12);
static_assert(sizeof(kv_svfeedback) == 68);
static_assert(sizeof(kv_baxis_entry) == 12 && sizeof(kv_baxis) == 24);

using core::table_directory_entry;
using core::two_chars;

constexpr uint16_t loop_gain_table = 172, current_table = 25, reference_table = 194;
constexpr uint16_t servo_speed_table = 173, servo_flag_table = 193, spindle_mode_table = 174;
constexpr uint16_t spindle_error_table = 175;  // 175 to 178 by spindle
constexpr uint16_t errors2_table = 179, error_z_table = 180, sync_sy_table = 181,
                   sync_rg_table = 182;
constexpr uint16_t program_table = 233, time_table = 234, value_table = 235;
constexpr uint16_t baxis_flag_table = 255, baxis_table = 256;
// Offsets of the configuration words that give the byte distance from one axis to the next: the
// current and servo flag tables share the first, the reference table has its own.
constexpr uint32_t axis_stride_word = 0, reference_stride_word = 0xc4;
constexpr double feedback_wait_ms = 8.0;
constexpr uint32_t feedback_wait_ticks = 32;

// The table's entry: -7 beyond the directory, `absent` when its size is 0.
int16_t need(uint16_t n, int16_t absent, table_directory_entry& e) {
  e = {};
  if (core::get_table_entry(n, e) != 0) return KV_VERSION;
  // The caller picks the answer for an empty entry: KV_VERSION where each CNC should have the
  // table, KV_NO_OPTION where it comes with an option.
  return e.size == 0 ? absent : 0;
}

// The controlled axes or the spindles, within what the records hold: 2 beyond.
int16_t axes(uint16_t& n) {
  n = core::get_controlled_axes();
  // Must pass before a reader loops over the axes, because the records have room for held_axes
  // values; a larger count is refused whole, not cut.
  return n > held_axes ? KV_LENGTH : 0;
}
int16_t spindles(uint16_t& n) {
  n = core::get_spindle_count();
  return n > held_spindles ? KV_LENGTH : 0;
}

// Link checks around a worker body.
template <class Body>
int16_t linked(Body body) {
  // The body runs only on a good link, and its own error is returned without the exit check. Since
  // the body fills the record before that check, a nonzero result can come with a filled record.
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (const int16_t rc = body(); rc != 0) return rc;
  return core::check_link_exit(0);
}

int16_t read_loop_gains(kv_axis_longs* r) {
  return linked([&]() -> int16_t {
    table_directory_entry e{};
    if (const int16_t rc = need(loop_gain_table, KV_VERSION, e); rc != 0) return rc;
    uint16_t n = 0;
    if (const int16_t rc = axes(n); rc != 0) return rc;
    for (uint32_t i = 0; i < n; ++i) r->values[i] = static_cast<int32_t>(table_long(e, 4 * i));
    return 0;
  });
}

int16_t read_servo_currents(kv_axis_words* r) {
  return linked([&]() -> int16_t {
    table_directory_entry a{}, b{};
    if (const int16_t rc = need(current_table, KV_VERSION, a); rc != 0) return rc;
    if (const int16_t rc = need(reference_table, KV_VERSION, b); rc != 0) return rc;
    uint16_t n = 0;
    if (const int16_t rc = axes(n); rc != 0) return rc;
    const uint32_t s0 = core::read_config_word(axis_stride_word);
    const uint32_t s1 = core::read_config_word(reference_stride_word);
    for (uint32_t i = 0; i < n; ++i) {
      // Both words are signed and the result is a percentage: -150 against 600 gives -25, stored
      // as 0xffe7, which read_servo_meters turns back into a signed number. The product fits 32
      // bits for any word, and a zero reference yields 0 instead of a division by zero.
      const int32_t current = static_cast<int16_t>(table_word(a, i * s0));
      const int32_t reference = static_cast<int16_t>(table_word(b, i * s1));
      const int32_t v = reference == 0 ? 0 : current * 100 / reference;
      r->values[i] = static_cast<uint16_t>(v);
    }
    return 0;
  });
}

int16_t read_servo_speeds(kv_axis_longs* r) {
  return linked([&]() -> int16_t {
    table_directory_entry speeds{}, flags{};
    if (const int16_t rc = need(servo_speed_table, KV_VERSION, speeds); rc != 0) return rc;
    if (const int16_t rc = need(servo_flag_table, KV_VERSION, flags); rc != 0) return rc;
    uint16_t n = 0;
    if (const int16_t rc = axes(n); rc != 0) return rc;
    const uint32_t s0 = core::read_config_word(axis_stride_word);
    for (uint32_t i = 0; i < n; ++i) {
      // Speeds are packed two bytes apart, while the flags follow the configured axis stride. Flag
      // bit 3 marks a speed held in tens: -300 becomes -3000. The value is widened first, as ten
      // times a word can exceed 16 bits.
      int32_t v = static_cast<int16_t>(table_word(speeds, 2 * i));
      if ((table_word(flags, i * s0) & 0x08) != 0) v *= 10;
      r->values[i] = v;
    }
    return 0;
  });
}

int16_t read_spindle_modes(kv_spindle_modes* r) {
  return linked([&]() -> int16_t {
    table_directory_entry e{};
    if (const int16_t rc = need(spindle_mode_table, KV_NO_OPTION, e); rc != 0) return rc;
    uint16_t n = 0;
    // With no spindles the loop does nothing and the call answers 0, unlike
    // read_spindle_position_errors, which answers KV_NO_OPTION.
    if (const int16_t rc = spindles(n); rc != 0) return rc;
    for (uint32_t i = 0; i < n; ++i) r->values[i] = table_word(e, 2 * i);
    return 0;
  });
}

int16_t read_spindle_position_errors(kv_spindle_longs* r) {
  return linked([&]() -> int16_t {
    table_directory_entry e{};
    // Probing the highest of the four tables first means that a directory ending before 178
    // answers KV_VERSION even when there is just one spindle.
    if (core::get_table_entry(spindle_error_table + 3, e) != 0) return KV_VERSION;
    uint16_t n = 0;
    if (const int16_t rc = spindles(n); rc != 0) return rc;
    if (n == 0) return KV_NO_OPTION;
    // All entries are looked up before a value is stored, so a spindle whose table is empty leaves
    // the record untouched.
    table_directory_entry tables[held_spindles] = {};
    for (uint16_t j = 0; j < n; ++j) {
      if (const int16_t rc =
              need(static_cast<uint16_t>(spindle_error_table + j), KV_NO_OPTION, tables[j]);
          rc != 0)
        return rc;
    }
    for (uint16_t j = 0; j < n; ++j) {
      const uint32_t v = table_long(tables[j], 0);
      // The table keeps the high word first, so the halves are swapped: 0x00012345 as read becomes
      // 0x23450001.
      r->values[j] = static_cast<int32_t>(v << 16 | v >> 16);
    }
    return 0;
  });
}

// Copies `count` consecutive longs from the start of a table; `out` must have room for them. The
// exports at the end differ only in the table and count they pass.
int16_t read_longs(uint16_t table, uint32_t count, int32_t* out) {
  return linked([&]() -> int16_t {
    table_directory_entry e{};
    if (const int16_t rc = need(table, KV_NO_OPTION, e); rc != 0) return rc;
    for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<int32_t>(table_long(e, 4 * i));
    return 0;
  });
}

int16_t read_process_times(uint16_t handle, kv_proctime* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry values{}, times{}, programs{};
  if (const int16_t rc = need(value_table, KV_NO_OPTION, values); rc != 0) return rc;
  if (const int16_t rc = need(time_table, KV_NO_OPTION, times); rc != 0) return rc;
  if (const int16_t rc = need(program_table, KV_NO_OPTION, programs); rc != 0) return rc;
  uint8_t p9964 = 0;
  // An unreadable parameter counts as 0, which selects the narrow end test below.
  if (core::read_param_byte_axis(9964, 0, p9964) != 0) p9964 = 0;
  const bool wide = (p9964 & 0x40) != 0;
  uint16_t n = 0;
  while (n < KV_PROCTIME_ENTRIES) {
    const uint32_t program = table_long(programs, 4u * n);
    // The list ends at the first all-ones program number, or when all entries are used. In the
    // narrow form only the low word decides: 0x0001ffff ends the list there but is an ordinary
    // entry in the wide form.
    if (wide ? program == 0xffffffffu : (program & 0xffff) == 0xffff) break;
    ++n;
  }
  r->count = n;
  for (uint32_t i = 0; i < n; ++i) {
    kv_proctime_entry& entry = r->entries[i];
    entry.program = table_long(programs, 4 * i);
    // Times are in seconds: 3725 becomes 62 minutes and 5 seconds. Entries from `n` on keep what
    // the caller had in them.
    const uint32_t t = table_long(times, 4 * i);
    // Minutes beyond the field's range are saturated.
    entry.minutes = static_cast<uint16_t>(std::min<uint32_t>(t / 60, 0xffff));
    entry.seconds = static_cast<uint8_t>(t % 60);
    entry.value = static_cast<uint8_t>(table_long(values, 4 * i) / 1000);
  }
  return core::check_link_after(0);
}

int16_t read_servo_feedback(uint16_t handle, int16_t type, kv_svfeedback* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const core::connection* c = core::current_connection();
  if (c->servo_feedback_present == 0) return KV_NO_OPTION;
  table_directory_entry block{}, data{};
  // Both entries come from the copies kept in the connection, not from a directory lookup.
  std::memcpy(&block, c->table381_entry, sizeof block);
  std::memcpy(&data, c->table382_entry, sizeof data);
  // Without the data table as well the CNC has no feedback to give.
  if (block.size == 0 || data.size == 0) return KV_NOT_NOW;
  // Tested after the option and the tables, so a wrong type on a CNC without feedback still
  // answers KV_NO_OPTION or KV_NOT_NOW.
  if (type != 1 && type != 2 && type != -1) return KV_ATTRIBUTE;
  // The status is cleared before the request word is set to 1. In the other order, the clearing
  // could wipe out an answer the CNC had already given.
  core::write_space_word(block.space, block.address + 2, 0);
  core::write_space_word(block.space, block.address, 1);
  const core::stopwatch watch;
  // The CNC sets the request word back to 0 when it is done; only then are the status and the data
  // valid. On a timeout the record has not been touched.
  while (table_word(block, 0) != 0) {
    if (watch.expired(feedback_wait_ms, feedback_wait_ticks)) return KV_BUSY;
  }
  const uint16_t status = table_word(block, 2);
  if (status == 1) return KV_PARAM_FORBIDS;
  if (status == 2) return KV_REJECTED;
  for (uint32_t i = 0; i < 8; ++i) {
    // Type 1 fills the first eight longs, type 2 the second eight, and -1 both; the half not asked
    // for stays unchanged. For i = 3 the offsets are 12 and 44.
    if (type != 2) r->first[i] = table_long(data, 4 * i);
    if (type != 1) r->second[i] = table_long(data, 32 + 4 * i);
  }
  return core::check_link_after(0);
}

int16_t read_b_axis(uint16_t handle, kv_baxis* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // This type is turned away whatever its machine type; of the others, only " T", with its leading
  // blank, and "TT" go on.
  if (core::get_cnc_type_code() == two_chars("VJ")) return KV_NOT_NOW;
  const uint16_t machine = core::get_machine_type();
  if (machine != two_chars(" T") && machine != two_chars("TT")) return KV_NOT_NOW;
  return linked([&]() -> int16_t {
    table_directory_entry flags{};
    if (const int16_t rc = need(baxis_flag_table, KV_NO_OPTION, flags); rc != 0) return rc;
    const uint8_t f0 = table_byte(flags, 0), f1 = table_byte(flags, 1);
    const table_directory_entry data = core::table_entry(baxis_table);
    kv_baxis_entry& first = r->entries[0];
    // Bit 1 of the first flag byte must be set for either entry, while the second byte has one bit
    // for each: 0x02 with 0x01 makes only the first valid. An invalid entry gets just its mark,
    // and its other fields keep their old contents.
    if ((f0 & 0x02) != 0 && (f1 & 0x01) != 0) {
      first.valid = 1;
      first.a = static_cast<int16_t>(table_word(data, 0));
      first.b = static_cast<int16_t>(table_word(data, 2));
      first.c = static_cast<int32_t>(table_long(data, 4));
    } else {
      first.valid = 0;
    }
    kv_baxis_entry& second = r->entries[1];
    if ((f0 & 0x02) != 0 && (f1 & 0x02) != 0) {
      second.valid = 1;
      second.a = static_cast<int16_t>(table_word(data, 8));
      // The second entry is shorter in the table: its long follows a single word, at 10 rather
      // than 12, so `b` is not filled.
      second.c = static_cast<int32_t>(table_long(data, 10));
    } else {
      second.valid = 0;
    }
    return 0;
  });
}

}  // namespace

int16_t read_servo_meters(uint16_t, int16_t* count, kv_servo_meter* r) {
  if (*count < 1) return KV_LENGTH;
  kv_axis_words currents{};
  // This also refuses more than held_axes axes, which keeps the indexes into `currents` and
  // `names` below within their arrays.
  if (const int16_t rc = read_servo_currents(&currents); rc != 0) return rc;
  uint8_t names[4 * held_axes] = {};
  int16_t room = sizeof names;
  if (const int16_t rc = read_names_by_kind(0, room, names); rc != 0) return rc;
  // On entry `*count` is the number of records the caller has room for, on return the number
  // filled: 8 with three axes becomes 3. An earlier error leaves it unchanged.
  const int16_t n = std::min<int16_t>(*count, static_cast<int16_t>(core::get_controlled_axes()));
  *count = n;
  for (int16_t i = 0; i < n; ++i) {
    kv_servo_meter& m = r[i];
    // The meter shows the size of the load without its direction: 0xffe7 is -25 and gives 25.
    // Widening before std::abs lets -32768 come out as 32768.
    m.value = std::abs(int32_t{static_cast<int16_t>(currents.values[i])});
    m.places = 0;
    m.unit = 0;
    // Names take four bytes per axis, of which the first is the letter and the second the suffix.
    m.name = static_cast<char>(names[4 * i]);
    m.suffix = static_cast<char>(names[4 * i + 1]);
    m.zero = 0;
  }
  return core::check_link_after(0);
}

}  // namespace kelvo::state

using kelvo::core::frame;
namespace st = kelvo::state;

namespace {

// Runs a reader inside `frame`, which gets the call's name, the handle and the record's address.
// The reader is passed the record alone, as the table readers work on the thread's current
// connection; one that needs the handle must capture it.
template <class Record, class Read>
int16_t servo_call(const char* name, uint16_t handle, Record* r, Read read) {
  return frame(
      name, handle, [&] { return read(r); }, static_cast<const void*>(r));
}

}  // namespace

// Fills both longs of the record from offsets 0 and 4 of its table; the three exports after it
// store a single long straight into the caller's variable.
static int16_t export_cnc_rdposerrs2(const char* call, uint16_t handle, kv_two_longs* data) {
  return servo_call(call, handle, data, [](kv_two_longs* r) {
    return st::read_longs(st::errors2_table, 2, r->values);
  });
}

static int16_t export_cnc_rdposerrz(const char* call, uint16_t handle, int32_t* data) {
  return servo_call(call, handle, data,
                    [](int32_t* r) { return st::read_longs(st::error_z_table, 1, r); });
}

static int16_t export_cnc_rdsynerrsy(const char* call, uint16_t handle, int32_t* data) {
  return servo_call(call, handle, data,
                    [](int32_t* r) { return st::read_longs(st::sync_sy_table, 1, r); });
}

static int16_t export_cnc_rdsynerrrg(const char* call, uint16_t handle, int32_t* data) {
  return servo_call(call, handle, data,
                    [](int32_t* r) { return st::read_longs(st::sync_rg_table, 1, r); });
}

#define KELVO_EXPORTS_HERE_servo KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
