#include "core/pmc_window.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace kelvo::core {
namespace {

constexpr uint32_t keep_memory_pointer = 0x486;  // in the configuration area
constexpr uint32_t ring_slot_array = 0x04;       // ring header fields
constexpr uint32_t ring_flags = 0x0c;
constexpr uint32_t ring_doorbell_space = 0x12;
constexpr uint32_t ring_doorbell = 0x14;
constexpr uint32_t ring_index_block = 0x1c;
constexpr uint32_t pmc_ring_stride = 32;
constexpr uint32_t info_type_code = 0x04;  // system information record fields
constexpr uint32_t info_pmc_flag = 0x13;
constexpr uint32_t ring_room_poll_ms = 10;
constexpr uint16_t r_protected_first = KV_PMC_R_PROTECTED_FIRST;
constexpr uint16_t r_protected_last = KV_PMC_R_PROTECTED_LAST;

uint32_t pmc_offset() {
  const connection* c = current_connection();
  return c != nullptr ? c->pmc_window_offset : 0;
}

uint8_t pmc_byte(uint32_t offset) { return read_window_raw_byte(pmc_offset() + offset); }
uint16_t pmc_word(uint32_t offset) { return read_window_raw_word(pmc_offset() + offset); }
uint32_t pmc_long(uint32_t offset) { return read_window_raw_long(pmc_offset() + offset); }
void set_pmc_word(uint32_t offset, uint16_t v) { write_window_raw_word(pmc_offset() + offset, v); }

// Buffer (PMC window offset) of slot 0 of PMC channel 8: the PMC's system information record.
uint32_t pmc_info_record() {
  const uint32_t slots = pmc_long(pmc_ring_header_address(pmc_info_channel) + ring_slot_array);
  return pmc_long(slots + 4);
}

// The 64 areas of a map.
void copy_map(const pmc_area* from, pmc_area* to) {
  std::memcpy(to, from, sizeof(pmc_area) * pmc_area_limit);
}

// Makes path p's window current: path offset and path tables, as a path change loads them.
void make_path_window_current(uint16_t path) {
  set_path_offset(path);
  reload_path_tables();
}

// Puts back, on every way out (a raised link error too), the window state of the connection as
// it was when made: path offset, path tables, PMC window offset, and the map of `map_path`.
// The saved copies are restored without touching the CNC.
class window_restore {
 public:
  window_restore(connection* c, uint16_t map_path)
      : c_(c),
        map_path_(map_path),
        path_offset_(c->path_offset),
        system_info_address_(c->system_info_address),
        pmc_window_offset_(c->pmc_window_offset) {
    std::memcpy(rings_, c->ring_descriptors, sizeof rings_);
  }
  ~window_restore() {
    c_->path_offset = path_offset_;
    c_->system_info_address = system_info_address_;
    c_->pmc_window_offset = pmc_window_offset_;
    std::memcpy(c_->ring_descriptors, rings_, sizeof rings_);
    load_pmc_map(map_path_);
  }
  window_restore(const window_restore&) = delete;
  window_restore& operator=(const window_restore&) = delete;

