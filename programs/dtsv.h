// The services the cnc_dtsv* calls share: the gate of the data-server option as they see it,
// the board the data server sits on, the place of its block, lock 9 of the current path, the
// CNC-side ownership with PC id 10, the command word at 0xb000 and the C-RAM word at 0xc000
// (issue, wait, finish) with their decoding, and the worker's frame (dtsv_session).
//
// The order of a worker: gate, lock, claim, the command, release, give the lock. The block is
// located again at every step, and every wait (the claim's poll, a command's wait) polls with
// 1 ms sleeps of the platform clock and answers 13 once the CNC time-out of the request engines
// (core::engine_config().response_timeout_ms) has passed. A command that did not end in time
// keeps the ownership; cnc_dtsvftpstat takes its result and gives the ownership back later.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "core/engines.h"
#include "programs/data_server_block.h"

namespace kelvo::programs {

// Where the board number lies in the system area (table 169): 0 or below means board 0, the
// CNC's own data server.
inline constexpr uint32_t dtsv_board_word = 0x1180;
// Boards with a slot record in the system area: 1 to 15.
inline constexpr uint16_t dtsv_board_limit = 15;

// The directory entries of the option, copied by the gate for one call: 169, 170 and 171 of
// the current path.
struct dtsv_tables {
  core::table_directory_entry system_area;
  core::table_directory_entry block;
  core::table_directory_entry status;
};

// The gate: 0 with the three entries; -7 when the directory is shorter than 172 entries or
// table 169 is absent; 6 when table 170 or 171 is absent. Only the size words are tested; the
// option bit is the export's own check. Writes nothing.
int16_t check_dtsv(dtsv_tables& out);

// The board number from the system area: 0 for board 0 (a value of 0 or below).
uint16_t dtsv_board_number(const dtsv_tables& t);

// Decodes a command, C-RAM or detail word: 1 idle (0), -1 running (1 to 0x7fff), 0 ended well
// (0xffff), -2 stopped (0xff00), else 14 with `detail` set to -v - 0x200 for the negative
// value v (left alone for the other answers).
int16_t dtsv_result_code(uint16_t word, int16_t& detail);

// ----- The data-server block -----

// Offsets of the cnc_dtsv* side's fields from the block's start.
namespace dtsv_field {
inline constexpr uint32_t mount_word = 0x0ff6;   // u16, header word of transfer channel 1
inline constexpr uint32_t total = 0x0ff8;        // u32
inline constexpr uint32_t read_index = 0x0ffc;   // u16
inline constexpr uint32_t write_index = 0x0ffe;  // u16
inline constexpr uint32_t command = 0xb000;      // u16 command and result word
inline constexpr uint32_t cancel = 0xb002;       // u16, 0 before every command
inline constexpr uint32_t host_name = 0xb004;    // 256 bytes
inline constexpr uint32_t host_name_size = 256;
inline constexpr uint32_t server_name = 0xb104;  // 16 bytes
inline constexpr uint32_t server_name_size = 16;
inline constexpr uint32_t dir_zero = 0xb114;    // u16, 0 for the directory command
inline constexpr uint32_t dir_wanted = 0xb116;  // u16, 1 to 32
inline constexpr uint32_t dir_first = 0xb118;   // u32
inline constexpr uint32_t dir_second = 0xb11c;  // u32
inline constexpr uint32_t dir_entries = 0xb120;
inline constexpr uint32_t dir_entry_size = 100;
inline constexpr uint16_t dir_entry_limit = 32;
inline constexpr uint32_t settings = 0xbda0;      // 256 bytes
inline constexpr uint32_t cram_command = 0xc000;  // u16
inline constexpr uint32_t cram_zero = 0xc002;     // u16, 0 before the C-RAM command
inline constexpr uint32_t state = 0xf802;  // u16: bit 0 refuses; the change word of message 1
inline constexpr uint32_t message0_flag = 0xf804;  // u16: bit 0 message 0 renewed
inline constexpr uint32_t message1 = 0xf806;       // 480 bytes
inline constexpr uint32_t message0 = 0xfa06;       // 480 bytes
inline constexpr uint32_t message_size = 480;
inline constexpr uint32_t block_size = 0x10000;
}  // namespace dtsv_field

// The detail number of a data server that refuses every command (bit 0 of its state word).
inline constexpr int16_t dtsv_refusing_detail = 499;

// The place of the data-server block, found for one step of a call.
struct dtsv_block {
  uint16_t space;
  uint32_t address;
};

// Board 0: table 170. Board n (1 to 15): the u32 at +0x20 of the board's memory that the slot
// record's pointer (system area + 0x100 + 0x30 n + 0x14) names, in memory space n. 0 with the
// place, or 6 for a board number above 15 (no slot record: a damaged word).
int16_t locate_dtsv_block(const dtsv_tables& t, dtsv_block& out);

// ----- Lock and ownership -----

// Lock 9 of the current path: 0, or -1 when the calling thread holds it already (the extra
// take given back at once) or it cannot be taken.
int16_t take_dtsv_mutex();
void give_dtsv_mutex();

// Claims the data server for the cnc_dtsv* side (PC id 10): 0 granted; 1 held by this side
// already, or another request is pending; -1 held by another party, or refused; 13 when the data
// server neither grants nor refuses within the time-out (both request words are set back to
// none, and a grant that came in between given back).
int16_t claim_dtsv_block(const dtsv_tables& t);
// 0 when the owner word read 10 and was freed, else 1 (left alone).
int16_t release_dtsv_block(const dtsv_tables& t);

// ----- Commands -----

// The word a command goes through: the command word at 0xb000, or the C-RAM word at 0xc000.
enum class dtsv_word : uint8_t { command, cram };

// The state of a word: 14 with detail 499 while the state word's bit 0 is set, else the word
// decoded as dtsv_result_code; 6 when the block cannot be located. A 14 sets the first detail
// word.
int16_t dtsv_command_state(const dtsv_tables& t, dtsv_word w);
// True while bit 0 of the state word is set: the data server refuses every command.
bool dtsv_refusing(const dtsv_tables& t);
// Issues `code`: 14 (499) when the data server refuses, -1 when the word is not idle (a command
// runs, or a result was not taken); either way nothing is written. Else 0 goes to the word after
// it (0xb002 or 0xc002), then `arguments` writes into the block, then the code goes out: 0.
int16_t issue_dtsv_command(const dtsv_tables& t, dtsv_word w, uint16_t code,
                           core::function_ref<void(const dtsv_block&)> arguments);
// Waits while the command runs: its state once it is no longer -1, or 13 after the time-out
// (the command is left running).
int16_t wait_dtsv_command(const dtsv_tables& t, dtsv_word w);
// Reads the state once more and takes a finished result (0, 14 or -2: the word written 0); the
// state is the answer. A refusing data server's 14 (499) leaves the word alone.
int16_t finish_dtsv_command(const dtsv_tables& t, dtsv_word w);

// ----- The worker's frame -----

// Gate, lock and claim of a worker, each a step of its own so that a worker can make its checks
// between them; undone in the reverse order when the session ends: the ownership released
// (unless held for a command that runs on), then the lock given back. After a link failure (an
// unwinding error) only the lock goes, with every lock of the thread; the owner word keeps 10.
class dtsv_session {
 public:
  dtsv_session();
  ~dtsv_session() noexcept(false);  // a lost link found by the release ends the call
  dtsv_session(const dtsv_session&) = delete;
  dtsv_session& operator=(const dtsv_session&) = delete;

  int16_t gate() { return check_dtsv(tables_); }
  int16_t lock();   // take_dtsv_mutex
  int16_t claim();  // claim_dtsv_block; a grant (0) is released when the session ends
  const dtsv_tables& tables() const { return tables_; }
  // The ownership stays when the session ends (a command runs on), or goes (it was held from an
  // earlier call and its command has ended).
  void hold_ownership() { release_ = false; }
  void release_ownership() { release_ = true; }

 private:
  dtsv_tables tables_{};
  int unwinding_;
  bool locked_ = false;
  bool release_ = false;
};

}  // namespace kelvo::programs
