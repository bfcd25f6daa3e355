// Tool management: tool records by option level, the counted calls' partial counts, the item
// widths, the magazine and geometry status mappings, the pot search, and the group data read
// directly and written in chunks.
#include "ncdata/tool_mgmt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/rings.h"
#include "kelvo32.h"
#include "sim/tool_mgmt_data.h"
#include "sim/tool_mgmt_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// The value 0xee is 238, above the largest byte pattern() produces (220) and not zero, so a byte
// still holding it after a read can be neither copied record data nor a cleared field.
constexpr uint8_t untouched = 0xee;

// A CNC with the option: level parameter 9906 (a machining centre), 9915 for level 2 and the
// geometry option, the group bases, the data area and table 208.
class ToolMgmtTest : public NcdataTest {
 protected:
  // Tests fill data, and resize the request ring where they need to, before calling this, because
  // it opens the connection and installs the handlers from data. The defaults give the 140-byte
  // record level with the geometry calls enabled. bases must hold at least four entries, since the
  // loop indexes 0 to 3 without a check.
  void arrange(uint8_t p9906 = 0x04, uint8_t p9915 = 0x20,
               std::vector<int32_t> bases = {0, 0, 0, 0}, uint8_t p9995 = 0x80) {
    params[1] = {option_on,
                 {.number = 9995, .type = 1, .values = {p9995}},
                 {.number = 9906, .type = 1, .values = {p9906}},
                 {.number = 9915, .type = 1, .values = {p9915}}};
    // Parameters 3441 to 3444 carry the four group bases in order, so bases[0] lands in 3441 and
    // bases[3] in 3444.
    for (uint16_t j = 0; j < 4; ++j)
      params[1].push_back(
          {.number = static_cast<uint16_t>(3441 + j), .type = 3, .values = {bases[j]}});
    std::vector<uint8_t> groups(500);
    // Each data number d starts out holding d % 7, so a value read back shows which number it came
    // from: 495 gives 5 and 499 gives 2.
    for (size_t d = 0; d < groups.size(); ++d) groups[d] = static_cast<uint8_t>(d % 7);
    sim::add_tool_area(cnc.path(1), groups);
    open();
    store = sim::install_tool_mgmt_handlers(*server, board_->node(0), {{1, data}});
  }
  // A 220-byte record whose byte i is i + 1.
  static std::vector<uint8_t> pattern() {
    std::vector<uint8_t> r(220);
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i + 1);
    return r;
  }
  sim::ToolMgmtData data;
  // The simulator's own tool records. Through it a test can check what a write left on the CNC
  // side without relying on the library's read calls.
  std::shared_ptr<sim::ToolStore> store;
};

struct LevelCase {
  const char* name;
  uint8_t p9906, p9915;
  uint16_t record_size;  // what the requests carry
};
class ToolLevels : public ToolMgmtTest, public ::testing::WithParamInterface<LevelCase> {};

// Reads fill the fixed fields, the level's longs and zero the rest of the tail; bytes 46 to 59
// stay as the caller had them.
TEST_P(ToolLevels, ReadFillsTheLevelsLongsAndZeroesTheRest) {
  // Both read calls run against the same stored record, so the loop shows where they differ: the
  // plain call ends at byte 140, the f2 call fills all 220.
  const LevelCase& c = GetParam();
  data.tools = {{.number = 7, .record = pattern()}};
  arrange(c.p9906, c.p9915);
  const std::vector<uint8_t> cnc = pattern();
  for (bool f2 : {false, true}) {
    // The buffer is 220 bytes even for the 140-byte kv_tool, so a plain read that ran past its
    // struct would show up as changed bytes from 140 on.
    std::vector<uint8_t> out(220, untouched);
    int16_t count = 1;
    const int16_t rc =
        f2 ? cnc_rdtool_f2(handle, 7, &count, reinterpret_cast<kv_tool_f2*>(out.data()))
           : cnc_rdtool(handle, 7, &count, reinterpret_cast<kv_tool*>(out.data()));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(count, 1);
    const size_t size = f2 ? 220 : 140;
    for (size_t i = 0; i < 220; ++i) {
      // The expectation starts as the stored byte and the later lines override it by range. Byte
      // 80 is 0 at level 0 but 81 at levels 1 and 2. Byte 150 with f2 is 151 at level 2 and 0
      // below it; with the plain call it keeps the fill at every level.
      uint8_t want = cnc[i];
      if (i >= 46 && i < 60) want = untouched;
      if (i >= 76 && i < 140 && c.record_size < 140) want = 0;
      if (i >= 140) want = f2 ? (c.record_size == 220 ? cnc[i] : 0) : untouched;
      ASSERT_EQ(out[i], want) << c.name << (f2 ? " f2" : "") << " byte " << i << " of " << size;
    }
  }
}

