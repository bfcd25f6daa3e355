// Table directory lookups, the system information record, the flag tables, the system and
// configuration areas with their slot searches, and the transfer area.
#include "core/directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "tests/core/image_fixture.h"

namespace kelvo::testing {
namespace {

using core::table_directory_entry;
using core::two_chars;
using sim::CncImage;

bool same(const table_directory_entry& a, const table_directory_entry& b) {
  return a.size == b.size && a.space == b.space && a.address == b.address;
}
// An entry the library read against the one the CNC holds.
bool matches(const table_directory_entry& a, const sim::DirectoryEntry& b) {
  return a.size == b.size && a.space == b.space && a.address == b.address;
}

constexpr table_directory_entry garbage = {0x1111, 0x2222, 0x33333333};

// ----- lookups -----

class DirectoryLookups : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    CncImage cnc;
    cnc.path(1)
        .table(100, {1, 2, 3})
        .entry(101, 0, 5, 0x1234)  // size 0
        .entry(102, 8, 5, 0)       // address 0
        .table(167, {7})
        .directory_count(168);
    present_ = cnc.path(1).entry_of(100);
    last_ = cnc.path(1).entry_of(167);
    cnc.path(1).entry(168, 4, 5, 0x5000);  // in memory beyond the count
    cnc.path(1).directory_count(168);
    load(cnc);
  }
  sim::DirectoryEntry present_{}, last_{};
};

struct LookupCase {
  uint16_t index;
  int16_t get;      // get_table_entry
  int16_t present;  // get_present_table_entry
  int16_t check;    // check_table_entry and table_present
};

TEST_F(DirectoryLookups, AnswersByIndexAndPresence) {
  const std::vector<LookupCase> cases = {
      {100, 0, 0, 0}, {101, 0, -1, 6},   {102, 0, -1, 6},
      {167, 0, 0, 0}, {168, -1, -1, -7}, {0xffff, -1, -1, -7},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE("table " + std::to_string(c.index));
    table_directory_entry e = garbage;
    EXPECT_EQ(core::get_table_entry(c.index, e), c.get);
    uint16_t size = 0x1111;
    uint32_t address = 0x2222;
    EXPECT_EQ(core::get_present_table_entry(c.index, size, address), c.present);
    table_directory_entry checked = garbage;
    EXPECT_EQ(core::check_table_entry(c.index, checked), c.check);
    EXPECT_EQ(core::table_present(c.index), c.check);
    if (c.present != 0) {
      EXPECT_EQ(size, 0);
      EXPECT_EQ(address, 0u);
    }
    if (c.get != 0) {  // a miss clears the whole entry
      EXPECT_TRUE(same(e, {})) << e.size << " " << e.space << " " << e.address;
      EXPECT_TRUE(same(checked, {}));
    }
  }
}

TEST_F(DirectoryLookups, ReturnsTheEntryAsStored) {
  table_directory_entry e;
  ASSERT_EQ(core::get_table_entry(100, e), 0);
  EXPECT_TRUE(matches(e, present_));
  EXPECT_EQ(e.size, 3);
  EXPECT_EQ(e.space, CncImage::table_space);
  ASSERT_EQ(core::get_table_entry(101, e), 0);  // absent, returned as it is
  EXPECT_TRUE(same(e, {0, 5, 0x1234}));
  ASSERT_EQ(core::check_table_entry(102, e), 6);
  EXPECT_TRUE(same(e, {8, 5, 0}));
  uint16_t size = 0;
  uint32_t address = 0;
  ASSERT_EQ(core::get_present_table_entry(167, size, address), 0);
  EXPECT_EQ(size, last_.size);
  EXPECT_EQ(address, last_.address);
}

TEST_F(DirectoryLookups, EntryAtByteOffsetStopsAtTheCount) {
  EXPECT_TRUE(matches(core::get_table_entry_at(8 * 167), last_));
  EXPECT_TRUE(same(core::get_table_entry_at(8 * 168), {}));  // the stored entry is not read
  EXPECT_TRUE(same(core::get_table_entry_at(0xfffffff8), {}));
}

