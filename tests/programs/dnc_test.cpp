// DNC and DNC2 against the simulated CNC: the text reaches the CNC's ring unchanged in both
// layouts, room and damaged indexes are told apart, the start waits for another's transfer
// before it touches the ring, the waits end after the CNC time-out on the fake clock, and the
// DNC2 block, the DNC program record and the DNC file name are read and written as the CNC
// keeps them.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/current.h"
#include "core/engines.h"
#include "core/rings.h"
#include "tests/programs/dnc_fixture.h"

namespace kelvo::programs::test {
namespace {

// The letters repeat every 26 characters, which does not divide 256. Neighbouring slots therefore
// start with different letters (A, then W), and a record in the wrong slot is noticed.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 26);
  return s;
}

// ----- DNC on the byte ring -----

struct ByteStepCase {
  const char* name;
  // `size` is S, the number of data bytes. `read` is the CNC's index and `write` the PC's, both
  // offsets below S.
  uint16_t size, read, write;
  int16_t length;
  int16_t result;
  // The PC's index after the call, wrapped at S: 4090 + 15 - 4096 = 9. A refused step leaves it
  // where it was.
  uint16_t write_after;
  std::vector<std::pair<uint32_t, uint32_t>> pieces;  // where the bytes land: (offset, count)
};

class ByteRingStep : public DncTest, public ::testing::WithParamInterface<ByteStepCase> {};

TEST_P(ByteRingStep, WritesWhatFitsAndWrapsAtTheEnd) {
  const ByteStepCase& c = GetParam();
  // The ring is laid into the image, so this has to come before open(), which copies the image to
  // the board.
  byte_ring(c.size, c.read, c.write);
  open();
  // A running CNC would take the bytes at once and move the read index. Held, it leaves the ring
  // as the step wrote it.
  runner().hold(true);
  // The start must leave the laid indexes alone; the cases that begin at 10 and 4090 depend on it.
  ASSERT_EQ(cnc_dncstart(h), 0);
  const std::string text = pattern(static_cast<size_t>(c.length));
  EXPECT_EQ(cnc_cdnc(h, text.data(), c.length), c.result);
  EXPECT_EQ(write_index(), c.write_after);
  EXPECT_EQ(read_index(), c.read);
  size_t from = 0;
  // The pieces are listed in the order of the text, so `from` runs through the text while the
  // offset may jump back to 0.
  for (const auto& [offset, n] : c.pieces) {
    EXPECT_EQ(byte_data(offset, n), text.substr(from, n)) << "at " << offset;
    from += n;
  }
  // The data area was zero before the call, so a partial copy would show even when the index had
  // not moved.
  if (c.result != 0) {
    EXPECT_EQ(byte_data(0, c.size), std::string(c.size, '\0')) << "nothing written";
  }
  EXPECT_EQ(conn().path_offset, 0u) << "the path offset is put back";
}

// Equal indexes mean an empty ring, so one byte always stays free. With read 10 and write 4090 the
// room is 10 - 4090 - 1 + 4096 = 15: a text of 15 goes in as 6 bytes at the end and 9 at the
// start, and one of 16 answers 10 with nothing written. A text of 4096 answers 2 instead, since
// even an empty ring could not take it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteRingStep,
    ::testing::Values(ByteStepCase{"AllButOneByteFits", 4096, 0, 0, 4095, 0, 4095, {{0, 4095}}},
                      ByteStepCase{"TheWholeSizeIsTooLong", 4096, 0, 0, 4096, 2, 0, {}},
                      ByteStepCase{"NoRoomWritesNothing", 4096, 10, 4090, 16, 10, 4090, {}},
                      ByteStepCase{
                          "WrapsToTheStart", 4096, 10, 4090, 15, 0, 9, {{4090, 6}, {0, 9}}},
                      ByteStepCase{"LengthZero", 4096, 0, 0, 0, 2, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The read index the CNC shows is damaged after the layout (it is not below S).
TEST_F(DncTest, ByteRingReadIndexNotBelowItsSizeAnswersMinusTwo) {
  byte_ring(4096);
  open();
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart(h), 0);
  // 4096 equals S and is the first value out of range. Set after the start, it meets the step
  // itself and not the opening.
  mem().set_window16(base + sim::dnc::byte_read_index, 4096);
  EXPECT_EQ(cnc_cdnc(h, "G01", 3), -2);
  EXPECT_EQ(write_index(), 0);
  EXPECT_EQ(conn().path_offset, 0u);
}

// Rings whose size or place cannot hold their data: nothing is written anywhere.
struct DamagedRingCase {
  const char* name;
  // Runs on the served CNC after the start, which is why it gets the whole fixture and not the
  // image.
  std::function<void(DncTest&)> damage;
  int16_t result;
};

class DamagedRing : public DncTest, public ::testing::WithParamInterface<DamagedRingCase> {};

TEST_P(DamagedRing, AnswersMinusTwoOrTwoAndWritesNothing) {
  const DamagedRingCase& c = GetParam();
  open();
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart(h), 0);
  c.damage(*this);
  // Read after the damage, since one case moves the PC index itself. The comparison then covers
  // only what the step did.
  const uint16_t pc = ring().pc_index();
  const uint16_t slot0 = ring().slot_length(0);
  EXPECT_EQ(cnc_cdnc(h, "G01X1.", 6), c.result);
  EXPECT_EQ(ring().pc_index(), pc);
  EXPECT_EQ(ring().slot_length(0), slot0);
  EXPECT_EQ(conn().path_offset, 0u);
}

// Changes one word of the ring header in the CNC's memory and makes the library see it. The
// library works from loaded descriptors, so without the reload it would go on using the old size
// and slot count. The reload acts on the current connection, which therefore has to be set first.
void set_header_word(DncTest& t, uint32_t offset, uint16_t v) {
  const sim::RingLayout r = t.layout();
  t.mem().set_window16(r.window + r.header + offset, v);
  core::set_current_connection(&t.conn());
  core::load_ring_descriptors();  // as a path change reloads them
}

// The ring has 8 slots, so 8 is the first index out of range. A size of zero is no damage to the
// step: the 6 bytes are simply longer than the ring can hold, which answers 2 like any text that
// is too long.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRing,
    ::testing::Values(DamagedRingCase{"CncIndexNotBelowTheSlotCount",
                                      [](DncTest& t) { t.ring().set_cnc_index(8); }, -2},
                      DamagedRingCase{"PcIndexNotBelowTheSlotCount",
                                      [](DncTest& t) { t.ring().set_pc_index(9); }, -2},
                      DamagedRingCase{"SlotBufferOutsideTheWindow",
                                      [](DncTest& t) {
                                        const sim::RingLayout r = t.layout();
                                        // Even the first of the six bytes would lie at the
                                        // window's edge and the rest beyond it, so the slot must
                                        // be refused before anything is copied.
                                        t.mem().set_window32(
                                            r.window + r.slot_array + sim::ring_slot::buffer,
                                            0x3fffff);
                                      },
                                      -2},
                      DamagedRingCase{"ByteRingLargerThanItsSegment",
                                      [](DncTest& t) {
                                        // A slot count of 1 makes the library treat the ring as a
                                        // byte ring. The second call reloads the descriptors
                                        // again, so the step sees both words changed.
                                        set_header_word(t, sim::ring_header::slot_count, 1);
                                        set_header_word(t, sim::ring_header::buffer_size, 0xf001);
                                      },
                                      -2},
                      DamagedRingCase{"ByteRingOfSizeZero",
                                      [](DncTest& t) {
                                        set_header_word(t, sim::ring_header::slot_count, 1);
                                        set_header_word(t, sim::ring_header::buffer_size, 0);
                                      },
                                      2}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- DNC from start to end, both layouts -----

struct LayoutCase {
  const char* name;
  uint16_t byte_ring_size;  // 0: the record ring
};

// Each test of this suite starts with the handle open and the ring in the layout of its case, but
// with no transfer started.
class DncRun : public DncTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void SetUp() override {
    DncTest::SetUp();
    if (GetParam().byte_ring_size != 0) byte_ring(GetParam().byte_ring_size);
    open();
  }
  // A cleared ring has its reset flag and both record indexes at 0. The byte ring keeps a second
  // pair of indexes in its own segment, and these must be 0 as well.
  bool ring_clear() {
    if (ring().reset_flag() != 0 || ring().pc_index() != 0 || ring().cnc_index() != 0) return false;
    return GetParam().byte_ring_size == 0 || (read_index() == 0 && write_index() == 0);
  }
};

TEST_P(DncRun, TheCncRunsTheTextAndTheEndClearsTheRing) {
  ASSERT_EQ(cnc_dncstart(h), 0);
  // The start takes the channel lock once and the transfer keeps it until its end.
  EXPECT_EQ(dnc_lock_count(), 1);
  const size_t half = program_text.size() / 2;
  // The halves go through both write calls. cnc_dnc waits for room, while cnc_cdnc answers 10 at
  // once when there is none; with the CNC running, both find room.
  EXPECT_EQ(cnc_dnc(h, program_text.data(), static_cast<int16_t>(half)), 0);
  EXPECT_EQ(
      cnc_cdnc(h, program_text.data() + half, static_cast<int16_t>(program_text.size() - half)), 0);
  EXPECT_EQ(runner().executed(), program_text);
  EXPECT_EQ(ring().reset_flag(), 1) << "the CNC has finished";
  // Once the CNC has set the reset flag, more text is refused until the end call has cleared the
  // ring.
  EXPECT_EQ(cnc_dnc(h, "G01", 3), -2) << "after the CNC's end";
  EXPECT_EQ(cnc_dncend(h), 0);
  EXPECT_TRUE(ring_clear());
  EXPECT_FALSE(dnc_open());
  EXPECT_EQ(dnc_lock_count(), 0);
  EXPECT_TRUE(server->log().empty()) << "DNC sends no request";

  // A second program on the cleared ring.
  ASSERT_EQ(cnc_dncstart(h), 0);
  EXPECT_EQ(cnc_dnc(h, program_text.data(), static_cast<int16_t>(program_text.size())), 0);
  EXPECT_EQ(cnc_dncend(h), 0);
  // The runner's log goes on across transfers, so the text appears twice.
  EXPECT_EQ(runner().executed(), program_text + program_text);
  EXPECT_EQ(runner().programs_ended(), 2u);
}

// The held CNC never sets the reset flag, so the end waits out the whole time-out. It answers 13
// but still clears the ring, closes the transfer and gives the lock back; otherwise the next start
// would find it open.
TEST_P(DncRun, AnEndTheCncNeverFinishesAnswers13AndStillCloses) {
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart(h), 0);
  ASSERT_EQ(cnc_cdnc(h, program_text.data(), static_cast<int16_t>(program_text.size())), 0);
  // Taken just before the call, so that only the waiting of the end is measured. The clock is the
  // fake one, and the time-out costs no real time.
  const uint64_t slept = clock_.slept_ms();
  EXPECT_EQ(cnc_dncend(h), 13);
  EXPECT_GE(clock_.slept_ms() - slept, core::engine_config().response_timeout_ms.load());
  EXPECT_TRUE(ring_clear());
  EXPECT_FALSE(dnc_open());
  EXPECT_EQ(dnc_lock_count(), 0);
  EXPECT_EQ(cnc_dncstart(h), 0) << "the transfer can open again";
}

