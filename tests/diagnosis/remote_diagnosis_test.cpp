// Remote diagnosis against the simulated CNC: the block area and outgoing ring in the raw window
// arranged by the test (or run by the CNC side of sim/), the requests as received.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/remote_diagnosis_handlers.h"
#include "tests/diagnosis/byte_channel_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace rd = sim::remote_diagnosis;

// Checks both directions of remote diagnosis: blocks taken from the CNC's block area, and bytes
// written to a ring of 8192 bytes that the CNC empties. Most tests set the state, length and index
// words in the raw window themselves, make one library call, then inspect the window again. The
// exchange test instead installs CNC-side handlers that offer blocks, such as those built here,
// and drain the ring. Reads and writes answer 1 until cnc_startrmtdgn has succeeded, while the
// line state needs no start.
sim::RemoteBlock block_of(bytes data, int16_t status = 0) {
  return {.data = std::move(data), .status = status, .length = std::nullopt};
}

class RemoteDiagnosisTest : public ByteChannelTest {
 protected:
  // Returns void because ASSERT_EQ can only be used in a function without a return value.
  void started() {
    open();
    ASSERT_EQ(cnc_startrmtdgn(h), 0);
  }
  // The length word is independent of the size of data, which lets a test announce 3000 or -1
  // bytes while it supplies 2028.
  void block(uint16_t state, int16_t status, int16_t length, const bytes& data = {}) {
    mem().set_window16(rd::block_state, state);
    mem().set_window16(rd::block_status, static_cast<uint16_t>(status));
    mem().set_window16(rd::block_length, static_cast<uint16_t>(length));
    mem().poke_bytes(sim::window_space, sim::window_base + rd::block_data, data.data(),
                     data.size());
  }
  void indexes(uint16_t r, uint16_t w) {
    mem().set_window16(rd::ring_reader, r);
    mem().set_window16(rd::ring_writer, w);
  }
  uint16_t word(uint32_t offset) { return mem().window16(offset); }
  // Reads straight on from the given offset without wrapping, so a caller checking a wrapped write
  // must ask for its two pieces separately.
  bytes ring_bytes(uint32_t at, size_t n) {
    bytes out(n);
    mem().peek_bytes(sim::window_space, sim::window_base + rd::ring_data + at, out.data(), n);
    return out;
  }
};

TEST_F(RemoteDiagnosisTest, TakesTheIncomingBlock) {
  struct Case {
    const char* name;
    int16_t status;
    int16_t length;
    int16_t expected;
    int32_t length_after;
    uint16_t state_after;
  };
  // Lengths 0 to 2028 are accepted. A block the CNC marks with status -1 is refused but the call
  // still answers 0, with length 0; a length outside the range answers 5. Either way the state
  // word becomes refused, not taken.
  const Case cases[] = {
      {"7 bytes", 0, 7, 0, 7, rd::taken},
      {"the whole area", 0, 2028, 0, 2028, rd::taken},
      {"empty block", 0, 0, 0, 0, rd::taken},
      {"refused by its status", -1, 7, 0, 0, rd::refused},
      {"longer than the area", 0, 3000, 5, 0, rd::refused},
      {"one past the area", 0, 2029, 5, 0, rd::refused},
      {"negative length", 0, -1, 5, 0, rd::refused},
  };
  started();
  const bytes data = counting(2028, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The block is laid anew on each pass, because the previous call has left the state word at
    // taken or refused.
    block(rd::ready, c.status, c.length, data);
    bytes got(2028 + 8, 0xee);
    // Starts at a value no case expects, so the call has to store a length even when it refuses
    // the block.
    int32_t length = -5;
    EXPECT_EQ(cnc_rdrmtdgn(h, &length, got.data()), c.expected);
    EXPECT_EQ(length, c.length_after);
    EXPECT_EQ(word(rd::block_state), c.state_after);
    EXPECT_EQ(bytes(got.begin(), got.begin() + c.length_after),
              bytes(data.begin(), data.begin() + c.length_after));
    // The byte right behind the copied data keeps its filler. For a refused block that is byte 0,
    // so the copy never started.
    EXPECT_EQ(got[static_cast<size_t>(c.length_after)], 0xee);
  }
}

