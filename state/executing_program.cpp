// The executing program and the execution pointer: cnc_rdprgnum, cnc_rdprgnumo8,
// cnc_exeprgname, cnc_rdactpt, cnc_rdexecpt, cnc_rdexecptm, cnc_rduvactpt, cnc_rdexecprog,
// cnc_rdrepeatval, cnc_rdrepeatval_ext and cnc_wractpt. The pointer data are tables the CNC
// updates while it runs; they are read as stable snapshots.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "core/path_cache.h"
#include "core/pmc_window.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "state/common.h"
#include "state/program_state.h"

namespace kelvo::state {
namespace {

// The records are filled in the caller's memory, so a member or padding change that alters their
// size has to stop the build here instead of shifting fields for the caller.
static_assert(sizeof(kv_program_numbers) == 8);
static_assert(sizeof(kv_program_numbers_o8) == 12);
static_assert(sizeof(kv_exec_program_name) == 40);
static_assert(sizeof(kv_exec_pointer) == 8);

using core::table_directory_entry;

constexpr uint16_t modal_table = 23;
constexpr uint16_t pointer_number_table_3 = 156;
constexpr uint16_t pointer_number_table_0 = 162;
constexpr uint16_t code_ring_table = 306;
constexpr uint16_t text_ring_table = 310;
constexpr uint16_t nesting_table = 485;
constexpr uint16_t depth_table = 486;
constexpr uint16_t depth_table_direct = 487;
constexpr uint16_t top_level_table = 488;
// Bytes per level of the nesting table; level 2 starts at byte 42. resolve_protected reads the
// level's program number at offset 0, a word at 4, the number it calls at 8 and a text position at
// 16.
constexpr uint32_t nesting_entry = 21;
// write_exec_pointer sends this one for a given program and falls back to the second when the
// answer is 1; program -1 goes straight to the second.
constexpr uint16_t set_pointer_request = 249;
constexpr uint16_t set_pointer_request_any = 233;

exec_program_cache cache;  // guarded by the handle-table critical section

bool bit(uint32_t v, int n) { return ((v >> n) & 1) != 0; }

// The first byte of a table, or `absent` when the table has size 0, so that an optional table acts
// like one with a fixed content.
uint8_t byte0(const table_directory_entry& e, uint8_t absent) {
  return e.size == 0 ? absent : table_byte(e, 0);
}

// Program numbers take four bytes in o8 mode and two otherwise, so the same offset is read with a
// different width. In the two-byte case a stored -1 arrives as 0xffff, and callers that care must
// test for it.
uint32_t program_width_value(const table_directory_entry& e, uint32_t offset) {
  return core::o8_mode() != 0 ? table_long(e, offset) : table_word(e, offset);
}

// One more than the largest number of the mode's digits (9999 or 99999999), so it can't collide
// with a real program.
uint32_t program_0_number() { return core::o8_mode() != 0 ? 100000000u : 10000u; }

// 0 -> -1 and the CNC's stand-in for program 0 -> 0.
int32_t map_program_number(int32_t n) {
  // Outside o8 mode 10000 becomes 0, 0 becomes -1, and 1234 or -1 pass unchanged. Map a number
  // only once: a second pass would turn program 0 into -1.
  if (n == 0) return -1;
  if (static_cast<uint32_t>(n) == program_0_number()) return 0;
  return n;
}

// Also false for any index into an empty ring, which keeps copy_ring from taking a remainder by a
// size of 0.
bool bounded_index(const table_directory_entry& ring, uint32_t index) { return index < ring.size; }

}  // namespace

// ----- run state and pointer -----

bool snapshot_run_state(run_state& s) {
  // classify_run_state and pointer_kind combine bits of several of these bytes, so they must come
  // from one snapshot; bytes of different moments could describe a state that never existed.
  const core::table_record_cache& t = core::cached_table_record();
  return stable_snapshot(s, [&](run_state& r) {
    r.run_mode = table_byte(t.table_28, 0);
    r.t163 = byte0(t.table_163, 0);
    r.t139 = byte0(t.table_139, 0);
    r.t153 = byte0(t.table_153, 0);
    r.t378 = byte0(t.table_378, 0);
    r.t314 = byte0(t.table_314, 0);
    // The one byte whose absent value is 1: classify_run_state then finds bit 0 set and answers 20
    // where a 0 would have made it answer 0.
    r.t387 = byte0(t.table_387, 1);
    r.t152 = byte0(t.table_152, 0);
  });
}

// Fills five reference and position pairs in one snapshot; entry i of both arrays belongs
// together, and decode_exec_pointer picks pairs by these indexes. A reference from one block with
// the position of another would count the wrong blocks.
bool snapshot_exec_pointer(exec_pointer_record& p) {
  const core::table_record_cache& t = core::cached_table_record();
  return stable_snapshot(p, [&](exec_pointer_record& r) {
    const table_directory_entry* refs[5] = {&t.modal_program_reference, &t.table_154, &t.table_157,
                                            &t.table_160, &t.table_445};
    const table_directory_entry* positions[5] = {&t.modal_program_position, &t.table_155,
                                                 &t.table_158, &t.table_161, &t.table_446};
    for (int i = 0; i < 5; ++i) {
      // Only the last pair may be missing, and the size of table 445 decides for both halves. Its
      // position then is 0, which read_exec_pointers takes as having no block to count.
      const bool absent = i == 4 && t.table_445.size == 0;
      r.references[i] = absent ? 0 : table_word(*refs[i], 0);
      r.positions[i] = absent ? 0 : table_long(*positions[i], 0);
    }
  });
}

// Tells where the executing block can be found: 0 through the pointer tables, 10 in the text ring,
// 20 in the code ring, -1 nowhere. With `flag` set, bit 6 of table 314 wins over everything else;
// exec_program_source asks again without it to learn whether the pointer is usable as well.
int16_t classify_run_state(const run_state& s, bool flag) {
  if (flag && bit(s.t314, 6)) return 10;
  if (bit(s.t378, 7)) {
    if (bit(s.t314, 6)) return 10;
    return bit(s.t387, 0) ? 20 : 0;
  }
  // With t378 and t314 clear, t163 = 0x80 in run mode 10 gives 20 and in run mode 3 gives -1. With
  // t163 = 0xc0 the run mode 10 case depends on bit 0 of t387: 20 when set, 0 when clear.
  if (!bit(s.t163, 7)) return 0;
  uint8_t g42 = 0;
  // A failed read counts as a clear bit 7, which in run mode 1 ends in 0, the pointer case.
  if (core::read_pmc_byte('G', 42, g42) != 0) g42 = 0;
  if (s.run_mode == 1 && !bit(g42, 7)) return 0;
  if (bit(s.t163, 6)) return bit(s.t387, 0) ? 20 : 0;
  if (s.run_mode == 10 || s.run_mode == 1) return 20;
  return -1;
}

// Chooses the kind that decode_exec_pointer turns into table pairs; -1 means no usable pointer. In
// run mode 0 a t153 of 0x08 gives 2, 0x0a gives 3, and 0x0c gives 4 or 6 by bit 7 of t139.
int16_t pointer_kind(const run_state& s) {
  const bool param_9922 = bit(core::current_param_locations().byte_9922, 7);
  switch (s.run_mode) {
    case 0:
      if (!bit(s.t153, 3)) return -1;
      if (bit(s.t153, 2)) return bit(s.t139, 7) ? 4 : 6;
      return bit(s.t153, 1) ? 3 : 2;
    case 1:
    case 10:
      // The reader mode is a field of the connection and not an argument, so whoever gets here
      // must have set it first. At 1, as read_uv_pointer sets it, the answer no longer depends on
      // t139.
      if (core::current_connection()->pointer_reader_mode == 1) return 1;
      return bit(s.t139, 7) ? 1 : 5;
    case 3:
      return 7;
    case 6:
    case 7:
      return param_9922 ? 7 : 1;
    default:
      return 1;
  }
}

// Reads the number out of the first characters of the program's text. -1 means the text could not
// be read, while 0 is kept for reference 0xfff0, which stands for no program.
int32_t program_of_reference(uint16_t reference) {
  if (reference == 0xfff0) return 0;
  const bool o8 = core::o8_mode() != 0;
  char head[10] = {};
  // One leading character plus eight or four digits.
  int32_t length = o8 ? 9 : 5;
  if (core::read_program_head(reference, head, length) != 0) return -1;
  uint32_t n = 0;
  for (int32_t i = 1; i < length && head[i] >= '0' && head[i] <= '9'; ++i)
    n = n * 10 + static_cast<uint32_t>(head[i] - '0');
  return static_cast<int32_t>(n == 0 ? program_0_number() : n);
}

// Picks pair `a` for the current block and pair `b` for the next one. Kinds 5 and 7 use the same
// pair for both, so both name the same place.
void decode_exec_pointer(int16_t kind, const exec_pointer_record& p, exec_program_state& s) {
  int a = -1, b = -1;
  switch (kind) {
    case 1:
      a = 0, b = 1;
      break;
    case 2:
      a = 3, b = 2;
      break;
    case 3:
      a = 3, b = 1;
      break;
    case 5:
      a = 0, b = 0;
      break;
    case 7:
      a = 1, b = 1;
      break;
    case 4:
    case 6:
      // These kinds have no program: number 0 later maps to -1, and the reference is the one
      // program_of_reference also answers with 0.
      s.number_a = s.number_b = 0;
      s.position_a = s.position_b = 0;
      s.reference_a = s.reference_b = 0xfff0;
      break;
    default:
      // An unknown kind, -1 included, leaves the state untouched, pair 4 as well. Callers have to
      // look at the kind itself, since the numbers won't show it.
      return;
  }
  if (a >= 0) {
    s.number_a = program_of_reference(p.references[a]);
    s.position_a = p.positions[a];
    s.reference_a = p.references[a];
    s.number_b = program_of_reference(p.references[b]);
    s.position_b = p.positions[b];
    s.reference_b = p.references[b];
  }
  s.position_4 = p.positions[4];
  s.reference_4 = p.references[4];
}

// ----- program numbers -----

namespace {

// The running number from the pointer, where the run mode makes it valid.
std::optional<int32_t> running_program_number() {
  const core::table_record_cache& t = core::cached_table_record();
  const bool param_9922 = bit(core::current_param_locations().byte_9922, 7);
  auto qualifies = [&] {
    const uint8_t mode = table_byte(t.table_28, 0);
    return mode == 3 || ((mode == 6 || mode == 7) && param_9922);
  };
  if (!qualifies()) return std::nullopt;
  const int32_t n = map_program_number(program_of_reference(table_word(t.table_154, 0)));
  // The mode is tested again after the read, because the CNC may leave it in between and the
  // reference would no longer be the running program's. The caller then falls back to table 12.
  if (!qualifies()) return std::nullopt;
  return n;
}

}  // namespace

int16_t read_program_numbers(int32_t& running, int32_t& main) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const core::table_record_cache& t = core::cached_table_record();
  // Both sizes are checked before either value is read, so neither output is touched when a table
  // is too short.
  if (t.table_12.size < 2 || t.table_13.size < 2) return KV_DRIVER;
  if (const std::optional<int32_t> n = running_program_number()) {
    // A program that can't be read, or reference 0xfff0, arrives as -1 and is reported as 0, the
    // same as program 0 itself.
    running = *n == -1 ? 0 : *n;
  } else {
    running = static_cast<int32_t>(program_width_value(t.table_12, 0));
  }
  main = static_cast<int32_t>(program_width_value(t.table_13, 0));
  return core::check_link_exit(0);
}

