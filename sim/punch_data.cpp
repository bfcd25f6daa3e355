/*
 * Builds the tool, multi-tool, magazine and control tables of a punch machine, with the parameters
 * that go with them. Each table has two parts: the values lie in a block allocated in the table
 * space, and the directory table holds only a head with the block's address and a descriptor per
 * item. Values are gathered first because the block can be allocated only once its size is known,
 * and the address is then put into the head before the table is registered. Machines of other
 * presets are left unchanged.
 */
#include "sim/punch_data.h"

#include <cstring>
#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// Writes the low bytes of the value, lowest first. The vector must already reach to at + width, as
// nothing is grown or checked here; a negative value cast to unsigned keeps its two's complement
// bytes.
void put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t b = 0; b < width; ++b) bytes[at + b] = static_cast<uint8_t>(value >> (8 * b));
}

// One byte plus three 4-byte values. An item of this size is laid out in those parts, not as a
// single number.
constexpr uint16_t compound_size = 13;

}  // namespace

uint32_t build_item_table(CncImage& cnc, uint16_t path, uint16_t table,
                          const std::vector<ItemSpec>& items) {
  std::vector<uint8_t> data;
  // The head is the block's 4-byte address, then three words per item: its length in bytes, its
  // offset in the block and the size of one entry.
  std::vector<uint8_t> head(4 + 6 * items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const ItemSpec& item = items[i];
    const size_t total = size_t{item.size} * item.entries;
    // The length has to fit the 16-bit word of the descriptor.
    if (total > 0xffff) throw std::out_of_range("item array");
    const size_t offset = data.size();
    // The item is padded to a multiple of 4 so that the next one starts aligned, while the head
    // keeps the true length: 10 entries of 13 bytes are listed as 130 and take 132. The new bytes
    // are zero, so entries without a value read as 0.
    data.resize(offset + ((total + 3) & ~size_t{3}));
    if (item.size == compound_size) {
      // Per entry: a byte and three longs.
      for (size_t v = 0; v < item.values.size() && v / 4 < item.entries; ++v) {
        const size_t part = v % 4;
        put(data, offset + (v / 4) * compound_size + (part == 0 ? 0 : 1 + 4 * (part - 1)),
            static_cast<uint64_t>(item.values[v]), part == 0 ? 1 : 4);
      }
    } else {
      for (size_t e = 0; e < item.values.size() && e < item.entries; ++e)
        put(data, offset + e * item.size, static_cast<uint64_t>(item.values[e]), item.size);
    }
    put(head, 4 + 6 * i, total, 2);
    put(head, 6 + 6 * i, offset, 2);
    put(head, 8 + 6 * i, item.size, 2);
  }
  // At least 4 bytes are allocated, so even an empty list gets a block and an address of its own.
  const uint32_t base = cnc.alloc(static_cast<uint32_t>(std::max<size_t>(data.size(), 4)));
  if (!data.empty()) cnc.poke_bytes(CncImage::table_space, base, data);
  put(head, 0, base, 4);
  cnc.path(path).table(table, head);
  return base;
}

// Like the item table, but each item is a single value, so its descriptor is just size and offset.
// Values are padded to 4 bytes: sizes 2, 2, 4, 4 and 8 land at offsets 0, 4, 8, 12 and 16.
uint32_t build_control_table(CncImage& cnc, uint16_t path,
                             const std::vector<ControlItemSpec>& items) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> head(4 + 4 * items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t offset = data.size();
    data.resize(offset + ((items[i].size + 3u) & ~3u));
    put(data, offset, static_cast<uint64_t>(items[i].value), items[i].size);
    put(head, 4 + 4 * i, items[i].size, 2);
    put(head, 6 + 4 * i, offset, 2);
  }
  const uint32_t base = cnc.alloc(static_cast<uint32_t>(std::max<size_t>(data.size(), 4)));
  if (!data.empty()) cnc.poke_bytes(CncImage::table_space, base, data);
  put(head, 0, base, 4);
  cnc.path(path).table(240, head);
  return base;
}

