// The data server's formats in CNC memory, as the ds_* and cnc_dtsv* calls reach them: the
// directory tables of the option, the ownership words of its system area, the data-server block
// with its command block and transfer channels, the transfer status block and the Ethernet
// board's area. Every place is a (memory space, address) pair from a directory entry plus an
// offset; values are little-endian.
#pragma once

#include <cstdint>

#include "core/directory.h"

namespace kelvo::programs {

// Directory tables of the data-server option.
inline constexpr uint16_t ds_system_table = 169;  // system area: the ownership words
inline constexpr uint16_t ds_block_table = 170;   // data-server block
inline constexpr uint16_t ds_status_table = 171;  // transfer status block
inline constexpr uint16_t ds_mode_table = 239;    // data-server mode byte
inline constexpr uint16_t ds_board_table = 322;   // Ethernet board area

// PC identifiers in the ownership words.
inline constexpr uint16_t ds_owner_id = 19;    // the ds_* calls
inline constexpr uint16_t dtsv_owner_id = 10;  // the cnc_dtsv* calls
inline constexpr uint16_t ds_no_owner = 0xffff;
inline constexpr uint16_t ds_no_request = 0xffff;
inline constexpr uint16_t ds_claim_refused = 0x8000;  // written by the data server

// Ownership words in the system area (table 169), u16 each.
namespace ds_system {
inline constexpr uint32_t owner = 0xb30;
inline constexpr uint32_t request = 0xb46;
inline constexpr uint32_t second_request = 0xb6e;
}  // namespace ds_system

// Command and transfer words: 0 idle, a positive code pending or running, then the data
// server's result: success, stopped, or another negative error value.
inline constexpr uint16_t ds_result_success = 0xffff;
inline constexpr uint16_t ds_result_stopped = 0x8000;
inline constexpr uint16_t ds_cancel_request = 0xffff;  // in a cancel word: stop the command

// The command block of the data-server block (table 170); offsets from the block's start.
namespace ds_command_block {
inline constexpr uint32_t command = 0xb000;  // u16
inline constexpr uint32_t cancel = 0xb002;   // u16
inline constexpr uint32_t name1 = 0xb004;    // char[256]
inline constexpr uint32_t name1_size = 256;
inline constexpr uint32_t name1_tail = 0xb104;  // u32, 0 with every name write
inline constexpr uint32_t name2 = 0xb108;       // char[64]
inline constexpr uint32_t name2_size = 64;
inline constexpr uint32_t name2_tail = 0xb148;       // u32, 0 with every name write
inline constexpr uint32_t host_number = 0xb14c;      // u16
inline constexpr uint32_t hdd_first = 0xb150;        // u32
inline constexpr uint32_t hdd_wanted = 0xb156;       // u16
inline constexpr uint32_t hdd_total = 0xb15c;        // u32; first value of the disk information
inline constexpr uint32_t hdd_info_second = 0xb160;  // u32
inline constexpr uint32_t hdd_info_third = 0xb164;   // u32
inline constexpr uint32_t hdd_info_text = 0xb168;    // char[32]
inline constexpr uint32_t hdd_entries = 0xb188;      // 32 entries of 168 bytes
inline constexpr uint32_t hdd_entry_size = 168;
inline constexpr uint32_t host_first = 0xc688;    // u32
inline constexpr uint32_t host_wanted = 0xc68e;   // u16
inline constexpr uint32_t host_total = 0xc694;    // u32
inline constexpr uint32_t host_entries = 0xc698;  // 32 texts of 128 bytes
inline constexpr uint32_t host_entry_size = 128;
inline constexpr uint32_t m198_directory = 0xd6a4;    // char[32]
inline constexpr uint32_t m198_host = 0xd6c4;         // u16
inline constexpr uint32_t dnc_disk_file = 0xd6cc;     // char[32]
inline constexpr uint32_t dnc_host_number = 0xd72c;   // u16
inline constexpr uint32_t dnc_host_file = 0xd730;     // char[256]
inline constexpr uint32_t entries_wanted_limit = 32;  // directory entries a command delivers
}  // namespace ds_command_block

// Transfer channels: channel 1 at the block's start, channels 2 to 8 after the 64 KB block.
inline constexpr uint16_t ds_channel_limit = 8;
// The offset of channel n (1 to 8) from the block's start; 0 for a number outside 1..8.
constexpr uint32_t ds_channel_offset(uint16_t n) {
  return n >= 2 && n <= ds_channel_limit ? 0x10000u + 0xb000u * (n - 2u) : 0;
}

// Fields of a transfer channel; offsets from the channel's start.
namespace ds_channel {
inline constexpr uint32_t command = 0x00c;     // u16 transfer command word
inline constexpr uint32_t cancel = 0x00e;      // u16 transfer cancel word
inline constexpr uint32_t slot0_full = 0x010;  // u16
inline constexpr uint32_t slot1_full = 0x012;  // u16
inline constexpr uint32_t slot0 = 0x01a;       // u16 length, u16 last-block flag, 256 bytes
inline constexpr uint32_t slot1 = 0x11e;
inline constexpr uint32_t slot_data_size = 256;
inline constexpr uint32_t name = 0x222;  // char[64]
inline constexpr uint32_t name_size = 64;
inline constexpr uint32_t mount_word = 0xff6;   // u16
inline constexpr uint32_t total = 0xff8;        // u32
inline constexpr uint32_t read_index = 0xffc;   // u16, written by the PC
inline constexpr uint32_t write_index = 0xffe;  // u16, written by the data server
inline constexpr uint32_t ring = 0x1000;
inline constexpr uint32_t ring_size = 0xa000;
}  // namespace ds_channel

// Transfer codes of channel 1.
inline constexpr uint16_t ds_transfer_to_server = 2;
inline constexpr uint16_t ds_transfer_to_host = 3;
inline constexpr uint16_t ds_transfer_check_name = 0x15;

// The transfer status block (table 171), u16 each.
namespace ds_status {
inline constexpr uint32_t busy = 0;
inline constexpr uint32_t done = 2;
inline constexpr uint32_t result = 4;
inline constexpr uint32_t detail = 6;
}  // namespace ds_status

// The Ethernet board's area (table 322).
namespace ds_board {
inline constexpr uint32_t channel_count = 0x08;  // u16
inline constexpr uint32_t flags = 0x40;          // u16
inline constexpr uint16_t data_server_flag = 0x08;
}  // namespace ds_board

// The directory entries of the option, copied by the gate for one call: 169, 170, 171, 239 and
// 322, in that order. Passed to every service of the call; it does not outlive the call.
struct ds_tables {
  core::table_directory_entry system_area;
  core::table_directory_entry block;
  core::table_directory_entry status;
  core::table_directory_entry mode;
  core::table_directory_entry board;
  // A command of this call did not end within the CNC time-out: its ownership and its command
  // word are kept for a later cancel, so the release of this call leaves the ownership alone.
  bool command_kept;
};

}  // namespace kelvo::programs
