// Operator message history: the size classes, index and number ranges, the room of the second
// reader, and the stop held by one handle of the node.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "tests/state/history_fixture.h"

namespace kelvo::state::test {
namespace {

class OpmsgHistoryTest : public HistoryTest {
 protected:
  void entries(uint16_t n) {
    for (uint16_t i = 0; i < n; ++i)
      history.messages.push_back({.date = {2026, 12, 29, 8, i, 0},
                                  .number = static_cast<uint16_t>(2000 + i),
                                  .text = "MSG " + std::to_string(i)});
  }
  void open_stopped() {
    open_history();
    ASSERT_EQ(cnc_stopomhis(handle), 0);
  }
};

TEST_F(OpmsgHistoryTest, InfoLimitsTheCountToTheClass) {
  history.message_class = 2;
  entries(18);
  open_stopped();
  // The CNC says 25 entries; class 2 holds 18 of 101 bytes.
  memory().poke16(sim::CncImage::table_space, table_address(238) + 0x870, 25);
  kv_omhisinfo info{};
  ASSERT_EQ(cnc_rdomhisinfo(handle, &info), 0);
  EXPECT_EQ(info.max_entries, 18);
  EXPECT_EQ(info.entries, 18);
  EXPECT_EQ(info.text_size, 101);
  uint16_t count = 0;
  ASSERT_EQ(cnc_rdomhisno(handle, &count), 0);
  EXPECT_EQ(count, 18);
}

struct IndexCase {
  const char* name;
  uint16_t first;
  int16_t count;
  int16_t result;
  int16_t count_after;
};

class OpmsgHistoryIndex : public OpmsgHistoryTest,
                          public ::testing::WithParamInterface<IndexCase> {};

TEST_P(OpmsgHistoryIndex, ReadsFromAnIndexAndClipsTheCount) {
  const IndexCase& c = GetParam();
  entries(8);
  open_stopped();
  std::vector<kv_omhis> records(12);
  int16_t count = c.count;
  ASSERT_EQ(cnc_rdomhistry(handle, c.first, &count, records.data()), c.result);
  EXPECT_EQ(count, c.count_after);
  for (int16_t i = 0; i < count; ++i) {
    EXPECT_EQ(records[i].number, 2000 + c.first + i);
    EXPECT_EQ(records[i].minute, c.first + i);
    EXPECT_EQ(std::string(records[i].text), "MSG " + std::to_string(c.first + i));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpmsgHistoryIndex,
                         ::testing::Values(IndexCase{"ClippedAtTheEnd", 5, 10, 0, 3},
                                           IndexCase{"All", 0, 8, 0, 8},
                                           IndexCase{"CountZero", 0, 0, 2, 0},
                                           IndexCase{"CountNegative", 0, -1, 2, 0},
                                           IndexCase{"FirstAtTheEnd", 8, 1, 3, 0}),
                         [](const auto& info) { return info.param.name; });

struct NumberCase {
  const char* name;
  uint16_t first, last, length;
  int16_t result;
  uint16_t header_last;
};

class OpmsgHistoryNumbers : public OpmsgHistoryTest,
                            public ::testing::WithParamInterface<NumberCase> {};

TEST_P(OpmsgHistoryNumbers, ReadsNumbersIntoTheRoomGiven) {
  const NumberCase& c = GetParam();
  entries(8);
  open_stopped();
  std::vector<uint8_t> buffer(4 + 272 * 10, 0xee);
  ASSERT_EQ(cnc_rdomhistry2(handle, c.first, c.last, c.length, buffer.data()), c.result);
  if (c.result != 0) {
    EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xee));
    return;
  }
  EXPECT_EQ(word_at(buffer.data(), 0), c.first);
  EXPECT_EQ(word_at(buffer.data(), 2), c.header_last);
  kv_omhis2 rec{};
  std::memcpy(&rec, buffer.data() + 4, sizeof rec);
  EXPECT_EQ(rec.reserved, 0);
  EXPECT_EQ(rec.number, 2000 + c.first - 1);
  EXPECT_EQ(std::string(rec.text), "MSG " + std::to_string(c.first - 1));
  EXPECT_EQ(rec.text[KV_OMHIS_TEXT - 1], 0) << "zero-filled";
  EXPECT_EQ(buffer[4 + 272 * (c.header_last - c.first + 1)], 0xee);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpmsgHistoryNumbers,
                         ::testing::Values(NumberCase{"FirstThree", 1, 3, 4 + 3 * 272, 0, 3},
                                           NumberCase{"ClippedAtTheEnd", 7, 20, 4 + 2 * 272, 0, 8},
                                           NumberCase{"NoRoom", 1, 3, 4 + 3 * 272 - 1, 2, 0},
                                           NumberCase{"FirstZero", 0, 3, 2000, 3, 0},
                                           NumberCase{"LastBelowFirst", 3, 2, 2000, 3, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OpmsgHistoryTest, ReadersAndStartNeedTheStopOfThisHandle) {
  entries(2);
  open_history();
  kv_omhisinfo info{};
  EXPECT_EQ(cnc_rdomhisinfo(handle, &info), 1);
  int16_t count = 1;
  kv_omhis rec{};
  EXPECT_EQ(cnc_rdomhistry(handle, 0, &count, &rec), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cnc_startomhis(handle), 1);
  EXPECT_TRUE(server->log().empty()) << "no request without the stop";
}

TEST_F(OpmsgHistoryTest, OneHandleOfTheNodeHoldsTheStop) {
  entries(2);
  open_history();
  const uint16_t other = open_handle();
  ASSERT_EQ(cnc_stopomhis(handle), 0);
  EXPECT_TRUE(histories->message_stopped(1));
  EXPECT_EQ(cnc_stopomhis(other), 1);
  kv_omhisinfo info{};
  EXPECT_EQ(cnc_rdomhisinfo(other, &info), 1);
  EXPECT_EQ(cnc_startomhis(other), 1);
  ASSERT_EQ(cnc_startomhis(handle), 0);
  EXPECT_FALSE(histories->message_stopped(1));
  EXPECT_EQ(cnc_stopomhis(other), 0);
  EXPECT_EQ(request_codes(), (std::vector<uint16_t>{634, 635, 634}));
  cnc_freelibhndl(other);
}

TEST_F(OpmsgHistoryTest, AFailedStopLeavesTheStopFree) {
  entries(2);
  open_history();
  server->script(634, {sim::Answer::fail(5), sim::Answer::ok()});
  const uint16_t other = open_handle();
  EXPECT_EQ(cnc_stopomhis(handle), 5);
  EXPECT_EQ(cnc_stopomhis(other), 0);
  cnc_freelibhndl(other);
}

TEST_F(OpmsgHistoryTest, ALostLinkFreesTheStop) {
  entries(2);
  open_history();
  const uint16_t other = open_handle();
  ASSERT_EQ(cnc_stopomhis(handle), 0);
  board_->set_link_up(0, false);
  uint16_t count = 0;
  EXPECT_EQ(cnc_rdomhisno(handle, &count), -9);
  board_->set_link_up(0, true);
  EXPECT_EQ(cnc_stopomhis(other), 0);
  // The first handle still reads: its own stop byte stays.
  EXPECT_EQ(cnc_rdomhisno(handle, &count), 0);
  EXPECT_EQ(count, 2);
  cnc_freelibhndl(other);
}

TEST_F(OpmsgHistoryTest, ClearNeedsNoStop) {
  entries(3);
  open_history();
  ASSERT_EQ(cnc_clearomhis(handle), 0);
  ASSERT_EQ(cnc_stopomhis(handle), 0);
  uint16_t count = 9;
  ASSERT_EQ(cnc_rdomhisno(handle, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(OpmsgHistoryTest, FirstLoaderPathReadsTheHistoryOfPath1) {
  cnc = sim::CncImage::with_loader(2);
  entries(4);
  open_history();  // the history is laid on path 1 only
  ASSERT_EQ(cnc_setpath(handle, 5), 0);
  ASSERT_EQ(cnc_stopomhis(handle), 0);
  kv_omhisinfo info{};
  ASSERT_EQ(cnc_rdomhisinfo(handle, &info), 0);
  EXPECT_EQ(info.entries, 4);
  int16_t count = 1;
  kv_omhis rec{};
  ASSERT_EQ(cnc_rdomhistry(handle, 3, &count, &rec), 0);
  EXPECT_EQ(rec.number, 2003);
  ASSERT_EQ(cnc_startomhis(handle), 0);
  EXPECT_EQ(server->log().at(0).path, 5) << "the requests carry the current path";
}

TEST_F(OpmsgHistoryTest, MissingTableFollowsParameter3112Bit2) {
  struct Case {
    int32_t p3112;
    int16_t result;
  };
  for (const Case& c : {Case{0x00, 9}, Case{0x04, 6}}) {
    SCOPED_TRACE(c.p3112);
    params = {option_on, {.number = 3112, .type = 0, .values = {c.p3112}}};
    cnc.path(1).entry(238, 0, 0, 0);
    open();
    histories = sim::install_history_handlers(*server, memory());
    ASSERT_EQ(cnc_stopomhis(handle), 0);
    kv_omhisinfo info{};
    EXPECT_EQ(cnc_rdomhisinfo(handle, &info), c.result);
    ASSERT_EQ(cnc_startomhis(handle), 0);
    cnc_freelibhndl(handle);
    server.reset();
  }
}

}  // namespace
}  // namespace kelvo::state::test
