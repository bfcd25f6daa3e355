// Work zero offsets (tables 4 and 5, request 64), the two work coordinate shift sets of lathes
// (tables 236 and 237, requests 632 and 633), the work coordinate preset (request 615) and the
// number of work coordinate systems (table 427).
#include <algorithm>
#include <vector>

#include "core/bus.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "ncdata/offset_common.h"

namespace kelvo::ncdata {
namespace {

// Reads copy 32-bit values straight from the CNC's tables over the bus, while writes are handed to
// the CNC as requests. A work offset call takes the axis counts, has check_request fill a
// checked_range, and then reads or sends from that range. The range carries the directory entries
// found by the check, so addresses may be computed only after it returned 0. The work shift sets
// hold one array of axes without offset numbers and share a check of their own. Single calls store
// the record's number or axis only once the closing link check has returned 0.
constexpr uint16_t work_offset_request = 64;
constexpr uint16_t work_shift_requests[2] = {632, 633};
constexpr uint16_t work_shift_tables[2] = {236, 237};
constexpr uint16_t preset_request = 615;
constexpr uint16_t low_table_numbers = 7;  // numbers 0 to 6 in table 4, from 7 on in table 5

// max is the stride of the tables and of all-axes arrays; used limits what is copied. With 5
// controlled axes and max 8, each number takes 32 bytes, of which the first 20 hold values.
struct axes_shape {
  uint16_t controlled;
  uint16_t max;
  uint16_t used;  // slots of an all-axes array that hold values
};
axes_shape current_axes() {
  const uint16_t controlled = core::get_controlled_axes();
  const uint16_t max = core::get_max_axes();
  return {controlled, max, std::min(controlled, max)};
}

// An axis the tables hold a slot for: -1 needs at least one slot, a single axis one of the
// controlled axes within the slots (a damaged CNC may claim fewer slots than axes).
bool axis_ok(int16_t axis, const axes_shape& a) {
  if (axis == -1) return a.max != 0;
  return axis >= 1 && static_cast<uint16_t>(axis) <= a.used;
}

// The data length of a single record with `axis` (length - 4): with -1 it must cover the
// controlled axes and then counts as the whole array. -1 when it is too short.
int32_t single_data_length(int16_t length, int16_t axis, const axes_shape& a) {
  const int32_t data = length - 4;
  if (axis != -1) return data;
  // With 5 controlled axes and max 8, an all-axes record of length 24 has 20 data bytes. That
  // passes and is reported as 32, so the whole-array size test in check_request accepts it. The
  // copies stay within the caller's 20 bytes because they stop at the used slots.
  if (data < 4 * int32_t{a.controlled}) return -1;
  return 4 * int32_t{a.max};
}

// Filled by check_request. high is looked up only when last reaches number 7 and otherwise stays
// zeroed.
struct checked_range {
  uint16_t first;
  uint16_t last;  // clipped
  uint32_t count;
  uint32_t slots;  // caller slots per number
  core::table_directory_entry low, high;
};

// Tables, numbers, axis and data length: 0, 6, -7, 3, 4 or 2.
int16_t check_request(int16_t first, int16_t axis, int16_t last, int32_t data_length,
                      const axes_shape& a, checked_range& r) {
  // Table 4 is looked up before the arguments are judged, so its error code takes precedence over
  // a bad number or axis.
  if (const int16_t rc = offset_table(4, r.low); rc != 0) return rc;
  const uint16_t sets = core::read_config_word(0x0a);
  // A count of 0 sets refuses every number here, which also keeps sets - 1 below from wrapping.
  if (first < 0 || first > last || static_cast<uint16_t>(first) >= sets) return 3;
  r.first = static_cast<uint16_t>(first);
  r.last = std::min<uint16_t>(static_cast<uint16_t>(last), static_cast<uint16_t>(sets - 1));
  r.count = uint32_t{r.last} - r.first + 1;
  if (!axis_ok(axis, a)) return 4;
  r.slots = axis == -1 ? a.max : 1;
  // The size is measured after clipping: numbers 0 to 99 on a CNC with 7 sets need room for 7
  // numbers only. The product is taken in 64 bits so that it cannot overflow.
  if (data_length < 4 || int64_t{data_length} < int64_t{r.count} * r.slots * 4) return 2;
  if (r.last >= low_table_numbers) {
    if (const int16_t rc = offset_table(5, r.high); rc != 0) return rc;
  }
  return 0;
}

// The CNC address of the value of number n, axis (1 for -1), and its space.
struct place {
  uint16_t space;
  uint32_t address;
};
// With max 8, number 9 and axis 3 fall in the second table at index 2 and slot 2, so the value
// lies (2 * 8 + 2) * 4 = 72 bytes past that table's address.
place value_place(const checked_range& r, uint16_t n, int16_t axis, const axes_shape& a) {
  const bool high = n >= low_table_numbers;
  const core::table_directory_entry& e = high ? r.high : r.low;
  const uint32_t index = high ? n - low_table_numbers : n;
  const uint32_t a0 = axis == -1 ? 0 : static_cast<uint32_t>(axis - 1);
  return {e.space, e.address + (index * a.max + a0) * 4};
}

// For all axes the output advances by max slots a number but only the used ones are filled; the
// rest of the caller's array keeps its contents.
void read_numbers(const checked_range& r, int16_t axis, const axes_shape& a, uint8_t* data) {
  for (uint32_t k = 0; k < r.count; ++k) {
    const auto n = static_cast<uint16_t>(r.first + k);
    const place at = value_place(r, n, axis, a);
    uint8_t* to = data + k * r.slots * 4;
    if (axis == -1) {
      core::bus_read_longs(at.space, at.address, to, a.used);
    } else {
      core::put_field(to, 0, core::bus_read_long(at.space, at.address));
    }
  }
}

int16_t read_single(int16_t number, int16_t axis, int16_t length, void* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  // Four bytes of number and axis plus one 32-bit value are the least a record can hold.
  if (length < 8) return 2;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const axes_shape a = current_axes();
  const int32_t data_length = single_data_length(length, axis, a);
  if (data_length < 0) return core::check_link_exit(2);
  checked_range r{};
  int16_t rc = check_request(number, axis, number, data_length, a, r);
  if (rc == 0) read_numbers(r, axis, a, static_cast<uint8_t*>(record) + 4);
  rc = core::check_link_exit(rc);
  if (rc == 0) {
    core::put_field(record, 0, number);
    core::put_field(record, 2, axis);
  }
  return rc;
}

int16_t read_range(int16_t first, int16_t axis, int16_t last, int16_t length, void* record) {
  return read_range_record(axis, length, 12, record,
                           [&](int32_t data_length, uint8_t* values, range_numbers& numbers) {
                             const axes_shape a = current_axes();
                             checked_range r{};
                             int16_t rc = check_request(first, axis, last, data_length, a, r);
                             if (rc == 0) read_numbers(r, axis, a, values);
                             // Hands back the clipped numbers, so a request past the last set
                             // reports the last number really read.
                             numbers = {r.first, r.last};
                             return rc;
                           });
}

// Request 64 for the checked numbers, the values from `values` (r.slots a number).
int16_t send_numbers(const checked_range& r, int16_t axis, const axes_shape& a,
                     const uint8_t* values) {
  const uint32_t wire_slots = axis == -1 ? a.max : 1;
  // The division rounds down so that a number's axes are never split between two requests.
  // wire_slots cannot be 0, since axis_ok refuses -1 when max is 0.
  const uint32_t per_request = items_per_request(16, 4) / wire_slots;
  if (per_request == 0) return 2;  // not one number fits a slot: nothing is sent
  return with_request_lock([&] {
    std::vector<uint8_t> data;
    return core::run_requests(
        work_offset_request, r.first, r.last,
        [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          const auto n = static_cast<uint16_t>(item);
          uint32_t k = std::min<uint32_t>(per_request, uint32_t{r.last} - n + 1);
          // A request carries a single address, so its numbers must all lie in one table. Numbers
          // 5 to 9 go out as 5 to 6 and then 7 to 9, even when all five would fit in one slot.
          if (n < low_table_numbers) k = std::min<uint32_t>(k, low_table_numbers - n);
          // All-axes items travel at full max width; slots beyond the used ones are sent as 0
          // instead of whatever the caller's record holds there.
          data.assign(k * wire_slots * 4, 0);
          const uint32_t given = axis == -1 ? a.used : 1;
          for (uint32_t j = 0; j < k; ++j)
            std::copy_n(values + (n - r.first + j) * r.slots * 4, given * 4,
                        data.begin() + j * wire_slots * 4);
          const place at = value_place(r, n, axis, a);
          fill_addressed_request(slot, code, n, static_cast<uint16_t>(axis),
                                 static_cast<uint16_t>(n + k - 1), data.data(),
                                 static_cast<uint32_t>(data.size()), at.address);
          // Moves on to the first number not yet packed, which is where the next block starts.
          item = static_cast<int32_t>(n + k);
          return 0;
        });
  });
}

int16_t write_single(int16_t length, const void* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < 8) return 2;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  // The record is read only after the length check has shown that it holds these fields.
  const auto number = core::get_field<int16_t>(record, 0);
  const auto axis = core::get_field<int16_t>(record, 2);
  const axes_shape a = current_axes();
  const int32_t data_length = single_data_length(length, axis, a);
  if (data_length < 0) return core::check_link_exit(2);
  checked_range r{};
  int16_t rc = check_request(number, axis, number, data_length, a, r);
  if (rc == 0) rc = send_numbers(r, axis, a, static_cast<const uint8_t*>(record) + 4);
  return core::check_link_exit(rc);
}

int16_t write_range(int16_t length, const void* record) {
  return write_range_record(
      length, 12, record,
      [](int16_t first, int16_t axis, int16_t last, int32_t data_length, const uint8_t* values) {
        const axes_shape a = current_axes();
        checked_range r{};
        int16_t rc = check_request(first, axis, last, data_length, a, r);
        if (rc == 0) rc = send_numbers(r, axis, a, values);
        return rc;
      });
}

int16_t read_info(kv_work_offset_info* info) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::table_directory_entry e{};
  int16_t rc = offset_table(4, e);
  // The count is read only when table 4 is present; a failed lookup leaves the caller's info
  // unchanged.
  const uint16_t sets = rc == 0 ? core::read_config_word(0x0a) : 0;
  rc = core::check_link_exit(rc);
  if (rc == 0) info->count = sets;
  return rc;
}

