// The commands of the data-server channel: FTP get and put with their status poll, deletion,
// the directory listing, the settings, disk format and check, the C-RAM save and read, the header
// of transfer channel 1 and the two message texts. Each command is one exchange on the command
// word (or the C-RAM word) inside a dtsv_session; the reads of the block take neither the lock
// nor the ownership.
//
// An FTP command returns 0 once started and holds the data server until cnc_dtsvftpstat reports
// its end; so does a command that did not end within the CNC time-out (answered 13).
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "programs/dtsv.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

namespace f = dtsv_field;

// Command codes of the command word, and the one of the C-RAM word.
constexpr uint16_t ftp_get = 0x21, ftp_put = 0x22, delete_server_file = 0x23,
                   server_directory = 0x24, read_server_settings = 0x25,
                   write_server_settings = 0x26, format_disk = 0x31, check_disk = 0x32,
                   save_cram_code = 0x71;

// The settings area: where each record byte goes, and the NULs that end its fields.
constexpr uint32_t settings_low = 221;       // record bytes 0..220 at area 0x00..0xdc
constexpr uint32_t settings_high_at = 0xe0;  // record bytes 221..252 at area 0xe0..0xff
constexpr uint32_t settings_high = 32;
constexpr uint32_t settings_read_skip = 48;  // record bytes 48..79: write-only field 3
constexpr uint32_t settings_read_resume = 80;
constexpr uint32_t settings_nuls[] = {0x0f, 0x2f, 0x4f, 0xcf, 0xdc, 0xef, 0xff};
// The last byte of every field read back, as record offsets.
constexpr uint32_t settings_field_ends[] = {15, 47, 207, 220, 236, 252};

uint16_t word_at(const dtsv_block& b, uint32_t offset) {
  return core::fetch_space_word(b.space, b.address + offset);
}
uint32_t long_at(const dtsv_block& b, uint32_t offset) {
  return core::fetch_space_long(b.space, b.address + offset);
}
void set_word_at(const dtsv_block& b, uint32_t offset, uint16_t v) {
  core::store_space_word(b.space, b.address + offset, v);
}
void read_bytes(const dtsv_block& b, uint32_t offset, void* destination, uint32_t n) {
  core::fetch_space_block(b.space, b.address + offset, destination, n);
}
void write_bytes(const dtsv_block& b, uint32_t offset, const void* source, uint32_t n) {
  const auto* bytes = static_cast<const uint8_t*>(source);
  for (uint32_t i = 0; i < n; ++i)
    core::store_space_byte(b.space, b.address + offset + i, bytes[i]);
}

// A name up to and including its NUL, at most `limit` bytes: a longer one is cut there without
// a NUL, as the data server takes it.
void write_name(const dtsv_block& b, uint32_t offset, uint32_t limit, const char* name) {
  for (uint32_t i = 0; i < limit; ++i) {
    const auto byte = static_cast<uint8_t>(name[i]);
    core::store_space_byte(b.space, b.address + offset + i, byte);
    if (byte == 0) return;
  }
}

// The option check and the link checks around a worker.
template <class Op>
int16_t framed(Op&& op) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  return core::check_link_exit(op());
}

// Lock and claim of a command: 0, or the answer (the claim's 13 passes, its other refusals and
// an own held ownership are -1).
int16_t lock_and_claim(dtsv_session& s) {
  if (s.lock() != 0) return -1;
  const int16_t rc = s.claim();
  if (rc == 0 || rc == 13) return rc;
  return -1;
}

// A command that runs to its result, inside a session that has passed the gate: the lock, the
// claim, the issue, the wait; `on_wait` sees the waited state (and may read the block) before
// the finish, `on_finish` after it. A command that did not end in time keeps the ownership.
template <class Arguments, class OnWait, class OnFinish>
int16_t run_command(dtsv_session& s, uint16_t code, Arguments&& arguments, OnWait&& on_wait,
                    OnFinish&& on_finish) {
  if (const int16_t rc = lock_and_claim(s); rc != 0) return rc;
  const dtsv_tables& t = s.tables();
  if (const int16_t rc = issue_dtsv_command(t, dtsv_word::command, code, arguments); rc != 0)
    return rc;
  const int16_t waited = wait_dtsv_command(t, dtsv_word::command);
  if (waited == 13) {
    s.hold_ownership();  // taken by cnc_dtsvftpstat once it ends
    return 13;
  }
  if (waited != 0 && waited != 14 && waited != -2) return waited;  // the block was lost
  on_wait(waited);
  const int16_t rc = finish_dtsv_command(t, dtsv_word::command);
  on_finish(rc);
  return rc;
}

