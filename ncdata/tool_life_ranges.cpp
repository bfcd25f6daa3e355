// Tool-life reads of group ranges: group information and in-use indexes for a range of
// groups, a walk over the groups that have tools, the groups of the CNC's exchange bitmap, one
// group with all its tools, and tool count, life and counter for a range.
#include <cstdint>

#include "core/directory.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "ncdata/tool_life_area.h"

namespace kelvo::ncdata {
namespace {

namespace tl = tool_life;
using tl::checked;

enum class range_kind : uint8_t { grpinfo, extra1, extra2, in_use };

// One item of a range read into `at`.
int16_t range_item(range_kind kind, int32_t g, uint8_t* at) {
  uint32_t v[4] = {};
  int16_t rc = 0;
  switch (kind) {
    case range_kind::grpinfo:
      if ((rc = tl::tool_count(g, v[0])) != 0 || (rc = tl::group_life(g, v[1])) != 0 ||
          (rc = tl::group_counter(g, v[2])) != 0 || (rc = tl::count_type(g, v[3])) != 0)
        return rc;
      for (int k = 0; k < 4; ++k) core::put_field<uint32_t>(at, 4 * k, v[k]);
      return 0;
    case range_kind::extra1:
      rc = tl::extra_value(3, g, v[0]);
      break;
    case range_kind::extra2:
      rc = tl::extra_value(2, g, v[0]);
      break;
    case range_kind::in_use:
      rc = tl::in_use_index(g, v[0]);
      break;
  }
  if (rc == 0) core::put_field<uint32_t>(at, 0, v[0]);
  return rc;
}

int16_t read_range(range_kind kind, int16_t first, int16_t last, int16_t length, void* record) {
  return checked([&]() -> int16_t {
    const bool extra = kind == range_kind::extra1 || kind == range_kind::extra2;
    if (extra && !tl::eight_digit()) return 6;
    int32_t end = last;
    const int32_t n = tl::group_range(first, end);
    if (n < 0) return 3;
    const int32_t size = kind == range_kind::grpinfo ? 16 : 4;
    if (tl::count_size(size, n, length - 8) < 0) return 2;
    if (extra && !tl::mill_layout()) return 1;
    auto* out = static_cast<uint8_t*>(record);
    for (int32_t g = first; g <= end; ++g) {
      if (const int16_t rc = range_item(kind, g, out + 8 + size * (g - first)); rc != 0) return rc;
    }
    core::put_field<int16_t>(out, 0, first);
    core::put_field<int16_t>(out, 4, static_cast<int16_t>(end));
    return 0;
  });
}

// The checks of the range-read exports before their worker.
int16_t range_call(range_kind kind, int16_t first, int16_t last, int16_t length, void* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length - 8 <= 0) return 2;
  return read_range(kind, first, last, length, record);
}

int16_t read_tool_range(int16_t first, int16_t last, int16_t length, void* record) {
  auto* out = static_cast<uint8_t*>(record);
  return checked([&]() -> int16_t {
    int32_t end = last;
    const int32_t n = tl::group_range(first, end);
    if (n < 0) return 3;
    const uint32_t room = static_cast<uint16_t>(length - 8);
    if (room < 12 || room < 12u * static_cast<uint32_t>(n)) return 2;
    int32_t read = 0;
    int16_t result = 0;
    for (int32_t g = first; g <= end; ++g) {
      uint32_t v[3] = {};
      if (tl::tool_count(g, v[0]) != 0 || tl::group_life(g, v[1]) != 0 ||
          tl::group_counter(g, v[2]) != 0) {
        result = 3;
        break;
      }
      uint8_t* at = out + 8 + 12 * (g - first);
      for (int k = 0; k < 3; ++k) core::put_field<uint32_t>(at, 4 * k, v[k]);
      read = g;
    }
    if (read != 0) {
      core::put_field<int16_t>(out, 0, first);
      core::put_field<int16_t>(out, 4, static_cast<int16_t>(read));
    }
    return result;
  });
}

int16_t read_tool_group(int16_t group, int16_t length, void* record) {
  auto* out = static_cast<uint8_t*>(record);
  return checked([&]() -> int16_t {
    if (!tl::group_ok(group)) return 3;
    uint32_t n = 0, life = 0, count = 0;
    if (const int16_t rc = tl::tool_count(group, n); rc != 0) return rc;
    const auto room = static_cast<int16_t>(length - 8);
    const auto needed = static_cast<int16_t>(20 * n + 12);
    if (room < needed) return 2;
    if (const int16_t rc = tl::group_life(group, life); rc != 0) return rc;
    if (const int16_t rc = tl::group_counter(group, count); rc != 0) return rc;
    core::put_field<uint32_t>(out, 8, n);
    core::put_field<uint32_t>(out, 12, life);
    core::put_field<uint32_t>(out, 16, count);
    for (uint32_t i = 1; i <= n; ++i) {
      uint8_t* at = out + 20 + 20 * (i - 1);
      core::put_field<uint32_t>(at, 0, i);
      const tl::field fields[] = {tl::field::number, tl::field::length, tl::field::radius,
                                  tl::field::status};
      for (int k = 0; k < 4; ++k) {
        uint32_t v = 0;
        if (const int16_t rc = tl::tool_item_at(group, static_cast<int32_t>(i), fields[k], v);
            rc != 0)
          return rc;
        core::put_field<uint32_t>(at, 4 + 4 * k, v);
      }
    }
    core::put_field<int16_t>(out, 0, group);
    return 0;
  });
}

// The maximum number of groups as cnc_rdmaxgrp reads it: the entry checks' code, or 0.
int16_t read_max_groups(uint16_t& groups) {
  if (const int16_t rc = tl::entry_checks(); rc != 0) return rc;
  groups = tl::max_groups();
  return 0;
}

int16_t walk_groups(int16_t start, int16_t direction, int16_t count, int16_t* read,
                    kv_tlife_grpinfo4* records) {
  if (direction != 0 && direction != 1) return 4;
  if (count < 1) return 2;
  uint16_t groups = 0;
  if (const int16_t rc = read_max_groups(groups); rc != 0) return rc;
  if (start < 1 || start > groups) return 3;
  const int32_t step = direction == 0 ? 1 : -1;
  const bool extended = tl::mill_eight_digit();
  int16_t filled = 0;
  for (int32_t g = start; g >= 1 && g <= groups && filled < count; g += step) {
    kv_tlife_grpinfo4 r = records[filled];
    uint32_t v = 0;
    if (const int16_t rc = tl::tool_count(g, v); rc != 0) return core::check_link_after(rc);
    if (v == 0) continue;
    r.group = static_cast<int16_t>(g);
    r.tools = static_cast<int32_t>(v);
    tl::group_life(g, v);
    r.life = static_cast<int32_t>(v);
    tl::group_counter(g, v);
    r.count = static_cast<int32_t>(v);
    tl::count_type(g, v);
    r.type = static_cast<int32_t>(v);
    r.extra1 = r.extra2 = 0;
    if (extended) {
      if (tl::extra_value(3, g, v) == 0) r.extra1 = static_cast<int32_t>(v);
      if (tl::extra_value(2, g, v) == 0) r.extra2 = static_cast<int32_t>(v);
    }
    records[filled++] = r;
  }
  *read = filled;
  return core::check_link_after(0);
}

int16_t read_exchange_groups(int16_t* count, kv_tlife_exchange* records) {
  uint16_t groups = 0;
  if (const int16_t rc = read_max_groups(groups); rc != 0) return rc;
  const int16_t wanted = *count;
  if (wanted < 1) return 2;
  core::table_directory_entry e{};
  if (core::get_table_entry(tl::exchange_table, e) != 0) return 1;
  if (e.size == 0 || e.address == 0) return -6;
  // The extended values exist only in the machining-centre layout with 8-digit tool numbers.
  const bool extended = tl::mill_eight_digit();
  int16_t filled = 0;
  uint8_t bits = 0;
  for (uint32_t g = 1; g <= groups && filled < wanted; ++g) {
    if ((g - 1) % 8 == 0) bits = core::read_space_byte(e.space, e.address + (g - 1) / 8);
    if ((bits >> ((g - 1) % 8) & 1) == 0) continue;
    uint32_t extra = 0;
    if (extended) {
      if (const int16_t rc = tl::extra_value(3, static_cast<int32_t>(g), extra); rc != 0)
        return core::check_link_after(rc);
    }
    records[filled].group = static_cast<int32_t>(g);
    records[filled].extra = static_cast<int32_t>(extra);
    ++filled;
  }
  *count = filled;
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;
using kelvo::ncdata::range_kind;

static int16_t export_cnc_rdtoolrng(const char* call, uint16_t handle, int16_t first, int16_t last,
                                    int16_t length, void* record) {
  return frame(
      call, handle,
      [&]() -> int16_t {
        if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
        // The -1 head fields, each only where it lies within the caller's length.
        auto* out = static_cast<uint8_t*>(record);
        if (length >= 2) kelvo::core::put_field<int16_t>(out, 0, -1);
        if (length >= 6) kelvo::core::put_field<int16_t>(out, 4, -1);
        if (length < 20) return 2;
        return kelvo::ncdata::read_tool_range(first, last, length, record);
      },
      first, last, length, record);
}

static int16_t export_cnc_rdtoolgrp(const char* call, uint16_t handle, int16_t group,
                                    int16_t length, void* record) {
  return frame(
      call, handle,
      [&]() -> int16_t {
        if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
        if (length < 40) return 2;
        return kelvo::ncdata::read_tool_group(group, length, record);
      },
      group, length, record);
}

static int16_t cnc_rdgrpinfo4_worker([[maybe_unused]] uint16_t handle, int16_t start,
                                     int16_t direction, int16_t count, int16_t* read,
                                     kv_tlife_grpinfo4* records) {
  if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
  return kelvo::ncdata::walk_groups(start, direction, count, read, records);
}

static int16_t cnc_rdexchgtgrp_worker([[maybe_unused]] uint16_t handle, int16_t* count,
                                      kv_tlife_exchange* records) {
  if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
  return kelvo::ncdata::read_exchange_groups(count, records);
}

#define KELVO_EXPORTS_HERE_tool_life_ranges KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
