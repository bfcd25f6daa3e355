// Reading scenario files (sim/scenario.h). The TOML parser is used here only: kelvo_sim and
// kelvo-sim link it, the library never does.
#include "sim/scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/macro_data.h"
#include "sim/pm_data.h"
#include "sim/program_state_data.h"

namespace kelvo::sim {
namespace {

// Where a value or table of the file lies, for the error of a bad one.
class Checker {
 public:
  explicit Checker(const std::string& file) : file_(file) {}

  [[noreturn]] void fail(const toml::node& at, const std::string& reason) const {
    throw ScenarioError(file_, at.source().begin.line, reason);
  }

  // Refuses keys other than `known`, which catches misspelt keys.
  void only(const toml::table& t, std::initializer_list<std::string_view> known) const {
    for (const auto& [key, value] : t) {
      bool ok = false;
      for (std::string_view k : known) ok = ok || key.str() == k;
      if (!ok) fail(value, "unknown key '" + std::string(key.str()) + "'");
    }
  }

  const toml::node* find(const toml::table& t, std::string_view key) const { return t.get(key); }

  int64_t integer(const toml::node& n, std::string_view what, int64_t low, int64_t high) const {
    const std::optional<int64_t> v = n.value_exact<int64_t>();
    if (!v) fail(n, std::string(what) + " must be an integer");
    if (*v < low || *v > high)
      fail(n, std::string(what) + " " + std::to_string(*v) + " outside " + std::to_string(low) +
                  " to " + std::to_string(high));
    return *v;
  }

  int64_t integer(const toml::table& t, std::string_view key, int64_t low, int64_t high) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) fail(t, "'" + std::string(key) + "' missing");
    return integer(*n, key, low, high);
  }

  std::optional<int64_t> optional_integer(const toml::table& t, std::string_view key, int64_t low,
                                          int64_t high) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return std::nullopt;
    return integer(*n, key, low, high);
  }

  std::optional<bool> optional_bool(const toml::table& t, std::string_view key) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return std::nullopt;
    const std::optional<bool> v = n->value_exact<bool>();
    if (!v) fail(*n, "'" + std::string(key) + "' must be true or false");
    return v;
  }

  std::optional<std::string> optional_string(const toml::table& t, std::string_view key) const {
    const toml::node* n = t.get(key);
    if (n == nullptr) return std::nullopt;
    const std::optional<std::string> v = n->value_exact<std::string>();
    if (!v) fail(*n, "'" + std::string(key) + "' must be a string");
    return v;
  }

  // A list of integers in [low, high].
  std::vector<int64_t> integers(const toml::node& n, std::string_view what, int64_t low,
                                int64_t high) const {
    const toml::array* a = n.as_array();
    if (a == nullptr) fail(n, std::string(what) + " must be a list of integers");
    std::vector<int64_t> out;
    for (const toml::node& e : *a) out.push_back(integer(e, what, low, high));
    return out;
  }

  // The array of tables under `key` (none: empty).
  std::vector<const toml::table*> tables(const toml::table& t, std::string_view key) const {
    std::vector<const toml::table*> out;
    const toml::node* n = t.get(key);
    if (n == nullptr) return out;
    const toml::array* a = n->as_array();
    if (a == nullptr) fail(*n, "'" + std::string(key) + "' must be written [[...]]");
    for (const toml::node& e : *a) {
      const toml::table* et = e.as_table();
      if (et == nullptr) fail(e, "'" + std::string(key) + "' must be written [[...]]");
      out.push_back(et);
    }
    return out;
  }

 private:
  const std::string& file_;
};

constexpr uint16_t b_offset_count = 9;  // B-axis offsets a path's tables hold

struct TypeName {
  const char* name;
  uint8_t type;
};
constexpr TypeName type_names[] = {{"bit", type_bit},
                                   {"byte", type_byte},
                                   {"word", type_word},
                                   {"long", type_long},
                                   {"real", type_long}};

// The range of a value of a type.
void value_range(uint8_t type, int64_t& low, int64_t& high) {
  switch (type) {
    case type_bit:
      low = 0, high = 0xff;
      break;
    case type_byte:
      low = -0x80, high = 0xff;
      break;
    case type_word:
      low = -0x8000, high = 0xffff;
      break;
    default:
      low = INT32_MIN, high = INT32_MAX;
  }
}

// What a parameter or diagnosis entry of a scenario states, checked against its path.
struct ValueEntry {
  uint16_t path;
  uint16_t number;
  std::optional<uint8_t> type;
  std::optional<ValueKind> kind;
  int axis = 0;
  int bit = -1;
  std::vector<int32_t> values;  // one value (for the axis), or every value
  bool all = false;             // `values` was given
};

class Reader {
 public:
  Reader(const std::string& file, SimulatorSetup& setup, Preset default_preset)
      : check_(file), setup_(setup), default_preset_(default_preset) {}

  void read(const toml::table& root) {
    check_.only(root, {"board_type", "node"});
    if (auto t = check_.optional_integer(root, "board_type", 0, 0xffff))
      setup_.board_type = static_cast<uint16_t>(*t);
    std::map<uint8_t, const toml::table*> seen;
    for (const toml::table* node : check_.tables(root, "node")) {
      const auto n = static_cast<uint8_t>(check_.integer(*node, "number", 0, node_count - 1));
      if (seen.count(n) != 0) check_.fail(*node, "node " + std::to_string(n) + " given twice");
      seen[n] = node;
      read_node(n, *node);
    }
  }

 private:
  void read_node(uint8_t n, const toml::table& t) {
    check_.only(t, {"number",
                    "preset",
                    "board",
                    "parameter",
                    "diagnosis",
                    "pmc",
                    "table",
                    "program",
                    "answer",
                    "position",
                    "operator_message",
                    "running_program",
                    "tool_life_group",
                    "macro",
                    "tool_offset",
                    "work_offset",
                    "pitch_error",
                    "work_shift",
                    "b_tool_offset",
                    "alarm_history",
                    "message_history",
                    "operation_history",
                    "dynamic",
                    "punch_tool",
                    "tool",
                    "magazine",
                    "tool_geometry",
                    "tool_group",
                    "interference",
                    "pm_item",
                    "pm_machine_name",
                    "pm_cnc_name",
                    "ad_channel",
                    "communication"});
    if (auto name = check_.optional_string(t, "preset")) {
      const std::optional<Preset> p = preset_named(*name);
      if (!p) check_.fail(*t.get("preset"), "unknown preset '" + *name + "'");
      setup_.machines[n] = make_machine(*p);
    } else if (setup_.machines.count(n) == 0) {
      setup_.machines[n] = make_machine(default_preset_);
    }
    Machine& m = setup_.machines[n];
    if (const toml::node* b = t.get("board")) read_board(n, *b);
    for (const toml::table* e : check_.tables(t, "parameter")) read_param(m, *e);
    for (const toml::table* e : check_.tables(t, "diagnosis")) read_diag(m, *e);
    for (const toml::table* e : check_.tables(t, "pmc")) read_pmc(m, *e);
    for (const toml::table* e : check_.tables(t, "table")) read_table(m, *e);
    for (const toml::table* e : check_.tables(t, "program")) read_program(m, *e);
    for (const toml::table* e : check_.tables(t, "answer")) read_answer(m, *e);
    // The families' data kinds.
    for (const toml::table* e : check_.tables(t, "position")) read_position(m, *e);
    std::set<uint16_t> messages_given;  // paths whose preset messages gave way
    for (const toml::table* e : check_.tables(t, "operator_message"))
      read_operator_message(m, *e, messages_given);
    for (const toml::table* e : check_.tables(t, "running_program")) read_running_program(m, *e);
    for (const toml::table* e : check_.tables(t, "tool_life_group")) read_tool_life_group(m, *e);
    for (const toml::table* e : check_.tables(t, "macro")) read_macro(m, *e);
    for (const toml::table* e : check_.tables(t, "tool_offset")) read_tool_offset(m, *e);
    for (const toml::table* e : check_.tables(t, "work_offset")) read_work_offset(m, *e);
    for (const toml::table* e : check_.tables(t, "pitch_error")) read_pitch_error(m, *e);
    for (const toml::table* e : check_.tables(t, "work_shift")) read_work_shift(m, *e);
    for (const toml::table* e : check_.tables(t, "b_tool_offset")) read_b_tool_offset(m, *e);
    for (const toml::table* e : check_.tables(t, "alarm_history")) read_alarm_history(m, *e);
    for (const toml::table* e : check_.tables(t, "message_history")) read_message_history(m, *e);
    for (const toml::table* e : check_.tables(t, "operation_history"))
      read_operation_history(m, *e);
    for (const toml::table* e : check_.tables(t, "dynamic")) read_dynamic(m, *e);
    for (const toml::table* e : check_.tables(t, "punch_tool")) read_punch_tool(m, *e);
    for (const toml::table* e : check_.tables(t, "tool")) read_tool(m, *e);
    for (const toml::table* e : check_.tables(t, "magazine")) read_magazine(m, *e);
    for (const toml::table* e : check_.tables(t, "tool_geometry")) read_tool_geometry(m, *e);
    for (const toml::table* e : check_.tables(t, "tool_group")) read_tool_group(m, *e);
    for (const toml::table* e : check_.tables(t, "interference")) read_interference(m, *e);
    for (const toml::table* e : check_.tables(t, "pm_item")) read_pm_item(m, *e);
    for (const toml::table* e : check_.tables(t, "pm_machine_name")) read_pm_machine_name(m, *e);
    for (const toml::table* e : check_.tables(t, "pm_cnc_name")) read_pm_cnc_name(m, *e);
    for (const toml::table* e : check_.tables(t, "ad_channel")) read_ad_channel(m, *e);
    for (const toml::table* e : check_.tables(t, "communication")) read_communication(m, *e);
  }

