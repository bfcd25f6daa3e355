// Scenario files: what a good one lays over the presets, and the file, line and reason of a bad
// one (which leaves the setup as it was).
#include "sim/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/macro_data.h"
#include "sim/pm_data.h"
#include "sim/sram_data.h"
#include "support/temp_directory.h"

namespace kelvo::sim {
namespace {

// The bytes of table n of path 1 in the built image.
std::vector<uint8_t> built_table(CncImage& image, uint16_t n, uint16_t path = 1) {
  // The directory entry tells where build() placed the table and how long it is, so callers name
  // only the table number. An entry of size 0 gives an empty vector, which the size assertions in
  // the callers turn into a failure before any index is used.
  const sim::DirectoryEntry e = image.path(path).entry_of(n);
  std::vector<uint8_t> bytes;
  // Bytes are fetched one at a time from the entry's own space, so words and longs appear in the
  // result in the order the image holds them, low byte first.
  for (uint32_t i = 0; i < e.size; ++i)
    bytes.push_back(image.peek8(static_cast<uint8_t>(e.space), e.address + i));
  return bytes;
}

// The starting point shared by the tests below: one mill on node 0 and nothing in boards. A
// scenario that gives number = 0 without a preset is therefore laid over this mill, and the
// refused scenarios are checked against the same state.
SimulatorSetup mill_on_node0() {
  SimulatorSetup s;
  s.machines[0] = make_machine(Preset::mill);
  return s;
}

// One accepted scenario. The name becomes the end of the test's name, so it must be unique and
// made of letters, digits or underscores, as GoogleTest demands. The text is applied first, and
// check then looks at the resulting setup.
struct GoodCase {
  const char* name;
  const char* text;
  // The setup is passed as non-const because the checks index its maps with operator[] and build
  // images. The functions return void, which the ASSERT macros need; a failed ASSERT leaves only
  // the check, and the test body then goes on to build the machines.
  std::function<void(SimulatorSetup&)> check;
};

// Adjacent string literals join into one text, so only \n starts a new line of the scenario.
// Unless a case names another preset, it works on the mill of mill_on_node0(), and the values it
// did not write must still be the mill's.
const GoodCase good_cases[] = {
    {"FromModuleAndFiles",
     "[[node]]\nnumber = 0\n[[node.from_module]]\nid = 5\nslot = 10\nident = \"CELL\"\n"
     "[[node.from_file]]\nmodule = 5\nname = \"PRG\"\npages = 3\nform = 1\nattribute = 1\n",
     [](SimulatorSetup& s) {
       // The list holds just the one module from the text, so the expected size also shows that
       // the mill starts without any.
       const std::vector<FromModule>& modules = s.machines[0].from_modules;
       ASSERT_EQ(modules.size(), 1u);
       EXPECT_EQ(modules[0].slot, 10);
       EXPECT_EQ(modules[0].ident, "CELL");
       // The file entry finds its module by id, not by position: module = 5 meets the id = 5
       // declared above it, though that module is the first in the list. A bad case below names a
       // module that was not declared and is refused.
       ASSERT_EQ(modules[0].files.size(), 1u);
       EXPECT_EQ(modules[0].files[0].pages, 3);
       EXPECT_TRUE(modules[0].files[0].form1);
       EXPECT_EQ(modules[0].files[0].attribute, 1);
     }},
    {"ParameterOfOneAxis",
     "[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1320\naxis = 2\nvalue = 123456\n",
     [](SimulatorSetup& s) {
       // Axes count from 1 in a scenario. The mill has 510000, 410000, 10000 here, so axis = 2
       // replaces the value at index 1 and leaves its neighbours alone.
       EXPECT_EQ(s.machines[0].path(1).param(1320)->values,
                 (std::vector<int32_t>{510000, 123456, 10000}));
     }},
    {"EveryValueAndANewParameter",
     "[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1420\nvalues = [1, 2]\n"
     "[[node.parameter]]\nnumber = 1825\ntype = \"word\"\nkind = \"axis\"\nvalues = [5000, "
     "5000, 3000]\n",
     [](SimulatorSetup& s) {
       // A list shorter than the number of axes fills them from the first on: two values are given
       // for three axes, and the third keeps the preset's 30000.
       EXPECT_EQ(s.machines[0].path(1).param(1420)->values, (std::vector<int32_t>{1, 2, 30000}));
       // The lookup gives a pointer that is null when the path has no such parameter, hence the
       // assertion before it is used. This number comes with a type, which a parameter the preset
       // lacks must have; a bad case leaves it out and is refused.
       const ParamSpec* p = s.machines[0].path(1).param(1825);
       ASSERT_NE(p, nullptr);
       EXPECT_EQ(p->type, type_word);
       EXPECT_EQ(p->kind, ValueKind::per_axis);
       EXPECT_EQ(p->values, (std::vector<int32_t>{5000, 5000, 3000}));
     }},
    {"BitAndReal",
     "[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 9968\ntype = \"bit\"\nbit = 0\nvalue = "
     "0\n[[node.parameter]]\nnumber = 1001\nbit = 7\nvalue = 1\n[[node.parameter]]\nnumber = "
     "1430\ntype = \"real\"\ndecimals = 3\nkind = \"axis\"\nvalues = [12.5, -0.25]\n",
     [](SimulatorSetup& s) {
       // Parameter 9968 refuses a bit key while it has its preset type, as a bad case shows.
       // Giving type = "bit" in the same entry changes the type first, so bit 0 can then be
       // addressed.
       EXPECT_EQ(s.machines[0].path(1).param(9968)->values, (std::vector<int32_t>{0}));
       EXPECT_EQ(s.machines[0].path(1).param(9968)->type, type_bit);
       // A bit entry sets one bit of the stored byte: bit 7 with value 1 gives 1 << 7, which is
       // 0x80.
       EXPECT_EQ(s.machines[0].path(1).param(1001)->values, (std::vector<int32_t>{0x80}));
       // Reals are kept as integers scaled by the decimals: with 3 of them 12.5 becomes 12500 and
       // -0.25 becomes -250. The third axis was not given and is 0.
       EXPECT_EQ(s.machines[0].path(1).param(1430)->values, (std::vector<int32_t>{12500, -250, 0}));
     }},
    {"DiagnosisPmcTableProgram",
     "[[node]]\nnumber = 0\n[[node.diagnosis]]\nnumber = 308\naxis = 3\nvalue = 70\n"
     "[[node.pmc]]\naddress = \"X\"\nnumber = 8\nbytes = [1, 2]\n"
     "[[node.table]]\nnumber = 139\noffset = 8\nwords = [0x1234]\n"
     "[[node.table]]\nnumber = 504\noffset = 0\nlongs = [7]\n"
     "[[node.program]]\nnumber = 77\ntext = \"\"\"\nO0077\nG00X1.\nM30\n%\"\"\"\n",
     [](SimulatorSetup& s) {
       PathData& d = s.machines[0].path(1);
       // Only the third axis was written, so 38 and 41 are still the preset's.
       EXPECT_EQ(d.diag(308)->values, (std::vector<int32_t>{38, 41, 70}));
       // The scenario's bytes are added after whatever the preset declared, so they are looked for
       // at the back, and back() needs a list that is not empty.
       ASSERT_FALSE(d.pmc_bytes.empty());
       EXPECT_EQ(d.pmc_bytes.back().letter, 'X');
       EXPECT_EQ(d.pmc_bytes.back().bytes, (std::vector<uint8_t>{1, 2}));
       // Each table entry becomes one write of its own, kept in the order of the text: table 139
       // first, then 504.
       ASSERT_EQ(d.tables.size(), 2u);
       // Words are turned into bytes with the low byte first: 0x1234 becomes 0x34, 0x12.
       EXPECT_EQ(d.tables[0].bytes, (std::vector<uint8_t>{0x34, 0x12}));
       EXPECT_EQ(d.tables[1].table, 504);
       // TOML drops a newline that directly follows the opening three quotes, so the program
       // begins with its O number and not with an empty line.
       EXPECT_EQ(d.programs.back().text, "O0077\nG00X1.\nM30\n%");
       const CncImage image = s.machines[0].build();  // table 504 is made
       CncImage copy = image;
       // The table is as long as what was written into it: one long at offset 0 makes 4 bytes.
       EXPECT_EQ(copy.path(1).entry_of(504).size, 4);
     }},
    {"PositionsOperatorMessagesAndTheRunningProgram",
     "[[node]]\nnumber = 0\n[[node.position]]\nkind = \"absolute\"\nvalues = [1000, -2000]\n"
     "[[node.operator_message]]\nkind = 1\nnumber = 2100\ntext = \"PALLET READY\"\n"
     "[[node.running_program]]\nnumber = 55\nblock = 1\n"
     "text = \"\"\"\nO0055\nG00X1.\nG01Z-1.F100\nM30\n%\"\"\"\n",
     [](SimulatorSetup& s) {
       PathData& d = s.machines[0].path(1);
       // The two positions as 32-bit values, low byte first: 1000 is 0x000003e8 and -2000 is
       // 0xfffff830. Eight bytes in all, so nothing is written for the third axis.
       const std::vector<uint8_t> bytes = {0xe8, 0x03, 0, 0, 0x30, 0xf8, 0xff, 0xff};
       ASSERT_EQ(d.tables.size(), 2u);  // both forms of the absolute positions
       // The one position entry makes both writes, table 16 before table 331; the indexes used
       // here depend on that order.
       EXPECT_EQ(d.tables[0].table, 16);
       EXPECT_EQ(d.tables[1].table, 331);
       EXPECT_EQ(d.tables[0].bytes, bytes);
       ASSERT_EQ(d.operator_messages.size(), 1u);  // the preset's messages gave way
       EXPECT_EQ(d.operator_messages[0].kind, 1);
       EXPECT_EQ(d.operator_messages[0].text, "PALLET READY");
       // The running program joins the programs of the path as well, so it can be read like any
       // other stored program.
       EXPECT_EQ(d.programs.back().number, 55u);
       CncImage image = s.machines[0].build();
       const sim::DirectoryEntry running = image.path(1).entry_of(12);
       // The built image names the running program in the first word of table 12, which is where
       // its number 55 must arrive.
       EXPECT_EQ(image.peek16(static_cast<uint8_t>(running.space), running.address), 55);
       const sim::DirectoryEntry absolute = image.path(1).entry_of(16);
       // Each axis takes 4 bytes, so +4 reaches the second one. peek32 gives an unsigned value,
       // and the expected -2000 is cast to match it.
       EXPECT_EQ(image.peek32(static_cast<uint8_t>(absolute.space), absolute.address + 4),
                 static_cast<uint32_t>(-2000));
     }},
    {"MacroVariables",
     "[[node]]\nnumber = 0\n[[node.macro]]\nnumber = 100\nvalue = 2.5\n"
     "[[node.macro]]\nnumber = 500\nvacant = true\n"
     "[[node.macro]]\nnumber = 3901\nvalue = 12\ndecimals = 0\n",
     [](SimulatorSetup& s) {
       const CncImage image = s.machines[0].build();
       CncImage copy = image;
       // Variable 100 has the first cell of table 7. A cell is one byte followed by a 4-byte
       // number, so the second part is read at +1, an address that is not aligned.
       const auto t7 = copy.path(1).entry_of(7);
       // The expected cell comes from nc_cell_of() itself, so this checks that the value reaches
       // the right place in both parts, not how 2.5 is encoded.
       EXPECT_EQ(copy.peek8(0, t7.address), sim::nc_cell_of(2.5).first);
       EXPECT_EQ(copy.peek32(0, t7.address + 1),
                 static_cast<uint32_t>(sim::nc_cell_of(2.5).second));
       // Variable 500 has the first cell of table 9, and a vacant variable leaves the 4-byte part
       // of its cell at zero.
       EXPECT_EQ(copy.peek32(0, copy.path(1).entry_of(9).address + 1), 0u);
       // Variable 3901 is not in a numbered table but in the system store, a space of its own, at
       // an address worked out from the path and the variable number. With decimals = 0 the value
       // is kept as the plain integer 12.
       EXPECT_EQ(copy.peek32(sim::system_store_space, sim::system_store_address(1, 3901)), 12u);
     }},
    {"DynamicData",
     "[[node]]\nnumber = 0\n[[node.dynamic]]\nfeed = 350\nspeed = 70000\nsequence = 9\n"
     "spindle_loads = [100, 200]\nspindle_speeds = [1500]\n",
     [](SimulatorSetup& s) {
       // One dynamic entry spreads over several tables: its five keys make six writes. Their order
       // is fixed, and the indexes below rely on it.
       const std::vector<TableBytes>& t = s.machines[0].path(1).tables;
       ASSERT_EQ(t.size(), 6u);
       EXPECT_EQ(t[0].table, 14);
       // The feed as a 32-bit value, low byte first: 350 is 0x0000015e.
       EXPECT_EQ(t[1].bytes, (std::vector<uint8_t>{0x5e, 0x01, 0, 0}));
       EXPECT_EQ(t[2].table, 26);
       // The speed of 70000 is 0x00011170 and does not fit in 16 bits, so the third byte shows
       // that the whole 32-bit value is kept.
       EXPECT_EQ(t[2].bytes, (std::vector<uint8_t>{0x70, 0x11, 0x01, 0}));
       EXPECT_EQ(t[4].table, 120);
       EXPECT_EQ(t[5].table, 248);
     }},
    {"PunchToolEntry",
     "[[node]]\nnumber = 0\npreset = \"punch\"\n[[node.punch_tool]]\nentry = 2\ntool = 150\n"
     "size_x = 12345\nangle = -9000\n",
     [](SimulatorSetup& s) {
       CncImage image = s.machines[0].build();
       // The table starts with a 4-byte base address, followed by one 6-byte record per item. The
       // data itself is found only through these records, so the test follows them instead of
       // assuming fixed addresses.
       const uint32_t head = image.path(1).table_address(241);
       const uint32_t base = image.peek32(CncImage::table_space, head);
       // Works out the address of one item of one entry. The item's record is at head + 4 + 6 *
       // item, for item 2 at head + 16; its word at +2 is the item's offset from the base and its
       // word at +4 the distance between entries. Entries count from 0 here.
       auto at = [&](int item, uint32_t entry) {
         const uint32_t h = head + 4 + 6 * static_cast<uint32_t>(item);
         return base + image.peek16(CncImage::table_space, h + 2) +
                entry * image.peek16(CncImage::table_space, h + 4);
       };
       // Entry 2 of the scenario is entry 1 for at(), since the scenario counts from 1.
       EXPECT_EQ(image.peek16(CncImage::table_space, at(0, 1)), 150);
       EXPECT_EQ(image.peek16(CncImage::table_space, at(0, 0)), 101);  // entry 1 as it was
       // Items 2 and 4 are read as 32-bit values: size_x, and the angle, whose negative value is
       // compared in its unsigned form.
       EXPECT_EQ(image.peek32(CncImage::table_space, at(2, 1)), 12345u);
       EXPECT_EQ(image.peek32(CncImage::table_space, at(4, 1)), static_cast<uint32_t>(-9000));
     }},
    {"ToolsMagazinesGeometryAndGroups",
     "[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 2\nhead = [7002, 95]\nflags = [3]\n"
     "codes = [1, 40]\ntail = [0, 0, 9]\n[[node.tool]]\nnumber = 9999\nhead = [1]\n"
     "[[node.magazine]]\nmagazine = 1\npot = 4\ntool = 2\n[[node.magazine]]\nmagazine = 2\n"
     "pot = 1\n[[node.tool_geometry]]\ntool = 1\nbytes = [9, 8, 7, 6, 5]\n"
     "[[node.tool_geometry]]\ntool = 9999\nbytes = [1, 1, 1, 1, 1]\n[[node.tool_group]]\n"
     "data_number = 499\nvalue = 255\n",
     [](SimulatorSetup& s) {
       const ToolMgmtData& d = s.machines[0].path(1).tool_mgmt;
       ASSERT_EQ(d.tools.size(), 4u);  // tool 2 replaced in its place, 9999 added
       EXPECT_EQ(d.tools[1].number, 2);
       // Lists shorter than the record's fields are filled up with zeros: head gives 2 of 4
       // values, flags 1 of 2, codes 2 of 3 and tail 3 of 4. The expected record goes through
       // tool_bytes(), so the test compares contents and not a layout written out by hand.
       EXPECT_EQ(d.tools[1].record, tool_bytes({.head = {7002, 95, 0, 0},
                                                .flags = {3, 0},
                                                .codes = {1, 40, 0},
                                                .tail = {0, 0, 9, 0}}));
       EXPECT_EQ(d.tools[3].number, 9999);
       ASSERT_EQ(d.magazines.size(), 6u);
       EXPECT_EQ(d.magazines[3].c, 2);  // (1, 4) was empty
       EXPECT_EQ(d.magazines[5].a, 2);
       EXPECT_EQ(d.magazines[5].c, 0);
       // The same rule as for the tools: the entry for tool 1 takes the place of the one that was
       // there, and tool 9999 is new and goes to the end.
       ASSERT_EQ(d.geometry.size(), 4u);
       EXPECT_EQ(d.geometry[0].bytes, (std::array<uint8_t, 5>{9, 8, 7, 6, 5}));
       EXPECT_EQ(d.geometry[3].tool, 9999);
       CncImage image = s.machines[0].build();
       // The single group value is only checked in the built table, where it lies among the
       // preset's values.
       const std::vector<uint8_t> groups = built_table(image, 208);
       // The data number is the index into the table, one byte each. The range is 0 to 499, so 499
       // is the last byte, and 500 is refused in a bad case.
       ASSERT_EQ(groups.size(), 500u);
       EXPECT_EQ(groups[499], 255);
       EXPECT_EQ(groups[3], 2);  // the preset's
     }},
    {"InterferenceSetsOfTheTwoPathLathe",
     "[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.interference]]\nset = 2\n"
     "values = [1, -2, 3]\n[[node.interference]]\npath = 2\nset = 6\n"
     "values = [1, 2, 3, 4, 5, 6, 7, 8]\n",
     [](SimulatorSetup& s) {
       // Sets count from 1 in the scenario and from 0 in the list: set = 2 is one[1]. The sets
       // beside it stay as they were.
       const auto& one = s.machines[0].path(1).interference.sets;
       ASSERT_EQ(one.size(), 4u);
       EXPECT_EQ(one[1], (std::vector<int32_t>{1, -2, 3}));
       EXPECT_EQ(one[2][0], 95000);  // the preset's
       const auto& two = s.machines[0].path(2).interference.sets;
       // Giving set 6 stretches the list to six, and the set that was skipped is put in as an
       // empty one.
       ASSERT_EQ(two.size(), 6u);  // set 5 between: zeros
       EXPECT_TRUE(two[4].empty());
       CncImage image = s.machines[0].build();
       // The first byte of table 258 on path 2 follows the length of the list, so the empty set 5
       // is counted too.
       EXPECT_EQ(built_table(image, 258, 2)[0], 6);
       const std::vector<uint8_t> values = built_table(image, 257, 2);
       // Each set takes 8 values of 4 bytes, so six sets fill 192 bytes whatever number of values
       // was given for each.
       ASSERT_EQ(values.size(), 6u * 32);
       EXPECT_EQ(values[4 * 32], 0);
       // Set 6 starts at 5 * 32 = 160 and its eighth value 28 bytes later, at 188; the low byte
       // there is the 8 from the end of the list.
       EXPECT_EQ(values[5 * 32 + 28], 8);
     }},
    {"PmItemsAndItemNames",
     "[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 10\nname = \"OIL;CHANGE-2\"\nkind = 4\n"
     "signed = true\nvalue1 = 0xfffe\nvalue2 = 7\n[[node.pm_machine_name]]\nnumber = 2\n"
     "name = \"\"\n[[node.pm_cnc_name]]\nnumber = 1\nname = \"Pump (main)\"\n",
     [](SimulatorSetup& s) {
       // Each of the three entries becomes one write, in the order of the text: the item, the
       // machine name and the CNC name.
       const std::vector<TableBytes>& t = s.machines[0].path(1).tables;
       ASSERT_EQ(t.size(), 3u);
       EXPECT_EQ(t[0].table, 481);
       // Items are records of 62 bytes counted from 1, so item 10 lies behind nine others, at 558.
       EXPECT_EQ(t[0].offset, 9u * 62);
       const std::vector<uint8_t>& item = t[0].bytes;
       ASSERT_EQ(item.size(), 62u);
       EXPECT_EQ(item[0], 0);
       // The kind and the sign share this byte: signed = true sets 0x80 beside kind 4, which makes
       // 0x84.
       EXPECT_EQ(item[1], 0x84);
       // The name is kept in codes of its own and not as ASCII, one byte for each of its twelve
       // characters, so it fills bytes 2 to 13. A character that has no code is refused, as bad
       // cases show with 'o' and '*'.
       const std::vector<uint8_t> codes = {12, 26, 30, 39, 37, 32, 35, 13, 14, 21, 10, 2};
       EXPECT_EQ(std::vector<uint8_t>(item.begin() + 2, item.begin() + 14), codes);
       // The byte after the last character is zero, and the length, 12, stands on its own at byte
       // 53, behind the room for 50 characters.
       EXPECT_EQ(item[14], 0);
       EXPECT_EQ(item[53], 12);
       // value1 and value2 are 16-bit words next to each other, low byte first: 0xfffe at byte 54
       // and 7 at byte 56.
       EXPECT_EQ((std::vector<uint8_t>(item.begin() + 54, item.begin() + 58)),
                 (std::vector<uint8_t>{0xfe, 0xff, 7, 0}));
       // Machine names are 53 bytes apart, so name 2 starts at 53. An empty name is a value and
       // not a missing key: it clears all 53 bytes.
       EXPECT_EQ(t[1].offset, 53u);
       EXPECT_EQ(t[1].bytes, std::vector<uint8_t>(53, 0));
       EXPECT_EQ(t[2].table, 483);
       // CNC names are plain ASCII in a field of 25 characters. A '!' ends the name and also fills
       // the rest of the field, which is why a name that contains one is refused. Lower case is
       // accepted here, unlike in an item's name.
       EXPECT_EQ(std::string(t[2].bytes.begin(), t[2].bytes.end()), "Pump (main)!!!!!!!!!!!!!!");
     }},
    {"AdChannelsAndCommunicationSettings",
     "[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 0\nchannel = 3\nvalue = 0xffff\n"
     "[[node.ad_channel]]\ntype = 2\nchannel = 8\nvalue = 4321\n[[node.communication]]\n"
     "text1 = \"CELL-2\"\nvalues = [0x000a1f91, 7]\n[[node.communication]]\n"
     "longs = [0, 4000000000]\nwords = [3]\n",
     [](SimulatorSetup& s) {
       CncImage image = s.machines[0].build();
       // The two types lie in tables of their own and count differently. Type 0 is in table 24
       // from channel 0, so channel 3 is at byte 3 * 2 = 6. Type 2 is in table 25 from channel 1,
       // so channel 8 is at byte (8 - 1) * 2 = 14.
       const std::vector<uint8_t> t24 = built_table(image, 24), t25 = built_table(image, 25);
       EXPECT_EQ(t24[6], 0xff);
       EXPECT_EQ(t24[0], 0x00);  // channel 0 as the preset has it: 512
       EXPECT_EQ(t24[1], 0x02);
       EXPECT_EQ(t25[14] | t25[15] << 8, 4321);
       // The settings are spread over tables 210 to 223. All of them are collected with their
       // numbers and joined by comm_record() into one record, so the test can check the fields
       // without knowing which table holds which.
       std::vector<std::pair<uint16_t, std::vector<uint8_t>>> tables;
       for (uint16_t n = 210; n <= 223; ++n) tables.emplace_back(n, built_table(image, n));
       const std::optional<kv_comm_param> r = comm_record(tables);
       // The record is optional and must be there before its fields are read.
       ASSERT_TRUE(r.has_value());
       EXPECT_STREQ(r->text1, "CELL-2");  // the first entry's, kept by the second
       EXPECT_STREQ(r->text2, "192.168.1.10");
       EXPECT_EQ(r->values[0], 0x000a1f91u);
       EXPECT_EQ(r->values[1], 7u);
       // What neither entry gives keeps the preset's value. This goes for a whole key such as
       // text2 and for the elements behind a short list, like this one after values = [.., 7].
       EXPECT_EQ(r->values[3], 30u);
       EXPECT_EQ(r->words[0], 3);
       // 4000000000 is more than a signed 32-bit number can hold, so this shows that the longs are
       // handled as unsigned all the way.
       EXPECT_EQ(r->longs[1], 4000000000u);
     }},
    {"BoardStateAnswersAndANewNode",
     "board_type = 1\n[[node]]\nnumber = 0\n[node.board]\nlink = \"down\"\ncnc_ready = false\n"
     "status_word = 0x0101\nboard_error = true\n[[node.answer]]\ncode = 1234\nstatus = 5\n"
     "detail = [2, 0x0304]\ndelay_ms = 250\n[[node.answer]]\ncode = 99\nnone = true\n"
     "[[node]]\nnumber = 3\npreset = \"loader\"\n[[node.pmc]]\npath = 5\naddress = \"R\"\n"
     "number = 10\nvalue = 0xff\n",
     [](SimulatorSetup& s) {
       EXPECT_EQ(s.board_type, 1);
       const NodeBoard& b = s.boards[0];
       EXPECT_EQ(b.link_up, false);
       EXPECT_EQ(b.cnc_ready, false);
       EXPECT_EQ(b.board_error, true);
       EXPECT_EQ(b.status_word, 0x0101);
       // The answers are keyed by their code. at() throws when the code is missing, which fails
       // the test, where operator[] would quietly add an empty answer.
       const Answer& a = s.machines[0].answers.at(1234);
       EXPECT_EQ(a.status, 5);
       // The detail values are words turned into bytes, low byte first: 2 gives 02 00 and 0x0304
       // gives 04 03.
       EXPECT_EQ(a.bytes, (std::vector<uint8_t>{2, 0, 4, 3}));
       EXPECT_EQ(a.after_ms, 250u);
       EXPECT_EQ(s.machines[0].answers.at(99).kind, Answer::Kind::none);
       // count() must come before the accesses below, since machines[3] would itself create the
       // node it is looking for.
       ASSERT_EQ(s.machines.count(3), 1u);
       EXPECT_EQ(s.machines[3].kind, Preset::loader);
       // Path 5 of the loader has a PMC of its own, so it takes PMC bytes. A single value is the
       // same as a list of one byte.
       EXPECT_EQ(s.machines[3].path(5).pmc_bytes.back().bytes, (std::vector<uint8_t>{0xff}));
     }},
    {"ToolLifeGroups",
     "[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 2\nlife = 40\ncount = 3\n"
     "tools = [7, 8]\nin_use = 2\ncurrent = true\n[[node.tool_life_group]]\nnumber = 9\n"
     "time = true\n",
     [](SimulatorSetup& s) {
       const ToolLifeData& t = s.machines[0].path(1).tool_life;
       // current = true in the group's entry does not stay with the group but sets the path's
       // current group to that group's number.
       EXPECT_EQ(t.current, 2);
       // The group is searched by its number, so the check does not depend on where the scenario
       // put it among the preset's groups.
       const auto it = std::find_if(t.groups.begin(), t.groups.end(),
                                    [](const ToolLifeGroup& g) { return g.number == 2; });
       ASSERT_NE(it, t.groups.end());
       EXPECT_EQ(it->life, 40u);
       ASSERT_EQ(it->tools.size(), 2u);
       EXPECT_EQ(it->tools[1].number, 8u);
       // in_use counts the tools from 1: with in_use = 2 the second tool gets status 3 and the one
       // before it status 2. It may not go beyond the number of tools, as a bad case with one tool
       // shows.
       EXPECT_EQ(it->tools[0].status, 2);
       EXPECT_EQ(it->tools[1].status, 3);
       // Group 9 gives nothing but time = true, so the other keys of a group can be left out.
       EXPECT_TRUE(std::any_of(t.groups.begin(), t.groups.end(),
                               [](const ToolLifeGroup& g) { return g.number == 9 && g.time; }));
     }},
    {"ToolAndWorkOffsets",
     "[[node]]\nnumber = 0\n[[node.tool_offset]]\nnumber = 150\ntype = 0\nvalue = -42\n"
     "[[node.work_offset]]\nnumber = 3\nvalues = [1, 2, 3]\n[[node.work_offset]]\nnumber = "
     "54\naxis = 2\nvalue = 9\n",
     [](SimulatorSetup& s) {
       // Tool offsets are keyed by type and number, work offsets by number and axis. A values list
       // without an axis is split into one entry per axis, counted from 1, so [1, 2, 3] for offset
       // 3 puts 3 under {3, 3}.
       const OffsetDecls& d = s.machines[0].path(1).offsets;
       EXPECT_EQ(d.tools.at({0, 150}), -42);
       EXPECT_EQ(d.work.at({3, 3}), 3);
       EXPECT_EQ(d.work.at({54, 2}), 9);
       CncImage image = s.machines[0].build();  // memory type 1: type 0 in table 2
       // Offsets count from 1 and take 4 bytes each, so number 150 is at 149 * 4 = 596.
       EXPECT_EQ(image.peek32(0, image.path(1).table_address(2) + 149 * 4), uint32_t(-42));
     }},
    {"PitchErrorAndWorkShift",
     "[[node]]\nnumber = 0\n[[node.pitch_error]]\nnumber = 1023\nvalue = -8\n"
     "[[node.pitch_error]]\nnumber = 2\nvalue = 7\n[[node.work_shift]]\nset = 2\n"
     "values = [10, -20]\n[[node.work_shift]]\nset = 1\naxis = 3\nvalue = 30\n",
     [](SimulatorSetup& s) {
       // Sets of the work shift count from 1 in the scenario and from 0 in the key: set = 2 is
       // found under 1 and set = 1 under 0. The axis in the key counts from 1 as in the text.
       const OffsetDecls& d = s.machines[0].path(1).offsets;
       EXPECT_EQ(d.pitch.at(1023), -8);
       EXPECT_EQ(d.pitch.at(2), 7);
       EXPECT_EQ(d.shifts.at({1, 1}), 10);
       EXPECT_EQ(d.shifts.at({1, 2}), -20);
       EXPECT_EQ(d.shifts.at({1, 3}), -120);  // the preset's
       EXPECT_EQ(d.shifts.at({0, 3}), 30);
       CncImage image = s.machines[0].build();
       // Two pitch errors share a byte, the odd number in the high nibble, so number n is in byte
       // n / 2. Number 1023 is in byte 511, and -8 in four bits is 8, which gives 0x80. Number 2
       // puts its 7 in the low nibble of byte 1. Four bits are also why the values end at -8 and
       // 7.
       const uint32_t pitch = image.path(1).table_address(29);
       EXPECT_EQ(image.peek8(0, pitch + 511), 0x80);  // number 1023 in the high nibble
       EXPECT_EQ(image.peek8(0, pitch + 1), 0x27);    // number 2 beside the preset's 3
       // Each set has a table of its own with 4 bytes per axis: axis 2 of set 2 at +4 in table
       // 237, axis 3 of set 1 at +8 in table 236.
       EXPECT_EQ(image.peek32(0, image.path(1).table_address(237) + 4), uint32_t(-20));
       EXPECT_EQ(image.peek32(0, image.path(1).table_address(236) + 8), 30u);
     }},
    {"BAxisOffsetsOfTheLathe",
     "[[node]]\nnumber = 0\npreset = \"lathe\"\n[[node.b_tool_offset]]\nnumber = 9\ntype = 0\n"
     "value = -77\n[[node.b_tool_offset]]\nnumber = 2\ntype = 1\nvalue = 131000\n",
     [](SimulatorSetup& s) {
       // The B-axis offsets are keyed by type and number, like the tool offsets, but kept in a map
       // of their own.
       const OffsetDecls& d = s.machines[0].path(1).offsets;
       EXPECT_EQ(d.b_values.at({0, 9}), -77);
       EXPECT_EQ(d.b_values.at({1, 2}), 131000);
       EXPECT_EQ(d.b_values.at({0, 1}), 4);     // the preset's
       CncImage image = s.machines[0].build();  // memory type 1: type 0 in table 254
       // Number 9 is at (9 - 1) * 4 = 32 in the table of type 0. Type 1 is in table 253, where
       // number 2 is at +4.
       EXPECT_EQ(image.peek32(0, image.path(1).table_address(254) + 8 * 4), uint32_t(-77));
       EXPECT_EQ(image.peek32(0, image.path(1).table_address(253) + 4), 131000u);
     }},
    {"HistoryEntries",
     "[[node]]\nnumber = 0\n[[node.alarm_history]]\ndate = [2026, 12, 29, 10, 1, 2]\n"
     "number = 1005\naxis = 2\ntext = \"SPINDLE STOP\"\n[[node.message_history]]\n"
     "date = [2026, 12, 29, 10, 2, 0]\nnumber = 2002\ntext = \"LOAD PART\"\n"
     "[[node.operation_history]]\nkey = 0x41\n[[node.operation_history]]\ndate = [2026, 12, "
     "30]\n[[node.operation_history]]\ntime = [6, 0, 1]\n[[node.operation_history]]\n"
     "words = [0x4102, 0x1234]\n",
     [](SimulatorSetup& s) {
       const HistoryData& h = *s.machines[0].path(1).history;
       // New entries go to the end of each history, behind what the preset brought, so back()
       // finds the one from the text.
       const AlarmHistoryEntry& a = h.alarms.back();
       EXPECT_EQ(a.date, (HistoryDate{2026, 12, 29, 10, 1, 2}));
       EXPECT_EQ(a.number, 1005);
       // The axis counts from 1 in the scenario and from 0 in the entry.
       EXPECT_EQ(a.axis, 1);
       EXPECT_EQ(a.kept_text, "SPINDLE STOP");
       EXPECT_EQ(h.messages.back().number, 2002);
       EXPECT_EQ(h.messages.back().text, "LOAD PART");
       // The four operation entries make nine words: one for the key, three for the date, three
       // for the time and the two words given as they are. The distance of 9 from the end has to
       // change with the entries in the text.
       const std::vector<uint16_t> tail(h.operations.end() - 9, h.operations.end());
       // A date is the mark 0xc000 and the number yyyymmdd with its low word first: 0x0135296e is
       // 20261230. A time is the mark 0xc001 and the number hhmmss in the same way: 0x0000ea61 is
       // 60001, for 6:00:01.
       EXPECT_EQ(tail, (std::vector<uint16_t>{0x0041, 0xc000, 0x296e, 0x0135, 0xc001, 0xea61,
                                              0x0000, 0x4102, 0x1234}));
     }},
    {"PresetReplacedAndNodeOfTheDefaultPreset",
     "[[node]]\nnumber = 0\npreset = \"lathe\"\n[[node]]\nnumber = 1\n",
     [](SimulatorSetup& s) {
       // Node 0 already holds the mill. Naming a preset for an existing node replaces its machine
       // instead of laying values over it.
       EXPECT_EQ(s.machines[0].kind, Preset::lathe);
       EXPECT_EQ(s.machines[1].kind, Preset::two_path);  // the default of the test
     }},
    {"EthernetBoardMessagesReplaceThePresets",
     "[[node]]\nnumber = 0\npreset = \"mill\"\n[node.ethernet_board]\nstatus_text = "
     "\"DS-02\"\n[[node.ethernet_board.messages]]\ntitle = \"CABLE\"\nlines = [\"CHECK THE "
     "CABLE.\", \"OR THE HUB.\"]\n[[node.ethernet_board.messages]]\n",
     [](SimulatorSetup& s) {
       // data_server_in() searches bus memory and not an image, so the built machine is first
       // written out to a bus of its own.
       BusMemory mem;
       s.machines[0].build().write_to(mem);
       const std::optional<DataServerLayout> at = data_server_in(mem, 1);
       ASSERT_TRUE(at.has_value());
       const uint32_t b = at->board.address;
       // Reads a field of n bytes and cuts it at the first NUL. If the field is full and has none,
       // find() gives npos and substr() keeps all n characters.
       auto text = [&](uint32_t offset, size_t n) {
         std::string t(n, '\0');
         mem.peek_bytes(0, b + offset, t.data(), n);
         return t.substr(0, t.find('\0'));
       };
       // Both message entries count, also the second one, which has no keys at all.
       EXPECT_EQ(mem.peek16(0, b + data_server::board_message_count), 2);
       EXPECT_EQ(text(data_server::board_titles, 32), "CABLE");
       // A line has 38 bytes, the same as the longest text a line may have, so the second line of
       // the first message is at +38.
       EXPECT_EQ(text(data_server::board_messages + 38, 38), "OR THE HUB.");
       // Titles are 32 bytes apart. The empty second entry must give an empty title here, which
       // shows that no title of the preset shows through.
       EXPECT_EQ(text(data_server::board_titles + 32, 32), "");
       EXPECT_EQ(text(data_server::board_type5_text, 13), "DS-02");
     }},
    {"OptionSramAreasMoveAndTheModuleChangesSlot",
     "[[node]]\nnumber = 0\npreset = \"mill\"\n[node.option_sram]\ncexe_space = 12\ncexe_size = "
     "256\ncexe_text = \"CX\"\nflnet_slot = 0\nflnet_id = 0x76\nflnet_type2_size = 64\n",
     [](SimulatorSetup& s) {
       BusMemory mem;
       s.machines[0].build().write_to(mem);
       // Table 169 leads to the area that describes the option SRAM; the locations, module ids and
       // slot records below are all read relative to it.
       const uint32_t area = table_entry_in(mem, 1, 169).address;
       // The location packs the space into the top byte and the address below it: space 12 and
       // address 0x1000 make 0x0c001000. The text moves only the space, so the address is the one
       // the preset has.
       EXPECT_EQ(mem.peek32(0, area + option_sram::cexe_location), 0x0c001000u);
       EXPECT_EQ(mem.peek32(0, area + option_sram::cexe_size), 256u);
       // The two characters of the text repeat until the 256 bytes are full. The last byte has the
       // odd offset 255 and so holds the second one, 'X'.
       EXPECT_EQ(mem.peek8(12, 0x1000 + 255), 'X');
       // The first entry of the id list belongs to slot 0, where flnet_slot moved the module.
       EXPECT_EQ(mem.peek8(0, area + option_sram::module_ids), option_sram::flnet_id);
       // The size is reached in two steps: the record of slot 0 holds a pointer, and the size is
       // at a fixed offset behind that pointer.
       const uint32_t p =
           mem.peek32(0, area + option_sram::slot_records + option_sram::slot_pointer);
       EXPECT_EQ(mem.peek32(0, p + option_sram::type2_size), 64u);
     }},
    {"OptionSramAreasDropped",
     "[[node]]\nnumber = 0\npreset = \"two-path\"\n[node.option_sram]\ncexe = false\nflnet = "
     "false\n",
     [](SimulatorSetup& s) {
       BusMemory mem;
       s.machines[0].build().write_to(mem);
       const uint32_t area = table_entry_in(mem, 1, 169).address;
       // A dropped area leaves a location of zero. For this reason an area that is kept may not be
       // placed at space 0, address 0, which a bad case tries.
       EXPECT_EQ(mem.peek32(0, area + option_sram::cexe_location), 0u);
       // The module could sit in any slot and under either of its two ids, so all slots are
       // searched for both. The ids are 2 bytes apart, and i in the message names the slot that
       // failed.
       for (uint32_t i = 0; i < option_sram::flnet_slots; ++i) {
         const uint8_t id = mem.peek8(0, area + option_sram::module_ids + 2 * i);
         EXPECT_NE(id, option_sram::flnet_id) << i;
         EXPECT_NE(id, option_sram::flnet_id_alternate) << i;
       }
     }},
    {"SramAreasTextsAndState",
     "[[node]]\nnumber = 0\n[node.sram]\nstate_paths = [1]\n[[node.sram.areas]]\nname = "
     "\"KEEP\"\nspace = 3\nsegments = [16, 8]\nitems = [\"KEEP RELAYS\"]\nseed = 5\n"
     "[[node.sram.statuses]]\nnumber = 7\ntext = \"OK\"\n",
     [](SimulatorSetup& s) {
       const SramData& d = s.machines[0].sram;
       // The areas and status texts are exactly those of the scenario, one of each, so index 0 is
       // the entry from the text.
       ASSERT_EQ(d.areas.size(), 1u);
       EXPECT_EQ(d.areas[0].name, "KEEP");
       EXPECT_EQ(d.areas[0].space, 3);
       EXPECT_EQ(d.areas[0].segments, (std::vector<uint32_t>{16, 8}));
       EXPECT_EQ(d.areas[0].items, (std::vector<std::string>{"KEEP RELAYS"}));
       ASSERT_EQ(d.statuses.size(), 1u);
       EXPECT_EQ(d.statuses[0].text, "OK");
       CncImage image = s.machines[0].build();
       const uint32_t area = image.system_area();
       // The system area counts the areas that were declared, so it follows the length of the list
       // above.
       EXPECT_EQ(image.peek16(0, area + sram_layout::area_count), 1);
       // state_paths = [1] shows up as bit 0 of the state byte in the table of path 1. Only this
       // bit is tested, and the rest of the byte may hold anything.
       EXPECT_EQ(built_table(image, sram_layout::state_table)[sram_layout::state_byte] & 1, 1);
     }},
    {"DsProgramsSetTheDncProgramAndTheModeByte",
     "[[node]]\nnumber = 0\npreset = \"mill\"\n[node.ds_programs]\ndnc_program = "
     "\"O1234\"\nmode = 6\n",
     [](SimulatorSetup& s) {
       BusMemory mem;
       s.machines[0].build().write_to(mem);
       const std::optional<DataServerLayout> at = data_server_in(mem, 1);
       ASSERT_TRUE(at.has_value());
       // The mode is a single byte found through the data server's layout, while the program name
       // below is in a table of the path. The one entry in the scenario writes both places.
       EXPECT_EQ(mem.peek8(0, at->mode.address), 6);
       const DirectoryEntry e = table_entry_in(mem, 1, ds_requests::dnc_program_table);
       // The entry must be present before its space and address mean anything.
       ASSERT_TRUE(e.present());
       std::string name(8, '\0');
       mem.peek_bytes(static_cast<uint8_t>(e.space), e.address, name.data(), 8);
       // The length 8 is needed because a string built from the literal alone would end at the
       // first NUL. The comparison so covers the five characters of the name and the three zero
       // bytes that fill it up.
       EXPECT_EQ(name, std::string("O1234\0\0\0", 8));
     }},
    {"KeepMemoryAndPmcTitle",
     "[[node]]\nnumber = 0\n[[node.keep_memory]]\nsize = 16\nbytes = [1, 2]\n"
     "[[node.pmc_title]]\nstatus = \"not_ready\"\ntexts = [\"LADDER\", \"\", \"X\", \"ABCD\"]\n",
     [](SimulatorSetup& s) {
       CncImage image = s.machines[0].build();
       // The PMC areas have a directory of their own, read with pmc_entry_of() and not with
       // entry_of().
       const DirectoryEntry keep = image.path(1).pmc_entry_of(pmc_directory_entry::keep_memory);
       ASSERT_NE(keep.size, 0);
       // The entry does not lead to the data itself but to a small descriptor with the data's
       // address and size, so one more pointer has to be followed.
       const uint32_t data = image.peek32(0, keep.address + pmc_keep_memory::address);
       EXPECT_EQ(image.peek32(0, keep.address + pmc_keep_memory::size), 16u);
       EXPECT_EQ(image.peek8(0, data + 1), 2);
       // Only two of the sixteen bytes were given, and the rest of the area is zero.
       EXPECT_EQ(image.peek8(0, data + 2), 0);
       const DirectoryEntry title = image.path(1).pmc_entry_of(pmc_directory_entry::title);
       EXPECT_EQ(image.peek16(0, title.address + pmc_title::status), pmc_title::not_ready);
       // The texts fill the title's fields in order, and an empty text still takes its turn: "X"
       // is third in the list and lands in field 2, counted from 0.
       EXPECT_EQ(image.peek8(0, title.address + pmc_title::fields[0].at), 'L');
       EXPECT_EQ(image.peek8(0, title.address + pmc_title::fields[2].at), 'X');
       // Field 3 has room for 4 characters and "ABCD" fills it, so its last character is at +3.
       // One character more is refused in a bad case.
       EXPECT_EQ(image.peek8(0, title.address + pmc_title::fields[3].at + 3), 'D');
       EXPECT_EQ(image.peek8(0, title.address + pmc_title::fields[4].at), 0)
           << "the preset's text is gone";
     }},
    {"PmcGroups",
     "[[node]]\nnumber = 0\n[[node.pmc_groups]]\nroom = 2\ncount = 9\n"
     "groups = [[0x81, 1, 20, 40], [0, 2, 8, 60]]\n",
     [](SimulatorSetup& s) {
       CncImage image = s.machines[0].build();
       const DirectoryEntry e = image.path(1).pmc_entry_of(pmc_directory_entry::groups);
       // The size is the count word plus 8 bytes for each group there is room for: 2 + 8 * 2 = 18.
       EXPECT_EQ(e.size, 2 + 8 * 2) << "the size word gives the room";
       // The count in the image is the one given and is not worked out from the list: it says 9
       // while there are two groups.
       EXPECT_EQ(image.peek16(0, e.address), 9);
       EXPECT_EQ(image.peek8(0, e.address + 2), 0x81);
       // Within a group two bytes come first and two words follow, at +2 and +4. The 40 of the
       // first group is therefore at 2 + 4, and the 2 of the second group at 2 + 8 + 1.
       EXPECT_EQ(image.peek16(0, e.address + 2 + 4), 40);
       EXPECT_EQ(image.peek8(0, e.address + 2 + 8 + 1), 2);
       EXPECT_EQ(image.peek16(0, e.address + 2 + 16), 0) << "the preset's third group is gone";
     }},
    {"PmcProfibus",
     "[[node]]\nnumber = 0\n[[node.pmc_profibus]]\nkind = 0\nseries = \"PF21\"\n"
     "version = \"07\"\nslaves = [[5, 0x1234, 40, 2, 41, 3]]\n",
     [](SimulatorSetup& s) {
       CncImage image = s.machines[0].build();
       // The board table starts with the series as four characters, followed by the version as
       // two.
       const uint32_t board = image.path(1).table_address(profibus::board_table);
       EXPECT_EQ(image.peek32(0, board), four_chars("PF21"));
       EXPECT_EQ(image.peek16(0, board + 4), two_chars("07"));
       const uint32_t area = image.path(1).table_address(profibus::area_table);
       EXPECT_EQ(image.peek8(0, area + profibus::kind_mark), 0);
       // The parameter records are indexed by the slave's number, so slave 5 lies behind five
       // records, numbers 0 to 4. The record length here is the short one.
       const uint32_t slave = area + profibus::slave_params + 5 * profibus::slave_params_short;
       EXPECT_EQ(image.peek16(0, slave + 24), 0x1234);
       // Slave 5 also has a 16-byte record of addresses. Each pair in the text takes 6 bytes
       // there, with its second number first: 40, 2 becomes the byte 2, a letter and the word 40,
       // and 41, 3 follows in the same form at +6.
       const uint32_t address = area + profibus::config_addresses + 16 * 5;
       EXPECT_EQ(image.peek8(0, address), 2);
       EXPECT_EQ(image.peek8(0, address + 1), 'X');
       EXPECT_EQ(image.peek16(0, address + 2), 40);
       EXPECT_EQ(image.peek8(0, address + 6), 3);
       EXPECT_EQ(image.peek16(0, address + 8), 41);
     }},
};

// Adds nothing to the GoogleTest base but the type of its parameter. Each case makes its setup in
// the test body, so no case sees what another one changed.
class GoodScenario : public ::testing::TestWithParam<GoodCase> {};

// Applies the text, hands the setup to the check of the case and then builds the machines. The
// order matters: the checks see the declarations as the scenario left them and build an image
// themselves where they need one.
TEST_P(GoodScenario, LaysItsValuesOverThePresets) {
  SimulatorSetup setup = mill_on_node0();
  // The default preset differs from the mill on node 0, so a node made from the default can be
  // told from the one that was there. PresetReplacedAndNodeOfTheDefaultPreset relies on this.
  apply_scenario(GetParam().text, "good.toml", setup, Preset::two_path);
  GetParam().check(setup);
  // Many checks look only at the declarations. Building every machine also shows that these can be
  // turned into an image; an exception thrown here fails the test.
  for (const auto& [node, machine] : setup.machines) (void)machine.build();
}

// Without this function the tests would carry only an index; with it a failure shows the name of
// its case.
INSTANTIATE_TEST_SUITE_P(Scenarios, GoodScenario, ::testing::ValuesIn(good_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused scenario with the place and the reason that must be reported. The cases have no
// names, so a test is known by its index in the table.
struct BadCase {
  const char* text;
  uint32_t line;
  // Only as much as is written here is compared, so "feed -1 outside" holds whatever limits follow
  // it.
  const char* reason;  // the start of the reason
};

// To check a line number, count the \n in the text and not the source lines of the literal. Many
// limits depend on the preset or on an earlier entry: tool_offset_memory_type = 0 leaves only type
// 0 for the tool offset that follows. Ranges are checked to their end: two words at offset 62 need
// bytes 62 to 65 of a table that ends at 63.
const BadCase bad_cases[] = {
    {"[[node]]\nnumber = 0\n[[node.from_file]]\nmodule = 1\nname = \"A\"\n", 3,
     "no such FROM module"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.from_module]]\nid = 9\nslot = 6\n", 4,
     "the slot holds a module"},
    {"[[node]]\nnumber = 0\n[[node.from_module]]\nid = 9\n", 3, "a new module needs a slot"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.keep_memory]]\npath = 2\nsize = 4\n", 4,
     "path 2 has no PMC of its own"},
    {"[[node]]\nnumber = 0\n[[node.keep_memory]]\nsize = 2\nbytes = [1, 2, 3]\n", 5,
     "bytes holds at most 2 values"},
    {"[[node]]\nnumber = 0\n[[node.pmc_title]]\nstatus = \"ready\"\n", 4, "status must be"},
    {"[[node]]\nnumber = 0\n[[node.pmc_groups]]\nroom = 1\ngroups = [[0, 0, 1, 0], [0, 0, 1, 1]]\n",
     5, "groups holds at most 1 groups"},
    {"[[node]]\nnumber = 0\n[[node.pmc_groups]]\ngroups = [[0, 0, 1]]\n", 4, "a group is"},
    {"[[node]]\nnumber = 0\n[[node.pmc_profibus]]\nkind = 2\n", 4, "kind 2 outside 0 to 1"},
    {"[[node]]\nnumber = 0\n[[node.pmc_profibus]]\nkind = 1\nslots = [[0, 5, 2, 1000, 16]]\n", 5,
     "each entry is [slot, station"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.pmc_groups]]\npath = 2\n", 4,
     "path 2 has no PMC of its own"},
    {"[[node]]\nnumber = 0\n[[node.pmc_title]]\ntexts = [\"A\", \"B\", \"C\", \"ABCDE\"]\n", 4,
     "text 4 holds at most 4 characters"},
    {"[[node]]\nnumber = 0\n[[node.configuration]]\ntool_offset_memory_type = 3\n", 4,
     "tool_offset_memory_type 3 outside 0 to 2"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.configuration]]\npath = 5\n"
     "tool_offset_memory_type = 1\n",
     6, "path 5 has no tool offsets"},
    {"[[node]]\nnumber = 0\n[[node.configuration]]\npcode_variables_20000 = 32768\n", 4,
     "pcode_variables_20000 32768 outside 1 to 32767"},
    {"[[node]]\nnumber = 0\npreset = \"punch\"\n[[node.configuration]]\n"
     "pcode_variables_20000 = 0\n",
     5, "pcode_variables_20000 0 outside 1 to 32767"},
    {"[[node]]\nnumber = 0\n[[node.configuration]]\nmacro_variable_type = 1\n", 4,
     "unknown key 'macro_variable_type'"},
    {"[[node]]\nnumber = 0\n[[node.configuration]]\ntool_offset_memory_type = 0\n"
     "[[node.tool_offset]]\nnumber = 1\ntype = 1\nvalue = 5\n",
     7, "type 1 outside 0 to 0"},
    {"[[node]]\nnumber = 0\npreset = \"lathe\"\n[[node.ds_file]]\nname = \"A\"\n", 4,
     "the machine has no data server"},
    {"[[node]]\nnumber = 0\n[[node.ds_file]]\nname = \"A\"\ndirectory = \"WORK\"\n", 3,
     "directory must begin with '/'"},
    {"[[node]]\nnumber = 0\n[[node.ds_file]]\nname = \"A\"\nhost = true\ndate = \"x\"\n", 3,
     "a host file has a name and a size"},
    {"[[node]]\nnumber = 0\n[[node.ds_file]]\nname = \"A\"\nsize = 5\ntext = \"abc\"\n", 3,
     "a disk file has a size or a text, not both"},
    {"[[node]]\nnumber = 0\n[[node.ds_file]]\nname = \"A\"\nhost = true\ntext = \"abc\"\n", 3,
     "a host file has a name and a size"},
    {"[[node]]\nnumber = 0\n[node.ds_disk]\nhost_number = 4\n", 4, "host_number 4 outside 1 to 3"},
    {"[[node]]\nnumber = 0\npreset = \"lathe\"\n[node.ds_programs]\nmode = 6\n", 4,
     "the machine has no data server"},
    {"[[node]]\nnumber = 0\n[node.ds_programs]\ndnc_program = \"O123456789\"\n", 4,
     "dnc_program"},
    {"[[node]]\nnumber = 0\n[[node.transfer_ring]]\nbuffer_size = 8\n", 4,
     "buffer_size 8 outside 16 to 1048576"},
    {"[[node]]\nnumber = 0\n[[node.transfer_ring]]\nabsent = true\nerror = 5\n", 3,
     "an absent transfer area has no buffer size or error word"},
    {"[[node]]\nnumber = 0\n[[node.punch_tool]]\nentry = 1\ntool = 5\n", 3,
     "this CNC keeps no punch-press tool data"},
    {"[[node]]\nnumber = 0\npreset = \"punch\"\n[[node.punch_tool]]\nentry = 11\n", 5,
     "entry 11 outside 1 to 10"},
    {"[[node]]\nnumber = 0\npreset = \"punch\"\n[[node.punch_tool]]\nentry = 1\ntool = 70000\n", 6,
     "tool 70000 outside 0 to 65535"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.tool]]\npath = 5\nnumber = 1\n", 4,
     "path 5 has no tool management"},
    {"[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 10000\n", 4, "number 10000 outside 1 to 9999"},
    {"[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 1\nhead = [1, 2, 3, 4, 5]\n", 5,
     "head holds at most 4 values"},
    {"[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 1\nflags = [256]\n", 5,
     "flags 256 outside 0 to 255"},
    {"[[node]]\nnumber = 0\n[[node.tool]]\nnumber = 1\ntail = [-1]\n", 5,
     "tail -1 outside 0 to 4294967295"},
    {"[[node]]\nnumber = 0\n[[node.magazine]]\nmagazine = 1\npot = 0\n", 5,
     "pot 0 outside 1 to 32767"},
    {"[[node]]\nnumber = 0\n[[node.magazine]]\nmagazine = 1\npot = 1\ntool = 10000\n", 6,
     "tool 10000 outside 0 to 9999"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.magazine]]\npath = 6\nmagazine = 1\n"
     "pot = 1\n",
     4, "path 6 has no tool management"},
    {"[[node]]\nnumber = 0\n[[node.tool_geometry]]\ntool = 1\nbytes = [1, 2, 3]\n", 5,
     "bytes must hold 5 bytes"},
    {"[[node]]\nnumber = 0\n[[node.tool_geometry]]\ntool = 1\n", 3, "bytes missing"},
    {"[[node]]\nnumber = 0\n[[node.tool_group]]\ndata_number = 500\nvalue = 1\n", 4,
     "data_number 500 outside 0 to 499"},
    {"[[node]]\nnumber = 0\n[[node.tool_group]]\ndata_number = 0\nvalue = 256\n", 5,
     "value 256 outside 0 to 255"},
    {"[[node]]\nnumber = 0\n[[node.interference]]\nset = 1\nvalues = [1]\n", 3,
     "this CNC keeps no interference data"},
    {"[[node]]\nnumber = 0\n[[node.upload_range]]\nlow = 500\nhigh = 499\nvalue = 1\n", 5,
     "high 499 outside 500 to 99999999"},
    {"[[node]]\nnumber = 0\n[[node.typed_data]]\ntype = 18\ntext = \"N1\"\n", 4,
     "type 18 is not kept as text"},
    {"[[node]]\nnumber = 0\n[[node.typed_data]]\ntype = 1\n", 3, "text missing"},
    {"[[node]]\nnumber = 0\n[[node.program_time]]\nnumber = 4321\nyear = 2026\nmonth = 1\n"
     "day = 1\n",
     3, "no program 4321 on path 1"},
    {"[[node]]\nnumber = 0\n[[node.program_time]]\nnumber = 1\nyear = 2026\nmonth = 13\n"
     "day = 1\n",
     6, "month 13 outside 1 to 12"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.interference]]\nset = 1\n"
     "values = [1, 2, 3, 4, 5, 6, 7, 8, 9]\n",
     6, "give 1 to 8 values"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.interference]]\nset = 0\n"
     "values = [1]\n",
     5, "set 0 outside 1 to 2047"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.interference]]\nset = 1\n", 4,
     "values missing"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.pm_item]]\npath = 2\nnumber = 1\n"
     "name = \"A\"\n",
     4, "path 2 keeps no PM items"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 11\nname = \"A\"\n", 4,
     "number 11 outside 1 to 10"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 1\nname = \"Tool\"\n", 5,
     "the name holds 'o', which has no code"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 1\nname = \"A*B\"\n", 5,
     "the name holds '*', which has no code"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 1\n"
     "name = \"123456789012345678901234567890123456789012345678901\"\n",
     5, "a name holds at most 50 characters"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 1\nname = \"A\"\nkind = 5\n", 6,
     "kind 5 outside 0 to 4"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 1\nname = \"A\"\nvalue2 = 65536\n", 6,
     "value2 65536 outside 0 to 65535"},
    {"[[node]]\nnumber = 0\n[[node.pm_item]]\nnumber = 1\nname = \"A\"\nsigned = 1\n", 6,
     "'signed' must be true or false"},
    {"[[node]]\nnumber = 0\n[[node.pm_machine_name]]\nnumber = 1\n", 3, "name missing"},
    {"[[node]]\nnumber = 0\n[[node.pm_cnc_name]]\nnumber = 1\n"
     "name = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n",
     5, "name holds at most 25 characters"},
    {"[[node]]\nnumber = 0\n[[node.pm_cnc_name]]\nnumber = 1\nname = \"HOT!\"\n", 5,
     "the name holds '!', which ends it"},
    {"[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 1\nchannel = 1\nvalue = 0\n", 4,
     "type must be 0 or 2"},
    {"[[node]]\nnumber = 0\n[[node.ad_channel]]\nchannel = 1\nvalue = 0\n", 3, "'type' missing"},
    {"[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 0\nchannel = 4\nvalue = 0\n", 5,
     "channel 4 outside 0 to 3"},
    {"[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 2\nchannel = 0\nvalue = 0\n", 5,
     "channel 0 outside 1 to 8"},
    {"[[node]]\nnumber = 0\n[[node.ad_channel]]\ntype = 0\nchannel = 0\nvalue = 65536\n", 6,
     "value 65536 outside 0 to 65535"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.ad_channel]]\npath = 5\ntype = 0\n"
     "channel = 1\nvalue = 0\n",
     4, "path 5 keeps no A/D channel 1 of type 0"},
    {"[[node]]\nnumber = 0\n[[node.communication]]\n"
     "text1 = \"12345678901234567890123456789012345678901234567890123456789012345\"\n",
     4, "text1 holds at most 64 characters"},
    {"[[node]]\nnumber = 0\n[[node.communication]]\ntext2 = \"caf\u00e9\"\n", 4,
     "text2 holds a character other than ASCII"},
    {"[[node]]\nnumber = 0\n[[node.communication]]\nvalues = [1, 2, 3, 4, 5, 6, 7]\n", 4,
     "values holds at most 6 values"},
    {"[[node]]\nnumber = 0\n[[node.communication]]\nwords = [70000]\n", 4,
     "words 70000 outside 0 to 65535"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.communication]]\npath = 5\n"
     "longs = [1]\n",
     4, "path 5 keeps no communication settings"},
    {"[[node]]\nnumber = 0\n[[node.position]]\nkind = \"polar\"\nvalues = [1]\n", 3,
     "kind must be absolute"},
    {"[[node]]\nnumber = 0\n[[node.position]]\nkind = \"machine\"\nvalues = [1, 2, 3, 4]\n", 5,
     "give 1 to 3 values"},
    {"[[node]]\nnumber = 0\n[[node.operator_message]]\nkind = 4\nnumber = 1\ntext = \"A\"\n", 4,
     "kind"},
    {"[[node]]\nnumber = 0\n[[node.operator_message]]\nkind = 0\nnumber = 1\ntext = \"A\"\n"
     "[[node.operator_message]]\nkind = 0\nnumber = 2\ntext = \"B\"\n",
     7, "kind 0 given twice"},
    {"[[node]]\nnumber = 0\n[[node.running_program]]\nnumber = 5\nblock = 3\n"
     "text = \"O0005\\nM30\\n%\"\n",
     3, "block 3 is not a block"},
    {"[[node]\nnumber = 0\n", 1, ""},  // the parser's own reason
    {"boardtype = 1\n", 1, "unknown key 'boardtype'"},
    {"[[node]]\nnumber = 8\n", 2, "number 8 outside 0 to 7"},
    {"[[node]]\nnumber = 0\n[[node]]\nnumber = 0\n", 3, "node 0 given twice"},
    {"[[node]]\nnumber = 0\npreset = \"drill\"\n", 3, "unknown preset 'drill'"},
    {"[[node]]\nnumber = 0\n[node.board]\nlink = \"sideways\"\n", 4, "link must be up or down"},
    {"[[node]]\nnumber = 0\n[node.board]\nstatus_word = 70000\n", 4,
     "status_word 70000 outside 0 to 65535"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1320\naxis = 4\nvalue = 1\n", 3,
     "axis 4 beyond the path's 3 axes"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1320\nvalue = 1\n", 3,
     "number 1320 has a value per axis: give its axis"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1422\naxis = 1\nvalue = 1\n", 3,
     "number 1422 has one value: no axis"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1234\nvalue = 1\n", 3,
     "parameter 1234 is new: give its type"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 9968\nvalue = 300\n", 5,
     "value 300 outside -128 to 255"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 9968\nbit = 2\nvalue = 1\n", 3,
     "bit belongs to a bit-type parameter"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1001\nbit = 2\nvalue = 2\n", 6,
     "value 2 outside 0 to 1"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1001\n", 3, "give either value or values"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1430\ntype = \"real\"\nvalue = 1.5\n", 3,
     "'decimals' missing"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\nnumber = 1001\nvalue = 1\nwidth = 3\n", 6,
     "unknown key 'width'"},
    {"[[node]]\nnumber = 0\n[[node.parameter]]\npath = 2\nnumber = 1001\nvalue = 1\n", 3,
     "the mill has no path 2"},
    {"[[node]]\nnumber = 0\n[[node.diagnosis]]\nnumber = 300\nvalues = [1, 2, 3, 4]\n", 3,
     "4 values for 3"},
    {"[[node]]\nnumber = 0\n[[node.diagnosis]]\nnumber = 2000\ntype = \"byte\"\nvalue = 1\n", 3,
     "diagnosis 2000 has no area on this CNC"},
    {"[[node]]\nnumber = 0\n[[node.pmc]]\naddress = \"X\"\nnumber = 127\nbytes = [1, 2]\n", 3,
     "X127 to X128 is not in one PMC area"},
    {"[[node]]\nnumber = 0\n[[node.pmc]]\naddress = \"Q\"\nnumber = 0\nvalue = 1\n", 3,
     "Q0 to Q0 is not in one PMC area"},
    {"[[node]]\nnumber = 0\npreset = \"two-path\"\n[[node.pmc]]\npath = 2\naddress = \"R\"\n"
     "number = 0\nvalue = 1\n",
     4, "path 2 has no PMC of its own"},
    {"[[node]]\nnumber = 0\n[[node.macro]]\nnumber = 100\nvalue = 1\nvacant = true\n", 3,
     "give one of value or vacant"},
    {"[[node]]\nnumber = 0\n[[node.macro]]\nnumber = 100\nvalue = \"x\"\n", 5,
     "value must be a number"},
    {"[[node]]\nnumber = 0\n[[node.macro]]\nnumber = 40\nvacant = false\n", 5,
     "vacant must be true"},
    {"[[node]]\nnumber = 0\n[[node.macro]]\nnumber = 12000\nvalue = 1\n", 4,
     "number 12000 outside 1 to 10999"},
    {"[[node]]\nnumber = 0\n[[node.table]]\nnumber = 139\noffset = 62\nwords = [1, 2]\n", 3,
     "bytes 62 to 65 beyond table 139 of 64 bytes"},
    {"[[node]]\nnumber = 0\n[[node.table]]\nnumber = 139\noffset = 0\nbytes = [1]\nwords = [1]\n",
     3, "give one of bytes, words or longs"},
    {"[[node]]\nnumber = 0\n[[node.program]]\nnumber = 5\ntext = \"O0005\\nG00X1.~\\n%\"\n", 3,
     "the text holds '~', which has no code"},
    {"[[node]]\nnumber = 0\n[[node.answer]]\ncode = 7\nnone = true\nstatus = 1\n", 3,
     "an answer that never comes has no other keys"},
    {"[[node]]\nnumber = 0\n[[node.answer]]\ncode = 7\ndata = [256]\n", 5,
     "data 256 outside 0 to 255"},
    {"[[node]]\nnumber = 0\n[[node.answer]]\ncode = 7\ndelay_ms = -1\n", 5,
     "delay_ms -1 outside 0 to 600000"},
    {"[[node]]\nnumber = 0\n[[node.tool_offset]]\nnumber = 201\ntype = 0\nvalue = 1\n", 4,
     "number 201 outside 1 to 200"},
    {"[[node]]\nnumber = 0\n[[node.tool_offset]]\nnumber = 1\ntype = 2\nvalue = 1\n", 5,
     "type 2 outside 0 to 1"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.tool_offset]]\npath = 5\nnumber = 1\n"
     "type = 0\nvalue = 1\n",
     4, "path 5 has no tool offsets"},
    {"[[node]]\nnumber = 0\n[[node.work_offset]]\nnumber = 1\naxis = 4\nvalue = 1\n", 5,
     "axis 4 outside 1 to 3"},
    {"[[node]]\nnumber = 0\n[[node.work_offset]]\nnumber = 1\nvalues = [1, 2, 3, 4]\n", 5,
     "4 values for 3 axes"},
    {"[[node]]\nnumber = 0\n[[node.work_offset]]\nnumber = 55\nvalue = 1\naxis = 1\n", 4,
     "number 55 outside 0 to 54"},
    {"[[node]]\nnumber = 0\n[[node.pitch_error]]\nnumber = 1024\nvalue = 1\n", 4,
     "number 1024 outside 0 to 1023"},
    {"[[node]]\nnumber = 0\n[[node.pitch_error]]\nnumber = 5\nvalue = 8\n", 5,
     "value 8 outside -8 to 7"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.pitch_error]]\npath = 5\nnumber = 1\n"
     "value = 1\n",
     4, "path 5 has no pitch error data"},
    {"[[node]]\nnumber = 0\n[[node.work_shift]]\nset = 0\naxis = 1\nvalue = 1\n", 4,
     "set 0 outside 1 to 2"},
    {"[[node]]\nnumber = 0\n[[node.work_shift]]\nset = 1\nvalues = [1, 2, 3, 4]\n", 5,
     "4 values for 3 axes"},
    {"[[node]]\nnumber = 0\n[[node.work_shift]]\nset = 1\naxis = 1\nvalues = [1]\n", 5,
     "values sets every axis: no axis"},
    {"[[node]]\nnumber = 0\npreset = \"loader\"\n[[node.work_shift]]\npath = 6\nset = 1\n"
     "axis = 1\nvalue = 1\n",
     4, "path 6 has no work shift"},
    {"[[node]]\nnumber = 0\n[[node.b_tool_offset]]\nnumber = 1\ntype = 0\nvalue = 1\n", 3,
     "path 1 has no B-axis offsets"},
    {"[[node]]\nnumber = 0\npreset = \"lathe\"\n[[node.b_tool_offset]]\nnumber = 10\ntype = 0\n"
     "value = 1\n",
     5, "number 10 outside 1 to 9"},
    {"[[node]]\nnumber = 0\npreset = \"lathe\"\n[[node.b_tool_offset]]\nnumber = 1\ntype = 2\n"
     "value = 1\n",
     6, "type 2 outside 0 to 1"},
    {"[[node]]\nnumber = 0\n[[node.alarm_history]]\ndate = [2026, 13, 1, 0, 0, 0]\nnumber = 1\n", 4,
     "date 13 out of range"},
    {"[[node]]\nnumber = 0\n[[node.alarm_history]]\ndate = [2026, 1, 1]\nnumber = 1\n", 4,
     "date must hold 6 numbers"},
    {"[[node]]\nnumber = 0\n[[node.message_history]]\ndate = [2026, 1, 1, 0, 0, 0]\n"
     "number = 1\ncolour = 2\n",
     6, "unknown key 'colour'"},
    {"[[node]]\nnumber = 0\n[[node.operation_history]]\nkey = 1\ntime = [1, 2, 3]\n", 3,
     "give one of key, date, time or words"},
    {"[[node]]\nnumber = 0\n[[node.operation_history]]\nwords = [70000]\n", 4,
     "words 70000 outside 0 to 65535"},
    {"node = 3\n", 1, "'node' must be written [[...]]"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 17\n", 4,
     "number 17 outside 1 to 16"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\ntools = [1, 2, 3, 4, 5]\n", 5,
     "5 tools for 4"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\ntools = [10000]\n", 5,
     "tool 10000 outside 1 to 9999"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\ntools = [1]\nin_use = 2\n", 6,
     "in_use 2 outside 0 to 1"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\nlength = 2\n", 5,
     "unknown key 'length'"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\nextra1 = 2\n", 5,
     "extra1 needs the extended area: a machining centre with 8-digit tool numbers (parameter "
     "9985 bit 5)"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\nlathe_time = true\n", 5,
     "lathe_time is lathe data: path 1 has the machining-centre layout"},
    {"[[node]]\nnumber = 0\n[[node.tool_life_group]]\nnumber = 1\ntools = [1]\n"
     "radii = [1, 2]\n",
     6, "2 radii for 1 tools"},
    {"[[node]]\nnumber = 0\npreset = \"lathe\"\n[[node.tool_life_group]]\nnumber = 1\n"
     "tools = [1]\nlengths = [3]\n",
     7, "lengths is machining-centre data: path 1 has the lathe layout"},
    {"[[node]]\nnumber = 0\n[[node.dynamic]]\nspindle_loads = [1, 2, 3, 4, 5]\n", 4,
     "spindle_loads holds at most 4 spindles"},
    {"[[node]]\nnumber = 0\n[[node.dynamic]]\nfeed = -1\n", 4, "feed -1 outside"},
    {"[[node]]\nnumber = 0\n[[node.dynamic]]\nrapid = 1\n", 4, "unknown key 'rapid'"},
    {"[[node]]\nnumber = 0\n[[node.modal]]\ngroup = 24\ncode = 1\n", 4, "group 24 outside 0 to 23"},
    {"[[node]]\nnumber = 0\n[[node.modal]]\ncode = 1\n", 3, "give one of group or one_shot"},
    {"[[node]]\nnumber = 0\n[[node.modal]]\ngroup = 1\ncode = 1\nblock = 3\n", 6,
     "block 3 outside 0 to 2"},
    {"[[node]]\nnumber = 0\n[[node.alarm]]\nnumber = 600\n", 3, "alarm 600 is none of"},
    {"[[node]]\nnumber = 0\n[[node.alarm]]\nnumber = 500\n", 3,
     "an overtravel alarm needs its axes"},
    {"[[node]]\nnumber = 0\n[[node.alarm]]\nnumber = 500\naxes = [4]\n", 5,
     "axes 4 outside 1 to 3"},
    {"[[node]]\nnumber = 0\n[[node.alarm]]\nnumber = 3001\naxes = [1]\n", 5,
     "axes belongs to an overtravel alarm"},
    {"[[node]]\nnumber = 0\n[[node.alarm]]\nnumber = 3001\n[[node.alarm]]\nnumber = 3002\n", 5,
     "the CNC keeps one alarm of 3000 to 3200"},
    {"[[node]]\nnumber = 0\n[[node.signal_history]]\ntype = 5\naddress = 1\nbit = 0\n", 4,
     "type 5 outside 1 to 4"},
    {"[[node]]\nnumber = 0\n[[node.signal_history]]\ntype = 1\naddress = 1\nbit = 8\n", 6,
     "bit 8 outside 0 to 7"},
    {"[[node]]\nnumber = 0\n[node.servo_feedback]\nstatus = 9\n", 4, "status 9 outside 0 to 2"},
    {"[[node]]\nnumber = 0\n[node.servo_feedback]\nnone = true\nstatus = 1\n", 3,
     "a handshake never answered has no status or delay"},
    {"[[node]]\nnumber = 0\n[node.servo_feedback]\nfirst = [1, -5]\n", 4,
     "first -5 outside 0 to 4294967295"},
    {"[[node]]\nnumber = 0\n[node.servo_feedback]\nsecond = [4294967296]\n", 4,
     "second 4294967296 outside 0 to 4294967295"},
    {"[[node]]\nnumber = 0\n[node.servo_feedback]\nfirst = [1, 2, 3, 4, 5, 6, 7, 8, 9]\n", 4,
     "first holds at most 8 values"},
    {"[[node]]\nnumber = 0\n[node.download]\nheld = true\nearly_status = 5\n", 3,
     "a held CNC gives no early answer"},
    {"[[node]]\nnumber = 0\n[node.download]\nearly_status = 0\n", 4,
     "early_status 0 outside 1 to 65535"},
    {"[[node]]\nnumber = 0\n[node.download]\nslow = 2\n", 4, "unknown key 'slow'"},
    {"[[node]]\nnumber = 0\n[[node.dnc]]\nname = \"O12345678901234567\"\n", 4,
     "name holds at most 16 characters"},
    {"[[node]]\nnumber = 0\n[[node.dnc]]\ndnc2 = false\nrequest = 1\n", 3,
     "request, state and name need dnc2 = true"},
    {"[[node]]\nnumber = 0\n[[node.dnc]]\nbyte_ring = 61441\n", 4,
     "byte_ring 61441 outside 2 to 61440"},
    {"[[node]]\nnumber = 0\npreset = \"lathe\"\n[node.ethernet_board]\n", 4,
     "the machine has no data server"},
    {"[[node]]\nnumber = 0\n[node.ethernet_board]\nstatus_text = \"12345678901234\"\n", 4,
     "status_text holds at most 13 characters"},
    {"[[node]]\nnumber = 0\n[[node.ethernet_board.messages]]\nlines = "
     "[\"123456789012345678901234567890123456789\"]\n",
     4, "a line is a text of at most 38 characters"},
    {"[[node]]\nnumber = 0\n[[node.ethernet_board.messages]]\nlines = [\"\", \"\", \"\", \"\", "
     "\"\", \"\", \"\", \"\", \"\", \"\", \"\"]\n",
     4, "lines: at most 10 texts"},
    {"[[node]]\nnumber = 0\n[node.option_sram]\nflnet_slot = 10\n", 4,
     "flnet_slot 10 outside 0 to 9"},
    {"[[node]]\nnumber = 0\n[node.option_sram]\ncexe = false\ncexe_size = 16\n", 5,
     "cexe = false drops the area"},
    {"[[node]]\nnumber = 0\n[node.option_sram]\ncexe_space = 0\ncexe_address = 0\n", 3,
     "the C-executor SRAM needs a location"},
    {"[[node]]\nnumber = 0\n[node.option_sram]\nflnet_slot = 5\n", 3,
     "slot 5 holds another module (code 120)"},
    {"[[node]]\nnumber = 0\n[[node.sram.areas]]\nname = \"A\"\nsegments = [1, 2, 3, 4]\n", 5,
     "segments: 1 to 3 sizes"},
    {"[[node]]\nnumber = 0\n[[node.sram.areas]]\nname = \"NINECHARS\"\n", 4,
     "name holds at most 8 characters"},
    {"[[node]]\nnumber = 0\n[node.sram]\nstate_paths = [2]\n", 3,
     "state_paths: the machine has no path 2"},
    {"[[node]]\nnumber = 0\n[[node.laser_values]]\nvalues = { 277 = 1 }\n", 4,
     "value tables are 278 to 291"},
    {"[[node]]\nnumber = 0\n[[node.laser_values]]\nvalues = { 279 = 40000 }\n", 4,
     "value 40000 outside -32768 to 32767"},
    {"[[node]]\nnumber = 0\n[[node.laser_values]]\nvalues = { 281 = 1 }\nabsent = [281]\n", 5,
     "a table given a value is not absent"},
    {"[[node]]\nnumber = 0\n[[node.laser_values]]\nabsent = [300]\n", 4,
     "the tables to leave out are 278 to 292 and 429"},
    {"[[node]]\nnumber = 0\n[[node.laser_discharge]]\narrays = [[1, 2, 3, 4, 5, 6, 7, 8, 9]]\n", 4,
     "a row of 'arrays' holds up to 8 values"},
    {"[[node]]\nnumber = 0\n[[node.laser_setting]]\nparameter = 15000\nvalue = 1\n", 3,
     "this CNC keeps no parameter 15000"},
    {"[[node]]\nnumber = 0\n[[node.laser_setting]]\nparameter = 1320\nvalue = 1\n", 4,
     "parameter 1320 outside 15000 to 15530"},
};

