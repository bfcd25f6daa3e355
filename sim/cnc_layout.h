// The CNC's own layouts of what it shows the PC: the path window header, the table directory,
// the system information record, the configuration block, the channel header table with its
// rings, the request and response records, the parameter and diagnosis index tables with their
// number maps, the system area and the program transfer area, the PMC directory and program
// memory. The simulated CNC lays out and reads its memory with these and nothing else, so that
// it and the library meet only in memory, as a real CNC and the library do.
//
// Offsets are byte offsets into the structure named; every value is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvo::sim {

// ----- Little-endian fields in a byte buffer -----

inline uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The same at byte `at` of a byte vector that holds the field.
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { store16(b.data() + at, v); }
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { store32(b.data() + at, v); }

// Two characters in memory order as one u16, the way the CNC stores its type codes:
// two_chars(" Q") is 0x5120.
constexpr uint16_t two_chars(const char (&s)[3]) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8));
}

// ----- Path windows -----

// Path p (1 to 8) owns the 64 KB of the CNC window from absolute window offset (p - 1) << 16.
constexpr uint32_t path_window_size = 0x10000;
constexpr uint32_t path_window(uint16_t path) { return uint32_t(path - 1) << 16; }

// The path window header; offsets and the addresses its fields hold are path-relative.
namespace window_header {
constexpr uint32_t level = 0x00;                // u32; 2 or more: the auxiliary directory is valid
constexpr uint32_t channel_table = 0x0c;        // u32: the channel header table
constexpr uint32_t directory_count = 0x1c;      // u16: table directory entries
constexpr uint32_t config_size = 0x1e;          // u16: bytes of the configuration block
constexpr uint32_t directory = 0x20;            // u32: table directory entry 0
constexpr uint32_t config_block = 0x24;         // u32: the configuration block
constexpr uint32_t pmc_directory_count = 0x30;  // u16
constexpr uint32_t pmc_reserved = 0x32;         // u16
constexpr uint32_t pmc_directory = 0x34;        // u32: PMC directory entry 0
constexpr uint32_t aux_count = 0x4c;            // u16: auxiliary directory entries
constexpr uint32_t aux_directory = 0x50;        // u32: auxiliary directory entry 0
}  // namespace window_header

// A table directory entry (entry n at the directory + 8 x n). A size or address of 0: the
// table is absent. An address in the window space code is an absolute window offset.
namespace directory_entry {
constexpr uint32_t size = 0;     // u16, bytes of the table
constexpr uint32_t space = 2;    // u16, memory space code
constexpr uint32_t address = 4;  // u32
constexpr uint32_t length = 8;
}  // namespace directory_entry

// A table directory entry as values.
struct DirectoryEntry {
  uint16_t size = 0;
  uint16_t space = 0;
  uint32_t address = 0;
  bool present() const { return size != 0 && address != 0; }
};
inline DirectoryEntry load_directory_entry(const uint8_t* p) {
  return {load16(p + directory_entry::size), load16(p + directory_entry::space),
          load32(p + directory_entry::address)};
}

// An auxiliary directory entry: two u32 values of the table's user.
constexpr uint32_t aux_entry_length = 8;

// ----- System information record: the buffer of slot 0 of the information channel; its
// length is that slot's length word, and a field beyond it is missing. -----
namespace system_info {
constexpr uint32_t max_axes = 0x02;         // u16: axis slots of per-axis records
constexpr uint32_t type_code = 0x04;        // u16, two characters (" Q")
constexpr uint32_t machine_type = 0x06;     // u16, two characters (" M", " T", ...)
constexpr uint32_t series = 0x08;           // u32, four characters
constexpr uint32_t version = 0x0c;          // u32, four characters
constexpr uint32_t axes_text = 0x10;        // u16, two characters
constexpr uint32_t path_count = 0x12;       // byte; 0 and 0x20 mean 1
constexpr uint32_t pmc_flag = 0x13;         // byte; '1' when the path has a PMC
constexpr uint32_t spindles = 0x14;         // u16
constexpr uint32_t controlled_axes = 0x16;  // u16
constexpr uint32_t machining_kind = 0x18;   // u16, 1 = M, 2 = T; from length 0x1a
constexpr uint32_t option_flags = 0x1a;     // u16; from length 0x1c
constexpr uint32_t loader_paths = 0x1c;     // u16; from length 0x1e with option bit 0
constexpr uint32_t program_coding = 0x1e;   // u32; from length 0x22 with option bit 1
constexpr uint32_t reserved = 0x22;         // u32; from length 0x26 with option bit 2
constexpr uint32_t record_size = 0x26;
constexpr uint16_t option_loader_paths = 0x01;
constexpr uint16_t option_program_coding = 0x02;
constexpr uint16_t option_reserved = 0x04;
}  // namespace system_info

// Paths 5 on are loader paths (at most four).
constexpr uint16_t first_loader_path = 5;
constexpr uint16_t max_loader_paths = 4;

// ----- Configuration block: the words the simulated CNC itself reads -----
namespace config {
constexpr uint32_t tool_offset_type = 0x02;        // u16: tool offset memory type
constexpr uint32_t tool_offset_count = 0x06;       // u16
constexpr uint32_t work_offset_count = 0x0a;       // u16
constexpr uint32_t macro_variable_type = 0x0e;     // u16
constexpr uint32_t pitch_error_points = 0x1e;      // u16
constexpr uint32_t program_slots = 0x22;           // u16: program directory slots
constexpr uint32_t axis_stride = 0xc4;             // u16: between a parameter's axis values
constexpr uint32_t spindle_stride = 0xc6;          // u16: between its spindle values
constexpr uint32_t axis_stride_from_2436 = 0x214;  // u16: the axis stride when table 502 exists
}  // namespace config

// ----- Channels and rings -----

// Channel codes of the rings of every path.
namespace channel {
constexpr uint16_t request = 0x104;   // the PC puts requests
constexpr uint16_t dnc = 0x106;       // DNC data, PC to CNC
constexpr uint16_t download = 0x107;  // download, verify and MDI data, PC to CNC
constexpr uint16_t response = 0x005;  // the CNC puts responses
constexpr uint16_t info = 0x008;      // slot 0 holds the system information record
constexpr uint16_t upload = 0x007;    // upload data, CNC to PC
}  // namespace channel

// Where the header of channel `code` (high byte h, low byte l) lies in the channel header
// table: + 0x200 x min(h, 3) + 0x20 x l.
constexpr uint32_t channel_header_offset(uint16_t code) {
  const uint32_t high = code >> 8;
  return 0x200u * (high < 3 ? high : 3) + 0x20u * (code & 0xff);
}

// A ring header; the window offsets it holds are path-relative.
namespace ring_header {
constexpr uint32_t slot_count = 0x00;      // u16
constexpr uint32_t second_word = 0x02;     // u16
constexpr uint32_t slot_array = 0x04;      // u32
constexpr uint32_t buffer_size = 0x08;     // u16: bytes of each slot's buffer
constexpr uint32_t flags = 0x0c;           // u16
constexpr uint32_t doorbell_space = 0x12;  // u16
constexpr uint32_t doorbell = 0x14;        // u32, in the doorbell space
constexpr uint32_t third_word = 0x1a;      // u16
constexpr uint32_t index_block = 0x1c;     // u32
constexpr uint32_t length = 0x20;
constexpr uint16_t enabled = 0x0001;  // flags bit: the channel is enabled
}  // namespace ring_header

// A ring's index block, and the doorbell words that repeat what the PC writes there.
namespace ring_index {
constexpr uint32_t cnc = 0x00;    // u16: the CNC's index
constexpr uint32_t pc = 0x02;     // u16: the PC's index
constexpr uint32_t reset = 0x06;  // u16: nonzero when the CNC has reset the ring
constexpr uint32_t length = 0x08;
constexpr uint32_t doorbell_pc = 0x00;
constexpr uint32_t doorbell_cnc = 0x02;
constexpr uint32_t doorbell_reset = 0x06;
}  // namespace ring_index

// A slot of a ring's slot array (slot i at the array + 8 x i).
namespace ring_slot {
constexpr uint32_t record_length = 0x00;  // u16: bytes of the record in the buffer
constexpr uint32_t buffer = 0x04;         // u32: path-relative window offset of the buffer
constexpr uint32_t length = 0x08;
}  // namespace ring_slot

// A request in a request slot's buffer: the 12-byte form; the data follow it.
namespace request_header {
constexpr uint32_t code = 0x00;         // u16
constexpr uint32_t path = 0x02;         // u16
constexpr uint32_t data_length = 0x04;  // u16
constexpr uint32_t argument1 = 0x06;    // u16
constexpr uint32_t argument2 = 0x08;    // u16
constexpr uint32_t argument3 = 0x0a;    // u16
constexpr uint32_t data = 0x0c;
}  // namespace request_header

// A response in a response slot's buffer; the detail bytes or the data follow it.
namespace response_header {
constexpr uint32_t code = 0x00;         // u16: the request code echoed
constexpr uint32_t status = 0x02;       // u16
constexpr uint32_t data_length = 0x04;  // u16: bytes that follow
constexpr uint32_t data = 0x06;
constexpr uint16_t busy = 25;  // status: the CNC cannot take the request now
}  // namespace response_header