 private:
  connection* c_;
  uint16_t map_path_;
  uint32_t path_offset_;
  uint32_t system_info_address_;
  uint32_t pmc_window_offset_;
  ring_descriptor rings_[ring_count];
};

// The saved map slot of a path: 0 for paths 1 to 4 (and below), path - 4 for 5 to 8, -1 above.
int map_slot(uint16_t path) {
  if (path < first_loader_path) return 0;
  if (path <= max_main_paths) return path - 4;
  return -1;
}

uint32_t last_number(const pmc_area& a) { return uint32_t{a.first} + a.count - 1; }

// The range access on the current map. `last` may be clipped (reads). Reads go into
// record + 8 only when the whole range has been read.
int16_t access_range(bool write, uint16_t type, uint16_t data_type, uint16_t first, uint16_t last,
                     uint16_t length, uint8_t* record, const uint8_t* data) {
  connection* c = current_connection();
  if (c == nullptr) return 4;
  if (data_type > 2) return 4;
  const char letter = pmc_letter_of(type);
  if (letter == 0) return 4;
  const uint16_t count = std::min(c->pmc_area_count, pmc_area_limit);
  if (count == 0) return 4;
  const pmc_area* areas = c->pmc_areas;

  // The base area, and the areas that continue it without a gap in numbers or data offsets.
  int base = -1;
  bool letter_found = false;
  for (int i = 0; i < count; ++i) {
    if (areas[i].letter != static_cast<uint8_t>(letter)) continue;
    letter_found = true;
    if (areas[i].count != 0 && last_number(areas[i]) >= first) {
      base = i;
      break;
    }
  }
  if (!letter_found) return 4;
  if (base < 0) return 3;
  const pmc_area& head = areas[base];
  if (write && (head.flags & pmc_read_only) != 0) return 4;
  uint32_t merged_last = last_number(head);
  int end = base + 1;
  for (int j = base + 1; j < count; ++j) {
    const pmc_area& prev = areas[j - 1];
    const pmc_area& next = areas[j];
    if (next.letter != head.letter || next.count == 0) break;
    if (next.first != merged_last + 1 || next.offset != uint32_t{prev.offset} + prev.count) break;
    merged_last = last_number(next);
    end = j + 1;
  }

  if (first < head.first || first > merged_last) return 3;
  if (last < head.first) return 3;
  uint32_t final_last = last;
  if (final_last > merged_last) {
    if (write) return 3;
    final_last = merged_last;
  }
  if (first > final_last) return 3;
  // A write must not reach into any read-only area of the merged range.
  if (write) {
    for (int j = base; j < end; ++j) {
      const bool touched = areas[j].first <= final_last && last_number(areas[j]) >= first;
      if (touched && (areas[j].flags & pmc_read_only) != 0) return 4;
    }
  }
  const uint32_t n = final_last - first + 1;
  if (data_type == 1 && n % 2 != 0) return 3;
  if (data_type == 2 && n % 4 != 0) return 3;
  if (int32_t{length} - static_cast<int32_t>(sizeof(pmc_range_header)) < static_cast<int32_t>(n))
    return 2;
  if (write && type == pmc_r_type && first <= r_protected_last && final_last >= r_protected_first)
    return 3;

  const uint16_t space = c->pmc_data_space;
  const uint32_t address = c->pmc_data_base + head.offset + (first - head.first);
  const uint32_t unit = data_type == 0 ? 1 : data_type == 1 ? 2 : 4;
  if (write) {
    for (uint32_t k = 0; k < n; k += unit) {
      uint32_t v = 0;
      std::memcpy(&v, data + k, unit);
      if (unit == 1) bus_write_byte(space, address + k, static_cast<uint8_t>(v));
      if (unit == 2) bus_write_word(space, address + k, static_cast<uint16_t>(v));
      if (unit == 4) bus_write_long(space, address + k, v);
    }
    return 0;
  }
  platform::heap_vector<uint8_t> bytes(n);  // from the process heap
  for (uint32_t k = 0; k < n; k += unit) {
    if (unit == 1) bytes[k] = bus_read_byte(space, address + k);
    if (unit == 2) {
      const uint16_t v = bus_read_word(space, address + k);
      std::memcpy(&bytes[k], &v, 2);
    }
    if (unit == 4) {
      const uint32_t v = bus_read_long(space, address + k);
      std::memcpy(&bytes[k], &v, 4);
    }
  }
  std::memcpy(record + sizeof(pmc_range_header), bytes.data(), n);
  const pmc_range_header h{static_cast<int16_t>(type), static_cast<int16_t>(data_type), first,
                           static_cast<uint16_t>(final_last)};
  std::memcpy(record, &h, sizeof h);
  return 0;
}

// An address type with a letter and a data type the access knows, checked before the CNC is
// touched.
bool valid_types(int16_t address_type, int16_t data_type) {
  return static_cast<uint16_t>(data_type) <= 2 &&
         pmc_letter_of(static_cast<uint16_t>(address_type)) != 0;
}

// Runs a range access on the PMC of the current path: path 1's PMC for paths 2 to 4, whose
// window, PMC window offset and map are current again afterwards. 1 when there is no PMC.
template <class Access>
int16_t on_path_pmc(Access access) {
  connection* c = current_connection();
  if (c == nullptr) return 1;
  std::optional<window_restore> restore;
  if (c->current_path >= 2 && c->current_path <= 4) {
    restore.emplace(c, c->current_path);
    make_path_window_current(1);
    set_pmc_window_offset(1);
    load_pmc_map(1);
  }
  if (check_pmc_present() != 0) return 1;
  return access();
}

}  // namespace

char pmc_letter_of(uint16_t address_type) {
  return address_type < pmc_address_type_count ? pmc_address_letters[address_type] : 0;
}

// ----- PMC window primitives -----

