// Tool offsets: reads straight from the CNC's offset tables of the machining-center or the lathe
// layout, writes as request 62 that the CNC checks and applies, and the offset information.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "ncdata/offset_common.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t tool_offset_request = 62;
constexpr uint32_t single_head = 4;

// One kind of value of an offset number: its table, or tables 0 and 1 split at number 100.
struct component {
  uint16_t table;
  bool split;     // numbers 1 to 99 in table 0, from 100 on in table 1
  bool byte;      // one byte per number (the lathe's type 0)
  bool optional;  // lathe: absent reads as 0 in all-types records
};

constexpr uint16_t lathe_tables[9] = {1, 0, 2, 3, 92, 93, 94, 95, 96};

struct layout {
  bool lathe;
  uint16_t memory_type;
  uint16_t count;  // offset numbers

  // Internal types, and the all-types code.
  int16_t types() const {
    if (lathe) return memory_type == 1 ? 9 : 5;
    return memory_type == 0 ? 1 : memory_type == 1 ? 2 : 4;
  }
  int16_t all_code() const {
    if (lathe) return memory_type == 1 ? -2 : -1;
    return memory_type == 0 ? -1 : memory_type == 1 ? -2 : -3;
  }
  component of(int16_t t) const {
    if (lathe) return {lathe_tables[t], false, t == 0, t % 2 == 0};
    if (memory_type == 0) return {0, true, false, false};
    if (memory_type == 1)
      return t == 0 ? component{2, false, false, false} : component{0, true, false, false};
    return {static_cast<uint16_t>(3 - t), false, false, false};
  }
  // The components a type reads and writes, in record order.
  std::vector<component> parts(int16_t type) const {
    std::vector<component> out;
    if (type >= 0) {
      out.push_back(of(type));
    } else {
      for (int16_t t = 0; t < types(); ++t) out.push_back(of(t));
    }
    return out;
  }
  // Bytes per number in the caller's record and on the wire.
  uint32_t record_item(int16_t type) const {
    if (type >= 0) return lathe && type == 0 ? 2 : 4;
    return 4u * types();  // lathe: the byte type's unit of 4 bytes, then the longs
  }
  uint32_t wire_item(int16_t type) const {
    if (type >= 0) return record_item(type);
    return lathe ? 2 + 4u * (types() - 1) : 4u * types();
  }
  // Offsets of component i in a record item and a wire item.
  uint32_t record_at(int16_t type, int i) const { return type >= 0 ? 0 : 4u * i; }
  uint32_t wire_at(int16_t type, int i) const {
    if (type >= 0 || !lathe) return 4u * i;
    return i == 0 ? 0 : 2 + 4u * (i - 1);
  }
};

layout current_layout() {
  return {core::get_machine_type() != core::two_chars(" M"), core::read_config_word(0x02),
          core::read_config_word(0x06)};
}

// The caller's type numbers of the single calls as the CNC's types: false when rejected.
bool translate_type(const layout& l, int16_t caller, int16_t& type) {
  type = caller;
  if (caller >= 10) return true;
  if (l.lathe) {
    if (l.memory_type == 1) {
      constexpr int16_t map[10] = {5, 1, 7, 3, 8, 4, 0, 0, 6, 2};
      type = map[caller];
      return true;
    }
    constexpr int16_t map[10] = {1, -1, 3, -1, 4, -1, 0, -1, 2, -1};
    type = map[caller];
    return type >= 0;
  }
  if (l.memory_type == 1 && caller <= 1) type = static_cast<int16_t>(1 - caller);
  if (l.memory_type == 2 && caller <= 3) type = static_cast<int16_t>(3 - caller);
  return true;
}

struct checked_range {
  uint16_t first;
  uint16_t last;  // clipped
  uint32_t count;
};

// Numbers, type and data length: 0, 3, 4 or 2.
int16_t check_request(const layout& l, int16_t first, int16_t type, int16_t last,
                      int32_t data_length, checked_range& r) {
  if (first < 1 || first > last || static_cast<uint16_t>(first) > l.count) return 3;
  r.first = static_cast<uint16_t>(first);
  r.last = std::min<uint16_t>(static_cast<uint16_t>(last), l.count);
  r.count = uint32_t{r.last} - r.first + 1;
  if (type != l.all_code() && (type < 0 || type >= l.types())) return 4;
  const uint32_t least = l.lathe ? 2 : 4;
  if (data_length < static_cast<int32_t>(least) ||
      static_cast<int64_t>(data_length) < int64_t{r.count} * l.record_item(type))
    return 2;
  return 0;
}

