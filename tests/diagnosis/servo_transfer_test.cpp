// The servo data transfer against the simulated CNC: the rings and control blocks of tables 317,
// 318, 470 and 471 arranged by the test (or run by the CNC side of sim/), the start and stop
// requests as the CNC received them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/trace_log.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/servo_transfer_handlers.h"
#include "tests/diagnosis/byte_channel_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace st = sim::servo_transfer;

class ServoTransferTest : public ByteChannelTest {
 protected:
  void open_with_tables(int channels = 2) {
    sim::add_servo_transfer_tables(cnc, channels);
    open();
  }
  sim::BusPlace control(int ch) { return table_place(st::control_tables[ch]); }
  sim::BusPlace ring(int ch) { return table_place(st::ring_tables[ch]); }
  void set_control(int ch, uint16_t r, uint16_t w, uint16_t state = 0, uint16_t end = 0) {
    set_word(control(ch), st::read_offset, r);
    set_word(control(ch), st::write_offset, w);
    set_word(control(ch), st::state, state);
    set_word(control(ch), st::end_code, end);
  }
  uint16_t field(int ch, uint32_t offset) { return word_at(control(ch), offset); }
};

// Bytes from 0xFFF0 to 0x0010: both reads deliver them in the ring's order, the last 0x10 from
// the ring's start, and leave the read offset at 0x10.
TEST_F(ServoTransferTest, ReadsAcrossTheRingsEnd) {
  open_with_tables();
  const bytes tail = counting(0x10, 0x40);
  const bytes head = counting(0x10, 0x80);
  bytes expected = tail;
  expected.insert(expected.end(), head.begin(), head.end());
  for (const bool block_read : {false, true}) {
    SCOPED_TRACE(block_read ? "cnc_svdtrddata2" : "cnc_svdtrddata");
    ASSERT_EQ(cnc_svdtstartrd(h, 1), 0);
    set_control(0, 0xfff0, 0x0010);
    set_bytes(ring(0), 0xfff0, tail);
    set_bytes(ring(0), 0, head);
    bytes got(0x100, 0xee);
    int16_t status = 0;
    int32_t length = 0x100;
    const int16_t rc =
        block_read ? cnc_svdtrddata2(h, &status, &length, got.data(), nullptr, nullptr, nullptr)
                   : cnc_svdtrddata(h, &status, &length, got.data());
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(length, 0x20);
    EXPECT_EQ(bytes(got.begin(), got.begin() + 0x20), expected);
    EXPECT_EQ(got[0x20], 0xee);  // nothing past the bytes read
    EXPECT_EQ(status, 1);        // the CNC is still running
    EXPECT_EQ(field(0, st::read_offset), 0x10);
    EXPECT_EQ(cnc_svdtstopexec(h), 0);
  }
}

// A write keeps one byte free: with the read offset one ahead nothing fits.
TEST_F(ServoTransferTest, WriteIntoAFullRingAnswers10) {
  open_with_tables();
  const bytes data = counting(8);
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two ? "cnc_svdtwrdata2" : "cnc_svdtwrdata");
    ASSERT_EQ(cnc_svdtstartwr(h, 1), 0);
    set_control(0, 5, 4);
    int16_t status = -9;
    int32_t length = 8;
    const int16_t rc =
        two ? cnc_svdtwrdata2(h, &status, &length, data.data(), nullptr, nullptr, nullptr)
            : cnc_svdtwrdata(h, &status, &length, data.data());
    EXPECT_EQ(rc, 10);
    EXPECT_EQ(field(0, st::write_offset), 4);
    if (!two) {  // the one-channel call leaves status and length as they were
      EXPECT_EQ(status, -9);
      EXPECT_EQ(length, 8);
    }
    EXPECT_EQ(cnc_svdtstopexec(h), 0);
  }
}