// ----- work shift -----

// The checks both sets share: 0 with the table and the data length, or the code.
int16_t check_work_shift(int set, int16_t length, int16_t axis, const axes_shape& a,
                         core::table_directory_entry& e, int32_t& data_length) {
  if (length < 8) return 2;
  data_length = single_data_length(length, axis, a);
  if (data_length < 0) return 2;
  if (!lathe_machine_type()) return 1;
  if (core::get_table_entry(work_shift_tables[set], e) != 0) return -7;
  if (e.size == 0) return 9;
  if (e.address == 0) return 6;
  uint8_t bits = 0;
  // An unreadable parameter 1201 counts as bit 6 clear, so only a bit that was read as set refuses
  // the call.
  if (core::read_param_byte_axis(1201, 0, bits) == 0 && (bits & 0x40) != 0) return 9;
  return 0;
}

int16_t read_work_shift(int set, int16_t axis, int16_t length, void* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const axes_shape a = current_axes();
  core::table_directory_entry e{};
  int32_t data_length = 0;
  int16_t rc = check_work_shift(set, length, axis, a, e, data_length);
  if (rc == 0 && !axis_ok(axis, a)) rc = 4;
  if (rc == 0 && (data_length < 4 || data_length < (axis == -1 ? 4 * int32_t{a.max} : 4))) rc = 2;
  if (rc == 0) {
    auto* to = static_cast<uint8_t*>(record) + 4;
    if (axis == -1) {
      core::bus_read_longs(e.space, e.address, to, a.used);
    } else {
      // Axis numbers start at 1, so axis 3 lies 8 bytes into the table. The axis_ok check above
      // keeps the subtraction from going below zero.
      core::put_field(to, 0, core::bus_read_long(e.space, e.address + 4u * (axis - 1)));
    }
  }
  rc = core::check_link_exit(rc);
  // Only the axis is stored; the first two bytes of the record are left as the caller had them.
  if (rc == 0) core::put_field(record, 2, axis);
  return rc;
}

