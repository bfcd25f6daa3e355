// The per-node parameter caches: what they hold per path, when they are built, and that the
// build leaves the connection as it found it.
#include "core/param_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "core/diagnosis_map.h"
#include "core/errors.h"
#include "core/handles.h"
#include "core/parameters.h"
#include "param_fixture.h"

namespace kelvo::testing {
namespace {

using sim::ParamSpec;
using sim::ValueKind;

class ParamCacheTest : public ParamFixture {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    core::clear_param_caches();
  }
  void TearDown() override {
    core::set_cache_path_switch(nullptr);
    core::clear_param_caches();
    ParamFixture::TearDown();
  }

  // Distinct values per path: parameter 1001 is 0x10 + path.
  void add_params(uint16_t path) {
    sim::ParamBuilder(cnc, path)
        .add({.number = 0, .type = 1, .values = {1}})
        .add({.number = 1001, .type = 1, .values = {0x10 + path}})
        .add({.number = 1006, .type = 0, .kind = ValueKind::per_axis, .values = {1, 2, 3}})
        .add({.number = 3131, .type = 1, .kind = ValueKind::per_axis, .values = {4, 5, 6}})
        .add({.number = 8100, .type = 2, .values = {7}})
        .add({.number = 9920, .type = 1, .values = {0x22}})
        .build();
    sim::DiagBuilder(cnc, path).add({.number = 400, .type = 1, .values = {3}}).build();
  }

  // A CNC with paths 1 and 2 and loader paths 5 and 6.
  void make_two_paths_two_loaders() {
    cnc = sim::CncImage::two_path();
    for (uint16_t p : {1, 2, 5, 6}) {
      sim::SystemInfo& info = cnc.path(p).info();
      info.path_count = 2;
      info.option_flags |= 1;
      info.loader_paths = 2;
      info.machine_type = sim::two_chars(" T");
      info.machining_kind = 2;
      add_params(p);
    }
  }

