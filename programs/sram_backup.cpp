// SRAM backup and restore: the list of the CNC's SRAM areas (the area table of the system area
// and the areas' descriptors), the copy of one area's image out of the CNC and back into it,
// segment by segment in the area's own memory space, and the CNC's SRAM status texts (request
// 773). The area transfers claim nothing in the CNC and take no lock; their state is the
// connection's backup_state, shared with the FROM transfers.
//
// What the CNC gives is checked before it sizes a copy or a walk: at most 16 areas (the room of
// kv_sram_info), at most 6 items per area, and a start opens only an area whose 1 to 3 segments
// run forwards and add up to its size.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/backup.h"
#include "programs/backup_state.h"

namespace kelvo::programs {
namespace {

using core::table_directory_entry;

// The area table in the system area.
constexpr uint32_t area_count_word = 0x11da;  // i16
constexpr uint32_t area_entries = 0x11dc;     // {u16 space, u32 descriptor address} each
constexpr uint32_t area_entry_size = 6;

// An area's descriptor.
namespace descriptor {
constexpr uint32_t name = 0x00;  // char[8], not terminated
constexpr uint32_t size = 0x08;  // u32: bytes of the image
constexpr uint32_t space = 0x0c;
constexpr uint32_t segment_count = 0x0e;
constexpr uint32_t segments = 0x10;  // {u32 first, u32 last} each
constexpr uint32_t item_count = 0x28;
constexpr uint32_t items = 0x2a;  // char[12] each
constexpr uint32_t item_size = 12;
}  // namespace descriptor

constexpr uint32_t name_chars = 8;
constexpr uint16_t max_segments = 3;

// The state the forms without 2 require: bit 0 of byte 4 of table 28 of the tested paths.
constexpr uint16_t state_table = 28;
constexpr uint32_t state_byte = 4;
constexpr uint16_t option_all_paths = 0x0002;  // system information option bit 1

constexpr uint16_t status_request = 773;
namespace status_reply {            // offsets in the response buffer
constexpr uint32_t length = 4;      // u16: text bytes
constexpr uint32_t number = 6;      // u16
constexpr uint32_t present = 0x0a;  // u16: 0 for no such entry
constexpr uint32_t text = 0x0c;
}  // namespace status_reply

constexpr bool checked = true;
constexpr bool unchecked = false;

struct sram_areas {
  table_directory_entry system;  // where the area table lies
  uint16_t count;                // areas the library handles, 1 to 16
};

// The system area and its number of areas, cut to what a kv_sram_info holds; false when the CNC
// has none (or no system area is known).
bool locate_sram_areas(sram_areas& out) {
  core::locate_system_area(out.system);
  out.count = 0;
  if (out.system.space == core::unknown_area_space) return false;
  const auto n = static_cast<int16_t>(
      core::read_space_word(out.system.space, out.system.address + area_count_word));
  if (n <= 0) return false;
  out.count = static_cast<uint16_t>(std::min<int16_t>(n, KV_SRAM_AREAS));
  return true;
}

struct area_place {
  uint16_t space;
  uint32_t address;
};

area_place area_at(const sram_areas& a, uint16_t i) {
  const uint32_t entry = a.system.address + area_entries + area_entry_size * i;
  return {core::read_space_word(a.system.space, entry),
          core::read_space_long(a.system.space, entry + 2)};
}

// Copies up to `limit` bytes one by one into `field`, stopping after a NUL; the field (of
// limit + 1 bytes at least) ends with a NUL.
void read_text(area_place at, uint32_t offset, uint32_t limit, char* field) {
  for (uint32_t i = 0; i < limit; ++i) {
    const auto c = static_cast<char>(core::read_space_byte(at.space, at.address + offset + i));
    field[i] = c;
    if (c == '\0') return;
  }
  field[limit] = '\0';
}

int16_t read_sram_info(uint16_t handle, kv_sram_info* info) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_backup_support(); rc != 0) return rc;
  sram_areas areas{};
  const bool any = locate_sram_areas(areas);
  info->count = areas.count;
  if (!any) return core::check_link_after(KV_NOT_NOW);
  for (uint16_t i = 0; i < areas.count; ++i) {
    const area_place at = area_at(areas, i);
    kv_sram_area& out = info->areas[i];
    std::memset(out.name, 0, sizeof out.name);
    read_text(at, descriptor::name, name_chars, out.name);
    out.size = static_cast<int32_t>(core::read_space_long(at.space, at.address + descriptor::size));
    const auto items =
        static_cast<int16_t>(core::read_space_word(at.space, at.address + descriptor::item_count));
    const auto delivered = static_cast<int16_t>(std::clamp<int16_t>(items, 0, KV_SRAM_ITEMS));
    out.item_count = delivered;
    for (int16_t j = 0; j < delivered; ++j) {
      char* item = out.items[j];
      std::memset(item, 0, KV_SRAM_ITEM);
      read_text(at, descriptor::items + descriptor::item_size * static_cast<uint32_t>(j),
                descriptor::item_size, item);
    }
  }
  return core::check_link_after(0);
}

