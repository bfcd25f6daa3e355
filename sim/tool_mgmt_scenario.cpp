// The scenario kinds of tool management: tools, magazines, tool geometry and the group values, the
// A/D conversion channels and the communication settings.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "sim/scenario_kinds.h"
#include "sim/tool_mgmt_data.h"

namespace kelvo::sim::scenario {
namespace {

// A path with tool management: one with the tool data area and the group table (208).
uint16_t tool_mgmt_path(const Checker& check, Machine& m, const toml::table& t) {
  const uint16_t path = check.path_of(m, t);
  if (!has_table(m, path, 208, 500))
    check.fail(t, "path " + std::to_string(path) + " has no tool management");
  return path;
}

// A tool record from the fields given (the others zero); it replaces the tool of its number.
void read_tool(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "head", "flags", "codes", "tail"});
  std::vector<ToolSpec>& tools = m.path(tool_mgmt_path(check, m, t)).tool_mgmt.tools;
  const auto number = static_cast<uint16_t>(check.integer(t, "number", 1, 9999));
  ToolFields f;
  auto lay = [](const std::vector<int64_t>& v, auto& field) {
    for (size_t i = 0; i < v.size(); ++i)
      field[i] = static_cast<std::remove_reference_t<decltype(field[i])>>(v[i]);
  };
  lay(check.up_to(t, "head", f.head.size(), 0, UINT32_MAX), f.head);
  lay(check.up_to(t, "flags", f.flags.size(), 0, 0xff), f.flags);
  lay(check.up_to(t, "codes", f.codes.size(), 0, 0xffff), f.codes);
  lay(check.up_to(t, "tail", f.tail.size(), 0, UINT32_MAX), f.tail);
  ToolSpec tool{.number = number, .record = tool_bytes(f)};
  auto it = std::find_if(tools.begin(), tools.end(),
                         [number](const ToolSpec& s) { return s.number == number; });
  if (it != tools.end())
    *it = std::move(tool);
  else
    tools.push_back(std::move(tool));
}

// A magazine entry: the tool in a pot (0: empty); it replaces the entry of that pot.
void read_magazine(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "magazine", "pot", "tool"});
  std::vector<MagazineSpec>& entries = m.path(tool_mgmt_path(check, m, t)).tool_mgmt.magazines;
  MagazineSpec e;
  e.a = static_cast<int16_t>(check.integer(t, "magazine", 1, INT16_MAX));
  e.b = static_cast<int16_t>(check.integer(t, "pot", 1, INT16_MAX));
  e.c = static_cast<int16_t>(check.optional_integer(t, "tool", 0, 9999).value_or(0));
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&e](const MagazineSpec& s) { return s.a == e.a && s.b == e.b; });
  if (it != entries.end())
    *it = e;
  else
    entries.push_back(e);
}

// The five geometry bytes of a tool; they replace the tool's.
void read_tool_geometry(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "tool", "bytes"});
  std::vector<GeometrySpec>& geometry = m.path(tool_mgmt_path(check, m, t)).tool_mgmt.geometry;
  GeometrySpec g;
  g.tool = static_cast<uint16_t>(check.integer(t, "tool", 1, 9999));
  const toml::node* n = t.get("bytes");
  if (n == nullptr) check.fail(t, "bytes missing");
  const std::vector<int64_t> bytes = check.integers(*n, "bytes", 0, 0xff);
  if (bytes.size() != g.bytes.size()) check.fail(*n, "bytes must hold 5 bytes");
  std::copy(bytes.begin(), bytes.end(), g.bytes.begin());
  auto it = std::find_if(geometry.begin(), geometry.end(),
                         [&g](const GeometrySpec& s) { return s.tool == g.tool; });
  if (it != geometry.end())
    *it = g;
  else
    geometry.push_back(g);
}

// The group value of a data number, a byte of table 208.
void read_tool_group(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "data_number", "value"});
  const uint16_t path = tool_mgmt_path(check, m, t);
  const auto number = static_cast<uint32_t>(check.integer(t, "data_number", 0, 499));
  const auto value = static_cast<uint8_t>(check.integer(t, "value", 0, 0xff));
  m.path(path).tables.push_back({208, number, {value}});
}

