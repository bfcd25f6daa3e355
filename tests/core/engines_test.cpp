// Request engines against a simulated CNC: statuses and detail words, the request forms of the
// front ends, builder errors, pipelining, the bounded waits, and the request and response locks.
#include "core/engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "ncdata/macro_state.h"
#include "sim/cnc_server.h"
#include "tests/core/attached_fixture.h"
#include "tests/core/image_fixture.h"

namespace kelvo::testing {
namespace {

using core::ring_id;
using sim::Answer;
using sim::CncImage;
using bytes = std::vector<uint8_t>;

constexpr uint16_t code = 600;
constexpr uint16_t unset = 0xeeee;

bytes longs(std::initializer_list<uint32_t> list) {
  bytes b;
  for (uint32_t v : list)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

// A builder of one plain request per item, the item as argument 1.
int16_t item_request(uint16_t c, uint32_t slot, int32_t& item) {
  core::fill_request_12(slot, c, static_cast<uint16_t>(item), 0, 0, nullptr, 0);
  ++item;
  return 0;
}

class EngineTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    platform::set_clock(&clock);
    cnc = CncImage::mill();
    cnc.path(1).info().max_axes = 8;
    cnc.path(1).info().controlled_axes = 3;
    load(cnc);
    server = std::make_unique<sim::CncServer>(*board, cnc);
    conn->detail_words[0] = conn->detail_words[1] = unset;
  }
  void TearDown() override {
    server.reset();
    core::test::release_request_state();
    ImageTest::TearDown();
  }

  // The thread holds none of the path's locks.
  bool holds_no_lock() const {
    for (uint8_t count : core::thread_block_of()->lock_counters[0][0])
      if (count != 0) return false;
    return true;
  }
  sim::RingView request_ring() { return cnc.path(1).ring_view(mem(), sim::channel::request); }

  platform::FakeClock clock;
  CncImage cnc;
  std::unique_ptr<sim::CncServer> server;
};

// ----- statuses and detail words -----

struct StatusCase {
  std::string name;
  Answer answer;
  bool detail;
  int16_t result;
  uint16_t detail_words[2];
};
std::ostream& operator<<(std::ostream& os, const StatusCase& c) { return os << c.name; }

class EngineStatus : public EngineTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(EngineStatus, SendCommandAnswersTheStatusAndKeepsDetailWords) {
  const StatusCase& c = GetParam();
  server->answer(code, c.answer);
  EXPECT_EQ(core::send_command(code, 1, 3, 2, true, c.detail), c.result);
  EXPECT_EQ(conn->detail_words[0], c.detail_words[0]);
  EXPECT_EQ(conn->detail_words[1], c.detail_words[1]);
  EXPECT_EQ(ncdata::macros_of(*conn).value_type, 0)
      << "nothing beyond the two detail words is written";
  EXPECT_TRUE(holds_no_lock());
  EXPECT_EQ(server->received(), 1u);
}

// Two detail words followed by 36 more bytes.
bytes detail_of_40() {
  bytes b = {0x02, 0x01, 0x04, 0x03};
  b.resize(40, 0x55);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineStatus,
    ::testing::Values(
        StatusCase{"Success", Answer::ok(), true, 0, {unset, unset}},
        StatusCase{"FailureWithDetail", Answer::fail(5, {2, 1, 4, 3}), true, 5, {0x0102, 0x0304}},
        StatusCase{
            "FailureWithoutDetailFlag", Answer::fail(5, {2, 1, 4, 3}), false, 5, {unset, unset}},
        StatusCase{"DetailOf40Bytes", Answer::fail(13, detail_of_40()), true, 13, {0x0102, 0x0304}},
        StatusCase{"BusyIsMinusOne", Answer::busy(), true, -1, {unset, unset}}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, BusyStatusPassesThroughSendRequests) {
  server->answer(code, Answer::busy());
  EXPECT_EQ(core::send_requests(code, 1, 1, item_request), 25);
}

// ----- the request forms of the front ends -----

TEST_F(EngineTest, SendCommandWritesTheArgumentsInOrderAndTheSlotLength) {
  ASSERT_EQ(core::send_command(code, 11, 33, 22, true, false), 0);
  ASSERT_EQ(core::send_command(code, 11, 33, 22, false, false), 0);
  const auto log = server->log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].slot_length, 12);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{11, 22, 33}));
  EXPECT_EQ(log[0].path, 1);
  EXPECT_EQ(log[0].length, 0);
  EXPECT_EQ(log[1].slot_length, 6) << "code, path and length only";
}

