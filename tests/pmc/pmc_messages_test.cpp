// The PMC message calls: the read side of channel 32 (too long, empty, single-slot toggling),
// the write side of channel 48 (room, reset, lengths), damaged indexes and lengths, the bounded
// waits on the fake clock, and the locks of path 1 that connections on paths 1 to 4 share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/engines.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/pmc_messages_data.h"
#include "sim/pmc_messages_handlers.h"
#include "tests/pmc/pmc_fixture.h"

namespace kelvo::pmc::test {
namespace {

namespace msg = sim::pmc_messages;
// Size of each slot's buffer in both rings. It is also the limit the tests probe: 32 bytes can be
// written and read, while 33 is refused as a write length and counts as damage when a slot claims
// it.
constexpr uint16_t buffer_size = 32;

// Consecutive values make a shifted or truncated copy show up in a comparison. Values wrap at 256,
// and n = 0 gives an empty message.
bytes counting(size_t n, uint8_t from = 1) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

class PmcMessages : public PmcTest {
 protected:
  // Several tests change ring_room_timeout_ms in the engine configuration, which outlives the
  // fixture, so without the reset a later test would run with the changed bound.
  void TearDown() override {
    PmcTest::TearDown();
    core::reset_engine_config();
  }
  // Both rings with `slots` slots on path 1, the handle opened on `path`.
  void open_rings(uint16_t slots, int16_t path = 1) {
    pmc();
    sim::lay_pmc_message_rings(cnc, 1, slots, buffer_size);
    open(path);
  }
  // Both views are bound to path 1 whatever path the handle is on, and each call builds a fresh
  // one, so an index read through it is the one in memory at that moment.
  sim::RingView from_pmc() { return cnc.path(1).ring_view(mem(), msg::from_pmc); }
  sim::RingView to_pmc() { return cnc.path(1).ring_view(mem(), msg::to_pmc); }
  // Lock n of path 1 is free for this thread: its take is a first one.
  bool lock_free(uint16_t n) {
    // The take runs on the connection of h and returns a nesting count: 1 means nobody held the
    // lock, more means this side had kept it. A count of 0 is a failed take, which must not be
    // given back.
    return with_connection(h, [n] {
      const int count = core::take_path_lock(1, n);
      if (count != 0) core::give_path_lock(1, n);
      return count == 1;
    });
  }
};

TEST_F(PmcMessages, TooLongMessageIsConsumedAndTheNextOneRead) {
  pmc();
  sim::lay_pmc_message_rings(cnc, 1, 4, buffer_size);
  sim::queue_pmc_messages(cnc, 1, {counting(20), counting(5, 0x40)});
  open();
  ASSERT_EQ(from_pmc().cnc_index(), 2);

  bytes buffer(10, 0xee);
  int16_t count = 10;
  // The first message has 20 bytes and the buffer 10. The call answers 2 and leaves count and
  // buffer alone, yet the library's index moves from 0 to 1. Otherwise the same message would
  // block every later read.
  EXPECT_EQ(pmc_crdmsg(h, &count, buffer.data()), 2);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(buffer, bytes(10, 0xee));
  EXPECT_EQ(from_pmc().pc_index(), 1);
  EXPECT_EQ(from_pmc().doorbell_word(0), 1);

  EXPECT_EQ(pmc_crdmsg(h, &count, buffer.data()), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + 5), counting(5, 0x40));
  EXPECT_EQ(from_pmc().pc_index(), 2);

