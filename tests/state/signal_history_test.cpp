// Signal history settings (20 or 45 signals, the code mapping both ways) and the key history
// ring (free space, wrap, refused codes, damaged rings).
#include <gtest/gtest.h>

#include <vector>

#include "kelvo32.h"
#include "tests/state/history_fixture.h"

namespace kelvo::state::test {
namespace {

class SignalHistoryTest : public HistoryTest {};

struct CodeCase {
  uint8_t code;
  uint8_t type;
};

TEST_F(SignalHistoryTest, ReadsTypesFromTheCnCsCodes) {
  const std::vector<CodeCase> cases = {{6, 1}, {8, 1},  {12, 1}, {1, 2},  {2, 2},
                                       {9, 2}, {5, 3},  {7, 3},  {11, 3}, {3, 4},
                                       {4, 4}, {10, 4}, {0, 0},  {13, 0}, {0xff, 0}};
  for (size_t i = 0; i < cases.size(); ++i)
    history.signals.push_back({.code = cases[i].code,
                               .bit = static_cast<uint8_t>(i % 8),
                               .address = static_cast<uint16_t>(100 * i)});
  open_history();
  kv_hissgnl s{};
  s.count = 0xeeee;
  ASSERT_EQ(cnc_rdhissgnl(handle, &s), 0);
  EXPECT_EQ(s.count, 0xeeee) << "not written";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.signals[i].number, i + 1);
    EXPECT_EQ(s.signals[i].type, cases[i].type);
    EXPECT_EQ(s.signals[i].bit, i % 8);
    EXPECT_EQ(s.signals[i].address, 100 * i);
  }
  EXPECT_EQ(s.signals[19].number, 20);
  kv_hissgnl2 s2{};
  ASSERT_EQ(cnc_rdhissgnl2(handle, &s2), 0);
  EXPECT_EQ(s2.count, 20);
  kv_hissgnl3 s3{};
  s3.reserved = s3.count = 0xeeee;
  ASSERT_EQ(cnc_rdhissgnl3(handle, &s3), 0);
  EXPECT_EQ(s3.reserved, 0);
  EXPECT_EQ(s3.count, 0);
  EXPECT_EQ(s3.signals[2].type, 1);
  EXPECT_EQ(s3.signals[2].address, 200);
  EXPECT_EQ(s3.signals[59].number, 60);
  EXPECT_EQ(s3.signals[59].address, 0);
}

TEST_F(SignalHistoryTest, FortyFiveSignals) {
  history.wide_signals = true;
  history.signals = {{.code = 9, .bit = 3, .address = 2100}};
  open_history();
  kv_hissgnl s{};
  EXPECT_EQ(cnc_rdhissgnl(handle, &s), 2);
  kv_hissgnl3 s3{};
  EXPECT_EQ(cnc_rdhissgnl3(handle, &s3), 2);
  kv_hissgnl2 s2{};
  ASSERT_EQ(cnc_rdhissgnl2(handle, &s2), 0);
  EXPECT_EQ(s2.count, 45);
  EXPECT_EQ(s2.signals[0].type, 2);
  EXPECT_EQ(s2.signals[44].number, 45);
}

struct WriteCase {
  uint8_t type;
  uint16_t address;
  uint8_t code;
};