void add_punch_data(Machine& machine) {
  if (machine.kind != Preset::punch) return;
  CncImage& cnc = machine.image;
  for (auto& [p, data] : machine.paths) {
    // Tool data: tool number, shape code, sizes X and Y, angle, multi-tool number, die
    // clearance, the punch offsets (a flag and three values), two counters.
    build_item_table(cnc, p, 241,
                     {{.size = 2, .entries = 10, .values = {101, 102, 103, 104, 105, 201, 202}},
                      {.size = 2, .entries = 10, .values = {1, 2, 3, 3, 0xffff, 1, 2}},
                      {.size = 4, .entries = 10, .values = {10000, 20000, 30000, 25000, 8000}},
                      {.size = 4, .entries = 10, .values = {10000, 5000, 30000, 25000, 8000}},
                      {.size = 4, .entries = 10, .values = {0, 45000, 90000}},
                      {.size = 2, .entries = 10, .values = {0, 0, 0, 0, 0, 1, 1}},
                      {.size = 2, .entries = 10, .values = {150, 150, 200, 200, 100}},
                      {.size = 13, .entries = 10, .values = {1, 10, -20, 0, 0, 0, 0, 0}},
                      {.size = 4, .entries = 10, .values = {1200, 800, 40, 0, 3}},
                      {.size = 4, .entries = 10, .values = {5000, 5000, 2000, 0, 100}}});
    // Multi-tool data: two multi-tool holders of four tools each.
    build_item_table(cnc, p, 242,
                     {{.size = 2, .entries = 8, .values = {201, 201, 201, 201, 202, 202}},
                      {.size = 4, .entries = 8, .values = {1, 2, 3, 4, 1, 2, 3, 4}},
                      {.size = 2, .entries = 8, .values = {0, 90, 180, 270}},
                      {.size = 13, .entries = 8, .values = {0, 1000, 0, 0}},
                      {.size = 4, .entries = 8, .values = {6000, 6000, 6000, 6000}},
                      {.size = 2, .entries = 8, .values = {12, 12, 12, 12, 16, 16}}});
    // Magazine data: four stations.
    build_item_table(cnc, p, 243,
                     {{.size = 4, .entries = 4, .values = {1, 2, 3, 4}},
                      {.size = 4, .entries = 4, .values = {101, 102, 103, 201}},
                      {.size = 2, .entries = 4, .values = {0, 0, 1, 1}},
                      {.size = 4, .entries = 4, .values = {0, 90000, 180000, 270000}},
                      {.size = 4, .entries = 4, .values = {1, 1, 2, 2}}});
    build_control_table(cnc, p, {{2, 1}, {2, 30}, {4, 500}, {4, 1000}, {8, 123456789}});
    cnc.path(p).config_word(0xee, 1).config_word(0xf0, 1).config_word(0xf2, 1);

    PathData& declared = data;  // a plain name: the lambda captures it
    // The lambda holds a reference to this path's data and is used only within the same pass of
    // the loop.
    auto declare = [&declared](ParamSpec decl) { declared.default_param(std::move(decl)); };
    declare({.number = 9957, .type = type_byte, .values = {0x04}});   // the zone option
    declare({.number = 16500, .type = type_byte, .values = {0x01}});  // width and centre
    const int32_t safety[4][3] = {{150000, 50000, 20000},
                                  {350000, 250000, 20000},
                                  {1250000, 1150000, 20000},
                                  {1450000, 1350000, 20000}};
    // The numbers run without a gap from 16505 (z = 1, k = 0) to 16516 (z = 4, k = 2), three for
    // each row of the array.
    for (int32_t z = 1; z <= 4; ++z)
      for (int32_t k = 0; k < 3; ++k)
        declare({.number = static_cast<uint16_t>(16502 + 3 * z + k),
                 .type = type_long,
                 .values = {safety[z - 1][k]}});
    for (int32_t z = 1; z <= 12; ++z) {
      // The numbers come in two runs: z from 1 to 8 fills 16517 to 16532, and z from 9 to 12 fills
      // 16551 to 16558. The jump leaves 16534 free for the selected zone below.
      const auto first = static_cast<uint16_t>(z <= 8 ? 16515 + 2 * z : 16533 + 2 * z);
      // Each zone gets a pair of limits around zero that widens with z, from 50000 and -50000 up
      // to 600000 and -600000, so every zone can be told apart by its values.
      declare({.number = first, .type = type_long, .values = {50000 * z}});
      declare(
          {.number = static_cast<uint16_t>(first + 1), .type = type_long, .values = {-50000 * z}});
    }
    declare({.number = 16534, .type = type_bit, .values = {1}});  // the selected zone
    // The byte is added only when the path's data has that G address; otherwise there would be no
    // area to hold it.
    if (data.pmc_area('G', 232, 1) != nullptr) data.pmc_bytes.push_back({'G', 232, {0x02}});
  }
}

}  // namespace kelvo::sim
