// Operation history: entry words with prefixes and wrap, the index of the stop, range reads,
// damaged rings and the stop state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelvo32.h"
#include "tests/state/history_fixture.h"

namespace kelvo::state::test {
namespace {

class OperationHistoryTest : public HistoryTest {
 protected:
  std::vector<kv_ophis> read(uint16_t first, uint16_t last, int16_t expect = 0) {
    std::vector<uint8_t> buffer(6 + 8 * 40, 0);
    EXPECT_EQ(
        cnc_rdophistry(handle, first, last, static_cast<uint16_t>(buffer.size()), buffer.data()),
        expect);
    header_last = word_at(buffer.data(), 4);
    std::vector<kv_ophis> out;
    if (expect != 0) return out;
    for (uint32_t n = first; n <= header_last; ++n) {
      kv_ophis r{};
      std::memcpy(&r, buffer.data() + 6 + 8 * (n - first), sizeof r);
      out.push_back(r);
    }
    return out;
  }
  uint16_t header_last = 0;
};

TEST_F(OperationHistoryTest, DecodesKeySignalAndTimeEntries) {
  history.operations = {0x0041, 0x4102, 0x1234, 0xc001, 0xe240, 0x0001};
  open_history();
  ASSERT_EQ(cnc_stopophis(handle), 0);
  uint16_t count = 0;
  ASSERT_EQ(cnc_rdophisno(handle, &count), 0);
  EXPECT_EQ(count, 3);
  const std::vector<kv_ophis> r = read(1, 3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].kind, 0);
  EXPECT_EQ(r[0].data[0], 0x41);
  EXPECT_EQ(r[0].data[1], 0);
  EXPECT_EQ(r[1].kind, 1);
  EXPECT_EQ(r[1].data[0], 2);
  EXPECT_EQ(r[1].data[1], 0x12);
  EXPECT_EQ(r[1].data[2], 0x34);
  EXPECT_EQ(r[1].value, 2);
  EXPECT_EQ(r[2].kind, 4);
  EXPECT_EQ(r[2].data[0], 12);
  EXPECT_EQ(r[2].data[1], 34);
  EXPECT_EQ(r[2].data[2], 56);
}

struct WordsCase {
  const char* name;
  std::vector<uint16_t> words;
  uint16_t kind;
  uint16_t value;  // of the signal kinds
};

class OperationHistoryWords : public OperationHistoryTest,
                              public ::testing::WithParamInterface<WordsCase> {};

TEST_P(OperationHistoryWords, PrefixesAndWrap) {
  const WordsCase& c = GetParam();
  history.ring_size = 64;
  history.ring_start = 58;  // the words wrap at the ring's end
  history.operations = c.words;
  history.operations.push_back(0x0042);  // a key behind, found after the entry
  open_history();
  ASSERT_EQ(cnc_stopophis(handle), 0);
  const std::vector<kv_ophis> r = read(1, 2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].kind, c.kind);
  if (c.kind == 1 || c.kind == 6 || c.kind == 11) {
    EXPECT_EQ(r[0].value, c.value);
  }
  EXPECT_EQ(r[1].kind, 0);
  EXPECT_EQ(r[1].data[0], 0x42);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperationHistoryWords,
    ::testing::Values(WordsCase{"Signal", {0x4102, 0x0100}, 1, 2},
                      WordsCase{"Variant2Signal", {0xc003, 0x4102, 0x0100}, 6, 1002},
                      WordsCase{"Variant3Signal", {0xc005, 0x4305, 0x0100}, 11, 2005},
                      WordsCase{"FlagOnT1", {0xe000, 0x4005, 0x0100}, 1, 205},
                      WordsCase{"FlagOnT2", {0xe000, 0x4105, 0x0100}, 1, 261},
                      WordsCase{"Bit7OnT3", {0x4285, 0x0100}, 1, 1005},
                      WordsCase{"Variant2Key", {0xc003, 0x0030}, 5, 0},
                      WordsCase{"Date", {0xc000, 0x2d9d, 0x0135}, 3, 0},
                      WordsCase{"LongEntry",
                                {0xc002, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                8,
                                0}),
    [](const auto& info) { return info.param.name; });

TEST_F(OperationHistoryTest, DateIsDecimal) {
  history.operations = sim::op_date(2026, 12, 29);
  open_history();
  ASSERT_EQ(cnc_stopophis(handle), 0);
  const std::vector<kv_ophis> r = read(1, 1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].kind, 3);
  EXPECT_EQ(r[0].data[0], 26);
  EXPECT_EQ(r[0].data[1], 12);
  EXPECT_EQ(r[0].data[2], 29);
}

class OperationHistoryIndex : public OperationHistoryTest {
 protected:
  // 100 keys, codes 1 to 100, in a ring of 250 bytes: index step (250 + 63) / 64 = 4.
  void hundred_keys() {
    history.ring_size = 250;
    for (uint16_t i = 1; i <= 100; ++i) history.operations.push_back(i);
    open_history();
    ASSERT_EQ(cnc_stopophis(handle), 0);
  }
};

