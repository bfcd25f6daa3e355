// The tool-life groups of kelvo-sim's presets, read and written through the library with the
// presets' own request handlers.
#include <gtest/gtest.h>

#include <string>

#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

struct PresetCase {
  std::string name;
  sim::Preset preset;
  int32_t groups;   // groups with tools on path 1
  int16_t current;  // the group in use
};

class PresetToolLife : public NcdataTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetToolLife, GroupsReadAndWritesApply) {
  const PresetCase& c = GetParam();
  open_preset(c.preset);
  const uint16_t h = handle;
  ASSERT_NE(h, 0);
  kv_tlife_ngrp n{};
  ASSERT_EQ(cnc_rdngrp(h, &n), 0);
  EXPECT_EQ(n.data, c.groups);
  kv_tlife_usegrp use{};
  ASSERT_EQ(cnc_rdusegrpid(h, &use), 0);
  EXPECT_EQ(use.current_group, c.current);
  kv_tlife_value tools{};
  ASSERT_EQ(cnc_rdntool(h, 0, &tools), 0);
  ASSERT_GT(tools.data, 0);
  // A tool appended to the group in use reads back.
  const kv_tlife_tool t{c.current, static_cast<int16_t>(tools.data + 1), 4321, 0, 0, 1};
  ASSERT_EQ(cnc_wr2tlifedata(h, &t), 0);
  kv_tlife_value number{};
  ASSERT_EQ(cnc_toolnum(h, c.current, static_cast<int16_t>(tools.data + 1), &number), 0);
  EXPECT_EQ(number.data, 4321);
}

INSTANTIATE_TEST_SUITE_P(ToolLife, PresetToolLife,
                         ::testing::Values(PresetCase{"Mill", sim::Preset::mill, 3, 1},
                                           PresetCase{"Lathe", sim::Preset::lathe, 2, 3},
                                           PresetCase{"TwoPath", sim::Preset::two_path, 2, 3},
                                           PresetCase{"Loader", sim::Preset::loader, 3, 1}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvo::ncdata::test