TEST_P(DncRun, AWriteTheCncNeverMakesRoomForAnswers13) {
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart(h), 0);
  const std::string block = "G01X1.\n";
  int16_t rc = 0;
  // Each step takes one slot or 7 bytes. The record ring is full after 7 steps, the byte ring
  // after 585, since 585 x 7 = 4095. The bound of 4096 only stops the loop if 10 never comes.
  for (int i = 0; i < 4096 && rc == 0; ++i) rc = cnc_cdnc(h, block.data(), 7);
  ASSERT_EQ(rc, 10) << "the ring is full";
  const uint64_t slept = clock_.slept_ms();
  // The same text that cnc_cdnc refused at once makes cnc_dnc wait for room until the time-out.
  EXPECT_EQ(cnc_dnc(h, block.data(), 7), 13);
  EXPECT_GE(clock_.slept_ms() - slept, core::engine_config().response_timeout_ms.load());
  EXPECT_TRUE(dnc_open()) << "a failed step leaves the transfer open";
  runner().hold(false);
  EXPECT_EQ(cnc_dnc(h, block.data(), 7), 0) << "once the CNC takes the text";
}

TEST_P(DncRun, AnIdleEndAnswersOneAndGivesNoLockBack) {
  // The test takes the lock itself, without a start. The end finds no transfer, answers 1 and must
  // not release a lock that the start did not take.
  with_connection(h, [] { return core::take_lock(core::dnc_channel); });
  EXPECT_EQ(cnc_dncend(h), 1);
  EXPECT_EQ(dnc_lock_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DncRun,
                         ::testing::Values(LayoutCase{"RecordRing", 0},
                                           LayoutCase{"ByteRing", 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

// A step becomes one record, whatever its length: 256 bytes fill a slot exactly, 4 bytes take a
// slot of their own, and 257 answer 2 without moving the index.
TEST_F(DncTest, RecordStepsGoUnchangedIntoTheSlots) {
  open();
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart(h), 0);
  const std::string full = pattern(256);
  EXPECT_EQ(cnc_cdnc(h, full.data(), 256), 0);
  EXPECT_EQ(cnc_cdnc(h, "M30\n", 4), 0);
  EXPECT_EQ(cnc_cdnc(h, full.data(), 257), 2) << "above the slot size";
  EXPECT_EQ(ring().pc_index(), 2);
  const std::vector<uint8_t> first = ring().record(0);
  EXPECT_EQ(std::string(first.begin(), first.end()), full);
  const std::vector<uint8_t> second = ring().record(1);
  EXPECT_EQ(std::string(second.begin(), second.end()), "M30\n");
  // The doorbell carries the PC index, here 2 after two records, so that both places tell the CNC
  // the same.
  EXPECT_EQ(ring().doorbell_word(sim::ring_index::doorbell_pc), 2);
}

struct RefusedStepCase {
  const char* name;
  std::function<int16_t(uint16_t h)> call;
  int16_t result;
};

class RefusedDnc : public DncTest, public ::testing::WithParamInterface<RefusedStepCase> {};

// Covers calls that come without a start and DNC2 calls on a CNC that does DNC. None of them may
// open a transfer or move the PC index.
TEST_P(RefusedDnc, AnswersItsCodeWithNothingOpenedOrWritten) {
  cnc.path(1).aux_entry(0, 0, 0);  // a readable auxiliary entry 0 naming no DNC2 block
  open();
  runner().hold(true);
  EXPECT_EQ(GetParam().call(h), GetParam().result);
  EXPECT_FALSE(dnc_open());
  EXPECT_EQ(ring().pc_index(), 0);
}

// 1 means that no transfer is open, 9 that the CNC uses the other kind. The 9 needs the readable
// auxiliary entry; without any entry the DNC2 calls answer -7, as
// WithoutAuxiliaryEntryTheCallsAnswerMinusSeven shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDnc,
    ::testing::Values(
        RefusedStepCase{"DataWithoutStart", [](uint16_t h) { return cnc_cdnc(h, "G01", 3); }, 1},
        RefusedStepCase{"EndWithoutStart", [](uint16_t h) { return cnc_dncend(h); }, 1},
        RefusedStepCase{"Dnc2StartOnADncCnc",
                        [](uint16_t h) {
                          char name[16];
                          return cnc_dncstart2(h, name);
                        },
                        9},
        RefusedStepCase{"Dnc2DiagnosisOnADncCnc",
                        [](uint16_t h) {
                          kv_dnc2_diagnosis d{};
                          return cnc_rddncdgndt(h, &d);
                        },
                        9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DncTest, ASecondStartAnswersMinusOne) {
  open();
  ASSERT_EQ(cnc_dncstart(h), 0);
  EXPECT_EQ(cnc_dncstart(h), -1);
  // The refused start took no second lock, so a single end is enough to free the channel.
  EXPECT_EQ(dnc_lock_count(), 1);
}

TEST_F(DncTest, AStartWithoutTheOptionAnswersSix) {
  cnc.path(1);
  sim::ParamBuilder params(cnc, 1);
  // Lays the option byte as 0, which is why the test sets the CNC up by hand: open() would lay it
  // as 1. No runner is installed, so runner() cannot be used here.
  params.add({.number = 9968, .type = 0, .values = {0}});
  params.build();
  install(cnc);
  server = std::make_unique<sim::CncServer>(*board_, cnc);
  h = open_handle();
  ASSERT_NE(h, 0);
  EXPECT_EQ(cnc_dncstart(h), 6);
  char name[KV_DNC_FILE_NAME];
  EXPECT_EQ(cnc_rddncfname(h, name), 6);
}

// Another handle's thread has DNC open on the node and path: a start waits for it, and leaves
// its ring alone, however the ring's reset flag stands.
TEST_F(DncTest, AStartWaitsForAnotherThreadsTransferBeforeTouchingTheRing) {
  open();
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart(h), 0);
  ASSERT_EQ(cnc_cdnc(h, "%\nG01", 5), 0);
  // With the flag set, a start that did not wait would take the ring for a finished one and reset
  // it, losing A's record.
  ring().set_reset_flag(1);  // the CNC marks the ring while A's transfer is open

  std::atomic<bool> started{false};
  std::atomic<int16_t> b_open{99};
  std::atomic<int16_t> b_start{99};
  std::atomic<int16_t> b_end{99};
  std::thread b([&] {
    uint16_t h2 = 0;
    b_open = cnc_allclibhndl2(0, &h2);
    // Set only after b_open has its value, so the main thread can read b_open as soon as it sees
    // this.
    started = true;
    if (b_open != 0) return;
    b_start = cnc_dncstart(h2);
    // The runner is on hold and would never set the flag itself; without this B's end would run
    // into the time-out and answer 13.
    ring().set_reset_flag(1);  // B's CNC finishes at once
    b_end = cnc_dncend(h2);
    cnc_freelibhndl(h2);
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The message is evaluated only on failure. It joins B first, because the assertion leaves the
  // test and destroying a thread that can still be joined ends the program.
  ASSERT_EQ(b_open.load(), 0) << (b.join(), "B's handle");
  // Real time for B to reach its start. The 99 afterwards means that the start has not returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(b_start.load(), 99) << "B waits for A's transfer";
  EXPECT_EQ(ring().reset_flag(), 1);
  EXPECT_EQ(ring().pc_index(), 1) << "A's ring is not reset under it";
  EXPECT_EQ(ring().record(0).size(), 5u);

  // A's end finds the flag already set, so it returns without a time-out and frees the channel for
  // B.
  EXPECT_EQ(cnc_dncend(h), 0);
  b.join();
  EXPECT_EQ(b_start.load(), 0);
  EXPECT_EQ(b_end.load(), 0);
}

// ----- DNC2 -----

class Dnc2Test : public DncTest {
 protected:
  // Lays the DNC2 block into the image before open() copies it, and keeps its place in `block` for
  // block_word() and block_long().
  void open_dnc2(const sim::Dnc2Block& decl = {.name = "O0100"}) {
    block = sim::lay_dnc2_block(cnc.path(1), decl);
    open();
  }
};

// One slot of the 8 stays free, so 7 x 256 = 1792 of the 10000 bytes go in. The call succeeds and
// hands back in `length` how much it took; the caller sends the rest later.
TEST_F(Dnc2Test, AWriteFillsTheFreeSlotsAndWritesThePcIndexOnce) {
  open_dnc2();
  runner().hold(true);
  auto pc_writes = std::make_shared<int>(0);
  const sim::RingLayout r = layout();
  // Watches the PC's word of the index block, from before the start. One write for seven records
  // means that the CNC sees them only when all are in place.
  mem().on_write(sim::window_space, sim::window_base + r.window + r.index_block + 2, 2,
                 [pc_writes](uint8_t, uint32_t, uint32_t) { ++*pc_writes; });
  char name[KV_DNC2_NAME] = {};
  ASSERT_EQ(cnc_dncstart2(h, name), 0);
  const std::string text = pattern(10000);
  int32_t length = 10000;
  EXPECT_EQ(cnc_dnc2(h, &length, text.data()), 0);
  EXPECT_EQ(length, 1792);
  EXPECT_EQ(*pc_writes, 1);
  EXPECT_EQ(ring().pc_index(), 7);
  for (uint16_t i = 0; i < 7; ++i) {
    const std::vector<uint8_t> rec = ring().record(i);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), text.substr(256u * i, 256)) << "slot " << i;
  }
  EXPECT_EQ(block_long(sim::dnc::bytes_sent), 1792u);
  // A full ring answers 10 and leaves `length` as it was, so the caller can repeat the call
  // unchanged.
  length = 10;
  EXPECT_EQ(cnc_dnc2(h, &length, text.data()), 10) << "the ring is full";
  EXPECT_EQ(length, 10);
}

TEST_F(Dnc2Test, TheTextReachesTheCncAndAnEmptyRingIsCounted) {
  open_dnc2();
  char name[KV_DNC2_NAME] = {};
  ASSERT_EQ(cnc_dncstart2(h, name), 0);
  EXPECT_STREQ(name, "O0100");
  // 2 + 496 + 2 = 500 bytes, which take one full slot and one of 244 bytes.
  const std::string text = "%\n" + pattern(496) + "\n%";
  int32_t length = 500;
  ASSERT_EQ(cnc_dnc2(h, &length, text.data()), 0);
  ASSERT_EQ(length, 500);
  EXPECT_EQ(runner().executed(), text);
  // The running CNC has emptied the ring by now. This second write finds it empty and raises the
  // counter to 1; the first write into the fresh ring did not count.
  length = 1;
  EXPECT_EQ(cnc_dnc2(h, &length, "\n"), 0);
  kv_dnc2_diagnosis d{};
  ASSERT_EQ(cnc_rddncdgndt(h, &d), 0);
  EXPECT_EQ(d.request, 1);
  EXPECT_EQ(d.state, 0);
  EXPECT_STREQ(d.name, "O0100");
  EXPECT_EQ(d.empty_count, 1) << "the ring was empty after 500 bytes";
  EXPECT_EQ(d.bytes_sent, 501u);
  EXPECT_EQ(d.cnc_index, ring().cnc_index());
  EXPECT_EQ(d.pc_index, ring().pc_index());
  EXPECT_EQ(cnc_dncend2(h, -1), 0);
  // The end code is left in the request word as 16 bits, so -1 reads as 0xffff.
  EXPECT_EQ(block_word(sim::dnc::request), 0xffff);
  EXPECT_FALSE(dnc_open());
  EXPECT_EQ(dnc_lock_count(), 0);
  EXPECT_TRUE(server->log().empty()) << "DNC2 sends no request";
}

// With read 10 and write 4090 there is room for 15 bytes. Where cnc_cdnc would refuse a text of
// 100, cnc_dnc2 takes the first 15 and reports that number.
TEST_F(Dnc2Test, AByteRingWriteWrapsAtTheEnd) {
  byte_ring(4096, 10, 4090);
  open_dnc2();
  char name[KV_DNC2_NAME] = {};
  runner().hold(true);
  ASSERT_EQ(cnc_dncstart2(h, name), 0);
  const std::string text = pattern(100);
  int32_t length = 100;
  EXPECT_EQ(cnc_dnc2(h, &length, text.data()), 0);
  EXPECT_EQ(length, 15);
  EXPECT_EQ(byte_data(4090, 6), text.substr(0, 6));
  EXPECT_EQ(byte_data(0, 9), text.substr(6, 9));
  EXPECT_EQ(write_index(), 9);
  kv_dnc2_diagnosis d{};
  ASSERT_EQ(cnc_rddncdgndt(h, &d), 0);
  // On a byte ring the diagnosis shows the byte indexes and not those of the record ring.
  EXPECT_EQ(d.cnc_index, 10);
  EXPECT_EQ(d.pc_index, 9);
}

// A name of 16 characters fills the field and gets no NUL, so the caller has to end it. The four x
// behind it show that nothing is written past the field.
TEST_F(Dnc2Test, ASixteenCharacterNameArrivesWithoutNul) {
  open_dnc2({.name = "ABCDEFGHIJKLMNOP"});
  char name[KV_DNC2_NAME + 4];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(cnc_dncstart2(h, name), 0);
  EXPECT_EQ(std::string(name, sizeof name), "ABCDEFGHIJKLMNOPxxxx");
}

TEST_F(Dnc2Test, AShortNameStopsAfterItsNul) {
  open_dnc2({.name = "O12"});
  char name[KV_DNC2_NAME];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(cnc_dncstart2(h, name), 0);
  // The length is given because the expected bytes contain a NUL. The x after it show that the
  // rest of the buffer is not cleared.
  EXPECT_EQ(std::string(name, 6), std::string("O12\0xx", 6));
}

struct Dnc2RefusalCase {
  const char* name;
  sim::Dnc2Block block;
  std::function<int16_t(uint16_t h)> call;  // after the start when `started`
  bool started;
  int16_t result;
  // Whether the transfer is open after the call. The lock must follow it: a refused start holds
  // none, and a refused step keeps the one the start took.
  bool open_after;
};

class Dnc2Refusal : public Dnc2Test, public ::testing::WithParamInterface<Dnc2RefusalCase> {};

TEST_P(Dnc2Refusal, AnswersItsCode) {
  const Dnc2RefusalCase& c = GetParam();
  open_dnc2(c.block);
  runner().hold(true);
  if (c.started) {
    char name[KV_DNC2_NAME];
    ASSERT_EQ(cnc_dncstart2(h, name), 0);
  }
  // Read after the start, so the comparison covers only the refused call.
  const uint16_t pc = ring().pc_index();
  EXPECT_EQ(c.call(h), c.result);
  EXPECT_EQ(dnc_open(), c.open_after);
  EXPECT_EQ(dnc_lock_count(), c.open_after ? 1 : 0);
  EXPECT_EQ(ring().pc_index(), pc);
}

int16_t start2(uint16_t h) {
  char name[KV_DNC2_NAME];
  return cnc_dncstart2(h, name);
}
// Sends the first `n` bytes of a 256-byte text, so `n` must not exceed 256. The length that the
// call hands back is dropped; use cnc_dnc2 directly where it matters.
int16_t write2(uint16_t h, int32_t n) {
  const std::string text = pattern(256);
  return cnc_dnc2(h, &n, text.data());
}

// The starts are refused for three reasons: no request from the CNC (13), a transfer already open
// (-1) and the wrong kind of call (9). Once a transfer is open, a wrong length, state or end code
// leaves it open.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dnc2Refusal,
    ::testing::Values(
        Dnc2RefusalCase{
            "NoRequestFromTheCnc", {.request = 0, .name = "O0100"}, start2, false, 13, false},
        Dnc2RefusalCase{"SecondStart", {}, start2, true, -1, true},
        Dnc2RefusalCase{
            "DncStartOnADnc2Cnc", {}, [](uint16_t h) { return cnc_dncstart(h); }, false, 9, false},
        Dnc2RefusalCase{
            "DncDataOnADnc2Cnc", {}, [](uint16_t h) { return cnc_cdnc(h, "G", 1); }, true, 9, true},
        Dnc2RefusalCase{
            "DncEndOnADnc2Cnc", {}, [](uint16_t h) { return cnc_dncend(h); }, true, 9, true},
        Dnc2RefusalCase{
            "WriteWithoutStart", {}, [](uint16_t h) { return write2(h, 10); }, false, 1, false},
        Dnc2RefusalCase{"WriteOfZero", {}, [](uint16_t h) { return write2(h, 0); }, true, 2, true},
        Dnc2RefusalCase{"WriteWhileTheCncStateIsNegative",
                        {.state = -1, .name = "O0100"},
                        [](uint16_t h) { return write2(h, 10); },
                        true,
                        -2,
                        true},
        Dnc2RefusalCase{
            "EndCodeZero", {}, [](uint16_t h) { return cnc_dncend2(h, 0); }, true, 5, true},
        Dnc2RefusalCase{"EndWithoutStart",
                        {},
                        [](uint16_t h) { return cnc_dncend2(h, -514); },
                        false,
                        1,
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dnc2Test, EveryEndCodeEndsTheTransfer) {
  open_dnc2();
  for (const int16_t code : {-1, -32768, -514, -516, -517}) {
    SCOPED_TRACE(code);
    // The end writes its code over the request word, and a start without a request answers 13. The
    // CNC's request therefore has to be set again for each code.
    mem().set_window16(block + sim::dnc::request, 1);
    ASSERT_EQ(start2(h), 0);
    EXPECT_EQ(cnc_dncend2(h, code), 0);
    // Compared as 16 bits: -514 is stored as 0xfdfe.
    EXPECT_EQ(block_word(sim::dnc::request), static_cast<uint16_t>(code));
    EXPECT_FALSE(dnc_open());
  }
}

TEST_F(Dnc2Test, AWriteWhoseIndexIsNotBelowTheSlotCountMovesNothing) {
  open_dnc2();
  runner().hold(true);
  ASSERT_EQ(start2(h), 0);
  // Slots run from 0 to 7, so 8 is out of range. The index is checked before any slot, the PC
  // index or the byte count is changed.
  ring().set_cnc_index(8);
  EXPECT_EQ(write2(h, 100), -2);
  EXPECT_EQ(ring().pc_index(), 0);
  EXPECT_EQ(ring().slot_length(0), 0);
  EXPECT_EQ(block_long(sim::dnc::bytes_sent), 0u);
}

TEST_F(Dnc2Test, AWriteToASlotOutsideTheWindowMovesNothing) {
  open_dnc2();
  runner().hold(true);
  ASSERT_EQ(start2(h), 0);
  const sim::RingLayout r = layout();
  // The third slot's buffer lies at the window's end: the first two must stay unwritten too.
  mem().set_window32(r.window + r.slot_array + 2 * sim::ring_slot::length + sim::ring_slot::buffer,
                     0x3fff80);
  EXPECT_EQ(write2(h, 256), 0) << "one slot, inside the window";
  // 1000 bytes need four slots, from 1 to 4, and the third slot of the ring (index 2) is the
  // damaged one. The places are checked before the first copy, so slot 1 stays empty although its
  // own buffer is good.
  const std::string text = pattern(1000);
  int32_t length = 1000;
  EXPECT_EQ(cnc_dnc2(h, &length, text.data()), -2);
  EXPECT_EQ(ring().pc_index(), 1);
  EXPECT_EQ(ring().slot_length(1), 0);
}

// Without any auxiliary entry the DNC2 calls cannot look for their block and answer -7. A DNC
// start takes the same state as a CNC without DNC2 and goes ahead.
TEST_F(Dnc2Test, WithoutAuxiliaryEntryTheCallsAnswerMinusSeven) {
  cnc.path(1).aux_count(0);
  open();
  kv_dnc2_diagnosis d{};
  EXPECT_EQ(cnc_rddncdgndt(h, &d), -7);
  EXPECT_EQ(start2(h), -7);
  EXPECT_EQ(cnc_dncstart(h), 0) << "no DNC2 block: DNC";
}

// ----- The DNC program record -----

struct ProgramCase {
  const char* name;
  // Works on the image, so it has to run before open().
  std::function<void(sim::PathRef)> arrange;
  int16_t result;
  // Program and number are compared only when the result is 0; in the other cases they are
  // fillers.
  std::string program;
  int32_t number;
};

class DncProgram : public DncTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(DncProgram, ReadsTheRecordOrTheCncsCode) {
  const ProgramCase& c = GetParam();
  c.arrange(cnc.path(1));
  open();
  kv_dnc_program p;
  // The x fill makes a missing NUL visible, because the name would then run on into it.
  std::memset(&p, 'x', sizeof p);
  EXPECT_EQ(cnc_dncprgname(h, &p), c.result);
  if (c.result == 0) {
    EXPECT_STREQ(p.name, c.program.c_str());
    EXPECT_EQ(p.number, c.number);
  }
}

// A name of 36 characters fills the field, and its last place goes to the NUL, which leaves 35.
// Negative numbers in the record are codes from the CNC: -1 answers 5 and -2 answers 9. A missing
// table 503 answers 1, whether it is marked absent or the directory ends at 450, before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DncProgram,
    ::testing::Values(
        ProgramCase{"Running", [](sim::PathRef p) { sim::lay_dnc_program(p, 7, "PART-7"); }, 0,
                    "PART-7", 7},
        ProgramCase{"NameFillingTheField",
                    [](sim::PathRef p) { sim::lay_dnc_program(p, 9, std::string(36, 'N')); }, 0,
                    std::string(35, 'N'), 9},
        ProgramCase{"CncValueMinusOne", [](sim::PathRef p) { sim::lay_dnc_program(p, -1, ""); }, 5,
                    "", 0},
        ProgramCase{"CncValueMinusTwo", [](sim::PathRef p) { sim::lay_dnc_program(p, -2, ""); }, 9,
                    "", 0},
        ProgramCase{"NoTable", [](sim::PathRef p) { p.absent(503); }, 1, "", 0},
        ProgramCase{"BeyondTheDirectory", [](sim::PathRef p) { p.directory_count(450); }, 1, "",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- The DNC file name -----

TEST_F(DncTest, TheFileNameGoesToTheCncAndBack) {
  sim::lay_dnc_file_name(cnc.path(1), "OLD.NC");
  open();
  char name[KV_DNC_FILE_NAME];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(cnc_rddncfname(h, name), 0);
  EXPECT_STREQ(name, "OLD.NC");
  const std::string longest(64, 'L');
  // The second name has 64 characters, the most that is allowed, and must come back whole with its
  // NUL added.
  for (const std::string& next : {std::string("//HOST/DNC/PART-12.NC"), longest}) {
    SCOPED_TRACE(next);
    ASSERT_EQ(cnc_wrdncfname(h, next.c_str()), 0);
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(cnc_rddncfname(h, name), 0);
    EXPECT_EQ(std::string(name), next);
  }
  const std::vector<sim::ReceivedRequest> sent = server->log_of(sim::dnc::set_file_name_request);
  ASSERT_EQ(sent.size(), 2u);
  // The length counts characters only: 64 for the longest name.
  EXPECT_EQ(sent[1].length, 64);
  EXPECT_EQ(std::string(sent[1].data.begin(), sent[1].data.end()), longest) << "no NUL sent";
  EXPECT_EQ(sent[1].arguments, (std::array<uint16_t, 3>{0, 0, 0}));
}

// The 65th character makes the call answer 2 before a request goes out, so the CNC still holds the
// old name.
TEST_F(DncTest, ANameAbove64CharactersIsRefusedAndNotSent) {
  sim::lay_dnc_file_name(cnc.path(1), "OLD.NC");
  open();
  EXPECT_EQ(cnc_wrdncfname(h, std::string(65, 'L').c_str()), 2);
  EXPECT_TRUE(server->log_of(sim::dnc::set_file_name_request).empty());
  char name[KV_DNC_FILE_NAME];
  ASSERT_EQ(cnc_rddncfname(h, name), 0);
  EXPECT_STREQ(name, "OLD.NC");
}

TEST_F(DncTest, AFileNameWithoutNulStopsAt64Characters) {
  // 80 characters without a NUL: the reading must stop by itself after 64, add its NUL as the 65th
  // byte and leave the three x alone.
  cnc.path(1).table(sim::dnc::file_name_table, std::vector<uint8_t>(80, 'F'));
  open();
  char name[KV_DNC_FILE_NAME + 3];
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(cnc_rddncfname(h, name), 0);
  EXPECT_EQ(std::string(name, sizeof name), std::string(64, 'F') + '\0' + "xxx");
}

struct FileNameCase {
  const char* name;
  // Runs after open() and changes the served memory, unlike the DNC program cases, which change
  // the image.
  std::function<void(DncTest&)> arrange;  // on the open CNC
  int16_t result;
};

class FileNameRead : public DncTest, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(FileNameRead, AnswersTheTablesCode) {
  open();
  GetParam().arrange(*this);
  char name[KV_DNC_FILE_NAME];
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(cnc_rddncfname(h, name), GetParam().result);
  // A failed read leaves the caller's buffer untouched.
  EXPECT_EQ(name[0], 'x');
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNameRead,
                         ::testing::Values(FileNameCase{"Absent", [](DncTest&) {}, 6},
                                           FileNameCase{"BeyondTheDirectory",
                                                        [](DncTest& t) {
                                                          // Setting the count to the table's own number puts
                                                          // the table just outside, since a directory of n
                                                          // entries ends at n - 1. That answers -7, while a
                                                          // table that is merely absent answers 6.
                                                          t.mem().set_window16(
                                                              sim::window_header::directory_count,
                                                              sim::dnc::file_name_table);
                                                        },
                                                        -7}),
                         [](const auto& info) { return std::string(info.param.name); });

// The name is valid here, so the request is sent and the CNC's reply decides: its status 5 is
// passed on as it is, and a busy CNC becomes -1.
TEST_F(DncTest, TheCncsStatusForTheFileNameIsTheAnswer) {
  sim::lay_dnc_file_name(cnc.path(1), "OLD.NC");
  open();
  server->answer(sim::dnc::set_file_name_request, sim::Answer::fail(5));
  EXPECT_EQ(cnc_wrdncfname(h, "NEW.NC"), 5);
  server->answer(sim::dnc::set_file_name_request, sim::Answer::busy());
  EXPECT_EQ(cnc_wrdncfname(h, "NEW.NC"), -1);
}

}  // namespace
}  // namespace kelvo::programs::test
