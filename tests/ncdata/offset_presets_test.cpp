// The offsets of the kelvo-sim presets, read and written through the exports: what the demo and
// an application see of each simulated machine.
#include <gtest/gtest.h>

#include <string>

#include "sim/presets.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

struct PresetCase {
  const char* name;
  sim::Preset preset;
  uint16_t count;      // tool offsets
  int32_t tool;        // offset 1, application type 0
  uint16_t work_sets;  // work zero offsets
  int32_t work;        // number 1, axis 2
};

// No path is selected, so the values are those of the path a new handle starts on. There TwoPath
// repeats the numbers of Lathe, and Loader those of Mill.
class OffsetPresets : public NcdataTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(OffsetPresets, ReadAndWriteBack) {
  const PresetCase& c = GetParam();
  open_preset(c.preset);
  ASSERT_NE(handle, 0);

  kv_tool_offset_info info{};
  ASSERT_EQ(cnc_rdtofsinfo(handle, &info), 0);
  EXPECT_EQ(info.memory_type, 1);
  EXPECT_EQ(info.count, c.count);
  kv_tool_offset offset{};
  ASSERT_EQ(cnc_rdtofs(handle, 1, 0, 8, &offset), 0);
  EXPECT_EQ(offset.value, c.tool);
  // Writing at the highest offset number, 200 on the mill, shows that the reported count is itself
  // a usable number. Application type 1 keeps the write apart from the type 0 value read above.
  ASSERT_EQ(cnc_wrtofs(handle, c.count, 1, 8, -4321), 0);
  ASSERT_EQ(cnc_rdtofs(handle, c.count, 1, 8, &offset), 0);
  EXPECT_EQ(offset.value, -4321);

  kv_work_offset_info sets{};
  ASSERT_EQ(cnc_rdzofsinfo(handle, &sets), 0);
  EXPECT_EQ(sets.count, c.work_sets);
  kv_work_offset work{};
  ASSERT_EQ(cnc_rdzofs(handle, 1, 2, 8, &work), 0);
  // A read of one axis puts its value in the first slot, whatever the axis number.
  EXPECT_EQ(work.values[0], c.work);
  // The record from the read is reused, so what it holds besides the number and the first value
  // goes back unchanged. With 55 sets the write goes to number 54.
  work.number = static_cast<int16_t>(c.work_sets - 1);
  work.values[0] = 777;
  ASSERT_EQ(cnc_wrzofs(handle, 8, &work), 0);
  ASSERT_EQ(cnc_rdzofs(handle, work.number, 2, 8, &work), 0);
  EXPECT_EQ(work.values[0], 777);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, OffsetPresets,
    ::testing::Values(PresetCase{"Mill", sim::Preset::mill, 200, 102500, 55, -156000},
                      PresetCase{"Lathe", sim::Preset::lathe, 64, -12, 7, -412500},
                      PresetCase{"TwoPath", sim::Preset::two_path, 64, -12, 7, -412500},
                      PresetCase{"Loader", sim::Preset::loader, 200, 102500, 55, -156000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