TEST_F(ImageTest, LookupsReadTheCurrentPathsDirectory) {
  CncImage cnc = CncImage::two_path();
  cnc.path(1).table(76, {0x11});
  cnc.path(2).table(76, {0x22}).directory_count(200);
  load(cnc, 2);
  EXPECT_EQ(core::directory_entry_count(), 200);
  EXPECT_EQ(core::read_table76_byte(), 0x22);
  select(1);
  EXPECT_EQ(core::directory_entry_count(), CncImage::default_directory_count);
  EXPECT_EQ(core::read_table76_byte(), 0x11);
}

TEST_F(ImageTest, HeaderFieldsAndConfigurationWords) {
  CncImage cnc = CncImage::mill();
  cnc.path(1).config_word(0x06, 400).config_long(0x28, 0x12345678).config_size(300);
  load(cnc);
  EXPECT_EQ(core::table_directory_address(), CncImage::directory_offset);
  EXPECT_EQ(core::config_block_address(), CncImage::config_offset);
  EXPECT_EQ(core::config_block_size(), 300);
  EXPECT_EQ(core::read_config_word(0x06), 400);
  EXPECT_EQ(core::read_config_long(0x28), 0x12345678u);
}

TEST_F(ImageTest, AuxiliaryEntriesNeedLevelTwoAndAnIndexBelowTheCount) {
  CncImage cnc;
  cnc.path(1).aux_entry(0, 0x100, 0x200).aux_entry(1, 0x300, 0x400);
  load(cnc);
  uint32_t a = 9, b = 9;
  EXPECT_EQ(core::get_aux_table_entry(1, a, b), 0);
  EXPECT_EQ(a, 0x300u);
  EXPECT_EQ(b, 0x400u);
  EXPECT_EQ(core::get_aux_table_entry(2, a, b), -1);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  cnc.path(1).header_long(sim::window_header::level, 1);
  load(cnc);
  EXPECT_EQ(core::get_aux_table_entry(0, a, b), -1);
}

// ----- system information record -----

struct InfoCase {
  uint16_t length;
  uint16_t kind;
  uint16_t options;
  uint16_t machine_type;
  uint16_t option_flags;
  uint16_t loaders;
  uint32_t ext_a;
  uint16_t highest;
};

class InfoLength : public ImageTest, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoLength, FieldsBeyondTheLengthReadAsZero) {
  const InfoCase& c = GetParam();
  CncImage cnc;
  sim::SystemInfo& info = cnc.path(1).info();
  info.length = c.length;
  info.machine_type = two_chars("MM");
  info.path_count = 2;
  info.machining_kind = c.kind;
  info.option_flags = c.options;
  info.loader_paths = 2;
  info.program_coding = 1;
  load(cnc);
  EXPECT_EQ(core::info_version(), c.length);
  EXPECT_EQ(core::get_machine_type(), c.machine_type);
  EXPECT_EQ(core::get_option_flags(), c.option_flags);
  EXPECT_EQ(core::get_loader_path_count(), c.loaders);
  EXPECT_EQ(core::get_info_ext_a(), c.ext_a);
  EXPECT_EQ(core::get_path_range().current, 1);
  EXPECT_EQ(core::get_path_range().highest, c.highest);
}

constexpr uint16_t kM = two_chars(" M"), kT = two_chars(" T"), kMM = two_chars("MM");