// Every failure leaves length 0, the entry check's and a bad handle's included.
TEST_F(RemoteDiagnosisTest, FailuresLeaveLengthZero) {
  open();
  bytes got(16);
  int32_t length = 9;
  EXPECT_EQ(cnc_rdrmtdgn(h, &length, got.data()), 1);  // not started
  EXPECT_EQ(length, 0);
  ASSERT_EQ(cnc_startrmtdgn(h), 0);
  block(0, 0, 4);
  length = 9;
  EXPECT_EQ(cnc_rdrmtdgn(h, &length, got.data()), 10);  // nothing ready
  EXPECT_EQ(length, 0);
  length = 9;
  // Only a nonzero answer is required for the bad handle; the exact code is left open.
  EXPECT_NE(cnc_rdrmtdgn(static_cast<uint16_t>(h + 1), &length, got.data()), 0);
  EXPECT_EQ(length, 0);
  // With the option byte cleared the call answers 6, even though the start above succeeded.
  connection_of(h)->option_byte = 0;
  length = 9;
  EXPECT_EQ(cnc_rdrmtdgn(h, &length, got.data()), 6);
  EXPECT_EQ(length, 0);
}

TEST_F(RemoteDiagnosisTest, WritesIntoTheOutgoingRing) {
  struct Case {
    uint16_t r;
    uint16_t w;
    int32_t length;
    int16_t expected;
    int32_t written;
    uint16_t w_after;
  };
  // Room is r - w, plus 8192 when r is not above w, less 512 kept free. For r = w = 8000 that is
  // 8192 - 512 = 7680, and the writer moves to 8000 + 7680 - 8192 = 7488. A longer request is cut
  // to the room and still answers 0; no room answers 10, a bad index -2 and a length below 1
  // answers 2.
  const Case cases[] = {
      {8000, 8000, 8000, 0, 7680, 7488},  // room 7680, wrapping at 8192
      {8000, 8000, 500, 0, 500, 308},     // 192 at the end, 308 at the start
      {0, 0, 7680, 0, 7680, 7680},
      {1000, 0, 800, 0, 488, 488},  // room r - w - 512
      {100, 99, 1, 10, 1, 99},      // r = w + 1: no room
      {600, 88, 5, 10, 5, 88},      // room exactly 0
      {600, 7692, 500, 0, 500, 0},  // ends exactly at the ring's end
      {0, 8192, 5, -2, 5, 8192},    // an index the ring cannot hold
      {9000, 0, 5, -2, 5, 0},
      {0, 0, 0, 2, 0, 0},
      {0, 0, -1, 2, -1, 0},
  };
  started();
  const bytes data = counting(8000, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << ", " << c.w << ", " << c.length);
    indexes(c.r, c.w);
    // A snapshot of the whole ring, so that a failing call can be shown to have changed none of
    // its bytes.
    const bytes before = ring_bytes(0, rd::ring_bytes);
    int32_t length = c.length;
    EXPECT_EQ(cnc_wrrmtdgn(h, &length, data.data()), c.expected);
    EXPECT_EQ(length, c.written);
    EXPECT_EQ(word(rd::ring_writer), c.w_after);
    if (c.expected != 0) {
      EXPECT_EQ(ring_bytes(0, rd::ring_bytes), before);
      continue;
    }
    // The part before the ring's end: in the first row min(7680, 8192 - 8000) = 192 bytes, leaving
    // 7488 to be found at offset 0. Without a wrap the second comparison is of two empty ranges.
    const uint32_t first = std::min<uint32_t>(static_cast<uint32_t>(c.written), 8192u - c.w);
    EXPECT_EQ(ring_bytes(c.w, first), bytes(data.begin(), data.begin() + first));
    EXPECT_EQ(ring_bytes(0, static_cast<size_t>(c.written) - first),
              bytes(data.begin() + first, data.begin() + c.written));
  }
}

