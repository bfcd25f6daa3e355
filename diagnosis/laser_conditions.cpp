// Laser processing-condition tables: edge, piercing, processing and slope conditions, rows of a
// fixed layout in CNC tables 276, 275, 274 and 277. Reads copy the rows field by field into the
// caller's records; writes pack as many rows as a request slot holds into requests 146, 144, 142
// and 148.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "diagnosis/laser_model.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

using core::table_directory_entry;

constexpr uint8_t zero_on_read = 0xff;

// `count` values of `width` bytes at these offsets in the caller's record, the CNC's row
// (zero_on_read: none, the value reads as 0) and the request entry.
struct field_run {
  uint8_t width;
  uint8_t count;
  uint8_t record;
  uint8_t row;
  uint8_t wire;
};

struct condition_table {
  uint16_t table;
  int16_t first;  // condition numbers first..last
  int16_t last;
  int16_t base;  // entry index = number - base; also what turns a detail index into a number
  uint16_t row_size;
  uint16_t record_size;
  uint16_t entry_size;  // bytes of one row in a request
  uint16_t request;
  uint8_t mask_width;
  uint32_t mask;
  const field_run* runs;
  size_t run_count;
};

constexpr field_run edge_runs[] = {
    {2, 4, 0x02, 0x00, 0x02}, {4, 1, 0x0c, 0x08, 0x0a}, {2, 2, 0x10, 0x0c, 0x0e},
    {4, 1, 0x14, 0x10, 0x12}, {2, 6, 0x18, 0x14, 0x16}, {2, 2, 0x24, zero_on_read, 0x22},
};
constexpr field_run piercing_runs[] = {
    {2, 7, 0x02, 0x00, 0x02},
    {4, 1, 0x10, 0x0e, 0x10},
    {2, 4, 0x14, 0x12, 0x14},
};
constexpr field_run processing_runs[] = {
    {4, 1, 0x04, 0x00, 0x02},
    {2, 7, 0x08, 0x04, 0x06},
    {4, 1, 0x18, 0x12, 0x14},
    {2, 3, 0x1c, 0x16, 0x18},
};
constexpr field_run slope_runs[] = {
    {4, 1, 0x04, 0x00, 0x04},
    {2, 10, 0x08, 0x04, 0x08},
    {4, 1, 0x1c, 0x18, 0x1c},
    {2, 10, 0x20, 0x1c, 0x20},
};

constexpr condition_table edge_table{276, 201, 205, 200,    32,        sizeof(kv_edge_condition),
                                     38,  146, 2,   0x0fff, edge_runs, std::size(edge_runs)};
constexpr condition_table piercing_table{275,
                                         101,
                                         103,
                                         100,
                                         32,
                                         sizeof(kv_piercing_condition),
                                         36,
                                         144,
                                         2,
                                         0x0fff,
                                         piercing_runs,
                                         std::size(piercing_runs)};
constexpr condition_table processing_table{274,
                                           1,
                                           10,
                                           0,
                                           32,
                                           sizeof(kv_processing_condition),
                                           38,
                                           142,
                                           2,
                                           0x0fff,
                                           processing_runs,
                                           std::size(processing_runs)};
constexpr condition_table slope_table{
    277, 301, 305, 300,      52,         sizeof(kv_slope_condition),
    72,  148, 4,   0x3fffff, slope_runs, std::size(slope_runs)};

void put(uint8_t* at, uint32_t value, uint8_t width) {
  if (width == 2) {
    const auto v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, 2);
  } else {
    std::memcpy(at, &value, 4);
  }
}

uint32_t get(const uint8_t* at, uint8_t width) {
  if (width == 2) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// The common checks of a read and a write: 0 with the table's entry and the count cut to the
// table's last number; else the answer (given without the closing link check).
int16_t open_conditions(uint16_t handle, const condition_table& t, int16_t number, int16_t* count,
                        table_directory_entry& entry) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (check_laser_model() != 0) return 1;
  if (const int16_t rc = core::table_present(t.table); rc != 0) return rc;
  if (core::get_table_entry(t.table, entry) != 0) return -7;
  if (number < t.first || number > t.last) return 3;
  if (*count < 1) return 2;
  if (int32_t{number} + *count - 1 > t.last) *count = static_cast<int16_t>(t.last + 1 - number);
  return 0;
}

int16_t read_conditions(uint16_t handle, const condition_table& t, int16_t number, int16_t* count,
                        void* records) {
  table_directory_entry entry{};
  if (const int16_t rc = open_conditions(handle, t, number, count, entry); rc != 0) return rc;
  auto* out = static_cast<uint8_t*>(records);
  for (int16_t r = 0; r < *count; ++r) {
    uint8_t* record = out + static_cast<size_t>(r) * t.record_size;
    const uint32_t row = entry.address + static_cast<uint32_t>(number - t.first + r) * t.row_size;
    put(record, t.mask, t.mask_width);
    for (size_t i = 0; i < t.run_count; ++i) {
      const field_run& f = t.runs[i];
      for (uint8_t k = 0; k < f.count; ++k) {
        uint32_t value = 0;
        if (f.row != zero_on_read) {
          const uint32_t at = row + f.row + uint32_t{k} * f.width;
          value = f.width == 2 ? core::read_space_word(entry.space, at)
                               : core::read_space_long(entry.space, at);
        }
        put(record + f.record + k * f.width, value, f.width);
      }
    }
  }
  return core::check_link_after(0);
}

