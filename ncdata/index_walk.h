// Walks over the CNC's parameter and diagnosis index tables for the information and number
// calls: the first number at or above a start, the number before or after one, the count and
// the last number of a table, and the search through a sequence of number segments.
#pragma once

#include <cstdint>
#include <span>

#include "core/engines.h"
#include "core/parameters.h"

namespace kelvo::ncdata {

// A parameter (or diagnosis) entry met by a walk.
struct walked_entry {
  uint16_t number = 0;
  uint16_t attribute = 0;
};

// Entries the walks look at: every entry, or only those with these attribute bits (settings).
inline constexpr uint16_t any_entry = 0;

// The first entry whose number is at or above `n` (and has the `required` bits); false when the
// table holds none (also for n above 0xffff).
bool first_entry_from(const core::index_table& table, uint32_t n, uint16_t required,
                      walked_entry& out);
// The last entry below `n` with the `required` bits; false when there is none.
bool last_entry_below(const core::index_table& table, uint32_t n, uint16_t required,
                      walked_entry& out);

// The entries of a whole table with the `required` bits: how many, the first and the last.
struct table_summary {
  uint32_t count = 0;
  uint16_t first = 0;
  uint16_t last = 0;
};
table_summary summarize(const core::index_table& table, uint16_t required);

// One segment of a walking order: numbers up to `end`, then the walk goes on at `next` (-1:
// nowhere).
struct segment {
  uint16_t end;
  int32_t next;
};
// The index table that holds number n under a number map; false when n has none.
using table_mapper = core::function_ref<bool(uint16_t n, core::index_table& table)>;

// The first existing number at or above n through the segments in order, from segment `from`
// on: a segment whose end is below n is passed; otherwise n's table is searched from n on, and
// on failure n becomes the segment's next start. `found_in` (when given) receives the segment
// in which the number was found.
bool first_existing(std::span<const segment> segments, uint32_t n, table_mapper map,
                    uint16_t required, walked_entry& out, size_t from = 0,
                    size_t* found_in = nullptr);
// The walk from a number found in segment `segment` on: the number after it, or, when that lies
// beyond the segment's end, the segment's next start (the numbers between a segment's end and
// the next start are never walked from below).
bool next_existing(std::span<const segment> segments, uint16_t number, size_t& segment,
                   table_mapper map, uint16_t required, walked_entry& out);

// Writes an information record's entry i {number, type word} and its header, at byte offsets
// of the caller's buffer (6 + 4 x i, and 0), which holds only what the count asks for.
void put_info_entry(void* info, uint32_t i, uint16_t number, uint16_t type);
void put_info_header(void* info, uint16_t count, uint16_t previous, uint16_t next);
// Writes a number record {lowest, highest, count}.
void put_number_record(void* record, uint16_t lowest, uint16_t highest, uint16_t count);

}  // namespace kelvo::ncdata
