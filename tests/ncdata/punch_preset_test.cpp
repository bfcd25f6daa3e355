// The punch-press preset of kelvo-sim: its zones, tool data and control data read through the
// library, and a write answered by its request 189 handler.
#include <gtest/gtest.h>

#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

class PunchPreset : public NcdataTest {
 protected:
  void SetUp() override {
    NcdataTest::SetUp();
    open_preset(sim::Preset::punch);
  }
};

TEST_F(PunchPreset, CarriesZonesAndPunchTables) {
  kv_safety_zone zone{};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdsafetyzone(handle, 1, &count, &zone), 0);
  EXPECT_EQ(zone.value[0], 100000);  // width
  EXPECT_EQ(zone.value[1], 100000);  // centre
  kv_active_tool_zone active{};
  ASSERT_EQ(cnc_rdacttlzone(handle, &active), 0);
  EXPECT_EQ(active.zone, 3);

  kv_punch_tool_info info{};
  ASSERT_EQ(cnc_rdtoolinfo(handle, &info), 0);
  EXPECT_EQ(info.tools, 10);
  EXPECT_EQ(info.multi_tools, 8);
  EXPECT_EQ(info.magazines, 4);

  kv_punch_tool tool{};
  count = 1;
  ASSERT_EQ(cnc_rdtooldata(handle, 5, &count, &tool), 0);
  EXPECT_EQ(tool.item1, 65535);
  tool.mask = 1;
  tool.item0 = 150;
  ASSERT_EQ(cnc_wrtooldata(handle, 5, &count, &tool), 0);
  kv_punch_tool back{};
  ASSERT_EQ(cnc_rdtooldata(handle, 5, &count, &back), 0);
  EXPECT_EQ(back.item0, 150);

  kv_tool_life_control control{};
  ASSERT_EQ(cnc_rdtlctldata(handle, &control), 0);
  EXPECT_EQ(control.mask, 0x1f);
  EXPECT_EQ(control.item4[0], 123456789);
}

}  // namespace
}  // namespace kelvo::ncdata::test