  // Whether the path has table n of at least `size` bytes.
  static bool has_table(Machine& m, uint16_t path, uint16_t n, uint32_t size = 1) {
    PathRef p = m.image.path(path);
    return n < p.directory_count() && p.entry_of(n).size >= size;
  }

  // The bytes of table n as the build lays them: the image's, then the path's table bytes.
  static std::vector<uint8_t> declared_table(Machine& m, uint16_t path, uint16_t n) {
    std::vector<uint8_t> bytes;
    if (!has_table(m, path, n)) return bytes;
    const core::table_directory_entry e = m.image.path(path).entry_of(n);
    const bool window = e.space == m.image.window_space_code;
    for (uint32_t i = 0; i < e.size; ++i)
      bytes.push_back(window ? m.image.peek8(window_space, window_base + e.address + i)
                             : m.image.peek8(static_cast<uint8_t>(e.space), e.address + i));
    for (const TableBytes& b : m.path(path).tables)
      if (b.table == n && b.offset + b.bytes.size() <= bytes.size())
        std::copy(b.bytes.begin(), b.bytes.end(), bytes.begin() + b.offset);
    return bytes;
  }

  // `key`: at most `n` integers in [low, high]; none when the key is left out.
  std::vector<int64_t> up_to(const toml::table& t, const char* key, size_t n, int64_t low,
                             int64_t high) {
    const toml::node* node = t.get(key);
    if (node == nullptr) return {};
    std::vector<int64_t> v = check_.integers(*node, key, low, high);
    if (v.size() > n)
      check_.fail(*node, std::string(key) + " holds at most " + std::to_string(n) + " values");
    return v;
  }

  // `key`, printable ASCII of at most `limit` characters; nullopt when left out.
  std::optional<std::string> ascii(const toml::table& t, const char* key, size_t limit) {
    std::optional<std::string> text = check_.optional_string(t, key);
    if (!text) return text;
    if (text->size() > limit)
      check_.fail(*t.get(key),
                  std::string(key) + " holds at most " + std::to_string(limit) + " characters");
    for (char c : *text)
      if (c < ' ' || c > '~')
        check_.fail(*t.get(key), std::string(key) + " holds a character other than ASCII");
    return text;
  }

  // ----- tool management: tools, magazines, tool geometry and the group values -----

  // A path with tool management: one with the tool data area and the group table (208).
  uint16_t tool_mgmt_path(Machine& m, const toml::table& t) {
    const uint16_t path = path_of(m, t);
    if (!has_table(m, path, 208, 500))
      check_.fail(t, "path " + std::to_string(path) + " has no tool management");
    return path;
  }

