#include "sim/tool_life_handlers.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// A tool of a group as the CNC stores it.
struct StoredTool {
  uint32_t number = 0;
  uint32_t length = 0;
  uint32_t radius = 0;
  uint32_t status = 0;
};

// The tool-life tables of one path in the node's memory.
class PathArea {
 public:
  PathArea(BusMemory& mem, uint16_t path, const ToolLifeShape& shape)
      : mem_(mem), shape_(shape), records_(table_entry_in(mem, path, 85)) {
    // The offset count and the lathe number width as the CNC's memory holds them.
    const uint32_t window = (uint32_t{path} - 1) << 16;
    const uint32_t config = window + mem.window32(window + window_header::config_block);
    const uint16_t offsets = mem.window16(config + 6);
    const DirectoryEntry t100 = table_entry_in(mem, path, 100);
    shape_.large_offsets = offsets > 400;
    shape_.wide_lathe =
        offsets >= 400 || (t100.address != 0 &&
                           (mem.peek8(static_cast<uint8_t>(t100.space), t100.address) & 0x40) != 0);
  }

  bool valid(int32_t g) const { return records_.address != 0 && g >= 1 && g <= shape_.max_groups; }
  uint32_t tools() const { return shape_.max_tools; }

  uint32_t record(uint16_t g) const { return records_.address + (g - 1u) * shape_.group_size(); }

  uint32_t count(uint16_t g) const {
    uint32_t n = 0;
    while (n < tools() && tool(g, n + 1).status != 0) ++n;
    return n;
  }

  StoredTool tool(uint16_t g, uint32_t i) const {
    StoredTool t;
    if (shape_.mill) {
      const uint32_t e = entry(g, i);
      const uint32_t ow = offset_width(), nw = number_width();
      const uint32_t stored = read(e + ow, nw);
      const uint32_t shift = nw == 4 ? 30 : 14;
      t.status = (stored >> shift) & 3;
      t.number = stored & ~(3u << shift);
      t.length = read(e, ow);
      t.radius = read(e + ow + nw, ow);
    } else {
      t.number = read(lathe_entry(g, i), lathe_width());
      t.status = t.number != 0 ? 1 : 0;
    }
    return t;
  }

  void set_tool(uint16_t g, uint32_t i, const StoredTool& t) {
    if (shape_.mill) {
      const uint32_t e = entry(g, i);
      const uint32_t ow = offset_width(), nw = number_width();
      const uint32_t shift = nw == 4 ? 30 : 14;
      write(e, t.length, ow);
      write(e + ow, (t.number & ~(3u << shift)) | ((t.status & 3) << shift), nw);
      write(e + ow + nw, t.radius, ow);
    } else {
      write(lathe_entry(g, i), t.number, lathe_width());
    }
  }

  void set_life(uint16_t g, uint32_t v) { write(record(g), v, shape_.eight_digit ? 4 : 2); }
  void set_counter(uint16_t g, uint32_t v) {
    if (shape_.extended())
      write(records_.address + shape_.extended_offset(1, g), v, 4);
    else
      write(record(g) + 2, v, 2);
  }
  void set_time(uint16_t g, bool time) {
    const uint8_t flags = mem_.peek8(space(), record(g) + 4);
    mem_.poke8(space(), record(g) + 4, static_cast<uint8_t>(time ? flags | 0x40 : flags & ~0x40));
  }
  bool time(uint16_t g) const { return (mem_.peek8(space(), record(g) + 4) & 0x40) != 0; }
  void set_extra(uint32_t array, uint16_t g, uint32_t v) {
    write(records_.address + shape_.extended_offset(array, g), v, 4);
  }
  void clear_group(uint16_t g) {
    for (uint32_t i = 0; i < shape_.group_size(); ++i) mem_.poke8(space(), record(g) + i, 0);
    if (shape_.extended()) set_counter(g, 0);
  }
  const ToolLifeShape& shape() const { return shape_; }

 private:
  uint8_t space() const { return static_cast<uint8_t>(records_.space); }
  uint32_t offset_width() const { return shape_.large_offsets ? 2 : 1; }
  uint32_t number_width() const { return shape_.eight_digit ? 4 : 2; }
  uint32_t lathe_width() const { return shape_.wide_lathe ? 4 : 2; }
  uint32_t entry(uint16_t g, uint32_t i) const {
    return record(g) + 9 + (i - 1) * shape_.entry_size();
  }
  uint32_t lathe_entry(uint16_t g, uint32_t i) const {
    return record(g) + 8 + (i - 1) * lathe_width();
  }
  uint32_t read(uint32_t at, uint32_t width) const {
    uint32_t v = 0;
    for (uint32_t k = 0; k < width; ++k) v |= uint32_t{mem_.peek8(space(), at + k)} << (8 * k);
    return v;
  }
  void write(uint32_t at, uint32_t v, uint32_t width) {
    for (uint32_t k = 0; k < width; ++k)
      mem_.poke8(space(), at + k, static_cast<uint8_t>(v >> (8 * k)));
  }

  BusMemory& mem_;
  ToolLifeShape shape_;
  DirectoryEntry records_;
};

// Group and index checks of the requests; the answer when they fail.
std::optional<Answer> bad_group(const PathArea& a, int32_t g) {
  if (!a.valid(g)) return Answer::fail(3);
  return std::nullopt;
}

// Tools i .. count moved one place towards the end (insert) or the start (delete).
void insert_tool(PathArea& a, uint16_t g, uint32_t i, const StoredTool& t) {
  for (uint32_t k = a.count(g); k >= i; --k) a.set_tool(g, k + 1, a.tool(g, k));
  a.set_tool(g, i, t);
}
void delete_tool(PathArea& a, uint16_t g, uint32_t i) {
  const uint32_t n = a.count(g);
  for (uint32_t k = i; k < n; ++k) a.set_tool(g, k, a.tool(g, k + 1));
  a.set_tool(g, n, StoredTool{});
}

