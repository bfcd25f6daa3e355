// Parameter locator and value readers: a parameter number is mapped to its area (an index table
// found through the table directory and a value area whose base the configuration block holds), its
// entry is found by walking the index table, and its values are read by width or decoded into the
// caller's record. Everything reads the CNC afresh, for the current connection's path.
#pragma once

#include <cstdint>

#include "core/fields.h"

namespace kelvo::core {

// An index table in CNC memory. Walks never read at or beyond address + size.
struct index_table {
  uint16_t space = 0;
  uint32_t address = 0;
  uint32_t size = 0;  // bytes, from the table's directory entry
};

// The area a number belongs to.
struct param_area {
  index_table table;
  uint32_t value_base = 0;
  uint16_t table_number = 0;  // directory number of the index table
  uint16_t base_offset = 0;   // configuration-block offset of the value base
};

// The index entry of one number.
struct param_entry {
  uint32_t address = 0;  // of the entry in the index table
  uint16_t attribute = 0;
  uint16_t offset = 0;  // of the first value from the area's value base
};

// Index entries: the attribute word and its bits.
inline constexpr uint16_t attr_type_mask = 0x0003;     // 0 bit flags, 1 byte, 2 word, 3 long
inline constexpr uint16_t attr_per_axis = 0x0004;      // one value per controlled axis
inline constexpr uint16_t attr_axis_stride = 0x0008;   // axis values lie a stride apart
inline constexpr uint16_t attr_per_spindle = 0x0010;   // one value per spindle
inline constexpr uint16_t attr_setting = 0x0100;       // the parameter is a setting
inline constexpr uint16_t attr_long_entry = 0x2000;    // 6-byte entry
inline constexpr uint16_t attr_gap = 0x4000;           // gap entry: a count of missing numbers
inline constexpr uint16_t attr_end_of_block = 0x8000;  // end of the block's entries

// The value size of a data type (0 to 3): 1, 1, 2, 4 bytes.
constexpr uint32_t param_value_size(uint16_t type) { return type >= 2 ? (type == 2 ? 2 : 4) : 1; }

// The head of a parameter or diagnosis record; the values follow it.
struct param_record_head {
  uint16_t number;
  uint8_t axis;  // 0 one value, n value n, 0xff all values
  uint8_t type;
};
static_assert(sizeof(param_record_head) == 4);

// Maps a number to its area: 0, or -1 when the map gives no area (the directory too short, the
// table absent without fallback, a number without area).
int16_t locate_param_area(uint16_t number, param_area& area);

// The last block whose first number is not above `number` (the first block when the number is below
// all): 0 and its address, or -1 when the table is empty or damaged.
int16_t find_param_block(const index_table& table, uint16_t number, uint32_t& block);
// The entry of `number` in the block: 0 and the entry, or -1 when the number lies in a gap, before
// the block's first number, after its last entry, or the block runs past the table.
int16_t find_param_entry(const index_table& table, uint32_t block, uint16_t number,
                         param_entry& entry);
// Both walks over an area's index table.
int16_t find_in_param_table(const index_table& table, uint16_t number, param_entry& entry);

// A lookup of ascending numbers in one index table, each going on from where the walk for the
// previous number stopped instead of from the table's start: the blocks and entries that the
// previous number's walk passed are passed by a larger number's too. Each answer is that of
// find_in_param_table. A number not above the previous one, or another table, starts afresh.
class param_walk {
 public:
  int16_t find(const index_table& table, uint16_t number, param_entry& entry);

 private:
  bool restart(const index_table& table, uint16_t number);
  int16_t find_block(uint16_t number, uint32_t& block);
  int16_t find_entry(uint32_t block, uint16_t number, param_entry& entry);

  index_table table_{};
  bool started_ = false;
  uint16_t previous_number_ = 0;

  // The block walk: the block it stopped at, with its length and first number once read, and
  // the block before it.
  bool blocks_failed_ = false;  // empty or damaged: no number is found
  uint32_t scan_at_ = 0;
  uint32_t scan_previous_ = 0;
  bool length_read_ = false;
  bool first_read_ = false;
  uint16_t scan_length_ = 0;
  uint16_t scan_first_ = 0;