INSTANTIATE_TEST_SUITE_P(
    Lengths, InfoLength,
    ::testing::Values(InfoCase{0x26, 2, 7, kT, 7, 2, 1, 6}, InfoCase{0x22, 2, 7, kT, 7, 2, 1, 6},
                      InfoCase{0x21, 2, 7, kT, 7, 2, 0, 6}, InfoCase{0x1e, 2, 7, kT, 7, 2, 0, 6},
                      InfoCase{0x1e, 2, 6, kT, 6, 0, 0, 2},  // loader bit clear
                      InfoCase{0x22, 2, 5, kT, 5, 2, 0, 6},  // coding bit clear
                      InfoCase{0x1d, 2, 7, kT, 7, 0, 0, 2}, InfoCase{0x1c, 2, 7, kT, 7, 0, 0, 2},
                      InfoCase{0x1b, 2, 7, kT, 0, 0, 0, 2}, InfoCase{0x1a, 2, 7, kT, 0, 0, 0, 2},
                      InfoCase{0x1a, 1, 7, kM, 0, 0, 0, 2}, InfoCase{0x1a, 9, 7, kT, 0, 0, 0, 2},
                      InfoCase{0x19, 1, 7, kMM, 0, 0, 0, 2}, InfoCase{0x18, 1, 7, kMM, 0, 0, 0, 2},
                      InfoCase{0x00, 1, 7, 0, 0, 0, 0, 1}),
    [](const auto& info) {
      return "Length" + case_names::hex(info.param.length) + "_Kind" +
             case_names::number(info.param.kind) + "_Options" +
             case_names::number(info.param.options);
    });

TEST_F(ImageTest, InfoFieldsOfAFullRecord) {
  CncImage cnc = CncImage::lathe();
  sim::SystemInfo& info = cnc.path(1).info();
  info.max_axes = 6;
  info.series = sim::four_chars("AB12");
  info.version = sim::four_chars("0034");
  info.spindles = 2;
  load(cnc);
  EXPECT_EQ(core::get_max_axes(), 6);
  EXPECT_EQ(core::get_cnc_type_code(), two_chars(" Q"));
  EXPECT_EQ(core::get_machine_type(), kT);
  EXPECT_EQ(core::get_machine_type_word(), kT);
  EXPECT_EQ(core::get_series_code(), sim::four_chars("AB12"));
  EXPECT_EQ(core::get_version_code(), sim::four_chars("0034"));
  EXPECT_EQ(core::get_axes_text(), two_chars(" 2"));
  EXPECT_EQ(core::get_pmc_flag(), '1');
  EXPECT_EQ(core::get_spindle_count(), 2);
  EXPECT_EQ(core::get_controlled_axes(), 2);
  EXPECT_EQ(core::get_machining_kind(), 2);
}

TEST_F(ImageTest, ShortRecordKeepsOnlyTheFieldsItCovers) {
  CncImage cnc = CncImage::mill();
  cnc.path(1).info().length = 0x08;
  load(cnc);
  EXPECT_EQ(core::get_max_axes(), 8);
  EXPECT_EQ(core::get_cnc_type_code(), two_chars(" Q"));
  EXPECT_EQ(core::get_machine_type(), kM);
  EXPECT_EQ(core::get_series_code(), 0u);
  EXPECT_EQ(core::get_controlled_axes(), 0);
  EXPECT_EQ(core::get_pmc_flag(), 0);
}

TEST_F(ImageTest, InfoAddressIsSlotZeroOfTheInformationChannelOfThePath) {
  CncImage cnc = CncImage::with_loader(2);
  cnc.path(5).info().controlled_axes = 4;
  load(cnc, 5);
  const sim::RingLayout& info = cnc.path(5).ring_layout(sim::channel::info);
  EXPECT_EQ(conn->system_info_address, info.buffers);
  EXPECT_EQ(core::get_controlled_axes(), 4);
  select(1);
  EXPECT_EQ(core::get_controlled_axes(), 3);
}

struct CountCase {
  uint8_t paths;
  uint16_t loaders;
  uint16_t expect_paths;
  uint16_t expect_loaders;
  uint16_t highest;
};

