/*
 * Answers the parameter write requests 18, 20, 66 and 68 by changing the simulated CNC's bus
 * memory directly. A request handler builds a PathParams for the request's path, splits the
 * request into records and passes each to check(), which locates the parameter through the table
 * directory and index tables in that same memory. Only a record that passes becomes a
 * checked_record, which apply() then stores value by value. Nothing is cached between requests, so
 * a write follows the directory and configuration words as they stand when it arrives.
 */
#include "sim/ncdata_handlers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/directory.h"
#include "core/parameters.h"
#include "core/rings.h"

namespace kelvo::sim {
namespace {

using core::attr_axis_stride;
using core::attr_end_of_block;
using core::attr_gap;
using core::attr_long_entry;
using core::attr_per_axis;
using core::attr_per_spindle;
using core::attr_setting;

uint32_t value_size(uint8_t type) { return core::param_value_size(type); }

// Where the CNC keeps a parameter: its tables in the order it looks, by number range (the
// fallback tables after the usual one).
struct table_choice {
  // Directory number of the index table, paired with the offset in the configuration block of the
  // long that holds the base address of its values.
  uint16_t table;
  uint16_t base;
};
// The limits are tested in ascending order, so the first one above the number decides: 2500 tries
// table 502 and then 79, while 4900 uses table 82 on path 2 and table 80 on path 5. From 30000 on
// the list is empty and find() reports the parameter as absent.
std::vector<table_choice> tables_of(uint16_t number, uint16_t path) {
  if (number < 2000) return {{34, 0x28}};
  if (number < 2436) return {{79, 0xa4}};
  if (number < 3000) return {{502, 0x20c}, {79, 0xa4}};
  if (number < 4000) return {{80, 0xa8}};
  if (number < 4800) return {{81, 0xac}};
  if (number < 9000) return {path >= 5 ? table_choice{80, 0xa8} : table_choice{82, 0xb0}};
  if (number < 9100) return {{35, 0x2c}};
  if (number < 9900) return {{36, 0x30}};
  if (number < 10000) return {{37, 0x34}};
  if (number < 12200) return {{309, 0x140}};
  if (number < 14900) return {{403, 0x1b8}, {411, 0x1b8}, {309, 0x140}};
  if (number < 15000) return {{401, 0x1b0}, {411, 0x1b8}};
  if (number < 16000) return {{39, 0x3c}};
  if (number < 17000) return {{38, 0x38}};
  if (number < 19352) return {{319, 0x144}, {412, 0x144}};
  if (number < 19900) return {{393, 0x1a0}, {412, 0x144}};
  if (number < 20000) return {{475, 0x1f4}};
  if (number < 30000) return {{454, 0x1e0}};
  return {};
}

// A parameter as the CNC finds it in its memory.
struct located {
  uint8_t space;   // bus space of the values
  uint32_t first;  // bus address of the first value
  uint16_t attribute;
  uint32_t count;   // values
  uint32_t stride;  // between values
};

// The parameters of one path in the node's memory.
class PathParams {
 public:
  PathParams(BusMemory& mem, uint16_t path)
      : mem_(mem), path_(path), window_((uint32_t(path) - 1) << 16) {
    info_ = window_ + ring_layout_in(mem, path, core::info_channel).buffers;
    config_ = window_ + mem.window32(window_ + core::window_header::config_block);
  }

  uint16_t max_axes() const { return mem_.window16(info_ + 0x02); }

  // Takes the first candidate table that is present and lists the number; a missing, empty or
  // non-matching table just moves on to the next. The index gives only an offset, so the address
  // is that offset added to the base from the configuration block.
  std::optional<located> find(uint16_t number) const {
    for (const table_choice& c : tables_of(number, path_)) {
      core::table_directory_entry e{};
      if (!entry(c.table, e) || e.size == 0) continue;
      uint16_t attribute = 0, offset = 0;
      if (!walk(e, number, attribute, offset)) continue;
      const uint32_t base = mem_.window32(config_ + c.base);
      located p{};
      resolve(e.space, base + offset, p.space, p.first);
      p.attribute = attribute;
      const uint32_t size = value_size(attribute & 3);
      p.count = 1;
      p.stride = size;
      // Tested before the per-axis bit, so an entry with both counts as per spindle. At least two
      // spindles are assumed, even if the information block gives fewer.
      if (attribute & attr_per_spindle) {
        p.count = std::max<uint32_t>(2, mem_.window16(info_ + 0x14));
        p.stride = mem_.window16(config_ + 0xc6);
      } else if (attribute & attr_per_axis) {
        p.count = mem_.window16(info_ + 0x16);
        if (attribute & attr_axis_stride) {
          core::table_directory_entry t502{};
          const bool has502 = entry(502, t502) && t502.size != 0 && t502.address != 0;
          // The stride word depends on the number and on whether table 502 has content, not on the
          // table that matched: 1825 always takes 0xc4, while 2500 takes 0x214 when table 502 is
          // filled, even if it was found in table 79.
          p.stride = mem_.window16(config_ + (number >= 2436 && has502 ? 0x214 : 0xc4));
        }
      }
      return p;
    }
    return std::nullopt;
  }

