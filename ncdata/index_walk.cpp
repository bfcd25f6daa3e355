#include "ncdata/index_walk.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"

namespace kelvo::ncdata {
namespace {

// The words of an index table, which the CNC does not change, read in aligned runs inside the
// table as the walk reaches them, of 8 bytes at first and up to 64 as the walk goes on.
class table_words {
 public:
  explicit table_words(const core::index_table& table) : table_(table) {}
  // The u16 at byte `at` from the table's start, when the table holds it.
  bool get(uint32_t at, uint16_t& value) {
    if (static_cast<uint64_t>(at) + 2 > table_.size) return false;
    if (at < start_ || at + 2 > start_ + held_) {
      start_ = at - (table_.address + at) % 4;
      if (start_ > at) start_ = at;  // an unaligned table: the run starts at the word
      held_ = static_cast<uint32_t>(std::min<uint64_t>(next_, table_.size - start_));
      core::read_space_block(table_.space, table_.address + start_, run_, held_);
      next_ = std::min<uint32_t>(2 * next_, sizeof run_);
    }
    std::memcpy(&value, run_ + (at - start_), 2);
    return true;
  }

 private:
  const core::index_table& table_;
  uint32_t start_ = 0, held_ = 0;
  uint32_t next_ = 8;  // the next run's length: short walks read little, long ones long runs
  uint8_t run_[64];
};

// Calls visit(number, attribute) for every parameter entry from the block where `from` lies
// (the last block whose first number is not above it) on, crossing blocks, until visit answers
// false. Every read stays inside the table, and every step moves forward, so a damaged table
// ends the walk.
template <class Visit>
void walk_from(const core::index_table& table, uint16_t from, Visit visit) {
  uint32_t block = 0;
  if (core::find_param_block(table, from, block) != 0) return;
  uint32_t at = block - table.address;
  table_words words(table);
  for (;;) {
    uint16_t length = 0, first = 0;
    if (!words.get(at, length) || length == 0) return;
    if (!words.get(at + 2, first)) return;
    uint32_t current = first;
    uint32_t entry = at + 6;
    for (;;) {
      uint16_t attribute = 0, word = 0;
      if (!words.get(entry, attribute)) return;
      if (attribute & core::attr_end_of_block) break;
      if (!words.get(entry + 2, word)) return;
      if (attribute & core::attr_gap) {
        current += word;
        entry += 4;
        continue;
      }
      if (current > 0xffff) return;
      if (!visit(static_cast<uint16_t>(current), attribute)) return;
      entry += (attribute & core::attr_long_entry) ? 6 : 4;
      ++current;
    }
    at += static_cast<uint32_t>(length) + 6;
  }
}

bool wanted(uint16_t attribute, uint16_t required) { return (attribute & required) == required; }

}  // namespace

bool first_entry_from(const core::index_table& table, uint32_t n, uint16_t required,
                      walked_entry& out) {
  if (n > 0xffff) return false;
  bool found = false;
  walk_from(table, static_cast<uint16_t>(n), [&](uint16_t number, uint16_t attribute) {
    if (number < n || !wanted(attribute, required)) return true;
    out = {number, attribute};
    found = true;
    return false;
  });
  return found;
}

bool last_entry_below(const core::index_table& table, uint32_t n, uint16_t required,
                      walked_entry& out) {
  bool found = false;
  walk_from(table, 0, [&](uint16_t number, uint16_t attribute) {
    if (number >= n) return false;
    if (wanted(attribute, required)) {
      out = {number, attribute};
      found = true;
    }
    return true;
  });
  return found;
}

table_summary summarize(const core::index_table& table, uint16_t required) {
  table_summary s;
  walk_from(table, 0, [&](uint16_t number, uint16_t attribute) {
    if (!wanted(attribute, required)) return true;
    if (s.count == 0) s.first = number;
    s.last = number;
    ++s.count;
    return true;
  });
  return s;
}

bool first_existing(std::span<const segment> segments, uint32_t n, table_mapper map,
                    uint16_t required, walked_entry& out, size_t from, size_t* found_in) {
  for (size_t i = from; i < segments.size(); ++i) {
    const segment& s = segments[i];
    if (n > s.end) continue;
    core::index_table table;
    if (map(static_cast<uint16_t>(n), table) && first_entry_from(table, n, required, out)) {
      if (found_in != nullptr) *found_in = i;
      return true;
    }
    if (s.next < 0) return false;
    n = static_cast<uint32_t>(s.next);
  }
  return false;
}

bool next_existing(std::span<const segment> segments, uint16_t number, size_t& segment,
                   table_mapper map, uint16_t required, walked_entry& out) {
  uint32_t n = number + 1u;
  size_t from = segment;
  if (from < segments.size() && n > segments[from].end) {
    if (segments[from].next < 0) return false;
    n = static_cast<uint32_t>(segments[from].next);
    ++from;
  }
  return first_existing(segments, n, map, required, out, from, &segment);
}

void put_info_entry(void* info, uint32_t i, uint16_t number, uint16_t type) {
  const uint16_t words[2] = {number, type};
  std::memcpy(static_cast<uint8_t*>(info) + 6 + 4 * i, words, sizeof words);
}

void put_info_header(void* info, uint16_t count, uint16_t previous, uint16_t next) {
  const uint16_t words[3] = {count, previous, next};
  std::memcpy(info, words, sizeof words);
}

void put_number_record(void* record, uint16_t lowest, uint16_t highest, uint16_t count) {
  const uint16_t words[3] = {lowest, highest, count};
  std::memcpy(record, words, sizeof words);
}

}  // namespace kelvo::ncdata
