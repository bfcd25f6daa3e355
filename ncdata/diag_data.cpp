// Diagnosis data: single and range reads through the diagnosis locator, and the information and
// number calls that walk the diagnosis index tables of the machine's variant.
#include "ncdata/diag_data.h"

#include <algorithm>
#include <span>
#include <vector>

#include "core/diagnosis_map.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "ncdata/index_walk.h"
#include "ncdata/parameters.h"

namespace kelvo::ncdata {
namespace {

using core::index_table;

int16_t read_single(int16_t number, int16_t axis, int16_t length, void* record) {
  if (length < 5) return 2;
  const int16_t result = core::read_diag(static_cast<uint16_t>(number), axis, record, length);
  if (result == 0) widen_record_axis(record);
  return result;
}

int16_t read_range(int16_t* first, int16_t axis, int16_t* last, int16_t* length, void* buffer) {
  const int16_t from = *first;
  const int16_t to = *last;
  const int32_t room = *length;
  int16_t first_read = -1, last_read = -1;
  int32_t left = room;
  auto* at = static_cast<uint8_t*>(buffer);
  auto result = [&]() -> int16_t {
    if (const int16_t link = core::check_link_entry(); link != 0) return link;
    if (room <= 4) return 2;
    if (from < 0 || from > to) return 3;
    const int16_t rc =
        core::read_diag_to_record_aligned(static_cast<uint16_t>(from), axis, at, left);
    if (rc != 0) return rc == 2 || rc == 3 ? rc : int16_t{4};
    first_read = last_read = from;
    for (int32_t n = from + 1; n <= to; ++n) {
      const int16_t code =
          core::read_diag_to_record_aligned(static_cast<uint16_t>(n), axis, at, left);
      if (code == 0) {
        last_read = static_cast<int16_t>(n);
      } else if (code != 3) {
        return code == 2 ? int16_t{2} : int16_t{4};
      }
    }
    return core::check_link_after(0);
  }();
  *first = first_read;
  *last = last_read;
  *length = static_cast<int16_t>(room > 4 ? room - left : 0);
  return result;
}

// ----- the walks of the two variants -----

struct variant {
  std::span<const segment> segments;
  std::span<const uint16_t> starts;  // segment starts: 0 and the next starts
  std::span<const uint16_t> probes;  // for the highest number, descending
  bool m_map;
};

constexpr segment m_segments[] = {
    {429, 430}, {444, 445}, {449, 450}, {457, 458}, {460, 500},  {509, 510}, {519, 520}, {529, 530},
    {539, 540}, {549, 550}, {559, 570}, {580, 620}, {669, 670},  {679, 680}, {689, 690}, {699, 700},
    {709, 710}, {729, 730}, {749, 900}, {989, 990}, {999, 1100}, {1349, -1},
};
constexpr segment t_segments[] = {
    {429, 430}, {444, 445}, {449, 450}, {457, 458},  {460, 470}, {499, 500}, {509, 510},
    {519, 550}, {559, 560}, {569, 570}, {580, 620},  {669, 670}, {679, 680}, {689, 690},
    {699, 700}, {709, 710}, {729, 730}, {749, 1100}, {1349, -1},
};
constexpr uint16_t m_starts[] = {0,   430, 445, 450, 458, 500, 510, 520, 530, 540, 550,
                                 570, 620, 670, 680, 690, 700, 710, 730, 900, 990, 1100};
constexpr uint16_t t_starts[] = {0,   430, 445, 450, 458, 470, 500, 510, 550, 560,
                                 570, 620, 670, 680, 690, 700, 710, 730, 1100};
constexpr uint16_t m_probes[] = {1100, 990, 900, 730, 710, 700, 690, 680, 670, 620, 570,
                                 550,  540, 530, 520, 510, 500, 458, 450, 445, 430};
constexpr uint16_t t_probes[] = {1100, 730, 710, 700, 690, 680, 670, 620, 570,
                                 560,  550, 510, 500, 470, 458, 450, 445, 430};

// The lathe variant for machine type " T", the machining-center variant for every other.
variant current_variant() {
  if (core::get_machine_type() == core::two_chars(" T"))
    return {t_segments, t_starts, t_probes, false};
  return {m_segments, m_starts, m_probes, true};
}

bool diag_table(const variant& v, uint16_t n, index_table& table,
                uint16_t* table_number = nullptr) {
  core::param_area area;
  const int16_t rc =
      v.m_map ? core::locate_diag_area_m(n, area) : core::locate_diag_area_t(n, area);
  if (rc != 0) return false;
  table = area.table;
  if (table_number != nullptr) *table_number = area.table_number;
  return true;
}

bool first_diag_from(const variant& v, uint32_t n, walked_entry& out, size_t* segment) {
  return first_existing(
      v.segments, n, [&](uint16_t number, index_table& t) { return diag_table(v, number, t); },
      any_entry, out, 0, segment);
}

bool next_diag_after(const variant& v, uint16_t d, size_t& segment, walked_entry& out) {
  return next_existing(
      v.segments, d, segment,
      [&](uint16_t number, index_table& t) { return diag_table(v, number, t); }, any_entry, out);
}

table_summary summary_at(const variant& v, uint16_t n) {
  index_table table;
  return diag_table(v, n, table) ? summarize(table, any_entry) : table_summary{};
}

uint16_t lowest_diag() {
  core::table_directory_entry entry{};
  if (core::get_table_entry(40, entry) != 0) return 0;
  return core::read_space_word(entry.space, entry.address + 10);
}

uint16_t highest_diag(const variant& v) {
  for (uint16_t n : v.probes) {
    const table_summary s = summary_at(v, n);
    if (s.count != 0) return s.last;
  }
  return summary_at(v, 0).last;
}

uint16_t next_diag(const variant& v, uint16_t d, size_t segment) {
  walked_entry after;
  return next_diag_after(v, d, segment, after) ? after.number : lowest_diag();
}

uint16_t previous_diag(const variant& v, uint16_t d) {
  if (d == lowest_diag()) return highest_diag(v);
  // The highest segment start not above d, and the area it maps to.
  size_t i = v.starts.size();
  while (i > 1 && v.starts[i - 1] > d) --i;
  const uint16_t start = v.starts[i - 1];
  index_table table;
  if (diag_table(v, start, table)) {
    walked_entry before;
    if (last_entry_below(table, d, any_entry, before)) return before.number;
  }
  // d opens its area: the last number of the area of the next lower start that has one.
  for (size_t k = i - 1; k > 0; --k) {
    const table_summary s = summary_at(v, v.starts[k - 1]);
    if (s.count != 0) return s.last;
  }
  return highest_diag(v);
}

int16_t read_info(int16_t start, int16_t count, void* info) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (start < 0) return core::check_link_after(3);
  if (count <= 0) return core::check_link_after(2);
  const variant v = current_variant();
  uint16_t listed = 0, first = 0, last = 0;
  size_t segment = 0;
  walked_entry found;
  bool more = first_diag_from(v, static_cast<uint32_t>(start), found, &segment);
  while (more) {
    put_info_entry(info, listed, found.number, found.attribute & 0x181f);
    if (listed == 0) first = found.number;
    last = found.number;
    if (++listed == count) break;
    more = next_diag_after(v, found.number, segment, found);
  }
  if (listed == 0) return core::check_link_after(3);
  put_info_header(info, listed, previous_diag(v, first), next_diag(v, last, segment));
  return core::check_link_after(0);
}

int16_t read_num(void* record) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const variant v = current_variant();
  // Each area counted once, however many segment starts map to it.
  std::vector<uint16_t> counted;
  uint32_t total = 0;
  for (uint16_t s : v.starts) {
    index_table table;
    uint16_t number = 0;
    if (!diag_table(v, s, table, &number)) continue;
    if (std::find(counted.begin(), counted.end(), number) != counted.end()) continue;
    counted.push_back(number);
    total += summarize(table, any_entry).count;
  }
  put_number_record(record, lowest_diag(), highest_diag(v),
                    static_cast<uint16_t>(std::min<uint32_t>(total, 0xffff)));
  return core::check_link_after(0);
}

}  // namespace

int16_t read_diag_record(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                         void* record) {
  const int16_t rc = core::check_handle(handle);
  return rc != 0 ? rc : read_single(number, axis, length, record);
}

}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_diag_data KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