namespace {

// Eight-digit numbers don't fit the 16-bit fields, so o8 mode is refused before the casts below.
// The record is written only on success.
int16_t read_program_numbers16(uint16_t handle, kv_program_numbers* r) {
  if (const int16_t rc = core::refuse_o8_mode(handle); rc != 0) return rc;
  int32_t running = 0, main = 0;
  const int16_t rc = read_program_numbers(running, main);
  if (rc != 0) return rc;
  r->running = static_cast<int16_t>(running);
  r->main = static_cast<int16_t>(main);
  return 0;
}

int16_t read_program_numbers32(kv_program_numbers_o8* r) {
  int32_t running = 0, main = 0;
  const int16_t rc = read_program_numbers(running, main);
  if (rc != 0) return rc;
  r->running = running;
  r->main = main;
  return 0;
}

}  // namespace

// The handle goes unused, since the tables are read through the calling thread's current
// connection.
int16_t read_program_numbers_long(uint16_t, kv_program_numbers_o8* record) {
  return read_program_numbers32(record);
}

void copy_exec_locations(uint8_t (&record)[exec_locations_size]) {
  // Copies the cached directory entries from table_12 to table_315 as one block, not the data they
  // point to. The assertion ties the span to the record's size, so adding, removing or resizing a
  // member between the two stops the build.
  const core::table_record_cache& t = core::cached_table_record();
  static_assert(offsetof(core::table_record_cache, table_315) + sizeof t.table_315 -
                    offsetof(core::table_record_cache, table_12) ==
                exec_locations_size);
  std::memcpy(record, &t.table_12, exec_locations_size);
}