int16_t write_work_shift(int set, int16_t length, const void* record) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const axes_shape a = current_axes();
  // A record under 4 bytes does not reach the axis field, so 0 stands in until check_work_shift
  // returns 2 for the length.
  const auto axis = length >= 4 ? core::get_field<int16_t>(record, 2) : int16_t{0};
  core::table_directory_entry e{};
  int32_t data_length = 0;
  int16_t rc = check_work_shift(set, length, axis, a, e, data_length);
  if (rc == 0) {
    rc = core::send_axis_values(work_shift_requests[set], axis, data_length,
                                static_cast<const uint8_t*>(record) + 4, true);
  }
  return core::check_link_exit(rc);
}

int16_t preset_work_coord(int16_t length, const void* record) {
  const int32_t data_length = length - 4;
  // Rejecting lengths of 4 or less first also ensures that the axis field lies inside the record.
  if (data_length <= 0) return 2;
  return core::send_axis_values(preset_request, core::get_field<int16_t>(record, 2), data_length,
                                static_cast<const uint8_t*>(record) + 4, true);
}

int16_t read_coord_count(uint16_t handle, uint16_t* count) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e{};
  const int16_t rc = offset_table(427, e);
  if (rc != 0) return core::check_link_after(rc);
  const uint16_t value = core::read_space_word(e.space, e.address);
  const int16_t result = core::check_link_after(0);
  // The word read counts only if the link check after it returns 0; otherwise *count stays
  // untouched.
  if (result == 0) *count = value;
  return result;
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_work_offsets KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