  // The entry walk in one block: the step it stopped at, with the words of that step once read.
  bool in_block_ = false;
  bool block_failed_ = false;
  uint32_t block_ = 0;  // offset of the block in the table
  uint32_t at_ = 0;     // offset of the entry of the step
  uint32_t current_ = 0;
  bool after_gap_ = false;  // the step follows a gap: a number below current lay in it
  bool attribute_read_ = false;
  bool word_read_ = false;
  uint16_t attribute_ = 0;
  uint16_t word_ = 0;
};

// The memory space and address of the parameter's first value: 0, or -1 (both written 0) when the
// parameter does not exist.
int16_t locate_parameter(uint16_t number, uint16_t& space, uint32_t& address);
// The same for ascending numbers, whose lookups go on through `walk`.
int16_t locate_parameter(uint16_t number, uint16_t& space, uint32_t& address, param_walk& walk);
// The same, both 0 when the parameter does not exist (the location cache).
void locate_parameter_or_zero(uint16_t number, uint16_t& space, uint32_t& address);

// The first value at one width: 0, or -1 when the parameter does not exist.
int16_t read_param_byte(uint16_t number, uint8_t& value);
int16_t read_param_word(uint16_t number, uint16_t& value);
int16_t read_param_long(uint16_t number, uint32_t& value);
// `count` consecutive values of one width from the first value's address on, raw (no stride, axis,
// type or remainder): 0, or -1 when the parameter does not exist.
int16_t read_param_bytes(uint16_t number, uint8_t* values, uint32_t count);
int16_t read_param_words(uint16_t number, uint16_t* values, uint32_t count);
int16_t read_param_longs(uint16_t number, uint32_t* values, uint32_t count);

// One parameter record into `buffer`, whose room is `length`: 0, 3 (no such parameter), 4 (axis not
// allowed) or 2 (too short); on 0 `length` is the room left after the record. Axis 0 for a
// parameter with one value, n for value n, -1 for all values. Nothing is written on failure.
int16_t read_param_to_record(uint16_t number, int16_t axis, void* buffer, int32_t& length);
// The same for settings: a parameter that is not a setting answers 3.
int16_t read_setting_to_record(uint16_t number, int16_t axis, void* buffer, int32_t& length);
// The range-read forms: a parameter with one value also accepts axis -1 (one record, axis 0), the
// room needed is rounded up to 4 bytes and all-values records always span the maximum number of
// axes. On 0 `buffer` and `length` move past the record and its padding (left as it was).
int16_t read_param_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                     int32_t& length);
int16_t read_setting_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                       int32_t& length);
// The same for a range of ascending numbers, whose lookups go on through `walk`.
int16_t read_param_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                     int32_t& length, param_walk& walk);
int16_t read_setting_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                       int32_t& length, param_walk& walk);
// read_param_to_record with its codes reduced to 0, 2, 3 and 4.
int16_t read_param_value(uint16_t number, int16_t axis, void* buffer, int32_t& length);

// One value of a parameter of the reader's width (the byte reader also for bit flags); a wider
// parameter answers 2. The result of read_param_value; the value only on 0.
int16_t read_param_byte_axis(uint16_t number, int16_t axis, uint8_t& value);
int16_t read_param_word_axis(uint16_t number, int16_t axis, uint16_t& value);
int16_t read_param_long_axis(uint16_t number, int16_t axis, int32_t& value);

// 0, or -1 for a protected parameter: 3211 and 3221 always, 3210 and 3220 while their value is
// nonzero (a value that cannot be read counts as not protected).
int16_t check_protected_param(uint16_t number);

// A long parameter value as reported: its signed remainder by 100000000.
constexpr int32_t long_param_remainder(int32_t value) { return value % 100000000; }

// Record helpers shared with the diagnosis readers: one value of `size` bytes (1, 2 or 4) into a
// record in the PC's byte order, and the size of an aligned record padded to 4 bytes.
inline void store_record_value(uint8_t* at, uint32_t value, uint32_t size) {
  if (size == 1) {
    *at = static_cast<uint8_t>(value);
  } else if (size == 2) {
    put_field(at, 0, static_cast<uint16_t>(value));
  } else {
    put_field(at, 0, value);
  }
}
inline uint32_t record_padded_size(uint32_t n) { return (n + 3u) & ~3u; }

}  // namespace kelvo::core