namespace {

int16_t read_exec_program_name(kv_exec_program_name* r) {
  int32_t running = 0, main = 0;
  const int16_t rc = read_program_numbers(running, main);
  if (rc != 0) return rc;
  // The name is derived from the running number; clearing the field first leaves zeros behind a
  // short name.
  std::memset(r->name, 0, sizeof r->name);
  core::program_number_to_name(running, r->name, sizeof r->name);
  r->number = running;
  return 0;
}

// ----- execution pointer -----

bool cnc_busy() {
  // Looks at the live bytes one by one, without a snapshot, as a quick refusal for
  // read_exec_pointer.
  const core::table_record_cache& t = core::cached_table_record();
  const uint8_t first = t.table_314.size != 0 ? (table_byte(t.table_314, 0) & 0x40) : 0;
  uint8_t second = t.table_163.size != 0 ? (table_byte(t.table_163, 0) & 0xc0) : 0;
  // With table 387 present, the bits of table 163 count only if they are exactly 0x80 and bit 7 of
  // table 378 is clear. Otherwise bit 0 of table 387 decides alone: 0xc0 in table 163 with that
  // bit clear gives 0.
  if (t.table_387.size != 0) {
    const bool keep =
        second == 0x80 && !(t.table_378.size != 0 && bit(table_byte(t.table_378, 0), 7));
    if (!keep) second = bit(table_byte(t.table_387, 0), 0) ? 0xc0 : 0;
  }
  return first != 0 || second != 0;
}

// The program and block of the pointer through the snapshots: false when the state does not
// allow it.
bool block_from_pointer(int16_t mode, int32_t& program, int32_t& block) {
  // pointer_kind looks at this field, and an earlier read_uv_pointer on the same connection leaves
  // it at 1.
  core::current_connection()->pointer_reader_mode = 0;
  run_state s{};
  // The caller chose its tables by `mode`; a snapshot showing another run mode would mix two
  // states, so it is turned down.
  if (!snapshot_run_state(s) || s.run_mode != mode || classify_run_state(s, true) != 0)
    return false;
  exec_pointer_record p{};
  if (!snapshot_exec_pointer(p)) return false;
  const int16_t kind = pointer_kind(s);
  if (kind == -1) return false;
  exec_program_state e{};
  decode_exec_pointer(kind, p, e);
  if (e.number_a == -1 || e.number_b == -1 || map_program_number(e.number_a) == -1) return false;
  const int32_t count = core::count_blocks_cached(true, e.reference_a, e.position_a);
  if (count < 0) return false;
  program = map_program_number(e.number_a);
  block = count;
  return true;
}

}  // namespace