TEST_F(OperationHistoryIndex, ReachesAnyEntryThroughTheIndex) {
  hundred_keys();
  for (uint16_t first : {1, 4, 5, 9, 10, 11, 99, 100}) {
    const std::vector<kv_ophis> r = read(first, first);
    ASSERT_EQ(r.size(), 1u) << first;
    EXPECT_EQ(r[0].data[0], first);
  }
}

TEST_F(OperationHistoryIndex, ClipsTheLastAtTheCount) {
  hundred_keys();
  const std::vector<kv_ophis> r = read(95, 120);
  EXPECT_EQ(header_last, 100);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[5].data[0], 100);
}

TEST_F(OperationHistoryIndex, RangeAndRoomChecks) {
  hundred_keys();
  read(0, 1, 3);
  read(101, 101, 3);
  read(5, 4, 3);
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(cnc_rdophistry(handle, 1, 1, 5, buffer.data()), 2);
  EXPECT_EQ(cnc_rdophistry(handle, 1, 8, 6 + 7 * 8, buffer.data()), 2);
  EXPECT_EQ(cnc_rdophistry(handle, 1, 7, 6 + 7 * 8, buffer.data()), 0);
}

TEST_F(OperationHistoryTest, StopTwiceAnswersMinus1AndSendsNothing) {
  history.operations = sim::op_key(0x41);
  open_history();
  ASSERT_EQ(cnc_stopophis(handle), 0);
  EXPECT_TRUE(histories->operation_stopped(1));
  EXPECT_EQ(cnc_stopophis(handle), -1);
  EXPECT_EQ(request_codes(), std::vector<uint16_t>{607});
  ASSERT_EQ(cnc_startophis(handle), 0);
  EXPECT_FALSE(histories->operation_stopped(1));
  EXPECT_EQ(cnc_startophis(handle), 1);
  uint16_t count = 0;
  EXPECT_EQ(cnc_rdophisno(handle, &count), 1);
}

TEST_F(OperationHistoryTest, FailedIndexStartsTheRecordingAgain) {
  history.operations = sim::op_key(0x41);
  cnc.path(1).config_word(0xd4, 0);  // laid again below: the size is set after the build
  open_history();
  cnc.path(1).config_word(0xd4, 0);
  install(cnc);
  EXPECT_EQ(cnc_stopophis(handle), 6);
  EXPECT_EQ(request_codes(), (std::vector<uint16_t>{607, 608}));
  EXPECT_FALSE(histories->operation_stopped(1));
  uint16_t count = 0;
  EXPECT_EQ(cnc_rdalmhisno(handle, &count), 1) << "the alarm history stays closed";
}

struct DamageCase {
  const char* name;
  int16_t ring_size;  // configuration word 0xd4
  uint16_t end;       // table 127
  int16_t stop;
};

class OperationHistoryDamage : public OperationHistoryTest,
                               public ::testing::WithParamInterface<DamageCase> {};

TEST_P(OperationHistoryDamage, ADamagedRingNeverRunsOn) {
  const DamageCase& c = GetParam();
  open_history();
  cnc.path(1).config_word(0xd4, static_cast<uint16_t>(c.ring_size));
  cnc.path(1).table_word(127, 0, c.end);
  install(cnc);
  ASSERT_EQ(cnc_stopophis(handle), c.stop);
  if (c.stop != 0) return;
  uint16_t count = 0;
  ASSERT_EQ(cnc_rdophisno(handle, &count), 0);
  EXPECT_LE(count, c.ring_size / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationHistoryDamage,
                         ::testing::Values(DamageCase{"SizeZero", 0, 0, 6},
                                           DamageCase{"SizeNegative", -2, 0, 6},
                                           DamageCase{"EndBeyondTheRing", 512, 600, 6},
                                           DamageCase{"EndNeverMet", 512, 3, 0},
                                           DamageCase{"LargeRingEndNeverMet", 32000, 3, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OperationHistoryTest, CurrentLayout) {
  history.current_layout = true;
  history.ring_size = 1;  // KB
  history.operations = sim::operation_words({sim::op_key(0x41), sim::op_time(9, 5, 7)});
  open_history();
  ASSERT_EQ(cnc_stopophis(handle), 0);
  const std::vector<kv_ophis> r = read(1, 2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].kind, 4);
  EXPECT_EQ(r[1].data[0], 9);
  EXPECT_EQ(r[1].data[1], 5);
  EXPECT_EQ(r[1].data[2], 7);
}

TEST_F(OperationHistoryTest, ClearKinds) {
  history.operations = sim::op_key(0x41);
  open_history();
  EXPECT_EQ(cnc_clearophis(handle, 2), 4);
  EXPECT_EQ(cnc_clearophis(handle, -1), 4);
  ASSERT_EQ(cnc_clearophis(handle, 1), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(609);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, 0, 1}));
  EXPECT_EQ(log[0].slot_length, 12);
  ASSERT_EQ(cnc_stopophis(handle), 0);
  uint16_t count = 9;
  ASSERT_EQ(cnc_rdophisno(handle, &count), 0);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace kelvo::state::test