TEST_F(ImageTest, PathAndLoaderCountsStayWithinThePerPathTables) {
  const std::vector<CountCase> cases = {
      {0, 0, 1, 0, 1}, {0x20, 0, 1, 0, 1}, {1, 0, 1, 0, 1},      {3, 0, 3, 0, 3},
      {8, 0, 8, 0, 8}, {9, 0, 8, 0, 8},    {0xff, 0, 8, 0, 8},   {1, 2, 1, 2, 6},
      {1, 4, 1, 4, 8}, {1, 5, 1, 4, 8},    {1, 0xffff, 1, 4, 8},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.paths) + " paths, " + std::to_string(c.loaders) + " loaders");
    CncImage cnc;
    cnc.path(1).info().path_count = c.paths;
    cnc.path(1).info().loader_paths = c.loaders;
    cnc.path(1).info().option_flags = c.loaders != 0 ? 1 : 0;
    load(cnc);
    EXPECT_EQ(core::get_path_count(), c.expect_paths);
    EXPECT_EQ(core::get_loader_path_count(), c.expect_loaders);
    EXPECT_EQ(core::get_path_range().highest, c.highest);
  }
}

// ----- flag tables -----

struct FlagCase {
  const char* name;
  std::function<uint8_t()> read;
  uint16_t table;
  uint32_t index;  // the byte the reader reads
};

TEST_F(ImageTest, FlagReadersReadTheirTablesByte) {
  const std::vector<FlagCase> cases = {
      {"76", core::read_table76_byte, 76, 0},
      {"77", core::read_table77_byte, 77, 0},
      {"78", core::read_table78_byte, 78, 0},
      {"89", core::read_table89_byte, 89, 0},
      {"90", core::read_table90_byte, 90, 0},
      {"91", core::read_table91_byte, 91, 0},
      {"139 at 5", [] { return core::read_table139_byte(5); }, 139, 5},
      {"139 at 169", [] { return core::read_table139_byte(169); }, 139, 169},
  };
  CncImage cnc = CncImage::mill();
  cnc.path(1).empty_table(139, 300);
  for (const FlagCase& c : cases) {
    cnc.path(1).table_bytes(c.table, c.index, {static_cast<uint8_t>(c.table + c.index)});
  }
  load(cnc);
  for (const FlagCase& c : cases) {
    EXPECT_EQ(c.read(), static_cast<uint8_t>(c.table + c.index)) << c.name;
  }
  // Tables beyond the directory read as 0, without a read of the table space.
  cnc.path(1).directory_count(70);
  load(cnc);
  board->clear_log();
  for (const FlagCase& c : cases) EXPECT_EQ(c.read(), 0) << c.name;
  EXPECT_EQ(reads_in_space(CncImage::table_space), 0);
}

TEST_F(ImageTest, FlagReadersDoNotTestPresence) {
  CncImage cnc = CncImage::mill();
  const uint32_t place = cnc.alloc(4);
  cnc.poke8(CncImage::table_space, place, 0x5a);
  cnc.path(1).entry(77, 0, CncImage::table_space, place);  // size 0
  load(cnc);
  EXPECT_EQ(core::read_table77_byte(), 0x5a);
}

struct Table100Case {
  bool present;
  uint16_t tool_offsets;  // configuration word 0x06
  uint8_t expected;
};

TEST_F(ImageTest, Table100FlagsAddTheWideToolNumberBit) {
  const std::vector<Table100Case> cases = {
      {true, 399, 0x05},  {true, 400, 0x45},  {true, 1000, 0x45},
      {false, 399, 0x00}, {false, 400, 0x40},
  };
  for (const Table100Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.present) + " " + std::to_string(c.tool_offsets));
    CncImage cnc = CncImage::mill();
    cnc.path(1).config_word(0x06, c.tool_offsets);
    if (c.present) cnc.path(1).table(100, {0x05});
    load(cnc);
    EXPECT_EQ(core::read_table100_flags(), c.expected);
  }
}

// ----- system and configuration areas -----

struct AreaCase {
  char type[3];
  table_directory_entry system;
  core::config_area config;
};