// Gets number and position from the tables that fit the run mode, then prefers the snapshot result
// of block_from_pointer for both. Only when that fails are the lines counted up to the position
// read first.
int16_t read_exec_pointer(uint16_t handle, int32_t* program, int32_t* block) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (cnc_busy()) return KV_REJECTED;
  const core::table_record_cache& t = core::cached_table_record();
  const int16_t mode = table_byte(t.table_28, 0);
  uint32_t number = 0, position = 0;
  int16_t answer;
  if (mode == 0) {
    const uint8_t t153 = byte0(t.table_153, 0);
    if (!bit(t153, 3)) return KV_REJECTED;
    if (bit(t153, 2)) {
      answer = 4;
    } else {
      number = program_width_value(core::table_entry(pointer_number_table_0), 0);
      position = table_long(t.table_161, 0);
      answer = bit(t153, 1) ? 2 : 3;
    }
  } else if (mode == 1 || mode == 10) {
    const table_directory_entry modal = core::table_entry(modal_table);
    number = program_width_value(modal, 100);
    position = table_long(modal, 252);
    answer = 1;
  } else if (mode == 3 || mode == 6 || mode == 7) {
    number = program_width_value(core::table_entry(pointer_number_table_3), 0);
    position = table_long(t.table_155, 0);
    answer = 0;
  } else {
    return KV_MODE;
  }
  auto n = static_cast<int32_t>(number);
  // Outside o8 mode the number came from an unsigned word, so a stored -1 shows up as 0xffff and
  // needs its sign back before the mapping.
  if (core::o8_mode() == 0 && number == 0xffff) n = -1;
  *program = map_program_number(n);
  *block = 0;
  // With no program, answers 0 and 1 end here with -1, block 0 and no error; answers 2 to 4 go on
  // to the count.
  if ((answer == 0 || answer == 1) && *program == -1) return core::check_link_after(0);
  int32_t p = 0, b = 0;
  if (block_from_pointer(mode, p, b)) {
    *program = p;
    *block = b;
    return core::check_link_after(0);
  }
  uint32_t count = 0;
  // The program number is already stored, so a failed count returns its code together with that
  // number and block 0.
  const int16_t rc = core::count_program_lines(static_cast<uint32_t>(*program), position, count);
  if (rc == 0) *block = static_cast<int32_t>(count);
  return core::check_link_after(rc);
}