// Carries one BadCase for each test; the setup is made afresh in the test body here as well.
class BadScenario : public ::testing::TestWithParam<BadCase> {};

// Expects a ScenarioError with the right file, line and reason, and then looks at the setup
// outside the try block, so that its state is checked after the exception has passed through
// apply_scenario().
TEST_P(BadScenario, IsRefusedWithItsFileLineAndReasonAndChangesNothing) {
  SimulatorSetup setup = mill_on_node0();
  try {
    apply_scenario(GetParam().text, "bad.toml", setup, Preset::mill);
    // FAIL() returns from the test, so a text that is accepted is reported once and not also by
    // the checks of the setup.
    FAIL() << "accepted";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(e.file, "bad.toml");
    EXPECT_EQ(e.line, GetParam().line) << e.what();
    // rfind() with position 0 can match only at the very start, so this tests a prefix: the result
    // is 0 on a match and npos otherwise.
    EXPECT_EQ(e.reason.rfind(GetParam().reason, 0), 0u) << e.what();
    // what() must be put together from the three fields as file:line: reason, the form in which
    // editors and build tools can find the place.
    EXPECT_EQ(std::string(e.what()),
              "bad.toml:" + std::to_string(GetParam().line) + ": " + e.reason);
  }
  // Many cases fail only after their node or some of its values were read. None of that may reach
  // the setup, so no node may have been added.
  EXPECT_EQ(setup.machines.size(), 1u);
  // One parameter of the mill stands for the machine's contents. Some cases aim at 1320 itself or
  // name another preset for node 0, and the mill's own values must still be here.
  EXPECT_EQ(setup.machines[0].path(1).param(1320)->values,
            (std::vector<int32_t>{510000, 410000, 10000}));
  // Several cases fail inside [node.board]. Since the setup began without any boards, an entry
  // here would have been left behind by a refused text.
  EXPECT_TRUE(setup.boards.empty());
}

