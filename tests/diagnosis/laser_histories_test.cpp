// The laser histories (a block the CNC lays on request 130 or 131) and the management times of
// table 428 (request 132 writes a pair).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/laser_handlers.h"
#include "tests/diagnosis/laser_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace lz = sim::laser;

// Adds one helper to the laser fixture: a replacement for the simulator's answer to request 130,
// so that a test can choose a count word that disagrees with the entries laid behind it.
class LaserHistoriesTest : public LaserTest {
 protected:
  // Request 130 answered with a block of the CNC's making: `placed` in its count word and
  // `entries` entries of 12 bytes after it.
  void script_offset_block(int16_t placed, uint16_t entries) {
    // The handler runs later, when the library sends the request, so `placed` and `entries` are
    // captured by value; `this` gives it the fixture's image and memory.
    server->on(lz::offset_history.request, [this, placed, entries](const sim::ReceivedRequest&) {
      const sim::DirectoryEntry block = cnc.path(1).entry_of(lz::history_block_table);
      // The count word is stored as raw 16 bits, so a `placed` of -1 lies there as 0xffff.
      mem().poke16(sim::CncImage::table_space, block.address, static_cast<uint16_t>(placed));
      // Entries start right behind the 2-byte count word: 5 of them fill offsets 2 to 61.
      for (uint32_t b = 0; b < 12u * entries; ++b)
        mem().poke8(sim::CncImage::table_space, block.address + 2 + b, 0x11);
      return sim::Answer::ok(sim::history_reply(block));
    });
  }
};

TEST_F(LaserHistoriesTest, OffsetHistoryAsksForTheEntriesLeftAndSplitsItsStamps) {
  open();
  kv_offset_history records[10]{};
  int32_t count = 10;
  // Entries 2 to 11 are exactly the last ten of the 12 kept, so nothing is cut from the count of
  // 10.
  ASSERT_EQ(cnc_rdpwofsthis(h, 2, &count, records), 0);
  EXPECT_EQ(count, 10);  // the preset keeps 12
  const std::vector<sim::ReceivedRequest> sent = server->log_of(130);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arguments[0], 2);
  EXPECT_EQ(sent[0].arguments[2], 10);
  // A slot of 12 carries no data bytes; compare the 20 of request 132, which has 8.
  EXPECT_EQ(sent[0].slot_length, 12);
  EXPECT_EQ(records[0].value1, 1014u);  // entry 2 of the preset's history
  EXPECT_EQ(records[0].value2, 1794u);
  EXPECT_EQ(records[0].date[0], 2026);
  EXPECT_EQ(records[0].date[1], 11);
  EXPECT_EQ(records[0].date[2], 3);
  EXPECT_EQ(records[0].time[0], 8);
  EXPECT_EQ(records[0].time[1], 34);
  EXPECT_EQ(records[0].time[2], 58);
}

// First 25 with 10 wanted asks for the 5 entries left; the CNC's count is taken only up to what
// was wanted, and a negative count delivers nothing.
TEST_F(LaserHistoriesTest, TheCountIsWhatTheCncPlacedButNeverMoreThanWanted) {
  struct Case {
    int16_t placed;
    int32_t delivered;
  };
  // The request is cut to 30 - 25 = 5 entries, so a placed count of 99 delivers 5, while 3 is
  // below that limit and stays 3.
  for (const Case c : {Case{99, 5}, Case{3, 3}, Case{0, 0}, Case{-1, 0}}) {
    open();
    script_offset_block(c.placed, 5);
    // One record more than the five that may be filled; the sixth holds a marker that must
    // survive.
    std::vector<kv_offset_history> records(6);
    records[5].value1 = 0xdeadbeef;
    // The count exceeds the vector's six records on purpose: the call stays inside them only
    // because it cuts the count to 5.
    int32_t count = 10;
    ASSERT_EQ(cnc_rdpwofsthis(h, 25, &count, records.data()), 0) << c.placed;
    EXPECT_EQ(count, c.delivered) << c.placed;
    EXPECT_EQ(server->log_of(130).at(0).arguments[2], 5);
    EXPECT_EQ(records[5].value1, 0xdeadbeefu) << "past the count asked for";
    // TearDown runs once per test, not per case, so each pass closes its own handle before the
    // server goes and the next open() replaces both. With h at 0, TearDown does not free it again.
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::forget_node_caches();
  }
}

