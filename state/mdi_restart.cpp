// The MDI pointer and the program restart information: cnc_rdmdipntr, cnc_rdmdipntro8,
// cnc_wrmdipntr, cnc_rdprstrinfo and cnc_rdprstrinfom.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "state/common.h"
#include "state/positions.h"
#include "state/program_state.h"

namespace kelvo::state {
namespace {

// Reads the MDI pointer and the program restart information from numbered tables in the CNC's
// memory, and sends a new MDI pointer as a request. The pointer read picks a class from the run
// state, collects program and position pairs until they hold still, then turns each position into
// a block number. The 16-bit and 32-bit readers share that one routine and differ in field width.
// The restart read fills the flat record, and the _m form unpacks the same record into separate
// axis arrays. Work on the CNC runs between check_link_entry and check_link_exit.
static_assert(sizeof(kv_mdi_pointer) == 16);
static_assert(sizeof(kv_mdi_pointer_o8) == 16);
static_assert(sizeof(kv_restart_info) == 240);
static_assert(sizeof(kv_restart_info_m) == 432);

using core::table_directory_entry;

constexpr uint16_t modal_table = 23;
constexpr uint16_t set_mdi_pointer_request = 620;
// Index i here goes with index i of restart_array_tables and restart_rooms: table 105 counts the
// values of table 110, and so on.
constexpr uint16_t restart_count_tables[4] = {105, 106, 107, 108};
constexpr uint16_t restart_value_table = 109;
constexpr uint16_t restart_array_tables[4] = {110, 111, 112, 113};
constexpr uint16_t restart_position_table = 114;
constexpr uint16_t axis_letter_table = 132;
constexpr uint16_t second_array_flag_table = 134;
constexpr uint16_t absolute_table = 16;
// The room of each restart array in the record: counts from the CNC are cut to them.
constexpr uint16_t restart_rooms[4] = {35, 2, 1, 1};
// The four rooms take 35 + 2 + 1 + 1 = 39 values of 4 bytes, so the arrays run from byte 20 to 20
// + 156 = 176, which is where the axis values begin.
constexpr uint32_t restart_arrays_offset = 20;
constexpr uint32_t restart_axes_offset = 176;

// A table's entry when the CNC has it (size not 0); else null reads.
table_directory_entry entry_of(uint16_t n) {
  table_directory_entry e{};
  // A failed lookup is reset to an all-zero entry, so size 0 is the one sign of absence that the
  // readers below test before touching memory.
  if (core::get_table_entry(n, e) != 0) e = {};
  return e;
}
uint8_t byte_of(const table_directory_entry& e, uint32_t offset) {
  return e.size == 0 ? 0 : table_byte(e, offset);
}
uint32_t long_of(const table_directory_entry& e, uint32_t offset) {
  return e.size == 0 ? 0 : table_long(e, offset);
}

// ----- MDI pointer -----

struct program_pair {
  // A number of -1 means there is no program, which is different from program 0.
  int32_t number;
  uint32_t position;
  bool operator==(const program_pair&) const = default;
};
struct program_pointer_set {
  program_pair a;
  program_pair blocks[3];  // modal blocks 1, 3 and 2
  program_pair b;
  bool operator==(const program_pointer_set&) const = default;
};

// Returns 0 when there is nothing to point at, else 3 to 6. With t153 = 0x08 the class is 3, with
// 0x0A it is 4; with 0x0C bit 2 wins and t139 decides between 5 and 6. Only 3 and 4 make
// read_pointer_set read the tables.
int16_t run_mode_class(const run_state& s) {
  auto absent = [](uint16_t n) { return entry_of(n).size == 0; };
  if ((absent(308) || absent(307) || absent(306)) && s.t163 != 0) return 0;
  if ((s.t153 & 8) == 0) return 0;
  if ((s.t153 & 4) != 0) return (s.t139 & 0x80) != 0 ? 5 : 6;
  return (s.t153 & 2) != 0 ? 4 : 3;
}

// Program numbers are 32 bits wide in O8 mode and 16 bits otherwise; an absent table gives 0 in
// both.
uint32_t program_number_at(const table_directory_entry& e, uint32_t offset) {
  return core::o8_mode() != 0 ? long_of(e, offset) : (e.size == 0 ? 0 : table_word(e, offset));
}

void read_pointer_set(int16_t cls, program_pointer_set& set) {
  set = {{-1, 0}, {{-1, 0}, {-1, 0}, {-1, 0}}, {0, 0}};
  if (cls != 3 && cls != 4) return;
  const table_directory_entry modal = core::table_entry(modal_table);
  const table_directory_entry t152 = entry_of(152);
  const uint32_t stride = core::read_config_word(0x10);
  uint8_t flags = 0;
  // The flag byte says which modal blocks hold a program, so it is read before and after the
  // values; if it changed in between, the whole set is read again, up to snapshot_reads times.
  for (int attempt = 0; attempt < snapshot_reads; ++attempt) {
    flags = byte_of(t152, 0);
    set.a = {static_cast<int32_t>(program_number_at(entry_of(162), 0)), long_of(entry_of(161), 0)};
    static constexpr uint32_t blocks[3] = {1, 3, 2};
    static constexpr int bits[3] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
      const uint32_t base = blocks[i] * stride;
      // With flags = 5, bits 2 and 0 are set: blocks 1 and 2 are read and block 3 stays {-1, 0}.
      set.blocks[i] = ((flags >> bits[i]) & 1) != 0
                          ? program_pair{static_cast<int32_t>(program_number_at(modal, base + 100)),
                                         long_of(modal, base + 252)}
                          : program_pair{-1, 0};
    }
    const uint16_t number_table = cls == 3 ? 159 : 156;
    const uint16_t position_table = cls == 3 ? 158 : 155;
    set.b = {static_cast<int32_t>(program_number_at(entry_of(number_table), 0)),
             long_of(entry_of(position_table), 0)};
    if (byte_of(t152, 0) == flags) return;
  }
}

struct mdi_pointer {
  int32_t program_a, block_a, program_b, block_b;
};

// The pointer pairs as program and block numbers: 0, 12 outside run mode 0, 13 while the values
// do not settle.
int16_t read_mdi_pointer(mdi_pointer& out) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  run_state s{};
  if (!snapshot_run_state(s)) return KV_REJECTED;
  if (s.run_mode != 0) return KV_MODE;
  // Cleared before the class is tested, so class 0 succeeds with four zeros.
  out = {};
  const int16_t cls = run_mode_class(s);
  if (cls != 0) {
    program_pointer_set set{};
    if (!stable_snapshot(set, [&](program_pointer_set& p) { read_pointer_set(cls, p); }))
      return KV_REJECTED;
    // Turns a byte position into a block number by counting the program's lines up to it. No
    // program counts as success with zeros; false means only that the count failed.
    auto count = [](const program_pair& p, int32_t& program, int32_t& block) {
      program = block = 0;
      if (p.number == -1) return true;
      uint32_t lines = 0;
      if (core::count_program_lines(static_cast<uint32_t>(p.number), p.position, lines) != 0)
        return false;
      program = p.number;
      block = static_cast<int32_t>(lines);
      return true;
    };
    // If pair a cannot be counted, everything is zero and b is not tried. If only b fails it
    // repeats a: with a at program 1234 block 5, b also reads 1234 and 5.
    if (!count(set.a, out.program_a, out.block_a)) {
      out = {};
    } else if (!count(set.b, out.program_b, out.block_b)) {
      out.program_b = out.program_a;
      out.block_b = out.block_a;
    }
  }
  return core::check_link_exit(0);
}