// There is no naming function, so GoogleTest numbers the cases; a case put in the middle moves the
// numbers of those behind it.
INSTANTIATE_TEST_SUITE_P(Scenarios, BadScenario, ::testing::ValuesIn(bad_cases));

TEST(ScenarioFile, TheExampleIsGoodAndAMissingFileIsNot) {
  SimulatorSetup setup = mill_on_node0();
  // KELVO_SOURCE_DIR has to be a string literal set by the build, because it is joined to the path
  // by standing next to it. The example then is found whatever directory the tests run in.
  apply_scenario_file(KELVO_SOURCE_DIR "/examples/scenario.toml", setup, Preset::mill);
  EXPECT_FALSE(setup.machines.empty());
  try {
    apply_scenario_file("/nonexistent/lab.toml", setup, Preset::mill);
    FAIL() << "accepted";
  } catch (const ScenarioError& e) {
    // A file that cannot be opened has no line to point at, so the message goes from the file name
    // straight to the reason, unlike that of a text with a fault in it.
    EXPECT_EQ(std::string(e.what()), "/nonexistent/lab.toml: cannot be read");
  }
}

// A file of exactly the limit is read; one byte more is refused without being parsed.
TEST(ScenarioFile, IsReadUpToItsSizeLimit) {
  const std::string dir = test::make_temp_directory("kelvo-scenario");
  // An empty name means that no directory could be made; without this check the file would be
  // written to the root directory.
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/limit.toml";
  // The '#' opens a comment that takes in all the padding behind it, so the file stays valid at
  // any size and board_type is its only key.
  const std::string head = "board_type = 1\n#";
  // The padding leaves out the head and the final newline: head + (limit - head - 1) + 1 is
  // exactly the limit. The stream is a temporary, so it is flushed and closed at the end of this
  // statement, before the size is read.
  std::ofstream(path) << head << std::string(scenario_size_limit - head.size() - 1, ' ') << "\n";
  ASSERT_EQ(std::filesystem::file_size(path), scenario_size_limit);
  SimulatorSetup setup = mill_on_node0();
  apply_scenario_file(path, setup, Preset::mill);
  // This value comes from the first line of the file, so it shows that the file was parsed and not
  // just let through.
  EXPECT_EQ(setup.board_type, 1);

  // One space behind the last newline is still valid TOML, so only the size can be the reason for
  // the refusal. The stream is again closed at the end of the statement.
  std::ofstream(path, std::ios::app) << " ";
  try {
    apply_scenario_file(path, setup, Preset::mill);
    // ADD_FAILURE() records the failure and goes on, where FAIL() would return and skip the
    // removal of the directory below.
    ADD_FAILURE() << "accepted";
  } catch (const ScenarioError& e) {
    // The size is refused for the file as a whole, so this message has no line number either.
    EXPECT_EQ(std::string(e.what()), path + ": is larger than 16 MB");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvo::sim