  // Does no range check of its own: index is zero-based and must stay below p.count, which check()
  // and apply() see to.
  void store(const located& p, uint32_t index, const uint8_t* value, uint32_t size) {
    mem_.poke_bytes(p.space, p.first + index * p.stride, value, size);
  }

 private:
  bool entry(uint16_t n, core::table_directory_entry& e) const {
    if (n >= mem_.window16(window_ + core::window_header::directory_count)) return false;
    const uint32_t directory = mem_.window32(window_ + core::window_header::directory);
    mem_.peek_bytes(window_space, window_base + window_ + directory + 8u * n, &e, sizeof e);
    return true;
  }

  // A (space, address) pair of the CNC as a bus space and address.
  void resolve(uint16_t space, uint32_t address, uint8_t& bus_space, uint32_t& bus_address) const {
    // The space code for the window is itself read from the board area. Addresses with that code
    // are relative to the window and need window_base added; others are passed on unchanged.
    if (space == mem_.peek16(board_area, window_space_code_word)) {
      bus_space = window_space;
      bus_address = window_base + address;
    } else {
      bus_space = static_cast<uint8_t>(space);
      bus_address = address;
    }
  }

  uint16_t word(const core::table_directory_entry& e, uint32_t at) const {
    uint8_t space = 0;
    uint32_t address = 0;
    resolve(e.space, e.address + at, space, address);
    return mem_.peek16(space, address);
  }

  // The entry of `number` in the index table: its attribute and value offset.
  bool walk(const core::table_directory_entry& e, uint16_t number, uint16_t& attribute,
            uint16_t& offset) const {
    // Blocks start at byte 8, each with a 6-byte header holding its length and first number; a
    // zero length ends the table. Numbers are implied by position: in a block starting at 1000,
    // two entries cover 1000 and 1001, and a gap of 18 then makes the next entry 1020.
    for (uint32_t block = 8; block + 6 <= e.size;) {
      const uint16_t length = word(e, block);
      if (length == 0) return false;
      uint32_t current = word(e, block + 2);
      for (uint32_t at = block + 6; at + 4 <= e.size;) {
        const uint16_t a = word(e, at);
        if (a & attr_end_of_block) break;
        const uint16_t w = word(e, at + 2);
        if (a & attr_gap) {
          current += w;
          at += 4;
          continue;
        }
        if (current == number) {
          attribute = a;
          offset = w;
          return true;
        }
        at += (a & attr_long_entry) ? 6 : 4;
        ++current;
      }
      block += uint32_t{length} + 6;
    }
    return false;
  }