TEST_F(EngineTest, SendLongValueSendsFourDataBytes) {
  ASSERT_EQ(core::send_long_value(code, false, 0x12345678), 0);
  const auto r = server->log().at(0);
  EXPECT_EQ(r.slot_length, 16);
  EXPECT_EQ(r.arguments, (std::array<uint16_t, 3>{0, 0, 0}));
  EXPECT_EQ(r.data, longs({0x12345678}));
}

struct AxisCase {
  std::string name;
  int16_t axis;
  int32_t length;
  uint16_t max_axes;
  int16_t result;
  bytes data;  // what the CNC receives on success
};
std::ostream& operator<<(std::ostream& os, const AxisCase& c) { return os << c.name; }

class SendAxisValues : public EngineTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(SendAxisValues, ChecksTheAxisAndLengthAndSendsOneSlotPerAxis) {
  const AxisCase& c = GetParam();
  cnc.path(1).info().max_axes = c.max_axes;
  cnc.write_to(mem());
  const bytes values = longs({101, 102, 103, 104, 105, 106, 107, 108});
  EXPECT_EQ(core::send_axis_values(code, c.axis, c.length, values.data(), false), c.result);
  if (c.result != 0) {
    EXPECT_EQ(server->received(), 0u);
    return;
  }
  const auto r = server->log().at(0);
  EXPECT_EQ(r.arguments, (std::array<uint16_t, 3>{0, static_cast<uint16_t>(c.axis), 0}));
  EXPECT_EQ(r.data, c.data);
}

// Three controlled axes throughout.
INSTANTIATE_TEST_SUITE_P(Cases, SendAxisValues,
                         ::testing::Values(AxisCase{"AxisZero", 0, 32, 8, 4, {}},
                                           AxisCase{"AxisBeyondControlled", 4, 32, 8, 4, {}},
                                           AxisCase{"AxisBelowMinusOne", -2, 32, 8, 4, {}},
                                           AxisCase{"AllAxesTooShort", -1, 8, 8, 2, {}},
                                           AxisCase{"OneAxisTooShort", 2, 3, 8, 2, {}},
                                           AxisCase{"OneAxis", 2, 4, 8, 0, longs({101})},
                                           AxisCase{"AllAxesPaddedToMaximum", -1, 12, 8, 0,
                                                    longs({101, 102, 103, 0, 0, 0, 0, 0})},
                                           AxisCase{"NeverMoreThanTheMaximum", -1, 12, 2, 0,
                                                    longs({101, 102})}),
                         [](const auto& info) { return info.param.name; });

// ----- engines -----

TEST_F(EngineTest, BuilderFailingOnTheThirdOfFiveItems) {
  auto build = [](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    if (item == 3) return 7;
    return item_request(c, slot, item);
  };
  EXPECT_EQ(core::run_requests(code, 1, 5, build), 7);
  const auto log = server->log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].arguments[0], 1);
  EXPECT_EQ(log[1].arguments[0], 2);
}

TEST_F(EngineTest, FirstFailingStatusEndsTheRun) {
  server->script(code, {Answer::ok(), Answer::fail(3, {0x09, 0x00})});
  EXPECT_EQ(core::send_requests(code, 1, 5, item_request), 3);
  EXPECT_EQ(server->received(), 2u);
  EXPECT_EQ(conn->detail_words[0], 9);
  EXPECT_EQ(core::run_requests(code, 1, 5, item_request), 0) << "the next run starts afresh";
}

