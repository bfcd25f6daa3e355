#include "sim/param_write_handlers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/cnc_reader.h"

namespace kelvo::sim {
namespace {

namespace attr = index_attribute;

uint32_t value_size(uint8_t type) { return index_value_size(type); }

void store(BusMemory& mem, const ValuePlace& p, uint32_t index, const uint8_t* value,
           uint32_t size) {
  mem.poke_bytes(p.space, p.first + index * p.stride, value, size);
}

uint16_t max_axes(const CncPath& p) { return p.info_word(system_info::max_axes); }

Answer refuse(uint16_t status, uint16_t number, uint16_t record) {
  return Answer::fail(
      status, {uint8_t(number), uint8_t(number >> 8), uint8_t(record), uint8_t(record >> 8)});
}

// One write record checked against the parameter it names; values are applied by apply().
struct checked_record {
  ValuePlace at;
  const uint8_t* values;
  uint8_t axis;
  uint32_t size;
};

std::optional<Answer> check(const CncPath& params, const uint8_t* record, uint32_t available,
                            bool setting, uint16_t index, checked_record& out) {
  uint16_t number = 0;
  std::memcpy(&number, record, 2);
  if (available < 4) return refuse(2, number, index);
  const uint8_t axis = record[2];
  const uint8_t type = record[3];
  const std::optional<ValuePlace> p = params.find_param(number);
  if (!p || (setting && !(p->attribute & attr::setting))) return refuse(3, number, index);
  if (type != (p->attribute & attr::type_mask)) return refuse(4, number, index);
  const bool several = (p->attribute & (attr::per_axis | attr::per_spindle)) != 0;
  const uint32_t size = value_size(type);
  uint32_t needed = size;
  if (axis == 0xff) {
    if (!several) return refuse(4, number, index);
    needed = uint32_t{max_axes(params)} * size;
  } else if (several ? (axis == 0 || axis > p->count) : axis != 0) {
    return refuse(4, number, index);
  }
  if (available - 4 < needed) return refuse(2, number, index);
  out = {*p, record + 4, axis, size};
  return std::nullopt;
}

void apply(BusMemory& mem, const CncPath& params, const checked_record& r) {
  if (r.axis == 0xff) {
    const uint32_t count = std::min<uint32_t>(r.at.count, max_axes(params));
    for (uint32_t i = 0; i < count; ++i) store(mem, r.at, i, r.values + i * r.size, r.size);
  } else {
    store(mem, r.at, r.axis == 0 ? 0 : r.axis - 1u, r.values, r.size);
  }
}

// Request 18 or 20: {code, path, L - 4} and the write record of L bytes.
Answer write_one(BusMemory& mem, const ReceivedRequest& request, bool setting) {
  const CncPath params(mem, request.ring_path);
  std::vector<uint8_t> record(6);
  std::memcpy(record.data(), request.arguments.data(), 6);
  record.insert(record.end(), request.data.begin(), request.data.end());
  record.resize(std::min<size_t>(record.size(), size_t{request.length} + 4));
  checked_record r;
  if (auto refused =
          check(params, record.data(), static_cast<uint32_t>(record.size()), setting, 1, r))
    return *refused;
  apply(mem, params, r);
  return Answer::ok();
}

// Request 66 or 68: packed records, every one checked before any is applied.
Answer write_packed(BusMemory& mem, const ReceivedRequest& request, bool setting) {
  const CncPath params(mem, request.ring_path);
  const std::vector<uint8_t>& data = request.data;
  std::vector<checked_record> records;
  for (size_t at = 0; at < data.size();) {
    checked_record r;
    const auto index = static_cast<uint16_t>(records.size() + 1);
    if (auto refused = check(params, data.data() + at, static_cast<uint32_t>(data.size() - at),
                             setting, index, r))
      return *refused;
    uint32_t send = 4 + (r.axis == 0xff ? uint32_t{max_axes(params)} : 1u) * r.size;
    send = (send + 1) & ~1u;
    records.push_back(r);
    at += send;
  }
  for (const checked_record& r : records) apply(mem, params, r);
  return Answer::ok();
}

}  // namespace

Answer write_packed_params(BusMemory& mem, const ReceivedRequest& request) {
  return write_packed(mem, request, false);
}

void install_param_write_handlers(CncServer& server, BusMemory& mem) {
  BusMemory* m = &mem;
  server.on(18, [m](const ReceivedRequest& r) { return write_one(*m, r, false); });
  server.on(20, [m](const ReceivedRequest& r) { return write_one(*m, r, true); });
  server.on(66, [m](const ReceivedRequest& r) { return write_packed(*m, r, false); });
  server.on(68, [m](const ReceivedRequest& r) { return write_packed(*m, r, true); });
}

}  // namespace kelvo::sim
