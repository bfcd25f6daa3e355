#include "programs/data_server.h"

#include <exception>

#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "platform/platform.h"
#include "programs/updn_status.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

namespace cb = ds_command_block;

bool present(const core::table_directory_entry& e) { return e.size != 0 && e.address != 0; }

uint16_t word_at(const core::table_directory_entry& e, uint32_t offset) {
  return core::fetch_space_word(e.space, e.address + offset);
}
void set_word_at(const core::table_directory_entry& e, uint32_t offset, uint16_t v) {
  core::store_space_word(e.space, e.address + offset, v);
}

bool running(uint16_t word) { return static_cast<int16_t>(word) > 0; }

// A result word of the command or a transfer word, once it is no longer positive.
int16_t decode_result(uint16_t word) {
  switch (word) {
    case ds_result_success:
      return 0;
    case 0:
      return 1;
    case ds_result_stopped:
      return -2;
    default:
      core::set_detail_number(word);  // the error value, as a signed 16-bit number
      return 14;
  }
}

// The wait on a command or transfer word at `offset` of the block.
int16_t wait_word(ds_tables& t, uint32_t offset, bool wait, bool keep_on_timeout) {
  uint16_t word = word_at(t.block, offset);
  if (running(word)) {
    if (!wait) return -1;
    progress_bound bound;
    do {
      if (!bound.pause()) {
        if (keep_on_timeout) t.command_kept = true;
        return 13;
      }
      word = word_at(t.block, offset);
    } while (running(word));
  }
  return decode_result(word);
}

// Lock `number` of path 1.
int16_t take_path1_lock(uint16_t number) {
  const int count = core::take_path_lock(1, number);
  if (count == 1) return 0;
  if (count > 1) core::give_path_lock(1, number);  // held already: the extra take goes back
  return 13;
}

}  // namespace

// ----- Gate and locks -----

int16_t check_data_server(ds_tables& out) {
  if (core::check_option_flag() != 0) return 6;
  ds_tables t{};
  core::table_directory_entry* const entries[] = {&t.board, &t.mode, &t.status, &t.block,
                                                  &t.system_area};
  const uint16_t numbers[] = {ds_board_table, ds_mode_table, ds_status_table, ds_block_table,
                              ds_system_table};
  for (int i = 0; i < 5; ++i) {
    // The board's table lies highest: once the directory reaches it, it reaches the others.
    if (core::get_table_entry(numbers[i], *entries[i]) != 0) return -7;
    // An entry with a size but no address is no table either: nothing is written at address 0.
    if (!present(*entries[i])) return 6;
  }
  if ((word_at(t.board, ds_board::flags) & ds_board::data_server_flag) == 0) return 6;
  out = t;
  return 0;
}

int16_t take_ds_mutex() { return take_path1_lock(core::data_server_mailbox_lock); }
void give_ds_mutex() { core::give_path_lock(1, core::data_server_mailbox_lock); }
int16_t take_ds_updn_mutex() { return take_path1_lock(core::data_server_files_lock); }
void give_ds_updn_mutex() { core::give_path_lock(1, core::data_server_files_lock); }

// ----- Ownership -----

uint16_t read_ds_owner(const ds_tables& t) { return word_at(t.system_area, ds_system::owner); }

ds_claim request_ownership(const ds_tables& t, uint16_t id) {
  const core::table_directory_entry& area = t.system_area;
  set_word_at(area, ds_system::request, id);
  set_word_at(area, ds_system::second_request, id);
  if (read_ds_owner(t) == id) return ds_claim::granted;
  progress_bound bound;
  for (;;) {
    if (word_at(area, ds_system::request) == ds_claim_refused) return ds_claim::refused;
    if (read_ds_owner(t) == id) return ds_claim::granted;
    if (!bound.pause()) break;
  }
  // No answer: the request is withdrawn, and a grant that came in between is given back.
  set_word_at(area, ds_system::request, ds_no_request);
  set_word_at(area, ds_system::second_request, ds_no_request);
  release_data_server(t, id);
  return ds_claim::timed_out;
}

int16_t claim_data_server(const ds_tables& t, uint16_t id) {
  if (read_ds_owner(t) != ds_no_owner) return 13;
  return request_ownership(t, id) == ds_claim::granted ? 0 : 13;
}

void release_data_server(const ds_tables& t, uint16_t id) {
  if (t.command_kept) return;
  if (read_ds_owner(t) == id) set_word_at(t.system_area, ds_system::owner, ds_no_owner);
}

// ----- Command mailbox -----

uint16_t read_ds_command(const ds_tables& t) { return word_at(t.block, cb::command); }

void write_ds_command(const ds_tables& t, uint16_t code) {
  set_word_at(t.block, cb::cancel, 0);
  set_word_at(t.block, cb::command, code);
}

int16_t wait_ds_result(ds_tables& t, bool wait) {
  return wait_word(t, cb::command, wait, /*keep_on_timeout=*/true);
}

int16_t cancel_ds_command(ds_tables& t) {
  const int16_t rc = wait_ds_result(t, false);
  if (rc == -1) set_word_at(t.block, cb::cancel, ds_cancel_request);
  return rc;
}

void write_ds_names(const ds_tables& t, int32_t limit1, const char* name1, int32_t limit2,
                    const char* name2) {
  const uint16_t space = t.block.space;
  const uint32_t block = t.block.address;
  auto write_name = [&](int32_t limit, const char* name, uint32_t field, uint32_t size,
                        uint32_t tail) {
    if (limit > 0 && name != nullptr) {
      store_cnc_text(limit < static_cast<int32_t>(size) ? limit : static_cast<int32_t>(size), space,
                     block + field, name);
    } else {
      core::store_space_byte(space, block + field, 0);
    }
    core::store_space_long(space, block + tail, 0);
  };
  write_name(limit1, name1, cb::name1, cb::name1_size, cb::name1_tail);
  write_name(limit2, name2, cb::name2, cb::name2_size, cb::name2_tail);
}