namespace {

// Works out the current and the next block from one snapshot. The caller must set the connection's
// reader mode first: at 0 `next` comes from pair b, otherwise it is the block of pair 4 within the
// current program.
int16_t read_exec_pointers(kv_exec_pointer& current, kv_exec_pointer& next) {
  run_state s{};
  if (!snapshot_run_state(s)) return KV_REJECTED;
  if (s.run_mode != 0 && s.run_mode != 1 && s.run_mode != 3 && s.run_mode != 6 && s.run_mode != 7)
    return KV_MODE;
  if (classify_run_state(s, true) != 0) return KV_REJECTED;
  exec_pointer_record p{};
  if (!snapshot_exec_pointer(p)) return KV_REJECTED;
  const int16_t kind = pointer_kind(s);
  exec_program_state e{};
  decode_exec_pointer(kind, p, e);
  // The kind is tested too, because decode_exec_pointer leaves `e` as it was for -1 and the
  // numbers would look valid.
  if (kind == -1 || e.number_a == -1 || e.number_b == -1) return KV_REJECTED;
  current.program = map_program_number(e.number_a);
  if (current.program != -1) {
    current.block = core::count_blocks_cached(true, e.reference_a, e.position_a);
    if (current.block < 0) return KV_REJECTED;
  } else {
    // A mapped -1 can only come from number 0 here, as -1 was refused above. The count then runs
    // on the unmapped number.
    uint32_t count = 0;
    if (core::count_program_lines(static_cast<uint32_t>(e.number_a), e.position_a, count) != 0)
      return KV_REJECTED;
    current.block = static_cast<int32_t>(count);
  }
  if (core::current_connection()->pointer_reader_mode == 0) {
    next.program = map_program_number(e.number_b);
    if (next.program != -1) {
      next.block = core::count_blocks_cached(false, e.reference_b, e.position_b);
      if (next.block < 0) return KV_REJECTED;
    } else {
      uint32_t count = 0;
      if (core::count_program_lines(static_cast<uint32_t>(e.number_b), e.position_b, count) != 0)
        return KV_REJECTED;
      next.block = static_cast<int32_t>(count);
    }
  } else {
    next.program = current.program;
    next.block = 0;
    // A position of 0 in pair 4, also the value for an absent table, leaves the next block at 0.
    if (e.position_4 != 0 && current.program != -1) {
      next.block = core::count_blocks_cached(false, e.reference_4, e.position_4);
      if (next.block < 0) return KV_REJECTED;
    }
  }
  return 0;
}

// Reads into locals first, so the caller's two records are written together or not at all.
int16_t read_exec_pointer_pair(uint16_t handle, kv_exec_pointer* current, kv_exec_pointer* next) {
  core::current_connection()->pointer_reader_mode = 0;
  kv_exec_pointer c{}, n{};
  const int16_t rc = read_exec_pointers(c, n);
  if (rc == 0) {
    *current = c;
    *next = n;
  }
  (void)handle;
  return core::check_link_after(rc);
}

// Unlike the pair reader, this one clears its outputs first, so they read 0 after a failure.
// Reader mode 1 is set before the read and stays on the connection, which is why the other pointer
// readers set it back to 0.
int16_t read_uv_pointer(int32_t* program, int32_t* block, int32_t* block4) {
  *program = *block = *block4 = 0;
  core::current_connection()->pointer_reader_mode = 1;
  kv_exec_pointer c{}, n{};
  const int16_t rc = read_exec_pointers(c, n);
  if (rc == 0) {
    *program = c.program;
    *block = c.block;
    *block4 = n.block;
  }
  return core::check_link_after(rc);
}

// ----- text of the executing block -----

// The code-ring indexes of the run state.
void code_ring_indexes(exec_program_state& s) {
  const core::table_record_cache& t = core::cached_table_record();
  const bool bytes = t.code_ring_start.size == 1;
  // Each index is read in the width its own table has, one byte or a word, so a one-byte table
  // isn't read past its end.
  s.code_ring_start = bytes ? table_byte(t.code_ring_start, 0) : table_word(t.code_ring_start, 0);
  s.code_ring_end = t.table_308.size == 1 ? table_byte(t.table_308, 0) : table_word(t.table_308, 0);
}

void text_ring_indexes(exec_program_state& s) {
  const core::table_record_cache& t = core::cached_table_record();
  s.t315 = byte0(t.table_315, 0);
  s.text_ring_start = table_word(t.table_313, 0);
  s.text_ring_end = table_word(t.table_311, 0);
}

// False only when no stable snapshot was had. A state without a pointer still returns true, with
// source -1.
bool pointer_state(const run_state& r, exec_program_state& s) {
  exec_pointer_record p{};
  if (!snapshot_exec_pointer(p)) return false;
  s.source = pointer_kind(r);
  decode_exec_pointer(s.source, p, s);
  return true;
}

// Sets `source`, which steers read_exec_text: 1 to 7 are pointer kinds, 10 the text ring, 20 the
// code ring and -1 no text. resolve_protected adds 0 for a calling program's block.
bool exec_program_source(const run_state& r, exec_program_state& s) {
  s.t152 = r.t152;
  switch (classify_run_state(r, true)) {
    case 0:
      return pointer_state(r, s);
    case 10:
      text_ring_indexes(s);
      s.source = 10;
      // If the pointer is usable beside the text ring it takes over: pointer_state replaces source
      // 10 with its kind, and the ring indexes remain in the state unused.
      if (classify_run_state(r, false) == 0) return pointer_state(r, s);
      return true;
    case 20:
      code_ring_indexes(s);
      s.source = 20;
      return true;
    default:
      s.source = -1;
      return true;
  }
}

// The key of the cache. Run mode 0 has a class of its own, so that a state stored in it isn't
// handed out for the other modes.
struct cache_slot {
  int node, run_class, path;
};
cache_slot slot_of(const run_state& r) {
  const core::connection* c = core::current_connection();
  // Paths 0 and 1 share index 0 and path 3 gives 2. The remainders keep the indexes inside the
  // arrays, so nodes or paths beyond their sizes share slots.
  return {c->node % exec_cache_nodes, r.run_mode == 0 ? 0 : 1,
          (c->current_path == 0 ? 0 : c->current_path - 1) % exec_cache_paths};
}
// Call it, like cached_state, with the handle-table critical section held; the cache serves all
// connections.
void store_state(const cache_slot& k, const exec_program_state& s) {
  cache.states[k.node][k.run_class][k.path] = s;
  cache.stored[k.node][k.run_class][k.path] = true;
}
exec_program_state cached_state(const cache_slot& k) {
  if (!cache.stored[k.node][k.run_class][k.path]) {
    // A slot never stored answers with source -1, which read_exec_text turns into an empty text.
    exec_program_state none{};
    none.source = -1;
    return none;
  }
  return cache.states[k.node][k.run_class][k.path];
}

// The position of the start of the block that holds `position`: false when there is none.
bool align_to_block_start(int32_t number, uint32_t& position) {
  if (position == 0) return false;
  // The search goes back at most 255 characters. From position 300 it reads from 45; a newline at
  // text[199] makes i 200 and the start 245. A longer block has no newline in reach and gives
  // false.
  const uint32_t back = std::min<uint32_t>(position, 255);
  char text[256];
  int32_t length = static_cast<int32_t>(back);
  if (core::read_program_text_cached(static_cast<uint32_t>(number), position - back, text, length,
                                     '%') != 0)
    return false;
  for (int32_t i = std::min<int32_t>(length, static_cast<int32_t>(back)); i > 0; --i) {
    if (text[i - 1] == '\n') {
      position = position - back + static_cast<uint32_t>(i);
      return true;
    }
  }
  return false;
}

struct chain_element {
  int32_t number;
  int32_t level;  // -1: the top level
};

// The deepest unprotected program of the call chain of a protected one, or the cached state.
void resolve_protected(const run_state& r, exec_program_state& s, int32_t program,
                       const cache_slot& k) {
  uint8_t p9933 = 0;
  if (core::read_param_byte(9933, p9933) != 0) p9933 = 0;
  // The bit selects which depth table is used; the value of the other one is halved below.
  const bool direct = bit(p9933, 7);
  table_directory_entry depth_entry{};
  table_directory_entry levels{};
  if (core::get_table_entry(direct ? depth_table_direct : depth_table, depth_entry) != 0 ||
      depth_entry.size == 0 || core::get_table_entry(nesting_table, levels) != 0 ||
      levels.address == 0) {
    s = cached_state(k);
    return;
  }
  auto level_long = [&](int32_t level, uint32_t offset) {
    return core::read_space_long(0, levels.address + nesting_entry * uint32_t(level) + offset);
  };
  // The nesting depth, cut to the levels the nesting table holds.
  const auto held = static_cast<int32_t>(levels.size / nesting_entry);
  // The byte is signed: without `direct`, 0x06 becomes 3, while 0xfe becomes -1 and is cut to 0.
  int32_t d = static_cast<int8_t>(table_byte(depth_entry, 0));
  if (!direct) d >>= 1;
  d = std::clamp(d, 0, held);
  int32_t start =
      r.run_mode == 0
          ? 0
          : static_cast<int32_t>(program_width_value(core::cached_table_record().table_13, 0));
  // -2 is a marker for a chain whose first level has no usable number. The walk gives level 0 the
  // same value, so the two match.
  if (bit(r.t163, 6)) start = -2;
  // A word of 0xffff in the entry just behind the depth means one more level is in use. Testing d
  // < held first keeps the read inside the table.
  if (d < held &&
      core::read_space_word(0, levels.address + nesting_entry * uint32_t(d) + 4) == 0xffff)
    d = std::min(d + 1, held);
  std::optional<int32_t> top, top_called;
  table_directory_entry top_entry{};
  if (bit(r.t378, 7)) {
    top_entry = core::table_entry(top_level_table);
    top = static_cast<int32_t>(table_long(top_entry, 0));
    top_called = static_cast<int32_t>(table_long(top_entry, 8));
    if (bit(r.t314, 6) && *top_called == program) {
      text_ring_indexes(s);
      s.source = 10;
      return;
    }
    // The top level lies outside the nesting table but takes a round of the walk, so the limit may
    // exceed the held levels by one.
    d = std::min(d + 1, held + 1);
  }
  std::vector<chain_element> chain;
  int32_t level = 0;
  int32_t s_number = start;
  // Follows the calls from `start` until the protected program is reached. If level 0 holds
  // program 1 calling 20 and level 1 holds 20 calling 9000, then for 9000 the chain becomes 1, 20.
  // The level moves on even without a match, so a gap in the table uses up a round.
  for (int32_t round = 0; round < d && s_number != program; ++round) {
    if (top && s_number == *top) {
      chain.push_back({*top, -1});
      s_number = *top_called;
      continue;
    }
    // Needed because `d` can be one above the held levels; without it a walk that never meets the
    // top level would read behind the table.
    if (level >= held) break;
    const int32_t entry_number =
        level == 0 && bit(r.t163, 6) ? -2 : static_cast<int32_t>(level_long(level, 0));
    if (entry_number == s_number) {
      chain.push_back({entry_number, top && entry_number == *top ? -1 : level});
      s_number = static_cast<int32_t>(level_long(level, 8));
    }
    ++level;
  }
  // From the deepest caller upwards, so the first program that may be shown is the one nearest to
  // the protected one.
  for (size_t i = chain.size(); i-- > 0;) {
    const chain_element& e = chain[i];
    if (e.level == -1 || (i == 0 && bit(r.t163, 6))) {
      // These elements have no text position in the nesting table; their text is taken from the
      // code ring unless bit 6 of t314 is set.
      if (bit(r.t314, 6)) continue;
      code_ring_indexes(s);
      s.source = 20;
      store_state(k, s);
      return;
    }
    if (core::check_program_protect(e.number, 0) == KV_PROTECTED) continue;
    uint32_t position = level_long(e.level, 16);
    // The stored position may lie inside a block, and the text must begin at its start. If that
    // isn't found, the search ends and the cached state is used, not a caller further up.
    if (!align_to_block_start(e.number, position)) break;
    s.number_a = s.number_b = e.number;
    s.position_a = s.position_b = position;
    // Source 0 makes read_exec_text read the program text but report 0 blocks.
    s.source = 0;
    store_state(k, s);
    return;
  }
  s = cached_state(k);
}

// Copies a ring's characters from start to end into the text, at most `room` of them. Both
// indexes lie in the ring; its bytes are read in aligned runs of up to 64, none past the end
// index or the ring's end.
template <class Char>
uint32_t copy_ring(const table_directory_entry& ring, uint32_t start, uint32_t end, char* out,
                   uint32_t room, Char&& to_char) {
  uint32_t n = 0;
  uint8_t run[64];
  for (uint32_t i = start; i != end && n < room;) {
    // With size 100, start 90 and end 5, the first round reads 90 to 99, the remainder wraps to 0
    // and the second reads 0 to 4. Equal indexes mean an empty ring. Both must be below the size,
    // or the loop would never meet `end`.
    const uint32_t stop = end > i ? end : ring.size;
    const uint32_t length = std::min<uint32_t>(stop - i, sizeof run);
    table_bytes(ring, i, run, length);
    for (uint32_t k = 0; k < length && n < room; ++k) {
      const char c = to_char(run[k]);
      // Characters that convert to 0 are dropped and take no room.
      if (c != 0) out[n++] = c;
    }
    i = (i + length) % ring.size;
  }
  return n;
}

int16_t read_exec_text(int16_t* length, int16_t* blocks, char* data) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (*length <= 0) return KV_LENGTH;
  const auto room = static_cast<uint32_t>(*length);
  run_state r{};
  exec_program_state s{};
  if (!snapshot_run_state(r) || !exec_program_source(r, s)) return KV_REJECTED;
  const core::table_record_cache& t = core::cached_table_record();
  // The program whose protection decides what may be shown: the pointer's current one, or the next
  // if that is unknown. The text ring carries no number, so the running program of table 12 stands
  // for it.
  std::optional<int32_t> check;
  if (s.source >= 1 && s.source <= 7) {
    if (s.number_a != -1)
      check = s.number_a;
    else if (s.number_b != -1)
      check = s.number_b;
  } else if (s.source == 10) {
    check = core::o8_mode() != 0 ? static_cast<int32_t>(table_long(t.table_12, 0))
                                 : static_cast<int16_t>(table_word(t.table_12, 0));
  }
  {
    // The cache slot is chosen, read and stored under one guard; it is released before the text
    // for the caller is read.
    core::handle_table_guard guard;
    const cache_slot k = slot_of(r);
    if (check && core::check_program_protect(*check, 0) == KV_PROTECTED) {
      resolve_protected(r, s, *check, k);
    } else {
      store_state(k, s);
    }
  }
  uint32_t n = 0;
  int16_t block_count = 0;
  // The number of set bits among the lowest three: 5 gives 2. It follows `s`, so a state taken
  // from the cache brings its own t152.
  const int popcount = std::popcount(static_cast<unsigned>(s.t152 & 7));
  if (s.source == 10) {
    const table_directory_entry ring = core::table_entry(text_ring_table);
    if (!bounded_index(ring, s.text_ring_start) || !bounded_index(ring, s.text_ring_end))
      return KV_DATA;
    // Outside comments '*' ends a block and becomes a newline: "G00*X1" gives two lines, "(A*B)"
    // stays. Bit 1 of t315 keeps every star. The flag lives outside the lambda because a comment
    // may cross the ring's wrap or a run's end.
    bool comment = false;
    const bool keep_star = bit(s.t315, 1);
    n = copy_ring(ring, s.text_ring_start, s.text_ring_end, data, room, [&](uint8_t b) {
      const char c = static_cast<char>(b);
      if (c == '(') comment = true;
      if (c == ')') comment = false;
      return !comment && !keep_star && c == '*' ? '\n' : c;
    });
  } else if (s.source == 20) {
    const table_directory_entry ring = core::table_entry(code_ring_table);
    if (!bounded_index(ring, s.code_ring_start) || !bounded_index(ring, s.code_ring_end))
      return KV_DATA;
    n = copy_ring(ring, s.code_ring_start, s.code_ring_end, data, room,
                  [](uint8_t b) { return core::code_to_char(b); });
    block_count = static_cast<int16_t>(popcount);
  } else if (s.source != -1) {
    auto length_read = static_cast<int32_t>(room);
    int16_t rc = s.number_a == -1
                     ? int16_t{1}
                     : core::read_program_text_cached(static_cast<uint32_t>(s.number_a),
                                                      s.position_a, data, length_read, '%');
    if (rc != 0) {
      // The first attempt may have changed the length, so it is set back to the full room. If the
      // second fails too, the call still succeeds, with an empty text.
      length_read = static_cast<int32_t>(room);
      rc = core::read_program_text_cached(static_cast<uint32_t>(s.number_b), s.position_b, data,
                                          length_read, '%');
    }
    n = rc == 0 ? static_cast<uint32_t>(length_read) : 0;
    if (s.source >= 1 && s.source <= 3) block_count = static_cast<int16_t>(popcount);
  }
  // Blanks outside comments are dropped.
  uint32_t kept = 0;
  bool comment = false;
  // Compacts in place: `kept` never passes `i`, so no character is overwritten before it is read.
  for (uint32_t i = 0; i < n; ++i) {
    const char c = data[i];
    if (c == '(') comment = true;
    if (c == ')') comment = false;
    if (c == ' ' && !comment) continue;
    data[kept++] = c;
  }
  *length = static_cast<int16_t>(kept);
  *blocks = block_count;
  return core::check_link_exit(0);
}

