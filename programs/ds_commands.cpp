// The data-server commands: file copies between the host computer and the data server's disk,
// the disk's files and directories, its listings and information, the host's directory, and the
// names the CNC uses for DNC operation and M198. Each call is one exchange on the command block
// (or a direct read of it) inside a ds_session.
//
// A started command (the copies and deletions on the disk) returns 0 at once and keeps the
// ownership; ds_rdresult takes its result and ds_cancel stops it. Every other call leaves the
// ownership free and the command word 0, except a command that did not end within the CNC
// time-out: it answers 13 and is kept for ds_cancel, which stops whatever code the ds_* calls
// hold the data server for.
#include <cstdint>

#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "programs/data_server.h"

namespace kelvo::programs {
namespace {

namespace cb = ds_command_block;

constexpr int32_t name1_limit = static_cast<int32_t>(cb::name1_size);
constexpr int32_t name2_limit = static_cast<int32_t>(cb::name2_size);
constexpr int16_t wanted_limit = static_cast<int16_t>(cb::entries_wanted_limit);

// Command codes.
constexpr uint16_t get_host_file = 0x21, put_disk_file = 0x22, delete_disk_file = 0x23,
                   disk_info = 0x24, disk_directory = 0x25, rename_disk_file = 0x27,
                   copy_disk_file = 0x28, format_disk = 0x31, check_disk = 0x32,
                   get_host_files = 0x41, put_disk_files = 0x42, delete_host_file = 0x43,
                   host_directory = 0x44, host_directory_detail = 0x45, write_host_number = 0x59,
                   get_host_list = 0x61, put_disk_list = 0x62, delete_disk_list = 0x63,
                   m198_disk_directory = 0xa1, m198_host = 0xa2, dnc_disk_file = 0xa3,
                   dnc_host_file = 0xa4, make_directory = 0xaa, change_directory = 0xab,
                   delete_directory = 0xac;

uint32_t at(const ds_tables& t, uint32_t offset) { return t.block.address + offset; }
uint16_t block_word(const ds_tables& t, uint32_t offset) {
  return core::fetch_space_word(t.block.space, at(t, offset));
}
uint32_t block_long(const ds_tables& t, uint32_t offset) {
  return core::fetch_space_long(t.block.space, at(t, offset));
}
void set_block_word(const ds_tables& t, uint32_t offset, uint16_t v) {
  core::store_space_word(t.block.space, at(t, offset), v);
}
void set_block_long(const ds_tables& t, uint32_t offset, uint32_t v) {
  core::store_space_long(t.block.space, at(t, offset), v);
}
void copy_text(const ds_tables& t, uint32_t offset, int32_t n, char* destination) {
  copy_cnc_text(n, t.block.space, at(t, offset), destination);
}

// The worker's frame: the session (gate, lock 9, the claim with `claim`) around `op`, then the
// link check once the session is undone.
template <class Op>
int16_t with_session(bool claim, Op&& op) {
  int16_t rc = 0;
  {
    ds_session session;
    rc = session.open(claim);
    if (rc == 0) rc = op(session);
  }
  return core::check_link_after(rc);
}

// A command that runs to its result.
int16_t run(uint16_t code, int32_t limit1, const char* name1, int32_t limit2, const char* name2) {
  return with_session(true, [&](ds_session& s) {
    return run_ds_command(s.tables(), code, limit1, name1, limit2, name2);
  });
}

// A command left running: 0 keeps the ownership until ds_rdresult or ds_cancel ends it.
int16_t start(uint16_t code, int32_t limit1, const char* name1, int32_t limit2, const char* name2) {
  return with_session(true, [&](ds_session& s) {
    const int16_t rc = start_ds_command(s.tables(), code, limit1, name1, limit2, name2);
    if (rc == 0) s.keep_ownership();
    return rc;
  });
}

int16_t read_result() {
  return with_session(false, [](ds_session& s) -> int16_t {
    ds_tables& t = s.tables();
    if (read_ds_owner(t) != ds_owner_id) return 1;
    if (read_ds_command(t) == 0) return 1;
    const int16_t rc = wait_ds_result(t, false);
    if (rc == -1) return rc;
    write_ds_command(t, 0);
    release_data_server(t);
    return rc;
  });
}

// Stops whatever command the ds_* calls hold the data server for: a started one, or any command
// kept after a time-out, which would otherwise block the data server for good.
int16_t cancel() {
  return with_session(false, [](ds_session& s) { return stop_held_command(s.tables()); });
}

int16_t write_host_no(int16_t number) {
  return with_session(true, [&](ds_session& s) {
    ds_tables& t = s.tables();
    return exchange_ds_command(
        t, write_host_number, 0,
        [&] { set_block_word(t, cb::host_number, static_cast<uint16_t>(number)); },
        []() -> int16_t { return 0; });
  });
}

int16_t read_disk_info(kv_hdd_info* info) {
  return with_session(true, [&](ds_session& s) {
    ds_tables& t = s.tables();
    return exchange_ds_command(
        t, disk_info, 0,
        [&] {
          set_block_long(t, cb::name2_tail, 1);
          set_block_long(t, cb::hdd_first, 0);
          set_block_word(t, cb::hdd_wanted, 1);
        },
        [&]() -> int16_t {
          info->total = block_long(t, cb::hdd_total);
          info->second = block_long(t, cb::hdd_info_second);
          info->third = block_long(t, cb::hdd_info_third);
          copy_text(t, cb::hdd_info_text, KV_HDD_INFO_TEXT, info->text);
          return 0;
        });
  });
}

int16_t read_disk_directory(const char* directory, int32_t first, int16_t* count,
                            kv_hdd_dir_entry* entries) {
  return with_session(true, [&](ds_session& s) -> int16_t {
    ds_tables& t = s.tables();
    const int16_t wanted = *count;
    if (wanted < 1 || wanted > wanted_limit) return 2;
    return exchange_ds_command(
        t, disk_directory, 0,
        [&] {
          write_ds_names(t, 0, nullptr, name2_limit, directory);
          set_block_long(t, cb::hdd_first, static_cast<uint32_t>(first));
          set_block_word(t, cb::hdd_wanted, static_cast<uint16_t>(wanted));
        },
        [&]() -> int16_t {
          if (directory == nullptr && first >= static_cast<int32_t>(block_long(t, cb::hdd_total)))
            return 3;
          int16_t copied = 0;
          for (int16_t i = 0; i < wanted; ++i) {
            const uint32_t entry = cb::hdd_entries + cb::hdd_entry_size * static_cast<uint32_t>(i);
            kv_hdd_dir_entry& out = entries[i];
            copy_text(t, entry + 0, KV_HDD_NAME, out.name);
            if (out.name[0] == '\0') break;
            copy_text(t, entry + 64, KV_HDD_TEXT2, out.text2);
            copy_text(t, entry + 152, KV_HDD_TEXT3, out.text3);
            out.value16 = block_word(t, entry + 144);
            out.value32 = block_long(t, entry + 148);
            ++copied;
          }
          *count = copied;
          return 0;
        });
  });
}

// The host's directory (kind 0, or kind 1 with details): entries from `first`, and with `total`
// the number the host holds.
int16_t read_host_directory(int16_t kind, int32_t first, int16_t* count, kv_host_dir_entry* list,
                            int32_t* total, int32_t seconds) {
  return with_session(true, [&](ds_session& s) -> int16_t {
    ds_tables& t = s.tables();
    if (kind < 0 || kind > 1) return 4;
    const int16_t wanted = *count;
    if (wanted < 1 || wanted > wanted_limit) return 2;
    return exchange_ds_command(
        t, kind == 0 ? host_directory : host_directory_detail, seconds,
        [&] {
          set_block_long(t, cb::host_first, static_cast<uint32_t>(first));
          set_block_word(t, cb::host_wanted, static_cast<uint16_t>(wanted));
        },
        [&]() -> int16_t {
          const auto held = static_cast<int32_t>(block_long(t, cb::host_total));
          if (first >= held) return 3;
          if (total != nullptr) *total = held;
          int16_t copied = 0;
          for (int16_t i = 0; i < wanted; ++i) {
            const uint32_t entry =
                cb::host_entries + cb::host_entry_size * static_cast<uint32_t>(i);
            copy_text(t, entry, KV_HOST_NAME, list[i].name);
            if (list[i].name[0] == '\0') break;
            ++copied;
          }
          *count = copied;
          return 0;
        });
  });
}

int16_t read_host_info(int32_t* entries, int32_t seconds) {
  return with_session(true, [&](ds_session& s) {
    ds_tables& t = s.tables();
    return exchange_ds_command(
        t, host_directory, seconds,
        [&] {
          set_block_long(t, cb::host_first, 0);
          set_block_word(t, cb::host_wanted, 1);
        },
        [&]() -> int16_t {
          *entries = static_cast<int32_t>(block_long(t, cb::host_total));
          return 0;
        });
  });
}

int16_t delete_host(const char* name, int32_t seconds) {
  return with_session(true, [&](ds_session& s) {
    ds_tables& t = s.tables();
    return exchange_ds_command(
        t, delete_host_file, seconds, [&] { write_ds_names(t, name1_limit, name, 0, nullptr); },
        []() -> int16_t { return 0; });
  });
}

// A direct read of the command block's fields, under the ownership.
template <class Read>
int16_t read_fields(Read&& read) {
  return with_session(true, [&](ds_session& s) -> int16_t {
    read(s.tables());
    return 0;
  });
}

int16_t read_host_no(int16_t* number) {
  return read_fields(
      [&](const ds_tables& t) { *number = static_cast<int16_t>(block_word(t, cb::host_number)); });
}
int16_t read_text(uint32_t offset, int32_t size, char* text) {
  return read_fields([&](const ds_tables& t) { copy_text(t, offset, size, text); });
}
int16_t read_dnc_host_file(int16_t* number, char* name) {
  return read_fields([&](const ds_tables& t) {
    *number = static_cast<int16_t>(block_word(t, cb::dnc_host_number));
    copy_text(t, cb::dnc_host_file, KV_DS_HOST_FILE, name);
  });
}
int16_t read_m198_host(int16_t* number) {
  return read_fields(
      [&](const ds_tables& t) { *number = static_cast<int16_t>(block_word(t, cb::m198_host)); });
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_ds_commands KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
