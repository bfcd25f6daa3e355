// The machine-state data of the kelvo-sim presets, read through the exports: what the demo and
// an application see of each simulated machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/machine_state_data.h"
#include "sim/machine_state_handlers.h"
#include "sim/program_state_data.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

struct PresetCase {
  const char* name;
  CncImage (*image)();
  sim::StatePreset preset;
  uint16_t path;
  std::string names;  // name and suffix of each controlled axis
  int32_t first_absolute;
  int32_t program;  // the running program
};

CncImage mill() { return CncImage::mill(); }
CncImage lathe() { return CncImage::lathe(); }
CncImage two_path() { return CncImage::two_path(); }
CncImage loader() { return CncImage::with_loader(2); }

class PresetData : public StateTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetData, IdentityNamesAndPositions) {
  const PresetCase& c = GetParam();
  cnc = c.image();
  sim::add_state_data(cnc, c.preset);
  sim::add_program_state_data(cnc, c.preset);
  params.clear();
  install(cnc);
  server = std::make_unique<sim::CncServer>(*board_, cnc);
  identity = sim::state_identity(c.preset);
  sim::install_state_handlers(*server, mem(), identity);
  h = open_handle();
  ASSERT_NE(h, 0);
  ASSERT_EQ(cnc_setpath(h, static_cast<int16_t>(c.path)), 0);

  kv_sysconfig config;
  ASSERT_EQ(cnc_sysconfig(h, &config), 0);
  EXPECT_EQ(config.module_positions[3], 0xff);
  EXPECT_EQ(std::string(config.series[1], 4), "QS20");
  kv_syssoft2 soft;
  ASSERT_EQ(cnc_rdsyssoft2(h, &soft), 0);
  EXPECT_EQ(std::string(soft.first_list[0][0], 4), "QF01");
  uint32_t id[4] = {};
  ASSERT_EQ(cnc_rdcncid(h, id), 0);
  EXPECT_EQ(id[1], identity.cnc_id[1]);

  kv_axis_name names[KV_MAX_AXES];
  int16_t count = KV_MAX_AXES;
  ASSERT_EQ(cnc_rdaxisname(h, &count, names), 0);
  std::string shown;
  for (int i = 0; i < count; ++i) {
    shown += names[i].name;
    shown += names[i].suffix == 0 ? '-' : names[i].suffix;
  }
  EXPECT_EQ(shown, c.names);
  kv_axis_values values;
  ASSERT_EQ(cnc_absolute(h, -1, static_cast<int16_t>(4 + 4 * count), &values), 0);
  EXPECT_EQ(values.values[0], c.first_absolute);

  // The relative position preset reaches the CNC's tables and reads back.
  kv_axis_values preset{};
  preset.axis = 1;
  preset.values[0] = 4321;
  ASSERT_EQ(cnc_wrrelpos(h, 8, &preset), 0);
  ASSERT_EQ(cnc_relative2(h, 1, 8, &values), 0);
  EXPECT_EQ(values.values[0], 4321);

  // The running program, its pointer and its modal codes.
  kv_program_numbers_o8 numbers{};
  ASSERT_EQ(cnc_rdprgnumo8(h, &numbers), 0);
  EXPECT_EQ(numbers.running, c.program);
  kv_exec_pointer current{}, next{};
  ASSERT_EQ(cnc_rdexecpt(h, &current, &next), 0);
  EXPECT_EQ(current.program, c.program);
  EXPECT_EQ(current.block, 4);
  EXPECT_EQ(next.block, 5);
  kv_gcode code{};
  count = 1;
  ASSERT_EQ(cnc_rdgcode(h, 0, 1, &count, &code), 0);
  EXPECT_STREQ(code.name, "G01");
  kv_timer clock{0, {0, 0}, 0, 0, 0};
  ASSERT_EQ(cnc_gettimer(h, &clock), 0);
  EXPECT_EQ(clock.first, 2026);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetData,
    ::testing::Values(
        PresetCase{"Mill", mill, sim::StatePreset::mill, 1, "X-Y-Z-", 125000, 1234},
        PresetCase{"Lathe", lathe, sim::StatePreset::lathe, 1, "X-Z-", 52000, 2001},
        PresetCase{"TwoPathsSecond", two_path, sim::StatePreset::two_path, 2, "X2Z2", 38000, 2002},
        PresetCase{"LoaderPath", loader, sim::StatePreset::loader, 5, "X5Z5", 1500, 9100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::state::test