  // Both indexes are now 2, which is how an empty ring looks; the call without a wait answers 10
  // and must not move the index past the PMC's.
  EXPECT_EQ(pmc_crdmsg(h, &count, buffer.data()), 10);  // empty now
  EXPECT_EQ(from_pmc().pc_index(), 2);
}

struct ReadCase {
  std::string name;
  size_t message;  // bytes the PMC sent
  int16_t count;   // the caller's buffer
  int16_t result;
  int16_t count_after;
};
// Lets gtest print the case name in a failure instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class PmcMessageRead : public PmcMessages, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PmcMessageRead, CountAndResultByLength) {
  const ReadCase& c = GetParam();
  pmc();
  sim::lay_pmc_message_rings(cnc, 1, 4, buffer_size);
  sim::queue_pmc_messages(cnc, 1, {counting(c.message)});
  open();
  bytes buffer(buffer_size, 0xee);
  int16_t count = c.count;
  EXPECT_EQ(pmc_rdmsg(h, &count, buffer.data()), c.result);
  EXPECT_EQ(count, c.count_after);
  // The content is compared on success only; a refused read still has a defined count, which was
  // checked above for both outcomes.
  if (c.result == 0) {
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + c.count_after), counting(c.message));
  }
  EXPECT_EQ(from_pmc().pc_index(), 1);  // consumed in every case
  // The message was queued before the call, so even the waiting form of the read must return
  // without a single sleep.
  EXPECT_EQ(clock_.slept_ms(), 0u);
}

// Two refusals leave the caller's count as it was: 13 bytes into 12 keeps 12, and a count of -1
// stays -1. The empty message also answers 2 but sets the count from 10 to 0.
INSTANTIATE_TEST_SUITE_P(Lengths, PmcMessageRead,
                         ::testing::Values(ReadCase{"exact_fit", 12, 12, 0, 12},
                                           ReadCase{"slot_buffer_size", buffer_size, buffer_size, 0,
                                                    buffer_size},
                                           ReadCase{"empty_message", 0, 10, 2, 0},
                                           ReadCase{"negative_count", 3, -1, 2, -1},
                                           ReadCase{"one_too_long", 13, 12, 2, 12}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PmcMessages, SingleSlotRingTogglesTheLibraryIndex) {
  // With one slot an index can't step to a next slot, so it flips between 0 and 1: different
  // indexes mean a message is waiting, equal ones mean the slot is free. Over the three rounds the
  // library's index reads 1, 0, 1.
  open_rings(1);
  auto pmc_side = sim::install_pmc_message_handlers(mem(), 1, false);
  for (int round = 0; round < 3; ++round) {
    // Each round sends other bytes, starting at 0x00, 0x10 and 0x20, so content left over from the
    // previous round can't pass for the new message.
    const bytes sent = counting(4, static_cast<uint8_t>(0x10 * round));
    ASSERT_TRUE(pmc_side->send(sent));
    EXPECT_FALSE(pmc_side->send(sent)) << "the one slot is taken";
    bytes buffer(8);
    int16_t count = 8;
    ASSERT_EQ(pmc_crdmsg(h, &count, buffer.data()), 0);
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + count), sent);
    EXPECT_EQ(from_pmc().pc_index(), (round + 1) % 2);

    const bytes out = counting(3, static_cast<uint8_t>(0x80 + round));
    // While held, the simulated PMC leaves the message in the slot, which keeps the indexes
    // different and makes the second write answer 10. Releasing it lets it take the message, so
    // the next round starts with equal indexes.
    pmc_side->hold(true);
    ASSERT_EQ(pmc_wrmsg(h, 3, out.data()), 0);
    EXPECT_EQ(to_pmc().pc_index(), (round + 1) % 2);
    EXPECT_EQ(pmc_wrmsg(h, 3, out.data()), 10) << "room only while both indexes are equal";
    pmc_side->hold(false);
    EXPECT_EQ(pmc_side->taken().back(), out);
  }
}

// ----- damaged rings -----

struct DamageCase {
  std::string name;
  bool write;
  uint16_t slots;
  uint16_t pmc_index, library_index;
  uint16_t slot_length = 0;  // of the current slot; 0: a sound message
};
std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.name; }