TEST_F(EngineTest, PipelinedOnThePcSideOnly) {
  server->on_any([](const sim::ReceivedRequest&) { return Answer::ok().after(3); });
  std::vector<size_t> received_when_built;
  auto build = [&](uint16_t c, uint32_t slot, int32_t& item) {
    received_when_built.push_back(server->received());
    return item_request(c, slot, item);
  };
  ASSERT_EQ(core::run_requests(code, 1, 5, build), 0);
  const auto log = server->log();
  ASSERT_EQ(log.size(), 5u);
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].arguments[0], i + 1);
    EXPECT_EQ(log[i].waiting, 1) << "one request posted at a time";
    EXPECT_EQ(log[i].responses_untaken, 0) << "each posted after the previous response";
  }
  ASSERT_EQ(received_when_built.size(), 5u);
  EXPECT_EQ(received_when_built[3], 1u) << "items were filled ahead while the first was out";
}

TEST_F(EngineTest, ReadersGetStatusZeroResponsesAndTheirResultBecomesTheStatus) {
  server->on(code, [](const sim::ReceivedRequest& r) {
    return r.arguments[0] == 3 ? Answer::fail(5, {0x01, 0x00})
                               : Answer::ok({uint8_t(r.arguments[0])});
  });
  std::vector<uint8_t> seen;
  auto read = [&](uint32_t buffer, uint16_t length) -> int16_t {
    EXPECT_EQ(length, 7);
    seen.push_back(core::read_window_byte(buffer + 6));
    return seen.back() == 2 ? 9 : 0;
  };
  EXPECT_EQ(core::run_read_requests(code, 1, 5, item_request, read), 9);
  EXPECT_EQ(seen, (bytes{1, 2}));
  seen.clear();
  EXPECT_EQ(core::send_read_requests(code, 3, 5, item_request, read), 5);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(conn->detail_words[0], 1) << "failing statuses leave their detail";
}

// Each request takes up to 4 of the remaining count, which it carries as argument 1.
int16_t four_at_a_time(uint16_t c, uint32_t slot, uint32_t& remaining) {
  const uint32_t n = std::min<uint32_t>(remaining, 4);
  core::fill_request_12(slot, c, static_cast<uint16_t>(remaining), 0, 0, nullptr, 0);
  remaining -= n;
  return 0;
}

struct CountedCase {
  const char* name;
  uint16_t failing_argument;  // the request carrying this remaining count fails with 4
  int16_t result;
  uint32_t done;  // items of the requests answered with 0
  size_t received;
};

TEST_F(EngineTest, RunRequestsCountedReportsTheItemsDone) {
  const std::vector<CountedCase> cases = {
      {"all answered", 0, 0, 10, 3},  // 4 + 4 + 2 items
      {"second fails", 6, 4, 4, 2},   // only the first request's items
      {"first fails", 10, 4, 0, 1},
  };
  for (const CountedCase& c : cases) {
    SCOPED_TRACE(c.name);
    server->clear_log();
    server->on(code, [&](const sim::ReceivedRequest& r) {
      return r.arguments[0] == c.failing_argument ? Answer::fail(4) : Answer::ok();
    });
    uint32_t done = 99;
    EXPECT_EQ(core::run_requests_counted(code, 10, four_at_a_time, &done), c.result);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(server->received(), c.received);
  }
}

TEST_F(EngineTest, SendRequestsCountedHandsEveryResponseOn) {
  server->on(code, [](const sim::ReceivedRequest& r) {
    return r.arguments[0] == 1 ? Answer::fail(4, {0x07, 0x00}) : Answer::ok();
  });
  std::vector<int16_t> handled;
  auto handle = [&](int16_t status, uint32_t buffer, uint16_t length) -> int16_t {
    EXPECT_EQ(core::read_window_word(buffer + 2), static_cast<uint16_t>(status));
    EXPECT_GE(length, 6);
    handled.push_back(status);
    return status == 4 ? 8 : 0;
  };
  uint32_t remaining = 9;
  EXPECT_EQ(core::send_requests_counted(code, remaining, four_at_a_time, handle), 8);
  EXPECT_EQ(handled, (std::vector<int16_t>{0, 0, 4}));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(conn->detail_words[0], unset) << "no detail copy";
}