// The bytes of table n as the build lays them: the image's, then the path's table bytes.
static std::vector<uint8_t> declared_table(Machine& m, uint16_t path, uint16_t n) {
  std::vector<uint8_t> bytes;
  if (!has_table(m, path, n)) return bytes;
  const DirectoryEntry e = m.image.path(path).entry_of(n);
  const bool window = e.space == m.image.window_space_code;
  for (uint32_t i = 0; i < e.size; ++i)
    bytes.push_back(window ? m.image.peek8(window_space, window_base + e.address + i)
                           : m.image.peek8(static_cast<uint8_t>(e.space), e.address + i));
  for (const TableBytes& b : m.path(path).tables)
    if (b.table == n && b.offset + b.bytes.size() <= bytes.size())
      std::copy(b.bytes.begin(), b.bytes.end(), bytes.begin() + b.offset);
  return bytes;
}

// ----- A/D conversion: a channel's word in table 24 (type 0) or 25 (type 2) -----
void read_ad_channel(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "type", "channel", "value"});
  const uint16_t path = check.path_of(m, t);
  const toml::node* type_node = t.get("type");
  if (type_node == nullptr) check.fail(t, "'type' missing");
  const std::optional<int64_t> type = type_node->value_exact<int64_t>();
  if (type != 0 && type != 2) check.fail(*type_node, "type must be 0 or 2");
  const bool first = type == 0;
  const auto channel =
      static_cast<uint32_t>(check.integer(t, "channel", first ? 0 : 1, first ? 3 : 8));
  const auto value = static_cast<uint16_t>(check.integer(t, "value", 0, 0xffff));
  PathRef p = m.image.path(path);
  // Type 2 channels lie the stride of configuration word 0 apart.
  const uint32_t stride =
      first
          ? 2
          : m.image.peek16(window_space, window_base + p.window_offset() + CncImage::config_offset);
  const uint16_t table = first ? 24 : 25;
  const uint32_t offset = first ? 2 * channel : (channel - 1) * stride;
  if (!has_table(m, path, table, offset + 2))
    check.fail(t, "path " + std::to_string(path) + " keeps no A/D channel " +
                      std::to_string(channel) + " of type " + std::to_string(*type));
  m.path(path).tables.push_back(
      {table, offset, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}});
}

// ----- communication settings: the record of tables 210 to 223, the keys given replaced -----
void read_communication(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "text1", "text2", "values", "words", "longs"});
  const uint16_t path = check.path_of(m, t);
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> tables;
  for (const auto& [n, bytes] : comm_tables(kv_comm_param{}))
    tables.emplace_back(n, declared_table(m, path, n));
  std::optional<kv_comm_param> record = comm_record(tables);
  if (!record) check.fail(t, "path " + std::to_string(path) + " keeps no communication settings");
  kv_comm_param& r = *record;
  auto text = [&](const char* key, char(&field)[66]) {
    if (const std::optional<std::string> s = check.ascii(t, key, 64)) {
      std::memset(field, 0, sizeof field);
      std::memcpy(field, s->data(), s->size());
    }
  };
  text("text1", r.text1);
  text("text2", r.text2);
  const std::vector<int64_t> values = check.up_to(t, "values", 6, 0, UINT32_MAX);
  for (size_t i = 0; i < values.size(); ++i) r.values[i] = static_cast<uint32_t>(values[i]);
  const std::vector<int64_t> words = check.up_to(t, "words", 2, 0, 0xffff);
  for (size_t i = 0; i < words.size(); ++i) r.words[i] = static_cast<uint16_t>(words[i]);
  const std::vector<int64_t> longs = check.up_to(t, "longs", 2, 0, UINT32_MAX);
  for (size_t i = 0; i < longs.size(); ++i) r.longs[i] = static_cast<uint32_t>(longs[i]);
  for (auto& [n, bytes] : comm_tables(r)) m.path(path).tables.push_back({n, 0, std::move(bytes)});
}

}  // namespace

std::span<const Kind> tool_mgmt_kinds() {
  static constexpr Kind kinds[] = {
      {"tool", read_tool},
      {"magazine", read_magazine},
      {"tool_geometry", read_tool_geometry},
      {"tool_group", read_tool_group},
      {"ad_channel", read_ad_channel},
      {"communication", read_communication},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
