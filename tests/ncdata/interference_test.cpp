// Interference check data: the machine types and their values per set, set ranges clipped to
// the sets there are, the metric/inch conversion of "MM" both ways, chunked writes, and the
// tool management's interference words.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/rings.h"
#include "kelvo32.h"
#include "sim/interference_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

std::vector<uint8_t> longs(const std::vector<int32_t>& values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return out;
}

class InterferenceTest : public NcdataTest {
 protected:
  // `sets` sets of 6 ("MM") or 8 ("TT") values: value k of set n is 10 x n + k, unless given.
  void arrange(const char* type, uint16_t sets, std::vector<int32_t> values = {}, uint8_t p0 = 0,
               uint8_t p1001 = 0) {
    cnc.path(1).info().machine_type =
        static_cast<uint16_t>(static_cast<uint8_t>(type[0]) | static_cast<uint8_t>(type[1]) << 8);
    const int v = type[0] == 'M' ? 6 : 8;
    if (values.empty())
      for (int n = 1; n <= sets; ++n)
        for (int k = 0; k < v; ++k) values.push_back(10 * n + k);
    cnc.path(1).table(257, longs(values)).table(258, {static_cast<uint8_t>(sets), 0, 0, 0});
    params[1] = {option_on,
                 {.number = 0, .type = 1, .values = {p0}},
                 {.number = 1001, .type = 1, .values = {p1001}},
                 {.number = 9995, .type = 1, .values = {0x80}},
                 {.number = 9915, .type = 1, .values = {0x20}}};
    open();
    sim::install_interference_handlers(*server, board_->node(0), {0x1234, 7});
  }
};

struct ReadCase {
  const char* type;
  int16_t first, kind, last, length;
  int16_t result, last_out;
  std::vector<int32_t> values;
};
class InterferenceReads : public InterferenceTest,
                          public ::testing::WithParamInterface<ReadCase> {};

TEST_P(InterferenceReads, SetsAreReadAndChecked) {
  const ReadCase& c = GetParam();
  arrange(c.type, 3);
  std::vector<int32_t> buffer(64, -99);
  auto* r = reinterpret_cast<kv_interference*>(buffer.data());
  EXPECT_EQ(cnc_rdintchk(handle, c.first, c.kind, c.last, c.length, r), c.result);
  if (c.result != 0) return;
  EXPECT_EQ(r->first, c.first);
  EXPECT_EQ(r->type, c.kind);
  EXPECT_EQ(r->last, c.last_out);
  EXPECT_EQ(std::vector<int32_t>(r->values, r->values + c.values.size()), c.values);
  EXPECT_EQ(r->values[c.values.size()], -99);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, InterferenceReads,
    ::testing::Values(
        ReadCase{"MM", 2, -1, 2, 32, 0, 2, {20, 21, 22, 23, 24, 25}},
        ReadCase{"MM", 2, 5, 9, 100, 0, 3, {25, 35}},  // last clipped to the sets
        ReadCase{"TT", 1, 7, 3, 20, 0, 3, {17, 27, 37}}, ReadCase{"MM", 1, 6, 1, 100, 4, 0, {}},
        ReadCase{"TT", 1, 8, 1, 100, 4, 0, {}}, ReadCase{"MM", 1, -2, 1, 100, 4, 0, {}},
        ReadCase{"MM", 0, -1, 1, 100, 3, 0, {}}, ReadCase{"MM", 2, -1, 1, 100, 3, 0, {}},
        ReadCase{"MM", 4, -1, 5, 100, 3, 0, {}}, ReadCase{"MM", 1, -1, 2, 55, 2, 0, {}},
        ReadCase{"MM", 1, 0, 1, 11, 2, 0, {}}, ReadCase{" M", 1, 0, 1, 100, 1, 0, {}}));

struct UnitCase {
  const char* type;
  uint8_t p0, p1001;
  int32_t stored, read, written, sent;
};
class InterferenceUnits : public InterferenceTest,
                          public ::testing::WithParamInterface<UnitCase> {};

TEST_P(InterferenceUnits, ValuesAreConvertedBothWays) {
  const UnitCase& c = GetParam();
  arrange(c.type, 1, std::vector<int32_t>(c.type[0] == 'M' ? 6 : 8, c.stored), c.p0, c.p1001);
  kv_interference r{};
  ASSERT_EQ(cnc_rdintchk(handle, 1, 0, 1, 12, &r), 0);
  EXPECT_EQ(r.values[0], c.read);
  kv_interference w{1, 0, 1, 0, {c.written}};
  ASSERT_EQ(cnc_wrintchk(handle, 12, &w), 0);
  const auto sent = server->log_of(642);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(sent[0].data_long(0)), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Units, InterferenceUnits,
    ::testing::Values(UnitCase{"MM", 4, 0, 254, 100, 100, 254},
                      UnitCase{"MM", 4, 0, 127, 50, -100, -254},
                      UnitCase{"MM", 4, 0, -127, -50, 0, 0}, UnitCase{"MM", 4, 0, 0, 0, 1, 3},
                      UnitCase{"MM", 0, 1, 100, 254, 254, 100},
                      UnitCase{"MM", 4, 1, 254, 254, 254, 254},
                      UnitCase{"TT", 4, 0, 254, 254, 100, 100},
                      // the products would overflow 32 bits
                      UnitCase{"MM", 4, 0, 30000000, 11811024, 10000000, 25400000},
                      UnitCase{"MM", 0, 1, 10000000, 25400000, 30000000, 11811024}));