// ----- Parameter and diagnosis index tables -----

// An index table: an 8-byte header, then blocks {u16 L, u16 first number, u16, entries}; the
// next block starts L + 6 bytes after a block, and a block with L = 0 ends the table. Each entry
// starts with its attribute word; a parameter's entry then holds its value offset from the
// area's value base (and one further word in the 6-byte form), a gap entry a count of missing
// numbers.
namespace index_table {
constexpr uint32_t first_block = 8;
constexpr uint32_t block_length = 0;  // u16 L
constexpr uint32_t block_first = 2;   // u16: the number of the block's first entry
constexpr uint32_t block_entries = 6;
constexpr uint32_t block_header = 6;  // a block's length is L + this
constexpr uint32_t entry_value = 2;   // u16: value offset, or the gap's count
constexpr uint32_t short_entry = 4;
constexpr uint32_t long_entry = 6;
constexpr uint32_t end_mark = 2;
}  // namespace index_table

// Attribute bits of an index entry.
namespace index_attribute {
constexpr uint16_t type_mask = 0x0003;     // 0 bit flags, 1 byte, 2 word, 3 long
constexpr uint16_t per_axis = 0x0004;      // one value per controlled axis
constexpr uint16_t axis_stride = 0x0008;   // parameters: axis values a configuration stride apart
constexpr uint16_t single_bit = 0x0008;    // diagnosis type 0: one bit, its number in bits 8-10
constexpr uint16_t per_spindle = 0x0010;   // parameters: one value per spindle
constexpr uint16_t setting = 0x0100;       // parameters: a setting
constexpr uint16_t long_entry = 0x2000;    // the 6-byte entry
constexpr uint16_t gap = 0x4000;           // a gap entry
constexpr uint16_t end_of_block = 0x8000;  // the end of the block's entries
constexpr int bit_number_shift = 8;
constexpr uint16_t bit_number_mask = 0x0700;
}  // namespace index_attribute

// Bytes of a value of an index entry's data type.
constexpr uint32_t index_value_size(uint16_t type) {
  return (type & index_attribute::type_mask) == 3   ? 4
         : (type & index_attribute::type_mask) == 2 ? 2
                                                    : 1;
}

// An area of numbers: its index table and the configuration block offset of the u32 base of
// its value area.
struct NumberArea {
  uint16_t first;
  uint16_t last;
  uint16_t table;
  uint16_t base;
};

// The usual areas of parameters (the CNC's fallback tables apart), by number.
inline constexpr NumberArea param_areas[] = {
    {0, 1999, 34, 0x28},        {2000, 2435, 79, 0xa4},     {2436, 2999, 502, 0x20c},
    {3000, 3999, 80, 0xa8},     {4000, 4799, 81, 0xac},     {4800, 8999, 82, 0xb0},
    {9000, 9099, 35, 0x2c},     {9100, 9899, 36, 0x30},     {9900, 9999, 37, 0x34},
    {10000, 12199, 309, 0x140}, {12200, 14899, 403, 0x1b8}, {14900, 14999, 401, 0x1b0},
    {15000, 15999, 39, 0x3c},   {16000, 16999, 38, 0x38},   {17000, 19351, 319, 0x144},
    {19352, 19899, 393, 0x1a0}, {19900, 19999, 475, 0x1f4}, {20000, 29999, 454, 0x1e0},
};
// The tables the CNC takes, in this order, when the usual table of an area is absent.
struct FallbackTable {
  uint16_t usual;
  uint16_t table;
  uint16_t base;
};
inline constexpr FallbackTable param_fallbacks[] = {
    {502, 79, 0xa4},   {403, 411, 0x1b8}, {403, 309, 0x140},
    {401, 411, 0x1b8}, {319, 412, 0x144}, {393, 412, 0x144},
};
// Loader paths keep 4800-8999 in the area of 3000-3999.
inline constexpr NumberArea loader_param_area_4800 = {4800, 8999, 80, 0xa8};

// The areas of diagnosis data of machines of type " M".
inline constexpr NumberArea diag_areas_m[] = {
    {0, 429, 40, 0x58},       {430, 444, 168, 0x100}, {445, 449, 270, 0x104},
    {450, 457, 41, 0x5c},     {458, 460, 441, 0x1d0}, {461, 509, 43, 0x64},
    {510, 519, 166, 0xd8},    {520, 529, 44, 0x68},   {530, 539, 45, 0x6c},
    {540, 549, 46, 0x70},     {550, 559, 271, 0x108}, {560, 580, 273, 0x110},
    {581, 669, 320, 0x134},   {670, 679, 489, 0x1fc}, {680, 689, 450, 0x1d8},
    {690, 699, 400, 0x1a8},   {700, 709, 383, 0x198}, {710, 729, 417, 0x1c0},
    {730, 749, 418, 0x1c8},   {900, 989, 47, 0x74},   {990, 999, 48, 0x78},
    {1100, 1349, 498, 0x204},
};
// The areas of every other machine type.
inline constexpr NumberArea diag_areas_t[] = {
    {0, 429, 40, 0x58},       {430, 444, 168, 0x100}, {445, 449, 270, 0x104},
    {450, 457, 41, 0x5c},     {458, 460, 441, 0x1d0}, {461, 499, 167, 0xdc},
    {500, 509, 43, 0x64},     {510, 519, 166, 0xd8},  {520, 559, 271, 0x108},
    {560, 569, 272, 0x10c},   {570, 580, 273, 0x110}, {581, 669, 320, 0x134},
    {670, 679, 489, 0x1fc},   {680, 689, 450, 0x1d8}, {690, 699, 400, 0x1a8},
    {700, 709, 383, 0x198},   {710, 729, 417, 0x1c0}, {730, 749, 418, 0x1c8},
    {1100, 1349, 498, 0x204},
};
// Diagnosis 450-457 move to table 42 when bit 0 of the first byte of table 78 is set.
inline constexpr NumberArea diag_area_42 = {450, 457, 42, 0x60};
constexpr uint16_t diag_switch_table = 78;

// The area of `number` in a map, or null.
template <size_t N>
constexpr const NumberArea* find_area(const NumberArea (&map)[N], uint16_t number) {
  for (const NumberArea& a : map) {
    if (number >= a.first && number <= a.last) return &a;
  }
  return nullptr;
}

// ----- System area (table 169) and the program transfer area -----
namespace system_area_fields {
constexpr uint16_t table = 169;
constexpr uint32_t slot_words = 0xc0;  // sixteen u16: module ID high byte, second code low byte
constexpr uint8_t slot_count = 16;
constexpr uint32_t keep_memory = 0x486;  // u32 address, u32 size of the PMC's keep memory
}  // namespace system_area_fields

namespace transfer_area_fields {
constexpr uint8_t segment_code = 120;      // the second code of the transfer segment's slot
constexpr uint16_t table = 443;            // its entry's address is the area's, with the bias
constexpr uint32_t bias = 0x10400000;      // CNC addresses of the area start here
constexpr uint32_t header_pointer = 0x30;  // u32 in the area: the header's address
constexpr uint32_t data_pointer = 0x34;    // u32 in the area: the data's address
}  // namespace transfer_area_fields

// ----- PMC -----

// A PMC directory entry (entry n at the PMC directory + 8 x n).
namespace pmc_directory_entry {
constexpr uint32_t present = 0;  // u16, nonzero when valid
constexpr uint32_t space = 2;    // u16
constexpr uint32_t address = 4;  // u32
constexpr uint32_t length = 8;
constexpr uint16_t data_area = 0;    // the PMC data area
constexpr uint16_t area_table = 1;   // u16 count, then that many area records
constexpr uint16_t groups = 2;       // u16 count of control data groups
constexpr uint16_t keep_memory = 3;  // u32 address, u32 size
constexpr uint16_t title = 4;        // the title block
}  // namespace pmc_directory_entry

// A record of the PMC area table (record i at the table + 2 + 8 x i).
namespace pmc_area {
constexpr uint32_t records = 2;
constexpr uint32_t flags = 0;   // byte
constexpr uint32_t letter = 1;  // byte, ASCII
constexpr uint32_t offset = 2;  // u16: first byte in the data area
constexpr uint32_t first = 4;   // u16: first number
constexpr uint32_t count = 6;   // u16: numbers (bytes)
constexpr uint32_t length = 8;
constexpr uint8_t read_only = 0x80;  // flags bit
}  // namespace pmc_area

// The letters of the PMC address types 0 to 12.
inline constexpr char pmc_letters[] = "GFYXARTKCDMNE";

// ----- Program memory: chains of 64-byte chunks -----
namespace program_chunk {
constexpr uint32_t size = 64;
constexpr uint32_t codes = 60;     // bytes of codes
constexpr uint32_t next = 60;      // u16: the next chunk's number
constexpr uint32_t previous = 62;  // u16: the previous chunk's number
constexpr uint32_t six_bit_codes = 80;
constexpr uint8_t six_bit_end = 0x3f;
constexpr uint8_t byte_end = 0xff;
}  // namespace program_chunk

