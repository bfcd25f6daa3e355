// Tool-life reads of one group or one tool: the area's sizes, the groups in use, a group's tool
// count, life and counter, the group of a tool, and per-tool data by tool number or by index.
#include <cstdint>

#include "core/frame.h"
#include "kelvo32.h"
#include "ncdata/tool_life_area.h"

namespace kelvo::ncdata {
namespace {

namespace tl = tool_life;
using tool_life::checked;

int16_t read_size(uint16_t (*reader)(), kv_tlife_size* record) {
  return checked([&] {
    record->data = reader();
    return int16_t{0};
  });
}

// One group value.
int16_t read_group_value(int16_t (*reader)(int32_t, uint32_t&), int16_t group,
                         kv_tlife_value* record) {
  return checked([&]() -> int16_t {
    uint32_t v = 0;
    // A bad group answers 3; a missing group table 6.
    if (const int16_t rc = reader(group, v); rc != 0) return rc == 6 ? rc : int16_t{3};
    record->data = static_cast<int32_t>(v);
    record->group = group;
    return 0;
  });
}

// The group of tool `number` into the record's `Group` field, with `tool` as the caller gave it.
template <auto Group, class Record, class Tool>
int16_t read_group_of_tool(int64_t number, Tool tool, Record* record) {
  return checked([&]() -> int16_t {
    uint32_t v = 0;
    if (tl::group_of_tool(number, v) != 0) return 4;
    record->*Group = static_cast<int32_t>(v);
    record->tool = tool;
    return 0;
  });
}

// One field of a tool by tool number (by_index false) or by index.
int16_t read_tool_field(int16_t group, int16_t tool, bool by_index, tl::field f,
                        kv_tlife_value* record) {
  return checked([&]() -> int16_t {
    uint32_t v = 0;
    const int16_t rc = by_index ? tl::tool_item_at(group, tool, f, v)
                                : tl::tool_item(group, static_cast<uint16_t>(tool), f, v);
    if (rc != 0) return rc;
    record->data = static_cast<int32_t>(v);
    record->group = group;
    record->tool = tool;
    return 0;
  });
}

// The four values of a tool by tool number; the caller stores its arguments.
struct tool_values {
  int32_t number, length, radius, status;
};

int16_t read_tool_by_number(int16_t group, int64_t tool, tool_values& out) {
  uint32_t v = 0;
  if (const int16_t rc = tl::tool_item(group, tool, tl::field::length, v); rc != 0) return rc;
  out.length = static_cast<int32_t>(v);
  tl::tool_item(group, tool, tl::field::radius, v);
  out.radius = static_cast<int32_t>(v);
  tl::tool_item(group, tool, tl::field::status, v);
  out.status = static_cast<int32_t>(v);
  if (tool != 0) {
    out.number = static_cast<int32_t>(tool);
  } else {
    uint32_t count = 0;
    tl::tool_count(group, count);
    v = 0;
    if (count != 0) tl::tool_item_at(group, 0, tl::field::number, v);
    out.number = static_cast<int32_t>(v);
  }
  return 0;
}

// The four values of a tool by tool number and its group into the record.
template <class Record>
int16_t read_tool_record(int16_t group, int64_t tool, Record* record) {
  return checked([&]() -> int16_t {
    tool_values v{};
    if (const int16_t rc = read_tool_by_number(group, tool, v); rc != 0) return rc;
    record->number = v.number;
    record->length = v.length;
    record->radius = v.radius;
    record->status = v.status;
    record->group = group;
    return 0;
  });
}

int16_t read_tool_by_index(int16_t group, int16_t index, kv_tlife_tool* record) {
  uint32_t v = 0;
  if (const int16_t rc = tl::tool_item_at(group, index, tl::field::length, v); rc != 0) return rc;
  record->length = static_cast<int32_t>(v);
  tl::tool_item_at(group, index, tl::field::radius, v);
  record->radius = static_cast<int32_t>(v);
  tl::tool_item_at(group, index, tl::field::status, v);
  record->status = static_cast<int32_t>(v);
  tl::tool_item_at(group, index, tl::field::number, v);
  record->number = static_cast<int32_t>(v);
  record->group = group;
  record->tool = index;
  return 0;
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;
namespace tl = kelvo::ncdata::tool_life;
using tl::checked;
using tl::gated;

#define KELVO_EXPORTS_HERE_tool_life_reads KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
