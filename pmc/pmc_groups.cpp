// The PMC control groups and control data: pmc_rdcntlgrp, pmc_wrcntlgrp, pmc_rdcntldata and
// pmc_wrcntldata, and the operations behind them that the PMC parameter text uses too.
#include "pmc/pmc_groups.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/frame.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "pmc/pmc_frame.h"

namespace kelvo::pmc {
namespace {

// Fields of a group, in the table and in the caller's record alike.
namespace group_field {
constexpr uint32_t flags = 0;
constexpr uint32_t data_type = 1;
constexpr uint32_t size = 2;
constexpr uint32_t first = 4;
}  // namespace group_field

constexpr uint8_t largest_data_type = 2;

// Where the group table lies, and the groups it has room for.
struct group_table {
  uint16_t space;
  uint32_t address;
  uint16_t room;
  uint32_t group(uint16_t g) const { return address + 2 + control_group_bytes * (g - 1u); }
};

// false when entry 2 names no table (address 0).
bool locate_group_table(group_table& t) {
  const uint32_t entry = core::pmc_directory_entry_address(core::pmc_entry::control_groups);
  const uint16_t size = static_cast<uint16_t>(core::read_pmc_window_sized(2, entry));
  t.space = static_cast<uint16_t>(core::read_pmc_window_sized(2, entry + 2));
  t.address = core::read_pmc_window_long(entry + 4);
  t.room = size < 2 ? 0 : static_cast<uint16_t>((size - 2) / control_group_bytes);
  return t.address != 0;
}

// The bounded count of a located table: 0, or 1 for a count word that reads as negative.
int16_t group_count(const group_table& t, uint16_t& count) {
  const uint16_t word = core::bus_read_word(t.space, t.address);
  if (static_cast<int16_t>(word) < 0) return 1;
  count = std::min(word, t.room);
  return 0;
}

int16_t group_count_body(int16_t* count) {
  group_table t{};
  if (!locate_group_table(t)) return 1;
  uint16_t n = 0;
  if (const int16_t rc = group_count(t, n); rc != 0) return rc;
  *count = static_cast<int16_t>(n);
  return 0;
}

// The bytes a record of `groups` groups takes (at most 0x7fff groups: no 32-bit overflow).
int32_t record_room(int32_t groups) { return control_data_header + control_group_bytes * groups; }

int16_t read_groups_body(int16_t first, int16_t last, int32_t length, void* record) {
  group_table t{};
  if (!locate_group_table(t)) return 1;
  uint16_t n = 0;
  if (const int16_t rc = group_count(t, n); rc != 0) return rc;
  if (first <= 0 || first > n) return 3;
  const int32_t end = std::min<int32_t>(last, n);
  if (first > end) return 3;
  const int32_t groups = end - first + 1;
  if (length < record_room(groups)) return 2;
  auto* out = static_cast<uint8_t*>(record);
  const auto s = static_cast<int16_t>(first), e = static_cast<int16_t>(end);
  std::memcpy(out, &s, 2);
  std::memcpy(out + 4, &e, 2);
  for (int32_t g = first; g <= end; ++g) {
    const uint32_t at = t.group(static_cast<uint16_t>(g));
    uint8_t* slot = out + control_data_header + control_group_bytes * (g - first);
    slot[group_field::flags] = core::bus_read_byte(t.space, at + group_field::flags);
    slot[group_field::data_type] = core::bus_read_byte(t.space, at + group_field::data_type);
    const uint16_t size = core::bus_read_word(t.space, at + group_field::size);
    const uint16_t start = core::bus_read_word(t.space, at + group_field::first);
    std::memcpy(slot + group_field::size, &size, 2);
    std::memcpy(slot + group_field::first, &start, 2);
  }
  return 0;
}

int16_t write_count_body(int16_t count) {
  group_table t{};
  if (!locate_group_table(t)) return 1;
  const auto c = static_cast<uint16_t>(count);
  if (c > t.room) return 5;
  core::bus_write_word(t.space, t.address, c);
  return 0;
}

// The detail error number of a group, or 0 when it fits the D area.
uint16_t refusal_of(uint8_t data_type, uint16_t start, uint16_t size, int32_t last_d) {
  if (data_type > largest_data_type) return 2;
  if (int32_t{start} > last_d) return 4;
  if (int32_t{start} + size - 1 > last_d) return 3;
  return 0;
}

int16_t write_groups_body(int32_t length, const void* record) {
  clear_pmc_detail();
  group_table t{};
  if (!locate_group_table(t)) return 1;
  uint16_t n = 0;
  if (const int16_t rc = group_count(t, n); rc != 0) return rc;
  // The group numbers are in the record's header: a length without room for it is refused
  // before any byte past the length is read.
  if (length < control_data_header) return 2;
  const auto* in = static_cast<const uint8_t*>(record);
  int16_t first = 0, last = 0;
  std::memcpy(&first, in, 2);
  std::memcpy(&last, in + 4, 2);
  if (first <= 0 || first > n || last > n || last < first) return 3;
  if (length < record_room(last - first + 1)) return 2;
  const int32_t last_d = last_pmc_d_number();
  for (int32_t g = first; g <= last; ++g) {
    const uint8_t* slot = in + control_data_header + control_group_bytes * (g - first);
    uint16_t size = 0, start = 0;
    std::memcpy(&size, slot + group_field::size, 2);
    std::memcpy(&start, slot + group_field::first, 2);
    const uint8_t data_type = slot[group_field::data_type];
    if (const uint16_t number = refusal_of(data_type, start, size, last_d); number != 0) {
      set_pmc_detail(number, static_cast<uint16_t>(g));
      return 5;
    }
    const uint32_t at = t.group(static_cast<uint16_t>(g));
    core::bus_write_byte(t.space, at + group_field::flags, slot[group_field::flags]);
    core::bus_write_byte(t.space, at + group_field::data_type, data_type);
    core::bus_write_word(t.space, at + group_field::first, start);
    core::bus_write_word(t.space, at + group_field::size, size);
  }
  return 0;
}

// ----- the exports -----

int16_t read_group_count(uint16_t handle, int16_t* count) {
  return pmc_worker(handle, [&] { return read_pmc_group_count(count); });
}

int16_t write_group_count(uint16_t handle, int16_t count) {
  return pmc_worker(handle, [&] { return write_pmc_group_count(count); });
}

int16_t read_control_data(uint16_t handle, int16_t first, int16_t last, int16_t length,
                          kv_pmc_control_data* record) {
  return pmc_worker(handle, [&] { return read_pmc_control_data(first, last, length, record); });
}

int16_t write_control_data(uint16_t handle, int16_t length, const kv_pmc_control_data* record) {
  return pmc_worker(handle, [&] { return write_pmc_control_data(length, record); });
}

}  // namespace

int32_t last_pmc_d_number() {
  const core::connection* c = core::current_connection();
  const uint16_t areas = std::min(c->pmc_area_count, core::pmc_area_limit);
  for (uint16_t i = areas; i-- > 0;) {
    const core::pmc_area& a = c->pmc_areas[i];
    if (a.letter == 'D') return int32_t{a.first} + a.count - 1;
  }
  return -1;
}

int16_t read_pmc_group_count(int16_t* count) {
  return on_pmc_path([&] { return group_count_body(count); });
}

int16_t read_pmc_control_data(int16_t first, int16_t last, int32_t length, void* record) {
  return on_pmc_path([&] { return read_groups_body(first, last, length, record); });
}

int16_t write_pmc_group_count(int16_t count) {
  return on_pmc_path([&] { return write_count_body(count); });
}

int16_t write_pmc_control_data(int32_t length, const void* record) {
  return on_pmc_path([&] { return write_groups_body(length, record); });
}

}  // namespace kelvo::pmc

using namespace kelvo::pmc;

#define KELVO_EXPORTS_HERE_pmc_groups KELVO_PP_PROBE
#include "core/call_exports.h"
#include "pmc/calls.def"