// Where the value of number n of a component lies: 0, 6 or -7.
struct place {
  uint16_t space;
  uint32_t address;
};
int16_t locate(const component& c, uint16_t n, place& at) {
  const bool high = c.split && n >= 100;
  core::table_directory_entry e{};
  if (const int16_t rc = offset_table(high ? 1 : c.table, e); rc != 0) return rc;
  const uint32_t index = high ? n - 100u : n - 1u;
  at = {e.space, e.address + index * (c.byte ? 1u : 4u)};
  return 0;
}

// Every table the numbers first..last of a component touch: 0, 6 or -7.
int16_t check_component(const component& c, const checked_range& r) {
  place at{};
  if (!c.split || r.first < 100) {
    if (const int16_t rc = locate(c, r.first, at); rc != 0) return rc;
  }
  if (c.split && r.last >= 100) return locate(c, std::max<uint16_t>(r.first, 100), at);
  return 0;
}

// count values of a component from number `first` into `values` (bytes zero-extended).
void read_component(const component& c, uint16_t first, uint32_t count, int32_t* values) {
  uint32_t done = 0;
  while (done < count) {
    const uint16_t n = static_cast<uint16_t>(first + done);
    uint32_t run = count - done;
    if (c.split && n < 100) run = std::min<uint32_t>(run, 100u - n);
    place at{};
    locate(c, n, at);  // checked before
    if (c.byte) {
      std::vector<uint8_t> bytes(run);
      core::bus_read_bytes(at.space, at.address, bytes.data(), run);
      for (uint32_t i = 0; i < run; ++i) values[done + i] = bytes[i];
    } else {
      core::bus_read_longs(at.space, at.address, values + done, run);
    }
    done += run;
  }
}

// Reads numbers r of `type` into `data` (the record's values).
int16_t read_values(const layout& l, int16_t type, const checked_range& r, uint8_t* data) {
  const std::vector<component> parts = l.parts(type);
  std::vector<bool> present(parts.size(), true);
  for (size_t i = 0; i < parts.size(); ++i) {
    const int16_t rc = check_component(parts[i], r);
    if (rc == 6 && type < 0 && parts[i].optional) {
      present[i] = false;
    } else if (rc != 0) {
      return rc;
    }
  }
  const uint32_t divisor = offset_divisor();
  const uint32_t item = l.record_item(type);
  std::vector<int32_t> values(r.count);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (present[i]) {
      read_component(parts[i], r.first, r.count, values.data());
    } else {
      std::fill(values.begin(), values.end(), 0);
    }
    for (uint32_t k = 0; k < r.count; ++k) {
      uint8_t* at = data + k * item + l.record_at(type, static_cast<int>(i));
      if (parts[i].byte) {
        core::put_field(at, 0, static_cast<uint16_t>(values[k]));
      } else {
        core::put_field(at, 0, scale_offset(values[k], divisor));
      }
    }
  }
  return 0;
}

// The single calls: the option check, the length and type checks, then `body(l, type, r,
// data_length)` with the CNC's type and the checked number between the link checks.
template <class Body>
int16_t single_call(int16_t number, int16_t caller_type, int16_t length, Body body) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (length < static_cast<int16_t>(single_head)) return 2;
  if (caller_type < 0) return 4;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const layout l = current_layout();
  int16_t type = 0;
  if (!translate_type(l, caller_type, type)) return core::check_link_exit(4);
  checked_range r{};
  const int32_t data_length = length - static_cast<int32_t>(single_head);
  int16_t rc = check_request(l, number, type, number, data_length, r);
  if (rc == 0) rc = body(l, type, r, data_length);
  return core::check_link_exit(rc);
}

int16_t read_single(int16_t number, int16_t caller_type, int16_t length, void* record) {
  auto read = [&](const layout& l, int16_t type, const checked_range& r, int32_t data_length) {
    auto* data = static_cast<uint8_t*>(record) + single_head;
    // The byte type fills the low half; the high half reads 0 when the record holds it.
    if (l.lathe && type == 0 && data_length >= 4) core::put_field<uint16_t>(data, 2, 0);
    return read_values(l, type, r, data);
  };
  const int16_t rc = single_call(number, caller_type, length, read);
  if (rc == 0) {
    core::put_field(record, 0, number);
    core::put_field(record, 2, caller_type);
  }
  return rc;
}

