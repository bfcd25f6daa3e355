// The services of the FROM calls: the ownership of the CNC's backup function (the owner and
// request words of the system area, id 10), the backup mailbox through which a command for a
// FROM file is handed to the CNC, the handshake that runs one command, and the directory of one
// module.
//
// The mailbox (42 bytes at window offset 0xc2d50) and the 128 KB data page (window offset
// 0xe0000) are reached without the path offset, so every path and every connection to the CNC
// sees the same ones: a caller claims the ownership before it writes either.
//
// All of it works on the calling thread's current connection; a CNC memory access on a lost link
// ends the exported call in progress through its return point.
#pragma once

#include <cstdint>

namespace kelvo::programs {

inline constexpr uint16_t backup_owner_id = 10;
inline constexpr uint16_t backup_owner_free = 0xffff;
inline constexpr uint16_t backup_refused = 0x8000;

// System-area words of the backup functions.
namespace backup_area {
inline constexpr uint32_t mailbox_pointer = 0x888;  // u32: 0 while the mailbox is set up
inline constexpr uint32_t owner = 0xaf0;            // u16: 0xffff free, else the owner's id
inline constexpr uint32_t request = 0xb16;          // u16: the claimant's id; 0x8000 refused
inline constexpr uint32_t second_request = 0xb2e;   // u16: the claimant's id, written last
}  // namespace backup_area

// The backup mailbox, by offset from its window offset.
namespace from_box {
inline constexpr uint32_t at = 0xc2d50;
inline constexpr uint32_t status = 0x00;        // u16: bit 15 echoes the command's, bit 7 failed
inline constexpr uint32_t file_word = 0x02;     // u16: the loaded file's own word
inline constexpr uint32_t reserved = 0x04;      // u32
inline constexpr uint32_t error = 0x08;         // u16: the CNC's error code when bit 7 is set
inline constexpr uint32_t command = 0x0a;       // u16: bit 15 the handshake toggle
inline constexpr uint32_t sub_code = 0x0c;      // u16
inline constexpr uint32_t reserved2 = 0x0e;     // u16
inline constexpr uint32_t page_size = 0x10;     // u32
inline constexpr uint32_t page_address = 0x14;  // u32: CNC address of the data page
inline constexpr uint32_t page_offset = 0x18;   // u32: offset of the page within the file
inline constexpr uint32_t page_count = 0x1c;    // u16: pages of the file
inline constexpr uint32_t window_space = 0x1e;  // u16: space code of the CNC window
inline constexpr uint32_t name = 0x20;          // char[8], not terminated
inline constexpr uint32_t slot = 0x28;          // u16: module slot, 0xff when absent
inline constexpr uint32_t size = 0x2a;

inline constexpr uint16_t toggle = 0x8000;  // in the command and status words
inline constexpr uint16_t failed = 0x0080;  // in the status word

// Commands and sub-codes.
inline constexpr uint16_t list_directory = 4, transfer = 6, load_kind_one = 15;
inline constexpr uint16_t read_directory = 0x200, delete_file = 0x400, save_kind_one = 0x102,
                          save_kind_zero = 0x103, load_kind_zero_sub = 3, load_kind_one_sub = 4,
                          retry_step = 0;
}  // namespace from_box

// The data page.
inline constexpr uint32_t from_page_at = 0xe0000;
inline constexpr uint32_t from_page_size = 0x20000;
inline constexpr uint32_t from_retry_page_size = 0x10000;
inline constexpr uint32_t from_stream_head = 128;  // bytes of the head before the pages

// CNC error codes the library acts on, and the details it sets itself.
inline constexpr uint16_t from_error_load_retry = 5;  // a load's first page: retried once
inline constexpr uint16_t from_error_walk_stop = 9;   // ends a walk over the modules
inline constexpr uint16_t from_no_module = 10;        // detail: the module is not present
inline constexpr uint16_t from_no_file = 5;           // detail: the directory holds no such file

inline constexpr int from_directory_room = 32;  // entries the library keeps of one module

struct from_entry {
  char name[9];       // 8 characters and a NUL
  int32_t form;       // 1 for a form-1 file
  int32_t size;       // bytes of the transfer stream: pages x 128 KB + 128
  int32_t pages;      // the directory's page count (signed)
  int32_t attribute;  // the attribute word
};

struct from_directory {
  int32_t module;
  char ident[9];  // 8 characters and a NUL
  int32_t count;  // files kept, at most from_directory_room
  from_entry entries[from_directory_room];
};

// Mailbox fields.
uint16_t read_box_word(uint32_t field);
uint32_t read_box_long(uint32_t field);
void write_box_word(uint32_t field, uint16_t v);
void write_box_long(uint32_t field, uint32_t v);
// Eight name bytes: the text up to its NUL, the rest NUL; a longer text is cut to 8.
void write_box_name(const char* name);

// 0 when this connection has become the owner (the backup state's `owns` set), 13 otherwise:
// the owner word not free (nothing written), the CNC refused, or it did not answer within 10
// polls of 128 ms (both request words then withdrawn).
int16_t claim_backup_owner();
// Gives the ownership back (the owner word freed when it reads 10) when this connection holds
// it; otherwise leaves the owner word alone, as 10 may be another connection's.
void release_backup_owner();

// Writes the mailbox with its set-up values for the module: the pointer cleared first and set
// last.
void setup_backup_mailbox(int16_t module);

// Runs one command through the mailbox: 0, 5 when the CNC reports an error (its code the first
// detail word, the recorded error 5, the ownership given back), or 13 when the CNC does not
// echo within the CNC time-out of the engines (recorded error 5, ownership given back). A load's
// error 5 on its first page is retried once with half pages.
int16_t from_handshake();

// The module slot of an identifier, or 0xff; identifiers outside 0 to 255 are never present.
uint8_t from_module_slot(int16_t module);

// A failure of a call outside an open transfer's steps: the first detail word, and the recorded
// error (left alone while a transfer is open, since it is that transfer's).
void note_from_failure(uint16_t detail);
void clear_from_failure();

// The directory of one module: 0 or a result code (1 no backup functions, 5 module absent
// (detail 10), a failed handshake or a negative file count (detail 0), 13 no ownership). The
// ownership is given back before it answers.
int16_t read_from_directory(uint16_t handle, int16_t module, from_directory& out);

}  // namespace kelvo::programs