uint32_t read_pmc_window_sized(uint32_t size, uint32_t offset) {
  switch (size) {
    case 1:
      return pmc_byte(offset);
    case 2:
      return pmc_word(offset);
    case 4:
      return pmc_long(offset);
    default:
      return 0;
  }
}

void write_pmc_window_sized(uint32_t size, uint32_t offset, uint32_t value) {
  const uint32_t at = pmc_offset() + offset;
  if (size == 1) write_window_raw_byte(at, static_cast<uint8_t>(value));
  if (size == 2) write_window_raw_word(at, static_cast<uint16_t>(value));
  if (size == 4) write_window_raw_long(at, value);
}

uint32_t read_pmc_window_long(uint32_t offset) { return pmc_long(offset); }

void write_space_sized(uint32_t size, uint16_t space, uint32_t address, uint32_t value) {
  if (size == 1) bus_write_byte(space, address, static_cast<uint8_t>(value));
  if (size == 2) bus_write_word(space, address, static_cast<uint16_t>(value));
  if (size == 4) bus_write_long(space, address, value);
}

int16_t copy_from_pmc_window(uint32_t n, void* destination, uint32_t offset) {
  if (n == 0) return 2;
  auto* out = static_cast<uint8_t*>(destination);
  for (uint32_t i = 0; i < n; ++i) out[i] = pmc_byte(offset + i);
  return 0;
}

int16_t copy_to_pmc_window(uint32_t n, uint32_t offset, const void* source) {
  if (n == 0) return 2;
  const auto* in = static_cast<const uint8_t*>(source);
  for (uint32_t i = 0; i < n; ++i) write_window_raw_byte(pmc_offset() + offset + i, in[i]);
  return 0;
}

// ----- PMC directory -----

uint32_t pmc_directory_entry_address(uint16_t n) {
  return pmc_long(pmc_header::directory) + 8u * n;
}

int16_t pmc_directory_entry_present(uint16_t n) {
  if (uint32_t{n} + 1 > pmc_word(pmc_header::directory_count)) return -1;
  return pmc_word(pmc_directory_entry_address(n)) != 0 ? 0 : -1;
}

int32_t read_pmc_entry2_word() {
  const uint32_t entry = pmc_directory_entry_address(pmc_entry::control_groups);
  const uint16_t space = pmc_word(entry + 2);
  const uint32_t address = pmc_long(entry + 4);
  if (address == 0) return -1;
  return read_space_word(space, address);
}

// ----- PMC rings -----

uint32_t pmc_ring_header_address(uint16_t channel) {
  return pmc_long(pmc_header::channel_table) + pmc_ring_stride * channel;
}

int16_t pmc_ring_current_slot(uint32_t header, uint32_t& slot) {
  const uint16_t count = pmc_word(header);
  const uint32_t slots = pmc_long(header + ring_slot_array);
  if (count <= 1) {
    slot = slots;
    return 0;
  }
  const uint16_t pc = pmc_word(pmc_long(header + ring_index_block) + ring_index::pc);
  if (pc >= count) return -2;
  slot = slots + 8u * pc;
  return 0;
}

void advance_pmc_ring(uint16_t channel) {
  const uint32_t header = pmc_ring_header_address(channel);
  const uint16_t count = pmc_word(header);
  const uint32_t index_block = pmc_long(header + ring_index_block);
  const uint16_t pc = pmc_word(index_block + ring_index::pc);
  const uint16_t next = count <= 1 ? static_cast<uint16_t>(pc ^ 1)
                                   : static_cast<uint16_t>((uint32_t{pc} + 1) % count);
  set_pmc_word(index_block + ring_index::pc, next);
  write_space_sized(2, pmc_word(header + ring_doorbell_space),
                    pmc_long(header + ring_doorbell) + ring_index::doorbell_pc, next);
  forget_call_reads();  // what the CNC does with the record may change what was read
}

int16_t check_pmc_ring(uint16_t channel) {
  const uint32_t header = pmc_ring_header_address(channel);
  if ((pmc_word(header + ring_flags) & 1) == 0) return -3;
  if (channel != pmc_reset_channel) return 0;
  const uint32_t index_block = pmc_long(header + ring_index_block);
  if ((pmc_word(index_block + ring_index::reset) & 1) == 0) return 0;
  const uint16_t space = pmc_word(header + ring_doorbell_space);
  const uint32_t doorbell = pmc_long(header + ring_doorbell);
  for (const uint32_t word : {ring_index::cnc, ring_index::pc, ring_index::reset})
    set_pmc_word(index_block + word, 0);
  for (const uint32_t word :
       {ring_index::doorbell_pc, ring_index::doorbell_cnc, ring_index::doorbell_reset})
    write_space_sized(2, space, doorbell + word, 0);
  return -2;
}

