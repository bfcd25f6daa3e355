#include "core/parameters.h"

#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/fields.h"
#include "core/memory.h"

namespace kelvo::core {
namespace {

// The directory entry of `table` when the directory reaches it and its size is not 0.
bool usable_table(uint16_t table, table_directory_entry& entry) {
  return get_table_entry(table, entry) == 0 && entry.size != 0;
}
bool usable_table(uint16_t table) {
  table_directory_entry entry{};
  return usable_table(table, entry);
}
// Within the directory, with a nonzero size and address.
bool present_table(uint16_t table) {
  table_directory_entry entry{};
  return usable_table(table, entry) && entry.address != 0;
}

struct area_choice {
  uint16_t table;
  uint16_t base_offset;
};

bool on_loader_path() {
  const connection* c = current_connection();
  return c != nullptr && c->current_path >= 5;
}

// The number-to-area map with its fallbacks; false when the number has no area.
bool choose_param_area(uint16_t number, area_choice& out) {
  auto pick = [&out](uint16_t table, uint16_t base) {
    out = {table, base};
    return true;
  };
  if (number < 2000) return pick(34, 0x28);
  if (number < 2436) return pick(79, 0xa4);
  if (number < 3000) return present_table(502) ? pick(502, 0x20c) : pick(79, 0xa4);
  if (number < 4000) return pick(80, 0xa8);
  if (number < 4800) return pick(81, 0xac);
  if (number < 9000) return on_loader_path() ? pick(80, 0xa8) : pick(82, 0xb0);
  if (number < 9100) return pick(35, 0x2c);
  if (number < 9900) return pick(36, 0x30);
  if (number < 10000) return pick(37, 0x34);
  if (number < 12200) return pick(309, 0x140);
  if (number < 14900) {
    if (directory_entry_count() <= 403) return pick(309, 0x140);
    if (usable_table(403)) return pick(403, 0x1b8);
    if (usable_table(411)) return pick(411, 0x1b8);
    return pick(309, 0x140);
  }
  if (number < 15000) {
    if (directory_entry_count() <= 401) return false;
    if (usable_table(401)) return pick(401, 0x1b0);
    if (usable_table(411)) return pick(411, 0x1b8);
    return false;
  }
  if (number < 16000) return pick(39, 0x3c);
  if (number < 17000) return pick(38, 0x38);
  if (number < 19900) {
    const uint16_t table = number < 19352 ? 319 : 393;
    if (directory_entry_count() <= table) return false;
    if (usable_table(table)) return pick(table, number < 19352 ? 0x144 : 0x1a0);
    if (present_table(412)) return pick(412, 0x144);
    return false;
  }
  if (number < 20000) return pick(475, 0x1f4);
  if (number < 30000) return pick(454, 0x1e0);
  return false;
}

// A u16 of the index table at byte `at` from its start, when the table holds it.
bool table_word(const index_table& table, uint32_t at, uint16_t& value) {
  if (static_cast<uint64_t>(at) + 2 > table.size) return false;
  value = read_space_word(table.space, table.address + at);
  return true;
}

enum class record_form { plain, aligned };

struct located_param {
  param_area area;
  param_entry entry;
};

bool locate(uint16_t number, located_param& out, param_walk* walk = nullptr) {
  if (locate_param_area(number, out.area) != 0) return false;
  if (walk != nullptr) return walk->find(out.area.table, number, out.entry) == 0;
  return find_in_param_table(out.area.table, number, out.entry) == 0;
}

// The distance between two values of a parameter with several values.
uint32_t value_stride(uint16_t number, uint16_t attribute, uint32_t size) {
  if (attribute & attr_per_spindle) return read_config_word(0xc6);
  if (attribute & attr_axis_stride) {
    if (number >= 2436 && present_table(502)) return read_config_word(0x214);
    return read_config_word(0xc4);
  }
  return size;
}

// The record reader shared by the four record forms.
int16_t read_record(uint16_t number, int16_t axis, uint8_t* buffer, int32_t& length,
                    record_form form, bool setting_only, uint32_t& used,
                    param_walk* walk = nullptr) {
  located_param p;
  if (!locate(number, p, walk)) return 3;
  const uint16_t attribute = p.entry.attribute;
  if (setting_only && !(attribute & attr_setting)) return 3;

  const uint16_t type = attribute & attr_type_mask;
  const uint32_t size = param_value_size(type);
  const bool per_spindle = (attribute & attr_per_spindle) != 0;
  const bool per_axis = !per_spindle && (attribute & attr_per_axis) != 0;
  const uint16_t asked = static_cast<uint16_t>(axis);
  const bool all = asked == 0xffff;

  // The values the parameter has and the axis numbers it accepts.
  uint32_t count = 1;
  if (per_spindle) {
    count = std::max<uint32_t>(2, get_spindle_count());
  } else if (per_axis) {
    count = get_controlled_axes();
  }
  const bool several = per_spindle || per_axis;
  if (several) {
    if (!all && (asked == 0 || asked > count)) return 4;
  } else if (asked != 0 && !(form == record_form::aligned && all)) {
    return 4;
  }
  const bool all_values = several && all;
  const uint32_t slots = all_values ? get_max_axes() : 0;

  // Room: the plain form needs the values it fills, the aligned form the whole padded record.
  uint64_t needed = 4 + size;
  uint64_t record = 4 + size;
  if (all_values) {
    record = 4 + static_cast<uint64_t>(slots) * size;
    needed = form == record_form::plain ? 4 + static_cast<uint64_t>(count) * size : record;
  }
  if (form == record_form::aligned) needed = record_padded_size(static_cast<uint32_t>(needed));
  if (length < 0 || static_cast<uint64_t>(length) < needed) return 2;

  const uint16_t space = p.area.table.space;
  const uint32_t first = p.area.value_base + p.entry.offset;
  const uint32_t stride = several ? value_stride(number, attribute, size) : size;
  auto value_at = [&](uint32_t index) {  // value index + 1
    uint32_t v = read_space_sized(space, first + index * stride, size);
    if (type == 3) v = static_cast<uint32_t>(long_param_remainder(static_cast<int32_t>(v)));
    return v;
  };

  param_record_head head{number, 0, static_cast<uint8_t>(type)};
  if (all_values) {
    head.axis = 0xff;
    std::memcpy(buffer, &head, sizeof head);
    // The aligned form's room covers the record's slots only: never fill more than those.
    const uint32_t filled = form == record_form::aligned ? std::min(count, slots) : count;
    for (uint32_t i = 0; i < filled; ++i)
      store_record_value(buffer + 4 + i * size, value_at(i), size);
  } else {
    const uint32_t index = several ? asked - 1u : 0u;
    head.axis = several ? static_cast<uint8_t>(asked) : 0;
    std::memcpy(buffer, &head, sizeof head);
    store_record_value(buffer + 4, value_at(index), size);
  }
  used = static_cast<uint32_t>(record);
  if (form == record_form::aligned) used = record_padded_size(used);
  length = static_cast<int32_t>(length - static_cast<int64_t>(used));
  return 0;
}

// An aligned record, the buffer moved past it on 0.
int16_t read_aligned_record(uint16_t number, int16_t axis, uint8_t*& buffer, int32_t& length,
                            bool setting_only, param_walk* walk = nullptr) {
  uint32_t used = 0;
  const int16_t result =
      read_record(number, axis, buffer, length, record_form::aligned, setting_only, used, walk);
  if (result == 0) buffer += used;
  return result;
}

}  // namespace

int16_t locate_param_area(uint16_t number, param_area& area) {
  area = param_area{};
  area_choice choice{};
  if (!choose_param_area(number, choice)) return -1;
  table_directory_entry entry{};
  if (!usable_table(choice.table, entry)) return -1;
  area.table = {entry.space, entry.address, entry.size};
  area.value_base = read_config_long(choice.base_offset);
  area.table_number = choice.table;
  area.base_offset = choice.base_offset;
  return 0;
}

int16_t find_param_block(const index_table& table, uint16_t number, uint32_t& block) {
  // Blocks from byte 8 on: {u16 L, u16 first number, u16, entries}; the next block starts L + 6
  // bytes on; L = 0 ends the table. Offsets are counted in 32 bits and each read is checked against
  // the table's size, so a damaged table ends the walk instead of leaving the table.
  uint32_t at = 8;
  uint16_t length = 0;
  if (!table_word(table, at, length) || length == 0) return -1;
  uint32_t previous = at;
  for (;;) {
    if (!table_word(table, at, length)) return -1;
    if (length == 0) break;
    uint16_t first = 0;
    if (!table_word(table, at + 2, first)) return -1;
    if (first == number) {
      previous = at;
      break;
    }
    if (first > number) break;
    previous = at;
    at += static_cast<uint32_t>(length) + 6;  // at most 8 + size + 65541: no wrap
  }
  block = table.address + previous;
  return 0;
}

int16_t find_param_entry(const index_table& table, uint32_t block, uint16_t number,
                         param_entry& entry) {
  const uint32_t start = block - table.address;
  if (start >= table.size) return -1;
  uint16_t first = 0;
  if (!table_word(table, start + 2, first)) return -1;
  uint32_t current = first;  // 32 bits: gap counts cannot wrap it back below the number
  uint32_t at = start + 6;
  for (;;) {
    uint16_t attribute = 0;
    if (!table_word(table, at, attribute)) return -1;
    if (attribute & attr_end_of_block) return -1;
    // The second word is a gap's count or the found entry's offset; a passed entry's is not read.
    uint16_t word = 0;
    if (attribute & attr_gap) {
      if (!table_word(table, at + 2, word)) return -1;
      current += word;
      at += 4;
      if (number < current) return -1;
      continue;
    }
    if (number == current) {
      if (!table_word(table, at + 2, word)) return -1;
      entry = {table.address + at, attribute, word};
      return 0;
    }
    if (number < current) return -1;
    at += (attribute & attr_long_entry) ? 6 : 4;
    ++current;
  }
}

int16_t find_in_param_table(const index_table& table, uint16_t number, param_entry& entry) {
  uint32_t block = 0;
  if (find_param_block(table, number, block) != 0) return -1;
  return find_param_entry(table, block, number, entry);
}

// ----- ascending walks -----

bool param_walk::restart(const index_table& table, uint16_t number) {
  return !started_ || number <= previous_number_ || table.space != table_.space ||
         table.address != table_.address || table.size != table_.size;
}

int16_t param_walk::find(const index_table& table, uint16_t number, param_entry& entry) {
  if (restart(table, number)) {
    *this = param_walk{};
    table_ = table;
    started_ = true;
    scan_at_ = 8;
    scan_previous_ = 8;
    // An empty table (its first block's length 0) holds no number.
    if (!table_word(table_, scan_at_, scan_length_) || scan_length_ == 0) blocks_failed_ = true;
    length_read_ = true;
  }
  previous_number_ = number;
  uint32_t block = 0;
  if (find_block(number, block) != 0) return -1;
  return find_entry(block, number, entry);
}

// The block walk of find_param_block from the block the previous number's walk stopped at: every
// block before it starts below the previous number, so below this one too.
int16_t param_walk::find_block(uint16_t number, uint32_t& block) {
  if (blocks_failed_) return -1;
  for (;;) {
    if (!length_read_) {
      if (!table_word(table_, scan_at_, scan_length_)) {
        blocks_failed_ = true;
        return -1;
      }
      length_read_ = true;
    }
    if (scan_length_ == 0) break;
    if (!first_read_) {
      if (!table_word(table_, scan_at_ + 2, scan_first_)) {
        blocks_failed_ = true;
        return -1;
      }
      first_read_ = true;
    }
    if (scan_first_ == number) {
      block = scan_at_;
      return 0;
    }
    if (scan_first_ > number) break;
    scan_previous_ = scan_at_;
    scan_at_ += static_cast<uint32_t>(scan_length_) + 6;
    length_read_ = false;
    first_read_ = false;
  }
  block = scan_previous_;
  return 0;
}

// The entry walk of find_param_entry from the step the previous number's walk stopped at, when
// that was in the same block: the previous number passed every step before it.
int16_t param_walk::find_entry(uint32_t block, uint16_t number, param_entry& entry) {
  if (!in_block_ || block != block_) {
    in_block_ = true;
    block_ = block;
    block_failed_ = false;
    after_gap_ = false;
    attribute_read_ = false;
    word_read_ = false;
    uint16_t first = 0;
    if (block >= table_.size || !table_word(table_, block + 2, first)) {
      block_failed_ = true;
      return -1;
    }
    current_ = first;
    at_ = block + 6;
  }
  if (block_failed_) return -1;
  if (after_gap_ && number < current_) return -1;
  for (;;) {
    if (!attribute_read_) {
      if (!table_word(table_, at_, attribute_)) {
        block_failed_ = true;
        return -1;
      }
      attribute_read_ = true;
    }
    if (attribute_ & attr_end_of_block) return -1;
    if (attribute_ & attr_gap) {
      if (!word_read_ && !table_word(table_, at_ + 2, word_)) {
        block_failed_ = true;
        return -1;
      }
      current_ += word_;
      at_ += 4;
      attribute_read_ = false;
      word_read_ = false;
      after_gap_ = true;
      if (number < current_) return -1;
      continue;
    }
    if (number == current_) {
      // A larger number passes this entry without its offset: a failed read is this number's.
      if (!word_read_) {
        if (!table_word(table_, at_ + 2, word_)) return -1;
        word_read_ = true;
      }
      entry = {table_.address + at_, attribute_, word_};
      return 0;
    }
    if (number < current_) return -1;
    at_ += (attribute_ & attr_long_entry) ? 6 : 4;
    ++current_;
    attribute_read_ = false;
    word_read_ = false;
    after_gap_ = false;
  }
}

namespace {
int16_t locate_parameter_in(uint16_t number, uint16_t& space, uint32_t& address, param_walk* walk) {
  located_param p;
  if (!locate(number, p, walk)) {
    space = 0;
    address = 0;
    return -1;
  }
  space = p.area.table.space;
  address = p.area.value_base + p.entry.offset;
  return 0;
}
}  // namespace

int16_t locate_parameter(uint16_t number, uint16_t& space, uint32_t& address) {
  return locate_parameter_in(number, space, address, nullptr);
}
int16_t locate_parameter(uint16_t number, uint16_t& space, uint32_t& address, param_walk& walk) {
  return locate_parameter_in(number, space, address, &walk);
}

void locate_parameter_or_zero(uint16_t number, uint16_t& space, uint32_t& address) {
  locate_parameter(number, space, address);
}

namespace {
// `count` values of the parameter's width T, one after the other from its location.
template <class T>
int16_t read_param_values(uint16_t number, T* values, uint32_t count) {
  uint16_t space = 0;
  uint32_t address = 0;
  if (locate_parameter(number, space, address) != 0) return -1;
  for (uint32_t i = 0; i < count; ++i)
    values[i] = static_cast<T>(read_space_sized(space, address + sizeof(T) * i, sizeof(T)));
  return 0;
}
}  // namespace

int16_t read_param_byte(uint16_t number, uint8_t& value) {
  return read_param_values(number, &value, 1);
}
int16_t read_param_word(uint16_t number, uint16_t& value) {
  return read_param_values(number, &value, 1);
}
int16_t read_param_long(uint16_t number, uint32_t& value) {
  return read_param_values(number, &value, 1);
}
int16_t read_param_bytes(uint16_t number, uint8_t* values, uint32_t count) {
  return read_param_values(number, values, count);
}
int16_t read_param_words(uint16_t number, uint16_t* values, uint32_t count) {
  return read_param_values(number, values, count);
}
int16_t read_param_longs(uint16_t number, uint32_t* values, uint32_t count) {
  return read_param_values(number, values, count);
}

int16_t read_param_to_record(uint16_t number, int16_t axis, void* buffer, int32_t& length) {
  uint32_t used = 0;
  return read_record(number, axis, static_cast<uint8_t*>(buffer), length, record_form::plain, false,
                     used);
}

int16_t read_setting_to_record(uint16_t number, int16_t axis, void* buffer, int32_t& length) {
  uint32_t used = 0;
  return read_record(number, axis, static_cast<uint8_t*>(buffer), length, record_form::plain, true,
                     used);
}

int16_t read_param_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                     int32_t& length) {
  return read_aligned_record(number, axis, buffer, length, false);
}