  static bool zero(const core::param_location& l) { return l.space == 0 && l.address == 0; }
  static core::param_location located(uint16_t number) {
    core::param_location l{};
    core::locate_parameter(number, l.space, l.address);
    return l;
  }
  static bool same(const core::param_location& a, const core::param_location& b) {
    return a.space == b.space && a.address == b.address;
  }
};

TEST_F(ParamCacheTest, OnePathBuildsOnlyItsSlot) {
  add_params(1);
  load();
  core::build_param_location_cache(0);
  core::build_hs_param_cache(0);

  const core::param_location_cache& r = core::current_param_locations();
  EXPECT_EQ(&r, &core::param_locations_of_path(1));
  EXPECT_EQ(r.byte_1001, 0x11);
  EXPECT_EQ(r.byte_9920, 0x22);
  EXPECT_EQ(r.byte_9931, 0);  // missing byte parameters read 0 ...
  EXPECT_EQ(r.byte_3701, 2);  // ... but 3701 and 3702 have defaults of their own
  EXPECT_EQ(r.byte_3702, 0xf3);
  const uint8_t axes_1006[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(r.bytes_1006, axes_1006, 8), 0);
  const uint8_t axes_1020[8] = {};
  EXPECT_EQ(std::memcmp(r.bytes_1020, axes_1020, 8), 0);
  EXPECT_TRUE(same(r.loc_0, located(0)));
  EXPECT_FALSE(zero(r.loc_0));
  EXPECT_TRUE(same(r.loc_8100, located(8100)));
  EXPECT_TRUE(zero(r.loc_3109));
  for (const auto& slot : r.loc_3131) EXPECT_TRUE(same(slot, located(3131)));
  core::param_location diag{};
  core::locate_diag_item(400, diag.space, diag.address);
  EXPECT_FALSE(zero(diag));
  EXPECT_TRUE(same(r.loc_diag_400, diag));

  for (uint16_t p = 2; p <= 8; ++p) {
    const core::param_location_cache& other = core::param_locations_of_path(p);
    EXPECT_EQ(other.byte_1001, 0) << p;
    EXPECT_EQ(other.byte_3701, 0) << p;
    EXPECT_TRUE(zero(other.loc_8100)) << p;
    core::hs_param_area area{};
    EXPECT_EQ(core::find_hs_param_entry(p, 1001, area), 0) << p;
  }
  core::hs_param_area area{};
  ASSERT_EQ(core::find_hs_param_entry(1, 8100, area), 1);
  EXPECT_EQ(area.index_table, cnc.path(1).table_address(82));
}

TEST_F(ParamCacheTest, TwoPathsAndTwoLoaderPaths) {
  make_two_paths_two_loaders();
  load(2);  // the build starts from path 2 and must come back to it
  const uint32_t info_address = conn->system_info_address;
  const auto descriptors = std::to_array(conn->ring_descriptors);
  const uint32_t pmc_offset = conn->pmc_window_offset;

  core::build_hs_param_cache(0);
  core::build_param_location_cache(0);

  EXPECT_EQ(conn->current_path, 2);
  EXPECT_EQ(conn->path_offset, 0x10000u);
  EXPECT_EQ(conn->system_info_address, info_address);
  EXPECT_EQ(conn->pmc_window_offset, pmc_offset);
  for (size_t i = 0; i < descriptors.size(); ++i) {
    const core::ring_descriptor& a = descriptors[i];
    const core::ring_descriptor& b = conn->ring_descriptors[i];
    EXPECT_TRUE(a.header_address == b.header_address && a.slot_array == b.slot_array &&
                a.doorbell == b.doorbell && a.index_block == b.index_block &&
                a.second_word == b.second_word && a.doorbell_space == b.doorbell_space &&
                a.third_word == b.third_word && a.slot_count == b.slot_count &&
                a.buffer_size == b.buffer_size)
        << "descriptor " << i;
  }

  for (uint16_t p = 1; p <= 8; ++p) {
    const bool taken = p == 1 || p == 2 || p == 5 || p == 6;
    EXPECT_EQ(core::param_locations_of_path(p).byte_1001, taken ? 0x10 + p : 0) << p;
    core::hs_param_area area{};
    EXPECT_EQ(core::find_hs_param_entry(p, 8100, area), taken ? 1 : 0) << p;
    if (taken) {
      EXPECT_EQ(area.index_table, cnc.path(p).table_address(p >= 5 ? 80 : 82)) << p;
    }
  }
  EXPECT_EQ(core::current_param_locations().byte_1001, 0x12);
}

TEST_F(ParamCacheTest, PerAxisBytesStopAtEight) {
  cnc.path(1).info().controlled_axes = 10;
  cnc.path(1).info().max_axes = 10;
  sim::ParamBuilder(cnc)
      .add({.number = 1020,
            .type = 1,
            .kind = ValueKind::per_axis,
            .values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}})
      .build();
  load();
  const core::param_location at = located(1020);
  board->clear_log();
  core::build_param_location_cache(0);

  const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(core::current_param_locations().bytes_1020, expected, 8), 0);
  for (const auto& a : bus_accesses()) {
    EXPECT_FALSE(a.space == at.space && a.addr >= at.address + 8 && a.addr < at.address + 10);
  }
}

TEST_F(ParamCacheTest, BuiltOncePerNode) {
  add_params(1);
  load();
  core::build_param_location_cache(0);
  core::build_hs_param_cache(0);
  const core::param_location before = core::current_param_locations().loc_8100;

  // The CNC is reconfigured: a second open of the node keeps what the first one found.
  cnc.path(1).absent(34);
  sim::ParamBuilder(cnc).add({.number = 8100, .type = 1, .values = {1}}).build();
  cnc.path(1).config_word(0xc4, 0x1234);
  load();
  core::build_param_location_cache(0);
  core::build_hs_param_cache(0);
  EXPECT_EQ(core::current_param_locations().byte_1001, 0x11);
  EXPECT_TRUE(same(core::current_param_locations().loc_8100, before));
  EXPECT_EQ(core::get_cached_hs_word196(), 0x80);

  // Another node builds its own.
  conn->node = 1;
  board->node(1);
  cnc.write_to(board->node(1));
  core::build_param_location_cache(1);
  EXPECT_EQ(core::current_param_locations().byte_1001, 0);  // table 34 is absent there
  conn->node = 0;
}