// ----- repeat counters, pointer write -----

int16_t read_repeat_values(uint16_t handle, int32_t* count, int32_t* second) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const table_directory_entry& e = core::cached_table_record().table_426;
  // A null `second` asks for the first counter alone, so the four-byte size is demanded only when
  // the word at offset 2 is read too. Both words are signed: 0xffff gives -1.
  if (e.size == 0 || e.address == 0 || (second != nullptr && e.size < 4)) return KV_NOT_NOW;
  *count = static_cast<int16_t>(table_word(e, 0));
  if (second != nullptr) *second = static_cast<int16_t>(table_word(e, 2));
  return core::check_link_after(0);
}

}  // namespace

// Sends program and value to the CNC in a single request under the request channel's lock. `value`
// is input and output: it is sent as given and may be replaced by the answer.
int16_t write_exec_pointer(uint16_t handle, int32_t program, int16_t flag, int32_t* value) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (core::take_lock(core::request_channel) != 0) return KV_BUSY;
  int16_t result;
  uint32_t kept = 0;
  {
    core::code_lock held(core::request_channel);
    auto send = [&](uint16_t code) {
      // One request is due; `build` counts it down to 0.
      uint32_t remaining = 1;
      const uint32_t data[2] = {static_cast<uint32_t>(program), static_cast<uint32_t>(*value)};
      auto build = [&](uint16_t c, uint32_t slot, uint32_t& left) {
        core::fill_request_12(slot, c, 0, static_cast<uint16_t>(flag), 0, data, sizeof data);
        --left;
        return int16_t{0};
      };
      auto answer = [&](int16_t status, uint32_t buffer, uint16_t) {
        if (status == 0) kept = core::read_window_long(buffer + 6);
        return status;
      };
      return core::send_requests_counted(code, remaining, build, answer);
    };
    result = send(program == -1 ? set_pointer_request_any : set_pointer_request);
    // Answer 1 to the first request leads to one more try with the other code and the same data.
    if (program != -1 && result == 1) result = send(set_pointer_request_any);
  }
  // The answered position is handed back only if the caller passed 0 with a nonzero flag;
  // otherwise its value stays as sent.
  if (result == 0 && flag != 0 && *value == 0) *value = static_cast<int32_t>(kept);
  return core::check_link_after(result);
}

void reset_exec_program_cache() {
  core::handle_table_guard guard;
  // Clears the stored marks too, so each slot answers with source -1 until a new state is stored.
  cache = exec_program_cache{};
}

}  // namespace kelvo::state

namespace st = kelvo::state;
using kelvo::core::counted;
using kelvo::core::frame;

static int16_t cnc_rdactpt_worker([[maybe_unused]] uint16_t handle, int32_t* program,
                                  int32_t* block) {
  // read_exec_pointer can return before block_from_pointer clears this field, so it is cleared
  // here for those ways out as well.
  kelvo::core::current_connection()->pointer_reader_mode = 0;
  return st::read_exec_pointer(handle, program, block);
}

#define KELVO_EXPORTS_HERE_executing_program KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
