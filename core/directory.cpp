#include "core/directory.h"

#include <algorithm>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/memory.h"
#include "core/rings.h"

namespace kelvo::core {
namespace {

uint32_t path_offset() {
  const connection* c = current_connection();
  return c != nullptr ? c->path_offset : 0;
}

// A path-relative block of the window, read in aligned pieces.
void read_window_block(uint32_t off, void* dst, uint32_t n) {
  read_window_raw_block(path_offset() + off, dst, n);
}

// ----- reads held for the call in progress -----

// The call state of the current connection when an exported call is in progress, emptied when
// the window or the system information record it was read from is no longer the current one.
call_state* held_reads() {
  connection* c = current_connection();
  if (c == nullptr || c->call.active == 0) return nullptr;
  call_state& s = c->call;
  if (s.path_offset != c->path_offset || s.info_address != c->system_info_address) {
    s.word_count = 0;
    s.entry_count = 0;
    s.path_offset = c->path_offset;
    s.info_address = c->system_info_address;
  }
  return &s;
}

enum class held_kind : uint32_t {
  header = 1,
  info_length = 2,
  info = 3,
  config = 4,
  table = 5,  // read_space_* of a table
  bus = 6,    // bus reads of a table in its own space
};

constexpr uint32_t held_key(held_kind kind, uint32_t width, uint16_t space = 0) {
  return static_cast<uint32_t>(kind) << 24 | width << 16 | space;
}

// The value `read` answers, read once per call.
template <class Read>
uint32_t held(held_kind kind, uint32_t width, uint32_t offset, Read read, uint16_t space = 0) {
  call_state* s = held_reads();
  if (s == nullptr) return read();
  const uint32_t key = held_key(kind, width, space);
  for (uint32_t i = 0; i < s->word_count; ++i)
    if (s->words[i].key == key && s->words[i].offset == offset) return s->words[i].value;
  const uint32_t value = read();
  if (s->word_count < call_state::word_room) s->words[s->word_count++] = {key, offset, value};
  return value;
}

uint16_t held_window_word(held_kind kind, uint32_t off) {
  return static_cast<uint16_t>(held(kind, 2, off, [off] { return read_window_word(off); }));
}

table_directory_entry read_entry(uint32_t offset) {
  const uint32_t index = offset / 8;
  call_state* s = offset % 8 == 0 && index <= 0xffff ? held_reads() : nullptr;
  if (s != nullptr) {
    for (uint32_t i = 0; i < s->entry_count; ++i) {
      const call_state::held_entry& e = s->entries[i];
      if (e.index == index) return {e.size, e.space, e.address};
    }
  }
  table_directory_entry entry;
  read_window_block(table_directory_address() + offset, &entry, sizeof entry);
  if (s != nullptr && s->entry_count < call_state::entry_room)
    s->entries[s->entry_count++] = {static_cast<uint16_t>(index), entry.size, entry.space,
                                    entry.address};
  return entry;
}

bool is_present(const table_directory_entry& e) { return e.size != 0 && e.address != 0; }

bool is_unknown(const table_directory_entry& e) {
  return e.space == unknown_area_space && e.address == unknown_area_address;
}

// ----- system information record -----

namespace info {
constexpr uint32_t max_axes = 0x02;
constexpr uint32_t type_code = 0x04;
constexpr uint32_t machine_type = 0x06;
constexpr uint32_t series = 0x08;
constexpr uint32_t version = 0x0c;
constexpr uint32_t axes_text = 0x10;
constexpr uint32_t path_count = 0x12;
constexpr uint32_t pmc_flag = 0x13;
constexpr uint32_t spindles = 0x14;
constexpr uint32_t controlled_axes = 0x16;
constexpr uint32_t machining_kind = 0x18;
constexpr uint32_t option_flags = 0x1a;
constexpr uint32_t loader_paths = 0x1c;
constexpr uint32_t ext_a = 0x1e;
}  // namespace info

constexpr uint16_t option_loader_paths = 0x01;
constexpr uint16_t option_ext_a = 0x02;

uint32_t info_address() {
  const connection* c = current_connection();
  return c != nullptr ? c->system_info_address : 0;
}

// A field of the record is there when the record's length covers it.
bool covers(uint16_t length, uint32_t offset, uint32_t width) { return length >= offset + width; }

uint8_t info_byte(uint32_t offset) {
  if (!covers(info_version(), offset, 1)) return 0;
  return static_cast<uint8_t>(held(held_kind::info, 1, offset,
                                   [offset] { return read_window_byte(info_address() + offset); }));
}
uint16_t info_word(uint32_t offset) {
  if (!covers(info_version(), offset, 2)) return 0;
  return static_cast<uint16_t>(held(
      held_kind::info, 2, offset, [offset] { return read_window_word(info_address() + offset); }));
}
uint32_t info_long(uint32_t offset) {
  if (!covers(info_version(), offset, 4)) return 0;
  return held(held_kind::info, 4, offset,
              [offset] { return read_window_long(info_address() + offset); });
}

// The first byte of a flag table, whose switches are read once per call; 0 when the directory
// does not reach it.
uint8_t flag_table_byte(uint16_t table) {
  table_directory_entry e;
  if (get_table_entry(table, e) != 0) return 0;
  return static_cast<uint8_t>(held(
      held_kind::bus, 1, e.address, [&e] { return bus_read_byte(e.space, e.address); }, e.space));
}

// The fixed areas of the CNC types that may lack table 169.
constexpr table_directory_entry vj_area = {0x1000, 0, 0x3f0000};
constexpr table_directory_entry ka_area = {0x1000, 0, 0x7f0000};
constexpr table_directory_entry unknown_area = {0, unknown_area_space, unknown_area_address};

uint32_t slot_word_address(const table_directory_entry& area, uint8_t slot) {
  return area.address + slot_words_offset + 2u * slot;
}

}  // namespace

// ----- directory -----

void begin_call_reads(connection& c) {
  c.call.active = 1;
  c.call.word_count = 0;
  c.call.entry_count = 0;
  c.call.path_offset = c.path_offset;
  c.call.info_address = c.system_info_address;
}

void end_call_reads(connection& c) {
  c.call.active = 0;
  c.call.word_count = 0;
  c.call.entry_count = 0;
}

void forget_call_reads() {
  connection* c = current_connection();
  if (c == nullptr) return;
  c->call.word_count = 0;
  c->call.entry_count = 0;
}

uint8_t held_table_byte(uint16_t space, uint32_t address) {
  return static_cast<uint8_t>(held(
      held_kind::table, 1, address, [=] { return read_space_byte(space, address); }, space));
}
uint16_t held_table_word(uint16_t space, uint32_t address) {
  return static_cast<uint16_t>(held(
      held_kind::table, 2, address, [=] { return read_space_word(space, address); }, space));
}

uint32_t table_directory_address() {
  return held(held_kind::header, 4, window_header::directory,
              [] { return read_window_long(window_header::directory); });
}
uint32_t config_block_address() {
  return held(held_kind::header, 4, window_header::config_block,
              [] { return read_window_long(window_header::config_block); });
}
uint16_t directory_entry_count() {
  return held_window_word(held_kind::header, window_header::directory_count);
}
uint16_t config_block_size() {
  return held_window_word(held_kind::header, window_header::config_size);
}

int16_t get_table_entry(uint16_t index, table_directory_entry& entry) {
  if (index >= directory_entry_count()) {
    entry = {};
    return -1;
  }
  entry = read_entry(8u * index);
  return 0;
}

table_directory_entry table_entry(uint16_t index) {
  table_directory_entry e{};
  get_table_entry(index, e);
  return e;
}

int16_t get_present_table_entry(uint16_t index, uint16_t& size, uint32_t& address) {
  table_directory_entry e;
  if (get_table_entry(index, e) != 0 || !is_present(e)) {
    size = 0;
    address = 0;
    return -1;
  }
  size = e.size;
  address = e.address;
  return 0;
}

int16_t check_table_entry(uint16_t index, table_directory_entry& entry) {
  if (get_table_entry(index, entry) != 0) return -7;
  return is_present(entry) ? 0 : 6;
}

int16_t table_present(uint16_t index) {
  table_directory_entry e;
  return check_table_entry(index, e);
}

table_directory_entry get_table_entry_at(uint32_t offset) {
  if (directory_entry_count() <= offset / 8) return {};
  return read_entry(offset);
}

int16_t get_aux_table_entry(uint16_t index, uint32_t& first, uint32_t& second) {
  first = 0;
  second = 0;
  if (read_window_long(window_header::level) < 2) return -1;
  if (index >= read_window_word(window_header::aux_count)) return -1;
  uint32_t values[2];
  read_window_block(read_window_long(window_header::aux_directory) + 8u * index, values,
                    sizeof values);
  first = values[0];
  second = values[1];
  return 0;
}

uint16_t read_config_word(uint32_t offset) {
  return static_cast<uint16_t>(held(held_kind::config, 2, offset, [offset] {
    return read_window_word(config_block_address() + offset);
  }));
}
uint32_t read_config_long(uint32_t offset) {
  return held(held_kind::config, 4, offset,
              [offset] { return read_window_long(config_block_address() + offset); });
}

// ----- system information record -----

void load_system_info_address() {
  connection* c = current_connection();
  if (c == nullptr) return;
  const uint32_t slot_array = read_window_long(ring_header_address(info_channel) + 4);
  c->system_info_address = read_window_long(slot_array + 4);
}

uint16_t info_version() {
  return static_cast<uint16_t>(held(held_kind::info_length, 2, 0, [] {
    return read_window_word(descriptor(ring_id::info).slot_array);
  }));
}

uint16_t get_max_axes() { return info_word(info::max_axes); }
uint16_t get_cnc_type_code() { return info_word(info::type_code); }
uint16_t get_machine_type_word() { return info_word(info::machine_type); }
uint32_t get_series_code() { return info_long(info::series); }
uint32_t get_version_code() { return info_long(info::version); }
uint16_t get_axes_text() { return info_word(info::axes_text); }
uint8_t get_pmc_flag() { return info_byte(info::pmc_flag); }
uint16_t get_spindle_count() { return info_word(info::spindles); }
uint16_t get_controlled_axes() { return info_word(info::controlled_axes); }
uint16_t get_machining_kind() { return info_word(info::machining_kind); }
uint16_t get_option_flags() { return info_word(info::option_flags); }

uint16_t get_machine_type() {
  if (!covers(info_version(), info::machining_kind, 2)) return get_machine_type_word();
  return get_machining_kind() == 1 ? two_chars(" M") : two_chars(" T");
}

uint16_t get_path_count() {
  const uint8_t n = info_byte(info::path_count);
  if (n == 0 || n == 0x20) return 1;
  return std::min<uint16_t>(n, max_main_paths);
}

uint16_t get_loader_path_count() {
  if ((get_option_flags() & option_loader_paths) == 0) return 0;
  return std::min(info_word(info::loader_paths), max_loader_paths);
}

uint32_t get_info_ext_a() {
  if ((get_option_flags() & option_ext_a) == 0) return 0;
  return info_long(info::ext_a);
}

path_range get_path_range() {
  const connection* c = current_connection();
  const uint16_t loaders = get_loader_path_count();
  const uint16_t highest = loaders != 0 ? first_loader_path - 1 + loaders : get_path_count();
  return {c != nullptr ? c->current_path : uint16_t{0}, highest};
}

// ----- flag tables -----

uint8_t read_table76_byte() { return flag_table_byte(76); }
uint8_t read_table77_byte() { return flag_table_byte(77); }
uint8_t read_table78_byte() { return flag_table_byte(78); }
uint8_t read_table89_byte() { return flag_table_byte(89); }
uint8_t read_table90_byte() { return flag_table_byte(90); }
uint8_t read_table91_byte() { return flag_table_byte(91); }
uint8_t read_table139_byte(uint32_t index) {
  table_directory_entry e;
  if (get_table_entry(139, e) != 0) return 0;
  return bus_read_byte(e.space, e.address + index);
}

uint8_t read_table100_flags() {
  // Without the table only its byte is missing: the wide tool-number bit still follows the
  // number of tool offsets.
  table_directory_entry e;
  uint8_t flags = 0;
  if (check_table_entry(100, e) == 0)
    flags = static_cast<uint8_t>(held(
        held_kind::bus, 1, e.address, [&e] { return bus_read_byte(e.space, e.address); }, e.space));
  if (read_config_word(0x06) >= 400) flags |= 0x40;
  return flags;
}

// ----- system and configuration areas -----

void locate_system_area(table_directory_entry& entry) {
  if (get_table_entry(169, entry) == 0 && is_present(entry)) return;
  const uint16_t type = get_cnc_type_code();
  if (type == two_chars("VJ")) {
    entry = vj_area;
  } else if (type == two_chars("KA") || type == two_chars("KB")) {
    entry = ka_area;
  } else {
    entry = unknown_area;
  }
}

void locate_system_area_of_path(table_directory_entry& entry) {
  if (get_table_entry(297, entry) == 0 && is_present(entry)) return;
  locate_system_area(entry);
  if (is_unknown(entry)) return;
  const connection* c = current_connection();
  const uint16_t path = c != nullptr ? c->current_path : 0;
  entry.space = path == 2 ? 3 : path == 5 ? 11 : 0;
}

config_area locate_config_area() {
  table_directory_entry e;
  if (get_table_entry(169, e) == 0 && e.size != 0) return {e.space, e.address};
  const uint16_t type = get_cnc_type_code();
  if (type == two_chars("KA") || type == two_chars("KB")) return {0, 0x7f0000};
  if (type == two_chars("VJ")) return {0, 0x3f0000};
  if (type == two_chars("XW")) return {0, 0xe00000};
  return {unknown_area_space, unknown_area_address};
}

int16_t get_config_area(config_area* out) {
  *out = locate_config_area();
  return out->address == unknown_area_address ? -1 : 0;
}

uint8_t find_module_slot(uint8_t id) {
  table_directory_entry area;
  locate_system_area(area);
  if (is_unknown(area)) return slot_not_found;
  for (uint8_t slot = 0; slot < module_slot_count; ++slot) {
    if (bus_read_byte(area.space, slot_word_address(area, slot) + 1) == id) return slot;
  }
  return slot_not_found;
}

uint16_t find_config_slot(uint16_t argument) {
  const uint16_t high = argument & 0xff00;
  const config_area area = locate_config_area();
  if (area.address == unknown_area_address) return high | slot_not_found;
  const table_directory_entry as_entry = {0, area.space, area.address};
  for (uint8_t slot = 0; slot < module_slot_count; ++slot) {
    const uint16_t word = bus_read_word(area.space, slot_word_address(as_entry, slot));
    if ((word >> 8) == (argument & 0xff)) return high | slot;
  }
  return high | slot_not_found;
}

uint8_t find_transfer_segment(uint8_t code) {
  table_directory_entry area;
  locate_system_area(area);
  if (is_unknown(area)) return slot_not_found;
  for (uint8_t slot = 0; slot < module_slot_count; ++slot) {
    if (bus_read_byte(area.space, slot_word_address(area, slot)) == code) return slot;
  }
  return slot_not_found;
}

// ----- transfer area -----

void locate_transfer_area() {
  connection* c = current_connection();
  if (c == nullptr) return;
  c->transfer_segment = find_transfer_segment(transfer_segment_code);
  if (c->transfer_segment == slot_not_found) return;
  table_directory_entry e;
  if (get_table_entry(transfer_table, e) != 0 || e.size == 0) return;
  if (e.address < transfer_bias) return;
  const uint32_t area = e.address - transfer_bias;
  const uint32_t header = read_transfer_long(uint16_t(transfer_kind::area), area + 0x30);
  const uint32_t data = read_transfer_long(uint16_t(transfer_kind::area), area + 0x34);
  if (header < transfer_bias || data < transfer_bias) return;
  c->transfer_header_address = header - transfer_bias;
  c->transfer_data_address = data - transfer_bias;
  c->transfer_buffer_size = read_transfer_long(uint16_t(transfer_kind::header), 0);
}

uint32_t transfer_address(uint16_t kind, uint32_t offset) {
  const connection* c = current_connection();
  uint32_t base = 0;
  if (c != nullptr && kind == uint16_t(transfer_kind::header)) base = c->transfer_header_address;
  if (c != nullptr && kind == uint16_t(transfer_kind::data)) base = c->transfer_data_address;
  return cnc_window_base + base + offset;
}

uint32_t read_transfer_long(uint16_t kind, uint32_t offset) {
  const connection* c = current_connection();
  const uint16_t segment = c != nullptr ? c->transfer_segment : slot_not_found;
  return bus_read_long(segment, transfer_address(kind, offset));
}

}  // namespace kelvo::core