// ----- locks -----

TEST_F(EngineTest, RequestLockAlreadyHeldSendsNothing) {
  ASSERT_EQ(core::take_lock(core::request_channel), 0);
  const bytes record = {0x58, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(core::send_command(code, 0, 0, 0, true, false), -6);
  EXPECT_EQ(core::send_long_value(code, false, 1), -6);
  EXPECT_EQ(core::post_raw_request(record.data(), record.size(), nullptr), -1);
  EXPECT_EQ(server->received(), 0u);
  core::give_lock(core::request_channel);
  EXPECT_TRUE(holds_no_lock()) << "the first take is still the only one";
}

TEST_F(EngineTest, RefusedResponseLockGivesUpWithMinusOne) {
  core::engine_config().lock_attempts = 5;
  ASSERT_EQ(core::take_lock(core::response_channel), 0);
  EXPECT_EQ(core::run_requests(code, 1, 1, item_request), -1);
  core::give_lock(core::response_channel);
  EXPECT_EQ(core::run_requests(code, 1, 1, item_request), 0);
}

// ----- bounded waits -----

struct TimeoutCase {
  std::string name;
  int16_t (*call)();
};
std::ostream& operator<<(std::ostream& os, const TimeoutCase& c) { return os << c.name; }

class EngineTimeout : public EngineTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(EngineTimeout, NoAnswerWithinTheBoundAnswers13AndReleasesTheLocks) {
  board->set_logging(false);
  server->on_any([](const sim::ReceivedRequest&) { return Answer::none(); });
  EXPECT_EQ(GetParam().call(), 13);
  EXPECT_GE(clock.slept_ms(), 30000u);
  EXPECT_LT(clock.slept_ms(), 30100u);
  EXPECT_TRUE(holds_no_lock());
  EXPECT_EQ(server->received(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EngineTimeout,
    ::testing::Values(
        TimeoutCase{"SendCommand", [] { return core::send_command(code, 0, 0, 0, true, true); }},
        TimeoutCase{"SendRequests",
                    [] {
                      core::take_lock(core::request_channel);
                      const int16_t rc = core::send_requests(code, 1, 1, item_request);
                      core::give_lock(core::request_channel);
                      return rc;
                    }},
        TimeoutCase{"PostAndWait",
                    [] {
                      uint32_t slot = 0;
                      core::current_request_slot(slot);
                      core::fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
                      return core::post_and_wait(code, false);
                    }},
        TimeoutCase{"PostRawRequest",
                    [] {
                      const bytes record = {0x58, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
                      return core::post_raw_request(record.data(), record.size(), nullptr);
                    }},
        TimeoutCase{"SendPlainCommand", [] { return core::send_plain_command(code); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(EngineTest, FullRequestRingIsWaitedForWithinTheBound) {
  core::engine_config().response_timeout_ms = 500;
  // The CNC never takes anything: PC index 7, CNC index 0 in a ring of 8 is full.
  request_ring().set_pc_index(7);
  EXPECT_EQ(core::send_requests(code, 1, 1, item_request), 13);
  EXPECT_EQ(core::run_requests(code, 1, 1, item_request), 13);
  EXPECT_EQ(clock.slept_ms(), 1000u);
  EXPECT_EQ(server->received(), 0u);
  EXPECT_EQ(core::post_and_wait(code, false), -3);
}

TEST_F(EngineTest, LateAnswerOfAnExchangeThatGaveUpIsNotTakenForTheNext) {
  core::engine_config().response_timeout_ms = 100;
  server->script(code, {Answer::none()});
  ASSERT_EQ(core::send_command(code, 0, 0, 0, true, false), 13);
  // The CNC answers the first request after all, with status 5.
  auto response = cnc.path(1).ring_view(mem(), sim::channel::response);
  response.put_record(0, {0x58, 0x02, 5, 0, 0, 0});
  response.set_cnc_index(1);
  EXPECT_EQ(core::send_command(code, 0, 0, 0, true, false), 0);
  EXPECT_EQ(response.pc_index(), response.cnc_index()) << "nothing left behind";
}

// A late answer of another code that the CNC puts in front of this exchange's answer is dropped
// and the wait goes on: the exchange gets its own answer at once, not after its time-out.
class ForeignResponse : public EngineTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ForeignResponse, IsDroppedAndTheWaitGoesOn) {
  core::engine_config().response_timeout_ms = 100;
  auto response = cnc.path(1).ring_view(mem(), sim::channel::response);
  server->on(code, [&](const sim::ReceivedRequest&) {
    const uint16_t at = response.cnc_index();
    response.put_record(at, {0x59, 0x02, 5, 0, 0, 0});  // request 601, status 5
    response.set_cnc_index(
        static_cast<uint16_t>((at + 1) % core::descriptor(ring_id::response).slot_count));
    return Answer::ok();
  });
  EXPECT_EQ(GetParam().call(), 0);
  EXPECT_LT(clock.slept_ms(), 100u) << "held up until the time-out";
  EXPECT_EQ(response.pc_index(), response.cnc_index()) << "nothing left behind";
  EXPECT_TRUE(holds_no_lock());
}

const TimeoutCase exchanges[] = {
    {"SendCommand", [] { return core::send_command(code, 0, 0, 0, true, true); }},
    {"RunRequests",
     [] {
       core::take_lock(core::request_channel);
       const int16_t rc = core::run_requests(code, 1, 1, item_request);
       core::give_lock(core::request_channel);
       return rc;
     }},
    {"PostAndWait",
     [] {
       uint32_t slot = 0;
       core::current_request_slot(slot);
       core::fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
       return core::post_and_wait(code, false);
     }},
    {"PostRawRequest",
     [] {
       const bytes record = {0x58, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
       return core::post_raw_request(record.data(), record.size(), nullptr);
     }},
    {"SendPlainCommand", [] { return core::send_plain_command(code); }},
};

INSTANTIATE_TEST_SUITE_P(Calls, ForeignResponse, ::testing::ValuesIn(exchanges),
                         [](const auto& info) { return info.param.name; });

// ----- requests built by the caller -----

TEST_F(EngineTest, RawRequestIsSentAsItIsAndItsDetailKept) {
  server->answer(code, Answer::fail(7, {0x34, 0x12, 0x78, 0x56}));
  const bytes record = {0x58, 0x02, 1, 0, 2, 0, 5, 0, 6, 0, 7, 0, 0xaa, 0xbb};
  int16_t status = 0;
  EXPECT_EQ(core::post_raw_request(record.data(), record.size(), &status), 7);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(conn->detail_words[0], 0x1234);
  EXPECT_EQ(conn->detail_words[1], 0x5678);
  const auto r = server->log().at(0);
  EXPECT_EQ(r.record, record);
  EXPECT_EQ(r.slot_length, record.size());
  EXPECT_TRUE(holds_no_lock());

  const bytes too_long(CncImage::request_buffer + 1, 0);
  EXPECT_EQ(core::post_raw_request(too_long.data(), too_long.size(), nullptr), 2);
  EXPECT_EQ(server->received(), 1u);
}

TEST_F(EngineTest, PlainCommandSendsTheHeaderOnly) {
  server->answer(code, Answer::busy());
  ASSERT_EQ(core::take_lock(core::request_channel), 0);
  EXPECT_EQ(core::send_plain_command(code), 25) << "status passed on unchanged";
  core::give_lock(core::request_channel);
  const auto r = server->log().at(0);
  EXPECT_EQ(r.slot_length, 12);
  EXPECT_EQ(r.arguments, (std::array<uint16_t, 3>{0, 0, 0}));
}

TEST_F(EngineTest, WaitResponseAnswersBusyAsMinusOne) {
  server->answer(code, Answer::busy().after(2));
  uint32_t slot = 0;
  core::current_request_slot(slot);
  core::fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(core::post_and_wait(code, true), -1);
  EXPECT_EQ(clock.slept_ms(), 2u) << "two polls saw no response";
}

}  // namespace
}  // namespace kelvo::testing
