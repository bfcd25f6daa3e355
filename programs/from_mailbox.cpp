#include "programs/from_mailbox.h"

#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "platform/platform.h"
#include "programs/backup.h"
#include "programs/backup_state.h"

namespace kelvo::programs {
namespace {

constexpr uint32_t poll_ms = 128;
constexpr int claim_polls = 10;

core::table_directory_entry system_area() {
  core::table_directory_entry area{};
  core::locate_system_area(area);
  return area;
}
uint16_t area_word(const core::table_directory_entry& a, uint32_t offset) {
  return core::fetch_space_word(a.space, a.address + offset);
}
void set_area_word(const core::table_directory_entry& a, uint32_t offset, uint16_t v) {
  core::store_space_word(a.space, a.address + offset, v);
}

uint8_t page_byte(uint32_t offset) { return core::read_window_raw_byte(from_page_at + offset); }
uint16_t page_word(uint32_t offset) { return core::read_window_raw_word(from_page_at + offset); }

// A failed command: the CNC's error code again as the first detail word, the failure recorded,
// the ownership given back.
int16_t handshake_failed() {
  core::set_detail_number(read_box_word(from_box::error));
  backup().recorded_error = 5;
  release_backup_owner();
  return 5;
}

int16_t handshake(bool may_retry) {
  const auto c = static_cast<uint16_t>(read_box_word(from_box::command) ^ from_box::toggle);
  write_box_word(from_box::command, c);
  // The CNC echoes the toggle when it has finished; one that never does is given up once the
  // CNC time-out of the engines has passed.
  const uint32_t start = platform::tick_ms();
  uint16_t status = read_box_word(from_box::status);
  while ((status & from_box::toggle) != (c & from_box::toggle)) {
    if (platform::tick_ms() - start >= core::engine_config().response_timeout_ms) {
      backup().recorded_error = 5;
      release_backup_owner();
      return 13;
    }
    platform::sleep_ms(poll_ms);
    status = read_box_word(from_box::status);
  }
  if ((status & from_box::failed) == 0) return 0;

  const uint16_t error = read_box_word(from_box::error);
  core::set_detail_number(error);
  const uint16_t sub = read_box_word(from_box::sub_code);
  if (may_retry && error == from_error_load_retry &&
      (sub == from_box::load_kind_zero_sub || sub == from_box::load_kind_one_sub) &&
      read_box_long(from_box::page_offset) == 0) {
    // One retry pair for a load's first page: a step with half pages, then the page again.
    write_box_word(from_box::sub_code, from_box::retry_step);
    write_box_long(from_box::page_size, from_retry_page_size);
    int16_t rc = handshake(false);
    if (rc == 0) {
      write_box_word(from_box::sub_code, sub);
      write_box_long(from_box::page_size, from_page_size);
      rc = handshake(false);
      if (rc == 0) return 0;
    }
    if (rc == 13) return 13;
  }
  return handshake_failed();
}

}  // namespace

uint16_t read_box_word(uint32_t field) { return core::read_window_raw_word(from_box::at + field); }
uint32_t read_box_long(uint32_t field) { return core::read_window_raw_long(from_box::at + field); }
void write_box_word(uint32_t field, uint16_t v) {
  core::write_window_raw_word(from_box::at + field, v);
}
void write_box_long(uint32_t field, uint32_t v) {
  core::write_window_raw_long(from_box::at + field, v);
}
void write_box_name(const char* name) {
  char field[8] = {};
  for (size_t i = 0; i < sizeof field && name[i] != '\0'; ++i) field[i] = name[i];
  core::write_window_raw_bytes(from_box::at + from_box::name, sizeof field, field);
}

int16_t claim_backup_owner() {
  const core::table_directory_entry area = system_area();
  if (area_word(area, backup_area::owner) != backup_owner_free) return 13;
  set_area_word(area, backup_area::request, backup_owner_id);
  set_area_word(area, backup_area::second_request, backup_owner_id);
  for (int poll = 0; poll < claim_polls; ++poll) {
    if (area_word(area, backup_area::owner) == backup_owner_id) {
      backup().owns = 1;
      return 0;
    }
    if (area_word(area, backup_area::request) == backup_refused) {
      set_area_word(area, backup_area::request, backup_owner_free);
      return 13;
    }
    platform::sleep_ms(poll_ms);
  }
  set_area_word(area, backup_area::request, backup_owner_free);
  set_area_word(area, backup_area::second_request, backup_owner_free);
  return 13;
}

void release_backup_owner() {
  backup_state& b = backup();
  if (b.owns == 0) return;
  b.owns = 0;
  const core::table_directory_entry area = system_area();
  if (area_word(area, backup_area::owner) == backup_owner_id)
    set_area_word(area, backup_area::owner, backup_owner_free);
}

void setup_backup_mailbox(int16_t module) {
  const core::table_directory_entry area = system_area();
  core::store_space_long(area.space, area.address + backup_area::mailbox_pointer, 0);
  const uint16_t space = core::window_space_code();
  write_box_word(from_box::status, 0);
  write_box_word(from_box::file_word, 0);
  write_box_long(from_box::reserved, 0);
  write_box_word(from_box::error, 0);
  write_box_word(from_box::command, from_box::transfer);
  write_box_word(from_box::sub_code, 0);
  write_box_word(from_box::reserved2, 0);
  write_box_long(from_box::page_size, from_page_size);
  write_box_long(from_box::page_address, from_page_at);
  write_box_long(from_box::page_offset, 0);
  write_box_word(from_box::page_count, 0);
  write_box_word(from_box::window_space, space);
  const char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  core::write_window_raw_bytes(from_box::at + from_box::name, sizeof blanks, blanks);
  write_box_word(from_box::slot, from_module_slot(module));
  core::store_space_long(area.space, area.address + backup_area::mailbox_pointer,
                         (static_cast<uint32_t>(space) << 24) | from_box::at);
}

int16_t from_handshake() { return handshake(true); }

uint8_t from_module_slot(int16_t module) {
  if (module < 0 || module > 0xff) return core::slot_not_found;
  return core::find_module_slot(static_cast<uint8_t>(module));
}

void note_from_failure(uint16_t detail) {
  core::set_detail_number(detail);
  backup_state& b = backup();
  if (b.active == 0) b.recorded_error = 5;
}

void clear_from_failure() {
  core::set_detail_number(0);
  backup_state& b = backup();
  if (b.active == 0) b.recorded_error = 0;
}

int16_t read_from_directory(uint16_t handle, int16_t module, from_directory& out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_backup_support(); rc != 0) return rc;
  if (from_module_slot(module) == core::slot_not_found) {
    note_from_failure(from_no_module);
    return 5;
  }
  // The claim comes first: the set-up rewrites the mailbox another owner may be using.
  if (claim_backup_owner() != 0) return 13;
  setup_backup_mailbox(module);
  if (backup().active == 0) backup().recorded_error = 0;
  write_box_word(from_box::sub_code, from_box::read_directory);
  write_box_word(from_box::command, from_box::list_directory);
  if (const int16_t rc = from_handshake(); rc != 0) return rc;

  out = from_directory{};
  out.module = module;
  for (uint32_t i = 0; i < 8; ++i) out.ident[i] = static_cast<char>(page_byte(i));
  const auto count = static_cast<int16_t>(page_word(8));
  if (count < 0) {
    // A count that sizes the walk below may not be negative.
    release_backup_owner();
    note_from_failure(0);
    return 5;
  }
  out.count = count < from_directory_room ? count : from_directory_room;
  for (int32_t k = 0; k < out.count; ++k) {
    from_entry& e = out.entries[k];
    const uint32_t at = 0x0a + 48u * static_cast<uint32_t>(k);
    for (uint32_t i = 0; i < 8; ++i) e.name[i] = static_cast<char>(page_byte(at + i));
    e.form = page_byte(at + 9) == '1' ? 1 : 0;
    e.pages = static_cast<int8_t>(page_byte(at + 0x0b));
    e.size =
        e.pages * static_cast<int32_t>(from_page_size) + static_cast<int32_t>(from_stream_head);
    e.attribute = static_cast<int16_t>(page_word(at + 0x20));
  }
  release_backup_owner();
  return core::check_link_after(0);
}

}  // namespace kelvo::programs