  // A tool record from the fields given (the others zero); it replaces the tool of its number.
  void read_tool(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "head", "flags", "codes", "tail"});
    std::vector<ToolSpec>& tools = m.path(tool_mgmt_path(m, t)).tool_mgmt.tools;
    const auto number = static_cast<uint16_t>(check_.integer(t, "number", 1, 9999));
    ToolFields f;
    auto lay = [](const std::vector<int64_t>& v, auto& field) {
      for (size_t i = 0; i < v.size(); ++i)
        field[i] = static_cast<std::remove_reference_t<decltype(field[i])>>(v[i]);
    };
    lay(up_to(t, "head", f.head.size(), 0, UINT32_MAX), f.head);
    lay(up_to(t, "flags", f.flags.size(), 0, 0xff), f.flags);
    lay(up_to(t, "codes", f.codes.size(), 0, 0xffff), f.codes);
    lay(up_to(t, "tail", f.tail.size(), 0, UINT32_MAX), f.tail);
    ToolSpec tool{.number = number, .record = tool_bytes(f)};
    auto it = std::find_if(tools.begin(), tools.end(),
                           [number](const ToolSpec& s) { return s.number == number; });
    if (it != tools.end())
      *it = std::move(tool);
    else
      tools.push_back(std::move(tool));
  }

  // A magazine entry: the tool in a pot (0: empty); it replaces the entry of that pot.
  void read_magazine(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "magazine", "pot", "tool"});
    std::vector<MagazineSpec>& entries = m.path(tool_mgmt_path(m, t)).tool_mgmt.magazines;
    MagazineSpec e;
    e.a = static_cast<int16_t>(check_.integer(t, "magazine", 1, INT16_MAX));
    e.b = static_cast<int16_t>(check_.integer(t, "pot", 1, INT16_MAX));
    e.c = static_cast<int16_t>(check_.optional_integer(t, "tool", 0, 9999).value_or(0));
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&e](const MagazineSpec& s) { return s.a == e.a && s.b == e.b; });
    if (it != entries.end())
      *it = e;
    else
      entries.push_back(e);
  }

  // The five geometry bytes of a tool; they replace the tool's.
  void read_tool_geometry(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "tool", "bytes"});
    std::vector<GeometrySpec>& geometry = m.path(tool_mgmt_path(m, t)).tool_mgmt.geometry;
    GeometrySpec g;
    g.tool = static_cast<uint16_t>(check_.integer(t, "tool", 1, 9999));
    const toml::node* n = t.get("bytes");
    if (n == nullptr) check_.fail(t, "bytes missing");
    const std::vector<int64_t> bytes = check_.integers(*n, "bytes", 0, 0xff);
    if (bytes.size() != g.bytes.size()) check_.fail(*n, "bytes must hold 5 bytes");
    std::copy(bytes.begin(), bytes.end(), g.bytes.begin());
    auto it = std::find_if(geometry.begin(), geometry.end(),
                           [&g](const GeometrySpec& s) { return s.tool == g.tool; });
    if (it != geometry.end())
      *it = g;
    else
      geometry.push_back(g);
  }

  // The group value of a data number, a byte of table 208.
  void read_tool_group(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "data_number", "value"});
    const uint16_t path = tool_mgmt_path(m, t);
    const auto number = static_cast<uint32_t>(check_.integer(t, "data_number", 0, 499));
    const auto value = static_cast<uint8_t>(check_.integer(t, "value", 0, 0xff));
    m.path(path).tables.push_back({208, number, {value}});
  }

  // ----- interference check sets of a two-path machine -----

  // Set n replaces set n; the sets between the last and a new one are zeros.
  void read_interference(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "set", "values"});
    const uint16_t path = path_of(m, t);
    const uint32_t per_set = interference_values_per_set(m.image.path(path).info());
    if (per_set == 0)
      check_.fail(t, "this CNC keeps no interference data (a TT or MM machine does)");
    const auto set = static_cast<size_t>(check_.integer(t, "set", 1, 0xffff / (4 * per_set)));
    const toml::node* v = t.get("values");
    if (v == nullptr) check_.fail(t, "values missing");
    const std::vector<int64_t> values = check_.integers(*v, "values", INT32_MIN, INT32_MAX);
    if (values.empty() || values.size() > per_set)
      check_.fail(*v, "give 1 to " + std::to_string(per_set) + " values, those of one set");
    std::vector<std::vector<int32_t>>& sets = m.path(path).interference.sets;
    if (sets.size() < set) sets.resize(set);
    sets[set - 1].assign(values.begin(), values.end());
  }

  // ----- PM items: records of tables 481 to 483, as table bytes -----

  // A path with the PM tables (ten records of `size` bytes in `table`).
  uint16_t pm_path(Machine& m, const toml::table& t, uint16_t table, uint32_t size) {
    const uint16_t path = path_of(m, t);
    if (!has_table(m, path, table, 10 * size))
      check_.fail(t, "path " + std::to_string(path) + " keeps no PM items");
    return path;
  }

  // The CNC's one-byte codes of `name` (required): at most 50, a code for each character.
  std::vector<uint8_t> pm_name_codes(const toml::table& t) {
    const std::optional<std::string> name = check_.optional_string(t, "name");
    if (!name) check_.fail(t, "name missing");
    for (char c : *name)
      if (!pm_codes(std::string_view(&c, 1)))
        check_.fail(*t.get("name"), std::string("the name holds '") + c + "', which has no code");
    std::vector<uint8_t> codes = *pm_codes(*name);
    if (codes.size() > 50) check_.fail(*t.get("name"), "a name holds at most 50 characters");
    return codes;
  }

  void read_pm_item(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "name", "kind", "signed", "value1", "value2"});
    const uint16_t path = pm_path(m, t, 481, pm_item_size);
    PmItemSpec item;
    item.number = static_cast<uint16_t>(check_.integer(t, "number", 1, 10));
    item.codes = pm_name_codes(t);
    item.length = pm_text_length(item.codes.data(), static_cast<uint32_t>(item.codes.size()));
    item.kind = static_cast<uint8_t>(check_.optional_integer(t, "kind", 0, 4).value_or(0));
    if (check_.optional_bool(t, "signed").value_or(false)) item.kind |= 0x80;
    item.value1 =
        static_cast<uint16_t>(check_.optional_integer(t, "value1", 0, 0xffff).value_or(0));
    item.value2 =
        static_cast<uint16_t>(check_.optional_integer(t, "value2", 0, 0xffff).value_or(0));
    m.path(path).tables.push_back({481, pm_item_size * (item.number - 1u), pm_item_record(item)});
  }

  void read_pm_machine_name(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "name"});
    const uint16_t path = pm_path(m, t, 482, pm_machine_name_size);
    PmNameSpec name;
    name.number = static_cast<uint16_t>(check_.integer(t, "number", 1, 10));
    name.bytes = pm_name_codes(t);
    name.length = pm_text_length(name.bytes.data(), static_cast<uint32_t>(name.bytes.size()));
    m.path(path).tables.push_back(
        {482, pm_machine_name_size * (name.number - 1u), pm_machine_name_record(name)});
  }

  // A CNC item name: its characters as they are, '!' after them ('!' ends the name).
  void read_pm_cnc_name(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "name"});
    const uint16_t path = pm_path(m, t, 483, pm_cnc_name_size);
    PmNameSpec name;
    name.number = static_cast<uint16_t>(check_.integer(t, "number", 1, 10));
    const std::optional<std::string> text = ascii(t, "name", pm_cnc_name_size);
    if (!text) check_.fail(t, "name missing");
    if (text->find('!') != std::string::npos)
      check_.fail(*t.get("name"), "the name holds '!', which ends it");
    name.bytes.assign(text->begin(), text->end());
    m.path(path).tables.push_back(
        {483, pm_cnc_name_size * (name.number - 1u), pm_cnc_name_record(name)});
  }

  // ----- A/D conversion: a channel's word in table 24 (type 0) or 25 (type 2) -----
  void read_ad_channel(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "type", "channel", "value"});
    const uint16_t path = path_of(m, t);
    const toml::node* type_node = t.get("type");
    if (type_node == nullptr) check_.fail(t, "'type' missing");
    const std::optional<int64_t> type = type_node->value_exact<int64_t>();
    if (type != 0 && type != 2) check_.fail(*type_node, "type must be 0 or 2");
    const bool first = type == 0;
    const auto channel =
        static_cast<uint32_t>(check_.integer(t, "channel", first ? 0 : 1, first ? 3 : 8));
    const auto value = static_cast<uint16_t>(check_.integer(t, "value", 0, 0xffff));
    PathRef p = m.image.path(path);
    // Type 2 channels lie the stride of configuration word 0 apart.
    const uint32_t stride = first ? 2
                                  : m.image.peek16(window_space, window_base + p.window_offset() +
                                                                     CncImage::config_offset);
    const uint16_t table = first ? 24 : 25;
    const uint32_t offset = first ? 2 * channel : (channel - 1) * stride;
    if (!has_table(m, path, table, offset + 2))
      check_.fail(t, "path " + std::to_string(path) + " keeps no A/D channel " +
                         std::to_string(channel) + " of type " + std::to_string(*type));
    m.path(path).tables.push_back(
        {table, offset, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}});
  }

  // ----- communication settings: the record of tables 210 to 223, the keys given replaced -----
  void read_communication(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "text1", "text2", "values", "words", "longs"});
    const uint16_t path = path_of(m, t);
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> tables;
    for (const auto& [n, bytes] : comm_tables(kv_comm_param{}))
      tables.emplace_back(n, declared_table(m, path, n));
    std::optional<kv_comm_param> record = comm_record(tables);
    if (!record)
      check_.fail(t, "path " + std::to_string(path) + " keeps no communication settings");
    kv_comm_param& r = *record;
    auto text = [&](const char* key, char(&field)[66]) {
      if (const std::optional<std::string> s = ascii(t, key, 64)) {
        std::memset(field, 0, sizeof field);
        std::memcpy(field, s->data(), s->size());
      }
    };
    text("text1", r.text1);
    text("text2", r.text2);
    const std::vector<int64_t> values = up_to(t, "values", 6, 0, UINT32_MAX);
    for (size_t i = 0; i < values.size(); ++i) r.values[i] = static_cast<uint32_t>(values[i]);
    const std::vector<int64_t> words = up_to(t, "words", 2, 0, 0xffff);
    for (size_t i = 0; i < words.size(); ++i) r.words[i] = static_cast<uint16_t>(words[i]);
    const std::vector<int64_t> longs = up_to(t, "longs", 2, 0, UINT32_MAX);
    for (size_t i = 0; i < longs.size(); ++i) r.longs[i] = static_cast<uint32_t>(longs[i]);
    for (auto& [n, bytes] : comm_tables(r)) m.path(path).tables.push_back({n, 0, std::move(bytes)});
  }

  // ----- punch-press tool data: fields of an entry of the tool data (table 241) -----
  void read_punch_tool(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "entry", "tool", "shape", "size_x", "size_y", "angle"});
    const uint16_t path = path_of(m, t);
    PathRef p = m.image.path(path);
    constexpr uint16_t tool_table = 241;
    if (tool_table >= p.directory_count() || p.entry_of(tool_table).size < 4 + 6 * 5)
      check_.fail(t, "this CNC keeps no punch-press tool data (the punch preset does)");
    // The table's head: the data address, then per item {u16 total, u16 offset, u16 size}.
    const uint32_t head = p.table_address(tool_table);
    const uint32_t base = m.image.peek32(CncImage::table_space, head);
    auto item = [&](int i) {
      const uint32_t at = head + 4 + 6 * static_cast<uint32_t>(i);
      return std::array<uint16_t, 3>{m.image.peek16(CncImage::table_space, at),
                                     m.image.peek16(CncImage::table_space, at + 2),
                                     m.image.peek16(CncImage::table_space, at + 4)};
    };
    const auto first = item(0);
    const int64_t entries = first[2] == 0 ? 0 : first[0] / first[2];
    const auto entry = static_cast<uint32_t>(check_.integer(t, "entry", 1, entries));
    struct Field {
      const char* key;
      int item;
    };
    static const Field fields[] = {
        {"tool", 0}, {"shape", 1}, {"size_x", 2}, {"size_y", 3}, {"angle", 4}};
    for (const Field& f : fields) {
      const toml::node* v = t.get(f.key);
      if (v == nullptr) continue;
      const auto [total, offset, size] = item(f.item);
      if (size != 2 && size != 4)
        check_.fail(*v, std::string(f.key) + " is not a 2- or 4-byte field");
      const int64_t low = size == 2 ? 0 : INT32_MIN, high = size == 2 ? 0xffff : INT32_MAX;
      const int64_t value = check_.integer(*v, f.key, low, high);
      const uint32_t at = base + offset + (entry - 1) * size;
      if (uint32_t{entry} * size > total) check_.fail(t, "entry beyond the tool data");
      if (size == 2)
        m.image.poke16(CncImage::table_space, at, static_cast<uint16_t>(value));
      else
        m.image.poke32(CncImage::table_space, at, static_cast<uint32_t>(value));
    }
  }

  // ----- dynamic data: what a monitoring application polls, as table bytes of the path -----
  void read_dynamic(Machine& m, const toml::table& t) {
    check_.only(t,
                {"path", "sequence", "feed", "speed", "blocks", "spindle_loads", "spindle_speeds"});
    PathData& d = m.path(path_of(m, t));
    auto put_long = [&](uint16_t table, uint32_t offset, int64_t v) {
      std::vector<uint8_t> bytes(4);
      for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
      d.tables.push_back({table, offset, bytes, offset + 4});
    };
    if (auto v = check_.optional_integer(t, "sequence", 0, INT32_MAX)) put_long(14, 0, *v);
    if (auto v = check_.optional_integer(t, "feed", 0, INT32_MAX)) put_long(15, 0, *v);
    if (auto v = check_.optional_integer(t, "blocks", 0, UINT32_MAX)) put_long(109, 0, *v);
    if (auto v = check_.optional_integer(t, "speed", 0, INT32_MAX)) {
      // Low word at 0, high word at 2 (configuration word 0x12 of the presets).
      put_long(26, 0, *v);
    }
    static constexpr uint16_t load_tables[4] = {119, 120, 187, 188};
    if (const toml::node* n = t.get("spindle_loads")) {
      const std::vector<int64_t> loads = check_.integers(*n, "spindle_loads", 0, 0xffff);
      if (loads.size() > 4) check_.fail(*n, "spindle_loads holds at most 4 spindles");
      for (size_t i = 0; i < loads.size(); ++i)
        d.tables.push_back({load_tables[i],
                            0,
                            {static_cast<uint8_t>(loads[i]), static_cast<uint8_t>(loads[i] >> 8)},
                            2});
    }
    if (const toml::node* n = t.get("spindle_speeds")) {
      const std::vector<int64_t> speeds = check_.integers(*n, "spindle_speeds", 0, INT32_MAX);
      if (speeds.size() > 4) check_.fail(*n, "spindle_speeds holds at most 4 spindles");
      for (size_t i = 0; i < speeds.size(); ++i)
        put_long(248, static_cast<uint32_t>(4 * i), speeds[i]);
    }
  }

  // ---- Macro variables ----
  // A custom macro variable: `number`, and `value` (a number) or `vacant = true`; from 1000 on
  // kept with `decimals` places (default 3).
  void read_macro(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "value", "vacant", "decimals"});
    const uint16_t path = path_of(m, t);
    const auto n = static_cast<int32_t>(check_.integer(t, "number", 1, system_store_last));
    const auto places =
        static_cast<int16_t>(check_.optional_integer(t, "decimals", 0, 9).value_or(3));
    const toml::node* value = t.get("value");
    const toml::node* vacant = t.get("vacant");
    if ((value == nullptr) == (vacant == nullptr)) check_.fail(t, "give one of value or vacant");
    std::optional<double> v;
    if (value != nullptr) {
      v = value->value<double>();
      if (!v || !std::isfinite(*v)) check_.fail(*value, "value must be a number");
    } else if (vacant->value_exact<bool>() != std::optional<bool>(true)) {
      check_.fail(*vacant, "vacant must be true");
    }
    if (!set_macro_variable(m.image, path, n, v, places))
      check_.fail(t, "macro variable " + std::to_string(n) + " does not fit this CNC");
  }
  // ---- end macro variables ----

  void read_board(uint8_t n, const toml::node& node) {
    const toml::table* t = node.as_table();
    if (t == nullptr) check_.fail(node, "'board' must be a table");
    check_.only(*t, {"link", "cnc_ready", "board_error", "status_word"});
    NodeBoard& b = setup_.boards[n];
    if (auto link = check_.optional_string(*t, "link")) {
      if (*link != "up" && *link != "down") check_.fail(*t->get("link"), "link must be up or down");
      b.link_up = *link == "up";
    }
    if (auto v = check_.optional_bool(*t, "cnc_ready")) b.cnc_ready = v;
    if (auto v = check_.optional_bool(*t, "board_error")) b.board_error = v;
    if (auto v = check_.optional_integer(*t, "status_word", 0, 0xffff))
      b.status_word = static_cast<uint16_t>(*v);
  }

  uint16_t path_of(Machine& m, const toml::table& t) {
    const auto p = static_cast<uint16_t>(check_.optional_integer(t, "path", 1, 8).value_or(1));
    if (m.paths.count(p) == 0)
      check_.fail(t,
                  "the " + std::string(preset_name(m.kind)) + " has no path " + std::to_string(p));
    return p;
  }

  // The keys parameters and diagnosis data share.
  ValueEntry read_values(Machine& m, const toml::table& t, bool parameter) {
    ValueEntry e;
    e.path = path_of(m, t);
    e.number = static_cast<uint16_t>(check_.integer(t, "number", 0, parameter ? 29999 : 0xffff));
    if (auto name = check_.optional_string(t, "type")) {
      for (const TypeName& tn : type_names)
        if (*name == tn.name && (parameter || std::string_view(tn.name) != "real"))
          e.type = tn.type;
      if (!e.type) check_.fail(*t.get("type"), "unknown type '" + *name + "'");
    }
    if (auto kind = check_.optional_string(t, "kind")) {
      if (*kind == "one") e.kind = ValueKind::one;
      if (*kind == "axis") e.kind = ValueKind::per_axis;
      if (*kind == "spindle" && parameter) e.kind = ValueKind::per_spindle;
      if (!e.kind) check_.fail(*t.get("kind"), "unknown kind '" + *kind + "'");
    }
    e.axis = static_cast<int>(check_.optional_integer(t, "axis", 0, 32).value_or(0));
    e.bit = static_cast<int>(check_.optional_integer(t, "bit", 0, 7).value_or(-1));
    return e;
  }

  // The value or values of `t` as `type` holds them (a real is scaled by its decimals).
  void read_numbers(const toml::table& t, uint8_t type, bool real, ValueEntry& e) {
    int64_t low = 0, high = 0;
    value_range(type, low, high);
    if (e.bit >= 0) low = 0, high = 1;
    const toml::node* value = t.get("value");
    const toml::node* values = t.get("values");
    if ((value == nullptr) == (values == nullptr)) check_.fail(t, "give either value or values");
    if (values != nullptr && (e.axis != 0 || e.bit >= 0))
      check_.fail(*values, "values sets every value: no axis or bit with it");
    std::vector<const toml::node*> items;
    if (value != nullptr) {
      items.push_back(value);
    } else {
      const toml::array* a = values->as_array();
      if (a == nullptr || a->empty()) check_.fail(*values, "values must be a list of numbers");
      for (const toml::node& n : *a) items.push_back(&n);
      e.all = true;
    }
    const int decimals = real ? static_cast<int>(check_.integer(t, "decimals", 0, 9)) : 0;
    if (!real && t.get("decimals") != nullptr)
      check_.fail(*t.get("decimals"), "decimals belongs to a real value");
    for (const toml::node* n : items) {
      if (!real) {
        e.values.push_back(static_cast<int32_t>(check_.integer(*n, "value", low, high)));
        continue;
      }
      const std::optional<double> d = n->value<double>();
      if (!d) check_.fail(*n, "a real value must be a number");
      const double scaled = std::round(*d * std::pow(10.0, decimals));
      if (!(scaled >= low && scaled <= high))
        check_.fail(*n, "real value out of range for " + std::to_string(decimals) + " decimals");
      e.values.push_back(static_cast<int32_t>(scaled));
    }
  }

  // How many values a declaration of this kind has on the path.
  static size_t value_count(Machine& m, uint16_t path, ValueKind kind) {
    const SystemInfo& info = m.image.path(path).info();
    if (kind == ValueKind::per_axis) return info.controlled_axes;
    if (kind == ValueKind::per_spindle) return std::max<size_t>(2, info.spindles);
    return 1;
  }

  // Lays the entry's values over `values` (the declaration's, laid out for `kind`).
  void lay_values(Machine& m, const toml::table& t, const ValueEntry& e, ValueKind kind,
                  std::vector<int32_t>& values) {
    const size_t count = value_count(m, e.path, kind);
    if (values.size() < count) values.resize(count, 0);
    if (e.all) {
      if (e.values.size() > count)
        check_.fail(t, std::to_string(e.values.size()) + " values for " + std::to_string(count));
      std::copy(e.values.begin(), e.values.end(), values.begin());
      return;
    }
    if (kind == ValueKind::one && e.axis != 0)
      check_.fail(t, "number " + std::to_string(e.number) + " has one value: no axis");
    if (kind != ValueKind::one && e.axis == 0)
      check_.fail(t, "number " + std::to_string(e.number) + " has a value per " +
                         (kind == ValueKind::per_axis ? "axis" : "spindle") + ": give its axis");
    if (static_cast<size_t>(e.axis) > count)
      check_.fail(t, "axis " + std::to_string(e.axis) + " beyond the path's " +
                         std::to_string(count) +
                         (kind == ValueKind::per_spindle ? " spindle values" : " axes"));
    int32_t& v = values[e.axis == 0 ? 0 : e.axis - 1];
    if (e.bit >= 0) {
      v = (v & ~(1 << e.bit)) | (e.values[0] << e.bit);
    } else {
      v = e.values[0];
    }
  }

  void read_param(Machine& m, const toml::table& t) {
    check_.only(t,
                {"path", "number", "type", "kind", "axis", "bit", "value", "values", "decimals"});
    ValueEntry e = read_values(m, t, true);
    PathData& d = m.path(e.path);
    ParamSpec decl;
    if (const ParamSpec* old = d.param(e.number)) {
      decl = *old;
    } else {
      if (!e.type)
        check_.fail(t, "parameter " + std::to_string(e.number) + " is new: give its type");
      decl.number = e.number;
      decl.kind = e.kind.value_or(e.axis != 0 ? ValueKind::per_axis : ValueKind::one);
      if (!ParamBuilder(m.image, e.path).has_area(e.number))
        check_.fail(t, "parameter " + std::to_string(e.number) + " has no area on this CNC");
    }
    if (e.type) decl.type = *e.type;
    if (e.kind) decl.kind = *e.kind;
    if (e.bit >= 0 && decl.type != type_bit) check_.fail(t, "bit belongs to a bit-type parameter");
    const std::optional<std::string> name = check_.optional_string(t, "type");
    read_numbers(t, decl.type, name == "real", e);
    lay_values(m, t, e, decl.kind, decl.values);
    d.set_param(std::move(decl));
  }

  void read_diag(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "type", "kind", "axis", "bit", "value", "values"});
    ValueEntry e = read_values(m, t, false);
    PathData& d = m.path(e.path);
    DiagSpec decl;
    if (const DiagSpec* old = d.diag(e.number)) {
      decl = *old;
    } else {
      if (!e.type)
        check_.fail(t, "diagnosis " + std::to_string(e.number) + " is new: give its type");
      decl.number = e.number;
      decl.per_axis = e.kind == ValueKind::per_axis || (!e.kind && e.axis != 0);
      if (!DiagBuilder(m.image, e.path).has_area(e.number))
        check_.fail(t, "diagnosis " + std::to_string(e.number) + " has no area on this CNC");
    }
    if (e.type) decl.type = *e.type;
    if (e.kind) decl.per_axis = *e.kind == ValueKind::per_axis;
    if (e.bit >= 0 && decl.type != type_bit) check_.fail(t, "bit belongs to a bit-type datum");
    read_numbers(t, decl.type, false, e);
    lay_values(m, t, e, decl.per_axis ? ValueKind::per_axis : ValueKind::one, decl.values);
    d.set_diag(std::move(decl));
  }

  void read_pmc(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "address", "number", "value", "bytes"});
    const uint16_t path = path_of(m, t);
    PathData& d = m.path(path);
    const std::optional<std::string> address = check_.optional_string(t, "address");
    if (!address || address->size() != 1) check_.fail(t, "address must be one letter, as \"X\"");
    const char letter = (*address)[0];
    const auto number = static_cast<uint16_t>(check_.integer(t, "number", 0, 0xffff));
    std::vector<uint8_t> bytes;
    if (const toml::node* v = t.get("value")) {
      bytes.push_back(static_cast<uint8_t>(check_.integer(*v, "value", 0, 0xff)));
    } else if (const toml::node* b = t.get("bytes")) {
      for (int64_t x : check_.integers(*b, "bytes", 0, 0xff)) bytes.push_back(uint8_t(x));
    }
    if (bytes.empty()) check_.fail(t, "give value or bytes");
    if (d.pmc_areas.empty())
      check_.fail(t,
                  "path " + std::to_string(path) + " has no PMC of its own (path 1's serves it)");
    if (d.pmc_area(letter, number, static_cast<uint32_t>(bytes.size())) == nullptr)
      check_.fail(t, std::string(1, letter) + std::to_string(number) + " to " +
                         std::string(1, letter) + std::to_string(number + bytes.size() - 1) +
                         " is not in one PMC area");
    d.pmc_bytes.push_back({letter, number, std::move(bytes)});
  }

  void read_table(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "offset", "bytes", "words", "longs", "size"});
    const uint16_t path = path_of(m, t);
    TableBytes tb;
    tb.table =
        static_cast<uint16_t>(check_.integer(t, "number", 0, CncImage::max_directory_entries - 1));
    tb.offset = static_cast<uint32_t>(check_.integer(t, "offset", 0, 0xffff));
    tb.size = static_cast<uint32_t>(check_.optional_integer(t, "size", 1, 0xffff).value_or(0));
    int given = 0;
    auto add = [&](const char* key, int width, int64_t low, int64_t high) {
      const toml::node* n = t.get(key);
      if (n == nullptr) return;
      ++given;
      for (int64_t v : check_.integers(*n, key, low, high))
        for (int i = 0; i < width; ++i) tb.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    add("bytes", 1, -0x80, 0xff);
    add("words", 2, -0x8000, 0xffff);
    add("longs", 4, INT32_MIN, UINT32_MAX);
    if (given != 1 || tb.bytes.empty()) check_.fail(t, "give one of bytes, words or longs");
    const uint64_t end = uint64_t{tb.offset} + tb.bytes.size();
    PathRef p = m.image.path(path);
    const bool exists = tb.table < p.directory_count() && p.entry_of(tb.table).size != 0;
    const uint64_t room = exists ? p.entry_of(tb.table).size : std::max<uint64_t>(tb.size, end);
    if (end > room || room > 0xffff)
      check_.fail(t, "bytes " + std::to_string(tb.offset) + " to " + std::to_string(end - 1) +
                         " beyond table " + std::to_string(tb.table) + " of " +
                         std::to_string(room) + " bytes");
    m.path(path).tables.push_back(std::move(tb));
  }

  void read_program(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "text"});
    const uint16_t path = path_of(m, t);
    ProgramSpec decl;
    decl.number = static_cast<uint32_t>(check_.integer(t, "number", 1, 99999999));
    std::optional<std::string> text = check_.optional_string(t, "text");
    if (!text || text->empty()) check_.fail(t, "text missing");
    // A text that starts with a line break after """ keeps it out of the program.
    if (text->front() == '\n') text->erase(0, 1);
    for (char c : *text) {
      bool known = false;
      for (char k : default_code_table) known = known || k == c;
      if (!known) check_.fail(t, std::string("the text holds '") + c + "', which has no code");
    }
    decl.text = *text;
    m.path(path).set_program(std::move(decl));
  }

  // ----- the families' data kinds -----

  // The positions of the axes of a path by kind, one value per axis from the first.
  void read_position(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "kind", "values"});
    const uint16_t path = path_of(m, t);
    struct Kind {
      const char* name;
      std::vector<uint16_t> tables;  // the tables that hold the kind (both forms)
    };
    static const Kind kinds[] = {
        {"absolute", {16, 331}}, {"machine", {17}}, {"relative", {21, 332}}, {"distance", {22}}};
    const std::optional<std::string> name = check_.optional_string(t, "kind");
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
      if (name && *name == k.name) kind = &k;
    if (kind == nullptr) check_.fail(t, "kind must be absolute, machine, relative or distance");
    const toml::node* v = t.get("values");
    if (v == nullptr) check_.fail(t, "values missing");
    const std::vector<int64_t> values = check_.integers(*v, "values", INT32_MIN, INT32_MAX);
    const uint16_t axes = m.image.path(path).info().controlled_axes;
    if (values.empty() || values.size() > axes)
      check_.fail(*v, "give 1 to " + std::to_string(axes) + " values, one per axis");
    std::vector<uint8_t> bytes;
    for (int64_t x : values)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(x >> (8 * i)));
    PathRef p = m.image.path(path);
    for (uint16_t table : kind->tables) {
      if (table >= p.directory_count() || p.entry_of(table).size < bytes.size())
        check_.fail(t, "this CNC keeps no " + *name + " positions for " +
                           std::to_string(values.size()) + " axes");
      m.path(path).tables.push_back({table, 0, bytes});
    }
  }

  // An operator message of a kind; the first one given for a path replaces the preset's.
  void read_operator_message(Machine& m, const toml::table& t, std::set<uint16_t>& given) {
    check_.only(t, {"path", "kind", "number", "text"});
    const uint16_t path = path_of(m, t);
    OperatorMessage message;
    message.kind = static_cast<uint16_t>(check_.integer(t, "kind", 0, 3));
    message.number = static_cast<uint16_t>(check_.integer(t, "number", 0, 9999));
    const std::optional<std::string> text = check_.optional_string(t, "text");
    if (!text || text->empty() || text->size() > 255) check_.fail(t, "text of 1 to 255 characters");
    for (char c : *text)
      if (c < ' ' || c > '~') check_.fail(t, "the text holds a character other than ASCII");
    message.text = *text;
    PathData& d = m.path(path);
    if (given.insert(path).second) d.operator_messages.clear();
    for (const OperatorMessage& o : d.operator_messages)
      if (o.kind == message.kind) check_.fail(t, "kind " + std::to_string(o.kind) + " given twice");
    d.operator_messages.push_back(std::move(message));
  }

  // The program a path runs, put into program memory, and its current block.
  void read_running_program(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "text", "block"});
    const uint16_t path = path_of(m, t);
    const auto number = static_cast<uint32_t>(check_.integer(t, "number", 1, 9999));
    std::optional<std::string> text = check_.optional_string(t, "text");
    if (!text || text->empty()) check_.fail(t, "text missing");
    if (text->front() == '\n') text->erase(0, 1);
    for (char c : *text) {
      bool known = false;
      for (char k : default_code_table) known = known || k == c;
      if (!known) check_.fail(t, std::string("the text holds '") + c + "', which has no code");
    }
    const uint32_t blocks = static_cast<uint32_t>(std::count(text->begin(), text->end(), '\n'));
    const auto block =
        static_cast<uint32_t>(check_.optional_integer(t, "block", 0, 0xffff).value_or(0));
    if (blocks < 2 || block + 2 > blocks)
      check_.fail(t, "block " + std::to_string(block) + " is not a block of the program");
    declare_running_program(m, path, number, *text, block);
  }

  void read_answer(Machine& m, const toml::table& t) {
    check_.only(t, {"code", "status", "detail", "data", "delay_ms", "none"});
    const auto code = static_cast<uint16_t>(check_.integer(t, "code", 0, 0xffff));
    if (check_.optional_bool(t, "none").value_or(false)) {
      if (t.size() > 2) check_.fail(t, "an answer that never comes has no other keys");
      m.answers[code] = Answer::none();
      return;
    }
    Answer a;
    a.status = static_cast<uint16_t>(check_.optional_integer(t, "status", 0, 0xffff).value_or(0));
    if (const toml::node* d = t.get("detail")) {
      for (int64_t w : check_.integers(*d, "detail", -0x8000, 0xffff)) {
        a.bytes.push_back(static_cast<uint8_t>(w));
        a.bytes.push_back(static_cast<uint8_t>(w >> 8));
      }
    }
    if (const toml::node* d = t.get("data"))
      for (int64_t b : check_.integers(*d, "data", 0, 0xff)) a.bytes.push_back(uint8_t(b));
    if (a.bytes.size() > CncImage::request_buffer - 6u)
      check_.fail(t, "more bytes than a response holds");
    a.after_ms =
        static_cast<uint32_t>(check_.optional_integer(t, "delay_ms", 0, 600000).value_or(0));
    m.answers[code] = std::move(a);
  }

  // ----- tool life management -----

  // A tool-life group of a path that has tool life management: it replaces the group of the
  // same number; `current` makes it the group in use. The layout follows the path's parameter
  // 9985 as declared so far (bit 5: 8-digit tool numbers, with the extended values on a
  // machining centre); `lathe_time` and `wide_numbers` set the lathe's table 98 and 100 bits
  // for the path.
  void read_tool_life_group(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "life", "count", "time", "in_use", "tools", "current",
                    "lengths", "radii", "statuses", "extra1", "extra2", "active", "exchange",
                    "lathe_time", "wide_numbers"});
    const uint16_t path = path_of(m, t);
    PathData& d = m.path(path);
    ToolLifeData& data = d.tool_life;
    if (!data.shape)
      check_.fail(t, "path " + std::to_string(path) + " has no tool life management");
    data.shape->eight_digit = eight_digit_tool_life(d);
    const std::string lathe_only =
        " is lathe data: path " + std::to_string(path) + " has the machining-centre layout";
    for (const char* key : {"lathe_time", "wide_numbers"}) {
      const std::optional<bool> on = check_.optional_bool(t, key);
      if (!on) continue;
      if (data.shape->mill) check_.fail(*t.get(key), std::string(key) + lathe_only);
      if (key[0] == 'l')
        data.lathe_time = *on;
      else
        data.shape->wide_lathe = *on;
    }
    const ToolLifeShape& shape = *data.shape;
    ToolLifeGroup g;
    g.number = static_cast<uint16_t>(check_.integer(t, "number", 1, shape.max_groups));
    const int64_t life_max = shape.eight_digit ? UINT32_MAX : 0xffff;
    g.life = static_cast<uint32_t>(check_.optional_integer(t, "life", 0, life_max).value_or(0));
    g.count = static_cast<uint32_t>(
        check_.optional_integer(t, "count", 0, shape.extended() ? UINT32_MAX : 0xffff).value_or(0));
    g.time = check_.optional_bool(t, "time").value_or(false);
    const bool wide = shape.mill ? shape.eight_digit : shape.wide_lathe;
    const int64_t tool_max = wide ? 99999999 : 9999;
    if (const toml::node* n = t.get("tools")) {
      const std::vector<int64_t> numbers = check_.integers(*n, "tool", 1, tool_max);
      if (numbers.size() > shape.max_tools)
        check_.fail(
            *n, std::to_string(numbers.size()) + " tools for " + std::to_string(shape.max_tools));
      for (int64_t v : numbers)
        g.tools.push_back({.number = static_cast<uint32_t>(v), .status = 1});
    }
    g.in_use = static_cast<uint8_t>(
        check_.optional_integer(t, "in_use", 0, static_cast<int64_t>(g.tools.size())).value_or(0));
    if (g.in_use != 0) g.tools[g.in_use - 1u].status = 3;
    for (uint8_t i = 1; i < g.in_use; ++i) g.tools[i - 1u].status = 2;
    // The machining centre's offset numbers and status of each tool, in the order of `tools`.
    const uint16_t offsets = d.offsets.tool_count;
    const int64_t offset_max = offsets > 400 ? offsets : std::min<int64_t>(offsets, 0xff);
    auto per_tool = [&](const char* key, int64_t low, int64_t high, auto set) {
      const toml::node* n = t.get(key);
      if (n == nullptr) return;
      if (!shape.mill)
        check_.fail(*n, std::string(key) + " is machining-centre data: path " +
                            std::to_string(path) + " has the lathe layout");
      const std::vector<int64_t> v = check_.integers(*n, key, low, high);
      if (v.size() > g.tools.size())
        check_.fail(*n, std::to_string(v.size()) + " " + key + " for " +
                            std::to_string(g.tools.size()) + " tools");
      for (size_t i = 0; i < v.size(); ++i) set(g.tools[i], v[i]);
    };
    per_tool("lengths", 0, offset_max,
             [](ToolLifeTool& tool, int64_t v) { tool.length = static_cast<uint16_t>(v); });
    per_tool("radii", 0, offset_max,
             [](ToolLifeTool& tool, int64_t v) { tool.radius = static_cast<uint16_t>(v); });
    per_tool("statuses", 0, 3,
             [](ToolLifeTool& tool, int64_t v) { tool.status = static_cast<uint8_t>(v); });
    for (const char* key : {"extra1", "extra2"}) {
      const toml::node* n = t.get(key);
      if (n == nullptr) continue;
      if (!shape.extended())
        check_.fail(*n, std::string(key) +
                            " needs the extended area: a machining centre with 8-digit tool "
                            "numbers (parameter 9985 bit 5)");
      const auto v = static_cast<uint32_t>(check_.integer(t, key, 0, UINT32_MAX));
      (key[5] == '1' ? g.extra1 : g.extra2) = v;
    }
    g.active = check_.optional_bool(t, "active").value_or(g.in_use != 0);
    g.exchange = check_.optional_bool(t, "exchange").value_or(false);
    if (check_.optional_bool(t, "current").value_or(false)) data.current = g.number;
    data.set_group(std::move(g));
  }

  // ----- offsets: values of the path's offsets, work shift and pitch error data -----

  void read_tool_offset(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "type", "value"});
    const uint16_t path = path_of(m, t);
    OffsetDecls& d = m.path(path).offsets;
    if (d.tool_count == 0) check_.fail(t, "path " + std::to_string(path) + " has no tool offsets");
    const bool lathe = lathe_layout(m.image.path(path).info());
    const uint16_t types = tool_types(lathe, d.tool_memory_type.value_or(0));
    const auto number = static_cast<uint16_t>(check_.integer(t, "number", 1, d.tool_count));
    const auto type = static_cast<uint16_t>(check_.integer(t, "type", 0, types - 1));
    const bool byte = lathe && type == 0;
    d.tools[{type, number}] = static_cast<int32_t>(
        check_.integer(t, "value", byte ? 0 : INT32_MIN, byte ? 0xff : INT32_MAX));
  }

  // The axis values of an entry: `axis` and `value` (one axis), or `values` (every axis from the
  // first, at most the path's controlled axes).
  std::vector<std::pair<uint16_t, int32_t>> axis_values(Machine& m, uint16_t path,
                                                        const toml::table& t) {
    const uint16_t axes = m.image.path(path).info().controlled_axes;
    const toml::node* value = t.get("value");
    const toml::node* values = t.get("values");
    if ((value == nullptr) == (values == nullptr)) check_.fail(t, "give either value or values");
    if (value != nullptr) {
      const auto axis = static_cast<uint16_t>(check_.integer(t, "axis", 1, axes));
      return {{axis, static_cast<int32_t>(check_.integer(*value, "value", INT32_MIN, INT32_MAX))}};
    }
    if (t.get("axis") != nullptr) check_.fail(*t.get("axis"), "values sets every axis: no axis");
    const std::vector<int64_t> list = check_.integers(*values, "values", INT32_MIN, INT32_MAX);
    if (list.empty() || list.size() > axes)
      check_.fail(*values,
                  std::to_string(list.size()) + " values for " + std::to_string(axes) + " axes");
    std::vector<std::pair<uint16_t, int32_t>> out;
    for (size_t a = 0; a < list.size(); ++a)
      out.emplace_back(static_cast<uint16_t>(a + 1), static_cast<int32_t>(list[a]));
    return out;
  }

  void read_work_offset(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "axis", "value", "values"});
    const uint16_t path = path_of(m, t);
    OffsetDecls& d = m.path(path).offsets;
    if (d.work_sets == 0)
      check_.fail(t, "path " + std::to_string(path) + " has no work zero offsets");
    const auto number = static_cast<uint16_t>(check_.integer(t, "number", 0, d.work_sets - 1));
    for (const auto& [axis, v] : axis_values(m, path, t)) d.work[{number, axis}] = v;
  }

  // One point of the pitch error data: a signed nibble, so -8 to 7.
  void read_pitch_error(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "value"});
    const uint16_t path = path_of(m, t);
    OffsetDecls& d = m.path(path).offsets;
    if (d.pitch_points == 0)
      check_.fail(t, "path " + std::to_string(path) + " has no pitch error data");
    const auto number = static_cast<uint16_t>(check_.integer(t, "number", 0, d.pitch_points - 1));
    d.pitch[number] = static_cast<int8_t>(check_.integer(t, "value", -8, 7));
  }

  // A value of work shift set 1 or 2 (tables 236 and 237), one axis or every axis from 1.
  void read_work_shift(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "set", "axis", "value", "values"});
    const uint16_t path = path_of(m, t);
    OffsetDecls& d = m.path(path).offsets;
    if (!d.work_shift) check_.fail(t, "path " + std::to_string(path) + " has no work shift");
    const int set = static_cast<int>(check_.integer(t, "set", 1, 2)) - 1;
    for (const auto& [axis, v] : axis_values(m, path, t)) d.shifts[{set, axis}] = v;
  }

  // A B-axis offset: types 0 and 1 with the tool offsets' memory type 1, else type 0 only.
  void read_b_tool_offset(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "number", "type", "value"});
    const uint16_t path = path_of(m, t);
    OffsetDecls& d = m.path(path).offsets;
    if (!d.b_axis) check_.fail(t, "path " + std::to_string(path) + " has no B-axis offsets");
    const int64_t last_type = d.tool_memory_type.value_or(0) == 1 ? 1 : 0;
    const auto number = static_cast<uint16_t>(check_.integer(t, "number", 1, b_offset_count));
    const auto type = static_cast<uint16_t>(check_.integer(t, "type", 0, last_type));
    d.b_values[{type, number}] =
        static_cast<int32_t>(check_.integer(t, "value", INT32_MIN, INT32_MAX));
  }

  // ----- Histories (sim/history_data.h): entries added after the path's own, newest last. -----

  HistoryData& history_of(Machine& m, uint16_t path) {
    std::optional<HistoryData>& h = m.path(path).history;
    if (!h) h.emplace();
    return *h;
  }

  // `key`: a list of `n` integers, each in [low, high].
  std::vector<uint16_t> fixed_list(const toml::table& t, const char* key, size_t n,
                                   const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    const toml::node* node = t.get(key);
    if (node == nullptr) check_.fail(t, std::string(key) + " missing");
    const std::vector<int64_t> v = check_.integers(*node, key, 0, 0xffff);
    if (v.size() != n)
      check_.fail(*node, std::string(key) + " must hold " + std::to_string(n) + " numbers");
    std::vector<uint16_t> out;
    for (size_t i = 0; i < n; ++i) {
      if (v[i] < ranges[i].first || v[i] > ranges[i].second)
        check_.fail(*node, std::string(key) + " " + std::to_string(v[i]) + " out of range");
      out.push_back(static_cast<uint16_t>(v[i]));
    }
    return out;
  }
  HistoryDate read_date(const toml::table& t) {
    const std::vector<uint16_t> v =
        fixed_list(t, "date", 6, {{1900, 2099}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}});
    HistoryDate d{};
    std::copy(v.begin(), v.end(), d.begin());
    return d;
  }

  void read_alarm_history(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "date", "number", "axis", "text"});
    const uint16_t path = path_of(m, t);
    AlarmHistoryEntry e;
    e.date = read_date(t);
    e.number = static_cast<uint16_t>(check_.integer(t, "number", 0, 9999));
    e.axis = static_cast<uint8_t>(check_.optional_integer(t, "axis", 1, 32).value_or(0) - 1);
    e.kept_text = check_.optional_string(t, "text").value_or("");
    if (e.kept_text.size() > 32) check_.fail(t, "an alarm history text holds 32 characters");
    HistoryData& h = history_of(m, path);
    if (!e.kept_text.empty()) h.kept_texts = true;
    if (h.alarms.size() >= 4000) check_.fail(t, "more alarm history entries than the CNC keeps");
    h.alarms.push_back(std::move(e));
  }

  void read_message_history(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "date", "number", "text"});
    const uint16_t path = path_of(m, t);
    MessageHistoryEntry e;
    e.date = read_date(t);
    e.number = static_cast<uint16_t>(check_.integer(t, "number", 0, 9999));
    e.text = check_.optional_string(t, "text").value_or("");
    HistoryData& h = history_of(m, path);
    const size_t room = 0x870 / (history_text_size(h.message_class) + 14u);
    if (h.messages.size() >= room)
      check_.fail(t, "the message history holds " + std::to_string(room) + " entries");
    if (e.text.size() >= history_text_size(h.message_class))
      check_.fail(t, "the text is longer than an entry holds");
    h.messages.push_back(std::move(e));
  }

  void read_operation_history(Machine& m, const toml::table& t) {
    check_.only(t, {"path", "key", "date", "time", "words"});
    const uint16_t path = path_of(m, t);
    std::vector<uint16_t> words;
    int given = 0;
    if (auto key = check_.optional_integer(t, "key", 0, 0xff)) {
      words = op_key(static_cast<uint8_t>(*key));
      ++given;
    }
    if (t.get("date") != nullptr) {
      const auto v = fixed_list(t, "date", 3, {{1900, 2099}, {1, 12}, {1, 31}});
      words = op_date(v[0], v[1], v[2]);
      ++given;
    }
    if (t.get("time") != nullptr) {
      const auto v = fixed_list(t, "time", 3, {{0, 23}, {0, 59}, {0, 59}});
      words = op_time(v[0], v[1], v[2]);
      ++given;
    }
    if (const toml::node* w = t.get("words")) {
      for (int64_t x : check_.integers(*w, "words", 0, 0xffff))
        words.push_back(static_cast<uint16_t>(x));
      ++given;
    }
    if (given != 1 || words.empty()) check_.fail(t, "give one of key, date, time or words");
    HistoryData& h = history_of(m, path);
    const uint32_t size = h.current_layout ? uint32_t{h.ring_size} * 1024 : h.ring_size;
    if (2 * (h.operations.size() + words.size()) >= size)
      check_.fail(t, "more operation history words than the ring holds");
    h.operations.insert(h.operations.end(), words.begin(), words.end());
  }

  Checker check_;
  SimulatorSetup& setup_;
  Preset default_preset_;
};

}  // namespace

