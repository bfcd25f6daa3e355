// B-axis tool offsets of lathes: tables 253 and 254 by memory type, request 641, the
// information record, and the checks of machine type, tables, numbers and types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ncdata/offset_fixture.h"

namespace kelvo::ncdata::test {
namespace {

class BOffsetTest : public OffsetTest {
 protected:
  void SetUp() override {
    OffsetTest::SetUp();
    cnc = sim::CncImage::lathe();
  }
};

TEST_F(BOffsetTest, RangeIsClippedToNineAndScaled) {
  offsets().b_offsets(0).b_offset(0, 8, 125).b_offset(0, 9, -125).scaling(50);
  open_offsets();
  kv_b_offsets r{};
  ASSERT_EQ(cnc_rdbtofsr(handle, 8, 0, 12, sizeof r, &r), 0);
  EXPECT_EQ(r.first, 8);
  EXPECT_EQ(r.last, 9);
  EXPECT_EQ(r.values[0], 3);
  EXPECT_EQ(r.values[1], -3);
  EXPECT_EQ(cnc_rdbtofsr(handle, 10, 0, 12, sizeof r, &r), 3);
  EXPECT_EQ(r.first, -1);
}

TEST_F(BOffsetTest, BothTypesReadAndWriteInPairs) {
  offsets().b_offsets(1, 0x5a).b_offset(0, 1, -124).b_offset(1, 1, 500).scaling(50);
  open_offsets();
  kv_b_offsets r{};
  ASSERT_EQ(cnc_rdbtofsr(handle, 1, -2, 2, 8 + 16, &r), 0);
  EXPECT_EQ(std::vector<int32_t>(r.values, r.values + 4), (std::vector<int32_t>{-2, 10, 0, 0}));

  kv_b_offsets w{};
  w.first = 2;
  w.type = -2;
  w.last = 3;
  w.values[0] = 20, w.values[1] = 21, w.values[2] = 30, w.values[3] = 31;
  ASSERT_EQ(cnc_wrbtofsr(handle, 8 + 16, &w), 0);
  const auto log = server->log_of(641);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{2, 0xfffe, 3}));
  EXPECT_EQ(log[0].slot_length, 12 + 16);  // no address after the values
  board_->node(0).poke8(0, cnc.path(1).table_address(76), 0);
  ASSERT_EQ(cnc_rdbtofsr(handle, 2, 0, 3, 8 + 8, &r), 0);  // type 0: table 254
  EXPECT_EQ(r.values[0], 20);
  EXPECT_EQ(r.values[1], 30);
  ASSERT_EQ(cnc_rdbtofsr(handle, 2, 1, 3, 8 + 8, &r), 0);  // type 1: table 253
  EXPECT_EQ(r.values[0], 21);
  EXPECT_EQ(r.values[1], 31);

  kv_b_offset_info info{};
  ASSERT_EQ(cnc_rdbtofsinfo(handle, &info), 0);
  EXPECT_EQ(info.memory_type, 1);
  EXPECT_EQ(info.count, 9);
  EXPECT_EQ(info.flags, 0x5a);
}

struct CheckCase {
  const char* name;
  bool mill;
  uint16_t memory_type;
  bool tables;
  int16_t type;
  int16_t length;
  int16_t code;
};

class BOffsetChecks : public BOffsetTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BOffsetChecks, AnswerBeforeReadingOrSending) {
  const CheckCase& c = GetParam();
  if (c.mill) cnc = sim::CncImage::mill();
  if (c.tables) {
    offsets().b_offsets(c.memory_type);
  } else {
    cnc.path(1).config_word(0x02, c.memory_type);
  }
  open_offsets();
  kv_b_offsets r{};
  EXPECT_EQ(cnc_rdbtofsr(handle, 1, c.type, 2, c.length, &r), c.code);
  r.first = 1;
  r.type = c.type;
  r.last = 2;
  EXPECT_EQ(cnc_wrbtofsr(handle, c.length, &r), c.code);
  EXPECT_EQ(server->received(), c.code == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Checks, BOffsetChecks,
                         ::testing::Values(CheckCase{"Good", false, 0, true, 0, 16, 0},
                                           CheckCase{"MillAnswers1", true, 0, true, 0, 16, 1},
                                           CheckCase{"NoTable253", false, 0, false, 0, 16, 6},
                                           CheckCase{"MemoryType0Type1", false, 0, true, 1, 16, 4},
                                           CheckCase{"MemoryType1TypeMinus1", false, 1, true, -1,
                                                     16, 4},
                                           CheckCase{"UnknownMemoryType", false, 2, true, 0, 16, 6},
                                           CheckCase{"ShortData", false, 1, true, -2, 8 + 15, 2},
                                           CheckCase{"ShortRecord", false, 0, true, 0, 7, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BOffsetTest, MissingTable254OfMemoryType1Answers6) {
  offsets().b_offsets(1);
  cnc.path(1).absent(254);
  open_offsets();
  kv_b_offsets r{};
  EXPECT_EQ(cnc_rdbtofsr(handle, 1, 0, 1, 12, &r), 6);
  EXPECT_EQ(cnc_rdbtofsr(handle, 1, 1, 1, 12, &r), 0);  // table 253 only
}

}  // namespace
}  // namespace kelvo::ncdata::test