TEST_F(ImageTest, FixedAreasByTypeWhenTable169IsAbsent) {
  const std::vector<AreaCase> cases = {
      {"VJ", {0x1000, 0, 0x3f0000}, {0, 0x3f0000}},
      {"KA", {0x1000, 0, 0x7f0000}, {0, 0x7f0000}},
      {"KB", {0x1000, 0, 0x7f0000}, {0, 0x7f0000}},
      {"XW", {0, 0xffff, 0xffffffff}, {0, 0xe00000}},
      {" Q", {0, 0xffff, 0xffffffff}, {0xffff, 0xffffffff}},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.type);
    CncImage cnc = CncImage::mill();
    cnc.path(1).absent(169);
    cnc.path(1).info().type_code = two_chars(c.type);
    load(cnc);
    table_directory_entry e = garbage;
    core::locate_system_area(e);
    EXPECT_TRUE(same(e, c.system)) << e.size << " " << e.space << " " << e.address;
    const core::config_area area = core::locate_config_area();
    EXPECT_EQ(area.space, c.config.space);
    EXPECT_EQ(area.address, c.config.address);
    core::config_area out{};
    EXPECT_EQ(core::get_config_area(&out), c.config.address == 0xffffffff ? -1 : 0);
    EXPECT_EQ(out.address, c.config.address);
  }
}

TEST_F(ImageTest, Table169IsTheSystemAndConfigurationArea) {
  CncImage cnc = CncImage::mill();
  load(cnc);
  const sim::DirectoryEntry t169 = cnc.path(1).entry_of(169);
  table_directory_entry e;
  core::locate_system_area(e);
  EXPECT_TRUE(matches(e, t169));
  EXPECT_EQ(core::locate_config_area().address, t169.address);
  // The configuration area takes table 169 with a size alone; the system area needs both.
  cnc.path(1).entry(169, 0x10, 7, 0);
  load(cnc);
  EXPECT_EQ(core::locate_config_area().space, 7);
  EXPECT_EQ(core::locate_config_area().address, 0u);
  core::locate_system_area(e);
  EXPECT_TRUE(same(e, {0, 0xffff, 0xffffffff}));
}

struct PathAreaCase {
  uint16_t path;
  bool table297;
  uint16_t space;
};

TEST_F(ImageTest, SystemAreaOfPathTakesTheSpaceOfThePath) {
  const std::vector<PathAreaCase> cases = {
      {1, false, 0}, {2, false, 3}, {3, false, 0}, {5, false, 11}, {5, true, 9},
  };
  for (const PathAreaCase& c : cases) {
    SCOPED_TRACE("path " + std::to_string(c.path) + (c.table297 ? " with 297" : ""));
    CncImage cnc = CncImage::mill();
    auto p = cnc.path(c.path);
    if (c.table297) p.entry(297, 0x100, 9, 0x4000);
    load(cnc, c.path);
    table_directory_entry e;
    core::locate_system_area_of_path(e);
    EXPECT_EQ(e.space, c.space);
    EXPECT_EQ(e.address, c.table297 ? 0x4000u : cnc.system_area());
  }
  // The unknown-type answer keeps its space.
  CncImage cnc = CncImage::mill();
  cnc.path(2).absent(169);
  load(cnc, 2);
  table_directory_entry e;
  core::locate_system_area_of_path(e);
  EXPECT_TRUE(same(e, {0, 0xffff, 0xffffffff}));
}

TEST_F(ImageTest, SlotSearchesFindTheFirstMatchingSlot) {
  CncImage cnc = CncImage::mill();
  cnc.module_slot(0, 0x10, 0x01).module_slot(3, 0x34, 120).module_slot(7, 0x34, 0x02);
  cnc.module_slot(15, 0x99, 0x55);
  load(cnc);
  EXPECT_EQ(core::find_module_slot(0x10), 0);
  EXPECT_EQ(core::find_module_slot(0x34), 3);
  EXPECT_EQ(core::find_module_slot(0x99), 15);
  EXPECT_EQ(core::find_module_slot(0x77), 0xff);
  EXPECT_EQ(core::find_config_slot(0x1234), 0x1203);
  EXPECT_EQ(core::find_config_slot(0xab99), 0xab0f);
  EXPECT_EQ(core::find_config_slot(0x0077), 0x00ff);
  EXPECT_EQ(core::find_transfer_segment(120), 3);
  EXPECT_EQ(core::find_transfer_segment(0x55), 15);
  EXPECT_EQ(core::find_transfer_segment(0x66), 0xff);
}

