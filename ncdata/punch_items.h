// The punch-press CNC's item tables: a directory table holding a base address and one
// descriptor per item (total bytes, offset, element size), the entries of each item at
// base + offset + (entry - 1) x size, and request 189 that writes one value of one entry. The
// tool data (table 241), the multi-tool data (242) and the magazine data (243) share the read
// and write loops here; the tool-life control block (240) has descriptors of its own form.
#pragma once

#include <cstdint>

#include "core/directory.h"
#include "core/frame.h"

namespace kelvo::ncdata::punch {

inline constexpr uint16_t punch_machine_type = 0x5020;  // " P"
inline constexpr uint16_t item_request = 189;
inline constexpr uint16_t control_table = 240;
inline constexpr uint16_t tool_table = 241;
inline constexpr uint16_t multi_tool_table = 242;
inline constexpr uint16_t magazine_table = 243;
inline constexpr uint32_t size_switch_word = 0xf2;  // config block: item sizes from the tables

// 1 unless the machine type word is the punch press.
int16_t check_series_p();
// The configuration word that makes the value sizes follow the item tables.
bool size_switch();

// An opened item table: its directory entry and the base address of its data.
struct item_table {
  core::table_directory_entry entry{};
  uint32_t base = 0;
};

// One item's descriptor.
struct item_descriptor {
  uint16_t total = 0;
  int16_t offset = 0;
  uint16_t size = 0;  // 0: the CNC has no such item
  // Entries of the item, clipped to what an i16 entry number reaches.
  uint16_t entries() const;
};

// table_present (6, -7), the entry (-7) and the base address.
int16_t open_item_table(uint16_t number, item_table& table);
// Descriptor i of the table; one that the table's size does not hold reads as absent.
item_descriptor read_item_descriptor(const item_table& table, uint16_t i);
// total / size of item 0 (0 when absent).
uint16_t item_entry_count(const item_table& table, uint16_t item = 0);

// A field of a caller record and where its value comes from in the CNC.
struct read_field {
  uint8_t item;                // item of the table
  uint8_t bit;                 // mask bit
  uint8_t offset;              // in the record
  uint8_t width;               // of the field: 1, 2 or 4
  uint8_t part;                // byte offset in the element (the parts of a compound element)
  bool unsigned_word = false;  // an element of size 2 taken unsigned
  bool compound = false;       // a part of a compound element (read at its own width)
};

// Reads `count` records of `stride` bytes for entries first.. into `records`, field by field in
// the order given; a field whose item is absent or too short for the entry is skipped. -6 on an
// element size the reader cannot read (records before stay filled).
int16_t read_entries(const item_table& table, const read_field* fields, uint32_t field_count,
                     int16_t first, int16_t count, uint8_t* records, uint32_t stride);

// Where a write kind's value size comes from.
enum class sizing : uint8_t {
  fixed,        // the fixed size
  switched,     // the item's element size with the size switch, else the fixed size
  from_table,   // always the item's element size
  switch_only,  // the fixed size, only with the switch (else the kind fails with 6)
};
enum class value_range : uint8_t { none, unsigned16, signed16 };

struct write_kind {
  uint16_t kind;   // the CNC's kind number, request +8
  uint8_t bit;     // mask bit
  uint8_t offset;  // field in the record
  uint8_t item;    // item whose element size gives the size and decides the range check
  sizing how;
  uint8_t fixed_size;
  value_range range;
  uint8_t detail;           // what the caller sees in the first detail word
  bool byte_field = false;  // an i8 field sent as 16 bits, sign-extended
};

struct write_family {
  const write_kind* kinds;
  uint32_t kind_count;
  uint16_t entry_offset;  // added to the entry numbers of the requests
};

// The write loop of the entry calls: takes the request lock (-6 when held), range checks and
// sends request 189 for every record whose mask has the kind's bit, kind by kind.
int16_t write_entries(const item_table& table, const write_family& family, int16_t first,
                      int16_t count, const uint8_t* records, uint32_t stride);

// How a family counts its entries.
struct entry_rules {
  uint16_t table;
  int16_t no_entries;         // the answer when the family has no entries
  bool item1_fallback;        // item 1 counts when item 0 is absent
  bool needs_magazine_words;  // config words 0xee and 0xf0 must both be nonzero (else 6)
};

// The common prologue of the entry calls: series, table, entry count, first entry (3) and
// count (2; clipped in the caller's word).
int16_t open_entries(uint16_t handle, const entry_rules& rules, int16_t first, int16_t* count,
                     item_table& table);

// An entry call: the prologue, then `body(table)` when it succeeds, the link check after.
template <class Body>
int16_t entry_call(uint16_t handle, const entry_rules& rules, int16_t first, int16_t* count,
                   Body body) {
  item_table table;
  int16_t rc = open_entries(handle, rules, first, count, table);
  if (rc == 0) rc = body(table);
  return core::check_link_after(rc);
}

// The read calls of the entries: read_entries over the entries the prologue clipped.
int16_t read_entry_records(uint16_t handle, const entry_rules& rules, const read_field* fields,
                           uint32_t field_count, int16_t first, int16_t* count, void* records,
                           uint32_t stride);

// One request 189 with `n` value bytes; its answer with the detail words.
int16_t send_item_request(uint16_t first_word, uint16_t kind, uint16_t last_word,
                          const uint8_t* value, uint16_t n);

// After the loops: a last answer of 6 with at least one success is 0.
inline int16_t loop_result(int16_t last, bool any_success) {
  return last == 6 && any_success ? int16_t{0} : last;
}

}  // namespace kelvo::ncdata::punch