class PmcMessageDamage : public PmcMessages, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PmcMessageDamage, RefusedWithNothingCopiedNorMoved) {
  const DamageCase& c = GetParam();
  open_rings(c.slots);
  sim::RingView ring = c.write ? to_pmc() : from_pmc();
  // The indexes are forced directly into the ring after the handle is open, so the message call
  // itself has to notice them.
  ring.set_cnc_index(c.pmc_index);
  ring.set_pc_index(c.library_index);
  ring.set_slot_length(0, c.slot_length != 0 ? c.slot_length : 4);
  // Taken after the damage is in place, so that the comparison at the end covers only what the
  // call did.
  const bytes before = ring.record(0);
  bytes buffer(64, 0xee);
  int16_t count = 64;
  const int16_t rc =
      c.write ? pmc_wrmsg(h, 4, counting(4).data()) : pmc_crdmsg(h, &count, buffer.data());
  // Damage is answered with -2 before anything happens: no index is repaired, no doorbell rung, no
  // byte copied in either direction, and the caller's count keeps its 64.
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(ring.cnc_index(), c.pmc_index);
  EXPECT_EQ(ring.pc_index(), c.library_index);
  EXPECT_EQ(ring.doorbell_word(0), 0);
  EXPECT_EQ(count, 64);
  EXPECT_EQ(buffer, bytes(64, 0xee));
  EXPECT_EQ(ring.record(0), before);
}

// Four slots allow the indexes 0 to 3, so 4, 7 and 9 are out of range; a single slot allows only 0
// and 1. In the length case the indexes 1 and 0 are sound and announce one message, whose length
// of 33 exceeds the 32-byte slot.
INSTANTIATE_TEST_SUITE_P(
    Rings, PmcMessageDamage,
    ::testing::Values(DamageCase{"read_pmc_index_beyond", false, 4, 7, 0},
                      DamageCase{"read_library_index_beyond", false, 4, 0, 4},
                      DamageCase{"read_single_slot_index_above_1", false, 1, 2, 0},
                      DamageCase{"read_length_above_slot_buffer", false, 4, 1, 0, buffer_size + 1},
                      DamageCase{"write_pmc_index_beyond", true, 4, 4, 0},
                      DamageCase{"write_library_index_beyond", true, 4, 0, 9},
                      DamageCase{"write_single_slot_index_above_1", true, 1, 0, 3}),
    [](const auto& info) { return info.param.name; });

// ----- writing -----

TEST_F(PmcMessages, WriteFindsRoomByTheIndexesAndAcknowledgesAReset) {
  open_rings(4);
  const bytes message = counting(6, 0x30);
  // The library would move from 1 to 2, which is the PMC's index, so the ring counts as full and
  // slot 1 stays untouched. With the library's index at 0 the successor is 1, and the same message
  // goes into slot 0.
  to_pmc().set_cnc_index(2);
  to_pmc().set_pc_index(1);
  EXPECT_EQ(pmc_wrmsg(h, 6, message.data()), 10);
  EXPECT_EQ(to_pmc().pc_index(), 1);
  EXPECT_EQ(to_pmc().slot_length(1), 0);

  to_pmc().set_pc_index(0);
  ASSERT_EQ(pmc_wrmsg(h, 6, message.data()), 0);
  EXPECT_EQ(to_pmc().record(0), message);
  EXPECT_EQ(to_pmc().pc_index(), 1);
  EXPECT_EQ(to_pmc().doorbell_word(0), 1);

  // The write that finds the reset flag sends nothing: it clears the doorbell words, both indexes
  // and the flag, then answers -2. The caller has to repeat the message, which then goes through
  // and moves the index from 0 to 1.
  to_pmc().set_reset_flag(1);
  EXPECT_EQ(pmc_wrmsg(h, 6, message.data()), -2);
  for (const uint32_t word : {0u, 2u, 6u}) EXPECT_EQ(to_pmc().doorbell_word(word), 0) << word;
  EXPECT_EQ(to_pmc().cnc_index(), 0);
  EXPECT_EQ(to_pmc().pc_index(), 0);
  EXPECT_EQ(to_pmc().reset_flag(), 0);
  EXPECT_EQ(pmc_wrmsg(h, 6, message.data()), 0);
  EXPECT_EQ(to_pmc().pc_index(), 1);
}

