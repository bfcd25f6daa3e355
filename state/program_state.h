// Modal data, the executing program and the execution pointer: the readers that other families
// also call, the stable snapshots of CNC values the CNC updates while it runs, and the state
// the executing-program readers keep between calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelvo32.h"

namespace kelvo::state {

// ----- shared readers -----

// The modal item `item` of modal block 0 to 2 into the record's data (cnc_modal's record):
// 0, 6 without the option, 3 for an item outside the lists, 4 for another block, -7 when an
// extended group is asked for and the CNC lacks their table; type and block stored on success.
int16_t read_modal_record(uint16_t handle, int16_t item, int16_t block, kv_modal* record);

// The running and main program numbers: 0, or -3 when the CNC's number tables are too short.
int16_t read_program_numbers(int32_t& running, int32_t& main);
// The same into {+4 running, +8 main}, as cnc_rdprgnumo8 fills it.
int16_t read_program_numbers_long(uint16_t handle, kv_program_numbers_o8* record);

// The number and block of the running program's execution pointer: 0; 13 while the CNC is busy
// or gives no pointer in its state; 12 in a run mode without one. 10000 (100000000) reads as 0.
int16_t read_exec_pointer(uint16_t handle, int32_t* program, int32_t* block);
// Sets the execution pointer of `program` (-1: the running one) to *value with request 249, or
// 233 for -1 and when 249 answers 1; with `flag` set and *value 0, *value becomes the position
// the CNC set. -1 when the thread holds the request lock; else the CNC's status.
int16_t write_exec_pointer(uint16_t handle, int32_t program, int16_t flag, int32_t* value);
// The CNC's own search of a sequence number (request 611) after the option and state checks:
// the CNC's status, 12 or 13.
int16_t search_sequence_number(int32_t number);

// The locations of the current path's execution-pointer tables: 23 directory entries {u16 size,
// u16 space, u32 address} of tables 12, 14, 152, 28, 139, 153, 378, 163, 314, 154, 155, 157, 158,
// 160, 161, 387, the three places in table 23, and tables 308, 311, 313 and 315, in that order
// (the second, at offset 8, is table 14).
inline constexpr size_t exec_locations_size = 184;
void copy_exec_locations(uint8_t (&record)[exec_locations_size]);

// ----- snapshots -----

// Reads of a value the CNC may change at any moment: `read` fills the record until two
// successive reads are equal, at most snapshot_reads times. False when the value never settled
// (the callers answer 13, as for a busy CNC).
inline constexpr int snapshot_reads = 64;
template <class T, class Read>
bool stable_snapshot(T& out, Read&& read) {
  read(out);
  for (int i = 1; i < snapshot_reads; ++i) {
    const T last = out;
    read(out);
    if (out == last) return true;
  }
  return false;
}

// The run state of the current path (tables 28, 163, 139, 153, 378, 314, 387, 152).
struct run_state {
  int16_t run_mode;
  uint8_t t163, t139, t153, t378, t314, t387, t152;
  bool operator==(const run_state&) const = default;
};
bool snapshot_run_state(run_state& s);

// The execution-pointer pairs of the current path: program references (first chunks, 0xfff0
// none) and positions; pair 0 from the modal area, 1 to 3 from tables 154 to 161, pair 4 from
// tables 445 and 446 (0 when the CNC lacks them).
struct exec_pointer_record {
  uint16_t references[5];
  uint32_t positions[5];
  bool operator==(const exec_pointer_record&) const = default;
};
bool snapshot_exec_pointer(exec_pointer_record& p);

// 0 the pointer is readable, 10 the text ring shows the block, 20 the code ring, -1 none.
int16_t classify_run_state(const run_state& s, bool flag);
// Which pairs hold the current and next pointer: 1 to 7, or -1 for none.
int16_t pointer_kind(const run_state& s);
// The program number of the program starting at a chunk: 0 for 0xfff0, -1 when it cannot be
// read; the CNC's stand-in number for program 0 (10000, 100000000 in 8-digit mode) for 0.
int32_t program_of_reference(uint16_t reference);

// ----- executing-program caches -----

// What cnc_rdexecprog shows and where it comes from. Source: a pointer kind 1 to 7, 10 the
// text ring, 20 the code ring, 0 a program resolved past protected ones, -1 nothing.
struct exec_program_state {
  int16_t source;
  uint8_t t152;
  uint8_t t315;
  int32_t number_a;
  uint32_t position_a;
  int32_t number_b;
  uint32_t position_b;
  uint32_t position_4;
  uint16_t code_ring_start;
  uint16_t code_ring_end;
  uint16_t text_ring_start;
  uint16_t text_ring_end;
  uint16_t reference_a;
  uint16_t reference_b;
  uint16_t reference_4;
};

// Program numbers A and B, positions and references of a pointer kind into the state (kinds
// 4 and 6: program 0 at position 0; -1 leaves the state).
void decode_exec_pointer(int16_t kind, const exec_pointer_record& p, exec_program_state& s);

// The last unprotected state seen, per node, run-mode class (0: run mode 0, 1: every other)
// and path, process-wide: read and written under the handle-table critical section. An entry
// never stored reads as source -1.
inline constexpr int exec_cache_nodes = 8;
inline constexpr int exec_cache_paths = 8;
struct exec_program_cache {
  exec_program_state states[exec_cache_nodes][2][exec_cache_paths];
  bool stored[exec_cache_nodes][2][exec_cache_paths];
};
// Forgets every entry (tests).
void reset_exec_program_cache();

}  // namespace kelvo::state