// ----- Download, verify and MDI-program jobs: the request codes that open them (and with which
// the CNC answers their end), the CNC's statuses, and the words of program memory it writes
// when it stores a downloaded program. -----
namespace download_job {
constexpr uint16_t download = 1;
constexpr uint16_t verify = 4;
constexpr uint16_t mdi_program = 619;
constexpr uint16_t typed = 650;   // 12-byte form, the data type at +8
constexpr uint16_t busy = 1;      // a job is open on the path already
constexpr uint16_t rejected = 5;  // the text, the number or the memory does not allow the job
// The detail word of status 5.
constexpr uint16_t no_number = 1;          // the text has no "O" and number
constexpr uint16_t number_taken = 2;       // download: the number is registered already
constexpr uint16_t memory_full = 3;        // no free directory slot or chunks
constexpr uint16_t bad_character = 4;      // a character outside the code table
constexpr uint16_t mismatch = 5;           // verify: the texts differ (second word: the block)
constexpr uint16_t not_registered = 6;     // verify: no such program
constexpr uint32_t program_chunks = 0x24;  // configuration u32: chunks of table 53's area
constexpr uint16_t program0_chunks = 8;    // table 164's area
constexpr uint16_t edit_counter_table = 440;
// Typed jobs: the detail word of status 5 for a type the CNC keeps no data of, and the
// parameter whose bit 2 has a program the CNC runs deleted before a new one of its number is
// downloaded.
constexpr uint16_t unknown_type = 7;
constexpr uint16_t housekeeping_param = 3201;
}  // namespace download_job

// ----- Program upload: request 640 in the 10-byte header form, and the upload ring -----
namespace upload {
constexpr uint16_t request = 640;
constexpr uint32_t data_length = 0x04;  // u16: 2, or 4 with 8-digit program numbers
constexpr uint32_t number = 0x0a;       // u16 or u32: the program number
constexpr uint16_t absent_status = 5;   // the CNC holds no such program
constexpr uint32_t program0 = 10000;    // where program 0 is kept (100000000 in 8-digit mode)
constexpr uint32_t program0_o8 = 100000000;
// The protected program range: its bounds (i32) in tables 249 and 250, switched on by bit 6 of
// parameter 9970 with a protection value in parameter 3220 (0: off), unlocked while parameter
// 3221 holds the same value.
constexpr uint16_t lower_table = 249;
constexpr uint16_t upper_table = 250;
constexpr uint16_t range_switch_param = 9970;
constexpr uint8_t range_switch_bit = 0x40;
constexpr uint16_t protect_param = 3220;
constexpr uint16_t unlock_param = 3221;
}  // namespace upload

// ----- DNC operation -----
namespace dnc {
// The byte layout of the DNC ring (slot count 1): offsets from its base, the start of the 64 KB
// window segment that holds the ring's slot array address.
constexpr uint32_t byte_read_index = 0xffc;   // u16, the CNC's
constexpr uint32_t byte_write_index = 0xffe;  // u16, the PC's
constexpr uint32_t byte_data = 0x1000;
constexpr uint32_t segment_size = 0x10000;
constexpr uint32_t byte_ring_limit = segment_size - byte_data;  // data bytes a segment holds
// Where the images put the byte ring of path p: the segment at this absolute window offset
// + (p - 1) x 0x10000, beyond the path windows and the CNC's fixed areas.
constexpr uint32_t byte_ring_segments = 0x200000;

// The DNC2 control block (path-relative window offset in auxiliary directory entry 0, with its
// size in the entry's first u32).
constexpr uint16_t control_entry = 0;
constexpr uint32_t request = 0;  // u16: 1 while the CNC asks for a program; the PC's end code
constexpr uint32_t state = 2;    // i16
constexpr uint32_t name = 4;     // 16 bytes, NUL-terminated when shorter
constexpr uint32_t name_length = 16;
constexpr uint32_t empty_count = 20;  // u16
constexpr uint32_t bytes_sent = 22;   // u32
constexpr uint32_t block_length = 26;

// Table 209: the DNC file name, NUL-terminated, at most 64 characters; request 627 sets it
// ({627, path, n, 0, 0, 0} and the n name bytes).
constexpr uint16_t file_name_table = 209;
constexpr uint32_t file_name_limit = 64;
constexpr uint32_t file_name_room = 68;
constexpr uint16_t set_file_name_request = 627;

// Table 503: the DNC program record, +0 i32 state or program number (-1 and -2: none), +4 36
// name bytes.
constexpr uint16_t program_table = 503;
constexpr uint32_t program_number = 0;
constexpr uint32_t program_name = 4;
constexpr uint32_t program_name_length = 36;
constexpr uint32_t program_length = 40;
}  // namespace dnc

// ----- The program transfer ring: the header of the transfer area -----
namespace transfer_ring {
constexpr uint32_t size = 0;          // u32: bytes in the data buffer
constexpr uint32_t mode = 8;          // u16, set by the CNC
constexpr uint32_t value1 = 12;       // u32: set at upload start (the bytes the CNC will send)
constexpr uint32_t value2 = 16;       // u16: set at upload start (the programs it will send)
constexpr uint32_t write_index = 20;  // u32: the PC's in a download, the CNC's in an upload
constexpr uint32_t read_index = 24;   // u32: the CNC's in a download, the PC's in an upload
constexpr uint32_t written = 28;      // u32: bytes the PC wrote in a download
constexpr uint32_t error = 32;        // u16: nonzero stops the PC's data steps
constexpr uint32_t writer_busy = 34;  // u16: 1 while the writer updates its index
constexpr uint32_t reader_busy = 36;  // u16: 1 while the reader updates its index
constexpr uint32_t header_bytes = 38;
constexpr uint16_t mode_idle = 0, mode_download = 16, mode_upload = 32;
constexpr uint16_t download_start = 704, download_end = 705, upload_start = 706, upload_end = 707;
}  // namespace transfer_ring

// ----- The program directory's tables (laid out by the program builder) -----
namespace program_directory {
constexpr uint16_t count_table = 49;  // u16: programs x slot width (2, or 4 with u32 slots)
constexpr uint16_t used_table = 50;   // u32: characters of program memory in use
constexpr uint16_t time_table = 328;  // u32 per slot: year 31-20, month 19-16, day 15-11,
                                      // hour 10-6, minute 5-0
constexpr uint16_t size_table = 329;  // u16 per slot: the program's chunks
}  // namespace program_directory

// ----- Program delete, rename and selection: the requests and where their numbers lie in the
// request record (offsets from the record's start), and the CNC's answers. -----
namespace program_edit {
constexpr uint16_t delete_all = 11;
constexpr uint16_t delete_one = 12;  // u16 number at +10, or u32 with data length 4
constexpr uint16_t delete_range = 347;
constexpr uint16_t rename = 234;
constexpr uint16_t select = 10;
constexpr uint16_t rewind = 612;
constexpr uint32_t data_length = 0x04;
constexpr uint32_t short_number = 0x0a;  // requests 12 and 10 form 3
constexpr uint32_t form_kind = 0x08;     // request 10 forms 1 (2) and 2 (1): a byte
constexpr uint32_t form_number = 0x0a;   // u32
constexpr uint32_t first_number = 0x0c;  // requests 347 and 234: i32 first (old) and last (new)
constexpr uint32_t second_number = 0x10;
constexpr uint16_t refused = 5;
// The detail word of a refused rename.
constexpr uint16_t no_such_program = 1;
constexpr uint16_t number_taken = 2;
// The main program number (u16, or u32 when the table holds 4 bytes): tables 13, and 12 (the
// program the CNC would run).
constexpr uint16_t main_table = 13;
constexpr uint16_t running_table = 12;
}  // namespace program_edit

// ----- Program text lines and the word search -----
namespace program_lines {
constexpr uint16_t read_lines = 674, read_lines2 = 708, write_line = 675, delete_lines = 676;
constexpr uint16_t search = 699, search_short = 677, search2 = 709;
constexpr uint16_t condense = 756, merge = 345;
// Request data after the 12-byte header: i32 program, i32 line, then i32 count (the readers and
// the delete) or i32 text length and the text (the write).
constexpr uint32_t program = 0, line = 4, count = 8, text = 12;
// The search: three i32 options, i32 word length and the word, from data offset 8.
constexpr uint32_t word_length = 20, word = 24;
constexpr uint16_t absent_status = 5;   // no such program or line
constexpr uint16_t refused_status = 2;  // a word or text the CNC cannot take
// Table 384, in the window: +0 busy, +1 ready, +2 u16 status, +4 i32 line of the hit.
constexpr uint16_t result_table = 384;
constexpr uint32_t busy = 0, ready = 1, status = 2, hit_line = 4, result_size = 8;
constexpr uint16_t not_found = 1;  // the result status of a search without a hit
}  // namespace program_lines

// ----- The program lock: table 297, the lock places -----
namespace program_lock {
constexpr uint16_t table = 297;
constexpr uint32_t count = 5540;   // u8: the number of lock places
constexpr uint32_t places = 5544;  // u32 per place: the program locked there, 0 for a free place
constexpr uint16_t set_request = 695;
constexpr uint16_t reset_request = 696;
constexpr uint16_t refused = 5;  // lock with no free place, unlock of a program not locked
}  // namespace program_lock