// ----- The state check -----

// Bit 0 of byte 4 of table 28 in the window whose offset is set: 1 set, 0 clear, -1 when the
// directory lacks the table.
int state_bit_here() {
  table_directory_entry e{};
  if (core::check_table_entry(state_table, e) != 0) return -1;
  if (e.size <= state_byte) return 0;  // no state byte to show the state
  return core::bus_read_byte(e.space, e.address + state_byte) & 1;
}

// Whether the CNC has path p, as path 1's system information tells.
bool has_path(uint16_t p, uint16_t main_paths, uint16_t loader_paths) {
  if (p < core::first_loader_path) return p <= main_paths;
  return p < core::first_loader_path + loader_paths;
}

// 0 when the CNC is in the state the checked forms require for an area of `space`, else 13.
// The current path's offset and tables are put back however the check ends.
int16_t check_sram_state(bool check, uint16_t space) {
  if (!check) return 0;
  core::connection* c = core::current_connection();
  core::path_state_guard keep(c);
  // Path 1's system information tells the paths the CNC has.
  if (c->current_path != 1) {
    core::set_path_offset(1);
    core::reload_path_tables();
  }
  const uint16_t main_paths = core::get_path_count();
  const uint16_t loader_paths = core::get_loader_path_count();
  // Only the directory is read in the tested windows: switching the offset is enough.
  auto bit_of = [](uint16_t p) {
    core::set_path_offset(p);
    return state_bit_here();
  };
  uint16_t path = 0;
  switch (space) {
    case 0:
    case 3:
      if ((core::get_option_flags() & option_all_paths) != 0) {
        // Every main path in turn, up to the first whose directory lacks the table.
        for (uint16_t p = 1; p <= main_paths; ++p) {
          const int bit = bit_of(p);
          if (bit < 0) break;
          if (bit == 0) return KV_REJECTED;
        }
        return 0;
      }
      path = space == 0 ? 1 : 2;
      break;
    case 11:
      path = core::first_loader_path;
      break;
    default:
      return 0;  // the CNC requires no state for this memory
  }
  // A path the CNC lacks cannot show the state.
  if (!has_path(path, main_paths, loader_paths)) return KV_REJECTED;
  return bit_of(path) == 1 ? int16_t{0} : int16_t{KV_REJECTED};
}

// ----- Start, data and end steps -----

// The descriptor's segments into the state: 1 to 3, each running forwards, adding up to the
// size. False for anything else, the state untouched.
bool read_segments(area_place at, uint32_t size, backup_state& b) {
  const uint16_t n = core::read_space_word(at.space, at.address + descriptor::segment_count);
  if (n < 1 || n > max_segments) return false;
  backup_segment segments[max_segments]{};
  uint64_t sum = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const uint32_t place = at.address + descriptor::segments + 8u * i;
    segments[i] = {core::read_space_long(at.space, place),
                   core::read_space_long(at.space, place + 4)};
    if (segments[i].first > segments[i].last) return false;
    sum += uint64_t{segments[i].last} - segments[i].first + 1;
  }
  if (sum != size) return false;
  b.segment_count = n;
  std::copy(segments, segments + max_segments, b.segments);
  return true;
}

