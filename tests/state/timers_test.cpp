// The clock, start and reset, the reset handshake of the paths and the sequence searches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "sim/program_state_data.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

// ----- cnc_gettimer -----

struct TimerCase {
  const char* name;
  int16_t type;
  uint32_t date;
  uint32_t time;
  int16_t result;
  uint16_t first, second, third;
};

class Timers : public StateTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Timers, SplitTheStoredValue) {
  const TimerCase& c = GetParam();
  sim::set_clock(cnc, 1, c.date, c.time);
  open();
  kv_timer t;
  std::memset(&t, 0x66, sizeof t);
  t.type = c.type;
  ASSERT_EQ(cnc_gettimer(h, &t), c.result);
  EXPECT_EQ(t.unused[0], 0x66);
  if (c.result != 0) {
    EXPECT_EQ(t.first, 0x6666);
    return;
  }
  EXPECT_EQ(t.first, c.first);
  EXPECT_EQ(t.second, c.second);
  EXPECT_EQ(t.third, c.third);
}

INSTANTIATE_TEST_SUITE_P(Values, Timers,
                         ::testing::Values(TimerCase{"Date", 0, 20231231, 0, 0, 2023, 12, 31},
                                           TimerCase{"Time", 1, 0, 235905, 0, 23, 59, 5},
                                           TimerCase{"WrongType", 2, 20231231, 0, 3, 0, 0, 0},
                                           TimerCase{"DateBeyondSixteenBits", 0, 700000000, 0, 5, 0,
                                                     0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, GettimerWithoutClock) {
  open();
  kv_timer t{};
  EXPECT_EQ(cnc_gettimer(h, &t), -7);
  EXPECT_EQ(cnc_settimer(h, &t), -7);
  EXPECT_TRUE(server->log().empty());
}

// ----- cnc_settimer -----

TEST_F(StateTest, SettimerSendsTheValuesAndPauses) {
  sim::set_clock(cnc, 1, 20200101, 0);
  open();
  const uint64_t slept = clock_.slept_ms();
  kv_timer t{1, {0, 0}, 12, 34, 56};
  ASSERT_EQ(cnc_settimer(h, &t), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(139);
  ASSERT_EQ(log.size(), 1u);
  ASSERT_EQ(log[0].record.size(), 22u);
  EXPECT_EQ(log[0].length, 6);
  EXPECT_EQ(log[0].arguments[0], 1);  // the type, a u32 at +6
  EXPECT_EQ(cnc_long(299, 4), 123456u);
  EXPECT_GE(clock_.slept_ms() - slept, 64u);
  kv_timer back{1, {0, 0}, 0, 0, 0};
  ASSERT_EQ(cnc_gettimer(h, &back), 0);
  EXPECT_EQ(back.second, 34);
}

struct SetAnswerCase {
  const char* name;
  sim::Answer answer;
  int16_t result;
};

class SettimerAnswers : public StateTest, public ::testing::WithParamInterface<SetAnswerCase> {};

TEST_P(SettimerAnswers, MapTheCncAnswer) {
  sim::set_clock(cnc, 1, 20200101, 0);
  open();
  server->answer(139, GetParam().answer);
  kv_timer t{0, {0, 0}, 2024, 2, 29};
  EXPECT_EQ(cnc_settimer(h, &t), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Answers, SettimerAnswers,
                         ::testing::Values(SetAnswerCase{"Busy", sim::Answer::busy(), 13},
                                           SetAnswerCase{"NoClock", sim::Answer::fail(1), -7},
                                           SetAnswerCase{"Other", sim::Answer::fail(5), 5}),
                         [](const auto& info) { return std::string(info.param.name); });

class LoaderClock : public StateTest {
 public:
  void SetUp() override {
    StateTest::SetUp();
    cnc = CncImage::with_loader(2);
    for (uint16_t p : {1, 5, 6}) sim::set_clock(cnc, p, 20200101, 0);
  }
  core::connection& conn() { return *connection_of(h); }
};

TEST_F(LoaderClock, SettimerOnPathFiveGoesThroughPathOne) {
  open(5);
  const uint32_t offset = conn().path_offset;
  kv_timer t{0, {0, 0}, 2026, 12, 29};
  ASSERT_EQ(cnc_settimer(h, &t), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(139);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].ring_path, 1);
  EXPECT_EQ(log[0].path, 5);
  EXPECT_EQ(cnc_long(299, 0, 1), 20261229u);
  EXPECT_EQ(conn().path_offset, offset);
  // The path's own reads work again.
  kv_timer back{0, {0, 0}, 0, 0, 0};
  ASSERT_EQ(cnc_gettimer(h, &back), 0);
  EXPECT_EQ(back.first, 2020);
}

TEST_F(LoaderClock, PathFiveIsRestoredWhenTheLinkFails) {
  open(5);
  const uint32_t offset = conn().path_offset;
  std::vector<uint8_t> rings(sizeof conn().ring_descriptors);
  std::memcpy(rings.data(), conn().ring_descriptors, rings.size());
  server->on(139, [this](const sim::ReceivedRequest&) {
    board_->set_link_up(0, false);
    return sim::Answer::ok();
  });
  kv_timer t{0, {0, 0}, 2026, 12, 29};
  EXPECT_NE(cnc_settimer(h, &t), 0);
  EXPECT_EQ(conn().path_offset, offset);
  EXPECT_EQ(std::memcmp(rings.data(), conn().ring_descriptors, rings.size()), 0);
  board_->set_link_up(0, true);
  int16_t current = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h, &current, &highest), 0);
  EXPECT_EQ(current, 5);
}

TEST_F(LoaderClock, PathFiveIsRestoredWhenPathOneLacksTheClock) {
  cnc.path(1).absent(299);
  open(5);
  const uint32_t offset = conn().path_offset;
  kv_timer t{0, {0, 0}, 2026, 12, 29};
  EXPECT_EQ(cnc_settimer(h, &t), -7);
  EXPECT_EQ(conn().path_offset, offset);
  EXPECT_TRUE(server->log().empty());
}

// ----- cnc_start, cnc_reset -----

TEST_F(StateTest, StartAndResetSendTheirCommands) {
  open();
  ASSERT_EQ(cnc_start(h), 0);
  EXPECT_EQ(((cnc_long(28, 0) >> 8) & 0xff), 3);
  ASSERT_EQ(cnc_reset(h), 0);
  EXPECT_EQ(((cnc_long(28, 0) >> 8) & 0xff), 0);
  const std::vector<sim::ReceivedRequest> log = server->log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].code, 652);
  EXPECT_EQ(log[1].code, 653);
  EXPECT_EQ(log[1].slot_length, 12);
  EXPECT_EQ(log[1].length, 0);
}

