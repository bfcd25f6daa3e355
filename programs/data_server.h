// The services of the data-server calls: the gate of the option, the locks of the data-server
// block and of the transfer status, the ownership claim through the CNC-side owner words, the
// command mailbox (command word and cancel word of the command block) and the same exchange on
// the transfer command word of channel 1, the status-block wait, and the text rule of the
// block's text fields.
//
// The common order of a data-server worker (ds_session does steps 1 to 3 and 5 to 6):
//   1. check_data_server; 2. take_ds_mutex; 3. claim_data_server; 4. the operation;
//   5. release_data_server (not after a command started and left running); 6. give_ds_mutex;
//   7. check_link_after, in the worker.
//
// Every wait polls with 1 ms sleeps of the platform clock and gives up once the CNC time-out of
// the request engines (core::engine_config().response_timeout_ms) has passed: a data server that
// never answers makes the wait answer 13. A command that did not end in time keeps the ownership
// and its command word (ds_tables::command_kept), so that stop_held_command can stop it later.
//
// All of it works on the calling thread's current connection; a CNC memory access on a lost link
// ends the exported call in progress through its return point.
#pragma once

#include <cstdint>

#include "core/engines.h"
#include "programs/data_server_block.h"

namespace kelvo::programs {

// ----- Gate and locks -----

// The gate of every data-server call but the word search: 0 with the five entries; 6 when the
// option bit is clear, a table is absent (size or address 0) or the board's data-server flag
// is clear; -7 when the directory does not reach table 322. Writes nothing.
int16_t check_data_server(ds_tables& out);

// Lock 9 (the data-server block) and lock 10 (the transfer status) of path 1, whatever the
// current path: 0, or 13 when the calling thread holds the lock already (nothing more is
// taken) or it cannot be taken. Another thread or process holding it makes the caller wait.
int16_t take_ds_mutex();
void give_ds_mutex();
int16_t take_ds_updn_mutex();
void give_ds_updn_mutex();

// ----- Ownership -----

uint16_t read_ds_owner(const ds_tables& t);
// The data server's answer to a request for the ownership.
enum class ds_claim : uint8_t { granted, refused, timed_out };
// Writes `id` into both request words and waits for the data server to grant (the owner word
// reads `id`) or refuse (the first request word reads 0x8000). After the time-out the request
// is withdrawn (both request words none) and a grant that came in between is given back. The
// claims of both call families make their own checks first and answer from this.
ds_claim request_ownership(const ds_tables& t, uint16_t id);
// Claims the data server for `id`: 0, or 13 when another holds it, the data server refuses,
// or it neither grants nor refuses within the time-out (the request words are then set back to
// none and the claim released as usual, in case it was granted in between).
int16_t claim_data_server(const ds_tables& t, uint16_t id = ds_owner_id);
// Gives the ownership back when the owner word reads `id` and no command of this call was
// kept running; otherwise leaves it.
void release_data_server(const ds_tables& t, uint16_t id = ds_owner_id);

// ----- Command mailbox -----

uint16_t read_ds_command(const ds_tables& t);
// 0 to the cancel word, then `code` to the command word (0 ends an exchange).
void write_ds_command(const ds_tables& t, uint16_t code);
// Decodes the command word: 0 success, 1 idle, -2 stopped, 14 another error (its value the
// first detail number); while the command runs -1 at once without `wait`, else the wait goes
// on until the command ends, or answers 13 after the time-out (the command kept).
int16_t wait_ds_result(ds_tables& t, bool wait);
// Asks a running command to stop (the cancel word set); answers wait_ds_result without waiting.
int16_t cancel_ds_command(ds_tables& t);
// The two name fields: name 1 with min(limit 1, 256) bytes, name 2 with min(limit 2, 64), each
// an empty text when its limit is 0 or less or its text is null; the u32 after each set to 0.
void write_ds_names(const ds_tables& t, int32_t limit1, const char* name1, int32_t limit2,
                    const char* name2);
// 13 when the command word is not 0; else the names and the command are written: 0.
int16_t start_ds_command(ds_tables& t, uint16_t code, int32_t limit1, const char* name1,
                         int32_t limit2, const char* name2);
// start_ds_command, then the result awaited and the exchange ended (command word 0); answers the
// decoded result, or 13 (command word busy, or the command did not end in time).
int16_t run_ds_command(ds_tables& t, uint16_t code, int32_t limit1, const char* name1,
                       int32_t limit2, const char* name2);
// A command with fields of its own: 13 when the command word is not 0; else `arguments` writes
// the command's fields (names included), the code goes out, the result is awaited (with the
// caller's limit in seconds as wait_ds_result_timed, 0 or less: none), `results` reads the
// block when the result is 0 and answers the result instead, and the exchange ends. A command
// that did not end in time answers 13 and is kept.
int16_t exchange_ds_command(ds_tables& t, uint16_t code, int32_t seconds,
                            core::function_ref<void()> arguments,
                            core::function_ref<int16_t()> results);
// Waits for the result with a limit of whole seconds (0 or less: none): when the limit passes
// while the command runs, the cancel word is set and the data server's final answer awaited.
int16_t wait_ds_result_timed(ds_tables& t, int32_t seconds);
// Stops the command the ds_* calls hold the data server for (the owner word reads 19), with
// lock 9 of path 1 held: any running code, a started command or one kept after a time-out, is
// cancelled and its final answer taken; a waiting result is taken; either way the exchange is
// ended and the ownership released, and the answer is the decoded result (13 when the stopped
// command does not end in time, kept again). 1 when the owner word does not read 19, and 1 when
// no command is held: that ownership was left by a call that ended on a lost link (no call holds
// it between calls) and is given back.
int16_t stop_held_command(ds_tables& t);

// ----- Transfer command word of channel 1 -----

uint16_t read_transfer_command(const ds_tables& t);
void write_transfer_command(const ds_tables& t, uint16_t code);
// As wait_ds_result, on the transfer command word (a time-out answers 13, the word left).
int16_t wait_transfer_result(ds_tables& t, bool wait);
int16_t cancel_transfer_command(ds_tables& t);

// ----- Transfer status block -----

// Takes the result of a transfer the CNC carried out: -1 while busy without `wait` (with it the
// wait goes on, 13 after the time-out); 1 when no result is waiting; else the result word (its
// detail word the first detail number when it is 14), and the done word is cleared.
int16_t wait_updn_status(ds_tables& t, bool wait);

// ----- Texts -----

// Copies a text of CNC memory into a field of n bytes, byte by byte up to and including its
// NUL: 1 when it met the NUL, 0 when it copied n bytes without one (the caller terminates the
// field). A field of 0 bytes or less gets nothing and answers 1.
int16_t fetch_cnc_text(int32_t n, uint16_t space, uint32_t address, char* destination);
// fetch_cnc_text with the field terminated: at most n - 1 characters and a NUL.
void copy_cnc_text(int32_t n, uint16_t space, uint32_t address, char* destination);
// Writes a text with a limit of n bytes, byte by byte up to and including its NUL; a text of n
// bytes or more keeps its first n - 1 and a NUL. A null text is written as an empty one; a
// limit of 0 or less writes nothing.
void store_cnc_text(int32_t n, uint16_t space, uint32_t address, const char* text);

// ----- The worker's frame -----

// Steps 1 to 3 of a data-server worker, undone when the session ends: the ownership released
// (unless kept), then lock 9 given back. After a link failure (an unwinding error) only the
// lock goes, with every lock of the thread; the owner word then stays for stop_held_command.
class ds_session {
 public:
  explicit ds_session(uint16_t id = ds_owner_id);
  ~ds_session() noexcept(false);  // a lost link found by the release ends the call
  ds_session(const ds_session&) = delete;
  ds_session& operator=(const ds_session&) = delete;

  // The gate, lock 9 and (with `claim`) the claim: 0, or the first failing code with what was
  // taken given back.
  int16_t open(bool claim = true);
  ds_tables& tables() { return tables_; }
  // The ownership stays when the session ends: a command was started and runs on.
  void keep_ownership() { keep_ = true; }

 private:
  ds_tables tables_{};
  uint16_t id_;
  int unwinding_;  // exceptions in flight when the session began
  bool locked_ = false;
  bool claimed_ = false;
  bool keep_ = false;
};

}  // namespace kelvo::programs
