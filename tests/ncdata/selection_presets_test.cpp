// The interference check sets and cutting-condition sets of the kelvo-sim presets, read and
// written through the exports: each path of the two-path lathe keeps its own sets, and each
// condition type reads its own set.
#include <gtest/gtest.h>

#include <vector>

#include "sim/presets.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

class SelectionPresets : public NcdataTest {
 protected:
  void open_on(sim::Preset preset) {
    open_preset(preset);
    ASSERT_NE(handle, 0);
  }
};

TEST_F(SelectionPresets, TwoPathLatheKeepsEightValuesASetPerPath) {
  open_on(sim::Preset::two_path);
  for (int16_t path : {1, 2}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(cnc_setpath(handle, path), 0);
    uint16_t sets = 0;
    ASSERT_EQ(cnc_rdintinfo(handle, &sets), 0);
    EXPECT_EQ(sets, 4);
    std::vector<int32_t> buffer(2 + 8 * 4, -1);
    auto* r = reinterpret_cast<kv_interference*>(buffer.data());
    ASSERT_EQ(cnc_rdintchk(handle, 1, -1, 9, static_cast<int16_t>(4 * buffer.size()), r), 0);
    EXPECT_EQ(r->last, 4);  // clipped to the sets there are
    EXPECT_EQ(buffer[2], 120000);
    EXPECT_EQ(buffer[3], path == 1 ? -35000 : -55000);
    EXPECT_EQ(buffer[2 + 3 * 8 + 7], 1500);  // the last value of set 4

    // A written value reads back on its own path only.
    kv_interference write{.first = 2, .type = 1, .last = 2, .unused = 0, .values = {-1000 * path}};
    ASSERT_EQ(cnc_wrintchk(handle, 12, &write), 0);
    ASSERT_EQ(cnc_rdintchk(handle, 2, 1, 2, 12, r), 0);
    EXPECT_EQ(buffer[2], -1000 * path);
  }
  ASSERT_EQ(cnc_setpath(handle, 1), 0);
  kv_interference one{};
  ASSERT_EQ(cnc_rdintchk(handle, 2, 1, 2, 12, &one), 0);
  EXPECT_EQ(one.values[0], -1000);
}

TEST_F(SelectionPresets, MillHasNoInterferenceData) {
  open_on(sim::Preset::mill);
  uint16_t sets = 0;
  EXPECT_EQ(cnc_rdintinfo(handle, &sets), 1);
}

struct ConditionCase {
  int16_t type;
  int32_t first, value2, values9;
};

TEST_F(SelectionPresets, EachTypeReadsItsSet) {
  open_on(sim::Preset::mill);
  const ConditionCase cases[] = {
      {1, 6000, 3, 12000},    {2, 3000, 1, 6000},    {3, 10000000, 2, 10000},
      {11, 5000, 250, 12000}, {12, 2500, 120, 6000}, {13, 10000000, 200, 10000},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.type);
    kv_cutting_conditions r{};
    int16_t mask = 0;
    ASSERT_EQ(cnc_rdcdslctprm(handle, c.type, &mask, &r), 0);
    EXPECT_EQ(mask, 0x1ff);
    EXPECT_EQ(r.values.values1[0], c.first);
    EXPECT_EQ(r.values.value2, c.value2);
    EXPECT_EQ(r.values.values9[0], c.values9);
  }
  // A running CNC takes no selection.
  EXPECT_EQ(cnc_cdautoset(handle, 0, 2), KV_MODE);
}

}  // namespace
}  // namespace kelvo::ncdata::test