// ----- Fixture offsets as NC text -----
namespace offset_text {
// Parameter 100 (bit type): bit 3 set, the CNC's text lines end with LF alone, else LF CR CR.
constexpr uint16_t line_end_param = 100;
constexpr uint8_t lf_line_ends = 0x08;
}  // namespace offset_text

// ----- The sequence-number search -----
namespace sequence_search {
// The block-skip switches: switch 1 is G44 bit 0, switches 2 to 9 are G45 bits 0 to 7, in the
// PMC numbers of the path's block (path p: (p - 1) x 1000 + 44; a loader path with a PMC of its
// own uses its first block).
constexpr uint16_t skip_signal = 44;
constexpr uint16_t path_block = 1000;
// Parameter 9932, bit 6: switches 2 to 9 are in use.
constexpr uint16_t skip_param = 9932;
constexpr uint8_t more_switches = 0x40;
// Table 378, bit 7 of byte 0: the CNC searches sequence numbers itself (request 611).
constexpr uint16_t own_search_table = 378;
constexpr uint8_t own_search = 0x80;
// The pointer writes (249, 233) with header argument 2 take a line of the program's text (its
// number line is line 0) instead of a code position.
constexpr uint16_t line_argument = 2;
constexpr uint16_t no_such_line = 5;  // their status for a line beyond the text
}  // namespace sequence_search

// ----- The data server: its directory tables, the ownership words of the system area, the
// data-server block (command block and transfer channels), the transfer status block and the
// Ethernet board's area -----
namespace data_server {
constexpr uint16_t system_table = 169, block_table = 170, status_table = 171, mode_table = 239,
                   board_table = 322;
// Ownership words in the system area, u16 each.
constexpr uint32_t owner = 0xb30, request = 0xb46, second_request = 0xb6e;
constexpr uint16_t free_owner = 0xffff, no_request = 0xffff, refused = 0x8000;
constexpr uint16_t ds_id = 19, dtsv_id = 10;  // the PC identifiers of the two call families
// Command and transfer words: 0 idle, a positive code running, then the result.
constexpr uint16_t success = 0xffff, stopped = 0x8000;
constexpr uint16_t unknown_command = 0xfffe;  // the error value of a code the server lacks
constexpr uint16_t cancel_request = 0xffff;   // in a cancel word
// The command block of the data-server block, offsets from the block's start.
constexpr uint32_t block_size = 0x10000;
constexpr uint32_t command = 0xb000, cancel = 0xb002;
constexpr uint32_t name1 = 0xb004, name1_size = 256, name1_tail = 0xb104;
constexpr uint32_t name2 = 0xb108, name2_size = 64, name2_tail = 0xb148;
// Transfer channels 1 to 8: channel 1 at the block's start, 2 to 8 after it.
constexpr uint16_t channel_limit = 8;
constexpr uint32_t channel_size = 0xb000;
constexpr uint32_t channel_offset(uint16_t n) { return n <= 1 ? 0 : 0x10000 + 0xb000 * (n - 2u); }
constexpr uint32_t transfer_command = 0x0c, transfer_cancel = 0x0e;  // in a channel
// The transfer status block: busy, done, result, detail (u16 each).
constexpr uint32_t status_busy = 0, status_done = 2, status_result = 4, status_detail = 6,
                   status_size = 8;
// Mode byte values (bits 1 to 3): mode 0, 1, 2.
constexpr uint8_t mode0 = 0x0a, mode1 = 0x06, mode2 = 0x02, mode_bits = 0x0e;
constexpr uint16_t mode_request = 672;  // data: u16 mode 0 to 2
// The Ethernet board's area.
constexpr uint32_t board_channels = 0x08;  // u16: transfer channels present
constexpr uint32_t board_type5_text = 0x30, board_type5_text_size = 13;
constexpr uint32_t board_flags = 0x40;  // u16
constexpr uint16_t data_server_flag = 0x08;
constexpr uint32_t board_type5_flag = 0x42;                          // u16
constexpr uint32_t board_type0 = 0x100, board_type0_text_size = 16;  // three texts, 16 apart
constexpr uint32_t board_type1 = 0x200, board_group_size = 210;      // types 1 to 3
// A group of types 1 to 3: u16, then texts of 16, 32, 32 and 128 bytes.
constexpr uint32_t group_word = 0, group_text1 = 2, group_text2 = 0x12, group_text3 = 0x32,
                   group_text4 = 0x52;
constexpr uint32_t board_type4 = 0x500;  // texts of 32, 32 and 128 bytes at +0, +0x20, +0x40
constexpr uint32_t board_message_count = 0x4000;                  // u16
constexpr uint32_t board_titles = 0x4200, board_title_size = 32;  // title of message n at n - 1
constexpr uint32_t board_messages = 0x4800, board_message_size = 380;  // ten lines of 38 bytes
constexpr uint32_t board_line_size = 38, board_lines = 10;
}  // namespace data_server

// ----- The data upload: CNC data of a type as NC text on the upload ring -----
namespace data_upload {
constexpr uint16_t request = 651;
// Request 651: the type is argument 2 (+8); the data after the 12-byte header hold the i32
// start and end program numbers of type 0.
constexpr size_t type_argument = 1;
constexpr uint32_t start_number = 0, end_number = 4;
constexpr uint32_t data_length = 8;
constexpr int16_t program_type = 0;
constexpr uint16_t absent_status = 5;  // no program in the range, or no text of the type
}  // namespace data_upload

// ----- The word search and the Ethernet board's settings requests -----
namespace ethernet_board {
constexpr uint16_t search_request = 346;  // data: the word with its NUL, 1 to 15 bytes
constexpr uint16_t result_table = 484;    // busy byte, done byte, u16 result
constexpr uint32_t result_busy = 0, result_done = 1, result_word = 2, result_size = 4;
constexpr uint16_t word_room = 15;
constexpr uint16_t found = 0, not_found = 5;  // results of a search
constexpr uint16_t refused_status = 5;        // a request the CNC cannot take
constexpr uint16_t busy_status = 13;          // a search runs already
constexpr uint16_t write_request = 673;       // argument 2 the type, data the group's bytes
constexpr size_t type_argument = 1;
// Where the group of a type lies in the board's area, and its bytes; types 0 to 4.
constexpr uint32_t group_offset(uint16_t type) {
  return type == 0 ? 0x100 : type <= 3 ? 0x200 + 210u * (type - 1u) : 0x500;
}
constexpr uint16_t group_bytes(uint16_t type) {
  return type == 0 ? 48 : type <= 3 ? 210 : type == 4 ? 192 : 0;
}
}  // namespace ethernet_board

// Transfer channel 1 of the data server as its file transfers use it; offsets from the channel.
namespace ds_channel {
constexpr uint32_t slot0_full = 0x10, slot1_full = 0x12;  // u16: 1 the PC filled the slot
constexpr uint32_t slot0 = 0x1a, slot1 = 0x11e;           // u16 length, u16 last, data
constexpr uint32_t slot_length = 0, slot_last = 2, slot_data = 4, slot_size = 256;
constexpr uint32_t name = 0x222, name_size = 64;
constexpr uint32_t mount_word = 0xff6, total = 0xff8;  // u16, u32
constexpr uint32_t read_index = 0xffc, write_index = 0xffe;
constexpr uint32_t ring = 0x1000, ring_size = 0xa000;
constexpr uint16_t to_server = 2, to_host = 3, check_name = 0x15;  // transfer codes
constexpr uint16_t missing_file = 0xfff6;  // the error value of a name not on the disk
constexpr uint32_t fill_piece = 4096;      // ring bytes the data server writes at a time
}  // namespace ds_channel

// ----- The data server's disk and host behind the command word -----
namespace ds_files {
// Fields of the data-server block, offsets from its start.
constexpr uint32_t host_number = 0xb14c;                     // u16
constexpr uint32_t hdd_first = 0xb150, hdd_wanted = 0xb156;  // u32, u16
constexpr uint32_t hdd_total = 0xb15c;  // u32; also the first value of the disk information
constexpr uint32_t hdd_info_second = 0xb160, hdd_info_third = 0xb164;
constexpr uint32_t hdd_info_text = 0xb168, hdd_info_text_size = 32;
constexpr uint32_t hdd_entries = 0xb188, hdd_entry_size = 168;
// An entry: name (64), second text (80), u16 at 144, u32 at 148, third text (16) at 152.
constexpr uint32_t entry_name = 0, entry_name_size = 64, entry_text2 = 64, entry_text2_size = 80,
                   entry_value16 = 144, entry_value32 = 148, entry_text3 = 152,
                   entry_text3_size = 16;
constexpr uint32_t host_first = 0xc688, host_wanted = 0xc68e, host_total = 0xc694;
constexpr uint32_t host_entries = 0xc698, host_entry_size = 128;
constexpr uint32_t m198_directory = 0xd6a4, m198_directory_size = 32;
constexpr uint32_t m198_host = 0xd6c4;  // u16
constexpr uint32_t dnc_disk_file = 0xd6cc, dnc_disk_file_size = 32;
constexpr uint32_t dnc_host_number = 0xd72c;  // u16
constexpr uint32_t dnc_host_file = 0xd730, dnc_host_file_size = 256;
constexpr uint32_t entries_limit = 32;  // entries one listing delivers
// Command codes.
constexpr uint16_t get_host_file = 0x21, put_disk_file = 0x22, delete_disk_file = 0x23,
                   disk_info = 0x24, disk_directory = 0x25, rename_disk_file = 0x27,
                   copy_disk_file = 0x28, format_disk = 0x31, check_disk = 0x32,
                   get_host_files = 0x41, put_disk_files = 0x42, delete_host_file = 0x43,
                   host_directory = 0x44, host_directory_detail = 0x45, write_host_number = 0x59,
                   get_host_list = 0x61, put_disk_list = 0x62, delete_disk_list = 0x63,
                   m198_disk_directory = 0xa1, m198_set_host = 0xa2, dnc_set_disk_file = 0xa3,
                   dnc_set_host_file = 0xa4, make_directory = 0xaa, change_directory = 0xab,
                   delete_directory = 0xac;
// The error values the simulated data server answers.
constexpr uint16_t not_found = 0xfff0;         // no such file or directory
constexpr uint16_t exists = 0xffef;            // the name is taken
constexpr uint16_t not_empty = 0xffee;         // a directory with files in it
constexpr uint16_t bad_host = 0xffed;          // a host number without a host
constexpr uint32_t disk_capacity = 64u << 20;  // bytes
}  // namespace ds_files