void no_arguments(const dtsv_block&) {}
void nothing(int16_t) {}

// The block of the call's current step, for the reads after a command.
dtsv_block block_of(const dtsv_tables& t) {
  dtsv_block b{};
  if (locate_dtsv_block(t, b) != 0) b = {t.block.space, t.block.address};
  return b;
}

int16_t start_ftp(uint16_t code, const char* host_name, const char* server_name) {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    if (const int16_t rc = lock_and_claim(s); rc != 0) return rc;
    const int16_t rc =
        issue_dtsv_command(s.tables(), dtsv_word::command, code, [&](const dtsv_block& b) {
          write_name(b, f::host_name, f::host_name_size, host_name);
          write_name(b, f::server_name, f::server_name_size, server_name);
        });
    if (rc == 0) s.hold_ownership();  // the FTP command runs on
    return rc;
  });
}

int16_t ftp_status() {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    if (s.lock() != 0) return -1;
    const dtsv_tables& t = s.tables();
    const int16_t claim = s.claim();
    if (claim == 0) return 1;  // granted now: no command was held (released at the end)
    if (claim != 1) return claim;
    // Held by this side; a pending request of another (owner word not 10) is not ours to take.
    if (core::fetch_space_word(t.system_area.space, t.system_area.address + ds_system::owner) !=
        dtsv_owner_id)
      return -1;
    const int16_t rc = finish_dtsv_command(t, dtsv_word::command);
    // Held on while it runs, and while a refusing data server hides its result.
    if (rc != -1 && !(rc == 14 && dtsv_refusing(t))) s.release_ownership();
    return rc;
  });
}

int16_t run_plain(uint16_t code) {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    return run_command(s, code, no_arguments, nothing, nothing);
  });
}

int16_t delete_file(const char* server_name) {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    return run_command(
        s, delete_server_file,
        [&](const dtsv_block& b) {
          write_name(b, f::server_name, f::server_name_size, server_name);
        },
        nothing, nothing);
  });
}

int16_t read_directory(const char* name, int16_t count, kv_dtsv_dir* dir) {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    if (count < 1 || count > static_cast<int16_t>(f::dir_entry_limit)) return 3;
    const dtsv_tables& t = s.tables();
    return run_command(
        s, server_directory,
        [&](const dtsv_block& b) {
          write_name(b, f::server_name, f::server_name_size, name);
          set_word_at(b, f::dir_zero, 0);
          set_word_at(b, f::dir_wanted, static_cast<uint16_t>(count));
        },
        [&](int16_t state) {
          if (state != 0) return;
          const dtsv_block b = block_of(t);
          dir->first = long_at(b, f::dir_first);
          dir->second = long_at(b, f::dir_second);
          // Entries up to the first empty one, whatever the count asked.
          uint16_t copied = 0;
          for (; copied < f::dir_entry_limit; ++copied) {
            const uint32_t at = f::dir_entries + f::dir_entry_size * copied;
            if (core::fetch_space_byte(b.space, b.address + at) == 0) break;
            read_bytes(b, at, dir->entries[copied], f::dir_entry_size);
          }
          dir->count = copied;
        },
        nothing);
  });
}

int16_t read_settings(kv_dtsv_settings* settings) {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    const dtsv_tables& t = s.tables();
    if (dtsv_board_number(t) != 0) return 1;
    return run_command(s, read_server_settings, no_arguments, nothing, [&](int16_t state) {
      if (state != 0) return;
      const dtsv_block b = block_of(t);
      auto* record = reinterpret_cast<char*>(settings);
      read_bytes(b, f::settings, record, settings_read_skip);
      read_bytes(b, f::settings + settings_read_resume, record + settings_read_resume,
                 settings_low - settings_read_resume);
      read_bytes(b, f::settings + settings_high_at, record + settings_low, settings_high);
      // Each field is a text: terminated, whatever the data server left in its last byte.
      for (uint32_t end : settings_field_ends) record[end] = '\0';
    });
  });
}

