// Dynamic data: cnc_rddynamic, cnc_rddynamico8, cnc_rddynamic2, cnc_rddynamic3,
// cnc_rddynamic3m, cnc_rdseqnum and cnc_rdblkcount, with the single-counter readers that the
// feed and speed calls share.
#include "state/dynamic.h"

#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "state/alarms.h"
#include "state/common.h"
#include "state/positions.h"
#include "state/program_state.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_dynamic) == 24 + 16 * 8);
static_assert(sizeof(kv_dynamic2) == 28 + 16 * 8);
static_assert(sizeof(kv_dynamic3m) == 540);
static_assert(offsetof(kv_dynamic3m, pos.all.machine) == 156);
static_assert(offsetof(kv_dynamic3m, pos.all.distance) == 412);
static_assert(sizeof(kv_actual) == 8);

constexpr uint16_t sequence_table = 14, feed_table = 15, speed_table = 26, block_table = 109;
constexpr uint32_t speed_high_word = 0x12;  // configuration word: offset of the high word

enum class form { a, b };

using position_reader = int16_t (*)(uint16_t, int16_t, int16_t, kv_axis_values*);
constexpr position_reader position_readers[4] = {read_absolute_position2, read_machine_position,
                                                 read_relative_position2, read_distance_to_go};

// The parts of a dynamic record from record offset 4 on, into `record` of `length` bytes.
int16_t read_dynamic_data(form f, uint16_t handle, int16_t axis, int32_t length, uint8_t* record) {
  const uint32_t k = axis == -1 ? core::get_max_axes() : 1u;
  const int64_t least = (f == form::a ? 24 : 28) + 16 * int64_t{k};
  if (length < least) return KV_LENGTH;
  // The position readers hold KV_MAX_AXES values.
  if (k > held_axes) return KV_LENGTH;
  uint16_t alarm = 0;
  if (const int16_t rc = read_alarm_word(alarm); rc != 0) return rc;
  core::put_field(record, 4, alarm);
  int32_t running = 0, main = 0;
  if (const int16_t rc = read_program_numbers(running, main); rc != 0) return rc;
  uint32_t at = 0;
  if (f == form::a) {
    core::put_field(record, 6, static_cast<uint16_t>(running));
    core::put_field(record, 8, static_cast<uint16_t>(main));
    at = 12;
  } else {
    core::put_field(record, 8, running);
    core::put_field(record, 12, main);
    at = 16;
  }
  for (auto read : {read_sequence_number, read_actual_feed, read_actual_speed}) {
    int32_t v = 0;
    if (const int16_t rc = read(v); rc != 0) return rc;
    core::put_field(record, at, v);
    at += 4;
  }
  const uint32_t filled = axis == -1 ? core::get_controlled_axes() : 1u;
  for (position_reader read : position_readers) {
    kv_axis_values values{};
    if (const int16_t rc = read(handle, axis, static_cast<int16_t>(4 + 4 * k), &values); rc != 0)
      return rc;
    std::memcpy(record + at, values.values, 4 * std::min(filled, k));
    at += 4 * k;
  }
  return 0;
}

int16_t read_dynamic(uint16_t handle, int16_t axis, int16_t length, kv_dynamic* r) {
  if (const int16_t rc = core::refuse_o8_mode(handle); rc != 0) return rc;
  if (length < 4) return KV_LENGTH;
  auto* record = reinterpret_cast<uint8_t*>(r);
  const int16_t rc = read_dynamic_data(form::a, handle, axis, length, record);
  if (rc == 0) r->axis = axis;
  return rc;
}

int16_t read_dynamic_b(uint16_t handle, int16_t axis, int16_t length, kv_dynamic2* r,
                       bool clear_upper) {
  if (length < 4) return KV_LENGTH;
  auto* record = reinterpret_cast<uint8_t*>(r);
  const int16_t rc = read_dynamic_data(form::b, handle, axis, length, record);
  if (rc != 0) return rc;
  r->axis = axis;
  if (clear_upper) core::put_field<uint16_t>(record, 6, 0);
  return 0;
}

// Private record of read_dynamic3: either form for the CNC's axis slots (at most held_axes).
constexpr int32_t private_size = 28 + 16 * held_axes;

