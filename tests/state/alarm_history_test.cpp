// Alarm history: newest-first numbering, range clipping, the room check, the busy wait, axes,
// dates and texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engines.h"
#include "kelvo32.h"
#include "tests/state/history_fixture.h"

namespace kelvo::state::test {
namespace {

class AlarmHistoryTest : public HistoryTest {
 protected:
  // Ten entries, oldest first, numbered 260 to 269 (numbers without texts).
  void ten_entries() {
    // Record n, counted from the newest, is therefore alarm 270 - n: record 1 is 269 and record 10
    // is 260.
    for (uint16_t i = 0; i < 10; ++i)
      history.alarms.push_back({.date = {2026, 12, 1, 8, 0, static_cast<uint16_t>(i)},
                                .number = static_cast<uint16_t>(260 + i),
                                .axis = 0xff,
                                .kept_text = ""});
  }
  // Leaves the operation history stopped, since the alarm history calls answer 1 while it runs.
  // The entries are laid before this call.
  void open_stopped() {
    open_history();
    ASSERT_EQ(cnc_stopophis(handle), 0);
  }
};

// One range read. The length is the room in bytes: 6 for the head and 48 for each record.
struct RangeCase {
  const char* name;
  uint16_t first, last, length;
  int16_t result;
  std::vector<uint16_t> numbers;  // alarm numbers of the records, in order
  uint16_t header_last;
};

class AlarmHistoryRange : public AlarmHistoryTest,
                          public ::testing::WithParamInterface<RangeCase> {};

TEST_P(AlarmHistoryRange, ReadsNewestFirstAndClipsAtTheOldest) {
  const RangeCase& c = GetParam();
  ten_entries();
  open_stopped();
  // The filler 0xee makes untouched bytes visible, after a refused call and around the records of
  // a good one.
  std::vector<uint8_t> buffer(600, 0xee);
  ASSERT_EQ(cnc_rdalmhistry(handle, c.first, c.last, c.length, buffer.data()), c.result);
  if (c.result != 0) {
    EXPECT_EQ(buffer, std::vector<uint8_t>(600, 0xee)) << "nothing written on failure";
    return;
  }
  EXPECT_EQ(word_at(buffer.data(), 0), c.first);
  EXPECT_EQ(word_at(buffer.data(), 2), 0xeeee) << "reserved word untouched";
  // The head gives the last record delivered, not the one asked for: 8 to 12 of ten entries comes
  // back as 8 to 10.
  EXPECT_EQ(word_at(buffer.data(), 4), c.header_last);
  for (size_t i = 0; i < c.numbers.size(); ++i)
    EXPECT_EQ(word_at(buffer.data(), 6 + 48 * i + 4), c.numbers[i]) << i;
  EXPECT_EQ(buffer[6 + 48 * c.numbers.size()], 0xee) << "no record beyond the list";
}

// Room is judged on the range as asked, before clipping: 8 to 12 needs 6 + 5 * 48 = 246 bytes, so
// 150 is refused with 2 although the three records left would fit. A range that starts at 0,
// starts past the count or ends before it starts gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmHistoryRange,
    ::testing::Values(RangeCase{"Newest", 1, 1, 54, 0, {269}, 1},
                      RangeCase{"ClippedAtOldest", 8, 12, 6 + 5 * 48, 0, {262, 261, 260}, 10},
                      RangeCase{"RoomForTheClippedOnly", 8, 12, 6 + 3 * 48, 2, {}, 0},
                      RangeCase{"FirstZero", 0, 3, 600, 3, {}, 0},
                      RangeCase{"FirstBeyondCount", 11, 12, 600, 3, {}, 0},
                      RangeCase{"LastBelowFirst", 5, 4, 600, 3, {}, 0},
                      RangeCase{"HeadOnly", 1, 1, 6, 2, {}, 0},
                      RangeCase{"RecordShortByOne", 1, 1, 53, 2, {}, 0}),
    [](const auto& info) { return info.param.name; });

// 57 bytes are refused and 58 accepted, so a wide record takes 52 after the head of 6. Its alarm
// number is still at offset 4.
TEST_F(AlarmHistoryTest, WideRecordsNeedTheirOwnRoom) {
  ten_entries();
  open_stopped();
  std::vector<uint8_t> buffer(64);
  EXPECT_EQ(cnc_rdalmhistry3(handle, 1, 1, 57, buffer.data()), 2);
  ASSERT_EQ(cnc_rdalmhistry3(handle, 1, 1, 58, buffer.data()), 0);
  EXPECT_EQ(word_at(buffer.data(), 6 + 4), 269);
}

TEST_F(AlarmHistoryTest, ReadsOnlyWhileTheOperationHistoryIsStopped) {
  ten_entries();
  open_history();
  uint16_t count = 0;
  std::vector<uint8_t> buffer(600);
  EXPECT_EQ(cnc_rdalmhisno(handle, &count), 1);
  EXPECT_EQ(cnc_rdalmhistry(handle, 1, 1, 600, buffer.data()), 1);
  ASSERT_EQ(cnc_stopophis(handle), 0);
  ASSERT_EQ(cnc_rdalmhisno(handle, &count), 0);
  EXPECT_EQ(count, 10);
  ASSERT_EQ(cnc_startophis(handle), 0);
  EXPECT_EQ(cnc_rdalmhisno(handle, &count), 1);
}

// With no entries even record 1 is past the count, hence the same result as FirstBeyondCount.
TEST_F(AlarmHistoryTest, EmptyHistoryAnswers3) {
  open_stopped();
  std::vector<uint8_t> buffer(600);
  EXPECT_EQ(cnc_rdalmhistry(handle, 1, 1, 600, buffer.data()), 3);
}

TEST_F(AlarmHistoryTest, BusyHistoryIsWaitedForWithinTheBound) {
  ten_entries();
  open_stopped();
  const uint32_t busy = table_address(431);
  // Set after opening, in the memory in use, so that opening and stopping do not meet the busy
  // flag.
  memory().poke8(sim::CncImage::table_space, busy, 0x01);
  core::engine_config().response_timeout_ms = 50;
  uint16_t count = 0;
  // Opening may have slept as well, so the wait is measured as a difference.
  const uint64_t slept = clock_.slept_ms();
  EXPECT_EQ(cnc_rdalmhisno(handle, &count), -1);
  EXPECT_GE(clock_.slept_ms() - slept, 50u);
  EXPECT_LE(clock_.slept_ms() - slept, 60u);
  memory().poke8(sim::CncImage::table_space, busy, 0x00);
  EXPECT_EQ(cnc_rdalmhisno(handle, &count), 0);
  EXPECT_EQ(count, 10);
  // The configuration outlives the call that set it, so the 50 ms are taken back. The checks above
  // are EXPECTs, which let a failing run still get here.
  core::reset_engine_config();
}

struct EntryCase {
  const char* name;
  uint16_t number;
  uint8_t axis_byte;
  uint16_t year;
  uint8_t axis, year_byte;
};

class AlarmHistoryEntry : public AlarmHistoryTest,
                          public ::testing::WithParamInterface<EntryCase> {};

TEST_P(AlarmHistoryEntry, AxisAndDate) {
  const EntryCase& c = GetParam();
  history.alarms = {{.date = {c.year, 11, 30, 23, 59, 58},
                     .number = c.number,
                     .axis = c.axis_byte,
                     .kept_text = ""}};
  open_stopped();
  kv_almhis rec[2] = {};
  std::vector<uint8_t> buffer(6 + sizeof rec);
  ASSERT_EQ(cnc_rdalmhistry(handle, 1, 1, static_cast<uint16_t>(buffer.size()), buffer.data()), 0);
  // Offset 6 may not suit the alignment of kv_almhis, so the record is copied out rather than read
  // through a cast pointer.
  std::memcpy(rec, buffer.data() + 6, sizeof rec[0]);
  EXPECT_EQ(rec[0].number, c.number);
  EXPECT_EQ(rec[0].axis, c.axis);
  EXPECT_EQ(rec[0].year, c.year_byte);
  EXPECT_EQ(rec[0].month, 11);
  EXPECT_EQ(rec[0].day, 30);
  EXPECT_EQ(rec[0].hour, 23);
  EXPECT_EQ(rec[0].minute, 59);
  EXPECT_EQ(rec[0].second, 58);
}

// The stored axis counts from 0 and the record from 1, so 2 becomes 3, and 0xff becomes 0. For
// alarm 9005 the byte is passed on as it stands, 0xff included. The year keeps its last two
// digits: 1999 gives 99 and 2000 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmHistoryEntry,
    ::testing::Values(EntryCase{"NoAxis", 270, 0xff, 2003, 0, 3},
                      EntryCase{"ThirdAxis", 270, 2, 2026, 3, 26},
                      EntryCase{"SpindleAlarmKeepsTheByte", 9005, 2, 1999, 2, 99},
                      EntryCase{"SpindleAlarmWithoutAxis", 9005, 0xff, 2000, 0xff, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(AlarmHistoryTest, KeptTextsWithParameter3112Bit3) {
  params.push_back({.number = 3112, .type = 0, .values = {0x08}});
  history.kept_texts = true;
  history.alarms = {
      {.date = {}, .number = 1001, .axis = 0xff, .kept_text = " TOOL BROKEN"},
      {.date = {}, .number = 3001, .axis = 0xff, .kept_text = "CLAMP"},
  };
  open_stopped();
  std::vector<uint8_t> buffer(6 + 2 * 48);
  ASSERT_EQ(cnc_rdalmhistry(handle, 1, 2, static_cast<uint16_t>(buffer.size()), buffer.data()), 0);
  const uint8_t* newest = buffer.data() + 6;  // alarm 3001
  EXPECT_EQ(word_at(newest, 14), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(newest + 16), 5), "CLAMP");
  const uint8_t* older = newest + 48;  // alarm 1001: the blank skipped, the zero byte counted
  EXPECT_EQ(word_at(older, 14), 12);
  // TOOL BROKEN has 11 characters. The explicit 12 keeps the zero byte, where a string made from
  // the bare literal would stop before it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(older + 16), 12),
            std::string("TOOL BROKEN\0", 12));
}

}  // namespace
}  // namespace kelvo::state::test