TEST_F(LaserHistoriesTest, DischargeAlarmsFillEveryPartOfTheirRecords) {
  open();
  kv_discharge_alarm alarms[5]{};
  int32_t count = 5;
  ASSERT_EQ(cnc_rddischrgalm(h, 0, &count, alarms), 0);
  EXPECT_EQ(count, 3);  // the preset keeps three
  // The second record is checked rather than the first, so a wrong record size would show as well
  // as a wrong field offset.
  const kv_discharge_alarm& a = alarms[1];
  EXPECT_EQ(a.date[0], 2026);
  EXPECT_EQ(a.date[1], 12);
  EXPECT_EQ(a.date[2], 8);
  EXPECT_EQ(a.time[1], 6);
  EXPECT_EQ(a.value_a, 4081u);
  EXPECT_EQ(a.value_b, 126000u);
  EXPECT_EQ(a.words[3], 183);
  EXPECT_EQ(a.value_c, 1750u);
  EXPECT_EQ(a.bytes[3], 4);
  EXPECT_EQ(a.arrays[4][7], 507u);
  EXPECT_EQ(a.flags[7], 1);
}

TEST_F(LaserHistoriesTest, RangesAndCountsAreCheckedBeforeAnythingIsSent) {
  open();
  // Drops whatever opening the handle sent, so the final zero speaks for the refused calls alone.
  server->clear_log();
  kv_offset_history offsets[1];
  kv_discharge_alarm alarms[1];
  kv_management_time times[1]{};
  struct Case {
    const char* what;
    int16_t expected;
    // One signature for all the calls lets captureless lambdas sit in the table; each uses only
    // the buffer of its own type.
    int16_t (*call)(uint16_t, kv_offset_history*, kv_discharge_alarm*, kv_management_time*);
  };
  // The first values refused are 30, 5 and 40, one past the last valid entries 29, 4 and 39.
  const Case cases[] = {
      {"offset first 30", 3,
       [](uint16_t h, kv_offset_history* o, kv_discharge_alarm*, kv_management_time*) {
         int32_t n = 1;
         return cnc_rdpwofsthis(h, 30, &n, o);
       }},
      {"offset first -1", 3,
       [](uint16_t h, kv_offset_history* o, kv_discharge_alarm*, kv_management_time*) {
         int32_t n = 1;
         return cnc_rdpwofsthis(h, -1, &n, o);
       }},
      {"discharge first 5", 3,
       [](uint16_t h, kv_offset_history*, kv_discharge_alarm* d, kv_management_time*) {
         int32_t n = 1;
         return cnc_rddischrgalm(h, 5, &n, d);
       }},
      {"discharge count 0", 2,
       [](uint16_t h, kv_offset_history*, kv_discharge_alarm* d, kv_management_time*) {
         // First entry 0 is valid, so the answer 2 can come only from the count.
         int32_t n = 0;
         return cnc_rddischrgalm(h, 0, &n, d);
       }},
      {"times first 40", 3,
       [](uint16_t h, kv_offset_history*, kv_discharge_alarm*, kv_management_time* t) {
         int32_t n = 1;
         return cnc_rdmngtime(h, 40, &n, t);
       }},
      {"write entry 40", 3,
       [](uint16_t h, kv_offset_history*, kv_discharge_alarm*, kv_management_time* t) {
         return cnc_wrmngtime(h, 40, t);
       }},
      {"write entry 65536", 3,
       [](uint16_t h, kv_offset_history*, kv_discharge_alarm*, kv_management_time* t) {
         // 65536 has 0 in its low 16 bits: cut to a 16-bit request argument before the check, it
         // would pass as entry 0.
         return cnc_wrmngtime(h, 65536, t);
       }},
      {"write entry -1", 3,
       [](uint16_t h, kv_offset_history*, kv_discharge_alarm*, kv_management_time* t) {
         return cnc_wrmngtime(h, -1, t);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(h, offsets, alarms, times), c.expected) << c.what;
  EXPECT_EQ(server->received(), 0u);
}

TEST_F(LaserHistoriesTest, ManagementTimesReadCutAndWriteOnePairThroughRequest132) {
  open();
  kv_management_time times[4]{};
  int32_t count = 4;
  // Entry 39 is the last, so the count of 4 is cut to 1.
  ASSERT_EQ(cnc_rdmngtime(h, 39, &count, times), 0);
  EXPECT_EQ(count, 1);
  // The preset's first value grows by 37 per entry: 1200 + 37 * 39 = 2643.
  EXPECT_EQ(times[0].first, 1200u + 37u * 39u);
  EXPECT_EQ(times[0].second, 20000u);

  const kv_management_time pair{4321, 9999};
  ASSERT_EQ(cnc_wrmngtime(h, 5, &pair), 0);
  const std::vector<sim::ReceivedRequest> sent = server->log_of(132);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arguments[0], 5);
  EXPECT_EQ(sent[0].length, 8);
  EXPECT_EQ(sent[0].slot_length, 20);  // 12 + the 8 data bytes
  count = 1;
  // Reading back into times[0], which still holds entry 39's pair, shows that the CNC stored the
  // new one.
  ASSERT_EQ(cnc_rdmngtime(h, 5, &count, times), 0);
  EXPECT_EQ(times[0].first, 4321u);
  EXPECT_EQ(times[0].second, 9999u);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