ScenarioError::ScenarioError(const std::string& file_, uint32_t line_, const std::string& reason_)
    : std::runtime_error(file_ + (line_ != 0 ? ":" + std::to_string(line_) : "") + ": " + reason_),
      file(file_),
      line(line_),
      reason(reason_) {}

void apply_scenario(std::string_view text, const std::string& file, SimulatorSetup& setup,
                    Preset default_preset) {
  toml::table root;
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    throw ScenarioError(file, e.source().begin.line, std::string(e.description()));
  }
  SimulatorSetup result = setup;  // laid over a copy: a bad scenario changes nothing
  Reader(file, result, default_preset).read(root);
  // The builders' own checks, before kelvo-sim starts serving.
  for (const auto& [node, machine] : result.machines) {
    try {
      (void)machine.build();
    } catch (const std::exception& e) {
      throw ScenarioError(file, 0, "node " + std::to_string(node) + ": " + e.what());
    }
  }
  setup = std::move(result);
}

// Only a regular file is read, and at most scenario_size_limit bytes of it: a directory, a
// device or a pipe given by mistake is refused at once instead of read without end.
void apply_scenario_file(const std::string& path, SimulatorSetup& setup, Preset default_preset) {
  // Non-blocking, so that opening a pipe without a writer does not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw ScenarioError(path, 0, "cannot be read");
  std::string text;
  const char* refusal = nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    refusal = "cannot be read";
  } else if (!S_ISREG(st.st_mode)) {
    refusal = "is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > scenario_size_limit) {
    refusal = "is larger than 16 MB";
  } else {
    // One byte beyond the limit tells a file that grew since.
    text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    for (;;) {
      if (done == text.size()) {
        if (text.size() > scenario_size_limit) break;
        text.resize(std::min<size_t>(text.size() * 2, scenario_size_limit + 1));
      }
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) refusal = "cannot be read";
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done > scenario_size_limit) refusal = "is larger than 16 MB";
    text.resize(done);
  }
  ::close(fd);
  if (refusal != nullptr) throw ScenarioError(path, 0, refusal);
  apply_scenario(text, path, setup, default_preset);
}

void apply_board(const NodeBoard& state, SimBoard& board, uint8_t node) {
  if (state.link_up) board.set_link_up(node, *state.link_up);
  if (state.cnc_ready) board.set_cnc_ready(node, *state.cnc_ready);
  if (state.board_error) board.set_board_error(node, *state.board_error);
  if (state.status_word) board.set_status_word(node, *state.status_word);
}

}  // namespace kelvo::sim
