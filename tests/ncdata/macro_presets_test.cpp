// The macro family on the kelvo-sim presets: every path of every preset answers the custom macro,
// P-code macro and fixture offset calls with the data the preset holds, and writes read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/presets.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

double decimal(int32_t value, int16_t places) { return value * std::pow(10.0, -places); }

struct PresetCase {
  const char* name;
  sim::Preset preset;
  uint16_t path;
  uint16_t executing;  // cnc_getexemacstat
  bool extended;       // the P-code layout
  int16_t fixture;     // cnc_rdfixoffs: 0, 1 (lathe type) or 6 (no option)
};

class MacroPresets : public NcdataTest, public ::testing::WithParamInterface<PresetCase> {
 protected:
  void SetUp() override {
    NcdataTest::SetUp();
    open_preset(GetParam().preset);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(cnc_setpath(handle, static_cast<int16_t>(GetParam().path)), 0);
  }
  double macro(int16_t n) {
    kv_macro m{};
    EXPECT_EQ(cnc_rdmacro(handle, n, 10, &m), 0) << n;
    return decimal(m.value, m.places);
  }
  double pcode(int32_t n) {
    kv_pmacro m{};
    EXPECT_EQ(cnc_rdpmacro(handle, n, &m), 0) << n;
    return decimal(m.value.value, m.value.places);
  }
};

TEST_P(MacroPresets, CustomMacroVariables) {
  const PresetCase& c = GetParam();
  kv_macro_info info{};
  ASSERT_EQ(cnc_rdmacroinfo(handle, &info), 0);
  EXPECT_EQ(info.locals, 33);
  EXPECT_EQ(info.ranges, 1);
  EXPECT_DOUBLE_EQ(macro(100), 12.5);
  EXPECT_DOUBLE_EQ(macro(5221), 1.5 * c.path);
  uint32_t count = 2;
  double values[2] = {};
  ASSERT_EQ(cnc_rdmacror2(handle, 500, &count, values), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_DOUBLE_EQ(values[0], 250.0);
  EXPECT_NEAR(values[1], 3.14159, 1e-8);  // a 32-bit mantissa

  // #150 is the path's own; #100 is path 1's on every path.
  ASSERT_EQ(cnc_wrmacro(handle, 150, 10, 75, 1), 0);
  ASSERT_EQ(cnc_wrmacro(handle, 100, 10, -25, 1), 0);
  EXPECT_DOUBLE_EQ(macro(150), 7.5);
  ASSERT_EQ(cnc_setpath(handle, 1), 0);
  EXPECT_DOUBLE_EQ(macro(100), -2.5);
  kv_macro own{};
  ASSERT_EQ(cnc_rdmacro(handle, 150, 10, &own), 0);
  EXPECT_EQ(own.value, c.path == 1 ? 75 * 10000000 : 0);

  ASSERT_EQ(cnc_setpath(handle, static_cast<int16_t>(c.path)), 0);
  uint16_t status = 7;
  ASSERT_EQ(cnc_getexemacstat(handle, &status), 0);
  EXPECT_EQ(status, c.executing);
}

TEST_P(MacroPresets, PcodeMacroVariables) {
  const PresetCase& c = GetParam();
  EXPECT_DOUBLE_EQ(pcode(500), 7.5);
  EXPECT_DOUBLE_EQ(pcode(1000), 1.0);
  EXPECT_DOUBLE_EQ(pcode(10000), 0.5 * c.path);
  EXPECT_DOUBLE_EQ(pcode(20000), 12);
  EXPECT_DOUBLE_EQ(pcode(20031), -40);
  for (const int32_t n : {501, 10001, 20030}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(cnc_wrpmacro(handle, n, -125, 0), 0);
    EXPECT_DOUBLE_EQ(pcode(n), -125);
  }

  kv_pmacro_info info{};
  ASSERT_EQ(cnc_rdpmacroinfo(handle, &info), 0);
  EXPECT_EQ(info.count_10000, 100);
  EXPECT_EQ(info.size_20000, c.extended ? 300 : 100);
  EXPECT_EQ(info.kind_20000, 1);  // 16-bit variables
  kv_pmacro_info2 info2{};
  if (!c.extended) {
    EXPECT_EQ(cnc_rdpmacroinfo2(handle, &info2), 1);
    return;
  }
  ASSERT_EQ(cnc_rdpmacroinfo2(handle, &info2), 0);
  EXPECT_EQ(info2.count_10000, 100u);
  EXPECT_EQ(info2.kind_10000, 0);
  EXPECT_EQ(info2.size_20000, 300u);
  EXPECT_EQ(info2.kind_20000, 1);
  EXPECT_EQ(info2.size_200000, 0u);
}

TEST_P(MacroPresets, FixtureOffsets) {
  const PresetCase& c = GetParam();
  kv_fixoffs_value values[KV_FIXOFS_AXES] = {};
  ASSERT_EQ(cnc_rdfixoffs(handle, 1, -1, values), c.fixture);
  if (c.fixture != 0) return;
  EXPECT_DOUBLE_EQ(decimal(values[0].value, values[0].places), 12.5);
  EXPECT_DOUBLE_EQ(decimal(values[1].value, values[1].places), -3.0);
  kv_actfixofs active{};
  ASSERT_EQ(cnc_rdactfixofs(handle, -1, &active), 0);
  EXPECT_EQ(active.number, 1);

  const kv_fixoffs_value write{.value = 2250, .places = 3, .reserved = 0};
  ASSERT_EQ(cnc_wrfixoffs(handle, 2, 1, &write), 0);
  kv_fixoffs_value back{};
  ASSERT_EQ(cnc_rdfixoffs(handle, 2, 1, &back), 0);
  EXPECT_DOUBLE_EQ(decimal(back.value, back.places), 2.25);

  // The active offset follows a write of the active one and a change of the active number.
  const kv_fixoffs_value first{.value = 13750, .places = 3, .reserved = 0};
  ASSERT_EQ(cnc_wrfixoffs(handle, 1, 1, &first), 0);
  ASSERT_EQ(cnc_rdactfixofs(handle, -1, &active), 0);
  EXPECT_EQ(active.data[0], 13750);
  EXPECT_EQ(active.data[1], -3000);
  ASSERT_EQ(cnc_wrmacro(handle, 5500, 10, 2, 0), 0);
  ASSERT_EQ(cnc_rdactfixofs(handle, -1, &active), 0);
  EXPECT_EQ(active.number, 2);
  EXPECT_EQ(active.data[0], 2250);
  EXPECT_EQ(active.data[1], 48000);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, MacroPresets,
    ::testing::Values(PresetCase{"mill", sim::Preset::mill, 1, 0, true, 0},
                      PresetCase{"lathe", sim::Preset::lathe, 1, 0, true, 1},
                      PresetCase{"two_path_1", sim::Preset::two_path, 1, 0, true, 1},
                      PresetCase{"two_path_2", sim::Preset::two_path, 2, 0, true, 1},
                      PresetCase{"loader_main", sim::Preset::loader, 1, 0, true, 0},
                      PresetCase{"loader_5", sim::Preset::loader, 5, 1, true, 6},
                      PresetCase{"loader_6", sim::Preset::loader, 6, 1, true, 6},
                      PresetCase{"punch", sim::Preset::punch, 1, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