// Bytes written at the write offset, wrapping at the ring's end, the write offset moved after
// them.
TEST_F(ServoTransferTest, WritesAcrossTheRingsEnd) {
  open_with_tables();
  ASSERT_EQ(cnc_svdtstartwr(h, 1), 0);
  set_control(0, 0x20, 0xfffc);
  const bytes data = counting(8, 0x10);
  int16_t status = 0;
  int32_t length = 8;
  ASSERT_EQ(cnc_svdtwrdata(h, &status, &length, data.data()), 0);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(bytes_at(ring(0), 0xfffc, 4), bytes(data.begin(), data.begin() + 4));
  EXPECT_EQ(bytes_at(ring(0), 0, 4), bytes(data.begin() + 4, data.end()));
  EXPECT_EQ(field(0, st::write_offset), 4);
}

// The two-channel read: channel 0 finished and empty, channel 1 ended with code 9. The end code
// and the target number reach the detail words; the two-channel end answers 5 after the reset.
TEST_F(ServoTransferTest, EndCodeOfTheSecondChannel) {
  open_with_tables();
  ASSERT_EQ(cnc_svdtstartrd2(h, 5, 7), 0);
  set_control(0, 0x30, 0x30, st::read_done);
  set_control(1, 0, 0, st::read_done, 9);
  bytes b0(16), b1(16);
  int16_t s0 = 0, s1 = 0;
  int32_t n0 = 16, n1 = 16;
  EXPECT_EQ(cnc_svdtrddata2(h, &s0, &n0, b0.data(), &s1, &n1, b1.data()), 5);
  EXPECT_EQ(s0, 3);
  EXPECT_EQ(n0, 0);
  kv_detail_error d = details();
  EXPECT_EQ(d.number, 9);
  EXPECT_EQ(d.data, 7);

  EXPECT_EQ(cnc_svdtendrd2(h), 5);
  d = details();
  EXPECT_EQ(d.number, 9);
  EXPECT_EQ(d.data, 7);
  EXPECT_EQ(field(0, st::state), 0);
  EXPECT_EQ(field(1, st::state), 0);
  int16_t status = 0;
  int32_t length = 4;
  EXPECT_EQ(cnc_svdtrddata(h, &status, &length, b0.data()), 1);  // idle
}

TEST_F(ServoTransferTest, EndsOfTransfers) {
  struct Case {
    const char* name;
    bool reading;
    uint16_t state;
    uint16_t end_code;
    bool empty;
    int16_t(KV_CALL* end)(uint16_t);
    int16_t expected;
    bool stays_open;
  };
  const Case cases[] = {
      {"read end, finished and empty", true, st::read_done, 0, true, cnc_svdtendrd, 0, false},
      {"read end, bytes left", true, st::read_done, 0, false, cnc_svdtendrd, 13, true},
      {"read end, running", true, 0, 0, true, cnc_svdtendrd, 13, true},
      {"read end, end code", true, st::read_done, 4, false, cnc_svdtendrd, 5, false},
      {"two-channel read end, finished", true, st::read_done, 0, true, cnc_svdtendrd2, 0, false},
      {"two-channel read end, running", true, 0, 0, true, cnc_svdtendrd2, 13, true},
      {"two-channel read end, end code", true, st::read_done, 4, true, cnc_svdtendrd2, 5, false},
      {"write end, finished", false, st::write_done, 0, true, cnc_svdtendwr, 0, false},
      {"write end, running", false, 0, 0, true, cnc_svdtendwr, -1, true},
      {"write end, end code", false, st::write_done, 4, true, cnc_svdtendwr, 5, false},
      {"two-channel write end, running", false, 0, 0, true, cnc_svdtendwr2, -1, true},
      {"two-channel write end, end code", false, st::write_done, 4, true, cnc_svdtendwr2, 5, false},
  };
  open_with_tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.reading ? cnc_svdtstartrd(h, 2) : cnc_svdtstartwr(h, 2), 0);
    set_control(0, 0, c.empty ? 0 : 8, c.state, c.end_code);
    EXPECT_EQ(c.end(h), c.expected);
    EXPECT_EQ(field(0, st::state), c.stays_open ? c.state : 0);
    // A second end finds the transfer still open, or answers 1.
    set_control(0, 0, 0, c.reading ? st::read_done : st::write_done);
    EXPECT_EQ(c.end(h), c.stays_open ? 0 : 1);
  }
}