// One row of the caller's record as a request entry; the bytes no field covers stay zero.
void pack_entry(const condition_table& t, const uint8_t* record, uint8_t* entry) {
  put(entry, get(record, t.mask_width), t.mask_width);
  for (size_t i = 0; i < t.run_count; ++i) {
    const field_run& f = t.runs[i];
    for (uint8_t k = 0; k < f.count; ++k)
      put(entry + f.wire + k * f.width, get(record + f.record + k * f.width, f.width), f.width);
  }
}

int16_t write_conditions(uint16_t handle, const condition_table& t, int16_t number, int16_t* count,
                         const void* records) {
  table_directory_entry entry{};
  if (const int16_t rc = open_conditions(handle, t, number, count, entry); rc != 0) return rc;
  // A slot that holds no whole row would carry nothing, request after request.
  const uint32_t per_slot = core::request_room(sizeof(core::request_header)) / t.entry_size;
  if (per_slot == 0) return 2;

  const auto* in = static_cast<const uint8_t*>(records);
  const int32_t first = number - t.base;
  const int32_t last = first + *count - 1;
  std::vector<uint32_t> rows_filled;  // rows of each request in the order they are filled
  uint32_t answered = 0;
  std::vector<uint8_t> data;
  int16_t result = 0;
  {
    const core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    result = core::send_read_requests(
        t.request, first, last,
        [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          const auto n = static_cast<uint32_t>(std::min<int64_t>(last - item + 1, per_slot));
          data.assign(size_t{n} * t.entry_size, 0);
          for (uint32_t i = 0; i < n; ++i) {
            const size_t row = static_cast<size_t>(item - first) + i;
            pack_entry(t, in + row * t.record_size, data.data() + size_t{i} * t.entry_size);
          }
          const auto item_first = static_cast<uint16_t>(item);
          const auto item_last = static_cast<uint16_t>(item + static_cast<int32_t>(n) - 1);
          core::fill_request_12(slot, code, item_first, 0, item_last, data.data(),
                                static_cast<uint32_t>(data.size()));
          rows_filled.push_back(n);
          item += static_cast<int32_t>(n);
          return 0;
        },
        [&](uint32_t, uint16_t) -> int16_t {
          ++answered;
          return 0;
        });
  }
  // The rows of the requests the CNC took: those it answered, and the one it refused.
  uint32_t sent = 0;
  for (uint32_t i = 0; i < rows_filled.size() && i < answered + (result > 0 ? 1u : 0u); ++i)
    sent += rows_filled[i];
  *count = static_cast<int16_t>(sent);
  if (result == 5) {
    core::connection* c = core::current_connection();
    core::set_detail_number(static_cast<uint16_t>(c->detail_words[0] + t.base));
  }
  return core::check_link_after(result);
}

}  // namespace

int16_t read_edge_conditions(uint16_t handle, int16_t number, int16_t* count,
                             kv_edge_condition* records) {
  return read_conditions(handle, edge_table, number, count, records);
}
int16_t write_edge_conditions(uint16_t handle, int16_t number, int16_t* count,
                              const kv_edge_condition* records) {
  return write_conditions(handle, edge_table, number, count, records);
}
int16_t read_piercing_conditions(uint16_t handle, int16_t number, int16_t* count,
                                 kv_piercing_condition* records) {
  return read_conditions(handle, piercing_table, number, count, records);
}
int16_t write_piercing_conditions(uint16_t handle, int16_t number, int16_t* count,
                                  const kv_piercing_condition* records) {
  return write_conditions(handle, piercing_table, number, count, records);
}
int16_t read_processing_conditions(uint16_t handle, int16_t number, int16_t* count,
                                   kv_processing_condition* records) {
  return read_conditions(handle, processing_table, number, count, records);
}
int16_t write_processing_conditions(uint16_t handle, int16_t number, int16_t* count,
                                    const kv_processing_condition* records) {
  return write_conditions(handle, processing_table, number, count, records);
}
int16_t read_slope_conditions(uint16_t handle, int16_t number, int16_t* count,
                              kv_slope_condition* records) {
  return read_conditions(handle, slope_table, number, count, records);
}
int16_t write_slope_conditions(uint16_t handle, int16_t number, int16_t* count,
                               const kv_slope_condition* records) {
  return write_conditions(handle, slope_table, number, count, records);
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_laser_conditions KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
