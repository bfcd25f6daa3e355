// The simulated CNC's request server: what it logs, how it answers, responses that wait for room
// in the response ring, and serving on its own thread for two requesting threads.
#include "sim/cnc_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/engines.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "tests/core/attached_fixture.h"
#include "tests/core/image_fixture.h"

namespace kelvo::testing {
namespace {

using sim::Answer;
using sim::CncImage;
using bytes = std::vector<uint8_t>;

// Runs each test on a fresh two-path image with a server built on the fixture's board. No test but
// the last starts the server's own thread: elsewhere a request is served inside the call that
// posts it, so its effects can be checked on the next line.
class CncServerTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    cnc = CncImage::two_path();
    load(cnc);
    server = std::make_unique<sim::CncServer>(*board, cnc);
  }
  void TearDown() override {
    // The server was constructed on *board, so it goes before the base fixture takes its own state
    // down.
    server.reset();
    core::test::release_request_state();
    ImageTest::TearDown();
  }

  // Posts one 12-byte request as the library does.
  int16_t post(uint16_t code, uint16_t a1 = 0, const bytes& data = {}) {
    // A slot that cannot be had gives -2 before anything is filled or posted; otherwise the result
    // is that of post_request, 0 on success.
    uint32_t slot = 0;
    if (core::current_request_slot(slot) != 0) return -2;
    core::fill_request_12(slot, code, a1, 0, 0, data.data(), static_cast<uint32_t>(data.size()));
    return core::post_request();
  }
  sim::RingView ring(uint16_t p, uint16_t code) { return cnc.path(p).ring_view(mem(), code); }

  CncImage cnc;
  std::unique_ptr<sim::CncServer> server;
};

TEST_F(CncServerTest, LogsTheRequestAsReceivedAndAnswersOnTheResponseRing) {
  server->answer(42, Answer::fail(5, {0x02, 0x01, 0x04, 0x03}));
  // The choice of path decides which ring the request goes to: the checks below find it on path 2
  // and expect path 1's index to be still 0.
  select(2);
  ASSERT_EQ(post(42, 7, {1, 2, 3}), 0);

  const auto log = server->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].ring_path, 2);
  EXPECT_EQ(log[0].code, 42);
  EXPECT_EQ(log[0].path, 2);
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{7, 0, 0}));
  EXPECT_EQ(log[0].data, (bytes{1, 2, 3}));
  // The 12-byte request plus its 3 data bytes.
  EXPECT_EQ(log[0].slot_length, 15);
  EXPECT_EQ(ring(2, sim::channel::request).cnc_index(), 1) << "taken by the CNC";
  // A response record is three little-endian words (code, status, data length) and then the data.
  // Here they are 42, 5 and 4, so a failure may carry data too.
  EXPECT_EQ(ring(2, sim::channel::response).record(0),
            (bytes{42, 0, 5, 0, 4, 0, 0x02, 0x01, 0x04, 0x03}));
  // The return value says only whether a response is there; the CNC's own status comes through the
  // pointer. Hence 0 together with status 5.
  int16_t status = 0;
  EXPECT_EQ(core::peek_response(42, &status), 0);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(ring(1, sim::channel::request).cnc_index(), 0) << "path 1's ring saw nothing";
}

// Code 10 uses up its script with 3 and 4, then falls to its handler, which returns the first
// argument, 6. Code 11 has neither script nor handler of its own and gets 9 from on_any.
TEST_F(CncServerTest, ScriptedAnswersComeFirstThenTheHandlerThenTheDefault) {
  server->script(10, {Answer::fail(3), Answer::fail(4)});
  server->on(10, [](const sim::ReceivedRequest& r) { return Answer::fail(r.arguments[0]); });
  server->on_any([](const sim::ReceivedRequest&) { return Answer::fail(9); });
  std::vector<int16_t> statuses;
  for (uint16_t code : {10, 10, 10, 11}) {
    ASSERT_EQ(post(code, 6), 0);
    int16_t status = 0;
    ASSERT_EQ(core::peek_response(code, &status), 0);
    // Takes the answered response off the ring, so that the next peek meets the following one and
    // not this one again.
    core::take_response();
    statuses.push_back(status);
  }
  EXPECT_EQ(statuses, (std::vector<int16_t>{3, 4, 6, 9}));
}

TEST_F(CncServerTest, AnAnswerAfterPollsIsSeenOnlyThen) {
  // Each peek that finds nothing counts as a poll: the first three return -1 and the fourth finds
  // the response.
  server->answer(12, Answer::ok().after(3));
  ASSERT_EQ(post(12), 0);
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(core::peek_response(12), -1) << poll;
  EXPECT_EQ(core::peek_response(12), 0);
}

TEST_F(CncServerTest, NoAnswerAndRingReset) {
  server->answer(13, Answer::none());
  server->answer(14, Answer::reset(sim::channel::dnc));
  ASSERT_EQ(post(13), 0);
  ASSERT_EQ(post(14), 0);
  EXPECT_EQ(ring(1, sim::channel::request).cnc_index(), 2) << "both taken";
  // The index moves only when the CNC writes a response, so 0 after two taken requests shows that
  // neither a missing answer nor a reset leaves a record behind.
  EXPECT_EQ(ring(1, sim::channel::response).cnc_index(), 0) << "neither answered";
  EXPECT_EQ(ring(1, sim::channel::dnc).reset_flag(), 1);
  EXPECT_EQ(server->received(), 2u);
}