// ----- FROM and SRAM backup: system-area words -----
namespace backup_fields {
constexpr uint32_t support_level = 0x411;    // byte; 3 and above offer the backup functions
constexpr uint32_t mailbox_pointer = 0x888;  // u32: (window space code << 24) | mailbox offset
constexpr uint32_t owner = 0xaf0;            // u16: 0xffff free, else the owner's id
constexpr uint32_t request = 0xb16;          // u16: the claimant's id; 0x8000 refused
constexpr uint32_t second_request = 0xb2e;   // u16: the claimant's id, written last
constexpr uint16_t free_owner = 0xffff, no_request = 0xffff, refused = 0x8000;
}  // namespace backup_fields

// ----- C-executor and FL-net SRAM: system-area words and the FL-net module's record -----
namespace option_sram {
constexpr uint32_t cexe_location = 0xc84;    // u32: space << 24 | 24-bit address; 0: no C executor
constexpr uint32_t cexe_size = 0xc88;        // u32: bytes
constexpr uint32_t flnet_location = 0x115c;  // u32: type 1 area, space << 24 | 24-bit address
constexpr uint32_t flnet_type1_size = 0x4000;
constexpr uint32_t module_ids = 0xc0;  // slot i's identification byte at +2i (slot word's low byte)
constexpr uint8_t flnet_slots = 10;    // slots 0 to 9 can hold the FL-net module
constexpr uint8_t flnet_id = 0x76, flnet_id_alternate = 0x7d;
constexpr uint32_t slot_records = 0x100, slot_record_size = 0x30;
constexpr uint32_t slot_pointer = 0x14;  // u32 in slot i's record: an address in space i
// Behind that pointer, in the module's space: the type 2 area's address and size (u32 each).
constexpr uint32_t type2_address = 0x28, type2_size = 0x2c;
}  // namespace option_sram

// ----- SRAM areas and their status texts -----
namespace sram_layout {
// The area table in the system area.
constexpr uint32_t area_count = 0x11da;    // i16
constexpr uint32_t area_entries = 0x11dc;  // {u16 space, u32 descriptor address} per area
constexpr uint32_t area_entry_size = 6;
constexpr uint32_t area_limit = 16;  // the entries the system area has room for here
// An area's descriptor.
constexpr uint32_t name = 0x00, name_size = 8;  // not terminated
constexpr uint32_t size = 0x08;                 // u32: bytes of the image
constexpr uint32_t space = 0x0c;                // u16: memory space of the segments
constexpr uint32_t segment_count = 0x0e;        // u16, 1 to 3
constexpr uint32_t segments = 0x10;             // {u32 first, u32 last inclusive} x 3
constexpr uint32_t item_count = 0x28;           // i16
constexpr uint32_t items = 0x2a, item_size = 12;
// Where segments of spaces other than the table space go, and the gap left between them.
constexpr uint32_t other_space_start = 0x100000;
constexpr uint32_t segment_gap = 0x40;
// The state the checked forms require: bit 0 of byte 4 of table 28.
constexpr uint16_t state_table = 28;
constexpr uint32_t state_byte = 4;
// Request 773: a status text by number (argument 1), arguments 2 and 3 are 0 and 1. The reply:
// the length word is the text's length; data +0 number, +4 present word, text from +6.
constexpr uint16_t status_request = 773;
constexpr uint32_t reply_number = 0, reply_present = 4, reply_text = 6;
constexpr uint16_t refused_status = 5;
}  // namespace sram_layout

// ----- An option board carrying a data server: its descriptor and transfer channels -----
namespace option_board {
constexpr uint32_t board_number = 0x1180;  // u16 in the system area; 0 or below: board 0
// Slot record of board n in the system area: 48 bytes at 0x100 + 0x30 n, a pointer at +0x14
// into the board's space, where the u32 at +0x20 is the board's data-server block.
constexpr uint32_t slot_record(uint16_t n) { return 0x100 + 0x30u * n; }
constexpr uint32_t slot_pointer = 0x14, block_pointer = 0x20;
// In the board's space (the space code is the board number).
constexpr uint32_t descriptor_pointer = 0x3000;  // u32: the descriptor D
constexpr uint32_t channel_pointer = 0x3018;     // u32: the channel table L
constexpr uint32_t descriptor_flags = 0x40;      // u16 at D: bit 3 serves file transfers
constexpr uint16_t files_flag = 0x08;
constexpr uint32_t descriptor_ready = 0x42;  // u16 at D: nonzero when the board is ready
constexpr uint16_t channel_count = 8;        // channels 0 to 7
constexpr uint32_t channel_offset(uint16_t k) { return k == 0 ? 0 : 0x5000 + 0xb000u * k; }
// Where the simulated board lays them out.
constexpr uint32_t descriptor_address = 0x3100, slot_target = 0x3200, channels_address = 0x100000;
// Byte parameters 941 to 948: the device (11 to 17) of channel 0 to 7.
constexpr uint16_t device_param = 941;
constexpr uint16_t first_device = 11, last_device = 17;
// Channel fields these transfers use beyond the data-server block's channel layout.
constexpr uint32_t open_mark = 0xeee;  // u16, 1 at the open
constexpr uint32_t name_tail = 0x264;  // u32, 0 at each start
// Transfer command codes and answers.
constexpr uint16_t open_code = 17, to_server = 2, to_host = 1;
constexpr uint16_t done = 0xffff;
constexpr uint16_t missing_file = 0xfe00;  // -512: a name not on the board's disk
constexpr uint16_t cancel_request = 0xffff;
}  // namespace option_board

// ----- FROM modules: the backup mailbox and the data page, at absolute window offsets -----
namespace from_layout {
constexpr uint32_t mailbox = 0xc2d50;
constexpr uint32_t status = 0x00;        // u16: bit 15 echoes the command's, bit 7 failed
constexpr uint32_t file_word = 0x02;     // u16
constexpr uint32_t error = 0x08;         // u16: the error code of a failed command
constexpr uint32_t command = 0x0a;       // u16: bit 15 toggles for every command
constexpr uint32_t sub_code = 0x0c;      // u16
constexpr uint32_t page_size = 0x10;     // u32
constexpr uint32_t page_address = 0x14;  // u32
constexpr uint32_t page_offset = 0x18;   // u32
constexpr uint32_t page_count = 0x1c;    // u16 (signed)
constexpr uint32_t window_space = 0x1e;  // u16
constexpr uint32_t name = 0x20;          // char[8]
constexpr uint32_t slot = 0x28;          // u16
constexpr uint32_t mailbox_size = 0x2a;
constexpr uint16_t toggle = 0x8000, failed = 0x0080;
constexpr uint16_t list_directory = 4, transfer = 6, load_kind_one_command = 15;
constexpr uint16_t read_directory = 0x200, delete_file = 0x400, save_kind_one = 0x102,
                   save_kind_zero = 0x103, load_kind_zero = 3, load_kind_one = 4, retry_step = 0;
constexpr uint32_t page = 0xe0000;  // the data page
constexpr uint32_t page_bytes = 0x20000;
// The directory page: the identification text, the i16 file count, then 48-byte entries.
constexpr uint32_t count = 0x08, entries = 0x0a, entry_size = 48;
constexpr uint32_t entry_form = 0x09, entry_pages = 0x0b, entry_attribute = 0x20;
// The file's own head in its first page, by form.
constexpr uint32_t form0_name = 0x100, form0_pages = 0x10b, form0_word = 0x10c;
constexpr uint32_t form1_name = 0x200, form1_pages = 0x216, form1_word = 0x218;
// Error codes of the simulated CNC.
constexpr uint16_t no_such_file = 3, bad_page = 6, no_module = 10;
}  // namespace from_layout