int16_t read_setting_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                       int32_t& length) {
  return read_aligned_record(number, axis, buffer, length, true);
}

int16_t read_param_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                     int32_t& length, param_walk& walk) {
  return read_aligned_record(number, axis, buffer, length, false, &walk);
}

int16_t read_setting_to_record_aligned(uint16_t number, int16_t axis, uint8_t*& buffer,
                                       int32_t& length, param_walk& walk) {
  return read_aligned_record(number, axis, buffer, length, true, &walk);
}

int16_t read_param_value(uint16_t number, int16_t axis, void* buffer, int32_t& length) {
  const int16_t result = read_param_to_record(number, axis, buffer, length);
  return (result == 0 || result == 2 || result == 3) ? result : 4;
}

namespace {
// One value through a private record of 4 + sizeof(T) bytes, zeroed so that a narrower parameter's
// value reads zero-extended.
template <typename T>
int16_t read_axis_value(uint16_t number, int16_t axis, T& value) {
  uint8_t record[4 + sizeof(T)] = {};
  int32_t length = sizeof record;
  const int16_t result = read_param_value(number, axis, record, length);
  if (result == 0) value = get_field<T>(record, 4);
  return result;
}
}  // namespace

int16_t read_param_byte_axis(uint16_t number, int16_t axis, uint8_t& value) {
  return read_axis_value(number, axis, value);
}

int16_t read_param_word_axis(uint16_t number, int16_t axis, uint16_t& value) {
  return read_axis_value(number, axis, value);
}

int16_t read_param_long_axis(uint16_t number, int16_t axis, int32_t& value) {
  return read_axis_value(number, axis, value);
}

int16_t check_protected_param(uint16_t number) {
  if (number == 3211 || number == 3221) return -1;
  if (number == 3210 || number == 3220) {
    int32_t value = 0;
    if (read_param_long_axis(number, 0, value) == 0 && value != 0) return -1;
  }
  return 0;
}

}  // namespace kelvo::core