int16_t write_settings(const kv_dtsv_settings* settings) {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    if (dtsv_board_number(s.tables()) != 0) return 1;
    return run_command(
        s, write_server_settings,
        [&](const dtsv_block& b) {
          const auto* record = reinterpret_cast<const char*>(settings);
          write_bytes(b, f::settings, record, settings_low);
          write_bytes(b, f::settings + settings_high_at, record + settings_low, settings_high);
          const uint8_t nul = 0;
          for (uint32_t at : settings_nuls) write_bytes(b, f::settings + at, &nul, 1);
        },
        nothing, nothing);
  });
}

int16_t save_cram() {
  return framed([&]() -> int16_t {
    dtsv_session s;
    if (const int16_t rc = s.gate(); rc != 0) return rc;
    const dtsv_tables& t = s.tables();
    if (dtsv_board_number(t) != 0) return 1;
    if (s.lock() != 0) return -1;
    // A result left by a save that outlived its wait is taken first: with no ownership to hold
    // it, nothing else ever would, and every later save would answer -1.
    finish_dtsv_command(t, dtsv_word::cram);
    if (const int16_t rc = issue_dtsv_command(t, dtsv_word::cram, save_cram_code, no_arguments);
        rc != 0)
      return rc;
    const int16_t waited = wait_dtsv_command(t, dtsv_word::cram);
    if (waited == 13 || (waited != 0 && waited != 14 && waited != -2)) return waited;
    return finish_dtsv_command(t, dtsv_word::cram);
  });
}

int16_t read_cram(int32_t start, int32_t* length, void* buffer) {
  return framed([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    if (start < 0 || start > 0xffff) return 3;
    if (*length <= 0) return 2;
    const int32_t room = static_cast<int32_t>(f::block_size) - start;
    const int32_t n = *length < room ? *length : room;
    dtsv_block b{};
    if (const int16_t rc = locate_dtsv_block(t, b); rc != 0) return rc;
    read_bytes(b, static_cast<uint32_t>(start), buffer, static_cast<uint32_t>(n));
    *length = n;
    return 0;
  });
}

int16_t read_monitor(kv_dtsv_mntinfo* info) {
  return framed([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    dtsv_block b{};
    if (const int16_t rc = locate_dtsv_block(t, b); rc != 0) return rc;
    info->word = word_at(b, f::mount_word);
    info->total = long_at(b, f::total);
    info->read_index = word_at(b, f::read_index);
    info->write_index = word_at(b, f::write_index);
    return 0;
  });
}

// One message into the caller's buffer, re-read while the data server renews it meanwhile; a
// data server that keeps renewing it answers 13 after the CNC time-out.
int16_t read_message(int16_t kind, char* message) {
  return framed([&]() -> int16_t {
    dtsv_tables t{};
    if (const int16_t rc = check_dtsv(t); rc != 0) return rc;
    if (dtsv_board_number(t) != 0) return 1;
    if (kind < 0 || kind > 1) return 4;
    dtsv_block b{};
    if (const int16_t rc = locate_dtsv_block(t, b); rc != 0) return rc;
    auto copy = [&](uint32_t text) {
      read_bytes(b, text, message, f::message_size);
      message[f::message_size] = '\0';
    };
    progress_bound bound;
    if (kind == 0) {
      for (;;) {
        set_word_at(b, f::message0_flag, word_at(b, f::message0_flag) & ~1u);
        copy(f::message0);
        if ((word_at(b, f::message0_flag) & 1) == 0) return 0;
        if (!bound.pause()) return 13;
      }
    }
    uint16_t before = word_at(b, f::state);
    for (;;) {
      copy(f::message1);
      const uint16_t after = word_at(b, f::state);
      if (after == before) return 0;
      before = after;
      if (!bound.pause()) return 13;
    }
  });
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_dtsv_commands KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