// ----- The data server's cnc_dtsv* side: its fields of the data-server block -----
namespace dtsv {
// Offsets from the block's start.
constexpr uint32_t mount_word = 0x0ff6, total = 0x0ff8;  // channel 1's header: u16, u32
constexpr uint32_t read_index = 0x0ffc, write_index = 0x0ffe;
constexpr uint32_t host_name = 0xb004, host_name_size = 256;
constexpr uint32_t server_name = 0xb104, server_name_size = 16;
constexpr uint32_t dir_zero = 0xb114, dir_wanted = 0xb116;   // u16 each
constexpr uint32_t dir_first = 0xb118, dir_second = 0xb11c;  // u32 each
constexpr uint32_t dir_entries = 0xb120, dir_entry_size = 100, dir_entry_limit = 32;
// An entry: the name (36 bytes), then the size as decimal text (16) and the date (48).
constexpr uint32_t entry_name = 0, entry_name_size = 36, entry_size = 36, entry_size_size = 16,
                   entry_date = 52, entry_date_size = 48;
constexpr uint32_t settings = 0xbda0, settings_size = 256;
constexpr uint32_t cram_command = 0xc000, cram_zero = 0xc002;
constexpr uint32_t state = 0xf802;  // u16: bit 0 refuses; +2 for every renewal of message 1
constexpr uint16_t refusing = 0x0001, message1_renewed = 0x0002;
constexpr uint32_t message0_flag = 0xf804;  // u16: bit 0 message 0 renewed
constexpr uint32_t message1 = 0xf806, message0 = 0xfa06, message_size = 480;
// Command codes (the owner word reads dtsv_id when they come), and the C-RAM word's.
constexpr uint16_t ftp_get = 0x21, ftp_put = 0x22, delete_file = 0x23, directory = 0x24,
                   read_settings = 0x25, write_settings = 0x26, format_disk = 0x31,
                   check_disk = 0x32, save_cram = 0x71;
constexpr uint16_t not_found = 0xfdf0;  // the error value of a missing file (detail 16)
// The board the data server sits on, and the slot records of option boards, in the system area.
constexpr uint32_t board_number = 0x1180;  // u16
constexpr uint32_t slot_records = 0x100, slot_record_size = 0x30, slot_pointer = 0x14;
constexpr uint16_t board_limit = 15;
constexpr uint32_t board_block_pointer = 0x20;  // u32 at the slot pointer, in the board's space
}  // namespace dtsv

// ----- Program transfers the CNC carries out with the data server's disk, and the mode
// requests. Each transfer request is answered at once; the transfer shows in the status block
// of table 171 (busy, then done with its result and detail words). -----
namespace ds_requests {
// Request codes; data after the 12-byte header.
constexpr uint16_t read_file = 670;        // argument 2 a file number (0: by name), 64 name bytes
constexpr uint16_t write_file = 671;       // argument 2 the caller's word, u32 program number
constexpr uint16_t download = 621;         // u32 program number: the disk file O<n> into memory
constexpr uint16_t upload = 622;           // u32 program number: the program onto the disk as O<n>
constexpr uint16_t set_dnc_program = 623;  // u32 program number into table 244
constexpr uint16_t cancel = 637;           // no data: stops the running transfer
constexpr uint16_t set_mode = 638;         // i16 mode 0 or 1: bit 2 of the mode byte
constexpr uint32_t name_size = 64;
// Table 244: the DNC program's name, "O" and the digits, 5 bytes (8 in 8-digit mode).
constexpr uint16_t dnc_program_table = 244;
constexpr uint32_t dnc_program_size = 5, dnc_program_size_o8 = 8;
constexpr uint8_t dtsv_mode_bit = 0x04;  // in the mode byte (table 239)
// Status block results and answers of the simulated CNC.
constexpr uint16_t refused = 5;        // no such file or program, or the file exists already
constexpr uint16_t busy_status = 1;    // a transfer runs already; the cancel with none running
constexpr uint16_t stopped = 0xfffe;   // the result of a cancelled transfer (-2)
constexpr uint16_t store_failed = 14;  // program memory refused the text (detail word: why)
}  // namespace ds_requests

// ----- PMC title block (PMC directory entry 4) and keep memory -----
namespace pmc_title {
constexpr uint32_t status = 0;  // u16
constexpr uint16_t not_ready = 1;
constexpr uint16_t invalid = 2;
constexpr uint16_t valid = 0;
constexpr uint32_t block_size = 0x100;
// The ten texts of the block: where each starts and its bytes.
struct Field {
  uint32_t at;
  uint32_t bytes;
};
constexpr Field fields[10] = {{2, 32},   {34, 32},  {66, 32},  {98, 4},   {102, 2},
                              {104, 32}, {136, 16}, {152, 32}, {184, 32}, {216, 32}};
}  // namespace pmc_title

namespace pmc_keep_memory {
constexpr uint32_t address = 0;  // u32 of the descriptor entry 3 names
constexpr uint32_t size = 4;     // u32
constexpr uint32_t descriptor = 8;
}  // namespace pmc_keep_memory

// The PMC's message rings: channel 32 (PMC to PC) and channel 48 (PC to PMC), as channel codes
// of the path window (header at channel table + 32 x channel), and the presets' rings.
namespace pmc_messages {
constexpr uint16_t from_pmc = 0x200;  // channel 32
constexpr uint16_t to_pmc = 0x300;    // channel 48
constexpr uint16_t preset_slots = 8;
constexpr uint16_t preset_buffer = 256;  // the longest message either way
}  // namespace pmc_messages

// ----- PROFIBUS-DP board: CNC tables 348 (its 64 KB data area) to 351 (software). Offsets are
// from table 348's address. -----
namespace profibus {
constexpr uint16_t area_table = 348;
constexpr uint16_t board_table = 349;   // 4 characters of series, 2 of version at + 4
constexpr uint16_t master_table = 350;  // kind 0: master software; first byte nonzero: present
constexpr uint16_t slave_table = 351;   // kind 0: slave software
constexpr uint32_t area_size = 0x10000;
// The board software series, two for each kind.
constexpr const char* kind0_series[2] = {"PF20", "PF21"};
constexpr const char* kind1_series[2] = {"PF30", "PF31"};
constexpr uint32_t kind_mark = 0xfff0;  // 'X' kind 1, 0 kind 0, for a series of neither kind
constexpr uint32_t own_slave = 0;       // 16 bytes: sizes, letters, numbers, station at + 8
constexpr uint32_t bus_kind0 = 0x20, bus_kind1 = 0x5000;
constexpr uint32_t config_addresses = 256;  // 16 bytes per slave 0 to 125
constexpr uint32_t slave_params = 8192;     // 228 (kind 0 up to version 7) or 402 bytes per slave
constexpr uint32_t slave_params_short = 228, slave_params_long = 402;
constexpr uint32_t kind1_master = 5632, kind1_slave = 5638;  // 4 characters, 2 at + 4
constexpr uint32_t status_kind0 = 4120, status_kind0_fourth = 4115, status_word_kind0 = 4135;
constexpr uint32_t status_kind1 = 5648, status_word_kind1 = 5680;
constexpr uint32_t indication = 0x5500;  // byte flag, byte letter, u16 number
constexpr uint32_t mode_command = 5744, mode_answer = 5745, mode_current = 5747;
constexpr uint32_t dido = 0x6000;  // 48 entries of 12 bytes
constexpr uint32_t dido_entry = 12;
constexpr uint32_t dido_flag = 0x770;
constexpr uint32_t slots = 0x7000;  // 48 slave slots of 410 bytes
constexpr uint32_t slot_size = 410;
constexpr uint32_t slot_data = 0xf2;  // a slot's 128 DI/DO data bytes
constexpr uint16_t slave_count = 126, slot_count = 48;
// The board's answers to the mode commands 0x00, 0x40, 0x80 and 0xc0.
constexpr uint8_t mode_answers[4] = {41, 42, 4, 43};
}  // namespace profibus

// The PMC's alarm status bytes and its type. The series code of the PMC control software lies
// in the first four bytes of table 143; its position in type_codes, from 1, is the PMC type.
// Type 1 (the older PMC) signals its alarms in R540 to R549 and K18, the others in R9038 to
// R9092 and R9118 (which a PMC may lack).
namespace pmc_alarms {
constexpr uint16_t series_table = 143;
constexpr const char* type_codes[18] = {"QA01", "QB01", "QB02", "QB03", "QB04", "QB05",
                                        "QB06", "QB07", "QB08", "QB09", "QC01", "QC02",
                                        "QC03", "QD01", "QE01", "QE02", "QE03", "QE04"};
constexpr uint16_t older_type = 1;
constexpr const char* preset_series = "QB01";  // what the presets lay in table 143 (type 2)
constexpr uint16_t older_first = 540, older_last = 549;  // R
constexpr uint16_t older_k = 18;                         // K
constexpr uint16_t first = 9038, last = 9092;            // R
constexpr uint16_t alone = 9118;                         // R, on PMCs that have it
// The R and K areas the presets give a PMC so that its status bytes exist.
constexpr uint16_t r_count = 9200;        // R0 to R9199
constexpr uint16_t r_count_short = 9100;  // R0 to R9099: no R9118
constexpr uint16_t k_count = 20;          // K0 to K19
}  // namespace pmc_alarms

