// The PMC memory window: the path window that holds the PMC of the current path, its PMC
// directory and rings, the connection's PMC map built from it at open (and its saved copies per
// PMC), and the range access by address letter behind pmc_rdpmcrng and pmc_wrpmcrng.
//
// Paths 1 to 4 share the PMC of path 1; each loader path (5 on) has its own. PMC window
// accesses are in space 0x20 at 0xc00000 + the connection's PMC window offset + offset.
// Everything works on the calling thread's current connection.
#pragma once

#include <cstdint>

#include "core/pmc_area.h"

namespace kelvo::core {

// Address types 0 to 12 and their letters; 13 and above have none.
constexpr char pmc_address_letters[] = "GFYXARTKCDMNE";
constexpr uint16_t pmc_address_type_count = 13;
constexpr uint16_t pmc_r_type = 5;
// The letter of an address type, or 0 when the type has none.
char pmc_letter_of(uint16_t address_type);
inline char pmc_letter_of_type(uint16_t address_type) { return pmc_letter_of(address_type); }

// Fields of a PMC window (offsets in the window).
namespace pmc_header {
constexpr uint32_t channel_table = 0x0c;    // u32: the PMC's channel header table
constexpr uint32_t directory_count = 0x30;  // u16
constexpr uint32_t directory = 0x34;        // u32: PMC directory entry 0
}  // namespace pmc_header

// PMC directory entries.
namespace pmc_entry {
constexpr uint16_t data_area = 0;
constexpr uint16_t area_table = 1;
constexpr uint16_t control_groups = 2;
constexpr uint16_t keep_memory = 3;
constexpr uint16_t title = 4;
}  // namespace pmc_entry

// PMC channels that other families exchange on, and their lock numbers.
constexpr uint16_t pmc_info_channel = 8;
constexpr uint16_t pmc_message_channel = 32;  // lock 7
constexpr uint16_t pmc_reset_channel = 48;    // lock 8; the CNC may reset it

// ----- PMC window primitives (offsets are PMC window offsets) -----

// 1, 2 or 4 bytes; any other size reads 0 or writes nothing.
uint32_t read_pmc_window_sized(uint32_t size, uint32_t offset);
void write_pmc_window_sized(uint32_t size, uint32_t offset, uint32_t value);
uint32_t read_pmc_window_long(uint32_t offset);
// A 1-, 2- or 4-byte bus write at (space, address) (doorbells); any other size writes nothing.
void write_space_sized(uint32_t size, uint16_t space, uint32_t address, uint32_t value);
// n byte reads or writes; n = 0 answers 2, else 0.
int16_t copy_from_pmc_window(uint32_t n, void* destination, uint32_t offset);
int16_t copy_to_pmc_window(uint32_t n, uint32_t offset, const void* source);

// ----- PMC directory -----

// PMC window offset of entry n: (u32 at 0x34) + 8 x n.
uint32_t pmc_directory_entry_address(uint16_t n);
// 0 when n is below the entry count and the entry's present word is nonzero, else -1.
int16_t pmc_directory_entry_present(uint16_t n);
// The u16 at entry 2's (space, address): the PMC control group count; -1 when the address is 0.
int32_t read_pmc_entry2_word();

// ----- PMC rings (ring_header and index block layouts of the request rings) -----

// PMC window offset of the header of PMC channel n: (u32 at 0x0c) + 32 x n.
uint32_t pmc_ring_header_address(uint16_t channel);
// The PMC window offset of the slot to use: slot 0 when the slot count is at most 1, else the
// slot at the ring's PC index. -2 when the PC index is not below the slot count.
int16_t pmc_ring_current_slot(uint32_t header, uint32_t& slot);
// PC index XOR 1 when the slot count is at most 1, else PC index + 1 with wrap; written to the
// index block and, with a 2-byte bus write, to the doorbell.
void advance_pmc_ring(uint16_t channel);
// -3 when the channel is not enabled; on channel 48, when the CNC has reset the ring, its index
// block and doorbell words are cleared and -2 answered; else 0.
int16_t check_pmc_ring(uint16_t channel);
// 0 when the ring has room for the PC's next record; -2 when the CNC has reset channel 48; -1
// when it is full (without `wait`, or after waiting ring_room_timeout_ms with it).
int16_t wait_pmc_ring_space(uint16_t channel, bool wait);
// Lock 7 for channel 32 and lock 8 for any other channel, on the current path (take_path_lock:
// 0 when nothing is taken).
int lock_pmc_channel(uint16_t channel);
void unlock_pmc_channel(uint16_t channel);

// The CNC type word (offset 4) of the record in slot 0 of PMC channel 8.
uint16_t pmc_cnc_type_code();
// 0 when byte 0x13 of that record is '1' (the PMC is there), else 1.
int16_t check_pmc_present();

// ----- The PMC map -----

// PMC window offset = (path - 1) << 16.
void set_pmc_window_offset(uint16_t path);
// Save: path 1 (or below) into slot 0, 5 to 8 into slot path - 4; 2 to 4 save nothing. Load:
// paths below 5 from slot 0, 5 to 8 from slot path - 4; above 8 nothing.
void save_pmc_map(uint16_t path);
void load_pmc_map(uint16_t path);
// Directory entries 0 and 1 into the current map: the data area and up to 64 areas, sorted by
// letter and first number (on a CNC of type "XW" the M and N areas are writable).
void load_pmc_area_table();
// The keep-memory location into the current map, from entry 3 or the configuration area:
// 0, or -7 when neither gives one.
int16_t load_keep_memory_info();
// Builds the map of path 1 and of every loader path at handle open: 0; 1 when a loader path has
// no PMC; -7 from load_keep_memory_info. The window, PMC window offset and map of path 1 are
// current again afterwards.
int16_t init_pmc_window();

// ----- Range access -----

// The caller's record of a range: header, then the data.
struct pmc_range_header {
  int16_t address_type;  // 0 to 12
  int16_t data_type;     // 0 byte, 1 word, 2 long
  uint16_t first;
  uint16_t last;  // a read answers the last number really read
};
static_assert(sizeof(pmc_range_header) == 8);

// The worker checks (handle and link), the access and the exit link check. On paths 2 to 4 the
// PMC of path 1 is used. 0; 4 type or letter wrong, or a write to a read-only area; 3 numbers
// outside the areas, an odd count for the data type, a write touching R9000 to R9099; 2 the
// record is too short; 1 no PMC. The record is written only on success.
int16_t read_pmc_range(uint16_t handle, int16_t address_type, int16_t data_type, uint16_t first,
                       uint16_t last, uint16_t length, void* record);
int16_t write_pmc_range(uint16_t handle, uint16_t length, const void* record);
// The same without the handle and link checks, for callers inside a call.
int16_t access_pmc_read(int16_t address_type, int16_t data_type, uint16_t first, uint16_t last,
                        uint16_t length, void* record);
int16_t access_pmc_write(uint16_t length, const void* record);
inline int16_t read_pmc_range_unchecked(int16_t address_type, int16_t data_type, uint16_t first,
                                        uint16_t last, uint16_t length, void* record) {
  return access_pmc_read(address_type, data_type, first, last, length, record);
}
inline int16_t write_pmc_range_unchecked(uint16_t length, const void* record) {
  return access_pmc_write(length, record);
}

// The byte of (letter, number) from the current map, without merging areas or switching paths:
// 0 and the byte; -1 when no area of the letter holds the number.
int16_t read_pmc_byte(uint8_t letter, uint16_t number, uint8_t& byte);
// read_pmc_byte by address type (0 to 12); -1 for a type without a letter.
int16_t read_pmc_signal_byte(uint16_t address_type, uint16_t number, uint8_t& byte);

}  // namespace kelvo::core
