#include "programs/dtsv.h"

#include <exception>

#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "programs/data_server.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

// Slot records of the option boards in the system area.
constexpr uint32_t slot_records = 0x100, slot_record_size = 0x30, slot_pointer = 0x14;
constexpr uint32_t board_block_pointer = 0x20;  // in the board's memory

uint16_t system_word(const dtsv_tables& t, uint32_t offset) {
  return core::fetch_space_word(t.system_area.space, t.system_area.address + offset);
}
void set_system_word(const dtsv_tables& t, uint32_t offset, uint16_t v) {
  core::store_space_word(t.system_area.space, t.system_area.address + offset, v);
}

uint32_t word_offset(dtsv_word w) {
  return w == dtsv_word::cram ? dtsv_field::cram_command : dtsv_field::command;
}
uint32_t zero_offset(dtsv_word w) {
  return w == dtsv_word::cram ? dtsv_field::cram_zero : dtsv_field::cancel;
}

bool refusing(const dtsv_block& b) {
  return (core::fetch_space_word(b.space, b.address + dtsv_field::state) & 1) != 0;
}

// The state of the word, with the block located: 14 (499) while refusing, else the decoding.
int16_t state_at(const dtsv_block& b, dtsv_word w) {
  int16_t detail = 0;
  int16_t rc = 0;
  if (refusing(b)) {
    detail = dtsv_refusing_detail;
    rc = 14;
  } else {
    rc = dtsv_result_code(core::fetch_space_word(b.space, b.address + word_offset(w)), detail);
  }
  if (rc == 14) core::set_detail_number(static_cast<uint16_t>(detail));
  return rc;
}

}  // namespace

int16_t check_dtsv(dtsv_tables& out) {
  if (core::directory_entry_count() < 172) return -7;
  dtsv_tables t{};
  t.system_area = core::table_entry(ds_system_table);
  t.block = core::table_entry(ds_block_table);
  t.status = core::table_entry(ds_status_table);
  if (t.system_area.size == 0) return -7;
  if (t.block.size == 0 || t.status.size == 0) return 6;
  out = t;
  return 0;
}

uint16_t dtsv_board_number(const dtsv_tables& t) {
  const auto n = static_cast<int16_t>(
      core::fetch_space_word(t.system_area.space, t.system_area.address + dtsv_board_word));
  return n > 0 ? static_cast<uint16_t>(n) : 0;
}

int16_t dtsv_result_code(uint16_t word, int16_t& detail) {
  if (word == 0) return 1;
  if (word == 0xffff) return 0;
  if (word == 0xff00) return -2;
  const auto v = static_cast<int16_t>(word);
  if (v > 0) return -1;
  detail = static_cast<int16_t>(-static_cast<int32_t>(v) - 0x200);
  return 14;
}

// ----- The data-server block -----

int16_t locate_dtsv_block(const dtsv_tables& t, dtsv_block& out) {
  const uint16_t board = dtsv_board_number(t);
  if (board == 0) {
    out = {t.block.space, t.block.address};
    return 0;
  }
  if (board > dtsv_board_limit) return 6;
  const uint32_t pointer =
      core::fetch_space_long(t.system_area.space, t.system_area.address + slot_records +
                                                      slot_record_size * board + slot_pointer);
  out = {board, core::fetch_space_long(board, pointer + board_block_pointer)};
  return 0;
}

// ----- Lock and ownership -----

int16_t take_dtsv_mutex() {
  const int count = core::take_current_path_lock(core::data_server_mailbox_lock);
  if (count == 1) return 0;
  if (count > 1) core::give_current_path_lock(core::data_server_mailbox_lock);
  return -1;
}

void give_dtsv_mutex() { core::give_current_path_lock(core::data_server_mailbox_lock); }

int16_t claim_dtsv_block(const dtsv_tables& t) {
  const uint16_t owner = system_word(t, ds_system::owner);
  if (owner == dtsv_owner_id) return 1;
  if (owner != ds_no_owner) return -1;
  if (system_word(t, ds_system::request) != ds_no_request) return 1;
  ds_tables words{};
  words.system_area = t.system_area;
  switch (request_ownership(words, dtsv_owner_id)) {
    case ds_claim::granted:
      return 0;
    case ds_claim::refused:
      return -1;
    case ds_claim::timed_out:
      break;
  }
  return 13;
}

int16_t release_dtsv_block(const dtsv_tables& t) {
  if (system_word(t, ds_system::owner) != dtsv_owner_id) return 1;
  set_system_word(t, ds_system::owner, ds_no_owner);
  return 0;
}

// ----- Commands -----

int16_t dtsv_command_state(const dtsv_tables& t, dtsv_word w) {
  dtsv_block b{};
  if (const int16_t rc = locate_dtsv_block(t, b); rc != 0) return rc;
  return state_at(b, w);
}

bool dtsv_refusing(const dtsv_tables& t) {
  dtsv_block b{};
  return locate_dtsv_block(t, b) == 0 && refusing(b);
}

int16_t issue_dtsv_command(const dtsv_tables& t, dtsv_word w, uint16_t code,
                           core::function_ref<void(const dtsv_block&)> arguments) {
  dtsv_block b{};
  if (const int16_t rc = locate_dtsv_block(t, b); rc != 0) return rc;
  if (refusing(b)) {
    core::set_detail_number(static_cast<uint16_t>(dtsv_refusing_detail));
    return 14;
  }
  int16_t detail = 0;
  const uint16_t word = core::fetch_space_word(b.space, b.address + word_offset(w));
  if (dtsv_result_code(word, detail) != 1) return -1;  // running, or a result not taken
  core::store_space_word(b.space, b.address + zero_offset(w), 0);
  arguments(b);
  core::store_space_word(b.space, b.address + word_offset(w), code);
  return 0;
}

int16_t wait_dtsv_command(const dtsv_tables& t, dtsv_word w) {
  progress_bound bound;
  for (;;) {
    const int16_t rc = dtsv_command_state(t, w);
    if (rc != -1) return rc;
    if (!bound.pause()) return 13;
  }
}

int16_t finish_dtsv_command(const dtsv_tables& t, dtsv_word w) {
  dtsv_block b{};
  if (const int16_t rc = locate_dtsv_block(t, b); rc != 0) return rc;
  const int16_t rc = state_at(b, w);
  // A stopped command's word is taken too: left there, it would make every later command -1.
  if ((rc == 0 || rc == 14 || rc == -2) && !refusing(b))
    core::store_space_word(b.space, b.address + word_offset(w), 0);
  return rc;
}

// ----- The worker's frame -----

dtsv_session::dtsv_session() : unwinding_(std::uncaught_exceptions()) {}

dtsv_session::~dtsv_session() noexcept(false) {
  struct lock_give {
    bool locked;
    ~lock_give() {
      if (locked) give_dtsv_mutex();
    }
  } give{locked_};
  // An unwinding error is a lost link: no access to the CNC is made then.
  if (release_ && std::uncaught_exceptions() == unwinding_) release_dtsv_block(tables_);
}

int16_t dtsv_session::lock() {
  const int16_t rc = take_dtsv_mutex();
  locked_ = rc == 0;
  return rc;
}

int16_t dtsv_session::claim() {
  const int16_t rc = claim_dtsv_block(tables_);
  release_ = rc == 0;
  return rc;
}

}  // namespace kelvo::programs