struct WriteCheckCase {
  int16_t first, kind, last, length;
  int16_t result, last_left;  // the record's last set after the call
};
class InterferenceWriteChecks : public InterferenceTest,
                                public ::testing::WithParamInterface<WriteCheckCase> {};

// The last set is clipped before the type and the length are checked, and stays clipped in the
// record when they fail.
TEST_P(InterferenceWriteChecks, ClippedLastStaysWhenALaterCheckFails) {
  const WriteCheckCase& c = GetParam();
  arrange("MM", 3);
  std::vector<int32_t> buffer(64, 0);
  auto* w = reinterpret_cast<kv_interference*>(buffer.data());
  w->first = c.first;
  w->type = c.kind;
  w->last = c.last;
  EXPECT_EQ(cnc_wrintchk(handle, c.length, w), c.result);
  EXPECT_EQ(w->last, c.last_left);
  EXPECT_EQ(server->log_of(642).size(), c.result == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Checks, InterferenceWriteChecks,
                         ::testing::Values(WriteCheckCase{1, 6, 9, 100, 4, 3},
                                           WriteCheckCase{1, -1, 9, 40, 2, 3},
                                           WriteCheckCase{0, -1, 9, 100, 3, 9},
                                           WriteCheckCase{4, -1, 9, 100, 3, 9},
                                           WriteCheckCase{2, 0, 9, 16, 0, 3},
                                           // a length short of the head: 2, the head unread
                                           WriteCheckCase{1, 0, 9, 5, 2, 9},
                                           WriteCheckCase{4, -1, 9, 4, 2, 9},
                                           WriteCheckCase{1, 0, 9, 0, 2, 9},
                                           WriteCheckCase{1, 0, 9, -1, 2, 9}));

TEST_F(InterferenceTest, WritesAreChunkedAndTheClippedLastIsLeftInTheRecord) {
  cnc.path(1).ring(sim::channel::request, 8, 12 + 4 * 6 * 2 + 4);  // two sets per request
  arrange("MM", 5);
  std::vector<int32_t> buffer(2 + 6 * 5, 0);
  auto* w = reinterpret_cast<kv_interference*>(buffer.data());
  w->first = 1;
  w->type = -1;
  w->last = 9;
  int32_t* written = w->values;  // thirty values, past the record's 8
  for (int i = 0; i < 30; ++i) written[i] = 1000 + i;
  ASSERT_EQ(cnc_wrintchk(handle, static_cast<int16_t>(8 + 30 * 4), w), 0);
  EXPECT_EQ(w->last, 5);
  const auto sent = server->log_of(642);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].arguments, (std::array<uint16_t, 3>{1, 0xffff, 2}));
  EXPECT_EQ(sent[2].arguments, (std::array<uint16_t, 3>{5, 0xffff, 5}));
  EXPECT_EQ(sent[2].data.size(), 24u);
  std::vector<int32_t> back(2 + 30, 0);
  auto* r = reinterpret_cast<kv_interference*>(back.data());
  ASSERT_EQ(cnc_rdintchk(handle, 1, -1, 5, static_cast<int16_t>(8 + 30 * 4), r), 0);
  const int32_t* values = r->values;  // the values run on past the record's 8
  EXPECT_EQ(values[29], 1029);
  EXPECT_EQ(values[0], 1000);
}

TEST_F(InterferenceTest, SetCountAndToolManagementWords) {
  arrange("TT", 4);
  uint16_t sets = 0;
  ASSERT_EQ(cnc_rdintinfo(handle, &sets), 0);
  EXPECT_EQ(sets, 4);
  kv_interference_answer a{};
  ASSERT_EQ(cnc_rdinterference(handle, &a), 0);
  EXPECT_EQ(a.words[0], 0x1234);
  EXPECT_EQ(a.words[1], 7);
  server->answer(765, sim::Answer::fail(3));
  kv_interference_answer b{9, 9};
  EXPECT_EQ(cnc_rdinterference(handle, &b), 3);
  EXPECT_EQ(b.words[0], 9);
}

TEST_F(InterferenceTest, InterferenceWordsNeedTheirParameterBit) {
  cnc.path(1).info().machine_type = sim::two_chars("MM");
  params[1] = {option_on, {.number = 9995, .type = 1, .values = {0x80}}};
  open();
  kv_interference_answer a{};
  EXPECT_EQ(cnc_rdinterference(handle, &a), 6);
  EXPECT_EQ(server->received(), 0u);
}

}  // namespace
}  // namespace kelvo::ncdata::test