TEST_F(ImageTest, SlotSearchesOfAnUnknownTypeReadNoArea) {
  CncImage cnc = CncImage::mill();
  cnc.path(1).absent(169);
  load(cnc);
  board->clear_log();
  EXPECT_EQ(core::find_module_slot(0xff), 0xff);
  EXPECT_EQ(core::find_transfer_segment(0xff), 0xff);
  EXPECT_EQ(core::find_config_slot(0x12ff), 0x12ff);
  EXPECT_EQ(reads_in_space(0xff), 0);
  EXPECT_EQ(reads_in_space(CncImage::table_space), 0);
}

// ----- transfer area -----

struct TransferCase {
  const char* name;
  std::function<void(CncImage&)> arrange;
  uint8_t segment;
  bool found;
};

TEST_F(ImageTest, TransferAreaIsLocatedOrLeftAbsent) {
  const std::vector<TransferCase> cases = {
      {"complete", [](CncImage& c) { c.transfer_area(5, 0x4000); }, 5, true},
      {"no segment code",
       [](CncImage& c) {
         c.transfer_area(5, 0x4000);
         c.module_slot(5, 0, 0);
       },
       0xff, false},
      {"no table 443",
       [](CncImage& c) {
         c.transfer_area(6, 0x4000);
         c.path(1).absent(443);
       },
       6, false},
      {"table 443 of size 0",
       [](CncImage& c) {
         c.transfer_area(5, 0x4000);
         c.path(1).entry(443, 0, 0, core::transfer_bias + 0x10000);
       },
       5, false},
      {"table 443 below the bias",
       [](CncImage& c) {
         c.transfer_area(5, 0x4000);
         c.path(1).entry(443, 0x100, 0, 0x10000);
       },
       5, false},
      {"header address below the bias",
       [](CncImage& c) {
         const sim::TransferLayout t = c.transfer_area(5, 0x4000);
         c.poke32(5, sim::window_base + t.area + 0x30, 0x100);
       },
       5, false},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    CncImage cnc = CncImage::mill();
    c.arrange(cnc);
    load(cnc);
    conn->transfer_header_address = 0;
    conn->transfer_data_address = 0;
    conn->transfer_buffer_size = 0;
    core::locate_transfer_area();
    EXPECT_EQ(conn->transfer_segment, c.segment);
    EXPECT_EQ(conn->transfer_header_address, c.found ? 0x10100u : 0u);
    EXPECT_EQ(conn->transfer_data_address, c.found ? 0x11000u : 0u);
    EXPECT_EQ(conn->transfer_buffer_size, c.found ? 0x4000u : 0u);
  }
}

TEST_F(ImageTest, TransferAddressesByKind) {
  conn->transfer_segment = 5;
  conn->transfer_header_address = 0x1000;
  conn->transfer_data_address = 0x2000;
  mem().poke32(5, 0xc00010, 0x11);
  mem().poke32(5, 0xc01010, 0x22);
  mem().poke32(5, 0xc02010, 0x33);
  EXPECT_EQ(core::transfer_address(1, 0x10), 0xc00010u);
  EXPECT_EQ(core::transfer_address(2, 0x10), 0xc01010u);
  EXPECT_EQ(core::transfer_address(3, 0x10), 0xc02010u);
  EXPECT_EQ(core::transfer_address(9, 0x10), 0xc00010u);
  EXPECT_EQ(core::read_transfer_long(1, 0x10), 0x11u);
  EXPECT_EQ(core::read_transfer_long(2, 0x10), 0x22u);
  EXPECT_EQ(core::read_transfer_long(3, 0x10), 0x33u);
}

}  // namespace
}  // namespace kelvo::testing
