// The PMC control groups: the table (PMC directory entry 2) that divides the D area into groups,
// each with a first D address, a size in bytes, a data type and a flags byte.
//
// The table is {u16 count, 8-byte groups}; the groups it can hold follow from the entry's size
// word, (size - 2) / 8. A count word above that room is taken as the room by every reader, so
// no access passes the end of the table.
//
// Each operation carries its own PMC path switch and present check (1 when the PMC is not
// there), so it may be called inside another PMC worker. Everything works on the calling
// thread's current connection.
#pragma once

#include <cstdint>

namespace kelvo::pmc {

// The caller's control data record: header, then 8-byte groups.
constexpr uint16_t control_data_header = 6;
constexpr uint16_t control_group_bytes = 8;

// The group count, bounded by the table's room: 0; 1 without a group table (entry 2's address
// 0) or a count word that reads as negative.
int16_t read_pmc_group_count(int16_t* count);
// Groups first to last (clipped to the count) into `record` of `length` bytes: 0; 1; 3 first 0
// or above the count, or above last after clipping; 2 the record is too short (a negative
// length always is: it names no room). Nothing is written on a refusal.
int16_t read_pmc_control_data(int16_t first, int16_t last, int32_t length, void* record);
// The table's count word (the groups are not touched): 0; 1; 5 above the table's room.
int16_t write_pmc_group_count(int16_t count);
// The groups of the record (numbers in its header, not clipped): 0; 1; 3 group numbers wrong;
// 2 the record is too short; 5 a group refused, with the detail words set (2 data type, 3 the
// group runs past the last D number, 4 its first address does; the group number). Each group
// is checked whole before any of its fields is written: a refused group is left as it was, the
// groups before it stay written. The detail words are cleared first.
int16_t write_pmc_control_data(int32_t length, const void* record);

// The last D number of the current PMC map: the last number of its last D area; -1 when there
// is no D area (so that no address is inside).
int32_t last_pmc_d_number();

}  // namespace kelvo::pmc
