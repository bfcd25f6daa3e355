// B-axis tool offsets of lathes: nine offset numbers read straight from tables 253 and 254,
// written as request 641, and their information (table 252).
#include <algorithm>
#include <vector>

#include "core/bus.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/offset_common.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t b_offset_request = 641;
constexpr uint16_t b_offset_count = 9;

struct checked_range {
  uint16_t memory_type;
  uint16_t first;
  uint16_t last;  // clipped
  uint32_t count;
  uint32_t per_number;                    // values a number: 1, or 2 for type -2
  core::table_directory_entry tables[2];  // of the values of a number, in record order
};

// Machine type, tables, numbers, type and data length: 0, 1, 6, -7, 3, 4 or 2.
int16_t check_request(int16_t first, int16_t type, int16_t last, int32_t data_length,
                      checked_range& r) {
  if (!lathe_machine_type()) return 1;
  core::table_directory_entry t253{}, t254{};
  if (const int16_t rc = offset_table(253, t253); rc != 0) return rc;
  r.memory_type = core::read_config_word(0x02);
  if (r.memory_type > 1) return 6;  // a memory type this library does not know
  if (first < 1 || first > last || first > b_offset_count) return 3;
  r.first = static_cast<uint16_t>(first);
  r.last = std::min<uint16_t>(static_cast<uint16_t>(last), b_offset_count);
  r.count = uint32_t{r.last} - r.first + 1;
  const bool ok =
      r.memory_type == 1 ? (type == -2 || type == 0 || type == 1) : (type == -1 || type == 0);
  if (!ok) return 4;
  r.per_number = type == -2 ? 2 : 1;
  if (data_length < 4 || int64_t{data_length} < int64_t{r.count} * r.per_number * 4) return 2;
  if (r.memory_type == 1 && type != 1) {
    if (const int16_t rc = offset_table(254, t254); rc != 0) return rc;
  }
  // Memory type 1: type 0 in table 254, type 1 in table 253; memory type 0: table 253.
  if (r.memory_type == 0) {
    r.tables[0] = t253;
  } else if (type == -2) {
    r.tables[0] = t254;
    r.tables[1] = t253;
  } else {
    r.tables[0] = type == 0 ? t254 : t253;
  }
  return 0;
}

int16_t read_range(int16_t first, int16_t type, int16_t last, int16_t length, void* record) {
  return read_range_record(
      type, length, range_head_size, record,
      [&](int32_t data_length, uint8_t* data, range_numbers& numbers) {
        checked_range r{};
        const int16_t rc = check_request(first, type, last, data_length, r);
        if (rc == 0) {
          const uint32_t divisor = offset_divisor();
          std::vector<int32_t> values(r.count);
          for (uint32_t i = 0; i < r.per_number; ++i) {
            const core::table_directory_entry& e = r.tables[i];
            core::bus_read_longs(e.space, e.address + 4u * (r.first - 1), values.data(), r.count);
            for (uint32_t k = 0; k < r.count; ++k)
              core::put_field(data, (k * r.per_number + i) * 4, scale_offset(values[k], divisor));
          }
        }
        numbers = {r.first, r.last};
        return rc;
      });
}

int16_t write_range(int16_t length, const void* record) {
  return write_range_record(
      length, range_head_size, record,
      [](int16_t first, int16_t type, int16_t last, int32_t data_length, const uint8_t* values) {
        checked_range r{};
        int16_t rc = check_request(first, type, last, data_length, r);
        if (rc == 0) {
          const uint32_t item = 4 * r.per_number;
          const uint32_t per_request = items_per_request(sizeof(core::request_header), item);
          const uint16_t type_word = r.memory_type == 0 ? 0 : static_cast<uint16_t>(type);
          rc = per_request == 0 ? int16_t{2} : with_request_lock([&] {
            return core::run_requests(
                b_offset_request, r.first, r.last,
                [&](uint16_t code, uint32_t slot, int32_t& n) -> int16_t {
                  const uint32_t k = std::min<uint32_t>(per_request, uint32_t{r.last} - n + 1);
                  core::fill_request_12(slot, code, static_cast<uint16_t>(n), type_word,
                                        static_cast<uint16_t>(n + k - 1),
                                        values + (n - r.first) * item, k * item);
                  n += static_cast<int32_t>(k);
                  return 0;
                });
          });
        }
        return rc;
      });
}

int16_t read_info(kv_b_offset_info* info) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  int16_t rc = lathe_machine_type() ? int16_t{0} : int16_t{1};
  core::table_directory_entry e{};
  if (rc == 0) rc = offset_table(252, e);
  kv_b_offset_info out{};
  if (rc == 0) {
    out.memory_type = core::read_config_word(0x02);
    out.count = b_offset_count;
    out.flags = core::bus_read_byte(e.space, e.address);
  }
  rc = core::check_link_exit(rc);
  if (rc == 0) *info = out;
  return rc;
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_btool_offsets KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