TEST_F(PmcMessages, WriteLengthsOutsideTheSlotBufferAreRefused) {
  open_rings(4);
  // One byte longer than a slot, so the pointer covers even the longest length passed below.
  const bytes message = counting(buffer_size + 1);
  for (const int16_t length : {int16_t{0}, int16_t{-1}, int16_t{buffer_size + 1}}) {
    EXPECT_EQ(pmc_wrmsg(h, length, message.data()), 2) << length;
    EXPECT_EQ(pmc_cwrmsg(h, length, message.data()), 2) << length;
  }
  EXPECT_EQ(to_pmc().pc_index(), 0);
  ASSERT_EQ(pmc_wrmsg(h, buffer_size, message.data()), 0);
  EXPECT_EQ(to_pmc().record(0), counting(buffer_size));
}

TEST_F(PmcMessages, DisabledChannelsAnswerMinus3) {
  open_rings(4);
  for (const uint16_t code : {msg::from_pmc, msg::to_pmc}) {
    const uint32_t flags = cnc.path(1).ring_layout(code).header + 0x0c;
    mem().set_window16(flags, 0);
  }
  // A pending reset would make an enabled channel answer -2 and clear the flag. Getting -3 with
  // the flag still set shows that the channel check comes before the reset handling.
  to_pmc().set_reset_flag(1);
  bytes buffer(8);
  int16_t count = 8;
  EXPECT_EQ(pmc_crdmsg(h, &count, buffer.data()), -3);
  EXPECT_EQ(pmc_wrmsg(h, 1, buffer.data()), -3);
  EXPECT_EQ(to_pmc().reset_flag(), 1) << "a disabled channel is left alone";
}

// ----- bounded waits -----

TEST_F(PmcMessages, WaitsEndAfterTheRingBoundWithTheLockFree) {
  // The sleeps advance the fake clock, so a bound of five seconds costs the test no such real
  // time.
  core::engine_config().ring_room_timeout_ms = 5000;
  open_rings(4);
  bytes buffer(8);
  int16_t count = 8;
  EXPECT_EQ(pmc_rdmsg(h, &count, buffer.data()), 10);
  EXPECT_GE(clock_.slept_ms(), 5000u);
  // Reads run under lock 7 of path 1 and writes under lock 8; a wait that times out has to give
  // its lock back, or the next caller would be stuck.
  EXPECT_TRUE(lock_free(7));

  to_pmc().set_cnc_index(1);  // full: the library's successor is the PMC's index
  // The slept time adds up over the whole test, so the write's share is measured from here.
  const uint64_t before = clock_.slept_ms();
  EXPECT_EQ(pmc_cwrmsg(h, 2, buffer.data()), 10);
  EXPECT_GE(clock_.slept_ms() - before, 5000u);
  EXPECT_TRUE(lock_free(8));
  EXPECT_EQ(to_pmc().pc_index(), 0);
}

TEST_F(PmcMessages, WaitingWriteEndsWithMinus2WhenThePmcResets) {
  open_rings(4);
  to_pmc().set_cnc_index(1);
  to_pmc().set_reset_flag(0);
  // The PMC resets the ring while the write waits: the reset flag is read on every poll.
  std::atomic<bool> reset{false};
  // Waiting for 100 ms of slept time ensures that the write has already found the ring full and is
  // polling when the flag appears.
  std::thread pmc_side([&] {
    while (clock_.slept_ms() < 100) std::this_thread::yield();
    to_pmc().set_reset_flag(1);
    reset = true;
  });
  core::engine_config().ring_room_timeout_ms = 0xffffffffu;  // only the reset ends it
  bytes buffer(2);
  const int16_t rc = pmc_cwrmsg(h, 2, buffer.data());
  pmc_side.join();
  EXPECT_EQ(rc, -2);
  EXPECT_TRUE(reset);
}

// ----- paths -----