  BusMemory& mem_;
  uint16_t path_;
  uint32_t window_;
  uint32_t info_;
  uint32_t config_;
};

Answer refuse(uint16_t status, uint16_t number, uint16_t record) {
  // The error data is two little-endian words, so parameter 1320 (0x0528) in record 1 gives 28 05
  // 01 00 in hex.
  return Answer::fail(
      status, {uint8_t(number), uint8_t(number >> 8), uint8_t(record), uint8_t(record >> 8)});
}

// One write record checked against the parameter it names; values are applied by apply().
struct checked_record {
  located at;
  // Points into the caller's record buffer, which must stay alive and unmoved until apply() has
  // run.
  const uint8_t* values;
  uint8_t axis;
  uint32_t size;
};

std::optional<Answer> check(const PathParams& params, const uint8_t* record, uint32_t available,
                            bool setting, uint16_t index, checked_record& out) {
  uint16_t number = 0;
  std::memcpy(&number, record, 2);
  if (available < 4) return refuse(2, number, index);
  const uint8_t axis = record[2];
  const uint8_t type = record[3];
  const std::optional<located> p = params.find(number);
  if (!p || (setting && !(p->attribute & attr_setting))) return refuse(3, number, index);
  if (type != (p->attribute & 3)) return refuse(4, number, index);
  const bool several = (p->attribute & (attr_per_axis | attr_per_spindle)) != 0;
  const uint32_t size = value_size(type);
  uint32_t needed = size;
  if (axis == 0xff) {
    // Axis 0xff means all axes and must carry max_axes values, even if the parameter has fewer.
    // Otherwise the axis is 1 to count for a parameter with several values and 0 for a single one.
    if (!several) return refuse(4, number, index);
    needed = uint32_t{params.max_axes()} * size;
  } else if (several ? (axis == 0 || axis > p->count) : axis != 0) {
    return refuse(4, number, index);
  }
  // The subtraction cannot wrap, because records shorter than 4 bytes were refused above.
  if (available - 4 < needed) return refuse(2, number, index);
  out = {*p, record + 4, axis, size};
  return std::nullopt;
}

void apply(PathParams& params, const checked_record& r) {
  if (r.axis == 0xff) {
    // With max_axes 8 and a count of 3, the record carries eight values, of which the first three
    // are stored and the rest ignored.
    const uint32_t count = std::min<uint32_t>(r.at.count, params.max_axes());
    for (uint32_t i = 0; i < count; ++i) params.store(r.at, i, r.values + i * r.size, r.size);
  } else {
    params.store(r.at, r.axis == 0 ? 0 : r.axis - 1u, r.values, r.size);
  }
}

// Request 18 or 20: {code, path, L - 4} and the write record of L bytes.
Answer write_one(BusMemory& mem, const ReceivedRequest& request, bool setting) {
  PathParams params(mem, request.ring_path);
  std::vector<uint8_t> record(6);
  std::memcpy(record.data(), request.arguments.data(), 6);
  record.insert(record.end(), request.data.begin(), request.data.end());
  // The first 6 bytes come from the arguments and the rest from the data, cut to L: a length field
  // of 4 gives 8 bytes, two of them data. If less arrived, the record stays short and check()
  // decides.
  record.resize(std::min<size_t>(record.size(), size_t{request.length} + 4));
  checked_record r;
  if (auto refused =
          check(params, record.data(), static_cast<uint32_t>(record.size()), setting, 1, r))
    return *refused;
  apply(params, r);
  return Answer::ok();
}

// Request 66 or 68: packed records, every one checked before any is applied.
Answer write_packed(BusMemory& mem, const ReceivedRequest& request, bool setting) {
  PathParams params(mem, request.ring_path);
  const std::vector<uint8_t>& data = request.data;
  std::vector<checked_record> records;
  for (size_t at = 0; at < data.size();) {
    checked_record r;
    const auto index = static_cast<uint16_t>(records.size() + 1);
    if (auto refused = check(params, data.data() + at, static_cast<uint32_t>(data.size() - at),
                             setting, index, r))
      return *refused;
    uint32_t send = 4 + (r.axis == 0xff ? uint32_t{params.max_axes()} : 1u) * r.size;
    // Records start on even offsets, so a single one-byte value takes 6 bytes rather than 5. The
    // last record may lack its pad byte, as the loop ends once the position reaches or passes the
    // end.
    send = (send + 1) & ~1u;
    records.push_back(r);
    at += send;
  }
  // Applied in request order, so the later of two records for the same value wins. Empty data
  // writes nothing and still succeeds.
  for (const checked_record& r : records) apply(params, r);
  return Answer::ok();
}

}  // namespace

// The handlers keep a pointer to mem, so it must outlive their use by the server. Requests 20 and
// 68 accept only parameters whose attribute has the setting bit.
void install_ncdata_handlers(CncServer& server, BusMemory& mem) {
  BusMemory* m = &mem;
  server.on(18, [m](const ReceivedRequest& r) { return write_one(*m, r, false); });
  server.on(20, [m](const ReceivedRequest& r) { return write_one(*m, r, true); });
  server.on(66, [m](const ReceivedRequest& r) { return write_packed(*m, r, false); });
  server.on(68, [m](const ReceivedRequest& r) { return write_packed(*m, r, true); });
}

}  // namespace kelvo::sim
