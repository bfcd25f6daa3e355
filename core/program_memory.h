// Program memory: the CNC keeps its NC programs in chains of 64-byte chunks, coded as packed
// 6-bit codes (80 per chunk) or one code per byte (60 per chunk), with a directory of program
// numbers and first chunks. This decodes that memory: finds a program by number, turns codes
// into text, counts lines and blocks up to a position, lists the program numbers, keeps caches of
// positions found, and checks whether a program number is protected.
//
// Chunk: bytes 0 to 59 hold codes, the u16 at 60 is the next chunk of the program (0 or 0xffff
// end the chain), the u16 at 62 the previous one. A position is chunk ordinal x 80 + index
// (6-bit coding) or chunk ordinal x 64 + index (byte coding; indexes 60 to 63 stand for the start
// of the next chunk).
//
// A text ends (with 0) at the end of its chain, at a next-chunk number outside every chunk area,
// and at a keyword code beyond the keyword count or whose text is missing. A chain that enters
// more chunks than program memory holds runs in a cycle: the text readers answer
// damaged_program_code then, instead of decoding for ever.
//
// Everything works for the current connection, its context and its current path.
#pragma once

#include <cstdint>

namespace kelvo::core {

struct connection;

inline constexpr uint32_t chunk_bytes = 64;
inline constexpr uint16_t no_chunk = 0xffff;             // find_program: not in the directory
inline constexpr uint16_t program0_chunk = 30000;        // 6-bit coding
inline constexpr uint16_t program0_byte_chunk = 0xfff0;  // byte coding
inline constexpr uint16_t program0_chunk_count = 8;
inline constexpr uint8_t end_of_block_code = 39;  // its code table character is LF
inline constexpr int16_t damaged_program_code = 5;

// Where decoding goes on: chunk, code index, 6-bit prefix state (0, 0x76 or 0x3e) and the rest
// of a keyword text not yet delivered.
struct program_cursor {
  uint16_t chunk;
  uint8_t index;
  uint8_t prefix;
  const char* pending;
};

// A program found by search: its number and the byte offset of its directory slot.
struct program_location {
  program_location* next;
  uint32_t number;
  uint32_t slot_offset;
};

// The CNC's edit counter as last seen, and when it last changed (seconds of the tick clock).
struct edit_stamp {
  uint16_t counter;
  uint32_t time;
  bool operator==(const edit_stamp&) const = default;
};
static_assert(sizeof(edit_stamp) == 8);

struct text_position_entry {
  uint32_t stamp;   // seconds when stored
  uint32_t number;  // program number; 0 = free
  uint32_t position;
  uint32_t chunk;  // the chunk holding the position
};
static_assert(sizeof(text_position_entry) == 16);

struct block_position_entry {
  uint32_t stamp;
  uint32_t position;
  uint16_t key;    // first chunk of the program; 0 = free
  uint16_t chunk;  // the chunk holding the position
  uint32_t count;  // end-of-block codes before the position
};
static_assert(sizeof(block_position_entry) == 16);

inline constexpr int position_cache_size = 10;
inline constexpr int position_cache_paths = 9;  // by path number, 0 to 8
inline constexpr int code_table_size = 64;

// The per-connection state, made by upload_init and freed with the connection.
struct program_context {
  char code_table[code_table_size];
  char** keywords;  // NUL-terminated texts; an entry may be null (not allocated)
  uint16_t keyword_count;
  program_location* locations;  // most recently used first
  uint8_t open;
  program_cursor cursor;
  uint32_t cursor_chunks;  // chunks entered since the open, against cycles
  uint8_t byte_coding;
  uint8_t o8_mode;
  // Chunk limits as last read: H, the base of the range L to H, L.
  uint16_t high_chunk;
  uint32_t high_base;
  uint16_t low_chunk;
  // Parameter 3205: its place (located once; 0 not yet, 1 found, 2 missing) and the colon
  // state (2 or 3 before the first character of a decode, then bit 0 of the parameter byte).
  uint16_t colon_space;
  uint32_t colon_address;
  uint8_t colon_located;
  uint8_t colon_state;
  text_position_entry text_positions[position_cache_paths][position_cache_size];
  edit_stamp text_stamp[position_cache_paths];
  block_position_entry block_positions[position_cache_paths][position_cache_size];
  edit_stamp block_stamp[position_cache_paths];
};

// ----- context -----

// Makes the connection's context (the connection current): code table, keyword texts, coding,
// 8-digit mode. 0, or 1 when the context cannot be allocated.
int16_t upload_init(connection* c);
// Frees the keyword texts, the location list and the context.
void free_program_context(connection* c);
program_context* program_context_of();  // the current connection's; null when none
uint8_t byte_coded_programs();          // 1 for byte coding
uint8_t o8_mode();                      // 1 in 8-digit mode
// The 8-digit flag from bit 6 of parameter 9964: the read's result (the flag is 0 on failure).
int16_t load_o8_mode(program_context* ctx);
// load_o8_mode on the current context; called on every path change.
int16_t reload_o8_mode();
// The worker entry check, then 1 in 8-digit mode, else 0, through the exit link check.
int16_t refuse_o8_mode(uint16_t handle);

// ----- chunks and the directory -----

struct chunk_location {
  uint16_t space;
  uint32_t address;  // 0: the chunk lies outside every area
};
chunk_location chunk_address(uint16_t chunk);

// The first chunk of the program, or no_chunk. Number 0 is program 0.
uint16_t find_program(uint32_t number, program_context* ctx);
uint16_t find_program_current(uint32_t number);

// With no array, the number of directory slots; else the numbers of the used slots (flag bit
// masked, program 0 as 0) sorted ascending, at most `room` of them (the smallest), and how many.
uint32_t list_program_numbers(uint32_t* numbers, uint32_t room);

// ----- text -----

// 0; 1 when a program is open already or the number is not found.
int16_t open_program(uint32_t number);
// Decodes the open program from its cursor, up to `length` characters or up to and including
// '%': 0 and the count in `length`; 1 when none is open; damaged_program_code (with the count).
int16_t read_open_program(char* buffer, int32_t& length);
int16_t close_program();  // 0, or 1 when none was open
// The text from `position` up to `length` characters or up to and including `terminator`:
// 0; 1 (length 0) when the program or the position does not exist; damaged_program_code.
int16_t read_program_text(uint32_t number, uint32_t position, char* buffer, int32_t& length,
                          char terminator);
// The same, finding the position's chunk through the text-position cache.
int16_t read_program_text_cached(uint32_t number, uint32_t position, char* buffer, int32_t& length,
                                 char terminator);
// The text from the start of `first_chunk` up to '%': 0; 1 (length 0) for no_chunk.
int16_t read_program_head(uint16_t first_chunk, char* buffer, int32_t& length);

// ----- counting -----

// Codes among the first `positions` positions that translate to LF: 0; 1 when the program is
// not found or a chunk cannot be addressed.
int16_t count_program_lines(uint32_t number, uint32_t positions, uint32_t& count);
// End-of-block codes between two positions of a program, `from` lying in `chunk`: forward
// [from, to), or backward [to, from); `chunk_out` is the chunk holding `to`. -1 when the chain
// is damaged or ends first.
int32_t count_blocks(uint32_t from, uint16_t chunk, uint32_t to, uint16_t& chunk_out);
// End-of-block codes from the program's start to `position`, through the block-position cache
// (stored there when `store` is set); -1 as count_blocks.
int32_t count_blocks_cached(bool store, uint16_t first_chunk, uint32_t position);

// ----- small helpers -----

char code_to_char(uint8_t code);  // the code table's character, 0 for codes 0x40 and above
// "MDI" for -1, else "O" and the decimal digits of the number (unsigned), cut to `room`.
void program_number_to_name(int32_t number, char* buffer, uint32_t room);
// 7 when the number is protected, else 0. With `all_ranges` 0, bit 6 of parameter 3202 lifts
// the 8000 and 9000 ranges.
int16_t check_program_protect(int32_t number, int all_ranges);

// Forgets the process-wide edit-counter slots (tests).
void reset_program_edit_counters();

}  // namespace kelvo::core