TEST_F(RemoteDiagnosisTest, StartStopAndStatus) {
  open();
  const bytes b(4);
  int32_t length = 4;
  EXPECT_EQ(cnc_wrrmtdgn(h, &length, b.data()), 1);
  server->answer(rd::start, sim::Answer::fail(3));
  EXPECT_EQ(cnc_startrmtdgn(h), 3);
  // A start the CNC refused must not count as started, so the write still answers 1.
  EXPECT_EQ(cnc_wrrmtdgn(h, &length, b.data()), 1);
  server->answer(rd::start, sim::Answer::ok());
  ASSERT_EQ(cnc_startrmtdgn(h), 0);
  // Equal indexes mean an empty ring, which gives both four-byte writes below enough room.
  indexes(0, 0);
  EXPECT_EQ(cnc_wrrmtdgn(h, &length, b.data()), 0);
  server->answer(rd::stop, sim::Answer::fail(3));
  EXPECT_EQ(cnc_stoprmtdgn(h), 3);  // still started
  EXPECT_EQ(cnc_wrrmtdgn(h, &length, b.data()), 0);
  server->answer(rd::stop, sim::Answer::ok());
  EXPECT_EQ(cnc_stoprmtdgn(h), 0);
  EXPECT_EQ(cnc_wrrmtdgn(h, &length, b.data()), 1);
  EXPECT_EQ(cnc_stoprmtdgn(h), 0);  // a stop needs no start
  EXPECT_EQ(server->log_of(rd::start).at(0).slot_length, 6);

  // The line state needs no start.
  for (const int16_t s : {1, 0}) {
    EXPECT_EQ(cnc_wrcommstatus(h, s), 0);
    EXPECT_EQ(word(rd::comm_status), s);
  }
  // 0x77 is neither line state, so finding it afterwards proves that the refused values 2 and -1
  // were not stored.
  mem().set_window16(rd::comm_status, 0x77);
  for (const int16_t s : {2, -1}) EXPECT_EQ(cnc_wrcommstatus(h, s), 5);
  EXPECT_EQ(word(rd::comm_status), 0x77);
}

TEST_F(RemoteDiagnosisTest, Capability) {
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present);
    cnc = sim::CncImage::mill();
    if (present) sim::set_remote_diagnosis_option(cnc);
    open();
    EXPECT_EQ(cnc_chkrmtdgn(h), present ? 0 : -7);
    // The handle and the server go before the next pass assigns cnc again and opens another
    // machine.
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
  }
}

// Blocks and outgoing bytes through the CNC side: each block taken or refused frees the area
// for the next one; the CNC drains the ring as the library writes.
TEST_F(RemoteDiagnosisTest, ExchangeThroughTheCnc) {
  open();
  auto side = sim::install_remote_diagnosis_handlers(
      *server, mem(),
      {block_of(counting(40)), block_of(counting(8), -3), block_of(counting(5, 9))});
  ASSERT_EQ(cnc_startrmtdgn(h), 0);
  bytes got(KV_RMTDGN_BLOCK);
  std::vector<std::pair<int16_t, int32_t>> answers;
  // One read more than there are blocks: the second is refused and reads as length 0, and the
  // fourth finds nothing ready and answers 10.
  for (int i = 0; i < 4; ++i) {
    int32_t length = 0;
    answers.push_back({cnc_rdrmtdgn(h, &length, got.data()), length});
  }
  const std::vector<std::pair<int16_t, int32_t>> expected = {{0, 40}, {0, 0}, {0, 5}, {10, 0}};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(bytes(got.begin(), got.begin() + 5), counting(5, 9));
  const auto handed = side->handed();
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[1].answer, rd::refused);

  const bytes out = counting(6000, 3);
  // Three writes of 6000 make 18000 bytes, more than the ring holds, so full lengths are possible
  // only if the CNC side drains it in between.
  for (int i = 0; i < 3; ++i) {
    int32_t length = static_cast<int32_t>(out.size());
    ASSERT_EQ(cnc_wrrmtdgn(h, &length, out.data()), 0);
    ASSERT_EQ(length, 6000);
  }
  bytes all = out;
  all.insert(all.end(), out.begin(), out.end());
  all.insert(all.end(), out.begin(), out.end());
  // The drained bytes must match the three copies in order, across the places where the ring
  // wrapped.
  EXPECT_EQ(side->outgoing()->taken(), all);
  EXPECT_EQ(cnc_stoprmtdgn(h), 0);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