// The start requests: one channel in the short form with its words behind the counted bytes,
// two channels with two zero data bytes; equal targets answer 3 without a request.
TEST_F(ServoTransferTest, StartRequests) {
  struct Case {
    int16_t first;
    int16_t second;
    int16_t expected;
    uint16_t slot_length;
    std::array<uint16_t, 3> arguments;
    bytes data;
  };
  const Case cases[] = {
      {3, 3, 3, 0, {}, {}},
      {0, 0, 3, 0, {}, {}},
      {3, 0, 0, 6, {1, 3, 1}, {}},
      {3, 4, 0, 14, {0, 3, 4}, {0, 0}},
  };
  open_with_tables();
  for (const bool reading : {true, false}) {
    const uint16_t code = reading ? st::start_read : st::start_write;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << code << ": " << c.first << ", " << c.second);
      server->clear_log();
      EXPECT_EQ(
          reading ? cnc_svdtstartrd2(h, c.first, c.second) : cnc_svdtstartwr2(h, c.first, c.second),
          c.expected);
      const auto log = server->log_of(code);
      if (c.expected != 0) {
        EXPECT_TRUE(log.empty());
        continue;
      }
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].slot_length, c.slot_length);
      EXPECT_EQ(log[0].arguments, c.arguments);
      EXPECT_EQ(log[0].data, c.data);
      EXPECT_EQ(cnc_svdtstopexec(h), 0);
    }
  }
}

TEST_F(ServoTransferTest, RefusedStartLeavesTheLibraryIdle) {
  open_with_tables();
  server->answer(st::start_read, sim::Answer::fail(7));
  EXPECT_EQ(cnc_svdtstartrd(h, 1), 7);
  bytes b(4);
  int16_t status = 0;
  int32_t length = 4;
  EXPECT_EQ(cnc_svdtrddata(h, &status, &length, b.data()), 1);
}

TEST_F(ServoTransferTest, StopSendsItsRequestAlways) {
  open_with_tables();
  EXPECT_EQ(cnc_svdtstopexec(h), 1);
  ASSERT_EQ(server->log_of(st::stop).size(), 1u);
  ASSERT_EQ(cnc_svdtstartwr(h, 1), 0);
  set_word(control(0), st::state, 2);
  EXPECT_EQ(cnc_svdtstopexec(h), 0);
  EXPECT_EQ(server->log_of(st::stop).size(), 2u);
  EXPECT_EQ(field(0, st::state), 0);
  // A CNC that refuses the stop still leaves the library idle.
  ASSERT_EQ(cnc_svdtstartwr(h, 1), 0);
  server->answer(st::stop, sim::Answer::fail(5));
  EXPECT_EQ(cnc_svdtstopexec(h), 0);
  const bytes b(4);
  int16_t status = 0;
  int32_t length = 4;
  EXPECT_EQ(cnc_svdtwrdata(h, &status, &length, b.data()), 1);
}

