// The CNC's description of its own memory: the path window header, the table directory, the
// configuration block, the system information record, the one-byte flag tables, the system and
// configuration areas with their slot words, and the program transfer area.
//
// Everything works on the calling thread's current connection and its current path window.
// Lookups answer codes and never raise; the reads they make may end the exported call in
// progress through its return point when the link is lost (memory services).
#pragma once

#include <cstdint>

namespace kelvo::core {

// Two characters in memory order as one u16, the way the CNC stores its type codes:
// two_chars(" Q") is 0x5120.
constexpr uint16_t two_chars(const char (&s)[3]) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8));
}

// Fields of the path window header (path-relative window offsets).
namespace window_header {
constexpr uint32_t level = 0x00;                // u32; 2 or more: the auxiliary directory is valid
constexpr uint32_t channel_table = 0x0c;        // u32: the channel header table
constexpr uint32_t directory_count = 0x1c;      // u16
constexpr uint32_t config_size = 0x1e;          // u16: bytes in the configuration block
constexpr uint32_t directory = 0x20;            // u32: the first directory entry
constexpr uint32_t config_block = 0x24;         // u32
constexpr uint32_t pmc_directory_count = 0x30;  // u16
constexpr uint32_t pmc_reserved = 0x32;         // u16
constexpr uint32_t pmc_directory = 0x34;        // u32
constexpr uint32_t aux_count = 0x4c;            // u16
constexpr uint32_t aux_directory = 0x50;        // u32
}  // namespace window_header

// One table directory entry as the CNC stores it. A size or address of 0: the table is absent.
struct table_directory_entry {
  uint16_t size;
  uint16_t space;
  uint32_t address;
};
static_assert(sizeof(table_directory_entry) == 8);

struct connection;

// ----- Reads held for the exported call in progress (core/call_state.h) -----

// The frame of an outermost exported call starts its call state empty and clears it at the end.
void begin_call_reads(connection& c);
void end_call_reads(connection& c);
// Empties the current connection's call state, which stays in force: the reads from here on
// see what the CNC holds now (run when a request is posted).
void forget_call_reads();

// A byte or word of a table that gives the table's layout (a header's counts and sizes), read
// with read_space_byte or read_space_word once per call.
uint8_t held_table_byte(uint16_t space, uint32_t address);
uint16_t held_table_word(uint16_t space, uint32_t address);

// ----- Directory lookups (index = table number) -----

// 0 and the entry, also for an absent table (its size or address is 0 then); -1 when the index
// is not below the entry count, with the entry cleared.
int16_t get_table_entry(uint16_t index, table_directory_entry& entry);
// The entry as it stands, without a presence test; cleared beyond the directory.
table_directory_entry table_entry(uint16_t index);
// 0 with size and address; -1 when the index is beyond the directory or the table is absent,
// with both cleared.
int16_t get_present_table_entry(uint16_t index, uint16_t& size, uint32_t& address);
// 0 with the entry; -7 when the directory does not reach the index (entry cleared); 6 when the
// table is absent (the entry as read).
int16_t check_table_entry(uint16_t index, table_directory_entry& entry);
// As check_table_entry, without the entry.
int16_t table_present(uint16_t index);
// The entry at byte offset `offset` (8 x index) of the directory; all zeros when the entry count
// is not above offset / 8.
table_directory_entry get_table_entry_at(uint32_t offset);
// 0 with the two values of auxiliary entry `index`; -1 when the header level is below 2 or the
// index is not below the auxiliary count.
int16_t get_aux_table_entry(uint16_t index, uint32_t& first, uint32_t& second);

// Header fields of the current path window.
uint32_t table_directory_address();  // path-relative window offset of entry 0
uint32_t config_block_address();     // path-relative window offset of the configuration block
uint16_t directory_entry_count();
uint16_t config_block_size();

// The u16 or u32 at configuration block + offset.
uint16_t read_config_word(uint32_t offset);
uint32_t read_config_long(uint32_t offset);

// ----- System information record -----

// Into the connection: the path-relative window offset of the current path's record, the buffer
// of slot 0 of the information channel (code 8). Run at open and on every path change.
void load_system_info_address();

// The record's length in bytes: the length word of slot 0 of the information channel, found
// through the connection's descriptor of that channel (load_ring_descriptors).
uint16_t info_version();

