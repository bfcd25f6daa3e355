#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/errors.h"
#include "core/link.h"
#include "core/locks.h"
#include "core/node_flags.h"
#include "core/process.h"

namespace kelvo::core {
namespace {

constexpr uint16_t board_area = 0x10;
constexpr uint16_t board_registers = 0x30;
constexpr uint16_t window_space = 0x20;
constexpr uint32_t window_base = 0xc00000;
constexpr uint32_t register_base = 0x800000;

constexpr uint32_t window_space_code_word = 0x110;
constexpr uint32_t board_error_word = 0x620;
constexpr uint32_t link_register = 4;
constexpr uint32_t ready_word = 0xd0002;
constexpr uint32_t run_word = 0xd0004;
constexpr uint32_t session_word = 0xd0024;

constexpr uint16_t link_up = 0x100;
constexpr uint16_t cnc_ready = 0x20;
constexpr uint16_t error_pending = 0x10;

constexpr int16_t link_down = -9;

// The link checks read the board without the all-ones escalation: they are its means.
uint16_t board_word(uint32_t offset) { return static_cast<uint16_t>(read_board_word(offset)); }

uint16_t window_word(uint32_t offset) {
  return bus_read_word_unchecked(window_space, window_base + offset);
}

// Status of the mapped CNC memory, under the window space code the board shows now. A code too
// large to name a board word reads as all status bits set.
uint16_t board_status_word() {
  const uint32_t code = board_word(window_space_code_word);
  return board_word((code << 4) + 4);
}

bool escalation_allowed() {
  const connection* c = current_connection();
  return process().board_type != 1 && c != nullptr && c->return_point != nullptr;
}

}  // namespace

int32_t read_board_word(uint32_t offset) {
  if ((offset & 1) != 0 || offset > 0xffe) return -1;
  return bus_read_word_unchecked(board_area, offset);
}

uint16_t read_board_register(uint32_t offset) {
  return bus_read_word_unchecked(board_registers, register_base + offset);
}

uint16_t cnc_session_word() { return window_word(session_word); }

int16_t check_link_register() {
  return (read_board_register(link_register) & link_up) != 0 ? 0 : link_down;
}

int16_t check_session_word(uint16_t expected) { return cnc_session_word() != expected ? -8 : 0; }

int16_t check_link_ready() {
  const uint16_t reg = read_board_register(link_register);
  if ((reg & link_up) == 0) return link_down;
  if ((reg & cnc_ready) == 0) return -1;
  if ((window_word(ready_word) & 1) == 0) return -1;
  const uint16_t run = window_word(run_word);
  if ((run & 4) != 0 && (run & 8) == 0) return -1;
  if ((board_status_word() & 1) != 0) return -4;
  return 0;
}

int16_t check_link_type1() {
  const uint16_t status = board_status_word();
  if (status & 1) return -4;
  if (status & 0x100) return -10;
  if (board_word(board_error_word) & 1) return -11;
  if (status & 2) return -5;
  return 0;
}

int16_t check_link_type2() {
  const int16_t ready = check_link_ready();
  if (ready == -1) return -8;
  if (ready != 0) return ready;
  if (const connection* c = current_connection()) {
    if (check_session_word(c->session_word) != 0) return -8;
  }
  const uint16_t reg = read_board_register(link_register);
  if ((reg & link_up) == 0) return link_down;
  const uint16_t status = board_status_word();
  if ((reg & error_pending) == 0) return (status & 2) ? -5 : 0;
  if (status & 1) return -4;
  if (status & 0x100) return -10;
  return -11;
}

int16_t check_link() {
  if (process().board_type == 1) return check_link_type1();
  const int16_t code = check_link_type2();
  if (code != 0) drop_link();
  return code;
}

void drop_link() {
  release_all_locks();
  connection* c = current_connection();
  if (c == nullptr) return;
  c->upload_active = 0;
  c->download_active = 0;
  c->dnc_active = 0;
  c->typed = {};  // the typed download and data upload held locks 0x107 and 7
  c->reserved_channel = 0;
  // The node's history-stop owner flag, the first of its two shared words, seen by every process.
  exchange_node_flag(node_flag::history_stop, 0);
}

void check_all_ones() {
  if (!escalation_allowed()) return;
  const int16_t code = check_link_register();
  if (code == 0) return;  // the link is up: the all-ones value is genuine data
  drop_link();
  raise_error(code);
}

void link_lost() {
  if (!escalation_allowed()) return;
  drop_link();
  raise_error(link_down);
}

void port_stays_busy() {
  const connection* c = current_connection();
  if (c == nullptr || c->return_point == nullptr) return;
  if (process().board_type != 1) drop_link();
  raise_error(link_down);
}

}  // namespace kelvo::core
