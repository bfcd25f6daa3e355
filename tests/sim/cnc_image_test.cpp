// The CNC image builders: the presets hold what a handle open checks, tables are placed without
// overlap, write_to copies only what the image wrote, and the ring views act as the CNC.
#include "sim/cnc_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/directory.h"
#include "core/rings.h"

namespace kelvo::sim {
namespace {

namespace h = sim::window_header;

// Reads of one path window in a BusMemory, as the open reads them.
struct Window {
  const BusMemory& mem;
  uint16_t path;
  uint32_t base() const { return uint32_t(path - 1) << 16; }
  uint16_t word(uint32_t off) const { return mem.window16(base() + off); }
  uint32_t dword(uint32_t off) const { return mem.window32(base() + off); }
  uint16_t entry_size(uint16_t n) const { return word(dword(h::directory) + 8u * n); }
  uint32_t info() const {  // the record through the information channel's slot 0
    const uint32_t header = dword(h::channel_table) + 0x100;
    return dword(dword(header + 4) + 4);
  }
  uint16_t info_length() const { return word(dword(dword(h::channel_table) + 0x104)); }
};

using list = std::vector<std::pair<uint16_t, uint16_t>>;
const list main_required = {{0, 0},   {11, 23}, {25, 28},   {34, 34},   {37, 37},   {40, 40},
                            {49, 82}, {87, 91}, {166, 166}, {116, 118}, {125, 127}, {132, 166}};
const list loader_required = {{0, 0},     {11, 23},   {25, 28},   {34, 34},   {37, 37},
                              {40, 40},   {49, 80},   {87, 91},   {166, 166}, {116, 118},
                              {125, 127}, {132, 134}, {137, 147}, {150, 166}};

struct PresetCase {
  const char* name;
  std::function<CncImage()> make;
  std::vector<uint16_t> paths;
  bool mill;
  uint8_t path_count;  // the record's count of main paths
};

class Presets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(Presets, HoldWhatTheOpenChecks) {
  const PresetCase& c = GetParam();
  BusMemory mem;
  c.make().write_to(mem);
  for (uint16_t p : c.paths) {
    SCOPED_TRACE("path " + std::to_string(p));
    const Window w{mem, p};
    EXPECT_GE(w.word(h::directory_count), 168);
    EXPECT_GE(w.word(h::config_size), 234);
    const uint32_t info = w.info();
    EXPECT_GE(w.info_length(), 0x1a);
    EXPECT_EQ(w.word(info + 0x04), two_chars(" Q"));
    EXPECT_EQ(w.word(info + 0x18), c.mill ? 1 : 2);
    const bool loader = p >= 5;
    for (const auto& [first, last] : loader ? loader_required : main_required) {
      for (uint32_t n = first; n <= last; ++n) EXPECT_NE(w.entry_size(uint16_t(n)), 0) << n;
    }
    if (!c.mill) {
      EXPECT_NE(w.entry_size(97), 0);
    }
    EXPECT_NE(w.entry_size(169), 0);
    if (mem.window8(w.base() + info + 0x13) == '1') {  // the PMC directory
      const uint32_t pmc = w.dword(h::pmc_directory);
      EXPECT_GE(w.word(h::pmc_directory_count), 4);
      EXPECT_NE(w.word(pmc + 0), 0);
      EXPECT_NE(w.word(pmc + 8), 0);
    }
  }
  const Window first{mem, 1};
  EXPECT_EQ(mem.window8(first.info() + 0x12), c.path_count);
}

INSTANTIATE_TEST_SUITE_P(
    All, Presets,
    ::testing::Values(PresetCase{"mill", CncImage::mill, {1}, true, 1},
                      PresetCase{"lathe", CncImage::lathe, {1}, false, 1},
                      PresetCase{"two_path", CncImage::two_path, {1, 2}, false, 2},
                      PresetCase{
                          "loader", [] { return CncImage::with_loader(2); }, {1, 5, 6}, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CncImage, LoaderPresetReportsItsLoaderPaths) {
  CncImage cnc = CncImage::with_loader(3);
  for (uint16_t p : {1, 5, 6, 7}) {
    EXPECT_EQ(cnc.path(p).info().loader_paths, 3) << p;
    EXPECT_EQ(cnc.path(p).info().option_flags & 1, 1) << p;
  }
  EXPECT_FALSE(cnc.has_path(2));
  EXPECT_FALSE(cnc.has_path(8));
}

TEST(CncImage, TablesArePlacedApartAndKeepTheirPlaceWhileTheyFit) {
  CncImage cnc;
  auto p = cnc.path(1);
  p.table(10, {1, 2, 3, 4}).table(11, {5, 6});
  const uint32_t a10 = p.table_address(10), a11 = p.table_address(11);
  EXPECT_GE(a11, a10 + 4);
  EXPECT_GE(a10, CncImage::table_heap_start);
  p.table(10, {9, 9});  // fits: same place
  EXPECT_EQ(p.table_address(10), a10);
  EXPECT_EQ(p.entry_of(10).size, 2);
  p.table(10, std::vector<uint8_t>(64, 1));  // grows: a new place
  EXPECT_GT(p.table_address(10), a11);
  EXPECT_EQ(p.entry_of(10).space, CncImage::table_space);
  p.table_in_window(12, {7});
  EXPECT_EQ(p.entry_of(12).space, cnc.window_space_code);
  BusMemory mem;
  cnc.write_to(mem);
  EXPECT_EQ(mem.peek8(CncImage::table_space, a11 + 1), 6);
  EXPECT_EQ(mem.window8(p.table_address(12)), 7);
}

TEST(CncImage, DirectoryCountGrowsWithTheTablesUpToItsRoom) {
  CncImage cnc;
  auto p = cnc.path(2);
  p.directory_count(100);
  p.table(120, {1});
  EXPECT_EQ(p.directory_count(), 121);
  p.table(20, {1});
  EXPECT_EQ(p.directory_count(), 121);
  EXPECT_THROW(p.table(512, {1}), std::out_of_range);
  EXPECT_THROW(p.directory_count(513), std::out_of_range);
  BusMemory mem;
  cnc.write_to(mem);
  EXPECT_EQ(Window({mem, 2}).word(h::directory_count), 121);
}

TEST(ImageMemory, RunsCrossPagesAndWrapWithinTheSpace) {
  ImageMemory image;
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  image.write(3, 0xffa, bytes.data(), bytes.size());
  image.write(3, 0xfffffe, bytes.data(), 4);  // the last two land at 0 and 1
  std::vector<uint8_t> back(12, 0xee);
  image.read(3, 0xff9, back.data(), back.size());
  EXPECT_EQ(back, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
  BusMemory mem;
  mem.poke8(3, 0xff9, 0x55);  // not written by the image: kept
  image.copy_to(mem);
  EXPECT_EQ(mem.peek8(3, 0xff9), 0x55);
  EXPECT_EQ(mem.peek32(3, 0x1000), 0x0a090807u);
  EXPECT_EQ(mem.peek16(3, 0xfffffe), 0x0201);
  EXPECT_EQ(mem.peek16(3, 0), 0x0403);
}

TEST(CncImage, WriteToCopiesOnlyWhatTheImageWrote) {
  BusMemory mem;
  mem.set_window16(0xd0002, 1);  // board state elsewhere in the window
  mem.poke8(CncImage::table_space, CncImage::table_heap_start + 0x5000, 0x77);
  CncImage cnc = CncImage::mill();
  cnc.write_to(mem);
  EXPECT_EQ(mem.window16(0xd0002), 1);
  EXPECT_EQ(mem.peek8(CncImage::table_space, CncImage::table_heap_start + 0x5000), 0x77);
}

TEST(CncImage, InfoRecordIsWrittenWholeWithItsLength) {
  CncImage cnc = CncImage::lathe();
  cnc.path(1).info().length = 0x18;
  cnc.path(1).info().machining_kind = 7;
  BusMemory mem;
  cnc.write_to(mem);
  const Window w{mem, 1};
  EXPECT_EQ(w.info_length(), 0x18);
  EXPECT_EQ(w.word(w.info() + 0x18), 7);  // beyond the length, still there
  EXPECT_EQ(w.word(w.info() + 0x06), two_chars(" T"));
}

TEST(CncImage, SystemAreaSlotsKeepMemoryAndTransferArea) {
  CncImage cnc = CncImage::mill();
  cnc.module_slot(2, 0x41, 0x07).keep_memory(0x123000, 0x80);
  const TransferLayout t = cnc.transfer_area(4, 0x2000);
  BusMemory mem;
  cnc.write_to(mem);
  const uint32_t area = cnc.system_area();
  EXPECT_EQ(cnc.path(1).table_address(169), area);
  EXPECT_EQ(mem.peek16(CncImage::table_space, area + 0xc4), 0x4107);
  EXPECT_EQ(mem.peek8(CncImage::table_space, area + 0xc8), sim::transfer_area_fields::segment_code);
  EXPECT_EQ(mem.peek32(CncImage::table_space, area + 0x486), 0x123000u);
  EXPECT_EQ(mem.peek32(CncImage::table_space, area + 0x48a), 0x80u);
  EXPECT_EQ(cnc.path(1).table_address(sim::transfer_area_fields::table),
            sim::transfer_area_fields::bias + t.area);
  EXPECT_EQ(mem.peek32(4, window_base + t.area + sim::transfer_area_fields::header_pointer),
            sim::transfer_area_fields::bias + t.header);
  EXPECT_EQ(mem.peek32(4, window_base + t.area + sim::transfer_area_fields::data_pointer),
            sim::transfer_area_fields::bias + t.data);
  EXPECT_EQ(mem.peek32(4, window_base + t.header), 0x2000u);
}

TEST(CncImage, PathsMadeLaterGetTheSystemArea) {
  CncImage cnc = CncImage::mill();
  EXPECT_EQ(cnc.path(3).table_address(169), cnc.system_area());
}

TEST(RingView, ActsAsTheCncSide) {
  CncImage cnc;
  cnc.path(2).ring(sim::channel::request, 4, 32);
  const RingLayout& r = cnc.path(2).ring_layout(sim::channel::request);
  BusMemory mem;
  cnc.write_to(mem);
  RingView view = cnc.path(2).ring_view(mem, sim::channel::request);
  EXPECT_EQ(mem.window16(0x10000 + r.header), 4);
  EXPECT_EQ(view.buffer(3), 0x10000 + r.buffers + 3 * 32);
  view.put_record(3, std::vector<uint8_t>(40, 0xab));  // clipped to the buffer
  EXPECT_EQ(view.slot_length(3), 32);
  EXPECT_EQ(view.record(3), std::vector<uint8_t>(32, 0xab));
  view.set_slot_length(3, 500);
  EXPECT_EQ(view.record(3).size(), 32u);

  int rung = 0;
  view.on_doorbell([&](uint8_t, uint32_t, uint32_t) { ++rung; });
  view.set_cnc_index(2);  // the CNC's own writes ring nothing
  EXPECT_EQ(view.cnc_index(), 2);
  const uint16_t pc = 1;
  mem.bus_write(r.doorbell_space, r.doorbell, &pc, 2);
  EXPECT_EQ(rung, 1);
  EXPECT_EQ(view.doorbell_word(0), 1);
}

}  // namespace
}  // namespace kelvo::sim
