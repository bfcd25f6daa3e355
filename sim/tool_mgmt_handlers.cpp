#include "sim/tool_mgmt_handlers.h"

#include <algorithm>
#include <cstring>

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"

namespace kelvo::sim {
namespace {

constexpr size_t tool_size = 220;
constexpr uint16_t group_table = 208;

// Byte offset and width of the item kinds of request 691.
struct ItemField {
  uint16_t offset;
  uint8_t width;
};
bool item_field(uint16_t kind, ItemField& f) {
  if (kind <= 3)
    f = {static_cast<uint16_t>(4 * kind), 4};
  else if (kind == 5 || kind == 6)
    f = {static_cast<uint16_t>(16 + kind - 5), 1};
  else if (kind >= 7 && kind <= 9)
    f = {static_cast<uint16_t>(18 + 2 * (kind - 7)), 2};
  else if (kind == 10 || kind == 11)
    f = {static_cast<uint16_t>(24 + 4 * (kind - 10)), 4};
  else if (kind >= 12 && kind <= 15)
    f = {static_cast<uint16_t>(60 + 4 * (kind - 12)), 4};
  else
    return false;
  return true;
}

// A response's data: two bytes the reader skips, then the answer.
std::vector<uint8_t> answer_bytes(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(2 + n, 0);
  for (size_t i = 0; i < n; ++i) out[2 + i] = p[i];
  return out;
}

}  // namespace

std::vector<uint8_t> ToolStore::tool(uint16_t path, uint16_t number) const {
  std::lock_guard lock(mutex_);
  auto p = paths_.find(path);
  if (p == paths_.end()) return {};
  auto t = p->second.tools.find(number);
  return t == p->second.tools.end() ? std::vector<uint8_t>{} : t->second;
}
bool ToolStore::has_tool(uint16_t path, uint16_t number) const {
  return !tool(path, number).empty();
}
std::map<std::pair<int16_t, int16_t>, int16_t> ToolStore::magazine(uint16_t path) const {
  std::lock_guard lock(mutex_);
  auto p = paths_.find(path);
  return p == paths_.end() ? std::map<std::pair<int16_t, int16_t>, int16_t>{} : p->second.magazine;
}

std::shared_ptr<ToolStore> install_tool_mgmt_handlers(
    CncServer& server, BusMemory& mem, const std::map<uint16_t, ToolMgmtData>& data) {
  auto store = std::make_shared<ToolStore>();
  for (const auto& [path, d] : data) {
    ToolStore::PathStore& s = store->paths_[path];
    for (const ToolSpec& t : d.tools) {
      std::vector<uint8_t> record(tool_size, 0);
      std::copy_n(t.record.begin(), std::min(t.record.size(), tool_size), record.begin());
      s.tools[t.number] = record;
    }
    for (const MagazineSpec& m : d.magazines) s.magazine[{m.a, m.b}] = m.c;
    for (const GeometrySpec& g : d.geometry) s.geometry[g.tool] = g.bytes;
  }
  // Every handler works on the store of the request's path under the store's lock.
  auto on = [&server, store](uint16_t code, auto body) {
    server.on(code, [store, body](const ReceivedRequest& r) {
      std::lock_guard lock(store->mutex_);
      return body(r, store->paths_[r.ring_path]);
    });
  };
  auto take_record = [&mem](const ReceivedRequest& r) {
    const uint32_t at = r.data_long(0);
    const uint16_t n = std::min<uint16_t>(r.data_word(6), tool_size);
    std::vector<uint8_t> record(tool_size, 0);
    for (uint16_t i = 0; i < n; ++i) record[i] = mem.window8(at + i);
    return record;
  };
  on(687, [take_record](const ReceivedRequest& r, ToolStore::PathStore& s) {
    const uint16_t number = r.arguments[2];
    if (s.tools.count(number) != 0) return Answer::fail(5);
    s.tools[number] = take_record(r);
    return Answer::ok();
  });
  on(688, [take_record](const ReceivedRequest& r, ToolStore::PathStore& s) {
    auto t = s.tools.find(r.arguments[2]);
    if (t == s.tools.end()) return Answer::fail(3);
    t->second = take_record(r);
    return Answer::ok();
  });
  on(689, [](const ReceivedRequest& r, ToolStore::PathStore& s) {
    return s.tools.erase(r.arguments[2]) != 0 ? Answer::ok() : Answer::fail(3);
  });
  on(690, [&mem](const ReceivedRequest& r, ToolStore::PathStore& s) {
    auto t = s.tools.find(r.arguments[2]);
    if (t == s.tools.end()) return Answer::fail(3);
    const uint32_t at = r.data_long(0);
    for (size_t i = 0; i < tool_size; ++i)
      mem.set_window8(at + static_cast<uint32_t>(i), t->second[i]);
    return Answer::ok();
  });
  on(691, [](const ReceivedRequest& r, ToolStore::PathStore& s) {
    auto t = s.tools.find(r.arguments[2]);
    if (t == s.tools.end()) return Answer::fail(3);
    ItemField f{};
    if (!item_field(r.arguments[1], f) || r.data.size() < f.width) return Answer::fail(4);
    std::copy_n(r.data.begin(), f.width, t->second.begin() + f.offset);
    return Answer::ok();
  });

  auto key = [](const ReceivedRequest& r) {
    return std::pair{static_cast<int16_t>(r.arguments[0]), static_cast<int16_t>(r.arguments[2])};
  };
  on(682, [key](const ReceivedRequest& r, ToolStore::PathStore& s) {
    s.magazine[key(r)] = static_cast<int16_t>(r.data_word(0));
    return Answer::ok();
  });
  on(683, [key](const ReceivedRequest& r, ToolStore::PathStore& s) {
    auto m = s.magazine.find(key(r));
    if (m == s.magazine.end()) return Answer::fail(3);
    m->second = static_cast<int16_t>(r.data_word(0));
    return Answer::ok();
  });
  on(684, [key](const ReceivedRequest& r, ToolStore::PathStore& s) {
    return s.magazine.erase(key(r)) != 0 ? Answer::ok() : Answer::fail(3);
  });
  on(685, [key](const ReceivedRequest& r, ToolStore::PathStore& s) {
    auto m = s.magazine.find(key(r));
    if (m == s.magazine.end()) return Answer::fail(3);
    const uint16_t c = static_cast<uint16_t>(m->second);
    return Answer::ok({0, 0, static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  });
  on(762, [](const ReceivedRequest& r, ToolStore::PathStore& s) {
    const int16_t magazine = static_cast<int16_t>(r.arguments[1]);
    const int16_t after = static_cast<int16_t>(r.arguments[2]);
    for (const auto& [k, c] : s.magazine) {
      if (k.first != magazine || k.second <= after || c != 0) continue;
      const uint16_t pot = static_cast<uint16_t>(k.second);
      return Answer::ok(
          {0, 0, 0, 0, static_cast<uint8_t>(pot), static_cast<uint8_t>(pot >> 8), 0, 0});
    }
    return Answer::fail(4);
  });
  on(763, [](const ReceivedRequest& r, ToolStore::PathStore& s) {
    auto g = s.geometry.find(r.arguments[0]);
    if (g == s.geometry.end()) return Answer::fail(3);
    return Answer::ok(answer_bytes(g->second.data(), g->second.size()));
  });
  on(764, [](const ReceivedRequest& r, ToolStore::PathStore& s) {
    if (r.data.size() < 5) return Answer::fail(2);
    std::array<uint8_t, 5> bytes{};
    std::copy_n(r.data.begin(), 5, bytes.begin());
    s.geometry[r.arguments[0]] = bytes;
    return Answer::ok();
  });
  on(639, [&mem](const ReceivedRequest& r, ToolStore::PathStore&) {
    const DirectoryEntry e = table_entry_in(mem, r.ring_path, group_table);
    const uint32_t first = r.arguments[0], n = r.arguments[2];
    if (e.size == 0 || first + n > e.size || r.data.size() < 2 * n) return Answer::fail(3);
    for (uint32_t i = 0; i < n; ++i)
      mem.poke8(entry_bus_space(e), entry_bus_address(e, first + i),
                static_cast<uint8_t>(r.data_word(2 * i)));
    return Answer::ok();
  });
  on(628, [&mem](const ReceivedRequest& r, ToolStore::PathStore&) {
    if (r.data.size() < sizeof(kv_comm_param)) return Answer::fail(2);
    kv_comm_param record;
    std::memcpy(&record, r.data.data(), sizeof record);
    for (const auto& [n, bytes] : comm_tables(record)) {
      const DirectoryEntry e = table_entry_in(mem, r.ring_path, n);
      if (e.size < bytes.size()) return Answer::fail(5);
      for (size_t i = 0; i < bytes.size(); ++i)
        mem.poke8(entry_bus_space(e), entry_bus_address(e, static_cast<uint32_t>(i)), bytes[i]);
    }
    return Answer::ok();
  });
  return store;
}

}  // namespace kelvo::sim
