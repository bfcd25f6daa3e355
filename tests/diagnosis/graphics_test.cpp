// The graphics command stream against the simulated CNC: the ring in the raw window arranged by
// the test (or filled by the CNC side of sim/), the start and stop requests as received.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/trace_log.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/graphics_handlers.h"
#include "tests/diagnosis/byte_channel_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace gr = sim::graphics_ring;

constexpr uint32_t ring_base = gr::anchor + 0xf400;  // where the starts put the ring

class GraphicsTest : public ByteChannelTest {
 protected:
  // A started stream of position drawing over a ring with indexes r and w, its bytes counting
  // up from 0x20 at index 0.
  void started_ring(uint16_t r, uint16_t w) {
    ASSERT_EQ(cnc_startdrawpos(h), 0);
    set_ring(r, w);
  }
  void set_ring(uint16_t r, uint16_t w) {
    const bytes data = counting(gr::ring_bytes, 0x20);
    mem().poke_bytes(sim::window_space, sim::window_base + ring_base + gr::data, data.data(),
                     data.size());
    mem().set_window16(ring_base + gr::read_index, r);
    mem().set_window16(ring_base + gr::write_index, w);
  }
  uint16_t read_index() { return mem().window16(ring_base + gr::read_index); }
};

TEST_F(GraphicsTest, ReadCopiesWithoutTaking) {
  struct Case {
    uint16_t r;
    uint16_t w;
    int16_t wanted;
    bytes expected;
  };
  bytes wrapped;  // indexes 250..255 and 0..3
  for (uint16_t i : {250, 251, 252, 253, 254, 255, 0, 1, 2, 3})
    wrapped.push_back(static_cast<uint8_t>(0x20 + i));
  const Case cases[] = {
      {250, 4, 100, wrapped},
      {10, 20, 3, {0x2a, 0x2b, 0x2c}},
      {0, 255, 255, counting(255, 0x20)},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << ", " << c.w << ", " << c.wanted);
    started_ring(c.r, c.w);
    bytes got(static_cast<size_t>(c.wanted) + 1, 0xee);
    int16_t length = c.wanted;
    EXPECT_EQ(cnc_rdgrphcmd(h, &length, got.data()), 0);
    ASSERT_EQ(length, static_cast<int16_t>(c.expected.size()));
    EXPECT_EQ(bytes(got.begin(), got.begin() + length), c.expected);
    EXPECT_EQ(got[static_cast<size_t>(length)], 0xee);
    EXPECT_EQ(read_index(), c.r);
  }
}

TEST_F(GraphicsTest, Advance) {
  struct Case {
    uint16_t r;
    uint16_t w;
    int16_t count;
    int16_t expected;
    uint16_t r_after;
  };
  const Case cases[] = {
      {250, 4, 10, 0, 4},   {250, 4, 11, 5, 250}, {250, 4, 5, 0, 255}, {250, 4, 6, 0, 0},
      {10, 20, 10, 0, 20},  {10, 20, 11, 5, 10},  {10, 10, 0, 0, 10},  {10, 10, 1, 5, 10},
      {10, 20, 256, 5, 10}, {10, 20, -1, 5, 10},  {0, 300, 256, 5, 0}, {0, 300, 1, -2, 0},
      {300, 4, 1, -2, 300},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << ", " << c.w << ", " << c.count);
    started_ring(c.r, c.w);
    EXPECT_EQ(cnc_wrgrphcmdptr(h, c.count), c.expected);
    EXPECT_EQ(read_index(), c.r_after);
  }
}

// Indexes the ring cannot hold: nothing is copied and no index moves.
TEST_F(GraphicsTest, IndexesOutOfTheRing) {
  open();
  for (const auto& [r, w] : {std::pair<uint16_t, uint16_t>{0, 300}, {256, 4}, {0xffff, 0}}) {
    SCOPED_TRACE(testing::Message() << r << ", " << w);
    started_ring(r, w);
    bytes got(16, 0xee);
    int16_t length = 16;
    EXPECT_EQ(cnc_rdgrphcmd(h, &length, got.data()), -2);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(got, bytes(16, 0xee));
    EXPECT_EQ(cnc_wrgrphcmdptr(h, 1), -2);
    if (w > 255) {
      EXPECT_EQ(cnc_clrgrphcmd(h), -2);
    }
    EXPECT_EQ(read_index(), r);
  }
}

TEST_F(GraphicsTest, RefusedReads) {
  open();
  set_ring(3, 9);
  bytes got(8);
  int16_t length = 8;
  EXPECT_EQ(cnc_rdgrphcmd(h, &length, got.data()), 1);  // no stream started
  EXPECT_EQ(cnc_wrgrphcmdptr(h, 1), 1);
  ASSERT_EQ(cnc_startdyngrph(h), 0);  // either stream opens the reads
  set_ring(3, 9);
  for (const int16_t bad : {0, -1}) {
    length = bad;
    EXPECT_EQ(cnc_rdgrphcmd(h, &length, got.data()), 2);
    EXPECT_EQ(length, bad);
  }
  set_ring(9, 9);
  length = 8;
  EXPECT_EQ(cnc_rdgrphcmd(h, &length, got.data()), 10);
  EXPECT_EQ(length, 8);
}

