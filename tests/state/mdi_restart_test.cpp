// The MDI pointer and the program restart information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/program_builder.h"
#include "sim/program_state_data.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

// ----- MDI pointer -----

struct MdiCase {
  const char* name;
  uint8_t run_mode;
  uint8_t t153;
  uint8_t t139;
  int16_t result;
  // Compared only when result is 0; a case that expects an error leaves it empty.
  kv_mdi_pointer_o8 expected;
};

class MdiPointer : public StateTest, public ::testing::WithParamInterface<MdiCase> {};

// Program 10: A at line 2 (tables 162, 161), B of class 3 at line 1 (159, 158), B of class 4
// at line 3 (156, 155).
TEST_P(MdiPointer, ReadsThePairsOfTheClass) {
  const MdiCase& c = GetParam();
  sim::ProgramBuilder programs(cnc);
  const std::string text = "O10\nA\nB\nC\n%";
  programs.add(10, text).build();
  auto at_line = [&](size_t line) {
    size_t at = 0;
    for (size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return static_cast<int32_t>(programs.encode(text.substr(0, at)).size());
  };
  sim::RunningProgram run;
  run.number = 10;
  run.run_mode = c.run_mode;
  run.t153 = c.t153;
  run.t139 = c.t139;
  sim::set_running_program(cnc, 1, run);
  // MdiPointerWithoutTheCodeRingTables sets none of these three tables and gets program 0 and
  // block 0.
  cnc.path(1).table(306, {0}).table(307, {0}).table(308, {0});
  cnc.path(1).table(161, longs({at_line(2)}, 4)).table(158, longs({at_line(1)}, 4));
  cnc.path(1).table(155, longs({at_line(3)}, 4));
  open();
  kv_mdi_pointer_o8 p;
  // The nonzero fill proves that the zeros expected in the cases without a pointer are written by
  // the call.
  std::memset(&p, 0x77, sizeof p);
  ASSERT_EQ(cnc_rdmdipntro8(h, &p), c.result);
  if (c.result != 0) return;
  EXPECT_EQ(bytes_of(p), bytes_of(c.expected));
  kv_mdi_pointer p16;
  std::memset(&p16, 0x77, sizeof p16);
  ASSERT_EQ(cnc_rdmdipntr(h, &p16), 0);
  // This record has an unused part that keeps the caller's bytes, so it is compared field by field
  // and not as a whole like the one above.
  EXPECT_EQ(p16.program_a, c.expected.program_a);
  EXPECT_EQ(p16.block_a, c.expected.block_a);
  EXPECT_EQ(p16.unused_a[0], 0x77);
  EXPECT_EQ(p16.program_b, c.expected.program_b);
  EXPECT_EQ(p16.block_b, c.expected.block_b);
}

// Pair A is the same for classes 3 and 4, while B moves from block 1 to block 3 with the class.
// Class 5 gives zeros with result 0, just as no pointer does. Run mode 1 is refused with 12 even
// though its t153 is that of class 3.
INSTANTIATE_TEST_SUITE_P(Classes, MdiPointer,
                         ::testing::Values(MdiCase{"NoPointer", 0, 0x00, 0, 0, {0, 0, 0, 0}},
                                           MdiCase{"ClassThree", 0, 0x08, 0, 0, {10, 2, 10, 1}},
                                           MdiCase{"ClassFour", 0, 0x0a, 0, 0, {10, 2, 10, 3}},
                                           MdiCase{"ClassFive", 0, 0x0c, 0x80, 0, {0, 0, 0, 0}},
                                           MdiCase{"MemoryOperation", 1, 0x08, 0, 12, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, MdiPointerWithoutTheCodeRingTables) {
  sim::RunningProgram run;
  run.number = 10;
  run.run_mode = 0;
  sim::set_running_program(cnc, 1, run);
  cnc.path(1).table(163, {1});
  open();
  kv_mdi_pointer_o8 p;
  std::memset(&p, 0x77, sizeof p);
  // The call still succeeds, and the zeros below replace the 0x77 fill.
  ASSERT_EQ(cnc_rdmdipntro8(h, &p), 0);
  EXPECT_EQ(p.program_a, 0);
  EXPECT_EQ(p.block_b, 0);
}

TEST_F(StateTest, MdiPointerWrite) {
  cnc.path(1).table(161, {0, 0, 0, 0});
  open();
  ASSERT_EQ(cnc_wrmdipntr(h, 0x1234), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(620);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, 2);
  // The two data bytes come on top of the 12 a request takes without data.
  EXPECT_EQ(log[0].slot_length, 14);
  EXPECT_EQ(log[0].data_word(0), 0x1234);
  // The value is sent as one word but read back as a long, so the upper half must be 0.
  EXPECT_EQ(cnc_long(161, 0), 0x1234u);
}

// ----- restart information -----

struct RestartCase {
  const char* name;
  bool lathe;
  std::vector<uint8_t> letters;  // table 132
  bool second_positions;
  // Expected lengths of the four arrays as the record reports them, after each is cut to what the
  // record holds.
  std::vector<int16_t> counts;
};

class RestartInfo : public StateTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartInfo, FillsTheCountsAndArrays) {
  const RestartCase& c = GetParam();
  // Replaces the image, so it has to come before the restart data and tables are laid.
  if (c.lathe) cnc = CncImage::lathe();
  std::vector<int32_t> first(50);
  for (int i = 0; i < 50; ++i) first[i] = 100 + i;
  sim::set_restart_info(cnc, 1,
                        {.first = first,
                         .second = {1, 2, 3},
                         .third = {4},
                         .fourth = {5},
                         .value = 99,
                         .positions = {1000, 2000, 3000},
                         .second_positions = c.second_positions});
  cnc.path(1).table(132, c.letters);
  // These values are subtracted from the positions to give the second set: 1000 - 100 = 900, 2000
  // - 200 = 1800 and 3000 - 300 = 2700.
  cnc.path(1).table(16, longs({100, 200, 300}));
  open();
  kv_restart_info r;
  std::memset(&r, 0x55, sizeof r);
  ASSERT_EQ(cnc_rdprstrinfo(h, &r), 0);
  EXPECT_EQ(r.unused_a[0], 0x55);
  EXPECT_EQ(r.one, 1);
  EXPECT_EQ(std::vector<int16_t>(r.counts, r.counts + 4), c.counts);
  EXPECT_EQ(r.value, 99);
  EXPECT_EQ(r.first[34], 134);  // 50 cut to the 35 the record holds
  EXPECT_EQ(r.second[1], 2);
  // When the fourth count is 0 the array is not cleared and keeps the caller's fill.
  EXPECT_EQ(r.fourth[0], c.counts[3] == 1 ? 5 : 0x55555555);
  const uint16_t slots = 8;
  EXPECT_EQ(r.axes[0], 1000);
  // Holds for the lathe too, although it controls two axes, so the first set is not cut to the
  // controlled axes.
  EXPECT_EQ(r.axes[2], 3000);
  const uint16_t controlled = c.lathe ? 2 : 3;
  EXPECT_EQ(r.axes[slots], c.second_positions ? 900 : 0);
  // The second set starts at index 8, so its last controlled axis is index 10 on the mill (2700)
  // and index 9 on the lathe (1800). Without second positions these places are written as 0.
  EXPECT_EQ(r.axes[slots + controlled - 1], c.second_positions ? (c.lathe ? 1800 : 2700) : 0);

  kv_restart_info_m m;
  std::memset(&m, 0x55, sizeof m);
  ASSERT_EQ(cnc_rdprstrinfom(h, &m), 0);
  EXPECT_EQ(m.unused_a[0], 0x55);
  // The ten bytes are the leading word and the four 16-bit counts.
  EXPECT_EQ(std::memcmp(&m.one, &r.one, 10), 0);
  EXPECT_EQ(m.unused_b[0], 0x55);
  EXPECT_EQ(std::memcmp(&m.value, &r.value, 172 - 16), 0);  // up to the fourth array
  EXPECT_EQ(m.positions[1], 2000);
  EXPECT_EQ(m.second_positions[0], r.axes[slots]);
  // Here the second positions have an array of their own, and the places after the eighth position
  // stay as the caller had them.
  EXPECT_EQ(m.positions[8], 0x55555555);
}

// The fourth array is given for the mill with axes X, Y and Z. A B axis among the letters, or a
// lathe, brings its count to 0. The second array is supplied with three values and reported as 2.
INSTANTIATE_TEST_SUITE_P(
    Machines, RestartInfo,
    ::testing::Values(RestartCase{"Mill", false, {'X', 'Y', 'Z'}, true, {35, 2, 1, 1}},
                      RestartCase{"MillWithBAxis", false, {'X', 'B', 'Z'}, false, {35, 2, 1, 0}},
                      RestartCase{"Lathe", true, {'X', 'Z'}, true, {35, 2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, RestartInfoNeedsItsTables) {
  cnc.path(1).absent(105);
  open();
  kv_restart_info r{};
  EXPECT_EQ(cnc_rdprstrinfo(h, &r), 6);
}

}  // namespace
}  // namespace kelvo::state::test