int16_t wait_pmc_ring_space(uint16_t channel, bool wait) {
  const uint32_t header = pmc_ring_header_address(channel);
  const uint16_t count = pmc_word(header);
  const uint32_t index_block = pmc_long(header + ring_index_block);
  const uint32_t since = platform::tick_ms();
  const uint32_t limit = engine_config().ring_room_timeout_ms.load();
  for (;;) {
    if (channel == pmc_reset_channel && (pmc_word(index_block + ring_index::reset) & 1) != 0)
      return -2;
    const uint16_t cnc = pmc_word(index_block + ring_index::cnc);
    const uint16_t pc = pmc_word(index_block + ring_index::pc);
    const bool room = count > 1 ? (uint32_t{pc} + 1) % count != cnc : pc == cnc;
    if (room) return 0;
    if (!wait || platform::tick_ms() - since >= limit) return -1;
    platform::sleep_ms(ring_room_poll_ms);
  }
}

int lock_pmc_channel(uint16_t channel) {
  return take_current_path_lock(channel == pmc_message_channel ? 7 : 8);
}

void unlock_pmc_channel(uint16_t channel) {
  give_current_path_lock(channel == pmc_message_channel ? 7 : 8);
}

uint16_t pmc_cnc_type_code() { return pmc_word(pmc_info_record() + info_type_code); }

int16_t check_pmc_present() { return pmc_byte(pmc_info_record() + info_pmc_flag) == '1' ? 0 : 1; }

// ----- the PMC map -----

void set_pmc_window_offset(uint16_t path) {
  if (connection* c = current_connection())
    c->pmc_window_offset = uint32_t{static_cast<uint16_t>(path - 1)} << 16;
}

void save_pmc_map(uint16_t path) {
  connection* c = current_connection();
  if (c == nullptr || (path >= 2 && path < first_loader_path)) return;
  const int slot = map_slot(path);
  if (slot < 0) return;
  copy_map(c->pmc_areas, c->saved_pmc_areas[slot]);
  c->saved_keep_memory_addresses[slot] = c->keep_memory_address;
  c->saved_keep_memory_sizes[slot] = c->keep_memory_size;
  c->saved_pmc_data_bases[slot] = c->pmc_data_base;
  c->saved_keep_memory_spaces[slot] = c->keep_memory_space;
  c->saved_pmc_area_counts[slot] = c->pmc_area_count;
  c->saved_pmc_data_spaces[slot] = c->pmc_data_space;
}

void load_pmc_map(uint16_t path) {
  connection* c = current_connection();
  const int slot = map_slot(path);
  if (c == nullptr || slot < 0) return;
  copy_map(c->saved_pmc_areas[slot], c->pmc_areas);
  c->keep_memory_address = c->saved_keep_memory_addresses[slot];
  c->keep_memory_size = c->saved_keep_memory_sizes[slot];
  c->pmc_data_base = c->saved_pmc_data_bases[slot];
  c->keep_memory_space = c->saved_keep_memory_spaces[slot];
  c->pmc_area_count = c->saved_pmc_area_counts[slot];
  c->pmc_data_space = c->saved_pmc_data_spaces[slot];
}

void load_pmc_area_table() {
  connection* c = current_connection();
  if (c == nullptr) return;
  const uint32_t data = pmc_directory_entry_address(pmc_entry::data_area);
  c->pmc_data_space = pmc_word(data + 2);
  c->pmc_data_base = pmc_long(data + 4);

  const uint32_t table = pmc_directory_entry_address(pmc_entry::area_table);
  const uint16_t space = pmc_word(table + 2);
  const uint32_t address = pmc_long(table + 4);
  const uint16_t count = std::min(read_space_word(space, address), pmc_area_limit);
  pmc_area* areas = c->pmc_areas;
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t at = address + 2 + 8u * i;
    areas[i] = {read_space_byte(space, at), read_space_byte(space, at + 1),
                read_space_word(space, at + 2), read_space_word(space, at + 4),
                read_space_word(space, at + 6)};
  }
  std::fill(areas + count, areas + pmc_area_limit, pmc_area{});
  c->pmc_area_count = count;
  if (pmc_cnc_type_code() == two_chars("XW")) {
    for (uint16_t i = 0; i < count; ++i) {
      if (areas[i].letter == 'M' || areas[i].letter == 'N') areas[i].flags &= ~pmc_read_only;
    }
  }
  std::stable_sort(areas, areas + count, [](const pmc_area& a, const pmc_area& b) {
    return a.letter != b.letter ? a.letter < b.letter : a.first < b.first;
  });
}

