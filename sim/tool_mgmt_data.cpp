#include "sim/tool_mgmt_data.h"

#include <algorithm>
#include <cstring>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t tool_area_pointer = 0x48;
constexpr uint32_t tool_area_size = 768;
constexpr uint16_t group_table = 208;
constexpr uint32_t group_numbers = 500;

template <class T>
void put(std::vector<uint8_t>& out, size_t offset, T v) {
  std::memcpy(out.data() + offset, &v, sizeof v);
}

}  // namespace

void add_tool_area(PathRef path, const std::vector<uint8_t>& groups) {
  const uint32_t area = path.alloc_window(tool_area_size);
  path.header_long(tool_area_pointer, path.window_offset() + area);
  std::vector<uint8_t> table(group_numbers, 0);
  std::copy_n(groups.begin(), std::min<size_t>(groups.size(), group_numbers), table.begin());
  path.table(group_table, table);
}

std::vector<uint8_t> tool_bytes(const ToolFields& f) {
  std::vector<uint8_t> out(220, 0);
  for (size_t i = 0; i < 4; ++i) put(out, 4 * i, f.head[i]);
  out[16] = f.flags[0];
  out[17] = f.flags[1];
  for (size_t i = 0; i < 3; ++i) put(out, 18 + 2 * i, f.codes[i]);
  for (size_t i = 0; i < 4; ++i) put(out, 60 + 4 * i, f.tail[i]);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> comm_tables(const kv_comm_param& r) {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
  auto bytes = [](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
  };
  out.emplace_back(210, bytes(r.text1, 65));
  out.emplace_back(211, bytes(r.text2, 65));
  for (uint16_t k = 0; k < 3; ++k) {
    const uint16_t high = static_cast<uint16_t>(r.values[k] >> 16);
    const uint16_t low = static_cast<uint16_t>(r.values[k]);
    out.emplace_back(212 + 2 * k, bytes(&high, 2));
    out.emplace_back(213 + 2 * k, bytes(&low, 2));
  }
  out.emplace_back(218, bytes(&r.values[3], 4));
  out.emplace_back(219, bytes(&r.values[4], 8));
  out.emplace_back(220, bytes(&r.words[0], 2));
  out.emplace_back(221, bytes(&r.words[1], 2));
  out.emplace_back(222, bytes(&r.longs[0], 4));
  out.emplace_back(223, bytes(&r.longs[1], 4));
  return out;
}

std::optional<kv_comm_param> comm_record(
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& tables) {
  const auto layout = comm_tables(kv_comm_param{});
  if (tables.size() != layout.size()) return std::nullopt;
  for (size_t i = 0; i < layout.size(); ++i)
    if (tables[i].first != layout[i].first || tables[i].second.size() < layout[i].second.size())
      return std::nullopt;
  auto get = [&tables](uint16_t n, void* out, size_t size) {
    std::memcpy(out, tables[n - 210u].second.data(), size);
  };
  kv_comm_param r{};
  get(210, r.text1, 65);
  get(211, r.text2, 65);
  for (uint16_t k = 0; k < 3; ++k) {
    uint16_t high = 0, low = 0;
    get(static_cast<uint16_t>(212 + 2 * k), &high, 2);
    get(static_cast<uint16_t>(213 + 2 * k), &low, 2);
    r.values[k] = uint32_t{high} << 16 | low;
  }
  get(218, &r.values[3], 4);
  get(219, &r.values[4], 8);
  get(220, &r.words[0], 2);
  get(221, &r.words[1], 2);
  get(222, &r.longs[0], 4);
  get(223, &r.longs[1], 4);
  return r;
}

void add_comm_tables(PathRef path, const kv_comm_param& record) {
  for (const auto& [n, bytes] : comm_tables(record)) path.table(n, bytes);
}

void add_ad_tables(PathRef path, const std::array<uint16_t, 4>& type0,
                   const std::array<uint16_t, 8>& type2, uint16_t stride) {
  std::vector<uint8_t> t24(8), t25(8u * std::max<uint16_t>(stride, 2));
  for (size_t i = 0; i < 4; ++i) put(t24, 2 * i, type0[i]);
  for (size_t i = 0; i < 8; ++i) put(t25, stride * i, type2[i]);
  path.table(24, t24).table(25, t25).config_word(0, stride);
}

void add_tool_mgmt_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    if (p > 4) continue;        // the loader paths have no tool management
    PathData& declared = data;  // a plain name: the lambda captures it
    auto declare = [&declared](uint16_t number, int32_t value) {
      declared.default_param({.number = number, .type = type_byte, .values = {value}});
    };
    declare(9995, 0x80);  // the option
    declare(9906, 0x04);  // level 1 (machining centres)
    declare(9910, 0x04);  // level 1 (other machine types)
    declare(9915, 0x20);  // the geometry option
    for (uint16_t j = 0; j < 4; ++j)
      data.default_param(
          {.number = static_cast<uint16_t>(3441 + j), .type = type_long, .values = {0}});
    std::vector<uint8_t> groups(group_numbers, 0);
    ToolMgmtData& t = data.tool_mgmt;
    const uint32_t base = 1000u * p;
    t.tools = {
        {.number = 1,
         .record = tool_bytes({.head = {base + 1, 120, 0, 0},
                               .flags = {1, 0},
                               .codes = {1, 10, 0},
                               .tail = {50000, 0, 0, 0}})},
        {.number = 2,
         .record = tool_bytes({.head = {base + 2, 80, 0, 0},
                               .flags = {1, 0},
                               .codes = {1, 20, 0},
                               .tail = {20000, 0, 0, 0}})},
        {.number = 3,
         .record = tool_bytes({.head = {base + 3, 60, 0, 0},
                               .flags = {2, 0},
                               .codes = {2, 30, 0},
                               .tail = {10000, 0, 0, 0}})},
    };
    t.magazines = {{1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 0}, {1, 5, 0}};
    t.geometry = {{1, {1, 0, 2, 0, 0}}, {2, {1, 0, 1, 0, 0}}, {3, {2, 1, 1, 0, 0}}};
    groups[1] = groups[2] = 1;
    groups[3] = 2;
    t.groups = groups;
    add_tool_area(machine.image.path(p), t.groups);
    kv_comm_param comm{};
    std::memcpy(comm.text1, "HOST-CELL-1", 11);
    std::memcpy(comm.text2, "192.168.1.10", 12);
    comm.values[0] = 0x00090000u | 8193;  // a baud-rate class and a port
    comm.values[3] = 30;
    comm.words[0] = 1;
    add_comm_tables(machine.image.path(p), comm);
    add_ad_tables(machine.image.path(p), {512, 1024, 0, 2048},
                  {100, 200, 300, 400, 500, 600, 700, 800});
  }
}

}  // namespace kelvo::sim
