/* The byte layouts of the tool offset, work offset, work shift, B-axis offset and pitch error
 * records, as a C compiler lays them out from the public header. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_tool_offset) == 8, "kv_tool_offset");
_Static_assert(offsetof(kv_tool_offset, type) == 2, "kv_tool_offset.type");
_Static_assert(offsetof(kv_tool_offset, value) == 4, "kv_tool_offset.value");

_Static_assert(sizeof(kv_lathe_offset_set) == 20, "kv_lathe_offset_set");
_Static_assert(offsetof(kv_lathe_offset_set, reserved) == 2, "kv_lathe_offset_set.reserved");
_Static_assert(offsetof(kv_lathe_offset_set, values) == 4, "kv_lathe_offset_set.values");
_Static_assert(sizeof(kv_lathe_offset_set2) == 36, "kv_lathe_offset_set2");
_Static_assert(offsetof(kv_lathe_offset_set2, values) == 4, "kv_lathe_offset_set2.values");

_Static_assert(offsetof(kv_tool_offsets, type) == 2, "kv_tool_offsets.type");
_Static_assert(offsetof(kv_tool_offsets, last) == 4, "kv_tool_offsets.last");
_Static_assert(offsetof(kv_tool_offsets, reserved) == 6, "kv_tool_offsets.reserved");
_Static_assert(offsetof(kv_tool_offsets, data) == 8, "kv_tool_offsets.data");
_Static_assert(sizeof(kv_tool_offsets) == 8 + 36 * KV_TOOL_OFFSET_RANGE, "kv_tool_offsets");

_Static_assert(sizeof(kv_tool_offset_info) == 4, "kv_tool_offset_info");
_Static_assert(offsetof(kv_tool_offset_info, count) == 2, "kv_tool_offset_info.count");

_Static_assert(sizeof(kv_work_offset) == 4 + 4 * KV_MAX_AXES, "kv_work_offset");
_Static_assert(offsetof(kv_work_offset, axis) == 2, "kv_work_offset.axis");
_Static_assert(offsetof(kv_work_offset, values) == 4, "kv_work_offset.values");
_Static_assert(sizeof(kv_work_offsets) == 8 + 4 * KV_MAX_AXES * KV_WORK_OFFSET_RANGE,
               "kv_work_offsets");
_Static_assert(offsetof(kv_work_offsets, last) == 4, "kv_work_offsets.last");
_Static_assert(offsetof(kv_work_offsets, values) == 8, "kv_work_offsets.values");
_Static_assert(sizeof(kv_work_offset_info) == 2, "kv_work_offset_info");

_Static_assert(sizeof(kv_work_shift) == 4 + 4 * KV_MAX_AXES, "kv_work_shift");
_Static_assert(offsetof(kv_work_shift, axis) == 2, "kv_work_shift.axis");
_Static_assert(offsetof(kv_work_shift, values) == 4, "kv_work_shift.values");

_Static_assert(sizeof(kv_b_offsets) == 8 + 8 * KV_B_OFFSET_COUNT, "kv_b_offsets");
_Static_assert(offsetof(kv_b_offsets, last) == 4, "kv_b_offsets.last");
_Static_assert(offsetof(kv_b_offsets, values) == 8, "kv_b_offsets.values");
_Static_assert(sizeof(kv_b_offset_info) == 6, "kv_b_offset_info");
_Static_assert(offsetof(kv_b_offset_info, count) == 2, "kv_b_offset_info.count");
_Static_assert(offsetof(kv_b_offset_info, flags) == 4, "kv_b_offset_info.flags");

_Static_assert(sizeof(kv_pitch_error) == 6 + KV_PITCH_RANGE, "kv_pitch_error");
_Static_assert(offsetof(kv_pitch_error, reserved) == 2, "kv_pitch_error.reserved");
_Static_assert(offsetof(kv_pitch_error, last) == 4, "kv_pitch_error.last");
_Static_assert(offsetof(kv_pitch_error, values) == 6, "kv_pitch_error.values");
