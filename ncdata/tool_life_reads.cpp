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

extern "C" KV_API int16_t KV_CALL cnc_rdmaxgrp(uint16_t handle, kv_tlife_size* record) {
  return frame(
      "cnc_rdmaxgrp", handle,
      [&] {
        return gated(false, [&] { return kelvo::ncdata::read_size(tl::max_groups, record); });
      },
      record);
}

extern "C" KV_API int16_t KV_CALL cnc_rdmaxtool(uint16_t handle, kv_tlife_size* record) {
  return frame(
      "cnc_rdmaxtool", handle,
      [&] {
        return gated(false, [&] {
          return kelvo::ncdata::read_size([]() -> uint16_t { return tl::max_tools(); }, record);
        });
      },
      record);
}

extern "C" KV_API int16_t KV_CALL cnc_rdngrp(uint16_t handle, kv_tlife_ngrp* record) {
  return frame(
      "cnc_rdngrp", handle,
      [&] {
        return gated(false, [&] {
          return checked([&] {
            record->data = static_cast<int32_t>(tl::active_groups());
            return int16_t{0};
          });
        });
      },
      record);
}

#define KELVO_GROUP_VALUE_CALL(name, reader)                                                       \
  extern "C" KV_API int16_t KV_CALL name(uint16_t handle, int16_t group, kv_tlife_value* record) { \
    return frame(                                                                                  \
        #name, handle,                                                                             \
        [&] {                                                                                      \
          return gated(false,                                                                      \
                       [&] { return kelvo::ncdata::read_group_value(reader, group, record); });    \
        },                                                                                         \
        group, record);                                                                            \
  }

KELVO_GROUP_VALUE_CALL(cnc_rdntool, tl::tool_count)
KELVO_GROUP_VALUE_CALL(cnc_rdlife, tl::group_life)
KELVO_GROUP_VALUE_CALL(cnc_rdcount, tl::group_counter)

extern "C" KV_API int16_t KV_CALL cnc_rdgrpid(uint16_t handle, int16_t tool,
                                              kv_tlife_value* record) {
  return frame(
      "cnc_rdgrpid", handle,
      [&] {
        return gated(true, [&] {
          return kelvo::ncdata::read_group_of_tool<&kv_tlife_value::data>(
              static_cast<uint16_t>(tool), tool, record);
        });
      },
      tool, record);
}

extern "C" KV_API int16_t KV_CALL cnc_rdgrpid2(uint16_t handle, int32_t tool,
                                               kv_tlife_grpid2* record) {
  return frame(
      "cnc_rdgrpid2", handle,
      [&] {
        return gated(false, [&] {
          return kelvo::ncdata::read_group_of_tool<&kv_tlife_grpid2::group>(tool, tool, record);
        });
      },
      tool, record);
}

extern "C" KV_API int16_t KV_CALL cnc_rdusegrpid(uint16_t handle, kv_tlife_usegrp* record) {
  return frame(
      "cnc_rdusegrpid", handle,
      [&] {
        return gated(false, [&] {
          return checked([&] {
            record->next_group = tl::table_word(tl::group101_table);
            record->current_group = tl::current_group();
            record->selected_group = tl::table_word(tl::group102_table);
            return int16_t{0};
          });
        });
      },
      record);
}

#define KELVO_TOOL_FIELD_CALL(name, by_index, field_name, short_number)                         \
  extern "C" KV_API int16_t KV_CALL name(uint16_t handle, int16_t group, int16_t tool,          \
                                         kv_tlife_value* record) {                              \
    return frame(                                                                               \
        #name, handle,                                                                          \
        [&] {                                                                                   \
          return gated(short_number, [&] {                                                      \
            return kelvo::ncdata::read_tool_field(group, tool, by_index, tl::field::field_name, \
                                                  record);                                      \
          });                                                                                   \
        },                                                                                      \
        group, tool, record);                                                                   \
  }

KELVO_TOOL_FIELD_CALL(cnc_rd1length, false, length, true)
KELVO_TOOL_FIELD_CALL(cnc_rd1radius, false, radius, true)
KELVO_TOOL_FIELD_CALL(cnc_t1info, false, status, true)
KELVO_TOOL_FIELD_CALL(cnc_rd2length, true, length, false)
KELVO_TOOL_FIELD_CALL(cnc_rd2radius, true, radius, false)
KELVO_TOOL_FIELD_CALL(cnc_t2info, true, status, false)
KELVO_TOOL_FIELD_CALL(cnc_toolnum, true, number, false)

extern "C" KV_API int16_t KV_CALL cnc_rd1tlifedata(uint16_t handle, int16_t group, int16_t tool,
                                                   kv_tlife_tool* record) {
  return frame(
      "cnc_rd1tlifedata", handle,
      [&] {
        return gated(true, [&] {
          return kelvo::ncdata::read_tool_record(group, static_cast<uint16_t>(tool), record);
        });
      },
      group, tool, record);
}

extern "C" KV_API int16_t KV_CALL cnc_rd1tlifedat2(uint16_t handle, int16_t group, int32_t tool,
                                                   kv_tlife_tool2* record) {
  return frame(
      "cnc_rd1tlifedat2", handle,
      [&] {
        return gated(false, [&] { return kelvo::ncdata::read_tool_record(group, tool, record); });
      },
      group, tool, record);
}

extern "C" KV_API int16_t KV_CALL cnc_rd2tlifedata(uint16_t handle, int16_t group, int16_t index,
                                                   kv_tlife_tool* record) {
  return frame(
      "cnc_rd2tlifedata", handle,
      [&] {
        return gated(false, [&] {
          return checked([&] { return kelvo::ncdata::read_tool_by_index(group, index, record); });
        });
      },
      group, index, record);
}