int16_t read_range(int16_t first, int16_t type, int16_t last, int16_t length, void* record) {
  return read_range_record(type, length, range_head_size, record,
                           [&](int32_t data_length, uint8_t* values, range_numbers& numbers) {
                             const layout l = current_layout();
                             checked_range r{};
                             int16_t rc = check_request(l, first, type, last, data_length, r);
                             if (rc == 0) rc = read_values(l, type, r, values);
                             numbers = {r.first, r.last};
                             return rc;
                           });
}

// Request 62 for numbers r of `type`, the items taken from `items` (record layout).
int16_t send_values(const layout& l, int16_t type, const checked_range& r, const uint8_t* items) {
  const std::vector<component> parts = l.parts(type);
  for (size_t i = 0; i < parts.size(); ++i) {
    const int16_t rc = check_component(parts[i], r);
    if (rc != 0 && !(rc == 6 && type < 0 && parts[i].optional)) return rc;
  }
  const uint32_t wire = l.wire_item(type);
  const uint32_t record = l.record_item(type);
  const uint32_t per_request = items_per_request(16, wire);
  if (per_request == 0) return 2;  // not one item fits a slot: nothing is sent
  // The table whose address the request carries: the type's own, internal type 0's for the
  // all-types codes.
  const component addressed = parts.front();
  const bool stops_at_100 = addressed.split;
  const uint16_t type_word = !l.lathe && l.memory_type == 0 ? 0 : static_cast<uint16_t>(type);
  return with_request_lock([&] {
    std::vector<uint8_t> data;
    return core::run_requests(
        tool_offset_request, r.first, r.last,
        [&](uint16_t code, uint32_t slot, int32_t& item) -> int16_t {
          const auto n = static_cast<uint16_t>(item);
          uint32_t k = std::min<uint32_t>(per_request, uint32_t{r.last} - n + 1);
          if (stops_at_100 && n < 100) k = std::min<uint32_t>(k, 100u - n);
          place at{0, 0};
          if (const int16_t rc = locate(addressed, n, at); rc != 0) {
            if (!(type < 0 && addressed.optional)) return rc;
            at = {0, 0};
          }
          data.assign(k * wire, 0);
          for (uint32_t j = 0; j < k; ++j) {
            const uint8_t* from = items + (n - r.first + j) * record;
            for (size_t i = 0; i < parts.size(); ++i) {
              const uint32_t size = parts[i].byte ? 2 : 4;
              std::memcpy(data.data() + j * wire + l.wire_at(type, static_cast<int>(i)),
                          from + l.record_at(type, static_cast<int>(i)), size);
            }
          }
          fill_addressed_request(slot, code, n, type_word, static_cast<uint16_t>(n + k - 1),
                                 data.data(), static_cast<uint32_t>(data.size()), at.address);
          item = static_cast<int32_t>(n + k);
          return 0;
        });
  });
}

int16_t write_single(int16_t number, int16_t caller_type, int16_t length, int32_t value) {
  return single_call(number, caller_type, length,
                     [&](const layout& l, int16_t type, const checked_range& r, int32_t) {
                       uint8_t item[4];
                       std::memcpy(item, &value, sizeof value);  // the byte type sends the low half
                       return send_values(l, type, r, item);
                     });
}

int16_t write_range(int16_t length, const void* record) {
  return write_range_record(
      length, range_head_size, record,
      [](int16_t first, int16_t type, int16_t last, int32_t data_length, const uint8_t* values) {
        const layout l = current_layout();
        checked_range r{};
        int16_t rc = check_request(l, first, type, last, data_length, r);
        if (rc == 0) rc = send_values(l, type, r, values);
        return rc;
      });
}

int16_t read_info(kv_tool_offset_info* info) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const uint16_t memory_type = core::read_config_word(0x02);
  const uint16_t count = core::read_config_word(0x06);
  const int16_t rc = core::check_link_exit(0);
  if (rc == 0) {
    info->memory_type = memory_type;
    info->count = count;
  }
  return rc;
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;

#define KELVO_EXPORTS_HERE_tool_offsets KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
