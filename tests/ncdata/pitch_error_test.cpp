// Pitch error data: nibbles of table 29 both ways, the banks of a CNC with more than 1024
// points, request 81 and the checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ncdata/offset_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// Checks the reading of pitch error values from the nibbles of table 29 and their writing through
// request 81, which carries a whole byte for each value. A test sets up the table, and the request
// ring if needed, before open_offsets(), then compares the record, the result code and the logged
// requests. Record lengths are 6 bytes of header plus one byte a value. values_of copies just the
// first n values, so the rest of the record does not enter the comparison.
std::vector<int8_t> values_of(const kv_pitch_error& p, int n) { return {p.values, p.values + n}; }

TEST_F(OffsetTest, NibblesReadLowForEvenAndHighForOdd) {
  offsets().pitch(100);
  // Point n lies in byte n / 2. Byte 1 is 0xf7: point 2 is the low nibble, 7, and point 3 the high
  // one, 0xf, which is -1 as a signed nibble.
  cnc.path(1).table_bytes(29, 1, {0xf7, 0x21, 0x8f});
  open_offsets();
  kv_pitch_error p{};
  ASSERT_EQ(cnc_rdpitchr(handle, 2, 5, 6 + 4, &p), 0);
  EXPECT_EQ(p.first, 2);
  EXPECT_EQ(p.last, 5);
  EXPECT_EQ(values_of(p, 4), (std::vector<int8_t>{7, -1, 1, 2}));
  // Starts on a high nibble and ends on a low one, so only half of the first and last byte is
  // used.
  ASSERT_EQ(cnc_rdpitchr(handle, 3, 6, 6 + 4, &p), 0);  // bytes 1, 2 and 3
  EXPECT_EQ(values_of(p, 4), (std::vector<int8_t>{-1, 1, 2, -1}));
}

TEST_F(OffsetTest, WriteIsPackedByTheCncAndReadsBack) {
  // Point 6 lies just past the range to be written and must still be -2 afterwards.
  offsets().pitch(100).pitch_value(3, 5).pitch_value(6, -2);
  open_offsets();
  kv_pitch_error w{};
  w.first = 3;
  w.last = 5;
  // -8 and 7 are the limits of a signed nibble.
  w.values[0] = -8, w.values[1] = 7, w.values[2] = -1;
  ASSERT_EQ(cnc_wrpitchr(handle, 6 + 3, &w), 0);
  const auto log = server->log_of(81);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{3, 0, 5}));
  EXPECT_EQ(log[0].data, (std::vector<uint8_t>{0xf8, 0x07, 0xff}));
  // The address is that of the byte holding the first point: 3 / 2 = 1.
  EXPECT_EQ(trailing_address(log[0]), cnc.path(1).table_address(29) + 1);
  kv_pitch_error p{};
  ASSERT_EQ(cnc_rdpitchr(handle, 2, 7, 6 + 6, &p), 0);
  EXPECT_EQ(values_of(p, 6), (std::vector<int8_t>{0, -8, 7, -1, -2, 0}));
}

struct BankCase {
  const char* name;
  uint16_t points;
  int16_t first, last, length;
  int16_t code;
  // The record's last number after the call: the clipped end, or -1 where the call marks the
  // record as unfilled.
  int16_t last_out;
};

class PitchBanks : public OffsetTest, public ::testing::WithParamInterface<BankCase> {};

TEST_P(PitchBanks, RangesStayInTheirBank) {
  const BankCase& c = GetParam();
  offsets().pitch(c.points);
  open_offsets();
  kv_pitch_error p{};
  EXPECT_EQ(cnc_rdpitchr(handle, c.first, c.last, c.length, &p), c.code);
  EXPECT_EQ(p.last, c.last_out);
}

// With 2000 points the banks are 0 to 999 and 3000 to 3999; a range is cut at the end of the bank
// it starts in, and a start between them answers 3. Ten values need 16 bytes, so 15 answer 2 with
// -1, while a bare 6-byte record answers 2 with last at 0.
INSTANTIATE_TEST_SUITE_P(
    Banks, PitchBanks,
    ::testing::Values(BankCase{"FirstBankClipped", 2000, 990, 1010, 6 + 100, 0, 999},
                      BankCase{"SecondBank", 2000, 3990, 4010, 6 + 100, 0, 3999},
                      BankCase{"BetweenTheBanks", 2000, 1500, 1510, 6 + 100, 3, -1},
                      BankCase{"OneBank", 1000, 990, 1010, 6 + 100, 0, 999},
                      BankCase{"OneBankHasNo3000", 1000, 3000, 3001, 6 + 100, 3, -1},
                      BankCase{"DataShorterThanTheRange", 100, 0, 9, 6 + 9, 2, -1},
                      BankCase{"RecordOf6Bytes", 100, 0, 0, 6, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffsetTest, PitchInfoGivesThePointsOfABank) {
  offsets().pitch(2000);
  open_offsets();
  uint16_t points = 0;
  ASSERT_EQ(cnc_rdpitchinfo(handle, &points), 0);
  EXPECT_EQ(points, 1000);
}

TEST_F(OffsetTest, PitchChecksBeforeSending) {
  open_offsets();  // no table 29
  uint16_t points = 0;
  EXPECT_EQ(cnc_rdpitchinfo(handle, &points), 6);
  kv_pitch_error p{};
  p.last = 1;
  // Points 0 and 1 need 8 bytes. A length of 6 answers 2 although the table is missing as well, so
  // the length is checked first.
  EXPECT_EQ(cnc_wrpitchr(handle, 6, &p), 2);
  EXPECT_EQ(cnc_wrpitchr(handle, 8, &p), 6);
  EXPECT_EQ(server->received(), 0u);
}

TEST_F(OffsetTest, PitchWriteSplitsAtTheSlotAndRefusesASlotWithoutRoom) {
  cnc.path(1).ring(sim::channel::request, 8, 20);  // 4 numbers a request
  offsets().pitch(100);
  open_offsets();
  kv_pitch_error w{};
  w.first = 1;
  w.last = 6;
  ASSERT_EQ(cnc_wrpitchr(handle, 6 + 6, &w), 0);
  const auto log = server->log_of(81);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{1, 0, 4}));
  EXPECT_EQ(log[1].arguments, (std::array<uint16_t, 3>{5, 0, 6}));
  // The second request starts at point 5, so its address moves on to byte 5 / 2 = 2.
  EXPECT_EQ(trailing_address(log[1]), cnc.path(1).table_address(29) + 2);
}

}  // namespace
}  // namespace kelvo::ncdata::test