uint32_t item(const ReceivedRequest& r, uint32_t k) { return r.data_long(4 * k); }

}  // namespace

void install_tool_life_handlers(CncServer& server, BusMemory& mem,
                                std::map<uint16_t, ToolLifeShape> shapes) {
  auto area = [&mem, shapes](uint16_t path) -> std::optional<PathArea> {
    const auto it = shapes.find(path);
    if (it == shapes.end()) return std::nullopt;
    return PathArea(mem, path, it->second);
  };
  // 600, 649: by tool number.
  auto by_number = [area](const ReceivedRequest& r) {
    std::optional<PathArea> a = area(r.ring_path);
    if (!a) return Answer::fail(6);
    const auto g = static_cast<int16_t>(r.arguments[0]);
    if (auto bad = bad_group(*a, g)) return *bad;
    const uint32_t key =
        r.code == 649 ? r.arguments[1] | uint32_t{r.arguments[2]} << 16 : r.arguments[1];
    const uint32_t n = a->count(static_cast<uint16_t>(g));
    for (uint32_t i = 1; i <= n; ++i) {
      if (a->tool(static_cast<uint16_t>(g), i).number != key) continue;
      a->set_tool(static_cast<uint16_t>(g), i, {item(r, 0), item(r, 1), item(r, 2), item(r, 3)});
      return Answer::ok();
    }
    return Answer::fail(4);
  };
  server.on(600, by_number);
  server.on(649, by_number);
  // 601, 603, 605: by index.
  auto by_index = [area](const ReceivedRequest& r) {
    std::optional<PathArea> a = area(r.ring_path);
    if (!a) return Answer::fail(6);
    const auto g = static_cast<int16_t>(r.arguments[0]);
    if (auto bad = bad_group(*a, g)) return *bad;
    const auto group = static_cast<uint16_t>(g);
    const uint32_t i = r.arguments[1];
    const uint32_t n = a->count(group);
    if (r.code == 605) {
      if (i < 1 || i > n) return Answer::fail(4);
      delete_tool(*a, group, i);
      return Answer::ok();
    }
    if (r.code == 603) {
      if (i < 1 || i > a->tools()) return Answer::fail(4);
      if (n >= a->tools()) return Answer::fail(5);
      insert_tool(*a, group, std::min(i, n + 1), {item(r, 0), 0, 0, 1});
      return Answer::ok();
    }
    if (i < 1 || i > n + 1 || i > a->tools()) return Answer::fail(4);
    StoredTool t{item(r, 0), item(r, 1), item(r, 2), item(r, 3)};
    if (t.status == 0) t.status = 1;  // a tool written is in the list
    a->set_tool(group, i, t);
    return Answer::ok();
  };
  for (uint16_t code : {uint16_t{601}, uint16_t{603}, uint16_t{605}}) server.on(code, by_index);
  // 602, 654, 655, 84, 606, 604: by group.
  auto by_group = [area](const ReceivedRequest& r) {
    std::optional<PathArea> a = area(r.ring_path);
    if (!a) return Answer::fail(6);
    const auto first = static_cast<int16_t>(r.arguments[0]);
    const auto last = static_cast<int16_t>(r.code == 604 ? r.arguments[0] : r.arguments[2]);
    if (auto bad = bad_group(*a, first)) return *bad;
    if (auto bad = bad_group(*a, last); bad || last < first) return Answer::fail(3);
    if ((r.code == 654 || r.code == 655) && !a->shape().extended()) return Answer::fail(6);
    if (r.code == 84 && r.record.size() >= r.length + 16u &&
        (r.record[12 + r.length] | r.record[13 + r.length] << 8 | r.record[14 + r.length] << 16 |
         uint32_t{r.record[15 + r.length]} << 24) != a->record(static_cast<uint16_t>(first)) + 2)
      return Answer::fail(5);
    for (int32_t g = first; g <= last; ++g) {
      const auto group = static_cast<uint16_t>(g);
      const uint32_t k = static_cast<uint32_t>(g - first);
      switch (r.code) {
        case 602:
          a->set_life(group, item(r, 4 * k + 1));
          a->set_time(group, item(r, 4 * k + 3) != 0);
          a->set_counter(group, item(r, 4 * k + 2) * (item(r, 4 * k + 3) != 0 ? 15 : 1));
          break;
        case 654:
          a->set_extra(3, group, item(r, k));
          break;
        case 655:
          a->set_extra(2, group, item(r, k));
          break;
        case 84:
          a->set_life(group, item(r, 3 * k + 1));
          a->set_counter(group, item(r, 3 * k + 2));
          break;
        case 606:
          a->set_counter(group, 0);
          break;
        case 604:
          a->clear_group(group);
          break;
        default:
          break;
      }
    }
    return Answer::ok();
  };
  for (uint16_t code :
       {uint16_t{602}, uint16_t{654}, uint16_t{655}, uint16_t{84}, uint16_t{606}, uint16_t{604}})
    server.on(code, by_group);
}

std::map<uint16_t, ToolLifeShape> tool_life_shapes(const Machine& machine) {
  std::map<uint16_t, ToolLifeShape> shapes;
  for (const auto& [p, data] : machine.paths)
    if (data.tool_life.shape) {
      shapes[p] = *data.tool_life.shape;
      shapes[p].eight_digit = eight_digit_tool_life(data);  // as Machine::build lays it
    }
  return shapes;
}

}  // namespace kelvo::sim