int16_t start_sram_transfer(uint16_t handle, const char* name, bool check, uint8_t direction) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_backup_support(); rc != 0) return rc;
  sram_areas areas{};
  if (!locate_sram_areas(areas)) return core::check_link_after(KV_NOT_NOW);
  area_place at{};
  bool found = false;
  for (uint16_t i = 0; i < areas.count && !found; ++i) {
    at = area_at(areas, i);
    char area_name[name_chars + 1]{};
    read_text(at, descriptor::name, name_chars, area_name);
    found = std::strncmp(name, area_name, name_chars) == 0;
  }
  if (!found) return core::check_link_after(KV_DATA);
  backup_state& b = backup();
  if (b.active != 0) return core::check_link_after(KV_BUSY);
  const uint16_t space = core::read_space_word(at.space, at.address + descriptor::space);
  if (const int16_t rc = check_sram_state(check, space); rc != 0) return core::check_link_after(rc);
  backup_state opened{};
  opened.total = core::read_space_long(at.space, at.address + descriptor::size);
  if (!read_segments(at, opened.total, opened)) return core::check_link_after(KV_DATA);
  opened.area_space = space;
  opened.active = 1;
  opened.kind = backup_sram;
  opened.direction = direction;
  b = opened;
  return core::check_link_after(0);
}

// The first checks of a data or end step: 0 when an SRAM transfer of `direction` is open and the
// CNC has areas; else the answer (1: nothing such open, the transfer kept).
int16_t check_open(uint8_t direction) {
  sram_areas areas{};
  if (!locate_sram_areas(areas)) return KV_NOT_NOW;
  const backup_state& b = backup();
  if (b.active == 0 || b.kind != backup_sram || b.direction != direction) return KV_NOT_NOW;
  return 0;
}

// The place of the image's byte `position`, and the bytes from there to its segment's end.
struct piece_place {
  uint32_t address;
  uint64_t room;
};

piece_place place_of(const backup_state& b, uint32_t position) {
  uint64_t before = 0;
  for (uint16_t i = 0; i < b.segment_count; ++i) {
    const backup_segment& s = b.segments[i];
    const uint64_t length = uint64_t{s.last} - s.first + 1;
    if (position < before + length) {
      const uint64_t into = position - before;
      return {static_cast<uint32_t>(s.first + into), length - into};
    }
    before += length;
  }
  return {0, 0};  // past the segments: the start refuses such an area
}

// Moves n bytes between the buffer and the area's memory from `address` on: 4 bytes at a time
// while more than 3 remain, then 2, then the last byte.
template <bool into_cnc>
void move_piece(uint16_t space, uint32_t address, uint8_t* bytes, uint32_t n) {
  uint32_t done = 0;
  while (n - done > 3) {
    if constexpr (into_cnc) {
      uint32_t v;
      std::memcpy(&v, bytes + done, 4);
      core::write_space_long(space, address + done, v);
    } else {
      const uint32_t v = core::read_space_long(space, address + done);
      std::memcpy(bytes + done, &v, 4);
    }
    done += 4;
  }
  if (n - done >= 2) {
    if constexpr (into_cnc) {
      uint16_t v;
      std::memcpy(&v, bytes + done, 2);
      core::write_space_word(space, address + done, v);
    } else {
      const uint16_t v = core::read_space_word(space, address + done);
      std::memcpy(bytes + done, &v, 2);
    }
    done += 2;
  }
  if (n - done == 1) {
    if constexpr (into_cnc)
      core::write_space_byte(space, address + done, bytes[done]);
    else
      bytes[done] = core::read_space_byte(space, address + done);
  }
}