int16_t start_ds_command(ds_tables& t, uint16_t code, int32_t limit1, const char* name1,
                         int32_t limit2, const char* name2) {
  if (read_ds_command(t) != 0) return 13;
  write_ds_names(t, limit1, name1, limit2, name2);
  write_ds_command(t, code);
  return 0;
}

int16_t run_ds_command(ds_tables& t, uint16_t code, int32_t limit1, const char* name1,
                       int32_t limit2, const char* name2) {
  return exchange_ds_command(
      t, code, 0, [&] { write_ds_names(t, limit1, name1, limit2, name2); },
      []() -> int16_t { return 0; });
}

int16_t exchange_ds_command(ds_tables& t, uint16_t code, int32_t seconds,
                            core::function_ref<void()> arguments,
                            core::function_ref<int16_t()> results) {
  if (read_ds_command(t) != 0) return 13;
  arguments();
  write_ds_command(t, code);
  int16_t rc = wait_ds_result_timed(t, seconds);
  if (t.command_kept) return 13;  // left to a later cancel
  if (rc == 0) rc = results();
  write_ds_command(t, 0);
  return rc;
}

int16_t wait_ds_result_timed(ds_tables& t, int32_t seconds) {
  if (seconds > 0) {
    const uint32_t start = platform::tick_ms();
    while (wait_ds_result(t, false) == -1) {
      if ((platform::tick_ms() - start) / 1000 >= static_cast<uint32_t>(seconds)) {
        cancel_ds_command(t);
        break;
      }
      platform::sleep_ms(1);
    }
  }
  return wait_ds_result(t, true);
}

int16_t stop_held_command(ds_tables& t) {
  if (read_ds_owner(t) != ds_owner_id) return 1;
  const uint16_t word = read_ds_command(t);
  if (word == 0) {
    // Every ds_* call claims and releases under lock 9 of path 1, which the caller holds: an
    // owner word of 19 with no command is left from a call that ended on a lost link.
    release_data_server(t);
    return 1;
  }
  if (running(word)) cancel_ds_command(t);
  const int16_t rc = wait_ds_result(t, true);
  if (t.command_kept) return 13;
  write_ds_command(t, 0);
  release_data_server(t);
  return rc;
}

// ----- Transfer command word of channel 1 -----

uint16_t read_transfer_command(const ds_tables& t) { return word_at(t.block, ds_channel::command); }

void write_transfer_command(const ds_tables& t, uint16_t code) {
  set_word_at(t.block, ds_channel::cancel, 0);
  set_word_at(t.block, ds_channel::command, code);
}

int16_t wait_transfer_result(ds_tables& t, bool wait) {
  return wait_word(t, ds_channel::command, wait, /*keep_on_timeout=*/false);
}

int16_t cancel_transfer_command(ds_tables& t) {
  const int16_t rc = wait_transfer_result(t, false);
  if (rc == -1) set_word_at(t.block, ds_channel::cancel, ds_cancel_request);
  return rc;
}

// ----- Transfer status block -----

int16_t wait_updn_status(ds_tables& t, bool wait) {
  const updn_status_place place = updn_status_place::of_entry(t.status);
  if (updn_busy(place)) {
    if (!wait) return -1;
    if (!wait_updn_idle(place)) return 13;
  }
  return take_updn_result(place);
}

// ----- Texts -----

int16_t fetch_cnc_text(int32_t n, uint16_t space, uint32_t address, char* destination) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t byte = core::fetch_space_byte(space, address + static_cast<uint32_t>(i));
    destination[i] = static_cast<char>(byte);
    if (byte == 0) return 1;
  }
  return n > 0 ? 0 : 1;
}

void copy_cnc_text(int32_t n, uint16_t space, uint32_t address, char* destination) {
  if (n > 0 && fetch_cnc_text(n, space, address, destination) == 0) destination[n - 1] = '\0';
}

void store_cnc_text(int32_t n, uint16_t space, uint32_t address, const char* text) {
  if (text == nullptr) text = "";
  for (int32_t i = 0; i < n; ++i) {
    // The last byte of the field is a NUL whatever the text holds there.
    const uint8_t byte = i + 1 < n ? static_cast<uint8_t>(text[i]) : 0;
    core::store_space_byte(space, address + static_cast<uint32_t>(i), byte);
    if (byte == 0) return;
  }
}

// ----- The worker's frame -----

ds_session::ds_session(uint16_t id) : id_(id), unwinding_(std::uncaught_exceptions()) {}

ds_session::~ds_session() noexcept(false) {
  struct lock_give {
    bool locked;
    ~lock_give() {
      if (locked) give_ds_mutex();
    }
  } give{locked_};
  // An unwinding error is a lost link: no access to the CNC is made then.
  if (claimed_ && !keep_ && std::uncaught_exceptions() == unwinding_)
    release_data_server(tables_, id_);
}

int16_t ds_session::open(bool claim) {
  if (const int16_t rc = check_data_server(tables_); rc != 0) return rc;
  if (const int16_t rc = take_ds_mutex(); rc != 0) return rc;
  locked_ = true;
  if (claim) {
    if (const int16_t rc = claim_data_server(tables_, id_); rc != 0) {
      give_ds_mutex();
      locked_ = false;
      return rc;
    }
    claimed_ = true;
  }
  return 0;
}

}  // namespace kelvo::programs