int16_t read_dynamic3(uint16_t handle, int16_t axis, int16_t length, kv_dynamic2* r) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (length < (axis == -1 ? 156 : 44)) return KV_LENGTH;
  const bool o8 = core::o8_mode() != 0;
  uint8_t buffer[private_size] = {};
  if (const int16_t rc =
          read_dynamic_data(o8 ? form::b : form::a, handle, axis, private_size, buffer);
      rc != 0)
    return rc;
  r->reserved = 0;
  r->axis = axis;
  r->alarm = core::get_field<int16_t>(buffer, 4);
  uint32_t at;
  if (o8) {
    r->running_program = core::get_field<int32_t>(buffer, 8);
    r->main_program = core::get_field<int32_t>(buffer, 12);
    at = 16;
  } else {
    r->running_program = core::get_field<int16_t>(buffer, 6);
    r->main_program = core::get_field<int16_t>(buffer, 8);
    at = 12;
  }
  r->sequence = core::get_field<int32_t>(buffer, at);
  r->feed = core::get_field<int32_t>(buffer, at + 4);
  r->speed = core::get_field<int32_t>(buffer, at + 8);
  at += 12;
  if (axis == -1) {
    const uint32_t k = core::get_max_axes();
    const uint32_t n = std::min<uint32_t>(core::get_controlled_axes(), k);
    int32_t* lists[4] = {r->pos.all.absolute, r->pos.all.machine, r->pos.all.relative,
                         r->pos.all.distance};
    for (uint32_t list = 0; list < 4; ++list)
      std::memcpy(lists[list], buffer + at + 4 * k * list, 4 * n);
    halve_distance_values(axis, r->pos.all.distance);
  } else {
    r->pos.one.absolute = core::get_field<int32_t>(buffer, at);
    r->pos.one.machine = core::get_field<int32_t>(buffer, at + 4);
    r->pos.one.relative = core::get_field<int32_t>(buffer, at + 8);
    r->pos.one.distance = core::get_field<int32_t>(buffer, at + 12);
    halve_distance_values(axis, &r->pos.one.distance);
  }
  return core::check_link_after(0);
}

int16_t read_dynamic3_m(uint16_t handle, int16_t axis, int16_t length, kv_dynamic3m* r) {
  if (length < (axis == -1 ? 540 : 44)) return KV_LENGTH;
  kv_dynamic2 work{};
  if (const int16_t rc = read_dynamic3(handle, axis, 156, &work); rc != 0) return rc;
  r->reserved = 0;
  r->axis = axis;
  std::memcpy(reinterpret_cast<uint8_t*>(r) + 4, reinterpret_cast<const uint8_t*>(&work) + 4, 24);
  if (axis == -1) {
    const uint32_t n = std::min<uint32_t>(core::get_controlled_axes(), held_axes);
    for (uint32_t i = 0; i < n; ++i) {
      r->pos.all.absolute[i] = work.pos.all.absolute[i];
      r->pos.all.machine[i] = work.pos.all.machine[i];
      r->pos.all.relative[i] = work.pos.all.relative[i];
      r->pos.all.distance[i] = work.pos.all.distance[i] % 100000000;
    }
  } else {
    r->pos.one = work.pos.one;
    r->pos.one.distance %= 100000000;
  }
  return 0;
}

int16_t read_table_long(uint16_t table, int32_t& value) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  value = static_cast<int32_t>(table_long(core::table_entry(table), 0));
  return core::check_link_exit(0);
}

}  // namespace

int16_t read_sequence_number(int32_t& value) { return read_table_long(sequence_table, value); }
int16_t read_actual_feed(int32_t& value) { return read_table_long(feed_table, value); }

int16_t read_actual_record(int16_t (*reader)(int32_t&), kv_actual* record) {
  int32_t v = 0;
  const int16_t rc = reader(v);
  if (rc == 0) record->value = v;
  return rc;
}

int32_t speed_of_table(const core::table_directory_entry& e) {
  const uint32_t low = table_word(e, 0);
  const uint32_t high = table_word(e, core::read_config_word(speed_high_word));
  return static_cast<int32_t>(high << 16 | low);
}

int16_t read_actual_speed(int32_t& value) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  value = speed_of_table(core::table_entry(speed_table));
  return core::check_link_exit(0);
}

int16_t read_block_count(uint32_t& value) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const core::table_directory_entry e = core::table_entry(block_table);
  if (e.size == 0) return KV_NO_OPTION;
  value = table_long(e, 0);
  return core::check_link_exit(0);
}

}  // namespace kelvo::state

using kelvo::core::frame;
namespace st = kelvo::state;

static int16_t cnc_rdblkcount_worker([[maybe_unused]] uint16_t handle, uint32_t* count) {
  if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
  uint32_t v = 0;
  const int16_t rc = st::read_block_count(v);
  if (rc == 0) *count = v;
  return rc;
}

#define KELVO_EXPORTS_HERE_dynamic KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