template <bool into_cnc>
int16_t transfer(uint16_t handle, int16_t* more, uint8_t* bytes, int32_t* length, bool check) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_backup_support(); rc != 0) return rc;
  const uint8_t direction = into_cnc ? backup_into_cnc : backup_out_of_cnc;
  if (const int16_t rc = check_open(direction); rc != 0) return core::check_link_after(rc);
  backup_state& b = backup();
  if (const int16_t rc = check_sram_state(check, b.area_space); rc != 0)
    return core::check_link_after(rc);
  if (*length < 1) return core::check_link_after(KV_LENGTH);
  const uint32_t wanted = std::min<uint32_t>(static_cast<uint32_t>(*length), b.total - b.position);
  *length = static_cast<int32_t>(wanted);
  uint32_t moved = 0;
  while (moved < wanted) {
    const piece_place at = place_of(b, b.position);
    if (at.room == 0) break;
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(at.room, wanted - moved));
    move_piece<into_cnc>(b.area_space, at.address, bytes + moved, n);
    b.position += n;
    moved += n;
  }
  *length = static_cast<int32_t>(moved);
  *more = b.position < b.total ? 1 : 0;
  return core::check_link_after(0);
}

int16_t read_sram_data(uint16_t handle, int16_t* more, void* buffer, int32_t* length, bool check) {
  return transfer<false>(handle, more, static_cast<uint8_t*>(buffer), length, check);
}

int16_t write_sram_data(uint16_t handle, int16_t* more, const void* buffer, int32_t* length,
                        bool check) {
  // The bytes are only read: the write form shares the loop of the read form.
  return transfer<true>(handle, more, static_cast<uint8_t*>(const_cast<void*>(buffer)), length,
                        check);
}

int16_t end_sram_transfer(uint16_t handle, bool check, uint8_t direction) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_backup_support(); rc != 0) return rc;
  if (const int16_t rc = check_open(direction); rc != 0) return core::check_link_after(rc);
  const backup_state& b = backup();
  int16_t result = check_sram_state(check, b.area_space);
  if (result == 0 && b.position < b.total) result = KV_DATA;  // the image was not moved whole
  reset_backup_state();
  return core::check_link_after(result);
}

// ----- Status texts -----

int16_t read_sram_status(uint16_t handle, int16_t first, int16_t* count, kv_sram_status* records) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  if (first < 0) return core::check_link_after(KV_DATA);
  if (*count < 1) return core::check_link_after(KV_NUMBER);
  if (core::take_lock(core::request_channel) != 0) return KV_LOCK_HELD;
  core::code_lock held(core::request_channel);
  const int16_t wanted = *count;
  for (int16_t i = 0; i < wanted; ++i) {
    const int32_t number = int32_t{first} + i;
    kv_sram_status& record = records[i];
    auto build = [number](uint16_t code, uint32_t slot, int32_t& item) {
      core::fill_request_12(slot, code, static_cast<uint16_t>(number), 0, 1, nullptr, 0);
      ++item;
      return int16_t{0};
    };
    auto read = [&record](uint32_t buffer, uint16_t length) {
      record.number = static_cast<int16_t>(core::read_window_word(buffer + status_reply::number));
      record.text[0] = '\0';
      if (core::read_window_word(buffer + status_reply::present) == 0) return int16_t{0};
      // The text as the reply holds it, within the response and the field's room for a NUL.
      uint32_t n = core::read_window_word(buffer + status_reply::length);
      n = std::min<uint32_t>(n, KV_SRAM_STATUS_TEXT - 1);
      n = std::min<uint32_t>(n, length > status_reply::text ? length - status_reply::text : 0);
      for (uint32_t k = 0; k < n; ++k)
        record.text[k] = static_cast<char>(core::read_window_byte(buffer + status_reply::text + k));
      record.text[n] = '\0';
      return int16_t{0};
    };
    const int16_t status = core::send_read_requests(status_request, 0, 0, build, read);
    if (status != 0) {
      // Past the first number the records before this one stand: the count tells how many.
      if (i != 0) *count = i;
      return core::check_link_after(status);
    }
    if (record.text[0] == '\0') {
      *count = i;
      break;
    }
  }
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_sram_backup KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