// Lengths and directions the data calls refuse.
TEST_F(ServoTransferTest, RefusedDataCalls) {
  open_with_tables();
  bytes b(8);
  int16_t status = 0;
  int32_t length = 0;
  EXPECT_EQ(cnc_svdtrddata(h, &status, &length, b.data()), 1);  // nothing started
  ASSERT_EQ(cnc_svdtstartrd(h, 1), 0);
  EXPECT_EQ(cnc_svdtwrdata(h, &status, &length, b.data()), 1);  // the other direction
  for (const int32_t bad : {0, -1}) {
    length = bad;
    EXPECT_EQ(cnc_svdtrddata(h, &status, &length, b.data()), 2);
  }
  for (const int32_t bad : {-1, 0x10000}) {
    length = bad;
    EXPECT_EQ(cnc_svdtrddata2(h, &status, &length, b.data(), nullptr, nullptr, nullptr), 2);
  }
  // Length 0 on channel 0 of the block read: status 1, and channel 1 is still served.
  ASSERT_EQ(cnc_svdtstopexec(h), 0);
  ASSERT_EQ(cnc_svdtstartrd2(h, 1, 2), 0);
  set_control(0, 0, 4);
  set_control(1, 0, 4);
  set_bytes(ring(1), 0, {9, 8, 7, 6});
  int16_t s0 = 0, s1 = 0;
  int32_t n0 = 0, n1 = 8;
  EXPECT_EQ(cnc_svdtrddata2(h, &s0, &n0, b.data(), &s1, &n1, b.data()), 0);
  EXPECT_EQ(s0, 1);
  EXPECT_EQ(n1, 4);
  EXPECT_EQ(bytes(b.begin(), b.begin() + 4), (bytes{9, 8, 7, 6}));
  // A second channel active with its pointers missing.
  n0 = 4;
  EXPECT_EQ(cnc_svdtrddata2(h, &s0, &n0, b.data(), nullptr, nullptr, nullptr), 2);
}

// 10 only when no channel moved a byte.
TEST_F(ServoTransferTest, EmptyChannelsOfTheBlockRead) {
  struct Case {
    uint16_t w0;
    uint16_t w1;
    int16_t expected;
  };
  const Case cases[] = {{0, 0, 10}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
  open_with_tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w0 << ", " << c.w1);
    ASSERT_EQ(cnc_svdtstartrd2(h, 1, 2), 0);
    set_control(0, 0, c.w0);
    set_control(1, 0, c.w1);
    bytes b0(8), b1(8);
    int16_t s0 = 0, s1 = 0;
    int32_t n0 = 8, n1 = 8;
    EXPECT_EQ(cnc_svdtrddata2(h, &s0, &n0, b0.data(), &s1, &n1, b1.data()), c.expected);
    EXPECT_EQ(n0, c.w0);
    EXPECT_EQ(n1, c.w1);
    ASSERT_EQ(cnc_svdtstopexec(h), 0);
  }
}