// What lets the PMC parameter text be read and written: bytes of table 29, parameter 8900 and a
// bit of the system area that chooses six-digit line numbers; bit 3 of K906 leaves the E area
// out of a long-number text.
namespace pmc_params {
constexpr uint16_t state_table = 29;
constexpr uint32_t read_state = 0;  // byte: 3 = the parameters may be read
constexpr uint8_t read_allowed = 3;
constexpr uint32_t write_state = 4;  // byte: 1 = they may be written
constexpr uint8_t write_allowed = 1;
constexpr uint16_t write_switch = 8900;  // bit 0: writing enabled
constexpr uint32_t long_numbers = 2622;  // system area byte; bit 1
constexpr uint8_t long_numbers_bit = 0x02;
constexpr uint16_t e_switch = 906;  // K number; bit 3 set: no E lines
constexpr uint8_t e_switch_bit = 0x08;
}  // namespace pmc_params

// Servo and spindle sampling: the sample ring (table 388, its size field in KB), its write and
// read offsets (389), its flags (390), the beta information table (493), the one-shot words and
// the requests the CNC serves.
namespace sampling {
constexpr uint16_t ring_table = 388;
constexpr uint16_t offsets_table = 389;
constexpr uint32_t write_offset = 0;  // u32
constexpr uint32_t read_offset = 4;   // u32
constexpr uint16_t flags_table = 390;
constexpr uint16_t flag_ready = 0x0001;
constexpr uint16_t flag_data = 0x0002;
constexpr uint16_t flag_overflow = 0x0004;
constexpr uint16_t flag_ended = 0x0008;
constexpr uint16_t beta_table = 493;
constexpr uint32_t beta_count = 0;  // byte
constexpr uint32_t beta_first = 4;
constexpr uint32_t beta_entry = 8;
constexpr uint32_t base_byte = 1210;    // of the system area: low two bits 0..3 -> 8, 4, 2, 1
constexpr uint32_t one_shot = 0xc2f00;  // absolute window offset of 8 u16
constexpr uint16_t spindle_diag = 400;  // bit 7: spindle channels sample at the base
constexpr uint16_t set_channels = 678;
constexpr uint16_t set_channels2 = 775;
constexpr uint16_t clear_channels = 679;
constexpr uint16_t start = 680;
constexpr uint16_t start2 = 776;
constexpr uint16_t startb = 771;
constexpr uint16_t cancel = 692;
constexpr uint16_t end = 693;
constexpr uint16_t end2 = 777;
constexpr uint16_t read_one_shot = 694;
constexpr uint32_t entry_size = 10;  // a channel entry of 678 and 775
constexpr uint16_t mode_counted = 0x0400;
constexpr uint16_t preset_ring_kb = 4;
}  // namespace sampling

// Waveform diagnosis: six tables of the path (offsets in each), parameter 3120 and the requests.
namespace waveform {
constexpr uint16_t setup_table = 195;
constexpr uint16_t record_table = 196;
constexpr uint16_t signal_table = 197;
constexpr uint16_t classic_state_table = 198;
constexpr uint16_t extended_state_table = 199;
constexpr uint16_t ring_table = 200;
constexpr uint16_t extended_layout = 100;  // word 0 of table 195
// Table 195.
constexpr uint32_t layout_word = 0x00;  // the trigger condition in the classic layout
constexpr uint32_t setup_word = 0x02;
constexpr uint32_t classic_trigger_address = 0x04;
constexpr uint32_t code6 = 0x06;  // channel codes of channels 6 and 7
constexpr uint32_t classic_trigger_byte = 0x0a;
constexpr uint32_t classic_trigger_code = 0x0b;
constexpr uint32_t code7 = 0x0c;
constexpr uint32_t setup_size = 0x10;
// Table 196.
constexpr uint32_t write_position = 0x06;  // u16 byte offset in table 200
constexpr uint32_t date = 0x0c;            // u32 yymmdd (year modulo 100 read)
constexpr uint32_t time = 0x10;            // u32 hhmmss
constexpr uint32_t extended_condition = 0x14;
constexpr uint32_t extended_trigger_address = 0x16;
constexpr uint32_t extended_trigger_byte = 0x18;
constexpr uint32_t extended_trigger_code = 0x19;
constexpr uint32_t axis_bytes = 0x1c;  // channels 0 to 5
constexpr uint32_t items = 0x28;       // items a record, extended layout
constexpr uint32_t record_size = 0x2c;
// Table 197: the signals of channels 6 and 7, 4 bytes each {u16 address, byte, code}.
constexpr uint32_t signal_size = 8;
// Table 198: classic state byte (0x02 while recording); table 199: extended state word (1 done).
constexpr uint8_t classic_running = 0x02;
constexpr uint16_t extended_finished = 1;
constexpr uint32_t classic_stride = 4;
// Channel codes of channels 6 and 7: 99 a PMC signal (kind 13), 161 kind 12, 90 kind 9, else
// kind x 10 + axis.
constexpr uint16_t signal_code = 99;
constexpr uint16_t signal_kind = 13;
// Signal codes of the PMC letters.
constexpr uint8_t code_g = 14, code_x = 15, code_y = 16, code_f = 22, code_unknown = 0xff;
constexpr uint16_t parameter = 3120;
constexpr uint16_t start_request = 624;
constexpr uint16_t stop_request = 625;
constexpr uint16_t setup_request = 626;
// Request 626's data: a 10-byte head {u16 condition, code, byte, u16 address, u16 parameter,
// u16 setup word} and eight 6-byte channels {u16 kind, u16 mask or code and byte, u16 address}.
constexpr uint32_t setup_data = 58;
constexpr uint32_t setup_head = 10;
constexpr uint32_t setup_channel = 6;
}  // namespace waveform

// The servo data transfer: per channel a 64 KB byte ring and a control block of u16 fields.
namespace servo_transfer {
constexpr uint16_t start_read = 646;
constexpr uint16_t start_write = 647;
constexpr uint16_t stop = 648;
constexpr uint16_t control_tables[2] = {318, 471};
constexpr uint16_t ring_tables[2] = {317, 470};
constexpr uint32_t read_offset = 0;
constexpr uint32_t write_offset = 2;
constexpr uint32_t state = 4;
constexpr uint32_t end_code = 6;
constexpr uint32_t control_size = 8;
constexpr uint32_t ring_size = 0x10000;
constexpr uint16_t read_done = 3;
constexpr uint16_t write_done = 4;
}  // namespace servo_transfer

// The graphics command ring in the raw window, at anchor + the u32 offset held at anchor.
namespace graphics_ring {
constexpr uint16_t start_drawpos = 700;
constexpr uint16_t stop_drawpos = 701;
constexpr uint16_t start_dyngrph = 702;
constexpr uint16_t stop_dyngrph = 703;
constexpr uint32_t anchor = 0xb0000;
constexpr uint32_t read_index = 0x000;
constexpr uint32_t write_index = 0x002;
constexpr uint32_t data = 0x004;
constexpr uint32_t cancel_flag = 0x240;
constexpr uint32_t ring_bytes = 256;
constexpr uint32_t area_bytes = 0x242;
constexpr uint32_t window_size = 0x400000;  // the raw window's extent
}  // namespace graphics_ring

// Remote diagnosis in the raw window: the incoming block area and the outgoing ring.
namespace remote_diagnosis {
constexpr uint16_t start = 730;
constexpr uint16_t stop = 731;
constexpr uint32_t block_state = 0xc0520;
constexpr uint32_t block_status = 0xc0522;
constexpr uint32_t comm_status = 0xc0524;
constexpr uint32_t block_length = 0xc052e;
constexpr uint32_t block_data = 0xc0530;
constexpr uint32_t block_room = 2028;
constexpr uint32_t ring_reader = 0xc0d1c;
constexpr uint32_t ring_writer = 0xc0d1e;
constexpr uint32_t ring_data = 0xc0d20;
constexpr uint32_t ring_bytes = 8192;
constexpr uint32_t ring_reserve = 512;
constexpr uint16_t ready = 3;
constexpr uint16_t taken = 0xffff;
constexpr uint16_t refused = 0x8000;
constexpr uint32_t option_byte = 1944;  // of the system area; bit 7
}  // namespace remote_diagnosis

// The reserved channel: its command block (table 300), data area (table 301) and commands, and
// the drive control table (table 273) with the configuration word that bases its values.
namespace reserved_channel {
constexpr uint16_t command_table = 300;
constexpr uint16_t data_table = 301;
constexpr uint32_t data_size = 0x10000;  // its directory size reads 0xffff: a u16 holds no more
constexpr uint16_t reserve = 316, read = 317, write = 318, stop = 319, release = 320;
constexpr uint16_t busy = 0xffff;
constexpr uint16_t operation = 0x80;  // selection word: a read or write operation
// Command block fields.
constexpr uint32_t status = 0, selection = 2, head = 4, exec_status = 18, param_b = 20,
                   param_a = 22, part1 = 24, part2 = 88, part3 = 92, part4 = 108, part5 = 112;
constexpr uint32_t block_size = 116;
// Where each part lies in the block and its bytes, for selection bits 2 to 6.
struct Part {
  uint16_t bit;
  uint32_t at;
  uint32_t bytes;
};
constexpr Part parts[5] = {
    {0x04, part1, 64}, {0x08, part2, 4}, {0x10, part3, 16}, {0x20, part4, 4}, {0x40, part5, 4}};
constexpr uint16_t drive_table = 273;
constexpr uint32_t drive_first_block = 8;
constexpr uint32_t drive_value_base = 272;  // configuration block: u32 base of the item values
constexpr uint16_t drive_number = 573;      // the number cnc_srcsrddrvcp reads
}  // namespace reserved_channel

