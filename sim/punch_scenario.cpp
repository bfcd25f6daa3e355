// The scenario kinds of punch-press tool data: fields of an entry of the tool data (table 241).
#include <array>

#include "sim/punch_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// ----- punch-press tool data: fields of an entry of the tool data (table 241) -----
void read_punch_tool(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "entry", "tool", "shape", "size_x", "size_y", "angle"});
  const uint16_t path = check.path_of(m, t);
  PathRef p = m.image.path(path);
  constexpr uint16_t tool_table = 241;
  if (tool_table >= p.directory_count() || p.entry_of(tool_table).size < 4 + 6 * 5)
    check.fail(t, "this CNC keeps no punch-press tool data (the punch preset does)");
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
  const auto entry = static_cast<uint32_t>(check.integer(t, "entry", 1, entries));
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
    if (size != 2 && size != 4) check.fail(*v, std::string(f.key) + " is not a 2- or 4-byte field");
    const int64_t low = size == 2 ? 0 : INT32_MIN, high = size == 2 ? 0xffff : INT32_MAX;
    const int64_t value = check.integer(*v, f.key, low, high);
    const uint32_t at = base + offset + (entry - 1) * size;
    if (uint32_t{entry} * size > total) check.fail(t, "entry beyond the tool data");
    if (size == 2)
      m.image.poke16(CncImage::table_space, at, static_cast<uint16_t>(value));
    else
      m.image.poke32(CncImage::table_space, at, static_cast<uint32_t>(value));
  }
}

}  // namespace

std::span<const Kind> punch_kinds() {
  static constexpr Kind kinds[] = {
      {"punch_tool", read_punch_tool},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
