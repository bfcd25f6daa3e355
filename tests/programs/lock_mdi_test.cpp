// The program lock, the MDI program and the program counts against a simulated CNC with program
// memory, the download job's CNC side and the lock places.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/download.h"
#include "sim/cnc_layout.h"
#include "sim/param_builder.h"
#include "sim/program_lock_handlers.h"
#include "sim/program_state_data.h"
#include "tests/programs/download_fixture.h"

namespace kelvo::programs::test {
namespace {

constexpr uint32_t timeout_ms = 30000;

std::vector<uint8_t> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

class LockMdiTest : public DownloadTest {
 protected:
  // The lock places, parameter 3202 and the MDI state go into the image before the open.
  void open_cnc() {
    sim::set_program_locks(image, 1, locks);
    sim::ParamBuilder params(image, 1);
    params.add({.number = 3202, .type = 0, .values = {p3202}});
    params.build();
    sim::set_running_program(image, 1, {.run_mode = run_mode, .t153 = t153});
    open();
    sim::install_program_lock_handlers(*server, mem());
  }

  sim::ProgramLocks locks{.places = 4, .locked = {0, 1234, 0, 5678}};
  uint8_t p3202 = 0;
  uint8_t run_mode = 0;
  uint8_t t153 = 0x08;
};

// ----- program lock -----

struct LockCase {
  const char* name;
  sim::ProgramLocks locks;
  int32_t count;
  int16_t expected;
  int32_t count_after;
  std::vector<int32_t> numbers;  // the array after the call (of four, filled with -1)
};

class LockState : public LockMdiTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockState, ListsTheLockedPlaces) {
  const LockCase& k = GetParam();
  locks = k.locks;
  open_cnc();
  int32_t count = k.count;
  std::vector<int32_t> numbers(4, -1);
  EXPECT_EQ(cnc_rdpglockstat(h, &count, numbers.data()), k.expected);
  EXPECT_EQ(count, k.count_after);
  EXPECT_EQ(numbers, k.numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Places, LockState,
    ::testing::Values(
        LockCase{"two_of_four", {4, {0, 1234, 0, 5678}}, 4, 0, 2, {1234, 5678, -1, -1}},
        LockCase{"count_below_places", {4, {0, 1234, 0, 5678}}, 3, 2, 3, {-1, -1, -1, -1}},
        LockCase{"none_locked", {4, {}}, 4, 0, 0, {-1, -1, -1, -1}},
        LockCase{"no_places", {0, {}}, 4, 1, 4, {-1, -1, -1, -1}},
        LockCase{"negative_count", {1, {7}}, -1, 2, -1, {-1, -1, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LockTableCase {
  const char* name;
  std::function<void(sim::PathRef)> change;
  int16_t expected;
  int32_t count_after = 4;  // the caller's count, left on a failure
};

class LockTable : public LockMdiTest, public ::testing::WithParamInterface<LockTableCase> {};

TEST_P(LockTable, WithoutTheTableAnswersItsCode) {
  open_cnc();
  GetParam().change(image.path(1));
  install(image);
  core::test::forget_node_caches();
  int32_t count = 4;
  int32_t numbers[4] = {-1, -1, -1, -1};
  EXPECT_EQ(cnc_rdpglockstat(h, &count, numbers), GetParam().expected);
  EXPECT_EQ(count, GetParam().count_after);
  EXPECT_EQ(numbers[0], -1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LockTable,
    ::testing::Values(
        LockTableCase{"beyond_the_directory", [](sim::PathRef p) { p.directory_count(200); }, -7},
        LockTableCase{"absent", [](sim::PathRef p) { p.absent(297); }, -7},
        LockTableCase{"of_size_0",
                      [](sim::PathRef p) {
                        const sim::DirectoryEntry e = p.entry_of(297);
                        p.entry(297, 0, e.space, e.address);
                      },
                      1},
        // A count byte that names more places than the table holds: only those it holds.
        LockTableCase{"count_beyond_the_table",
                      [](sim::PathRef p) {
                        const sim::DirectoryEntry e = p.entry_of(297);
                        p.entry(297, 5544 + 4, e.space, e.address);
                      },
                      0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockMdiTest, LockListUnlockRoundTrip) {
  locks = {.places = 3, .locked = {}};
  open_cnc();
  EXPECT_EQ(cnc_setpglock(h, 4321), 0);
  EXPECT_EQ(cnc_setpglock(h, 99999999), 0);
  int32_t count = 3;
  int32_t numbers[3] = {};
  ASSERT_EQ(cnc_rdpglockstat(h, &count, numbers), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(numbers[0], 4321);
  EXPECT_EQ(numbers[1], 99999999);
  EXPECT_EQ(cnc_resetpglock(h, 4321), 0);
  count = 3;
  ASSERT_EQ(cnc_rdpglockstat(h, &count, numbers), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(numbers[0], 99999999);
  // The requests: {code, path, 4, 0, 0, 0} and the number.
  const auto sent = server->log_of(sim::program_lock::set_request);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].length, 4);
  EXPECT_EQ(sent[0].data_long(0), 4321u);
  EXPECT_EQ(server->log_of(sim::program_lock::reset_request).size(), 1u);
  // The CNC's refusal passes through.
  EXPECT_EQ(cnc_resetpglock(h, 4321), sim::program_lock::refused);
}

TEST_F(LockMdiTest, LockWithTheRequestLockHeldAnswersMinusSix) {
  open_cnc();
  const int16_t rc = with_connection(h, [&] {
    core::channel_lock held(core::request_channel);
    return cnc_setpglock(h, 1);
  });
  EXPECT_EQ(rc, -6);
  EXPECT_TRUE(server->log_of(sim::program_lock::set_request).empty());
}

// ----- MDI program -----

struct MdiCase {
  const char* name;
  uint16_t slots;
  uint16_t buffer;
  std::string text;
  std::vector<std::string> records;  // what the CNC took
};

class MdiWrite : public LockMdiTest, public ::testing::WithParamInterface<MdiCase> {};

TEST_P(MdiWrite, LeadInTextAndEnd) {
  const MdiCase& k = GetParam();
  image.path(1).ring(sim::channel::download, k.slots, k.buffer);
  open_cnc();
  ASSERT_EQ(cnc_wrmdiprog(h, static_cast<int16_t>(k.text.size()), k.text.data()), 0);
  EXPECT_EQ(records(), k.records);
  EXPECT_EQ(server->log_of(mdi_program_request).size(), 1u);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(download_lock_count(), 0);
}

std::string blocks(size_t n) {
  std::string s = "N1G01X1.\n";
  while (s.size() < n) s += 'X';
  s.resize(n);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MdiWrite,
    ::testing::Values(
        // A ring that takes one record at a time carries all 500 characters in pieces of 256.
        MdiCase{"bare_blocks_500",
                2,
                256,
                blocks(500),
                {"\nO0", blocks(500).substr(0, 256), blocks(500).substr(256), "%\n%"}},
        MdiCase{"named_program", 8, 256, "O0001\nG00X1.\n", {"\n", "O0001\nG00X1.\n", "%\n%"}},
        // Slots smaller than a piece take the text in pieces of their size.
        MdiCase{"small_slots",
                8,
                100,
                blocks(250),
                {"\nO0", blocks(250).substr(0, 100), blocks(250).substr(100, 100),
                 blocks(250).substr(200), "%\n%"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockMdiTest, MdiProgramIsStoredAsProgramZero) {
  open_cnc();
  ASSERT_EQ(cnc_wrmdiprog(h, 11, "N10G00X10.\n"), 0);
  EXPECT_EQ(cnc->mdi_program(), "O0N10G00X10.\n%");
  int16_t status = -1;
  EXPECT_EQ(cnc_rdmdiprgstat(h, &status), 0);
  EXPECT_EQ(status, 2);
}

TEST_F(LockMdiTest, MdiLengthOutsideTheRangeStartsNoTransfer) {
  open_cnc();
  const std::string text(501, 'G');
  for (int16_t length : {int16_t{0}, int16_t{501}, int16_t{-1}})
    EXPECT_EQ(cnc_wrmdiprog(h, length, text.data()), 2) << length;
  EXPECT_TRUE(server->log_of(mdi_program_request).empty());
}

// The fake clock, running `at_sleep` on the library's thread at its n-th sleep: a CNC that goes
// on taking records while the library waits for room.
class HookedClock : public platform::FakeClock {
 public:
  void sleep_ms(uint32_t ms) override {
    FakeClock::sleep_ms(ms);
    if (++sleeps == at && at_sleep) at_sleep();
  }
  std::function<void()> at_sleep;
  int at = 0;
  int sleeps = 0;
};

TEST_F(LockMdiTest, FullRingIsWaitedOnUntilTheCncTakesRecords) {
  image.path(1).ring(sim::channel::download, 2, 256);
  open_cnc();
  hold();
  HookedClock clock;
  clock.at = 50;
  clock.at_sleep = [this] { cnc->set_options({}); };
  platform::set_clock(&clock);
  const std::string text = blocks(500);
  const int16_t rc = cnc_wrmdiprog(h, 500, text.data());
  platform::set_clock(&clock_);
  EXPECT_EQ(rc, 0);
  EXPECT_GE(clock.sleeps, 50);
  EXPECT_EQ(records(),
            (std::vector<std::string>{"\nO0", text.substr(0, 256), text.substr(256), "%\n%"}));
  EXPECT_EQ(cnc->mdi_program(), "O0" + text + "\n%");
  EXPECT_FALSE(transfer_open());
}

TEST_F(LockMdiTest, FullRingGivesUpAndClosesTheTransfer) {
  image.path(1).ring(sim::channel::download, 2, 256);
  open_cnc();
  hold();
  const uint32_t before = now();
  EXPECT_EQ(cnc_wrmdiprog(h, 300, blocks(300).data()), 13);
  EXPECT_GE(now() - before, timeout_ms);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(download_lock_count(), 0);
  // The cut text is never closed with an end record.
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(cnc->mdi_program(), "");
}

TEST_F(LockMdiTest, EarlyAnswerOfTheCncPassesThrough) {
  open_cnc();
  early(5);
  EXPECT_EQ(cnc_wrmdiprog(h, 6, "G00X1."), 5);
  EXPECT_FALSE(transfer_open());
}

// ----- MDI state -----

struct StateCase {
  const char* name;
  uint8_t run_mode;
  uint8_t t153;
  const char* mdi_text;  // program 0
  int16_t expected;
  int16_t status;  // -1: left as it was
};

class MdiState : public LockMdiTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(MdiState, ReadsTheStateWord) {
  const StateCase& k = GetParam();
  run_mode = k.run_mode;
  t153 = k.t153;
  programs.push_back({.number = 0, .text = k.mdi_text});
  open_cnc();
  int16_t status = -1;
  EXPECT_EQ(cnc_rdmdiprgstat(h, &status), k.expected);
  EXPECT_EQ(status, k.status);
}

INSTANTIATE_TEST_SUITE_P(
    Words, MdiState,
    ::testing::Values(StateCase{"busy", 1, 0x08, "O0000%", 12, -1},
                      StateCase{"not_examinable", 0, 0x04, "O0000%", 0, 4},
                      StateCase{"empty", 0, 0x08, "O0000%", 0, 1},
                      StateCase{"empty_bit_2", 0, 0x0c, "O0000%", 0, 5},
                      StateCase{"holding_a_program", 0, 0x08, "O0000\nG00X1.\n%", 0, 2},
                      StateCase{"holding_a_program_bit_2", 0, 0x0c, "N1G00\n%", 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettleCase {
  const char* name;
  uint16_t table;               // 28 (the busy byte) or 153 (the MDI bits)
  std::vector<uint32_t> reads;  // what the reads of the table's first byte see, in turn
  int16_t expected;
  int16_t status;
};

class MdiStateSettles : public LockMdiTest, public ::testing::WithParamInterface<SettleCase> {};

std::vector<uint32_t> flapping(size_t n) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = i % 2 == 0 ? 0x08 : 0x0c;
  return v;
}

TEST_P(MdiStateSettles, ReadsUntilTwoReadsAgree) {
  const SettleCase& k = GetParam();
  programs.push_back({.number = 0, .text = "O0000%"});
  open_cnc();
  board_->script_reads(0, sim::CncImage::table_space, image.path(1).table_address(k.table), 1,
                       k.reads);
  int16_t status = -1;
  EXPECT_EQ(cnc_rdmdiprgstat(h, &status), k.expected);
  EXPECT_EQ(status, k.status);
  board_->clear_faults();
}

INSTANTIATE_TEST_SUITE_P(
    Reads, MdiStateSettles,
    ::testing::Values(SettleCase{"changed_once", 153, {0x0c, 0x08, 0x08}, 0, 1},
                      SettleCase{"never_settles", 153, flapping(200), 13, -1},
                      // A failed read ends the call, even when the next reads would agree.
                      SettleCase{"busy_once", 28, {1, 0, 0}, 12, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockMdiTest, MdiStateTableAbsentAnswersMinusSix) {
  open_cnc();
  image.path(1).absent(153);
  install(image);
  core::test::forget_node_caches();
  int16_t status = -1;
  EXPECT_EQ(cnc_rdmdiprgstat(h, &status), -6);
  EXPECT_EQ(status, -1);
}

// ----- program counts -----

struct CountCase {
  const char* name;
  uint8_t p3202;
  bool own_range;  // the path protects 500 to 600 (tables 251, 17, 22)
  std::vector<int16_t> counts;
};

class ProgramCounts : public LockMdiTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ProgramCounts, CountByProtection) {
  const CountCase& k = GetParam();
  p3202 = k.p3202;
  for (uint32_t n : {1u, 550u, 8001u, 9001u, 9002u})
    programs.push_back({.number = n, .text = "O" + std::to_string(n) + "\nM30\n%"});
  if (k.own_range) image.path(1).table(251, {1}).table(17, le32(500)).table(22, le32(600));
  open_cnc();
  std::vector<int16_t> counts(3, -1);
  EXPECT_EQ(cnc_getregprgnum(h, &counts[0], &counts[1], &counts[2]), 0);
  EXPECT_EQ(counts, k.counts);
}

INSTANTIATE_TEST_SUITE_P(Classes, ProgramCounts,
                         ::testing::Values(CountCase{"nothing_protected", 0x00, false, {5, 0, 0}},
                                           CountCase{"ranges_lifted", 0x51, false, {2, 3, 0}},
                                           CountCase{"ranges_kept", 0x11, false, {2, 0, 3}},
                                           CountCase{
                                               "eight_thousands_only", 0x41, false, {4, 1, 0}},
                                           CountCase{"own_range_always", 0x51, true, {1, 3, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockMdiTest, NoSystemFolders) {
  open_cnc();
  int16_t folders = -1;
  EXPECT_EQ(cnc_getsysfolder_num(h, &folders), 0);
  EXPECT_EQ(folders, 0);
}

}  // namespace
}  // namespace kelvo::programs::test
