// The SRAM of the C executor and of the FL-net interface, read and written byte by byte at an
// offset the caller chooses (cnc_cexesramsize, cnc_cexesraminfo, cnc_rdcexesram,
// cnc_wrcexesram, cnc_rdflnetsram, cnc_wrflnetsram). Each call finds its area anew through
// words of the system area and copies with one bus access per byte; no request goes to the CNC
// and no lock is taken, so a read that runs while the CNC writes the area can see old and new
// bytes mixed.
//
// Offsets and ends are worked out in 64 bits: an area whose size the CNC gives reaches at most
// the last bus address, and no length the caller gives reaches past its own buffer.
#include <algorithm>
#include <cstdint>

#include "core/bus.h"
#include "core/directory.h"
#include "core/frame.h"
#include "kelvo32.h"

namespace kelvo::programs {
namespace {

using core::table_directory_entry;

// Words of the system area.
constexpr uint32_t cexe_location_word = 0xc84;  // u32: space in the top byte, 24-bit address
constexpr uint32_t cexe_size_word = 0xc88;      // u32: bytes
constexpr uint32_t flnet_location_word = 0x115c;
constexpr uint32_t module_id_bytes = 0xc0;  // slot i's identification byte at +2i
constexpr uint32_t slot_records = 0x100;    // 48-byte records, one per slot
constexpr uint32_t slot_record_size = 0x30;
constexpr uint32_t slot_pointer = 0x14;  // u32 in a record: a pointer into the slot's memory

// The FL-net module: the first of slots 0 to 9 with one of its two identification bytes.
constexpr uint8_t flnet_slots = 10;
constexpr uint8_t flnet_id = 0x76, flnet_id_alternate = 0x7d;
constexpr uint8_t no_slot = 0xff;
// Type 1 lies where the system area says and has a fixed size; type 2 is described in the
// module's own memory (the slot number is its memory space) behind the slot record's pointer.
constexpr uint32_t flnet_type1_size = 0x4000;
constexpr uint32_t flnet_area_address = 0x28, flnet_area_size = 0x2c;

constexpr uint64_t bus_end = uint64_t{1} << 32;

struct sram_area {
  uint16_t space;
  uint32_t address;
  uint32_t size;  // the bytes that can be reached from the address
};

// The system area, or false when the CNC type has none that the library knows.
bool system_area(table_directory_entry& area) {
  core::locate_system_area(area);
  return area.space != core::unknown_area_space;
}

uint32_t system_long(const table_directory_entry& area, uint32_t offset) {
  return core::bus_read_long(area.space, area.address + offset);
}

// An area at (space, address) of `size` bytes, cut where the bus addresses end.
sram_area area_at(uint16_t space, uint32_t address, uint32_t size) {
  const uint64_t room = bus_end - address;
  return {space, address, static_cast<uint32_t>(std::min<uint64_t>(size, room))};
}

sram_area at_location(uint32_t word, uint32_t size) {
  return area_at(static_cast<uint16_t>(word >> 24), word & 0xffffff, size);
}

// The C-executor SRAM; false when the location word is 0 (no C executor).
bool cexe_area(sram_area& out, uint32_t* reported_size = nullptr) {
  table_directory_entry sys{};
  if (!system_area(sys)) return false;
  const uint32_t location = system_long(sys, cexe_location_word);
  if (location == 0) return false;
  const uint32_t size = system_long(sys, cexe_size_word);
  if (reported_size != nullptr) *reported_size = size;
  out = at_location(location, size);
  return true;
}

uint8_t find_flnet_slot(const table_directory_entry& sys) {
  for (uint8_t slot = 0; slot < flnet_slots; ++slot) {
    const uint8_t id = core::bus_read_byte(sys.space, sys.address + module_id_bytes + 2u * slot);
    if (id == flnet_id || id == flnet_id_alternate) return slot;
  }
  return no_slot;
}

// The caller's side of a copy: the buffer a read fills, or the one a write takes.
struct transfer {
  uint8_t* into = nullptr;
  const uint8_t* from = nullptr;
};
transfer reading(void* buffer) { return {static_cast<uint8_t*>(buffer), nullptr}; }
transfer writing(const void* buffer) { return {nullptr, static_cast<const uint8_t*>(buffer)}; }

// Copies n bytes between the buffer and the area from `offset` on, one bus access each.
void copy_bytes(const sram_area& a, uint32_t offset, const transfer& t, uint32_t n) {
  const uint32_t first = a.address + offset;  // within the bus: offset + n <= size
  for (uint32_t k = 0; k < n; ++k) {
    if (t.into != nullptr)
      t.into[k] = core::bus_read_byte(a.space, first + k);
    else
      core::bus_write_byte(a.space, first + k, t.from[k]);
  }
}

// ----- C executor -----

int16_t cexe_size(uint16_t handle, int32_t* size) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  sram_area a{};
  uint32_t reported = 0;
  if (!cexe_area(a, &reported)) return 1;
  *size = static_cast<int32_t>(reported);
  return core::check_link_after(0);
}

int16_t cexe_info(uint16_t handle, int16_t* space, int32_t* address, int32_t* size) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  sram_area a{};
  uint32_t reported = 0;
  if (!cexe_area(a, &reported)) return 1;
  *space = static_cast<int16_t>(a.space);
  *address = static_cast<int32_t>(a.address);
  *size = static_cast<int32_t>(reported);
  return core::check_link_after(0);
}