// Writes carry the level's record size; a 140-byte record on a level-2 CNC sends zeros in the
// last 80 bytes.
TEST_P(ToolLevels, WriteCarriesTheLevelsRecordSize) {
  const LevelCase& c = GetParam();
  // The stored record starts as 0x55 throughout, so a zero found afterwards was sent by the write
  // and is not left over from the setup.
  data.tools = {{.number = 7, .record = std::vector<uint8_t>(220, 0x55)}};
  arrange(c.p9906, c.p9915);
  std::vector<uint8_t> record = pattern();
  // The source buffer is longer than kv_tool and holds nonzero bytes past 140. Finding zeros there
  // at level 2 therefore shows that the call pads the record itself and does not read beyond the
  // caller's struct.
  ASSERT_EQ(cnc_wrtool(handle, 7, reinterpret_cast<const kv_tool*>(record.data())), 0);
  const auto sent = server->log_of(688);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot_length, 20);
  EXPECT_EQ(sent[0].arguments[2], 7);
  EXPECT_EQ(sent[0].data_word(6), c.record_size);
  const std::vector<uint8_t> held = store->tool(1, 7);
  // Only the bytes the level's record covers are compared. Bytes 46 to 59 are expected as zero
  // even though the caller's record has 47 to 60 there.
  for (size_t i = 0; i < c.record_size; ++i) {
    const uint8_t want = (i >= 46 && i < 60) || i >= 140 ? 0 : record[i];
    ASSERT_EQ(held[i], want) << c.name << " byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, ToolLevels,
                         ::testing::Values(LevelCase{"level0", 0x08, 0x00, 76},
                                           LevelCase{"level1", 0x04, 0x00, 140},
                                           LevelCase{"level2", 0x00, 0x10, 220}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolMgmtTest, RegisterStopsAtTheToolTheCncRejects) {
  // Tool 11 already exists, so registering 10, 11 and 12 succeeds once, fails on the second and
  // does not go on to the third. The count comes back as 1, the number registered before the
  // failure.
  data.tools = {{.number = 11, .record = pattern()}};
  arrange();
  std::vector<kv_tool> tools(3);
  int16_t count = 3;
  EXPECT_EQ(cnc_regtool(handle, 10, &count, tools.data()), 5);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(store->has_tool(1, 10));
  EXPECT_FALSE(store->has_tool(1, 12));
}

TEST_F(ToolMgmtTest, RegisteredToolReadsBackAndDeletes) {
  arrange();
  // The tool is registered through the f2 struct and read back through the plain one, which checks
  // that both place the shared fields alike.
  kv_tool_f2 tool{};
  tool.head[0] = 4711;
  tool.codes[1] = 33;
  tool.level1[15] = 99;
  int16_t count = 1;
  ASSERT_EQ(cnc_regtool_f2(handle, 5, &count, &tool), 0);
  kv_tool back{};
  ASSERT_EQ(cnc_rdtool(handle, 5, &count, &back), 0);
  EXPECT_EQ(back.head[0], 4711u);
  EXPECT_EQ(back.codes[1], 33);
  EXPECT_EQ(back.level1[15], 99u);
  // count is both input and output. It is still 1 from the read, so one tool is deleted, and the 1
  // left by the delete then asks for one tool in the last read, which sets it to 0.
  ASSERT_EQ(cnc_deltool(handle, 5, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(cnc_rdtool(handle, 5, &count, &back), 3);
  EXPECT_EQ(count, 0);
}

// For these three calls a zero count is a success with nothing to do. The geometry and group data
// reads further down treat it as an error and answer 2.
TEST_F(ToolMgmtTest, ZeroCountSendsNothing) {
  arrange();
  kv_tool tool{};
  int16_t count = 0;
  EXPECT_EQ(cnc_regtool(handle, 1, &count, &tool), 0);
  EXPECT_EQ(cnc_rdtool(handle, 1, &count, &tool), 0);
  EXPECT_EQ(cnc_deltool(handle, 1, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(server->received(), 0u);
}

TEST_F(ToolMgmtTest, WithoutTheOptionEveryCallAnswers6) {
  arrange(0x00, 0x00, {0, 0, 0, 0}, 0x00);
  kv_tool tool{};
  int16_t count = 1, value = 0;
  kv_magazine m{};
  kv_tool_geometry g{};
  EXPECT_EQ(cnc_rdtool(handle, 1, &count, &tool), 6);
  EXPECT_EQ(cnc_rdmagazine(handle, &count, &m), 6);
  EXPECT_EQ(cnc_rdtoolgeom_tlm(handle, 1, &count, &g), 6);
  EXPECT_EQ(cnc_btlfpotsrh(handle, 1, 1, 0, &value), 6);
  // The refusal comes from the library itself, after looking at the option parameters: no tool
  // request reaches the server.
  EXPECT_EQ(server->received(), 0u);
}

struct ItemCase {
  int16_t kind;
  uint16_t slot_length;
  uint16_t offset;  // where the sim applies the kind
};
class ToolItems : public ToolMgmtTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ToolItems, ValueTravelsInTheKindsWidth) {
  data.tools = {{.number = 2, .record = std::vector<uint8_t>(220, 0)}};
  arrange();
  // The value's bytes are 1, 2, 3, 4 from the lowest up, so the stored bytes show both how many
  // were sent and in which order.
  const kv_tool_item item{GetParam().kind, 0, 0x04030201};
  ASSERT_EQ(cnc_wrtool2(handle, 2, &item), 0);
  const auto sent = server->log_of(691);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot_length, GetParam().slot_length);
  EXPECT_EQ(sent[0].arguments[1], GetParam().kind);
  const std::vector<uint8_t> held = store->tool(1, 2);
  // The slot length includes a 12-byte header, so lengths 13, 14 and 16 mean 1, 2 and 4 data
  // bytes. For kind 6 only held[17] becomes 1 and the next three bytes keep the zeros of the
  // setup; kind 8 leaves 1, 2, 0, 0 from byte 20.
  const uint16_t width = GetParam().slot_length - 12;
  for (uint16_t i = 0; i < 4; ++i)
    EXPECT_EQ(held[GetParam().offset + i], i < width ? i + 1 : 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolItems,
                         ::testing::Values(ItemCase{6, 13, 17}, ItemCase{8, 14, 20},
                                           ItemCase{12, 16, 60}, ItemCase{1, 16, 4}));

// ----- magazines, geometry, pot search -----

TEST_F(ToolMgmtTest, MagazineEntriesReadBackAndUnknownOnesAnswer5) {
  data.magazines = {{1, 1, 7}};
  arrange();
  kv_magazine entries[2] = {{2, 1, 9}, {2, 2, 0}};
  int16_t count = 2;
  ASSERT_EQ(cnc_regmagazine(handle, &count, entries), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(cnc_wrmagazine(handle, 1, 1, 8), 0);
  // The third entry starts with -1 so the check below can tell that a failed entry is left as the
  // caller had it. Entry (1, 1) must read 8, the value just written over the initial 7.
  kv_magazine read[3] = {{1, 1, 0}, {2, 1, 0}, {3, 3, -1}};
  count = 3;
  EXPECT_EQ(cnc_rdmagazine(handle, &count, read), 5);  // the CNC's 3 for (3, 3)
  EXPECT_EQ(count, 2);
  EXPECT_EQ(read[0].c, 8);
  EXPECT_EQ(read[1].c, 9);
  EXPECT_EQ(read[2].c, -1);
  // Entry (2, 2) was registered above and goes; (4, 4) does not exist and ends the call, leaving a
  // count of 1.
  kv_magazine_key keys[2] = {{2, 2}, {4, 4}};
  count = 2;
  EXPECT_EQ(cnc_delmagazine(handle, &count, keys), 5);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(cnc_wrmagazine(handle, 9, 9, 1), 5);
}

TEST_F(ToolMgmtTest, GeometryReadEndsQuietlyAtTheFirstUnknownTool) {
  data.geometry = {{1, {1, 2, 3, 4, 5}}, {2, {6, 7, 8, 9, 10}}};
  arrange();
  kv_tool_geometry g[4]{};
  // Four tools are requested but only 1 and 2 exist. Unlike the magazine read, which reports an
  // error next to its partial count, this one answers 0 once something has been read, so a caller
  // has to look at count to notice the short result.
  int16_t count = 4;
  ASSERT_EQ(cnc_rdtoolgeom_tlm(handle, 1, &count, g), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(g[1].data[4], 10);
  count = 1;
  EXPECT_EQ(cnc_rdtoolgeom_tlm(handle, 3, &count, g), 3);  // nothing read: the status stands
  EXPECT_EQ(count, 0);
  count = 0;
  EXPECT_EQ(cnc_rdtoolgeom_tlm(handle, 1, &count, g), 2);
}

TEST_F(ToolMgmtTest, GeometryWriteMapsItsStatuses) {
  arrange();
  const kv_tool_geometry g[2] = {{{1, 1, 1, 1, 1}}, {{2, 2, 2, 2, 2}}};
  int16_t count = 2;
  ASSERT_EQ(cnc_wrtoolgeom_tlm(handle, 5, &count, g), 0);
  kv_tool_geometry back{};
  count = 1;
  // Two records written from tool 5 go to tools 5 and 6, so tool 6 must hold the second one.
  ASSERT_EQ(cnc_rdtoolgeom_tlm(handle, 6, &count, &back), 0);
  EXPECT_EQ(back.data[0], 2);
  // Scripted answers are used up one per request and each record is its own request. That is how
  // the same status 13 can be placed on the first record here and on the second below, where the
  // call answers 0 with a count of 1.
  server->script(764, {sim::Answer::fail(13)});
  count = 2;
  EXPECT_EQ(cnc_wrtoolgeom_tlm(handle, 5, &count, g), 7);  // 13 on the first record
  EXPECT_EQ(count, 0);
  server->script(764, {sim::Answer::ok(), sim::Answer::fail(13)});
  count = 2;
  EXPECT_EQ(cnc_wrtoolgeom_tlm(handle, 5, &count, g), 0);  // after one record
  EXPECT_EQ(count, 1);
}

TEST_F(ToolMgmtTest, PotSearchAnswersThePotAndKeepsTheValueOnFailure) {
  // Pot 1 is occupied, pots 2 and 3 are empty. The search looks only past the value passed in:
  // from 1 it finds 2, and from 3 it finds nothing, although pot 3 itself is empty.
  data.magazines = {{1, 1, 5}, {1, 2, 0}, {1, 3, 0}};
  arrange();
  int16_t value = 1;
  ASSERT_EQ(cnc_btlfpotsrh(handle, 1, 0, 0, &value), 0);
  EXPECT_EQ(value, 2);
  const auto sent = server->log_of(762);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arguments[0], 0);  // second, first, in-value
  EXPECT_EQ(sent[0].arguments[1], 1);
  EXPECT_EQ(sent[0].arguments[2], 1);
  EXPECT_EQ(sent[0].slot_length, 14);
  value = 3;
  EXPECT_EQ(cnc_btlfpotsrh(handle, 1, 0, 0, &value), 3);  // the CNC's 4: no pot after 3
  EXPECT_EQ(value, 3);
}

// ----- group data -----

struct BaseCase {
  const char* name;
  int32_t p[4];
  std::vector<std::pair<int32_t, int32_t>> groups;  // data number, group number
};
class GroupBases : public ::testing::TestWithParam<BaseCase> {};

TEST_P(GroupBases, DataNumbersGetTheirGroups) {
  int32_t p[4];
  std::memcpy(p, GetParam().p, sizeof p);
  const group_bases g = group_bases_of(p);
  for (auto [d, group] : GetParam().groups) EXPECT_EQ(group_number(g, d), group) << d;
}

// Data numbers form blocks of 100, and the four bases say where blocks 1 to 4 start. A base of
// zero or less means the previous start plus 100. In low_first_base block 1 starts at group 50, so
// block 0 keeps only 0 to 49 and data numbers 50 to 99 get -1. Between later blocks the earlier
// one wins: in overlap, block 1 holds groups 100 to 199, so block 2, starting at 150, yields -1
// for data numbers 200 to 249 and resumes with group 200 at 250.
INSTANTIATE_TEST_SUITE_P(
    Bases, GroupBases,
    ::testing::Values(
        BaseCase{"defaults",
                 {0, 0, 0, 0},
                 {{0, 0}, {99, 99}, {100, 100}, {250, 250}, {499, 499}, {500, -1}}},
        BaseCase{"low_first_base",
                 {50, 0, 0, 0},
                 {{49, 49}, {50, -1}, {99, -1}, {100, 50}, {200, 150}, {300, 250}}},
        BaseCase{"overlap",
                 {100, 150, 0, 0},
                 {{200, -1}, {249, -1}, {250, 200}, {299, 249}, {300, 250}}},
        BaseCase{"equal_bases", {200, 200, 0, 0}, {{100, 200}, {200, -1}, {299, -1}, {300, 300}}},
        BaseCase{"gap", {100, 500, 0, 0}, {{200, 500}, {300, 600}}},
        BaseCase{"negative", {-5, -1, 0, 0}, {{99, 99}, {100, 100}, {200, 200}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolMgmtTest, GroupDataStopsAtTheLastDataNumber) {
  arrange(0x04, 0x20, {50, 0, 0, 0});
  kv_tool_group g[10];
  std::memset(g, 0xee, sizeof g);
  // Ten entries from 495 would run to 504, but the last data number is 499, so the call succeeds
  // with the count cut to 5 and leaves the sixth entry alone.
  int16_t count = 10;
  ASSERT_EQ(cnc_rdmgrpdata(handle, 495, &count, g), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(g[0].group, 395 + 50);  // block 4 from base 350
  EXPECT_EQ(g[0].value, 495 % 7);
  EXPECT_EQ(g[4].value, 499 % 7);
  EXPECT_EQ(g[5].group, static_cast<int32_t>(0xeeeeeeee));
  count = 1;
  // With a first base of 50, data number 60 belongs to no group. That is reported as group -1 in a
  // successful read, not as an error.
  ASSERT_EQ(cnc_rdmgrpdata(handle, 60, &count, g), 0);
  EXPECT_EQ(g[0].group, -1);
  EXPECT_EQ(cnc_rdmgrpdata(handle, 500, &count, g), 3);
  count = 0;
  EXPECT_EQ(cnc_rdmgrpdata(handle, 0, &count, g), 2);
}

TEST_F(ToolMgmtTest, GroupWriteGoesInChunksOfTheSlotAndReadsBack) {
  // A 256-byte slot less its 12-byte header leaves 244 bytes, or 122 two-byte values. The 500
  // values therefore take four full requests and one of 12, starting at 488.
  cnc.path(1).ring(sim::channel::request, 8, 256);
  arrange();
  auto data_write = std::make_unique<kv_tool_group_write>();
  data_write->first = 0;
  data_write->count = 500;
  for (uint16_t i = 0; i < 500; ++i) data_write->values[i] = static_cast<uint16_t>(i % 200);
  ASSERT_EQ(cnc_wrmgrpdata(handle, data_write.get()), 0);
  std::vector<uint16_t> chunks, firsts;
  for (const auto& r : server->log_of(639)) {
    firsts.push_back(r.arguments[0]);
    chunks.push_back(r.arguments[2]);
  }
  EXPECT_EQ(chunks, (std::vector<uint16_t>{122, 122, 122, 122, 12}));
  EXPECT_EQ(firsts, (std::vector<uint16_t>{0, 122, 244, 366, 488}));
  kv_tool_group g[2];
  int16_t count = 2;
  // Reading from 488 checks the last, short chunk. The expected 88 and 89 cannot be the initial
  // contents, which were below 7.
  ASSERT_EQ(cnc_rdmgrpdata(handle, 488, &count, g), 0);
  EXPECT_EQ(g[0].value, 488 % 200);
  EXPECT_EQ(g[1].value, 489 % 200);
}

struct GroupRangeCase {
  int16_t first, count;
  int16_t result;
};
class GroupWriteRanges : public ToolMgmtTest,
                         public ::testing::WithParamInterface<GroupRangeCase> {};

TEST_P(GroupWriteRanges, OutOfRangeIsRefusedBeforeAnyRequest) {
  arrange();
  kv_tool_group_write w{};
  w.first = GetParam().first;
  w.count = GetParam().count;
  EXPECT_EQ(cnc_wrmgrpdata(handle, &w), GetParam().result);
  EXPECT_EQ(server->received(), 0u);
}

// A first number outside 0 to 499 answers 3; a count below 1, or a range ending past 500, answers
// 2. The first number is judged before the range: 500 with count 1 breaks both rules and gives 3.
INSTANTIATE_TEST_SUITE_P(Ranges, GroupWriteRanges,
                         ::testing::Values(GroupRangeCase{400, 101, 2}, GroupRangeCase{0, 0, 2},
                                           GroupRangeCase{0, 501, 2}, GroupRangeCase{-1, 1, 3},
                                           GroupRangeCase{500, 1, 3}));

// A request slot too small for a request's data (here 4 bytes after the header) refuses with 2
// before anything is sent, instead of sending the data cut; requests whose data fit still go.
struct SmallSlotCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture anything and receive the
  // fixture's handle as an argument.
  int16_t (*call)(uint16_t handle);
  int16_t result;
  uint16_t code;  // the request that goes out when the data fit, else 0
};

TEST_F(ToolMgmtTest, DataThatOutgrowTheSlotAreRefused) {
  // Sixteen bytes less the 12-byte header leave 4 for data. Kind 12 of wrtool2 fills them exactly
  // and still goes out, while the 5-byte geometry record is one byte too long.
  cnc.path(1).ring(sim::channel::request, 8, 16);
  // The tool, geometry and magazine entries that the cases address exist beforehand, so a refusal
  // there comes from the slot size and not from a missing record.
  data.tools = {{.number = 1, .record = pattern()}};
  data.geometry = {{1, {1, 2, 3, 4, 5}}};
  data.magazines = {{1, 4, 0}};
  arrange();
  static const SmallSlotCase cases[] = {
      {"regtool (8 bytes)",
       [](uint16_t h) {
         static kv_tool t{};
         int16_t n = 1;
         return cnc_regtool(h, 5, &n, &t);
       },
       2, 0},
      {"rdtool (6 bytes)",
       [](uint16_t h) {
         static kv_tool t{};
         int16_t n = 1;
         return cnc_rdtool(h, 1, &n, &t);
       },
       2, 0},
      {"wrtoolgeom_tlm (5 bytes)",
       [](uint16_t h) {
         static const kv_tool_geometry g{{9, 9, 9, 9, 9}};
         int16_t n = 1;
         return cnc_wrtoolgeom_tlm(h, 1, &n, &g);
       },
       2, 0},
      {"wrtool2 kind 12 (4 bytes)",
       [](uint16_t h) {
         static const kv_tool_item item{12, 0, 77};
         return cnc_wrtool2(h, 1, &item);
       },
       0, 691},
      {"wrmagazine (2 bytes)", [](uint16_t h) { return cnc_wrmagazine(h, 1, 4, 1); }, 0, 683},
  };
  for (const SmallSlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the log also restarts received(), which lets each case expect exactly 0 or 1
    // requests whatever ran before it.
    server->clear_log();
    EXPECT_EQ(c.call(handle), c.result);
    EXPECT_EQ(server->received(), c.code != 0 ? 1u : 0u);
    if (c.code != 0) {
      EXPECT_EQ(server->log_of(c.code).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace kelvo::ncdata::test
