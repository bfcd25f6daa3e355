// Scenario values of the offset, tool management, interference, PM item, A/D, communication,
// transfer ring and screens kinds, read back through the library on the machine kelvo-sim serves
// with the presets' handlers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/presets.h"
#include "sim/scenario.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// Checks that values written in a scenario text come out of the library's public calls. Each case
// names a preset machine, a text laid over it and a check that gets an open handle. ScenarioData
// applies the text to the preset, builds the image from the result, starts a server with the
// machine's handlers and then runs the check. Values the text leaves out should still be the
// preset's, so many checks read a neighbour of the changed value too.
struct ScenarioCase {
  const char* name;
  sim::Preset preset;
  const char* text;  // laid over node 0
  std::function<void(uint16_t handle)> check;
  // With 0 the readings do not move the clock, so a wait for an answer that does not come would
  // not run out. The two cases that expect KV_BUSY set 1.
  uint32_t tick_step = 0;  // the test clock's advance on each reading (a wait that runs out)
};

// The fields stand in the order of ScenarioCase, with tick_step last and mostly left out. The name
// becomes part of the test's name, so it must be unique here and made of letters and digits.
const ScenarioCase scenario_cases[] = {
    {"ToolRecord", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 42\nhead = [7042, 125]\nflags = [2, 1]\n"
     "codes = [3, 60, 9]\ntail = [90000, 0, 0, 5]\n",
     [](uint16_t h) {
       kv_tool_f2 tool{};
       // The count goes in as the room in the array and comes back as the records read, here and
       // in the other calls that take its address.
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
       // The last field starts at -1, so both the tool 3 in pot 5 and the 0 of the empty pot 4
       // must have been written by the call.
       kv_magazine pots[2] = {{1, 5, -1}, {1, 4, -1}};
       int16_t count = 2;
       ASSERT_EQ(cnc_rdmagazine(h, &count, pots), 0);
       EXPECT_EQ(pots[0].c, 3);
       EXPECT_EQ(pots[1].c, 0);  // the preset's empty pot
       kv_tool_geometry geometry{};
       // The count is set again before each call, because the call before may have left another
       // number in it.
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
       // Reads from set 5 to set 5. The checks on the first, fourth and last value show that all
       // eight places keep their order and sign.
       ASSERT_EQ(cnc_rdintchk(h, 5, -1, 5, sizeof r, &r), 0);
       EXPECT_EQ(r.values[0], 130000);
       EXPECT_EQ(r.values[3], -15000);
       EXPECT_EQ(r.values[7], 2500);
     }},
    {"ProgramLockPlacesReplaceThePresets", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.program_locks]]\nplaces = 3\nlocked = [0, 77]\n",
     [](uint16_t h) {
       int32_t count = 3;
       int32_t numbers[3] = {};
       ASSERT_EQ(cnc_rdpglockstat(h, &count, numbers), 0);
       // Three places were given but a 0 marks a free one, so 77 is the one number reported
       // although it stands in the second place.
       ASSERT_EQ(count, 1);
       EXPECT_EQ(numbers[0], 77);
       EXPECT_EQ(cnc_setpglock(h, 78), 0);
       // The last read left 1 in the count; without this the call would have room for one number
       // and could not show both.
       count = 3;
       ASSERT_EQ(cnc_rdpglockstat(h, &count, numbers), 0);
       EXPECT_EQ(count, 2);
       EXPECT_EQ(numbers[0], 78);  // the first free place
     }},
    {"UploadRangeTheCncSends", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.upload_range]]\nlow = 500\nhigh = 599\nvalue = 77\n"
     "[[node.program]]\nnumber = 550\ntext = \"O0550\\nM99\\n%\"\n"
     "[[node.program]]\nnumber = 600\ntext = \"O0600\\nM99\\n%\"\n",
     [](uint16_t h) {
       kv_upload r{};
       // Program 550 lies within the range 500 to 599 that the scenario lets the CNC send.
       ASSERT_EQ(cnc_upstart(h, 550), 0);
       uint16_t length = KV_UPLOAD_TEXT;
       ASSERT_EQ(cnc_upload(h, &r, &length), 0);
       // The text in the scenario starts at the O number; the leading "%\n" is added on the way.
       // The length now holds the 13 characters received, and the string is built from it because
       // the data is not taken to end in a NUL.
       EXPECT_EQ(std::string(r.data, length), "%\nO0550\nM99\n%");
       EXPECT_EQ(cnc_upend(h), 0);  // the CNC's second answer: it sent the program
       // 600 is just past the range's high end, so this program takes the other way through the
       // upload, and it must start and end without an error as well.
       ASSERT_EQ(cnc_upstart(h, 600), 0);
       EXPECT_EQ(cnc_upend(h), 0);
     }},
    {"SearchResultDeliveredOnce", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.search_result]]\nstatus = 0\nline = 12\n",
     [](uint16_t h) {
       // Starting at -1 shows that the 12 was written by the call. The second call returns 1
       // because the first has already collected the result.
       int32_t line = -1;
       EXPECT_EQ(cnc_searchresult(h, &line), 0);
       EXPECT_EQ(line, 12);
       EXPECT_EQ(cnc_searchresult(h, &line), 1);
     }},
    {"SearchResultStillSearching", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.search_result]]\nbusy = true\n",
     [](uint16_t h) {
       // A search that is still busy gives -1, a different answer from the 1 for a result already
       // collected.
       int32_t line = -1;
       EXPECT_EQ(cnc_searchresult(h, &line), -1);
     }},
    {"ProgramMemory", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.program_memory]]\nslots = 40\nchunks = 1000\n",
     [](uint16_t h) {
       kv_prog_info info{};
       ASSERT_EQ(cnc_rdproginfo(h, 0, sizeof info, &info), 0);
       // The sums are checked rather than the parts, so the test does not depend on how many
       // programs the preset holds. 1000 chunks of 80 characters make 80000.
       EXPECT_EQ(info.registered + info.free_slots, 40);
       EXPECT_EQ(info.used + info.free_memory, 1000u * 80u);
     }},
    {"ProgramTime", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.program]]\nnumber = 77\ntext = \"O0077(P)\\nM99\\n%\"\n"
     "[[node.program_time]]\nnumber = 77\nyear = 2027\nmonth = 2\nday = 28\nhour = 23\n"
     "minute = 59\n",
     [](uint16_t h) {
       kv_prog_dir3 r{};
       // The listing starts at number 77 and has room for one entry, so the programs of the preset
       // do not get in the way.
       int32_t first = 77;
       int16_t count = 1;
       ASSERT_EQ(cnc_rdprogdir3(h, 2, &first, &count, &r), 0);
       ASSERT_EQ(count, 1);
       EXPECT_EQ(r.number, 77);
       EXPECT_STREQ(r.comment, "(P)");
       // The directory keeps times to the minute, so the seconds are 0. memcmp compares all six
       // fields at once.
       const kv_prog_date_time expected{2027, 2, 28, 23, 59, 0};
       EXPECT_EQ(std::memcmp(&r.modified, &expected, sizeof expected), 0);
     }},
    {"TypedDataTheCncSends", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.typed_data]]\ntype = 4\ntext = \"N10000P0\\nN10001P1\\n\"\n",
     [](uint16_t h) {
       ASSERT_EQ(cnc_upstart3(h, 4, 0, 0), 0);
       char text[1024] = {};
       // In: the room in the buffer. Out: the length of the text, which is why the string below is
       // cut by it. The opening "%\n" and the closing "%" are not in the scenario's text.
       int32_t length = sizeof text;
       ASSERT_EQ(cnc_upload3(h, &length, text), 0);
       EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "%\nN10000P0\nN10001P1\n%");
       EXPECT_EQ(cnc_upend3(h), 0);
       EXPECT_EQ(cnc_upstart3(h, 5, 0, 0), 5);  // no text of that type
     }},
    {"UploadRangeLocked", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.upload_range]]\nlow = 500\nhigh = 599\nvalue = 77\n"
     "unlocked = false\n[[node.program]]\nnumber = 550\ntext = \"O0550\\nM99\\n%\"\n",
     [](uint16_t h) { EXPECT_EQ(cnc_upstart(h, 550), 7); }},
    {"PmItemAndItemNames", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 3\n"
     "name = \"O;-.,+[]\\\"$&'<@>?= (X)#%/\"\nkind = 2\nsigned = true\nvalue1 = 800\nvalue2 = 20\n"
     "[[node.pm_machine_name]]\nnumber = 3\nname = \"COOLANT PUMP\"\n"
     "[[node.pm_cnc_name]]\nnumber = 3\nname = \"Filter 2\"\n",
     [](uint16_t h) {
       kv_pm_item item{};
       int16_t count = 1;
       ASSERT_EQ(cnc_rdpm_item(h, 3, &count, &item), 0);
       // The name in the scenario is TOML inside a C++ string, so its quote is escaped twice and
       // arrives here as one character. The rest of the name runs through the punctuation that the
       // name must carry unchanged.
       EXPECT_STREQ(item.name, "O;-.,+[]\"$&'<@>?= (X)#%/");
       EXPECT_EQ(item.kind, 2);
       // The scenario gives 800 and 20 without a sign; signed = true turns both values negative.
       EXPECT_EQ(item.value1, -800);
       EXPECT_EQ(item.value2, -20);
       kv_pm_name name{};
       count = 1;
       // The machine's name and the CNC's name both have number 3 and differ, so reading from the
       // wrong one of the two tables would show.
       ASSERT_EQ(cnc_rdpm_mcnitem(h, 3, &count, &name), 0);
       EXPECT_STREQ(name.name, "COOLANT PUMP");
       count = 1;
       ASSERT_EQ(cnc_rdpm_cncitem(h, 3, &count, &name), 0);
       EXPECT_STREQ(name.name, "Filter 2");
     }},
    {"TransferRingBufferAndError", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.transfer_ring]]\nbuffer_size = 4096\nerror = 5\n",
     [](uint16_t h) {
       kv_transfer_info info{};
       ASSERT_EQ(cb_transinfo(h, &info), 0);
       EXPECT_EQ(info.buffer_size, 4096u);
       EXPECT_EQ(info.error, 5);
       ASSERT_EQ(cb_dwnstart(h, 1, 100), 0);
       int32_t n = 4096;
       // A block as long as the whole 4096-byte buffer is refused for its length. The temporary
       // string lives until the call has returned.
       EXPECT_EQ(cb_download(h, &n, std::string(4096, 'G').data()), KV_LENGTH);
       n = 10;
       // The error set in the scenario shows up once data is sent: the call returns 13, and the
       // error number 5 is then found in the detail.
       EXPECT_EQ(cb_download(h, &n, "%\nO1\nM30\n"), 13);
       kv_detail_error detail{};
       ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
       EXPECT_EQ(detail.number, 5);
     }},
    {"TransferRingAbsent", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.transfer_ring]]\nabsent = true\n",
     [](uint16_t h) {
       kv_transfer_info info{};
       // With the ring absent, asking about it and starting a download both give 6.
       EXPECT_EQ(cb_transinfo(h, &info), 6);
       EXPECT_EQ(cb_dwnstart(h, 1, 100), 6);
     }},
    {"AdChannelsOfBothTypes", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 0\nchannel = 2\nvalue = 1500\n"
     "[[node.ad_channel]]\ntype = 2\nchannel = 5\nvalue = 32767\n",
     [](uint16_t h) {
       kv_ad_value v{};
       // Type and channel together choose the value, so the two types do not share their channels.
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
       // The library writes a head followed by one item for each tool. The struct gives it a
       // buffer with room for four items, and its whole size is passed as the length.
       struct {
         kv_tlife_toolgrp head;
         kv_tlife_toolgrp_item items[4];
       } r{};
       ASSERT_EQ(cnc_rdtoolgrp(h, 3, sizeof r, &r), 0);
       EXPECT_EQ(r.head.tools, 2);
       EXPECT_EQ(r.head.life, 1200);
       EXPECT_EQ(r.head.count, 450);
       // Both tool numbers have eight digits. The scenario sets parameter 9985 in the same text as
       // the group, so the group has to be stored in the layout that goes with the parameter.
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
       // The answer is 8 bytes of head and one 4-byte value. The value is taken out with memcpy
       // because a byte buffer may not be aligned for an int32_t.
       std::vector<uint8_t> extra(8 + 4);
       ASSERT_EQ(cnc_rdgrpinfo2(h, 3, 3, static_cast<int16_t>(extra.size()), extra.data()), 0);
       int32_t first = 0;
       std::memcpy(&first, extra.data() + 8, 4);
       EXPECT_EQ(first, 7);
       // The two extra values have a call each: extra1 came from cnc_rdgrpinfo2, extra2 comes from
       // this one. Different numbers, 7 and 9, keep them from being mixed up.
       ASSERT_EQ(cnc_rdgrpinfo3(h, 3, 3, static_cast<int16_t>(extra.size()), extra.data()), 0);
       std::memcpy(&first, extra.data() + 8, 4);
       EXPECT_EQ(first, 9);
       kv_tlife_exchange exchange[4]{};
       int16_t count = 4;
       ASSERT_EQ(cnc_rdexchgtgrp(h, &count, exchange), 0);
       // At least one and not exactly one: the check needs group 3 to come first and leaves open
       // what follows it.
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
       // 70000 is more than 16 bits can hold (65535), so this passes only if the wide form of the
       // numbers is both stored and read.
       EXPECT_EQ(r.items[0].number, 70000);
       EXPECT_EQ(r.items[1].number, 70001);
     }},
    {"PitchErrorPoint", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.pitch_error]]\nnumber = 2\nvalue = -5\n",
     [](uint16_t h) {
       kv_pitch_error p{};
       // The length is 6 bytes of head and one byte for each of the points 1 to 3. Point 2 is
       // changed and its neighbours are read with it, since a change to a shared byte could spoil
       // point 1.
       ASSERT_EQ(cnc_rdpitchr(h, 1, 3, 6 + 3, &p), 0);
       EXPECT_EQ(p.values[0], 0);  // the preset's, in the same byte (table 29 byte 0 = 3)
       EXPECT_EQ(p.values[1], -5);
       EXPECT_EQ(p.values[2], 2);  // the preset's
     }},
    {"WorkShiftSetsOfTheLathe", sim::Preset::lathe,
     "[[node]]\nnumber = 0\n[[node.work_shift]]\nset = 1\naxis = 2\nvalue = 2500\n"
     "[[node.work_shift]]\nset = 2\nvalues = [-100, 200]\n",
     [](uint16_t h) {
       kv_work_shift s{};
       // Set 1 is given by one axis and its value, set 2 by a list that starts at the first axis.
       // Both forms of the scenario entry are covered, each through its own call.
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
       // Number 3 alone with both of its types: 8 bytes of head and two 4-byte values, type 0
       // first.
       ASSERT_EQ(cnc_rdbtofsr(h, 3, -2, 3, 8 + 8, &r), 0);
       EXPECT_EQ(r.values[0], -30);
       EXPECT_EQ(r.values[1], 140000);
     }},
    {"ToolOffsetsOfMemoryType2", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.configuration]]\ntool_offset_memory_type = 2\n"
     "[[node.tool_offset]]\nnumber = 7\ntype = 0\nvalue = -33\n",
     [](uint16_t h) {
       kv_tool_offset_info info{};
       ASSERT_EQ(cnc_rdtofsinfo(h, &info), 0);
       EXPECT_EQ(info.memory_type, 2);
       EXPECT_EQ(info.count, 200);
       kv_tool_offset o{};
       // The scenario wrote this value as type 0 for memory type 2, and the library reads it back
       // as its type 3.
       ASSERT_EQ(cnc_rdtofs(h, 7, 3, 8, &o), 0);  // type 3: table 3
       EXPECT_EQ(o.value, -33);
       ASSERT_EQ(cnc_rdtofs(h, 100, 0, 8, &o), 0);  // the preset's geometry, no split at 100
       EXPECT_EQ(o.value, 250000);
       ASSERT_EQ(cnc_rdtofs(h, 2, 1, 8, &o), 0);  // the preset's wear
       EXPECT_EQ(o.value, 10);
       kv_tool_offsets r{};
       // Two numbers with four 4-byte values each, after 8 bytes of head. A value's index is
       // (number - 6) * 4 plus its column, so the scenario's -33 for number 7 in the first column
       // is values[4].
       ASSERT_EQ(cnc_rdtofsr(h, 6, -3, 7, 8 + 2 * 16, &r), 0);
       EXPECT_EQ(r.last, 7);
       EXPECT_EQ(r.data.values[0], 0);  // number 6: tables 3, 2, 1, 0
       EXPECT_EQ(r.data.values[2], -15);
       EXPECT_EQ(r.data.values[3], 115000);
       EXPECT_EQ(r.data.values[4], -33);
       EXPECT_EQ(r.data.values[5], 0);
       EXPECT_EQ(r.data.values[6], 35);
       EXPECT_EQ(r.data.values[7], 117500);
     }},
    {"LatheToolAndBAxisOffsetsOfMemoryType0", sim::Preset::lathe,
     "[[node]]\nnumber = 0\n[[node.configuration]]\ntool_offset_memory_type = 0\n",
     [](uint16_t h) {
       kv_tool_offset o{};
       ASSERT_EQ(cnc_rdtofs(h, 2, 0, 8, &o), 0);
       EXPECT_EQ(o.value, -24);  // the preset's value of type 0
       ASSERT_EQ(cnc_rdtofs(h, 2, 6, 8, &o), 0);
       EXPECT_EQ(o.value, 2);                     // the tip
       EXPECT_EQ(cnc_rdtofs(h, 2, 1, 8, &o), 4);  // memory type 0 has no type 1
       kv_tool_offsets r{};
       // One number takes 20 bytes here: the type0 field and four values.
       ASSERT_EQ(cnc_rdtofsr(h, 1, -1, 1, 8 + 20, &r), 0);
       EXPECT_EQ(r.data.sets[0].type0, 1);
       EXPECT_EQ(r.data.sets[0].values[0], -12);  // types 1 and 3: the kinds of types 0 and 2
       EXPECT_EQ(r.data.sets[0].values[1], 0);
       EXPECT_EQ(r.data.sets[0].values[2], 8);
       EXPECT_EQ(r.data.sets[0].values[3], 0);  // memory type 1's types 1 and 3 have no place
       kv_b_offsets b{};
       // One value for each of the numbers 1 and 2, so 8 bytes after the head. In this memory type
       // a number has a single B axis value and not a pair.
       ASSERT_EQ(cnc_rdbtofsr(h, 1, -1, 2, 8 + 8, &b), 0);
       EXPECT_EQ(b.values[0], 127500);  // the geometry of table 253, the wear gone
       EXPECT_EQ(b.values[1], 130000);
     }},
    {"PcodeVariablesFrom20000InTable33OfThePunch", sim::Preset::punch,
     "[[node]]\nnumber = 0\n[[node.configuration]]\npcode_variables_20000 = 40\n",
     [](uint16_t h) {
       kv_pmacro_range r{};
       // Ten variables at 8 bytes each after 12 bytes of head. The range starts at 20030, so
       // values[1] is variable 20031.
       ASSERT_EQ(cnc_rdpmacror(h, 20030, 20039, 12 + 8 * 10, &r), 0);
       EXPECT_EQ(r.last, 20039);
       EXPECT_EQ(r.values[1].value, -40);
       EXPECT_EQ(r.values[0].value, 0);
       kv_pmacro m{};
       ASSERT_EQ(cnc_rdpmacro(h, 20000, &m), 0);
       EXPECT_EQ(m.value.value, 12);
       // The 40 variables are 20000 to 20039, so the range read above ends on the last one and
       // this is the first number past it.
       EXPECT_NE(cnc_rdpmacro(h, 20040, &m), 0) << "40 variables from 20000";
       ASSERT_EQ(cnc_rdpmacro(h, 500, &m), 0);  // the rest of the preset's layout: 7.5
       // A value is a whole number with a count of decimal places: 750000000 with 8 places is 7.5.
       EXPECT_EQ(m.value.value, 750000000);
       EXPECT_EQ(m.value.places, 8);
     }},
    {"ExtendedPcodeLayoutOfTheMillMadeClassic", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.configuration]]\npcode_variables_20000 = 20\n",
     [](uint16_t h) {
       kv_pmacro m{};
       ASSERT_EQ(cnc_rdpmacro(h, 20000, &m), 0);
       EXPECT_EQ(m.value.value, 12);
       // 20 variables end at 20019, so 20020 is the first one missing. 20031 is tried as well, to
       // show that nothing higher still answers from the preset's extended layout.
       EXPECT_NE(cnc_rdpmacro(h, 20020, &m), 0) << "table 33, not the extended 300";
       EXPECT_NE(cnc_rdpmacro(h, 20031, &m), 0);
       ASSERT_EQ(cnc_rdpmacro(h, 10000, &m), 0);  // table 32: 0.5
       EXPECT_EQ(m.value.value, 500000000);
       EXPECT_EQ(m.value.places, 9);
     }},
    {"CommunicationSettings", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.communication]]\ntext2 = \"10.0.0.7\"\n"
     "values = [0x000b2001, 2, 3, 60, 5, 6]\nlongs = [123456]\n",
     [](uint16_t h) {
       // The scenario gives text2, all six values checked here and the first long. text1 and the
       // words are left out and must still be the preset's, although they are read in the same
       // record.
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
    {"ModalCodesOfTwoBlocks", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.modal]]\ngroup = 0\ncode = 2\n[[node.modal]]\nblock = 1\n"
     "group = 2\ncode = 1\ncommanded = false\n[[node.modal]]\none_shot = true\ncode = 4\n",
     [](uint16_t h) {
       kv_modal r{};
       ASSERT_EQ(cnc_modal(h, 0, 0, &r), 0);
       // The top bit, 0x80, marks a code as commanded: 2 becomes 0x82. The code in block 1 has
       // commanded = false and comes back as plain 0x01.
       EXPECT_EQ(r.data.code, 0x82);  // G02, commanded
       ASSERT_EQ(cnc_modal(h, 2, 1, &r), 0);
       EXPECT_EQ(r.data.code, 0x01);
       // The one-shot code has no group in the scenario; it is read as group 300.
       ASSERT_EQ(cnc_modal(h, 300, 0, &r), 0);
       EXPECT_EQ(r.data.code, 0x84);
       kv_gcode g{};
       int16_t count = 1;
       ASSERT_EQ(cnc_rdgcode(h, 0, 1, &count, &g), 0);
       EXPECT_STREQ(g.name, "G02");
     }},
    {"AlarmsOfSeveralTypes", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.alarm]]\nnumber = 501\naxes = [2, 3]\ntext = \"OVER TRAVEL -\"\n"
     "[[node.alarm]]\nnumber = 702\n[[node.alarm]]\nnumber = 4020\ntext = \"AIR PRESSURE\"\n"
     "[[node.alarm]]\nnumber = 85\n",
     [](uint16_t h) {
       kv_alarm status{};
       ASSERT_EQ(cnc_alarm(h, &status), 0);
       // Each type sets the bit of its own number: 0x08 + 0x10 + 0x20 + 0x800 = 0x0838. The
       // scenario gives alarm numbers and no types, so the type follows from the number: 85 is
       // type 3, 501 type 4, 702 type 5 and 4020 type 11.
       EXPECT_EQ(status.status, 0x0838);  // types 3, 4, 5 and 11
       // One record of a type with its text: axis mask, number, text length, text.
       auto first = [&](int16_t type, uint16_t& mask, uint16_t& number, std::string& text) {
         std::vector<uint8_t> b(400);
         // A failed ASSERT in here leaves this lambda alone; the checks after the call still run,
         // on the values from before.
         ASSERT_EQ(cnc_rdalminfo(h, 1, type, static_cast<int16_t>(b.size()), b.data()), 0);
         uint16_t length = 0;
         std::memcpy(&mask, b.data(), 2);
         std::memcpy(&number, b.data() + 2, 2);
         std::memcpy(&length, b.data() + 4, 2);
         // The text is taken by its length, as the record does not promise a NUL after it.
         text.assign(reinterpret_cast<const char*>(b.data() + 6), length);
       };
       uint16_t mask = 0, number = 0;
       std::string text;
       first(4, mask, number, text);
       // Axis n is bit n - 1, so the axes 2 and 3 give 0x02 + 0x04.
       EXPECT_EQ(mask, 0x06);
       EXPECT_EQ(number, 501);
       EXPECT_EQ(text, "OVER TRAVEL -");
       first(5, mask, number, text);
       EXPECT_EQ(number, 702);
       first(11, mask, number, text);
       EXPECT_EQ(number, 4020);
       EXPECT_EQ(text, "AIR PRESSURE");
       first(3, mask, number, text);
       EXPECT_EQ(number, 85);
       // The buffer starts as zeros, so the 0xff in its first byte was put there by the call.
       std::vector<uint8_t> none(40);
       ASSERT_EQ(cnc_rdalminfo(h, 0, 10, static_cast<int16_t>(none.size()), none.data()), 0);
       EXPECT_EQ(none[0], 0xff);  // the preset's macro alarm is gone
     }},
    {"SignalHistorySetting", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.signal_history]]\ntype = 1\naddress = 12\nbit = 5\n"
     "[[node.signal_history]]\ntype = 4\naddress = 2001\nbit = 0\n",
     [](uint16_t h) {
       kv_hissgnl r{};
       ASSERT_EQ(cnc_rdhissgnl(h, &r), 0);
       // Signals are numbered from 1 and the array from 0, so the first one added is number 3 at
       // index 2.
       EXPECT_EQ(r.signals[2].number, 3);  // after the preset's two
       EXPECT_EQ(r.signals[2].address, 12);
       EXPECT_EQ(r.signals[2].type, 1);
       EXPECT_EQ(r.signals[2].bit, 5);
       EXPECT_EQ(r.signals[3].address, 2001);
       EXPECT_EQ(r.signals[3].type, 4);
     }},
    {"ServoFeedbackValues", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.servo_feedback]\nfirst = [1520, 1498, 4294967295]\n"
     "second = [0, 37]\n",
     [](uint16_t h) {
       kv_svfeedback r{};
       ASSERT_EQ(cnc_rdsvfeedback(h, -1, &r), 0);
       EXPECT_EQ(r.first[0], 1520u);
       EXPECT_EQ(r.first[1], 1498u);
       // The largest 32-bit value: read as a signed number it would come back as -1.
       EXPECT_EQ(r.first[2], 4294967295u);
       EXPECT_EQ(r.first[3], 103u);  // the axes left out keep the preset's values
       EXPECT_EQ(r.second[0], 0u);
       EXPECT_EQ(r.second[1], 37u);
       EXPECT_EQ(r.second[2], 202u);
       // A fresh, zeroed record. Reusing r would leave 1520 in the first block and hide whether
       // the call wrote there.
       kv_svfeedback second_only{};
       ASSERT_EQ(cnc_rdsvfeedback(h, 2, &second_only), 0);
       EXPECT_EQ(second_only.second[1], 37u);
       EXPECT_EQ(second_only.first[0], 0u);  // type 2 leaves the first block alone
     }},
    {"ServoFeedbackForbidden", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.servo_feedback]\nstatus = 1\n",
     [](uint16_t h) {
       kv_svfeedback r{};
       // The scenario's status 1 reaches the caller as KV_PARAM_FORBIDS and its status 2, in the
       // next case, as KV_REJECTED.
       EXPECT_EQ(cnc_rdsvfeedback(h, -1, &r), KV_PARAM_FORBIDS);
     }},
    {"ServoFeedbackRefused", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.servo_feedback]\nstatus = 2\n",
     [](uint16_t h) {
       kv_svfeedback r{};
       EXPECT_EQ(cnc_rdsvfeedback(h, -1, &r), KV_REJECTED);
     }},
    {"ServoFeedbackNeverAnswered", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.servo_feedback]\nnone = true\n",
     [](uint16_t h) {
       kv_svfeedback r{};
       // No answer comes at all, so the call returns because the clock moves by 1 with each
       // reading until the wait runs out.
       EXPECT_EQ(cnc_rdsvfeedback(h, -1, &r), KV_BUSY);
     },
     1},
    {"ServoFeedbackTooLate", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.servo_feedback]\ndelay_ms = 50\n",
     [](uint16_t h) {
       kv_svfeedback r{};
       EXPECT_EQ(cnc_rdsvfeedback(h, -1, &r), KV_BUSY);
       // The answer to the first call may be due by now. Taking it for this call's own would
       // return 0 here.
       EXPECT_EQ(cnc_rdsvfeedback(h, -1, &r), KV_BUSY);  // again: the CNC is as slow each time
     },
     1},
    {"DownloadAnsweredEarly", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.download]\nearly_status = 5\n",
     [](uint16_t h) {
       ASSERT_EQ(cnc_dwnstart(h), 0);
       // The status comes back with the data and not just at the end, and cnc_dwnend reports the
       // same 5 again.
       EXPECT_EQ(cnc_download(h, "O9\nM30\n", 7), 5);
       EXPECT_EQ(cnc_dwnend(h), 5);
     }},
    {"DownloadHeld", sim::Preset::mill, "[[node]]\nnumber = 0\n[node.download]\nheld = true\n",
     [](uint16_t h) {
       ASSERT_EQ(cnc_dwnstart(h), 0);
       // Seven blocks of 7 bytes, 49 in all, still find room. The CNC takes nothing out while it
       // is held, so the eighth returns 10, and ending the download gives 13.
       for (int i = 0; i < 7; ++i) ASSERT_EQ(cnc_cdownload(h, "G01X1.\n", 7), 0);
       EXPECT_EQ(cnc_cdownload(h, "G01X1.\n", 7), 10);
       EXPECT_EQ(cnc_dwnend(h), 13);
     }},
    {"Dnc2BlockAndDncTables", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.dnc]]\nname = \"O0777\"\nfile_name = \"//HOST/P777.NC\"\n"
     "program_number = 777\nprogram_name = \"P777\"\n",
     [](uint16_t h) {
       // With DNC2 set up, the plain start is refused with 9. The case DncOnAByteRing shows the
       // reverse, where cnc_dncstart2 gets the 9.
       EXPECT_EQ(cnc_dncstart(h), 9) << "a DNC2 CNC now";
       char name[KV_DNC2_NAME] = {};
       ASSERT_EQ(cnc_dncstart2(h, name), 0);
       EXPECT_STREQ(name, "O0777");
       EXPECT_EQ(cnc_dncend2(h, -1), 0);
       char file[KV_DNC_FILE_NAME] = {};
       // The block name, the file name and the program name are three separate values in the
       // scenario, each read by its own call, so all three texts differ.
       ASSERT_EQ(cnc_rddncfname(h, file), 0);
       EXPECT_STREQ(file, "//HOST/P777.NC");
       kv_dnc_program program{};
       ASSERT_EQ(cnc_dncprgname(h, &program), 0);
       EXPECT_EQ(program.number, 777);
       EXPECT_STREQ(program.name, "P777");
     }},
    {"FixtureOffsetVariablesOfTheMillReachItsTables", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.macro]]\nnumber = 5541\nvalue = -20.5\n"
     "[[node.macro]]\nnumber = 5583\nvalue = 7.25\ndecimals = 4\n"
     "[[node.parameter]]\nnumber = 100\ntype = \"bit\"\nbit = 3\nvalue = 1\n",
     [](uint16_t h) {
       kv_fixofs r{};
       // Offsets 2 to 4 with eight 4-byte places each, after 8 bytes of head. An axis is found at
       // (offset - 2) * 8 + axis, counted from 0, so Z of offset 4 is index 18.
       ASSERT_EQ(cnc_rdfixofs(h, 2, -1, 4, 8 + 3 * 8 * 4, &r), 0);
       // Variable 5541 is X of offset 2, and the offsets lie 20 variables apart: 5583 is 42
       // further on, two offsets and two axes. Read with 3 decimals, -20.5 is -20500.
       EXPECT_EQ(r.data[0], -20500);        // offset 2, X
       EXPECT_EQ(r.data[1], 48000);         // the preset's Y
       EXPECT_EQ(r.data[2 * 8 + 2], 7250);  // offset 4, Z, brought to 3 decimals
       kv_param p{};
       ASSERT_EQ(cnc_rdparam(h, 100, 0, 5, &p), 0);
       // Bit 3 has the mask 0x08. The other bits of the byte belong to the preset and are masked
       // out.
       EXPECT_EQ(p.data.bytes[0] & 0x08, 0x08);
     }},
    {"DncOnAByteRing", sim::Preset::lathe,
     "[[node]]\nnumber = 0\n[[node.dnc]]\ndnc2 = false\nbyte_ring = 4096\n",
     [](uint16_t h) {
       ASSERT_EQ(cnc_dncstart(h), 0);
       const char text[] = "%\nO0002\nM30\n%";
       // The length leaves out the NUL that closes the array, as it is no part of the program.
       EXPECT_EQ(cnc_dnc(h, text, static_cast<int16_t>(sizeof text - 1)), 0);
       EXPECT_EQ(cnc_dncend(h), 0) << "the CNC ran the program";
       char name[KV_DNC2_NAME];
       EXPECT_EQ(cnc_dncstart2(h, name), 9);
     }},
    {"DataServerDiskAndHost", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.ds_disk]\nempty = true\ncurrent = \"/JOBS\"\nhost_number = 2\n"
     "dnc_disk_file = \"A.NC\"\n[[node.ds_file]]\nname = \"A.NC\"\nsize = 77\n"
     "directory = \"/JOBS\"\ndate = \"2026-12-24\"\n[[node.ds_file]]\nname = \"H.NC\"\n"
     "host = true\n",
     [](uint16_t h) {
       kv_hdd_dir_entry list[4] = {};
       int16_t count = 4;
       ASSERT_EQ(ds_rdhdddir(h, nullptr, 0, &count, list), 0);
       // empty = true clears the preset's disk first, so A.NC is the one file left. H.NC is marked
       // as a host file and has to show up in the host's list instead.
       ASSERT_EQ(count, 1);
       EXPECT_STREQ(list[0].name, "A.NC");
       EXPECT_EQ(list[0].value32, 77u);
       EXPECT_STREQ(list[0].text2, "2026-12-24");
       kv_host_dir_entry host[4] = {};
       count = 4;
       ASSERT_EQ(ds_rdhostdir(h, 0, 0, &count, host, 0), 0);
       ASSERT_EQ(count, 1);
       EXPECT_STREQ(host[0].name, "H.NC");
       int16_t number = 0;
       ASSERT_EQ(ds_rdhostno(h, &number), 0);
       EXPECT_EQ(number, 2);
       char name[KV_DS_DISK_FILE] = {};
       ASSERT_EQ(ds_rddnchddfile(h, name), 0);
       EXPECT_STREQ(name, "A.NC");
     }},
    {"OptionBoardDevicesAndFiles", sim::Preset::loader,
     "[[node]]\nnumber = 0\n[node.option_board]\nempty = true\ndevices = [0, 0, 15]\n"
     "[[node.option_board_file]]\nname = \"T.NC\"\ntext = \"%\\nO7\\n%\"\n",
     [](uint16_t h) {
       const std::string path = ::testing::TempDir() + "kelvo-scenario-board-t.nc";
       // The file is removed before each read, so what is compared further down can only come from
       // the last call.
       std::remove(path.c_str());
       EXPECT_EQ(cnc_dtsvrdfile(h, "O2000", path.c_str(), 15), 14);  // the preset's files gone
       std::remove(path.c_str());
       EXPECT_EQ(cnc_dtsvrdfile(h, "T.NC", path.c_str(), 11), 9);  // device 11 left no channel
       // The scenario lists 15 as the one device besides zeros, so the same file that was refused
       // on device 11 can be read here.
       ASSERT_EQ(cnc_dtsvrdfile(h, "T.NC", path.c_str(), 15), 0);
       std::ifstream in(path, std::ios::binary);
       EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%\nO7\n%");
       // Closed before it is removed, because Windows does not delete a file that is still open.
       in.close();
       std::remove(path.c_str());
     }},
    {"DataServerChannelSettingsAndMessages", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.dtsv_server]\nfield2 = \"10.0.0.9\"\n"
     "field7 = \"2021\"\nmessage1 = \"DISK FULL\"\n",
     [](uint16_t h) {
       kv_dtsv_settings settings{};
       ASSERT_EQ(cnc_dtsvrdset(h, &settings), 0);
       // field1 is not in the scenario; fields 2 and 7 are replaced around it in the same record.
       EXPECT_STREQ(settings.field1, "DS-01");  // the preset's
       EXPECT_STREQ(settings.field2, "10.0.0.9");
       EXPECT_STREQ(settings.field7, "2021");
       char message[KV_DTSV_MESSAGE] = {};
       ASSERT_EQ(cnc_dtsvrderrmsg(h, 1, message), 0);
       EXPECT_STREQ(message, "DISK FULL");
     }},
    {"DataServerChannelRefusing", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[node.dtsv_server]\nrefusing = true\n",
     [](uint16_t h) {
       EXPECT_EQ(cnc_dtsvchkdsk(h), 14);
       kv_detail_error detail{};
       ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
       // The call itself says just 14. The CNC's own number for the refusal, 499, is kept as the
       // detail and fetched afterwards.
       EXPECT_EQ(detail.number, 499);
     }},
    {"PmcAlarmsOfTheOlderType", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.pmc_alarms]]\nseries = \"QA01\"\n"
     "status = { R546 = 0x81, K18 = 4 }\n",
     [](uint16_t h) {
       kv_pmc_alarm_text texts[4] = {};
       int16_t count = 4, more = 0;
       ASSERT_EQ(pmc_rdalmmsg(h, 1, &count, &more, texts), 0);
       // The scenario sets status bytes and gives no texts. The call turns them into two messages,
       // fewer than the four it has room for.
       ASSERT_EQ(count, 2);
       EXPECT_STREQ(texts[0].text, "ER01 Romcassette Romparity");
       EXPECT_STREQ(texts[1].text, "ER30 Battery Alarm");
     }},
    {"PmcAlarmsReplaceThePresetsOnAPmcWithoutR9118", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.pmc_alarms]]\nr9118 = false\nstatus = { R9044 = 1 }\n",
     [](uint16_t h) {
       kv_pmc_alarm_text texts[4] = {};
       int16_t count = 4, more = 0;
       ASSERT_EQ(pmc_rdalmmsg(h, 1, &count, &more, texts), 0);
       // A single alarm means that the preset's alarms are gone and not merged with the new status
       // byte.
       ASSERT_EQ(count, 1);
       EXPECT_STREQ(texts[0].text, "Undefine Alarm(ER00)");
       EXPECT_EQ(more, 0);
     }},
    {"ScreensDisplayModeAndLanguage", sim::Preset::two_path,
     "[[node]]\nnumber = 0\n[[node.screens]]\npath = 2\ndisplay_mode = 7\nlanguage = 4\n",
     [](uint16_t h) {
       int16_t mode = -1, language = -1;
       ASSERT_EQ(cnc_getdspmode(h, &mode), 0);
       EXPECT_EQ(mode, 1) << "path 1 keeps the preset's mode";
       // The display mode and the language belong to a path, and the scenario changes path 2. The
       // handle starts on path 1, so it has to be moved before the new values can be seen.
       ASSERT_EQ(cnc_setpath(h, 2), 0);
       ASSERT_EQ(cnc_getdspmode(h, &mode), 0);
       EXPECT_EQ(mode, 7);
       ASSERT_EQ(cnc_getlanguage(h, &language), 0);
       EXPECT_EQ(language, 4);
     }},
    {"LaserConditionRow", sim::Preset::laser,
     "[[node]]\nnumber = 0\n[[node.laser_condition]]\ntable = \"slope\"\nnumber = 303\n"
     "values = [-70000, 5, 6]\n",
     [](uint16_t h) {
       kv_slope_condition slope{};
       int16_t count = 1;
       ASSERT_EQ(cnc_rdpscdslop(h, 303, &count, &slope), 0);
       // The row's values are laid out in order: the first fills the long field, the next two the
       // first words. -70000 would not fit in 16 bits.
       EXPECT_EQ(slope.long_a, -70000);
       EXPECT_EQ(slope.words_a[0], 5);
       EXPECT_EQ(slope.words_a[1], 6);
       EXPECT_NE(slope.words_a[2], 0);  // the preset's value stays
     }},
    {"LaserValuesCommentAndAbsentTable", sim::Preset::laser,
     "[[node]]\nnumber = 0\n[[node.laser_values]]\nvalues = { 278 = -2000, 281 = 1300000, "
     "289 = 1990 }\ncomment = \"SPCC T1.2 N2\"\nabsent = [290]\n",
     [](uint16_t h) {
       kv_laser_power power{};
       ASSERT_EQ(cnc_rdlpwrdat(h, &power), 0);
       // The keys in the scenario are table numbers. One record is gathered from several tables:
       // 278 gives the first word and 281 the value.
       EXPECT_EQ(power.words[0], -2000);
       EXPECT_EQ(power.value, 1300000);
       EXPECT_NE(power.words[1], 0);  // the preset's value stays
       kv_laser_actual actual{};
       // Table 290 is missing, so the call returns 6, yet what was read before it stays in the
       // record: the value of table 289 and a mask of 1.
       EXPECT_EQ(cnc_rdlactnum(h, &actual), 6);
       EXPECT_EQ(actual.mask, 1);
       EXPECT_EQ(actual.values[0], 1990);
       char comment[KV_LASER_COMMENT_SIZE];
       ASSERT_EQ(cnc_rdlcmmt(h, comment), 0);
       EXPECT_STREQ(comment, "SPCC T1.2 N2");
     }},
    {"LaserDischargeBlockOnTheMill", sim::Preset::mill,
     "[[node]]\nnumber = 0\n[[node.laser_discharge]]\ndate = 230415\ntime = 91505\n"
     "words = [180, 181]\narrays = [[], [1, 2, 3]]\n",
     [](uint16_t h) {
       kv_discharge_record block{};
       ASSERT_EQ(cnc_rddischarge(h, &block), 0);
       // Date and time are packed as decimal digit pairs: 230415 is 23, 4, 15 and 91505 is 9, 15,
       // 5.
       EXPECT_EQ(block.date[0], 23);
       EXPECT_EQ(block.date[1], 4);
       EXPECT_EQ(block.time[2], 5);
       EXPECT_EQ(block.words[1], 181);
       EXPECT_NE(block.words[2], 0);  // the laser preset's value
       // The empty first list in the scenario is a placeholder that lets the second list land in
       // arrays[1].
       EXPECT_EQ(block.arrays[1][2], 3u);
     }},
    {"LaserSettings", sim::Preset::laser,
     "[[node]]\nnumber = 0\n[[node.laser_setting]]\nparameter = 15000\nvalue = 0xfe\n"
     "[[node.laser_setting]]\nparameter = 15073\nvalue = -123456\n"
     "[[node.laser_setting]]\nparameter = 15215\nvalue = -5\n",
     [](uint16_t h) {
       int16_t value = -1;
       ASSERT_EQ(cnc_rdlpwrctrl(h, &value), 0);
       // 0xfe has bit 0 clear and the rest set, so a 0 here means that this bit alone decides. The
       // start value of -1 shows that the call wrote it.
       EXPECT_EQ(value, 0);
       ASSERT_EQ(cnc_rdlpwrcpst(h, &value), 0);
       EXPECT_EQ(value, -5);
       kv_laser_processing processing{};
       ASSERT_EQ(cnc_rdlprcprc(h, &processing), 0);
       EXPECT_EQ(processing.long_value, -123456);
       EXPECT_NE(processing.values[0], 0);  // the preset's value stays
     }},
};

// Takes the board, the clock and open_handle() from NcdataTest and adds the case as the test's
// parameter.
class ScenarioData : public NcdataTest, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(ScenarioData, ReachesTheCaller) {
  const ScenarioCase& c = GetParam();
  sim::SimulatorSetup setup;
  // The scenario texts speak of node 0, so the preset machine has to stand there before the text
  // is applied.
  setup.machines[0] = sim::make_machine(c.preset);
  sim::apply_scenario(c.text, "lab.toml", setup, c.preset);
  // A reference into setup, taken after the scenario changed it. Both the image and the handlers
  // are made from this machine, so they agree on the scenario's values.
  const sim::Machine& machine = setup.machines[0];
  cnc = machine.build();
  install(cnc);
  server = std::make_unique<sim::CncServer>(*board_, cnc);
  // The handlers must be in place before a handle is opened, as the check starts calling through
  // it at once.
  sim::install_handlers(machine, *server, board_->node(0));
  handle = open_handle();
  ASSERT_NE(handle, 0);
  // Set after the handle is open, so that the ticking clock affects the waits of the check and not
  // those of opening.
  clock_.set_tick_step(c.tick_step);
  c.check(handle);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioData, ::testing::ValuesIn(scenario_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