int16_t read_mdi_pointer16(uint16_t handle, kv_mdi_pointer* r) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  // The program fields of this record are cast to 16 bits, so O8 mode is refused before anything
  // is read.
  if (const int16_t rc = core::refuse_o8_mode(handle); rc != 0) return rc;
  mdi_pointer p{};
  const int16_t rc = read_mdi_pointer(p);
  if (rc != 0) return rc;
  r->program_a = static_cast<int16_t>(p.program_a);
  r->block_a = p.block_a;
  r->program_b = static_cast<int16_t>(p.program_b);
  r->block_b = p.block_b;
  return 0;
}

// The fields are 32 bits wide, so this form serves both program number modes and needs no refusal.
int16_t read_mdi_pointer32(kv_mdi_pointer_o8* r) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  mdi_pointer p{};
  const int16_t rc = read_mdi_pointer(p);
  if (rc != 0) return rc;
  *r = {p.program_a, p.block_a, p.program_b, p.block_b};
  return 0;
}

int16_t write_mdi_pointer(int32_t pointer) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (core::take_lock(core::request_channel) != 0) return KV_LOCK_HELD;
  int16_t result;
  {
    // The inner scope ends the life of held before check_link_exit runs; result is declared
    // outside to outlast it.
    core::code_lock held(core::request_channel);
    auto build = [&](uint16_t code, uint32_t slot, int32_t& item) {
      // The CNC's form: data length 2 in the header, the pointer as an i32 at 12, 14 bytes.
      core::fill_request_12(slot, code, 0, 0, 0, &pointer, sizeof pointer);
      // These two words must follow fill_request_12, so that the lengths it was given the data
      // size for do not remain in the slot.
      core::write_window_word(core::slot_buffer(slot) + 4, 2);
      core::write_window_word(slot, 14);
      ++item;
      return int16_t{0};
    };
    result = core::run_requests(set_mdi_pointer_request, 0, 0, build);
  }
  return core::check_link_exit(result);
}

