// Path selection on the path layouts of the presets: which paths cnc_setpath accepts, what
// cnc_getpath reports, and which window a handle reads after a change.
#include "core/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/directory.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "tests/core/open_fixture.h"

namespace kelvo::core::test {
namespace {

using sim::CncImage;

CncImage loader_cnc() { return CncImage::with_loader(2); }

struct SelectCase {
  const char* name;
  CncImage (*preset)();
  int16_t from;       // the path selected first
  int16_t requested;  // then this one
  int16_t result;
  int16_t path;  // the current path afterwards
  int16_t highest;
};

class SelectPath : public OpenTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectPath, AcceptsThePathsOfTheCnc) {
  const SelectCase& c = GetParam();
  const uint16_t h = open_on(c.preset());
  ASSERT_NE(h, 0);
  ASSERT_EQ(cnc_setpath(h, c.from), 0);
  connection* conn = connection_of(h);
  const uint32_t offset = conn->path_offset;
  const uint32_t info = conn->system_info_address;
  ring_descriptor rings[ring_count];
  std::memcpy(rings, conn->ring_descriptors, sizeof rings);

  EXPECT_EQ(cnc_setpath(h, c.requested), c.result);
  int16_t path = -99, highest = -99;
  ASSERT_EQ(cnc_getpath(h, &path, &highest), 0);
  EXPECT_EQ(path, c.path);
  EXPECT_EQ(highest, c.highest);
  EXPECT_EQ(conn->path_offset, uint32_t(c.path - 1) << 16);
  EXPECT_EQ(conn->pmc_window_offset, uint32_t(c.path - 1) << 16);
  if (c.result != 0) {
    EXPECT_EQ(conn->path_offset, offset);
    EXPECT_EQ(conn->system_info_address, info);
    EXPECT_EQ(std::memcmp(rings, conn->ring_descriptors, sizeof rings), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SelectPath,
    ::testing::Values(SelectCase{"OnePathZeroIsPath1", &CncImage::mill, 1, 0, 0, 1, 1},
                      SelectCase{"OnePathNegativeIsPath1", &CncImage::mill, 1, -1, 0, 1, 1},
                      SelectCase{"OnePathLowestIsPath1", &CncImage::mill, 1, -32768, 0, 1, 1},
                      SelectCase{"OnePathPath2", &CncImage::mill, 1, 2, 11, 1, 1},
                      SelectCase{"OnePathPath5", &CncImage::mill, 1, 5, 11, 1, 1},
                      SelectCase{"TwoPathsPath2", &CncImage::two_path, 1, 2, 0, 2, 2},
                      SelectCase{"TwoPathsBackTo1", &CncImage::two_path, 2, 1, 0, 1, 2},
                      SelectCase{"TwoPathsZeroFromPath2", &CncImage::two_path, 2, 0, 0, 1, 2},
                      SelectCase{"TwoPathsPath3", &CncImage::two_path, 1, 3, 11, 1, 2},
                      SelectCase{"TwoPathsPath5", &CncImage::two_path, 2, 5, 11, 2, 2},
                      SelectCase{"LoaderPath5", &loader_cnc, 1, 5, 0, 5, 6},
                      SelectCase{"LoaderPath6", &loader_cnc, 1, 6, 0, 6, 6},
                      SelectCase{"LoaderPath6From5", &loader_cnc, 5, 6, 0, 6, 6},
                      SelectCase{"LoaderPath7", &loader_cnc, 5, 7, 11, 5, 6},
                      SelectCase{"LoaderPath2", &loader_cnc, 1, 2, 11, 1, 6},
                      SelectCase{"LoaderPath4", &loader_cnc, 1, 4, 11, 1, 6},
                      SelectCase{"LoaderPath2From5", &loader_cnc, 5, 2, 11, 5, 6},
                      SelectCase{"LoaderBackTo1", &loader_cnc, 6, 1, 0, 1, 6},
                      SelectCase{"LoaderNegativeFrom5", &loader_cnc, 5, -1, 0, 1, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenTest, AfterAChangeTheHandleReadsThePathsWindow) {
  CncImage cnc = CncImage::two_path();
  cnc.path(2).info().spindles = 2;
  const uint16_t h = open_on(cnc);
  const uint16_t other = open_handle();
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  EXPECT_EQ(with_connection(h, [] { return get_spindle_count(); }), 2);
  EXPECT_EQ(with_connection(other, [] { return get_spindle_count(); }), 1);
  int16_t path = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(other, &path, &highest), 0);
  EXPECT_EQ(path, 1) << "each handle has its own current path";
}

TEST_F(OpenTest, LinkDownAtEntryChangesNothing) {
  const uint16_t h = open_on(CncImage::two_path());
  board_->set_link_up(0, false);
  EXPECT_EQ(cnc_setpath(h, 2), -9);
  int16_t path = -99, highest = -99;
  EXPECT_EQ(cnc_getpath(h, &path, &highest), -9);
  EXPECT_EQ(path, -99) << "written only on success";
  EXPECT_EQ(highest, -99);
  board_->set_link_up(0, true);
  ASSERT_EQ(cnc_getpath(h, &path, &highest), 0);
  EXPECT_EQ(path, 1);
}

// The link is lost while the path's ring headers are read: the call ends with the link code and
// the handle stays on its old path, with that path's tables.
TEST_F(OpenTest, LinkLostDuringTheChangeKeepsTheOldPath) {
  const uint16_t h = open_on(CncImage::two_path());
  connection* c = connection_of(h);
  ring_descriptor rings[ring_count];
  std::memcpy(rings, c->ring_descriptors, sizeof rings);
  const uint32_t info = c->system_info_address;

  const uint32_t headers = sim::window_base + 0x10000 + CncImage::channel_table_offset;
  board_->set_all_ones(0, sim::window_space, headers, 0x800);
  // The link checks of the frame and of the worker see the link up (two reads each), the check
  // after the all-ones header sees it down.
  board_->script_reads(0, sim::board_registers, sim::link_register_addr, 2,
                       {0x120, 0x120, 0x120, 0x120, 0x020});
  board_->clear_log();
  EXPECT_EQ(cnc_setpath(h, 2), -9);

  bool headers_read = false;
  for (const sim::SimBoard::Access& a : board_->log())
    headers_read |= a.kind == sim::SimBoard::Access::Kind::Read && a.space == sim::window_space &&
                    a.addr >= headers && a.addr < headers + 0x800;
  EXPECT_TRUE(headers_read) << "the change had begun";
  EXPECT_EQ(c->current_path, 1);
  EXPECT_EQ(c->path_offset, 0u);
  EXPECT_EQ(c->pmc_window_offset, 0u);
  EXPECT_EQ(c->system_info_address, info);
  EXPECT_EQ(std::memcmp(rings, c->ring_descriptors, sizeof rings), 0);
}

}  // namespace
}  // namespace kelvo::core::test