// The copy stops at the wanted length or at the area's last byte; only in the second case does
// the length tell the caller how many bytes came.
int16_t cexe_copy(uint16_t handle, int32_t offset, const transfer& t, int32_t* length) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  sram_area a{};
  if (!cexe_area(a)) return 1;
  const int32_t wanted = *length;
  if (wanted <= 0) return 2;
  // An area of size 0 has no byte at any offset.
  if (offset < 0 || static_cast<uint32_t>(offset) >= a.size) return 3;
  const uint64_t rest = uint64_t{a.size} - static_cast<uint32_t>(offset);
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint32_t>(wanted), rest));
  copy_bytes(a, static_cast<uint32_t>(offset), t, n);
  if (n == rest) *length = static_cast<int32_t>(n);
  return core::check_link_after(0);
}

// ----- FL-net -----

int16_t flnet_copy_checked(int16_t type, int32_t offset, int32_t* length, const transfer& t) {
  if (type != 1 && type != 2) return 4;
  table_directory_entry sys{};
  if (!system_area(sys)) return 1;
  const uint8_t slot = find_flnet_slot(sys);
  if (slot == no_slot) return 1;
  sram_area a{};
  if (type == 1) {
    a = at_location(system_long(sys, flnet_location_word), flnet_type1_size);
  } else {
    const uint32_t p = system_long(sys, slot_records + slot_record_size * slot + slot_pointer);
    a = area_at(slot, core::bus_read_long(slot, p + flnet_area_address),
                core::bus_read_long(slot, p + flnet_area_size));
  }
  // A negative offset counts as a large one, beyond every area.
  const auto from = static_cast<uint32_t>(offset);
  if (from >= a.size) return 3;
  // A negative length would stretch over the rest of the area, past the caller's buffer.
  if (*length < 0) return 2;
  const uint64_t rest = uint64_t{a.size} - from;
  uint32_t n = static_cast<uint32_t>(*length);
  if (n > rest) {
    n = static_cast<uint32_t>(rest);
    *length = static_cast<int32_t>(n);
  }
  copy_bytes(a, from, t, n);
  return 0;
}

int16_t flnet_copy(uint16_t handle, int16_t type, int32_t offset, int32_t* length,
                   const transfer& t) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  return core::check_link_after(flnet_copy_checked(type, offset, length, t));
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_option_sram KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