// Sleeps that also take real time, so that another thread runs while a wait polls; the first
// sleep tells that the wait has begun.
class RealPollClock : public platform::FakeClock {
 public:
  void sleep_ms(uint32_t ms) override {
    // Set before the sleep, so the other thread can go on while the wait is still in progress.
    // Sleeps before `armed` don't count, since they may belong to other calls.
    if (armed) waiting = true;
    FakeClock::sleep_ms(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<bool> armed{false};  // sleeps from now on are the waiting call's
  std::atomic<bool> waiting{false};
};

TEST_F(PmcMessages, PathsOneToFourShareTheRingsAndTheirLocks) {
  RealPollClock poll_clock;
  platform::set_clock(&poll_clock);
  // Declared after poll_clock and therefore destroyed before it: the fixture's clock is back in
  // place before the temporary one dies, also when an ASSERT leaves the test early.
  struct restore {
    platform::FakeClock* clock;
    ~restore() { platform::set_clock(clock); }
  } restore_clock{&clock_};
  core::engine_config().ring_room_timeout_ms = 300;
  // The image is replaced before the rings are laid, because they are written into it.
  cnc = CncImage::two_path();
  open_rings(4);
  const uint16_t second = open_handle(0);
  ASSERT_NE(second, 0);
  ASSERT_EQ(cnc_setpath(second, 2), 0);

  // Path 2 reads path 1's ring and stays on path 2.
  ASSERT_TRUE(sim::install_pmc_message_handlers(mem(), 1, false)->send({'P', '1'}));
  bytes buffer(8);
  int16_t count = 8;
  ASSERT_EQ(pmc_crdmsg(second, &count, buffer.data()), 0);
  EXPECT_EQ(count, 2);
  int16_t path = 0, paths = 0;
  ASSERT_EQ(cnc_getpath(second, &path, &paths), 0);
  EXPECT_EQ(path, 2);

  // A path-1 writer waits on a full ring holding lock 8 of path 1; the path-2 writer gets the
  // lock only when it has returned.
  to_pmc().set_cnc_index(1);
  std::atomic<bool> first_done{false};
  std::atomic<uint32_t> first_called_at{0};
  int16_t first_rc = 0;
  std::thread first([&] {
    const uint16_t own = open_handle(0);  // a handle serves the thread that opened it
    // Read before the call starts, so the difference checked at the end covers the whole wait.
    first_called_at = poll_clock.tick_ms();
    poll_clock.armed = true;
    first_rc = pmc_cwrmsg(own, 2, "AB");
    first_done = true;
    cnc_freelibhndl(own);
  });
  while (!poll_clock.waiting && !first_done) std::this_thread::yield();
  // Started only after the first writer is known to be waiting, since otherwise this call could
  // win the lock. It has no wait of its own; it answers 10 because the ring is still full once it
  // gets the lock.
  const int16_t second_rc = pmc_wrmsg(second, 2, "CD");
  // The path-2 call got the lock only once the path-1 call had waited out its whole bound.
  const uint32_t second_returned_at = poll_clock.tick_ms();
  first.join();
  EXPECT_GE(second_returned_at - first_called_at, 300u);
  EXPECT_EQ(first_rc, 10);
  EXPECT_EQ(second_rc, 10);
  EXPECT_EQ(to_pmc().pc_index(), 0);
  cnc_freelibhndl(second);
}

// ----- the simulated PMC -----

TEST_F(PmcMessages, SimulatedPmcTakesMessagesAndEchoesThem) {
  open_rings(4);
  auto pmc_side = sim::install_pmc_message_handlers(mem(), 1, true);
  ASSERT_EQ(pmc_wrmsg(h, 5, "HELLO"), 0);
  ASSERT_EQ(pmc_side->taken().size(), 1u);
  EXPECT_EQ(pmc_side->taken()[0], bytes({'H', 'E', 'L', 'L', 'O'}));
  EXPECT_EQ(to_pmc().cnc_index(), 1) << "the PMC's index follows";
  bytes buffer(8);
  int16_t count = 8;
  ASSERT_EQ(pmc_crdmsg(h, &count, buffer.data()), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), "HELLO");

  // Both indexes are 1 here. Three writes move the library's index to 2, 3 and 0; from 0 the
  // successor is 1, the held PMC's index, so the fourth write answers 10.
  pmc_side->hold(true);  // the ring fills: one slot stays free
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pmc_wrmsg(h, 1, "x"), 0) << i;
  EXPECT_EQ(pmc_wrmsg(h, 1, "x"), 10);
}

}  // namespace
}  // namespace kelvo::pmc::test
