// Laser data read from CNC tables: values the CNC keeps one to a table (tables 278 to 292), some
// beside laser parameters, and the discharge block of table 429. Each value is one bus read at
// the table's place, made once.
#include <cstdint>
#include <span>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "diagnosis/decimal_stamp.h"
#include "diagnosis/laser_model.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

using core::table_directory_entry;

constexpr uint16_t error_table = 288;
constexpr uint16_t comment_table = 292;
constexpr uint16_t discharge_table = 429;
constexpr uint32_t comment_room = KV_LASER_COMMENT_SIZE;

// One field of a masked record: a value table or a parameter, its width and its record offset.
// Field k of a record is bit k of its mask.
struct masked_field {
  bool parameter;
  uint16_t number;
  uint8_t width;  // 2 or 4 bytes
  uint8_t offset;
};

constexpr masked_field actual_fields[] = {
    {false, 289, 2, 0x02},
    {false, 290, 2, 0x04},
    {false, 291, 2, 0x06},
};
constexpr masked_field power_fields[] = {
    {false, 278, 2, 0x02},
    {false, 279, 2, 0x04},
    {false, 280, 2, 0x06},
    {false, 281, 4, 0x08},
};
constexpr masked_field command_fields[] = {
    {false, 282, 4, 0x04}, {false, 283, 2, 0x08},  {false, 284, 2, 0x0a},
    {false, 285, 2, 0x0c}, {true, 15100, 2, 0x0e}, {true, 15135, 2, 0x10},
    {false, 286, 2, 0x12}, {true, 15530, 2, 0x14}, {false, 287, 4, 0x18},
};

// A table's location as its entry gives it: the window space code names the CNC window (an
// absolute offset in it), any other space is read on the bus as it is. One read each: these
// values are taken as read, where core::read_space_* reads a window word until it holds.
bool in_window(uint16_t space) {
  const core::connection* c = core::current_connection();
  return c != nullptr && space == c->window_space_code;
}

uint8_t read_byte_at(uint16_t space, uint32_t addr) {
  return in_window(space) ? core::read_window_raw_byte(addr) : core::bus_read_byte(space, addr);
}
uint16_t read_word_at(uint16_t space, uint32_t addr) {
  return in_window(space) ? core::read_window_raw_word(addr) : core::bus_read_word(space, addr);
}
uint32_t read_long_at(uint16_t space, uint32_t addr) {
  return in_window(space) ? core::read_window_raw_long(addr) : core::bus_read_long(space, addr);
}

int16_t read_masked(uint16_t handle, std::span<const masked_field> fields, void* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  auto* out = static_cast<uint8_t*>(record);
  uint16_t mask = 0;
  core::put_field(out, 0, mask);
  if (check_laser_model() != 0) return core::check_link_after(1);
  for (size_t k = 0; k < fields.size(); ++k) {
    const masked_field& f = fields[k];
    uint32_t value = 0;
    if (f.parameter) {
      mask = static_cast<uint16_t>(mask | 1u << k);
      core::put_field(out, 0, mask);
      uint16_t word = 0;
      if (core::read_param_word(f.number, word) != 0) return core::check_link_after(-6);
      value = word;
    } else {
      table_directory_entry entry{};
      if (const int16_t rc = core::check_table_entry(f.number, entry); rc != 0)
        return core::check_link_after(rc);
      mask = static_cast<uint16_t>(mask | 1u << k);
      core::put_field(out, 0, mask);
      value = f.width == 2 ? read_word_at(entry.space, entry.address)
                           : read_long_at(entry.space, entry.address);
    }
    if (f.width == 2) {
      core::put_field(out, f.offset, static_cast<uint16_t>(value));
    } else {
      core::put_field(out, f.offset, value);
    }
  }
  return core::check_link_after(0);
}

}  // namespace

int16_t read_laser_actual(uint16_t handle, kv_laser_actual* record) {
  return read_masked(handle, actual_fields, record);
}

int16_t read_laser_power(uint16_t handle, kv_laser_power* record) {
  return read_masked(handle, power_fields, record);
}

int16_t read_laser_command(uint16_t handle, kv_laser_command* record) {
  return read_masked(handle, command_fields, record);
}

// The comment: bytes up to and with its NUL, at most the caller's 25 and never past the table's
// end; a comment that ends without a NUL is cut there to make room for one.
int16_t read_laser_comment(uint16_t handle, char* comment) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (check_laser_model() != 0) return core::check_link_after(1);
  table_directory_entry entry{};
  if (const int16_t rc = core::check_table_entry(comment_table, entry); rc != 0)
    return core::check_link_after(rc);
  const uint32_t room = entry.size < comment_room ? entry.size : comment_room;
  for (uint32_t i = 0; i < room; ++i) {
    comment[i] = static_cast<char>(read_byte_at(entry.space, entry.address + i));
    if (comment[i] == '\0') return core::check_link_after(0);
  }
  comment[room == comment_room ? comment_room - 1 : room] = '\0';
  return core::check_link_after(2);
}

int16_t read_laser_error(uint16_t handle, int16_t* value) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (check_laser_model() != 0) return core::check_link_after(1);
  table_directory_entry entry{};
  if (const int16_t rc = core::check_table_entry(error_table, entry); rc != 0)
    return core::check_link_after(rc);
  *value = static_cast<int16_t>(read_word_at(entry.space, entry.address));
  return core::check_link_after(0);
}

// The discharge block, field by field; it runs on any machine type.
int16_t read_discharge_block(uint16_t handle, kv_discharge_record* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry entry{};
  if (const int16_t rc = core::check_table_entry(discharge_table, entry); rc != 0)
    return core::check_link_after(rc);
  const uint16_t space = entry.space;
  const uint32_t at = entry.address;
  record->kind = read_byte_at(space, at);
  split_decimal(read_long_at(space, at + 0x01), record->date);
  split_decimal(read_long_at(space, at + 0x05), record->time);
  for (uint32_t k = 0; k < 4; ++k)
    record->words[k] = static_cast<int16_t>(read_word_at(space, at + 0x09 + 2 * k));
  record->value = read_word_at(space, at + 0x11);
  for (uint32_t a = 0; a < 5; ++a)
    for (uint32_t k = 0; k < 8; ++k)
      record->arrays[a][k] = read_word_at(space, at + 0x13 + 0x10 * a + 2 * k);
  return core::check_link_after(0);
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_laser_data KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