// Clearing and the cancel flag need no stream; a stop of a stream not started answers 1 and
// still drops the unread bytes.
TEST_F(GraphicsTest, WithoutAStream) {
  open();
  mem().set_window32(gr::anchor, 0xf400);
  set_ring(3, 9);
  mem().set_window16(ring_base + gr::cancel_flag, 0x8001);
  int16_t flag = 0;
  EXPECT_EQ(cnc_rdgrphcanflg(h, &flag), 0);
  EXPECT_EQ(static_cast<uint16_t>(flag), 0x8001);
  EXPECT_EQ(cnc_clrgrphcmd(h), 0);
  EXPECT_EQ(read_index(), 9);
  set_ring(3, 9);
  for (auto stop : {cnc_stopdrawpos, cnc_stopdyngrph}) {
    set_ring(3, 9);
    EXPECT_EQ(stop(h), 1);
    EXPECT_EQ(read_index(), 9);
  }
  EXPECT_TRUE(server->log_of(gr::stop_drawpos).empty());
  EXPECT_TRUE(server->log_of(gr::stop_dyngrph).empty());
}

TEST_F(GraphicsTest, StartsAndStops) {
  struct Case {
    int16_t(KV_CALL* start)(uint16_t);
    int16_t(KV_CALL* stop)(uint16_t);
    uint16_t start_code;
    uint16_t stop_code;
  };
  const Case cases[] = {{cnc_startdrawpos, cnc_stopdrawpos, gr::start_drawpos, gr::stop_drawpos},
                        {cnc_startdyngrph, cnc_stopdyngrph, gr::start_dyngrph, gr::stop_dyngrph}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_code);
    server->clear_log();
    // A refused start leaves the stream stopped.
    server->answer(c.start_code, sim::Answer::fail(4));
    EXPECT_EQ(c.start(h), 4);
    EXPECT_EQ(c.stop(h), 1);
    server->answer(c.start_code, sim::Answer::ok());
    mem().set_window32(gr::anchor, 0);
    EXPECT_EQ(c.start(h), 0);
    EXPECT_EQ(mem().window32(gr::anchor), 0xf400u);
    ASSERT_EQ(server->log_of(c.start_code).size(), 2u);
    EXPECT_EQ(server->log_of(c.start_code)[1].slot_length, 6);
    // A refused stop keeps the stream, and drops the unread bytes all the same.
    set_ring(3, 9);
    server->answer(c.stop_code, sim::Answer::fail(5));
    EXPECT_EQ(c.stop(h), 5);
    EXPECT_EQ(read_index(), 9);
    server->answer(c.stop_code, sim::Answer::ok());
    EXPECT_EQ(c.stop(h), 0);
    EXPECT_EQ(c.stop(h), 1);
    EXPECT_EQ(server->log_of(c.stop_code).size(), 2u);
  }
}

// The position drawing start's output line lacks the parenthesis that closes its call line.
TEST_F(GraphicsTest, StartOfPositionDrawingTracesItsOwnOutputLine) {
  open();
  core::set_trace_level(4);
  mark_trace();
  ASSERT_EQ(cnc_startdrawpos(h), 0);
  ASSERT_EQ(cnc_startdyngrph(h), 0);
  EXPECT_EQ(trace_texts(),
            (std::vector<std::string>{"cnc_startdrawpos(1)", "cnc_startdrawpos(1(Out)",
                                      "cnc_startdyngrph(1)", "cnc_startdyngrph(1)(Out)"}));
  core::set_trace_level(0);
}

// The whole stream through the CNC side, on path 2 (the ring is path 1's): the CNC keeps at
// most 255 bytes unread and refills as the library takes them.
TEST_F(GraphicsTest, StreamThroughTheCnc) {
  cnc = sim::CncImage::two_path();
  open();
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  sim::GraphicsPlan plan;
  plan.dyngrph = sim::graphics_bytes(true, 700);
  plan.cancel_flag = 1;
  sim::install_graphics_handlers(*server, mem(), plan);
  ASSERT_EQ(cnc_startdyngrph(h), 0);
  bytes got;
  for (int i = 0; i < 100 && got.size() < 700; ++i) {
    bytes chunk(100);
    int16_t length = 100;
    const int16_t rc = cnc_rdgrphcmd(h, &length, chunk.data());
    ASSERT_EQ(rc, 0);
    got.insert(got.end(), chunk.begin(), chunk.begin() + length);
    ASSERT_EQ(cnc_wrgrphcmdptr(h, length), 0);
  }
  EXPECT_EQ(got, plan.dyngrph);
  int16_t flag = 0;
  EXPECT_EQ(cnc_rdgrphcanflg(h, &flag), 0);
  EXPECT_EQ(flag, 1);
  bytes b(4);
  int16_t length = 4;
  EXPECT_EQ(cnc_rdgrphcmd(h, &length, b.data()), 10);
  EXPECT_EQ(cnc_stopdyngrph(h), 0);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
