// The tool management data of a simulated CNC: the option's parameters, its tool data area, the
// group table and what the CNC holds of tools, magazines and tool geometry (served by
// sim/tool_mgmt_handlers.h).
//
//   sim::ToolMgmtData data;
//   data.tools = {{.number = 1, .record = sim::tool_bytes({.head = {1001, 0, 0, 0}})}};
//   sim::add_tool_area(cnc.path(1), {0x01, 0x02});   // the data area and table 208
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_image.h"

namespace kelvo::sim {

struct ToolSpec {
  uint16_t number = 0;
  std::vector<uint8_t> record;  // up to 220 bytes, the CNC's tool record
};
struct MagazineSpec {
  int16_t a = 0, b = 0, c = 0;
};
struct GeometrySpec {
  uint16_t tool = 0;
  std::array<uint8_t, 5> bytes{};
};
struct ToolMgmtData {
  std::vector<ToolSpec> tools;
  std::vector<MagazineSpec> magazines;
  std::vector<GeometrySpec> geometry;
  std::vector<uint8_t> groups;  // table 208: the group value of data numbers 0 to 499
};

// The data area the window word 0x48 points to (768 bytes) and table 208 of 500 bytes holding
// `groups` first.
void add_tool_area(PathRef path, const std::vector<uint8_t>& groups = {});

// A tool record of 220 bytes with the first longs, bytes and words given.
struct ToolFields {
  std::array<uint32_t, 4> head{};
  std::array<uint8_t, 2> flags{};
  std::array<uint16_t, 3> codes{};
  std::array<uint32_t, 4> tail{};
};
std::vector<uint8_t> tool_bytes(const ToolFields& fields);

// The communication settings of a record laid out as tables 210 to 223 hold them (the texts as
// 65 bytes, 212 to 217, 220 and 221 as words, 219 as two longs, the others as one long).
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> comm_tables(const kv_comm_param& record);
void add_comm_tables(PathRef path, const kv_comm_param& record);
// The record such tables hold, back from the bytes of each table (in comm_tables' order);
// nullopt when a table is missing or shorter than comm_tables lays it.
std::optional<kv_comm_param> comm_record(
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& tables);
// The A/D conversion tables: 24 with the four type-0 channels, 25 with the eight type-2 channels
// `stride` bytes apart (configuration word 0).
void add_ad_tables(PathRef path, const std::array<uint16_t, 4>& type0,
                   const std::array<uint16_t, 8>& type2, uint16_t stride = 2);

struct Machine;
// The presets' tool management: level 1 with the geometry option on path 1 (and the other main
// paths), a few tools, a magazine and their geometry.
void add_tool_mgmt_data(Machine& machine);

}  // namespace kelvo::sim