int16_t load_keep_memory_info() {
  connection* c = current_connection();
  if (c == nullptr) return -7;
  uint16_t space = 0;
  uint32_t address = 0;
  if (pmc_directory_entry_present(pmc_entry::keep_memory) == 0) {
    const uint32_t entry = pmc_directory_entry_address(pmc_entry::keep_memory);
    space = pmc_word(entry + 2);
    address = pmc_long(entry + 4);
  } else {
    config_area area{};
    if (get_config_area(&area) != 0) return -7;
    space = area.space;
    address = area.address + keep_memory_pointer;
  }
  c->keep_memory_space = space;
  c->keep_memory_address = read_space_long(space, address);
  c->keep_memory_size = read_space_long(space, address + 4);
  return 0;
}

int16_t init_pmc_window() {
  connection* c = current_connection();
  if (c == nullptr) return -7;
  c->pmc_window_offset = 0;
  c->pmc_detail_words[0] = c->pmc_detail_words[1] = 0;
  load_pmc_area_table();
  if (const int16_t rc = load_keep_memory_info(); rc != 0) return rc;
  save_pmc_map(1);

  const uint16_t loaders = get_loader_path_count();
  if (loaders == 0) return 0;
  // Path 1's window, PMC window offset and map come back on every way out.
  window_restore restore(c, 1);
  for (uint16_t p = first_loader_path; p < first_loader_path + loaders; ++p) {
    make_path_window_current(p);
    set_pmc_window_offset(p);
    if (check_pmc_present() != 0) return 1;
    load_pmc_area_table();
    if (const int16_t rc = load_keep_memory_info(); rc != 0) return rc;
    save_pmc_map(p);
  }
  return 0;
}

// ----- range access -----

int16_t access_pmc_read(int16_t address_type, int16_t data_type, uint16_t first, uint16_t last,
                        uint16_t length, void* record) {
  if (!valid_types(address_type, data_type)) return 4;
  return on_path_pmc([&] {
    return access_range(false, static_cast<uint16_t>(address_type),
                        static_cast<uint16_t>(data_type), first, last, length,
                        static_cast<uint8_t*>(record), nullptr);
  });
}

int16_t access_pmc_write(uint16_t length, const void* record) {
  // The header itself must lie within the caller's length.
  if (length < sizeof(pmc_range_header)) return 2;
  pmc_range_header h;
  std::memcpy(&h, record, sizeof h);
  if (!valid_types(h.address_type, h.data_type)) return 4;
  return on_path_pmc([&] {
    return access_range(true, static_cast<uint16_t>(h.address_type),
                        static_cast<uint16_t>(h.data_type), h.first, h.last, length, nullptr,
                        static_cast<const uint8_t*>(record) + sizeof h);
  });
}

int16_t read_pmc_range(uint16_t handle, int16_t address_type, int16_t data_type, uint16_t first,
                       uint16_t last, uint16_t length, void* record) {
  if (const int16_t rc = check_handle_and_link(handle); rc != 0) return rc;
  return check_link_after(access_pmc_read(address_type, data_type, first, last, length, record));
}

int16_t write_pmc_range(uint16_t handle, uint16_t length, const void* record) {
  if (const int16_t rc = check_handle_and_link(handle); rc != 0) return rc;
  return check_link_after(access_pmc_write(length, record));
}

int16_t read_pmc_byte(uint8_t letter, uint16_t number, uint8_t& byte) {
  const connection* c = current_connection();
  if (c == nullptr) return -1;
  const uint16_t count = std::min(c->pmc_area_count, pmc_area_limit);
  for (uint16_t i = 0; i < count; ++i) {
    const pmc_area& a = c->pmc_areas[i];
    if (a.letter != letter || a.count == 0 || number < a.first || number > last_number(a)) continue;
    const uint16_t within = static_cast<uint16_t>(a.offset - a.first + number);
    byte = bus_read_byte(c->pmc_data_space, c->pmc_data_base + within);
    return 0;
  }
  return -1;
}

int16_t read_pmc_signal_byte(uint16_t address_type, uint16_t number, uint8_t& byte) {
  const char letter = pmc_letter_of(address_type);
  if (letter == 0) return -1;
  return read_pmc_byte(static_cast<uint8_t>(letter), number, byte);
}

}  // namespace kelvo::core
