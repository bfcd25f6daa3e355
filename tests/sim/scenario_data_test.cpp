// Scenario values of the offset, tool management, interference, PM item, A/D and communication
// kinds, read back through the library on the machine kelvo-sim serves with the presets'
// handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/presets.h"
#include "sim/scenario.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

struct ScenarioCase {
  const char* name;
  sim::Preset preset;
  const char* text;  // laid over node 0
  std::function<void(uint16_t handle)> check;
};

const ScenarioCase scenario_cases[] = {
    {"ToolRecord", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 42\nhead = [7042, 125]\nflags = [2, 1]\n"
     "codes = [3, 60, 9]\ntail = [90000, 0, 0, 5]\n",
     [](uint16_t h) {
       kv_tool_f2 tool{};
       int16_t count = 1;
       ASSERT_EQ(cnc_rdtool_f2(h, 42, &count, &tool), 0);
       EXPECT_EQ(count, 1);
       EXPECT_EQ(tool.head[0], 7042u);
       EXPECT_EQ(tool.head[1], 125u);
       EXPECT_EQ(tool.flags[1], 1);
       EXPECT_EQ(tool.codes[2], 9);
       EXPECT_EQ(tool.tail[0], 90000u);
       EXPECT_EQ(tool.tail[3], 5u);
     }},
    {"MagazineGeometryAndGroupValue", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.magazine]]\nmagazine = 1\npot = 5\ntool = 3\n"
     "[[node.tool_geometry]]\ntool = 3\nbytes = [4, 0, 3, 2, 1]\n[[node.tool_group]]\n"
     "data_number = 120\nvalue = 17\n",
     [](uint16_t h) {
       kv_magazine pots[2] = {{1, 5, -1}, {1, 4, -1}};
       int16_t count = 2;
       ASSERT_EQ(cnc_rdmagazine(h, &count, pots), 0);
       EXPECT_EQ(pots[0].c, 3);
       EXPECT_EQ(pots[1].c, 0);  // the preset's empty pot
       kv_tool_geometry geometry{};
       count = 1;
       ASSERT_EQ(cnc_rdtoolgeom_tlm(h, 3, &count, &geometry), 0);
       EXPECT_EQ(geometry.data[0], 4);
       EXPECT_EQ(geometry.data[4], 1);
       kv_tool_group group{};
       count = 1;
       ASSERT_EQ(cnc_rdmgrpdata(h, 120, &count, &group), 0);
       EXPECT_EQ(group.value, 17);
     }},
    {"InterferenceSetsOnTheTwoPathLathe", sim::Preset::two_path,
     "[[node]]\nnumber = 0\n[[node.interference]]\nset = 5\n"
     "values = [130000, -30000, 85000, -15000, 6000, 6000, 2500, 2500]\n",
     [](uint16_t h) {
       uint16_t sets = 0;
       ASSERT_EQ(cnc_rdintinfo(h, &sets), 0);
       EXPECT_EQ(sets, 5);
       kv_interference r{};
       ASSERT_EQ(cnc_rdintchk(h, 5, -1, 5, sizeof r, &r), 0);
       EXPECT_EQ(r.values[0], 130000);
       EXPECT_EQ(r.values[3], -15000);
       EXPECT_EQ(r.values[7], 2500);
     }},
    {"PmItemAndItemNames", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 3\n"
     "name = \"O;-.,+[]\\\"$&'<@>?= (X)#%/\"\nkind = 2\nsigned = true\nvalue1 = 800\nvalue2 = 20\n"
     "[[node.pm_machine_name]]\nnumber = 3\nname = \"COOLANT PUMP\"\n"
     "[[node.pm_cnc_name]]\nnumber = 3\nname = \"Filter 2\"\n",
     [](uint16_t h) {
       kv_pm_item item{};
       int16_t count = 1;
       ASSERT_EQ(cnc_rdpm_item(h, 3, &count, &item), 0);
       EXPECT_STREQ(item.name, "O;-.,+[]\"$&'<@>?= (X)#%/");
       EXPECT_EQ(item.kind, 2);
       EXPECT_EQ(item.value1, -800);
       EXPECT_EQ(item.value2, -20);
       kv_pm_name name{};
       count = 1;
       ASSERT_EQ(cnc_rdpm_mcnitem(h, 3, &count, &name), 0);
       EXPECT_STREQ(name.name, "COOLANT PUMP");
       count = 1;
       ASSERT_EQ(cnc_rdpm_cncitem(h, 3, &count, &name), 0);
       EXPECT_STREQ(name.name, "Filter 2");
     }},
    {"AdChannelsOfBothTypes", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 0\nchannel = 2\nvalue = 1500\n"
     "[[node.ad_channel]]\ntype = 2\nchannel = 5\nvalue = 32767\n",
     [](uint16_t h) {
       kv_ad_value v{};
       ASSERT_EQ(cnc_adcnv(h, 0, 2, &v), 0);
       EXPECT_EQ(v.value, 1500);
       ASSERT_EQ(cnc_adcnv(h, 2, 5, &v), 0);
       EXPECT_EQ(v.value, 32767);
       ASSERT_EQ(cnc_adcnv(h, 2, 4, &v), 0);
       EXPECT_EQ(v.value, 400);  // the preset's
     }},
    {"EightDigitToolLifeGroups", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 9985\nvalue = 0x20\n"
     "[[node.tool_life_group]]\nnumber = 3\nlife = 1200\ncount = 450\n"
     "tools = [10001234, 20005678]\nin_use = 1\nlengths = [21, 22]\nradii = [41, 42]\n"
     "statuses = [3, 1]\nextra1 = 7\nextra2 = 9\nexchange = true\ncurrent = true\n",
     [](uint16_t h) {
       struct {
         kv_tlife_toolgrp head;
         kv_tlife_toolgrp_item items[4];
       } r{};
       ASSERT_EQ(cnc_rdtoolgrp(h, 3, sizeof r, &r), 0);
       EXPECT_EQ(r.head.tools, 2);
       EXPECT_EQ(r.head.life, 1200);
       EXPECT_EQ(r.head.count, 450);
       EXPECT_EQ(r.items[0].number, 10001234);
       EXPECT_EQ(r.items[0].length, 21);
       EXPECT_EQ(r.items[0].radius, 41);
       EXPECT_EQ(r.items[0].status, 3);
       EXPECT_EQ(r.items[1].number, 20005678);
       EXPECT_EQ(r.items[1].radius, 42);
       EXPECT_EQ(r.items[1].status, 1);
       // The preset's groups moved into the same layout.
       kv_tlife_value tools{};
       ASSERT_EQ(cnc_rdntool(h, 2, &tools), 0);
       EXPECT_EQ(tools.data, 3);
       std::vector<uint8_t> extra(8 + 4);
       ASSERT_EQ(cnc_rdgrpinfo2(h, 3, 3, static_cast<int16_t>(extra.size()), extra.data()), 0);
       int32_t first = 0;
       std::memcpy(&first, extra.data() + 8, 4);
       EXPECT_EQ(first, 7);
       ASSERT_EQ(cnc_rdgrpinfo3(h, 3, 3, static_cast<int16_t>(extra.size()), extra.data()), 0);
       std::memcpy(&first, extra.data() + 8, 4);
       EXPECT_EQ(first, 9);
       kv_tlife_exchange exchange[4]{};
       int16_t count = 4;
       ASSERT_EQ(cnc_rdexchgtgrp(h, &count, exchange), 0);
       ASSERT_GE(count, 1);
       EXPECT_EQ(exchange[0].group, 3);
     }},
    {"LatheToolLifeBits", sim::Preset::lathe,
     "[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 2\nlife = 90\ncount = 12\n"
     "time = true\ntools = [70000, 70001]\nin_use = 1\nwide_numbers = true\n"
     "lathe_time = true\nactive = false\n",
     [](uint16_t h) {
       struct {
         kv_tlife_toolgrp head;
         kv_tlife_toolgrp_item items[4];
       } r{};
       ASSERT_EQ(cnc_rdtoolgrp(h, 2, sizeof r, &r), 0);
       EXPECT_EQ(r.head.tools, 2);
       EXPECT_EQ(r.head.life, 90);
       EXPECT_EQ(r.items[0].number, 70000);
       EXPECT_EQ(r.items[1].number, 70001);
     }},
    {"PitchErrorPoint", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.pitch_error]]\nnumber = 2\nvalue = -5\n",
     [](uint16_t h) {
       kv_pitch_error p{};
       ASSERT_EQ(cnc_rdpitchr(h, 1, 3, 6 + 3, &p), 0);
       EXPECT_EQ(p.values[0], 1);  // the preset's, in the same byte
       EXPECT_EQ(p.values[1], -5);
       EXPECT_EQ(p.values[2], 2);  // the preset's
     }},
    {"WorkShiftSetsOfTheLathe", sim::Preset::lathe,
     "[[node]]\nnumber = 0\n[[node.work_shift]]\nset = 1\naxis = 2\nvalue = 2500\n"
     "[[node.work_shift]]\nset = 2\nvalues = [-100, 200]\n",
     [](uint16_t h) {
       kv_work_shift s{};
       ASSERT_EQ(cnc_rdwkcdshft(h, 2, 8, &s), 0);
       EXPECT_EQ(s.values[0], 2500);
       ASSERT_EQ(cnc_rdwkcdsfms(h, -1, sizeof s, &s), 0);
       EXPECT_EQ(s.values[0], -100);
       EXPECT_EQ(s.values[1], 200);
     }},
    {"BAxisOffsetsOfTheLathe", sim::Preset::lathe,
     "[[node]]\nnumber = 0\n[[node.b_tool_offset]]\nnumber = 3\ntype = 0\nvalue = -30\n"
     "[[node.b_tool_offset]]\nnumber = 3\ntype = 1\nvalue = 140000\n",
     [](uint16_t h) {
       kv_b_offsets r{};
       ASSERT_EQ(cnc_rdbtofsr(h, 3, -2, 3, 8 + 8, &r), 0);
       EXPECT_EQ(r.values[0], -30);
       EXPECT_EQ(r.values[1], 140000);
     }},
    {"CommunicationSettings", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.communication]]\ntext2 = \"10.0.0.7\"\n"
     "values = [0x000b2001, 2, 3, 60, 5, 6]\nlongs = [123456]\n",
     [](uint16_t h) {
       kv_comm_param r{};
       ASSERT_EQ(cnc_rdcomparam(h, &r), 0);
       EXPECT_STREQ(r.text1, "HOST-CELL-1");  // the preset's
       EXPECT_STREQ(r.text2, "10.0.0.7");
       EXPECT_EQ(r.values[0], 0x000b2001u);
       EXPECT_EQ(r.values[3], 60u);
       EXPECT_EQ(r.values[5], 6u);
       EXPECT_EQ(r.words[0], 1);  // the preset's
       EXPECT_EQ(r.longs[0], 123456u);
     }},
};

class ScenarioData : public NcdataTest, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(ScenarioData, ReachesTheCaller) {
  const ScenarioCase& c = GetParam();
  sim::SimulatorSetup setup;
  setup.machines[0] = sim::make_machine(c.preset);
  sim::apply_scenario(c.text, "lab.toml", setup, c.preset);
  const sim::Machine& machine = setup.machines[0];
  cnc = machine.build();
  install(cnc);
  server = std::make_unique<sim::CncServer>(*board_, cnc);
  sim::install_handlers(machine, *server, board_->node(0));
  handle = open_handle();
  ASSERT_NE(handle, 0);
  c.check(handle);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioData, ::testing::ValuesIn(scenario_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