// A raised error during the build leaves the node unbuilt, the connection on its path and the
// handle-table lock free; the next open builds again.
TEST_F(ParamCacheTest, RaisedErrorLeavesTheNodeUnbuilt) {
  make_two_paths_two_loaders();
  load();
  static int switches;
  switches = 0;
  core::set_cache_path_switch([](uint16_t path) {
    if (++switches == 2) core::raise_error(-9);  // the link is lost while moving to path 2
    core::switch_to_path(path);
  });
  enter_call();
  EXPECT_THROW(core::build_param_location_cache(0), core::raised_error);
  EXPECT_EQ(conn->current_path, 1);
  EXPECT_EQ(conn->path_offset, 0u);
  EXPECT_EQ(core::current_param_locations().byte_1001, 0);
  std::thread([] { core::handle_table_guard guard; }).join();

  core::build_param_location_cache(0);
  EXPECT_EQ(core::current_param_locations().byte_1001, 0x11);
  EXPECT_EQ(core::param_locations_of_path(6).byte_1001, 0x16);
}

class HsParamTest : public ParamCacheTest {
 protected:
  void SetUp() override {
    ParamCacheTest::SetUp();
    auto path = cnc.path(1);
    for (uint16_t t :
         {34, 79, 80, 81, 82, 35, 36, 37, 309, 39, 38, 319, 393, 401, 403, 411, 412, 475, 454})
      path.absent(t);
    path.directory_count(512);
    sim::ParamBuilder(cnc)
        .add({.number = 20001, .values = {4}})
        .add({.number = 1001, .values = {1}})
        .add({.number = 9100, .values = {3}})
        .add({.number = 3001, .values = {2}})
        .axis_stride(0x88)
        .spindle_stride(0x44)
        .build();
    path.table(39, std::vector<uint8_t>(8));  // too small to hold a block: absent
    load();
    core::build_hs_param_cache(0);
  }
};

TEST_F(HsParamTest, FindsTheAreaWithTheGreatestFirstNumberNotAbove) {
  struct Case {
    int32_t number;
    uint16_t table;  // 0: no area
  };
  const Case cases[] = {
      {0, 0},       {1000, 0},    {1001, 34},  {2999, 34},
      {3001, 80},   {9100, 36},   {14950, 36},  // 401 is absent: it does not hold the number
      {15500, 36},                              // table 39 is too small to count
      {20001, 454}, {65000, 454},               // above every area: the last present one
      {-1, 0},
  };
  for (const Case& c : cases) {
    core::hs_param_area area{};
    const int found = core::find_hs_param_entry(1, c.number, area);
    EXPECT_EQ(found, c.table != 0 ? 1 : 0) << c.number;
    if (c.table == 0 || found == 0) continue;
    const auto entry = cnc.path(1).entry_of(c.table);
    EXPECT_EQ(area.index_table, entry.address) << c.number;
    EXPECT_EQ(area.space, entry.space) << c.number;
    EXPECT_EQ(area.table_size, entry.size) << c.number;
  }
}

TEST_F(HsParamTest, KeepsValueBasesAndStrides) {
  core::hs_param_area area{};
  ASSERT_EQ(core::find_hs_param_entry(1, 9100, area), 1);
  EXPECT_EQ(area.key, 9100);
  uint16_t space = 0;
  uint32_t address = 0;
  ASSERT_EQ(core::locate_parameter(9100, space, address), 0);
  EXPECT_EQ(area.value_base, address);  // the only value of its area lies at offset 0
  EXPECT_EQ(core::get_cached_hs_word196(), 0x88);
  EXPECT_EQ(core::get_cached_hs_word198(), 0x44);
}

}  // namespace
}  // namespace kelvo::testing