// ----- restart information -----

// The record of cnc_rdprstrinfo from offset 4 on: 0, 6 without the restart tables, 2 on a CNC
// of more axis slots than the record holds.
int16_t read_restart_info(uint16_t handle, kv_restart_info* r) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (entry_of(restart_count_tables[0]).size == 0) return KV_NO_OPTION;
  const uint16_t max_axes = core::get_max_axes();
  const uint16_t controlled = core::get_controlled_axes();
  // Keeps every later index in bounds: letters holds held_axes bytes, and the second half of axes
  // starts at max_axes and runs for controlled values.
  if (max_axes > held_axes || controlled > max_axes) return KV_LENGTH;
  uint16_t counts[4];
  for (int i = 0; i < 3; ++i) counts[i] = byte_of(entry_of(restart_count_tables[i]), 0);
  // The fourth count is read only on an " M" machine where none of the axes is lettered B;
  // elsewhere it stays 0 and its array is not read.
  counts[3] = 0;
  if (core::get_machine_type() == core::two_chars(" M")) {
    uint8_t letters[held_axes];
    table_bytes(core::table_entry(axis_letter_table), 0, letters, max_axes);
    bool b_axis = false;
    for (uint16_t i = 0; i < max_axes; ++i) b_axis = b_axis || letters[i] == 'B';
    if (!b_axis) counts[3] = byte_of(entry_of(restart_count_tables[3]), 0);
  }
  r->one = 1;
  auto* out = reinterpret_cast<uint8_t*>(r);
  uint32_t at = restart_arrays_offset;
  for (int i = 0; i < 4; ++i) {
    counts[i] = std::min(counts[i], restart_rooms[i]);
    r->counts[i] = static_cast<int16_t>(counts[i]);
  }
  r->value = static_cast<int32_t>(long_of(entry_of(restart_value_table), 0));
  for (int i = 0; i < 4; ++i) {
    const table_directory_entry e = entry_of(restart_array_tables[i]);
    for (uint16_t k = 0; k < counts[i]; ++k) core::put_field(out, at + 4u * k, long_of(e, 4u * k));
    // Moves on by the room, not by the count, so the arrays start at 20, 160, 168 and 172 however
    // few values the CNC states.
    at += 4u * restart_rooms[i];
  }
  const table_directory_entry positions = entry_of(restart_position_table);
  for (uint16_t i = 0; i < max_axes; ++i)
    r->axes[i] = scale_axis_value(static_cast<int32_t>(long_of(positions, 4u * i)), kind_position,
                                  handle, i);
  // Bit 1 decides whether the second half holds the restart position less the value of table 16.
  // The subtraction is done on raw values before scaling: 1000 less 1500 gives -500. Otherwise the
  // half is zero.
  const bool second = (table_byte(core::table_entry(second_array_flag_table), 0) & 2) != 0;
  const table_directory_entry absolute = core::table_entry(absolute_table);
  for (uint16_t i = 0; i < controlled; ++i) {
    r->axes[max_axes + i] =
        second
            ? scale_axis_value(
                  static_cast<int32_t>(long_of(positions, 4u * i) - table_long(absolute, 4u * i)),
                  kind_position, handle, i)
            : 0;
  }
  return core::check_link_exit(0);
}

int16_t read_restart_info_m(uint16_t handle, kv_restart_info_m* r) {
  // Starts zeroed, so array places beyond the counts reach the caller as 0.
  kv_restart_info work{};
  const int16_t rc = read_restart_info(handle, &work);
  if (rc != 0) return rc;
  const uint16_t max_axes = core::get_max_axes();
  const uint16_t controlled = core::get_controlled_axes();
  // The words and the arrays as they are; the bytes the record does not write stay.
  r->one = work.one;
  std::memcpy(r->counts, work.counts, sizeof work.counts);
  // One copy takes the value and all four arrays, which relies on both records having the same
  // layout from value up to the axes.
  std::memcpy(&r->value, &work.value, restart_axes_offset - offsetof(kv_restart_info, value));
  for (uint16_t i = 0; i < held_axes; ++i) {
    // The flat record packs its second half right after max_axes entries: with 4 axis slots, axis
    // 0 has its second position in axes[4]. Here each array has held_axes places and the rest are
    // set to 0.
    r->positions[i] = i < max_axes ? work.axes[i] : 0;
    r->second_positions[i] = i < controlled ? work.axes[max_axes + i] : 0;
  }
  return 0;
}

}  // namespace
}  // namespace kelvo::state

namespace st = kelvo::state;
using kelvo::core::frame;

static int16_t cnc_rdprstrinfo_worker([[maybe_unused]] uint16_t handle, kv_restart_info* info) {
  if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
  return st::read_restart_info(handle, info);
}

#define KELVO_EXPORTS_HERE_mdi_restart KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
