// The CNC's tool life management as the library sees it: tables 83 (current group), 84 (sizes),
// 85 (group records and, with 8-digit tool numbers on a machining centre, the extended area),
// 98 (lathe count type), 99 (in-use bitmap), 100 (lathe tool number width), 101 and 102, in
// the machining-centre layout (machine type M) or the lathe layout (every other type).
//
// Nothing is cached: every reader looks up the directory and the CNC's data afresh, so each
// call sees the CNC's current data. The readers answer a code (0, 3 for a bad group, 4 for a
// bad tool number or index or a tool not found, 6 for a missing table) and a value; group 0
// stands for the current group, and with no current group every reader answers 0 and value 0.
#pragma once

#include <cstdint>

#include "core/frame.h"

namespace kelvo::ncdata::tool_life {

// Tables of the area.
inline constexpr uint16_t current_table = 83;
inline constexpr uint16_t header_table = 84;
inline constexpr uint16_t groups_table = 85;
inline constexpr uint16_t lathe_flags_table = 98;
inline constexpr uint16_t in_use_table = 99;
inline constexpr uint16_t width_table = 100;
inline constexpr uint16_t group101_table = 101;
inline constexpr uint16_t group102_table = 102;
inline constexpr uint16_t exchange_table = 419;

// The per-tool fields.
enum class field : uint8_t { length, radius, status, number };

// ----- configuration -----
bool mill_layout();               // the machine type is exactly M
bool eight_digit();               // bit 0x20 of the second option byte
bool mill_eight_digit();          // both
uint16_t offset_count();          // configuration word 6
uint16_t max_groups();            // table 84 +0
uint16_t group_size();            // table 84 +2
uint8_t max_tools();              // table 84 +0xd
uint16_t current_group();         // table 83 +0; 0 when the table is absent
uint16_t table_word(uint16_t n);  // the u16 at +0 of table n; 0 when the table is absent

// ----- checks -----
// Entry checks of every worker: the link, then 1 when option flags bit 3 is set on a CNC that
// is not a machining centre, then 6 without tool life management (table 84 of size 0).
int16_t entry_checks();
// 1 on a machining centre with 8-digit tool numbers (the calls with a 16-bit tool number).
int16_t refuse_short_tool_number();
bool group_ok(int32_t g);   // 0, or 1 to the maximum groups
bool index_ok(int32_t i);   // 0, or 1 to the maximum tools
bool number_ok(int64_t t);  // 0, or 1 to 9999 (99999999 on a machining centre, 8 digits)
// 1 <= first <= maximum and first <= last: last is clipped and the count answered; else -1.
int32_t group_range(int32_t first, int32_t& last);
// count x size when it fits in 16 bits and length is above 0 and at least that; else -1.
int32_t count_size(int32_t size, int32_t count, int32_t length);

// ----- readers -----
int16_t tool_count(int32_t g, uint32_t& value);
int16_t group_life(int32_t g, uint32_t& value);
int16_t group_counter(int32_t g, uint32_t& value);  // time counters divided
int16_t count_type(int32_t g, uint32_t& value);     // 0 uses, 1 time
int16_t in_use_index(int32_t g, uint32_t& value);
int16_t group_of_tool(int64_t t, uint32_t& value);
uint32_t active_groups();
// Extended array k (2 or 3) of group g: 3 for group 0, -1 beyond the maximum groups or the
// array, or when table 85 is absent.
int16_t extra_value(uint16_t k, int32_t g, uint32_t& value);
int16_t tool_item(int32_t g, int64_t t, field f, uint32_t& value);     // by tool number
int16_t tool_item_at(int32_t g, int32_t i, field f, uint32_t& value);  // by 1-based index

// Time counters in CNC units per reported unit: 15, or 60 with parameter 6801 bit 5.
uint32_t time_factor();
// Whether group g (1 to the maximum) counts time, by the layout's rule.
bool counts_time(uint16_t g);
// The area's address of group g's counter word (group record + 2) and its memory space.
uint32_t counter_address(uint16_t g);

// The checks before a worker: the option gate, then (calls taking a 16-bit tool number) the
// refusal of short tool numbers where tool numbers have 8 digits.
template <class Worker>
int16_t gated(bool short_tool_number, Worker worker) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (short_tool_number) {
    if (const int16_t rc = refuse_short_tool_number(); rc != 0) return rc;
  }
  return worker();
}

// A worker's body between the entry checks and the exit check.
template <class Body>
int16_t checked(Body body) {
  if (const int16_t rc = entry_checks(); rc != 0) return rc;
  return core::check_link_exit(body());
}

}  // namespace kelvo::ncdata::tool_life