// The software operator panel: panel signal bytes (table 128), general switch bytes (129), switch
// names (130, 8 characters each) mirrored from byte parameters 7220 to 7283, and its requests.
namespace operator_panel {
constexpr uint16_t signal_table = 128, switch_table = 129, name_table = 130;
constexpr uint16_t write_signals = 617, write_switches = 618;
constexpr uint32_t signal_bytes = 12, switches = 8, name_length = 8;
constexpr uint16_t first_name_parameter = 7220;
constexpr uint32_t signal_words = 13;
// The table 128 byte of signal word k (signal 6 has none).
constexpr int signal_byte(uint32_t k) { return k == 6 ? -1 : static_cast<int>(k < 6 ? k : k - 1); }
}  // namespace operator_panel

// Communication messages: the log ring (tables 224 to 226), the operation messages (227, 228), the
// sent and received texts (229, 230, 232) and the received flag (231), cleared by request 631.
namespace comm_messages {
constexpr uint16_t log_first = 224, log_end = 225, log_ring = 226;
constexpr uint16_t message_offset = 227, message_block = 228;
constexpr uint16_t sent_line = 229, received_line = 230, received_state = 231, area = 232;
constexpr uint16_t acknowledge = 631;
constexpr uint32_t messages = 5, message_room = 128, lengths = 5, texts = 0x10;
constexpr uint32_t block_size = texts + messages * message_room;
constexpr uint32_t far_bias =
    0x100;  // a block named by table 227's word lies at page + word + this
constexpr uint32_t text_length = 640, line_length = 80;
constexpr uint32_t sent_text = 80, received_text = 720, area_block_size = 1360;
constexpr uint16_t readable = 3;
constexpr uint8_t received_present = 0x08;
}  // namespace comm_messages

// The screen, display mode and NC command requests, and where the CNC keeps what they use.
namespace screens {
constexpr uint16_t set_screen = 103;     // u16 screen as data
constexpr uint16_t start_command = 710;  // data: u32 text address, u16 its space (or none)
constexpr uint16_t stop_command = 711;
constexpr uint16_t display_mode = 712;      // answers one byte at +12 of the response
constexpr uint32_t mode_padding = 6;        // response data bytes before the mode byte
constexpr uint32_t command_text = 0xb0500;  // path window offset: u16 length, then the bytes
constexpr uint32_t command_text_room = 255;
constexpr uint32_t language = 3674;  // byte of the system area
constexpr uint16_t refused = 5;      // a text address or length the CNC cannot take
}  // namespace screens

// The laser CNC's processing-condition tables: rows of fixed fields, and the request entries
// that carry them (requests 142, 144, 146, 148: {first index, 0, last index}, then the entries;
// entry index 1 is the table's first row).
namespace laser {
struct FieldRun {
  uint8_t width;  // 2 or 4 bytes
  uint8_t count;
  uint8_t row;   // offset in the table's row
  uint8_t wire;  // offset in the request entry
};
struct ConditionTable {
  uint16_t table;
  uint16_t request;
  uint16_t first_number;  // the condition number of row 0
  uint16_t rows;
  uint16_t row_size;
  uint16_t entry_size;
  const FieldRun* runs;
  uint8_t run_count;
};
constexpr FieldRun edge_runs[] = {{2, 4, 0x00, 0x02},
                                  {4, 1, 0x08, 0x0a},
                                  {2, 2, 0x0c, 0x0e},
                                  {4, 1, 0x10, 0x12},
                                  {2, 6, 0x14, 0x16}};
constexpr FieldRun piercing_runs[] = {{2, 7, 0x00, 0x02}, {4, 1, 0x0e, 0x10}, {2, 4, 0x12, 0x14}};
constexpr FieldRun processing_runs[] = {
    {4, 1, 0x00, 0x02}, {2, 7, 0x04, 0x06}, {4, 1, 0x12, 0x14}, {2, 3, 0x16, 0x18}};
constexpr FieldRun slope_runs[] = {
    {4, 1, 0x00, 0x04}, {2, 10, 0x04, 0x08}, {4, 1, 0x18, 0x1c}, {2, 10, 0x1c, 0x20}};
constexpr ConditionTable processing = {274, 142, 1, 10, 32, 38, processing_runs, 4};
constexpr ConditionTable piercing = {275, 144, 101, 3, 32, 36, piercing_runs, 3};
constexpr ConditionTable edge = {276, 146, 201, 5, 32, 38, edge_runs, 5};
constexpr ConditionTable slope = {277, 148, 301, 5, 52, 72, slope_runs, 4};
constexpr const ConditionTable* condition_tables[] = {&processing, &piercing, &edge, &slope};

// Management times: table 428, 40 pairs of u32 from +2; request 132 writes one, {entry, 0, 0}
// and the pair.
constexpr uint16_t management_table = 428;
constexpr uint16_t management_entries = 40;
constexpr uint16_t management_request = 132;

// The histories the CNC keeps ({i16 count, entries} in tables of the simulator's own, which the
// library never reads) and the block it lays the entries asked for in on request 130 or 131
// ({code, path, 0, first, 0, wanted}); its reply names the block: u32 address at data + 2, u16
// memory space at data + 6.
struct History {
  uint16_t request;
  uint16_t table;
  uint16_t entries;  // the most the CNC keeps
  uint16_t entry_size;
};
constexpr History offset_history = {130, 508, 30, 12};
constexpr History discharge_history = {131, 509, 5, 116};
constexpr uint16_t history_block_table = 510;
constexpr uint32_t history_block_size = 2 + 5 * 116;
}  // namespace laser

// Laser feedback data: table 473, eight sets of 16-bit values in four parts, by offset from the
// table's start for set s: the heads at 2s, row value c at 20 + 20s + 2c, column value r at
// 220 + 20s + 2r, matrix value (r, c) at 420 + 200s + 20r + 2c. Request 766 {code, path, 16,
// set, 0, 0} stores set `set` from the 121 words {head, row values 0 to 9, column values 0 to 9,
// matrix by rows} staged where its data point, taking the parts of the part bits (1 head, 2 row
// values, 4 column values, 8 matrix) over the columns and rows named: data +0 part bits, +2 and
// +4 first and last column (0 to 7), +6 and +8 first and last row (0 to 5), +10 u32 address,
// +14 u16 memory space (the window's space code: an absolute window offset). A refusal is 5 with
// the number of the field at fault as detail: 1 set, 2 part bits, 3 and 4 columns, 5 and 6
// rows, 7 the staging place.
namespace laser_feedback {
constexpr uint16_t table = 473;
constexpr uint16_t sets = 8;
constexpr uint32_t values = 10;  // of the row and of the column; the matrix is 10 x 10
constexpr int16_t last_column = 7, last_row = 5;  // what a selection may name
constexpr uint32_t table_size = 420 + 200 * sets;
constexpr uint16_t write_request = 766;
constexpr uint32_t request_data = 16;
constexpr uint32_t staged_words = 1 + 2 * values + values * values;
constexpr uint16_t part_head = 1, part_row = 2, part_column = 4, part_matrix = 8;
constexpr uint32_t head_at(uint32_t s) { return 2 * s; }
constexpr uint32_t row_at(uint32_t s, uint32_t c) { return 20 + 20 * s + 2 * c; }
constexpr uint32_t column_at(uint32_t s, uint32_t r) { return 220 + 20 * s + 2 * r; }
constexpr uint32_t matrix_at(uint32_t s, uint32_t r, uint32_t c) {
  return 420 + 200 * s + 20 * r + 2 * c;
}
}  // namespace laser_feedback

// The values a laser CNC keeps one to a table, each at its table's address: tables 278 to 291
// (a u16 each, a u32 in 281, 282 and 287; 288 is the error value), the comment in table 292 (up
// to 24 characters and a NUL), and the discharge block of table 429: a byte, the date and the
// time as decimal u32 (yyyymmdd or yymmdd, hhmmss), four u16, a u16 and five rows of eight u16.
namespace laser_values {
constexpr uint16_t first_table = 278, last_table = 291;
constexpr uint16_t error_table = 288;
constexpr uint16_t comment_table = 292;
constexpr uint32_t comment_room = 25;
constexpr bool is_long(uint16_t table) { return table == 281 || table == 282 || table == 287; }
constexpr uint16_t discharge_table = 429;
constexpr uint32_t kind = 0x00, date = 0x01, time = 0x05, words = 0x09, value = 0x11;
constexpr uint32_t arrays = 0x13, array_stride = 0x10, block_size = 0x63;
}  // namespace laser_values

// The laser settings a laser CNC keeps in its parameters: the range of their numbers.
namespace laser_settings {
constexpr uint16_t first_parameter = 15000;
constexpr uint16_t last_parameter = 15530;
}  // namespace laser_settings

}  // namespace kelvo::sim
