#include "sim/reserved_channel_data.h"

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> drive_table_bytes(const std::vector<DriveBlock>& blocks) {
  std::vector<uint8_t> out(reserved_channel::drive_first_block, 0);
  for (const DriveBlock& block : blocks) {
    std::vector<uint8_t> items;
    for (const DriveItem& item : block.items) {
      put16(items, static_cast<uint16_t>(item.kind << 13));
      put16(items, item.value);
      if (item.kind == 1) put16(items, 0);
    }
    put16(items, 7u << 13);
    put16(out, static_cast<uint16_t>(items.size()));
    put16(out, block.first);
    put16(out, 0);
    out.insert(out.end(), items.begin(), items.end());
  }
  out.insert(out.end(), 6, 0);  // the block of length 0 that ends the chain
  return out;
}

void add_drive_table(PathRef path, const std::vector<DriveBlock>& blocks, uint32_t value_base) {
  path.table(reserved_channel::drive_table, drive_table_bytes(blocks))
      .config_long(reserved_channel::drive_value_base, value_base);
}

void add_reserved_channel_tables(CncImage& cnc, uint16_t path) {
  cnc.path(path).empty_table(reserved_channel::command_table, reserved_channel::block_size);
  // 64 KB, of which a directory entry's u16 size can say only 0xffff.
  const uint32_t area = cnc.alloc(reserved_channel::data_size);
  cnc.poke_bytes(CncImage::table_space, area, std::vector<uint8_t>(reserved_channel::data_size));
  cnc.path(path).entry(reserved_channel::data_table, 0xffff, CncImage::table_space, area);
}

void add_reserved_channel_data(Machine& m) {
  // The mill has the channel only: table 273 is also the CNC's index of diagnosis numbers 560
  // to 580, and the layout parameters add to its parameters, both of which the transfer budgets
  // measure on the mill.
  const bool mill = m.kind == Preset::mill;
  for (auto& [path, d] : m.paths) {
    d.builders.push_back([mill](CncImage& cnc, uint16_t p, const PathData&) {
      add_reserved_channel_tables(cnc, p);
      if (mill) return;
      const uint32_t area = cnc.system_area();
      // Numbers 500 to 509, a gap to 560, then 560 to 579; 573 lies at system-area byte 1944.
      std::vector<DriveItem> first, second;
      for (uint16_t i = 0; i < 10; ++i)
        first.push_back(drive_data(static_cast<uint16_t>(1900 + i)));
      first.push_back(drive_gap(50));
      for (uint16_t i = 0; i < 20; ++i)
        second.push_back(drive_data6(static_cast<uint16_t>(i == 13 ? 1944 : 1920 + i)));
      first.insert(first.end(), second.begin(), second.end());
      add_drive_table(cnc.path(p), {{.first = 500, .items = first}}, area);
      cnc.poke8(CncImage::table_space, area + 1944, 3);
    });
    // The layout parameters on every machine but the mill, whose parameter count the transfer
    // budgets measure.
    if (m.kind == Preset::mill) continue;
    const auto axes = static_cast<size_t>(m.image.path(path).info().controlled_axes);
    std::vector<int32_t> gains(axes);
    for (size_t i = 0; i < axes; ++i) gains[i] = static_cast<int32_t>(1000 + 250 * i);
    d.default_param(
        {.number = 5920, .type = type_word, .kind = ValueKind::per_axis, .values = gains});
    d.default_param({.number = 5921, .type = type_word, .values = {16}});
    d.default_param({.number = 5922, .type = type_word, .values = {4096}});
  }
}

}  // namespace kelvo::sim