// The block calls' output lines show both status words after the call, a null pointer's as -1.
TEST_F(ServoTransferTest, BlockCallsTraceTheirStatusWordsAfterTheCall) {
  open_with_tables();
  core::set_trace_level(4);
  const auto hex = [](const void* p) { return core::test::hex_pointer(p); };
  bytes b0(8);
  int16_t s0 = 0;
  int32_t n0 = 8;
  ASSERT_EQ(cnc_svdtstartrd(h, 1), 0);
  set_control(0, 0, 4);
  mark_trace();
  ASSERT_EQ(cnc_svdtrddata2(h, &s0, &n0, b0.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(trace_texts(),
            (std::vector<std::string>{"cnc_svdtrddata2(1 " + hex(&s0) + " " + hex(&n0) + "(8) " +
                                          hex(b0.data()) + " 00000000H 00000000H(-1) 00000000H)",
                                      "cnc_svdtrddata2(1 " + hex(&s0) + "(" + std::to_string(s0) +
                                          ") " + hex(&n0) + "(4) " + hex(b0.data()) +
                                          " 00000000H(-1) 00000000H(-1) 00000000H)(Out)"}));
  ASSERT_EQ(cnc_svdtstopexec(h), 0);
  ASSERT_EQ(cnc_svdtstartwr(h, 1), 0);
  set_control(0, 0, 0);
  int16_t s1 = 7;
  int32_t n1 = 0;
  mark_trace();
  ASSERT_EQ(cnc_svdtwrdata2(h, &s0, &n0, b0.data(), &s1, &n1, b0.data()), 0);
  const std::vector<std::string> lines = trace_texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "cnc_svdtwrdata2(1 " + hex(&s0) + "(" + std::to_string(s0) + ") " + hex(&n0) +
                          "(" + std::to_string(n0) + ") " + hex(b0.data()) + " " + hex(&s1) +
                          "(7) " + hex(&n1) + "(0) " + hex(b0.data()) + ")(Out)");
  core::set_trace_level(0);
}

TEST_F(ServoTransferTest, MissingTables) {
  struct Case {
    const char* name;
    uint16_t directory_count;  // 0: as laid
    int channels;
    int16_t one_channel;
    int16_t two_channels;  // a two-channel start
  };
  const Case cases[] = {
      {"directory ends before 318", 300, 2, -7, -7},
      {"directory ends before 471", 0, 1, 0, -7},
      {"no channel 1 tables", 500, 1, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cnc = sim::CncImage::mill();
    sim::add_servo_transfer_tables(cnc, c.channels);
    if (c.directory_count != 0) cnc.path(1).directory_count(c.directory_count);
    open();
    EXPECT_EQ(cnc_svdtstartrd(h, 1), c.one_channel);
    EXPECT_EQ(cnc_svdtstartrd2(h, 1, 2), c.two_channels);
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
  }
  cnc = sim::CncImage::mill();
  cnc.path(1).empty_table(st::control_tables[0], st::control_size);  // no ring
  open();
  EXPECT_EQ(cnc_svdtstartrd(h, 1), 6);
  EXPECT_EQ(cnc_svdtstopexec(h), 6);
}

// Whole streams through the CNC side: the CNC fills the ring 0x300 bytes a step, or drains it,
// the library reads (or writes) until the CNC shows it is done, and the bytes arrive whole.
TEST_F(ServoTransferTest, StreamsThroughTheCnc) {
  open_with_tables();
  sim::ServoTransferPlan plan;
  plan.rate = 0x300;
  plan.channels[0].produced = sim::servo_transfer_bytes(0, 0x14000);
  plan.channels[0].taken = 0x12345;
  auto side = sim::install_servo_transfer_handlers(*server, mem(), plan);

  ASSERT_EQ(cnc_svdtstartrd(h, 1), 0);
  bytes got;
  int16_t status = 1;
  for (int polls = 0; status != 3 && polls < 10000; ++polls) {
    bytes chunk(0x1000);
    int32_t length = 0x1000;
    const int16_t rc = cnc_svdtrddata(h, &status, &length, chunk.data());
    ASSERT_TRUE(rc == 0 || rc == 10) << rc;
    if (rc == 0) got.insert(got.end(), chunk.begin(), chunk.begin() + length);
  }
  EXPECT_EQ(got, plan.channels[0].produced);
  EXPECT_EQ(cnc_svdtendrd(h), 0);

  // The CNC takes what the library wrote at each write of its offset (a CNC slower than that
  // would leave the ring full between two library writes, with nothing to make it go on).
  plan.rate = 0;
  side->set_plan(plan);
  ASSERT_EQ(cnc_svdtstartwr(h, 1), 0);
  const bytes sent = sim::servo_transfer_bytes(1, 0x20000);
  size_t at = 0;
  status = 2;
  for (int polls = 0; status != 4 && polls < 10000; ++polls) {
    int32_t length = static_cast<int32_t>(std::min<size_t>(0x2000, sent.size() - at));
    const int16_t rc =
        cnc_svdtwrdata2(h, &status, &length, sent.data() + at, nullptr, nullptr, nullptr);
    ASSERT_TRUE(rc == 0 || rc == 10) << rc;
    if (rc == 0) at += static_cast<size_t>(length);
  }
  EXPECT_EQ(cnc_svdtendwr2(h), 0);
  const bytes taken = side->channel(0)->taken();
  EXPECT_EQ(taken, bytes(sent.begin(), sent.begin() + 0x12345));
}

}  // namespace
}  // namespace kelvo::diagnosis::test