// ----- cnc_reset2 -----

struct ResetCase {
  const char* name;
  std::function<CncImage()> image;
  int32_t p8100;  // -1: not set
  uint16_t w409;  // the path-selection word of the system area
  uint16_t request, acknowledge;
  uint16_t expected;
};

class ResetPaths : public StateTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetPaths, ToggleTheMaskedPathsNotPending) {
  const ResetCase& c = GetParam();
  cnc = c.image();
  if (c.p8100 >= 0) byte_param(8100, c.p8100);
  cnc.poke16(CncImage::table_space, cnc.system_area() + 0x409, c.w409);
  cnc.path(1).table(
      405, {static_cast<uint8_t>(c.request), static_cast<uint8_t>(c.request >> 8),
            static_cast<uint8_t>(c.acknowledge), static_cast<uint8_t>(c.acknowledge >> 8)});
  open();
  ASSERT_EQ(cnc_reset2(h), 0);
  EXPECT_EQ(cnc_long(405, 0) & 0xffff, c.expected);
  EXPECT_EQ(cnc_long(405, 0) >> 16, c.acknowledge);
  // Called again before the CNC acknowledges: the pending bits stay as they are.
  ASSERT_EQ(cnc_reset2(h), 0);
  EXPECT_EQ(cnc_long(405, 0) & 0xffff, c.expected);
  EXPECT_TRUE(server->log().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ResetPaths,
    ::testing::Values(ResetCase{"OnePath", CncImage::mill, -1, 0, 0, 0, 0x01},
                      ResetCase{"TwoPaths", CncImage::two_path, -1, 0, 0, 0, 0x03},
                      ResetCase{"PendingPathKept", CncImage::two_path, -1, 0, 0x01, 0, 0x03},
                      ResetCase{"ToggledBack", CncImage::two_path, -1, 0, 0x03, 0x03, 0x00},
                      ResetCase{"UnmaskedBitsKept", CncImage::mill, -1, 0, 0x80, 0x00, 0x81},
                      ResetCase{"LoaderPaths", [] { return CncImage::with_loader(2); }, -1, 0, 0, 0,
                                0x31},
                      ResetCase{"ChosenPath2", CncImage::two_path, 1, 0x02, 0, 0, 0x02},
                      ResetCase{"ChosenPath3", CncImage::two_path, 1, 0x11, 0, 0, 0x04},
                      ResetCase{"ChosenLoader", CncImage::two_path, 1, 0x200, 0, 0, 0x10},
                      ResetCase{"ChosenDefault", CncImage::two_path, 1, 0x30, 0, 0, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, Reset2WithoutHandshakeTable) {
  open();
  EXPECT_EQ(cnc_reset2(h), 1);
}

// The read-modify-write waits for lock 13 of path 1 held by another user.
TEST_F(StateTest, Reset2WaitsForTheResetLock) {
  cnc.path(1).table(405, {0, 0, 0, 0});
  open();
  std::atomic<bool> taken{false}, give{false};
  std::thread holder([&] {
    core::connection c{};
    c.node = 0;
    c.current_path = 1;
    core::set_current_connection(&c);
    core::take_path_lock(1, core::reset_lock);
    taken = true;
    while (!give) std::this_thread::yield();
    core::give_path_lock(1, core::reset_lock);
    core::set_current_connection(nullptr);
  });
  while (!taken) std::this_thread::yield();
  std::atomic<bool> done{false};
  std::atomic<int16_t> result{-100};
  std::thread caller([&] {
    uint16_t h2 = 0;
    if (cnc_allclibhndl2(0, &h2) == 0) {
      result = cnc_reset2(h2);
      cnc_freelibhndl(h2);
    }
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(cnc_long(405, 0), 0u);
  give = true;
  holder.join();
  caller.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(cnc_long(405, 0), 1u);
}

// ----- cnc_seqsrch, cnc_rstrseqsrch -----

struct SearchCase {
  const char* name;
  uint8_t byte0, byte1, byte4;
  uint8_t g42;
  int16_t result;
  bool sent;
};

class SequenceSearch : public StateTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SequenceSearch, SearchesOnlyInAStateThatAllowsIt) {
  const SearchCase& c = GetParam();
  sim::ModalArea modal(cnc);
  cnc.path(1).table(28, {c.byte0, c.byte1, 0, 0, c.byte4, 0, 0, 0});
  sim::PmcBuilder pmc(cnc);
  pmc.area('G', 0, 100).set_bytes('G', 42, {c.g42});
  open();
  EXPECT_EQ(cnc_seqsrch(h, 120), c.result);
  EXPECT_EQ(server->log_of(611).size(), c.sent ? 1u : 0u);
  if (c.sent) {
    EXPECT_EQ(server->log_of(611)[0].data_long(0), 120u);
    EXPECT_EQ(cnc_long(23, 96), 120u);  // the CNC's modal N
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, SequenceSearch,
    ::testing::Values(SearchCase{"Stopped", 1, 0, 0, 0, 0, true},
                      SearchCase{"Held", 1, 1, 0, 0, 0, true},
                      SearchCase{"StatusFourBusy", 1, 0, 1, 0, 13, false},
                      SearchCase{"RunningWithG42", 1, 3, 0, 0x80, 12, false},
                      SearchCase{"RunningWithoutG42", 1, 3, 0, 0x00, 13, false},
                      SearchCase{"RunningOtherMode", 2, 3, 0, 0x80, 13, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateTest, RestartSequenceSearch) {
  sim::ModalArea modal(cnc);
  open();
  EXPECT_EQ(cnc_rstrseqsrch(h, 10, 20, 2, 0), 3);
  EXPECT_EQ(cnc_rstrseqsrch(h, 10, 20, 1, 2), 4);
  EXPECT_EQ(cnc_rstrseqsrch(h, 10, 20, -1, 0), 3);
  EXPECT_TRUE(server->log().empty());
  ASSERT_EQ(cnc_rstrseqsrch(h, 10, 20, 1, 1), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(613);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 1);
  EXPECT_EQ(log[0].arguments[1], 1);
  EXPECT_EQ(log[0].length, 8);
  EXPECT_EQ(log[0].data_long(4), 20u);
  server->answer(613, sim::Answer::fail(5, {1, 0, 2, 0}));
  EXPECT_EQ(cnc_rstrseqsrch(h, 10, 20, 0, 0), 5);
}

}  // namespace
}  // namespace kelvo::state::test
