// Parameter and setting information: which numbers exist (with a type word for each and the
// numbers before and after the list), and the lowest and highest number and the count, all read
// from the index tables of the current path.
#include <algorithm>
#include <array>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "ncdata/index_walk.h"

namespace kelvo::ncdata {
namespace {

using core::attr_setting;
using core::index_table;

// The cyclic list of parameter areas the previous and next numbers move through; settings
// move forward through the first 15 only.
constexpr int area_count = 20;
constexpr int setting_area_count = 15;
constexpr uint16_t area_tables[area_count] = {34,  79,  502, 80, 81, 82,  35,  36,  37,  309,
                                              403, 411, 401, 39, 38, 319, 412, 393, 475, 454};
constexpr int no_area = -1;

bool on_loader_path() { return core::current_connection()->current_path >= 5; }

uint16_t area_table(int index) {
  return index == 5 && on_loader_path() ? uint16_t{80} : area_tables[index];
}

// The index table of directory table n when the directory reaches it and its size is not 0.
bool directory_table(uint16_t n, index_table& table) {
  core::table_directory_entry entry{};
  if (core::get_table_entry(n, entry) != 0 || entry.size == 0) return false;
  table = {entry.space, entry.address, entry.size};
  return true;
}

// An area is present when its table is in the directory, not empty, and its first block's
// length is not 0.
bool area_present(uint16_t n, index_table& table) {
  if (!directory_table(n, table) || table.size < 10) return false;
  return core::read_space_word(table.space, table.address + 8) != 0;
}
bool area_present(uint16_t n) {
  index_table table;
  return area_present(n, table);
}

// The area of a listed number, for its previous and next numbers.
int area_of(uint16_t p) {
  const auto with = [](uint16_t table, int index, int otherwise) {
    return area_present(table) ? index : otherwise;
  };
  if (p < 2000) return 0;
  if (p < 2436) return 1;
  if (p < 3000) return with(502, 2, 1);
  if (p < 4000) return 3;
  if (p < 4800) return 4;
  if (p < 9000) return 5;
  if (p < 9100) return 6;
  if (p < 9900) return 7;
  if (p < 10000) return 8;
  if (p < 12000) return no_area;
  if (p < 12200) return 9;
  if (p < 14900) return with(403, 10, with(411, 11, 9));
  if (p < 15000) return with(401, 12, with(411, 11, no_area));
  if (p < 16000) return 13;
  if (p < 19000) return 14;
  if (p < 19500) return with(412, 16, 15);
  if (p < 19900) return with(412, 16, 17);
  if (p < 20000) return 18;
  if (p >= 29000 && p < 30000) return 19;
  return no_area;
}

// A number listed outside every area (a walk that starts in 10000-11999 or 20000-28999) takes
// the area of the table it was found in.
int listed_area(uint16_t p) {
  const int area = area_of(p);
  if (area != no_area) return area;
  core::param_area located;
  if (core::locate_param_area(p, located) != 0) return no_area;
  for (int i = 0; i < area_count; ++i) {
    if (area_table(i) == located.table_number) return i;
  }
  return no_area;
}

table_summary area_summary(int index, uint16_t required) {
  index_table table;
  if (!area_present(area_table(index), table)) return {};
  return summarize(table, required);
}

uint16_t previous_number(uint16_t p, uint16_t required) {
  const int area = listed_area(p);
  if (area == no_area) return 0;
  index_table table;
  walked_entry before;
  if (area_present(area_table(area), table) && last_entry_below(table, p, required, before)) {
    return before.number;
  }
  for (int k = 1; k <= area_count; ++k) {
    const table_summary s = area_summary((area - k + area_count) % area_count, required);
    if (s.count != 0) return s.last;
  }
  return 0;
}

uint16_t next_number(uint16_t p, uint16_t required) {
  const int area = listed_area(p);
  if (area == no_area) return 0;
  index_table table;
  walked_entry after;
  if (area_present(area_table(area), table) && first_entry_from(table, p + 1u, required, after)) {
    return after.number;
  }
  const int cycle = required != 0 ? setting_area_count : area_count;
  const int from = std::min(area, cycle - 1);
  for (int k = 1; k <= cycle; ++k) {
    const table_summary s = area_summary((from + k) % cycle, required);
    if (s.count != 0) return s.first;
  }
  return 0;
}

constexpr segment param_segments[] = {
    {1999, 2000},   {2435, 2436},   {2999, 3000},   {3999, 4000},   {4799, 4800},   {8999, 9000},
    {9099, 9100},   {9899, 9900},   {9999, 12000},  {12199, 12200}, {14899, 14900}, {14999, 15000},
    {15999, 16000}, {16999, 19000}, {19351, 19500}, {19899, 19900}, {19999, 29000}, {29999, -1},
};
constexpr segment setting_segments[] = {
    {1999, 2000}, {2435, 3000}, {3999, 4000},  {4799, 4800},   {8999, 9000},
    {9099, 9100}, {9899, 9900}, {9999, 15000}, {15999, 16000}, {16999, -1},
};

bool param_table_of(uint16_t n, index_table& table) {
  core::param_area area;
  if (core::locate_param_area(n, area) != 0) return false;
  table = area.table;
  return true;
}

// The type word of the information record.
uint16_t type_word(uint16_t attribute) {
  uint16_t type = attribute & 0x0007;
  constexpr std::pair<uint16_t, uint16_t> bits[] = {{0x0020, 0x08}, {0x0100, 0x10},
                                                    {0x0200, 0x20}, {0x0400, 0x40},
                                                    {0x0080, 0x80}, {0x0010, 0x104}};
  for (const auto& [from, to] : bits) {
    if (attribute & from) type |= to;
  }
  return type;
}

int16_t read_info(int16_t start, int16_t count, void* info, bool setting) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (start < 0) return core::check_link_after(3);
  if (count <= 0) return core::check_link_after(2);
  const std::span<const segment> segments = setting ? std::span<const segment>(setting_segments)
                                                    : std::span<const segment>(param_segments);
  const uint16_t required = setting ? attr_setting : any_entry;
  uint16_t listed = 0, first = 0, last = 0;
  size_t segment = 0;
  walked_entry found;
  bool more = first_existing(segments, static_cast<uint32_t>(start), param_table_of, required,
                             found, 0, &segment);
  while (more) {
    put_info_entry(info, listed, found.number, type_word(found.attribute));
    if (listed == 0) first = found.number;
    last = found.number;
    if (++listed == count) break;
    more = next_existing(segments, found.number, segment, param_table_of, required, found);
  }
  if (listed == 0) return core::check_link_after(3);
  put_info_header(info, listed, previous_number(first, required), next_number(last, required));
  return core::check_link_after(0);
}

// The first number of table 34's first block, read without presence checks.
uint16_t lowest_number() {
  core::table_directory_entry entry{};
  if (core::get_table_entry(34, entry) != 0) return 0;
  return core::read_space_word(entry.space, entry.address + 10);
}

bool table502_present() {
  core::table_directory_entry entry{};
  return core::get_table_entry(502, entry) == 0 && entry.size != 0 && entry.address != 0;
}

// The count of the areas of `numbers` and of `tables`, each table counted once however many
// numbers map to it.
uint16_t count_areas(const std::vector<uint16_t>& numbers, const std::vector<uint16_t>& tables,
                     uint16_t required) {
  std::vector<uint16_t> counted;
  uint32_t total = 0;
  auto add = [&](uint16_t table_number, const index_table& table) {
    if (std::find(counted.begin(), counted.end(), table_number) != counted.end()) return;
    counted.push_back(table_number);
    total += summarize(table, required).count;
  };
  for (uint16_t n : numbers) {
    core::param_area area;
    if (core::locate_param_area(n, area) == 0) add(area.table_number, area.table);
  }
  for (uint16_t t : tables) {
    index_table table;
    if (directory_table(t, table)) add(t, table);
  }
  return static_cast<uint16_t>(std::min<uint32_t>(total, 0xffff));
}

// The last number of the first probed area that holds one, else of the area of 0.
uint16_t highest_number(const std::vector<uint16_t>& probes, uint16_t required) {
  for (uint16_t n : probes) {
    index_table table;
    if (!param_table_of(n, table)) continue;
    const table_summary s = summarize(table, required);
    if (s.count != 0) return s.last;
  }
  index_table table;
  return param_table_of(0, table) ? summarize(table, required).last : uint16_t{0};
}

int16_t read_num(void* record, bool setting) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const bool has502 = table502_present();
  const bool main_path = !on_loader_path();
  std::vector<uint16_t> probes;
  std::vector<uint16_t> numbers = {0, 2000, 3000, 4000};
  std::vector<uint16_t> tables;
  if (setting) {
    probes = {16000, 15000, 9900, 9100, 9000, 4800, 4000, 3000, 2000};
    if (main_path) numbers.push_back(4800);
    numbers.insert(numbers.end(), {9000, 9100, 9900, 15000, 16000});
  } else {
    probes = {29000, 19900, 19500, 19000, 16000, 15000, 14900, 12200,
              12000, 9900,  9100,  9000,  4800,  4000,  3000};
    if (has502) probes.push_back(2436);
    probes.push_back(2000);
    if (has502) numbers.push_back(2436);
    if (main_path) numbers.push_back(4800);
    numbers.insert(numbers.end(), {9000, 9100, 9900, 12000});
    const uint16_t entries = core::directory_entry_count();
    if (entries > 403 && area_present(403)) numbers.push_back(12200);
    if (entries > 401 && area_present(401)) numbers.push_back(14900);
    if (entries > 411 && area_present(411)) tables.push_back(411);
    numbers.insert(numbers.end(), {15000, 16000, 19000, 19500, 19900, 29000});
  }
  const uint16_t required = setting ? attr_setting : any_entry;
  put_number_record(record, lowest_number(), highest_number(probes, required),
                    count_areas(numbers, tables, required));
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_param_info KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