// Fields of the record. A field that the length does not cover reads as 0.
uint16_t get_max_axes();           // 0x02
uint16_t get_cnc_type_code();      // 0x04; two_chars(" Q") for this series
uint16_t get_machine_type();       // " M" or " T" by the machining kind when it is there, else 0x06
uint16_t get_machine_type_word();  // 0x06
uint32_t get_series_code();        // 0x08
uint32_t get_version_code();       // 0x0c
uint16_t get_axes_text();          // 0x10
uint16_t get_path_count();         // 0x12: 0 and 0x20 count as 1; at most max_main_paths
uint8_t get_pmc_flag();            // 0x13: '1' when the path has a PMC
uint16_t get_spindle_count();      // 0x14
uint16_t get_controlled_axes();    // 0x16
uint16_t get_machining_kind();     // 0x18: 1 = M, 2 = T
uint16_t get_option_flags();       // 0x1a
uint16_t get_loader_path_count();  // 0x1c when option bit 0 is set; at most max_loader_paths
uint32_t get_info_ext_a();         // 0x1e when option bit 1 is set: program coding

// The per-path tables hold paths 1 to 8, loader paths from 5 on: larger counts read from the
// CNC are cut to these.
constexpr uint16_t max_main_paths = 8;
constexpr uint16_t max_loader_paths = 4;
constexpr uint16_t first_loader_path = 5;

struct path_range {
  uint16_t current;  // the connection's current path
  uint16_t highest;  // 4 + loader paths when there are loader paths, else the path count
};
path_range get_path_range();

// ----- One-byte flag tables: the first byte of a directory table, read with the bus byte read
// in the entry's space. No presence test; a table beyond the directory reads as 0. -----
uint8_t read_table76_byte();
uint8_t read_table77_byte();
uint8_t read_table78_byte();
uint8_t read_table89_byte();
uint8_t read_table90_byte();
uint8_t read_table91_byte();
// Byte 0 of table 100 (0 when the table is absent), with bit 0x40 added when configuration word
// 0x06 is 400 or more.
uint8_t read_table100_flags();
// The byte at `index` of table 139.
uint8_t read_table139_byte(uint32_t index);

// ----- System and configuration areas -----

constexpr uint16_t unknown_area_space = 0xffff;
constexpr uint32_t unknown_area_address = 0xffffffff;
constexpr uint8_t slot_not_found = 0xff;
constexpr uint32_t slot_words_offset = 0xc0;  // sixteen u16 slot words in the system area
constexpr uint8_t module_slot_count = 16;

// Table 169 when present, else the fixed area of the CNC type; an unknown type gives
// {0, 0xffff, 0xffffffff}.
void locate_system_area(table_directory_entry& entry);
// Table 297 when present, else locate_system_area with the space of the current path (path 2:
// 3, path 5: 11, others 0); the unknown-type answer is returned unchanged.
void locate_system_area_of_path(table_directory_entry& entry);

struct config_area {
  uint16_t space;
  uint32_t address;
};
// Table 169 when its lookup succeeds with a nonzero size, else the fixed area of the CNC type;
// an unknown type gives {0xffff, 0xffffffff}.
config_area locate_config_area();
// The same into a caller's record: 0, or -1 for an unknown area.
int16_t get_config_area(config_area* out);

// The first of the sixteen slots of the system area whose module ID (the high byte of its slot
// word) is `id`; 0xff when none is, or when the CNC type has no known area.
uint8_t find_module_slot(uint8_t id);
// The same over the configuration area with word reads, for the ID in the low byte of
// `argument`; answers the slot (or 0xff) in the low byte and the argument's high byte above it.
uint16_t find_config_slot(uint16_t argument);
// The first slot whose second code (the low byte of its slot word) is `code`, or 0xff.
uint8_t find_transfer_segment(uint8_t code);

// ----- Program transfer area -----

constexpr uint8_t transfer_segment_code = 120;
constexpr uint16_t transfer_table = 443;
constexpr uint32_t transfer_bias = 0x10400000;  // CNC addresses of the area start here

// Finds the transfer area and keeps it in the connection: the segment (0xff when no slot has its
// code), and when table 443 is there, the header and data addresses and the header's first word.
// The area counts as absent (those three stay as they were) when the segment is not found or an
// address lies below the bias.
void locate_transfer_area();

// Address kinds in the transfer area.
enum class transfer_kind : uint16_t { area = 1, header = 2, data = 3 };
// The bus address 0xc00000 + base + offset, the base chosen by `kind` (any other kind: 0).
uint32_t transfer_address(uint16_t kind, uint32_t offset);
// The u32 there, read in the space of the transfer segment.
uint32_t read_transfer_long(uint16_t kind, uint32_t offset);

}  // namespace kelvo::core