TEST_F(SignalHistoryTest, WritesCodesFromTypeAndAddress) {
  const std::vector<WriteCase>
      cases =
          {
              {1, 199, 6},    {1, 200, 12},   {1, 1000, 8}, {1, 2000, 8},  {2, 100, 1},
              {2, 999, 1},    {2, 1500, 2},   {2, 2100, 9}, {3, 0, 5},     {3, 500, 11},
              {3, 1999, 7},   {4, 10, 3},     {4, 1000, 4}, {4, 3000, 10}, {0, 3000, 0},
              {5, 100, 0xff}, {2, 0xffff, 1},  // a negative address is below 200
          };
  open_history();
  kv_hissgnl2 s{};
  s.count = static_cast<uint16_t>(cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    s.signals[i] = {static_cast<uint16_t>(i + 1), cases[i].address, cases[i].type,
                    static_cast<uint8_t>(i % 8)};
  ASSERT_EQ(cnc_wrhissgnl2(handle, &s), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(610);
  ASSERT_EQ(log.size(), 1u);
  const sim::ReceivedRequest& r = log[0];
  EXPECT_EQ(r.path, 0);
  EXPECT_EQ(r.arguments, (std::array<uint16_t, 3>{0, 0, static_cast<uint16_t>(cases.size())}));
  ASSERT_EQ(r.data.size(), 6 * cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.data_word(6 * i), i + 1);
    EXPECT_EQ(r.data_word(6 * i + 2), cases[i].address);
    EXPECT_EQ(r.data[6 * i + 4], cases[i].code);
    EXPECT_EQ(r.data[6 * i + 5], i % 8);
  }
  // The CNC keeps them: the first reads back as written.
  kv_hissgnl back{};
  ASSERT_EQ(cnc_rdhissgnl(handle, &back), 0);
  EXPECT_EQ(back.signals[0].type, 1);
  EXPECT_EQ(back.signals[0].address, 199);
}

TEST_F(SignalHistoryTest, WriteCountsAndTheThirdForm) {
  open_history();
  kv_hissgnl s{};
  for (uint16_t count : {0, 21}) {
    s.count = count;
    EXPECT_EQ(cnc_wrhissgnl(handle, &s), 4) << count;
  }
  kv_hissgnl3 s3{};
  s3.count = 21;
  EXPECT_EQ(cnc_wrhissgnl3(handle, &s3), 4);
  EXPECT_TRUE(server->log().empty());
  s3.count = 1;
  s3.signals[0] = {7, 0xabcd, 1500, 2, 5};
  ASSERT_EQ(cnc_wrhissgnl3(handle, &s3), 0);
  const sim::ReceivedRequest r = server->log_of(610).at(0);
  ASSERT_EQ(r.data.size(), 6u);
  EXPECT_EQ(r.data_word(0), 7);
  EXPECT_EQ(r.data_word(2), 1500);
  EXPECT_EQ(r.data[4], 2);
  EXPECT_EQ(r.data[5], 5);
}

class KeyHistoryTest : public HistoryTest {
 protected:
  uint32_t ring() { return table_address(297) + sim::key_ring_offset; }
  void offsets(uint16_t r, uint16_t w, uint16_t n) {
    memory().poke16(sim::CncImage::table_space, ring(), r);
    memory().poke16(sim::CncImage::table_space, ring() + 2, w);
    memory().poke16(sim::CncImage::table_space, ring() + 4, n);
  }
  uint16_t word(uint32_t offset) {
    return memory().peek16(sim::CncImage::table_space, ring() + offset);
  }
};

struct KeyCase {
  const char* name;
  int16_t key;
  uint16_t r, w, n;
  int16_t result;
  uint16_t w_after;
};

class KeyHistoryCases : public KeyHistoryTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyHistoryCases, FreeSpaceWrapAndCodes) {
  const KeyCase& c = GetParam();
  open_history();
  offsets(c.r, c.w, c.n);
  ASSERT_EQ(cnc_wrkeyhistry(handle, c.key), c.result);
  EXPECT_EQ(word(2), c.w_after);
  EXPECT_EQ(word(0), c.r) << "the read offset is the CNC's";
  if (c.result == 0) {
    EXPECT_EQ(word(6 + c.w), 0x2000 | (c.key & 0xff));
  } else if (c.w + 8u <= sim::key_ring_offset) {
    EXPECT_EQ(word(6 + c.w), 0) << "nothing written";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyHistoryCases,
                         ::testing::Values(KeyCase{"OneByteFree", 0x0a, 10, 8, 64, 10, 8},
                                           KeyCase{"Wraps", 0x0a, 10, 62, 64, 0, 0},
                                           KeyCase{"Plain", 0x41, 0, 0, 64, 0, 2},
                                           KeyCase{"BehindTheReader", 0x10, 20, 4, 64, 0, 6},
                                           KeyCase{"HighByteIgnored", 0x141, 0, 0, 64, 0, 2},
                                           KeyCase{"Refused", 0x3b, 0, 0, 64, 5, 0},
                                           KeyCase{"RefusedHigh", 0x5e, 0, 0, 64, 5, 0},
                                           KeyCase{"LastAccepted", 0xff, 0, 0, 64, 0, 2},
                                           KeyCase{"WriteOffsetBeyond", 0x41, 0, 64, 64, -7, 64},
                                           KeyCase{"EntryBeyondTheEnd", 0x41, 0, 63, 64, -7, 63},
                                           KeyCase{"ReadOffsetBeyond", 0x41, 80, 0, 64, -7, 0},
                                           KeyCase{"SizeZero", 0x41, 0, 0, 0, -7, 0}),
                         [](const auto& info) { return info.param.name; });

struct RefusalCase {
  const char* name;
  int32_t p3112, p3106;
  bool ring;
  int16_t result;
};

class KeyHistoryRefusals : public KeyHistoryTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KeyHistoryRefusals, ParametersAndTables) {
  const RefusalCase& c = GetParam();
  params = {option_on,
            {.number = 3112, .type = 0, .values = {c.p3112}},
            {.number = 3106, .type = 0, .values = {c.p3106}}};
  history.key_ring_size = c.ring ? 64 : 0;
  open_history();
  EXPECT_EQ(cnc_wrkeyhistry(handle, 0x41), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyHistoryRefusals,
                         ::testing::Values(RefusalCase{"Parameter3112Bit5", 0x20, 0, true, 9},
                                           RefusalCase{"Parameter3106Bit7", 0, 0x80, true, 9},
                                           RefusalCase{"NoTable", 0, 0, false, -6},
                                           RefusalCase{"Allowed", 0x1f, 0x7f, true, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(KeyHistoryTest, NoRingAddress) {
  open_history();
  memory().poke32(sim::CncImage::table_space, table_address(297) + 0x1174, 0);
  EXPECT_EQ(cnc_wrkeyhistry(handle, 0x41), -7);
}

}  // namespace
}  // namespace kelvo::state::test