TEST_F(CncServerTest, RequestFaultsHoldDelayOrFailEveryAnswer) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  server->answer(30, Answer::ok({0x11, 0x22}));
  // The views read the ring's memory at each call, so these two, made before the first post, show
  // every later change.
  auto request = ring(1, core::request_channel);
  auto response = ring(1, core::response_channel);

  // Held: the request stays in the ring until the hold ends, then it is served as usual.
  server->set_request_faults({true, 0, std::nullopt});
  ASSERT_EQ(post(30), 0);
  EXPECT_EQ(request.cnc_index(), 0);
  EXPECT_EQ(server->received(), 0u);
  // Clearing the faults serves the held request by itself; no serve() call is needed before the
  // index moves to 1.
  server->set_request_faults({});
  EXPECT_EQ(request.cnc_index(), 1);
  EXPECT_EQ(response.record(0), (bytes{30, 0, 0, 0, 2, 0, 0x11, 0x22}));

  // A failure status replaces the answer, data and all; a delay holds each response back.
  server->set_request_faults({false, 0, uint16_t{3}});
  ASSERT_EQ(post(30), 0);
  EXPECT_EQ(response.record(1), (bytes{30, 0, 3, 0, 0, 0}));
  // With 50 ms of delay the response is still held at 49 ms and written at 50. The clock moving
  // does not deliver it: serve() has to run to notice that the time is up. Status 0xffff appears
  // as the bytes 0xff, 0xff.
  server->set_request_faults({false, 50, uint16_t{0xffff}});
  ASSERT_EQ(post(30), 0);
  EXPECT_EQ(response.cnc_index(), 2);
  clock.advance(49);
  server->serve();
  EXPECT_EQ(response.cnc_index(), 2);
  clock.advance(1);
  server->serve();
  EXPECT_EQ(response.cnc_index(), 3);
  EXPECT_EQ(response.record(2), (bytes{30, 0, 0xff, 0xff, 0, 0}));
  platform::set_clock(nullptr);
}

TEST_F(CncServerTest, ResponsesWaitForRoomInTheResponseRing) {
  // Eight slots hold seven responses; the eighth waits until the library takes one.
  for (uint16_t i = 0; i < 8; ++i) ASSERT_EQ(post(20, i), 0);
  auto response = ring(1, sim::channel::response);
  // The index names the slot the CNC writes next. After seven responses, in slots 0 to 6, it is 7,
  // and moving on would make the ring look empty, so the eighth waits.
  EXPECT_EQ(response.cnc_index(), 7);
  // Taking one response is enough to let the waiting one in: it lands in slot 7 and the index
  // wraps from 7 to 0.
  core::take_response();
  EXPECT_EQ(response.cnc_index(), 0);
  EXPECT_EQ(response.record(7), (bytes{20, 0, 0, 0, 0, 0}));
}

// Two threads, each with its own connection, exchange requests under the request lock with the
// server on its own thread; every answer echoes the thread's own data.
TEST_F(CncServerTest, OwnThreadServesTwoRequestingThreads) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  core::engine_config().response_timeout_ms = 600000;
  // Turns off the board's logging only; the server's own log is still kept and is checked at the
  // end.
  board->set_logging(false);
  server->on(30, [](const sim::ReceivedRequest& r) { return Answer::ok(r.data); });
  server->start_thread();

  constexpr uint32_t per_thread = 100;
  const core::connection prototype = *conn;
  // One element per thread: each thread writes only its own, and they are read after both joins,
  // so the counters need no lock.
  std::vector<uint32_t> wrong(2, 0), failed(2, 0);
  auto requester = [&](uint32_t who) {
    core::connection own = prototype;
    // The copy drops the pointer it got from the prototype, so the threads' connections do not
    // share it.
    own.return_point = nullptr;
    core::set_current_connection(&own);
    for (uint32_t i = 0; i < per_thread; ++i) {
      // The thread's number sits above the low 16 bits and i stays below 100, so no two requests
      // carry the same value. Thread 1 at i = 5 sends 0x10005.
      const uint32_t value = who << 16 | i;
      // The lock is held from here until the answer has been read, which keeps the two threads'
      // exchanges from overlapping. The check that each logged request shows waiting 1 rests on
      // this. A lock that was not obtained is counted and must not be given back.
      if (core::take_lock(core::request_channel) != 0) {
        ++failed[who];
        continue;
      }
      auto build = [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
        core::fill_request_12(slot, c, 0, 0, 0, &value, sizeof value);
        ++item;
        return 0;
      };
      auto read = [&](uint32_t buffer, uint16_t length) -> int16_t {
        // Six bytes of code, status and length, then the four echoed bytes at offset 6. The length
        // is tested first, so a shorter response is counted without reading its data.
        if (length != 10 || core::read_window_long(buffer + 6) != value) ++wrong[who];
        return 0;
      };
      if (core::send_read_requests(30, 0, 0, build, read) != 0) ++failed[who];
      core::give_lock(core::request_channel);
    }
    // The connection is a local of this thread, so it is unset before it goes out of scope.
    core::set_current_connection(nullptr);
  };
  std::thread first(requester, 0), second(requester, 1);
  // Both requesters must finish before the server's thread is stopped, as they depend on it for
  // their answers.
  first.join();
  second.join();
  server->stop_thread();

  EXPECT_EQ(wrong, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(failed, (std::vector<uint32_t>{0, 0}));
  const auto log = server->log();
  ASSERT_EQ(log.size(), 2 * per_thread);
  std::set<uint32_t> values;
  for (const auto& r : log) {
    values.insert(r.data_long(0));
    EXPECT_EQ(r.waiting, 1);
  }
  // Together with the log's size of 200, 200 distinct values mean that none was lost and none
  // served twice.
  EXPECT_EQ(values.size(), 2 * per_thread) << "every request arrived once";
}

}  // namespace
}  // namespace kelvo::testing
