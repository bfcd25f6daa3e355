// Download, verify and the free-slot count against the simulated CNC: the records the CNC takes
// from the download ring, its answers, the transfer state and the locks left behind.
#include "programs/download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/engines.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "tests/programs/download_fixture.h"

namespace kelvo::programs::test {
namespace {

using sim::Answer;

constexpr uint16_t download_code = 1;
constexpr uint16_t verify_code = 4;
constexpr uint32_t timeout_ms = 30000;

// ----- lengths -----

struct LengthCase {
  const char* name;
  int16_t(KV_CALL* call)(uint16_t, const char*, int16_t);
  int16_t length;
  int16_t expected;
};

class Lengths : public DownloadTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(Lengths, AcceptOneToTheSlotSize) {
  const LengthCase& k = GetParam();
  open();
  hold();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  const std::vector<char> data(300, 'X');
  EXPECT_EQ(k.call(h, data.data(), k.length), k.expected);
  EXPECT_EQ(download_ring().pc_index(), k.expected == 0 ? 1 : 0);
  if (k.expected == 0) {
    EXPECT_EQ(download_ring().slot_length(0), static_cast<uint16_t>(k.length));
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, Lengths,
                         ::testing::Values(LengthCase{"download_0", cnc_download, 0, 2},
                                           LengthCase{"download_256", cnc_download, 256, 0},
                                           LengthCase{"download_257", cnc_download, 257, 2},
                                           LengthCase{"download_negative", cnc_download, -1, 2},
                                           LengthCase{"cdownload_0", cnc_cdownload, 0, 2},
                                           LengthCase{"cdownload_1", cnc_cdownload, 1, 0},
                                           LengthCase{"cdownload_257", cnc_cdownload, 257, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- without a transfer, or on another path -----

TEST_F(DownloadTest, DataAndEndWithoutATransferAnswerOne) {
  open();
  const char data[] = "O1\n";
  const std::vector<std::pair<const char*, std::function<int16_t()>>> calls = {
      {"cnc_download", [&] { return cnc_download(h, data, 3); }},
      {"cnc_cdownload", [&] { return cnc_cdownload(h, data, 3); }},
      {"cnc_verify", [&] { return cnc_verify(h, data, 3); }},
      {"cnc_dwnend", [&] { return cnc_dwnend(h); }},
      {"cnc_dwnend2", [&] { return cnc_dwnend2(h, nullptr); }},
      {"cnc_vrfend", [&] { return cnc_vrfend(h); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), 1);
  }
  EXPECT_EQ(download_ring().pc_index(), 0);
  EXPECT_EQ(server->received(), 0u);
}

TEST_F(DownloadTest, AnotherPathAnswersOneUntilSetBack) {
  image = sim::CncImage::two_path();
  open();
  hold();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  EXPECT_EQ(cnc_download(h, "O1\n", 3), 1);
  EXPECT_EQ(cnc_dwnend(h), 1);
  EXPECT_TRUE(transfer_open());
  ASSERT_EQ(cnc_setpath(h, 1), 0);
  EXPECT_EQ(cnc_download(h, "O1\n", 3), 0);
}

// ----- start -----

TEST_F(DownloadTest, SecondStartAnswersMinusOneWithoutARequest) {
  open();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  EXPECT_EQ(cnc_dwnstart(h), -1);
  EXPECT_EQ(cnc_vrfstart(h), -1);
  EXPECT_EQ(cnc_vrfstart4(h, nullptr), -1);
  EXPECT_EQ(server->log_of(download_code).size(), 1u);
  EXPECT_TRUE(server->log_of(verify_code).empty());
  const auto request = server->log_of(download_code).at(0);
  EXPECT_EQ(request.slot_length, 6);
  EXPECT_EQ(request.path, 1);
  EXPECT_EQ(request.length, 0);
}

struct StartFailure {
  uint16_t status;
  int16_t expected;
};

class StartFailures : public DownloadTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailures, LeaveTheConnectionIdleAndNothingHeld) {
  open();
  server->script(download_code, {Answer::fail(GetParam().status)});
  EXPECT_EQ(cnc_dwnstart(h), GetParam().expected);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(download_lock_count(), 0);
  EXPECT_EQ(cnc_dwnstart(h), 0);  // the next start opens
}

INSTANTIATE_TEST_SUITE_P(Statuses, StartFailures,
                         ::testing::Values(StartFailure{25, -1}, StartFailure{5, 5},
                                           StartFailure{1, 1}));

TEST_F(DownloadTest, StartWithTheRequestLockHeldAnswersMinusSixAndHoldsNothing) {
  open();
  with_connection(h, [] { return core::take_lock(core::request_channel); });
  EXPECT_EQ(cnc_dwnstart(h), -6);
  EXPECT_EQ(download_lock_count(), 0);
  with_connection(h, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_TRUE(server->log_of(download_code).empty());
}

TEST_F(DownloadTest, StartWhileThisThreadHoldsTheDownloadLockAnswersMinusOne) {
  open();
  uint16_t other = 0;
  ASSERT_EQ(cnc_allclibhndl2(0, &other), 0);
  ASSERT_EQ(cnc_dwnstart(other), 0);  // this thread's transfer on another handle, same path
  EXPECT_EQ(cnc_dwnstart(h), -1);
  EXPECT_EQ(cnc_vrfstart(h), -1);
  EXPECT_EQ(server->log_of(download_code).size(), 1u);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(cnc_dwnend2(other, nullptr), 5);  // no text, no number
  EXPECT_EQ(cnc_freelibhndl(other), 0);
  EXPECT_EQ(cnc_dwnstart(h), 0);
}

// ----- a whole download -----

struct Coding {
  const char* name;
  bool byte_coding;
};

class RoundTrip : public DownloadTest, public ::testing::WithParamInterface<Coding> {};

TEST_P(RoundTrip, TheProgramIsInProgramMemory) {
  byte_coding = GetParam().byte_coding;
  programs = {{.number = 1, .text = "O0001\nG01X1.\n%"}};
  open();
  const std::string text =
      "%\nO0123\nG90G00X0Y0\nG01X100.F200\nY50.\nX0\nY0\nM30\n"
      "G01X100.F200\nY50.\nX0\nY0\nG01X100.F200\nY50.\nX0\nY0\nG01X100.F200\nY50.\nX0\nY0\n"
      "G01X100.F200\nY50.\nX0\nY0\nG01X100.F200\nY50.\nX0\nY0\n%";
  ASSERT_EQ(cnc_dwnstart(h), 0);
  EXPECT_EQ(cnc_download(h, text.data(), 100), 0);
  EXPECT_EQ(cnc_download(h, text.data() + 100, static_cast<int16_t>(text.size() - 100)), 0);
  EXPECT_EQ(cnc_dwnend(h), 0);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(download_lock_count(), 0);
  EXPECT_EQ(download_ring().reset_flag(), 0);  // the end cleared the ring
  EXPECT_EQ(download_ring().pc_index(), 0);

  const std::string stored = text.substr(2);  // from "O0123" up to and including "%"
  std::string read(stored.size() + 8, '\0');
  int32_t length = static_cast<int32_t>(read.size());
  const int16_t rc = with_connection(h, [&] {
    if (core::open_program(123) != 0) return int16_t{1};
    const int16_t r = core::read_open_program(read.data(), length);
    core::close_program();
    return r;
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(read.substr(0, static_cast<size_t>(length)), stored);
  // Program 1 is still there, and the number is taken now.
  ASSERT_EQ(cnc_dwnstart(h), 0);
  EXPECT_EQ(cnc_download(h, "O123\nM30\n", 9), 0);
  EXPECT_EQ(cnc_dwnend(h), 5);
}

INSTANTIATE_TEST_SUITE_P(Codings, RoundTrip,
                         ::testing::Values(Coding{"six_bit", false}, Coding{"bytes", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- end records -----

struct EndCase {
  const char* name;
  std::function<int16_t(uint16_t)> end;
  std::string record;
};

class EndRecords : public DownloadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndRecords, CloseTheText) {
  open();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  ASSERT_EQ(cnc_download(h, "O12\nG01X1.\n", 11), 0);
  EXPECT_EQ(GetParam().end(h), 0);
  const std::vector<std::string> taken = records();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1], GetParam().record);
  EXPECT_EQ(cnc->program(12), "O12\nG01X1.\n%");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndRecords,
    ::testing::Values(EndCase{"dwnend", [](uint16_t h) { return cnc_dwnend(h); }, "%\n%"},
                      EndCase{"dwnend2_null", [](uint16_t h) { return cnc_dwnend2(h, nullptr); },
                              std::string(" \n% \n%")},
                      EndCase{"dwnend2_empty", [](uint16_t h) { return cnc_dwnend2(h, ""); },
                              std::string(" \n% \n%")},
                      EndCase{"dwnend2_text", [](uint16_t h) { return cnc_dwnend2(h, "%"); }, "%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, EndTextLongerThanASlotAnswersTwoAndKeepsTheTransfer) {
  open();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  const std::string longer(257, 'M');
  EXPECT_EQ(cnc_dwnend2(h, longer.c_str()), 2);
  EXPECT_TRUE(transfer_open());
  EXPECT_EQ(download_lock_count(), 1);
  const std::string exact = "O7\n" + std::string(251, 'M') + "\n%";
  EXPECT_EQ(cnc_dwnend2(h, exact.c_str()), 0);
  EXPECT_FALSE(transfer_open());
}

TEST_F(DownloadTest, TextClosedByItsOwnPercentEndsWithoutAnEndRecord) {
  open();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  ASSERT_EQ(cnc_download(h, "O5\nM30\n%", 8), 0);
  EXPECT_EQ(cnc_download(h, "X", 1), -2);  // the CNC is done with the ring and has answered
  EXPECT_EQ(cnc_dwnend(h), 0);
  EXPECT_EQ(records().size(), 1u);
  EXPECT_EQ(cnc->program(5), "O5\nM30\n%");
}

// ----- an answer before the end -----

TEST_F(DownloadTest, EarlyAnswerEndsEveryStepAndTheEndTakesIt) {
  open();
  early(5);
  ASSERT_EQ(cnc_dwnstart(h), 0);
  EXPECT_EQ(cnc_download(h, "O1\n", 3), 5);
  EXPECT_EQ(cnc_download(h, "O1\n", 3), 5);
  EXPECT_EQ(cnc_dwnend(h), 5);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(download_lock_count(), 0);
  EXPECT_EQ(download_ring().pc_index(), 0);                            // nothing put, no end record
  EXPECT_EQ(response_ring().pc_index(), response_ring().cnc_index());  // the answer is taken
}

// ----- waits that give up -----

struct StuckCnc {
  const char* name;
  int records;        // records put before the end
  bool reset_by_cnc;  // the CNC resets the ring and never answers
};

class StuckEnds : public DownloadTest, public ::testing::WithParamInterface<StuckCnc> {};

TEST_P(StuckEnds, GiveUpAfterTheTimeOutAndStillClose) {
  const StuckCnc& k = GetParam();
  open();
  hold();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  for (int i = 0; i < k.records; ++i) ASSERT_EQ(cnc_cdownload(h, "G01X1.\n", 7), 0);
  if (k.reset_by_cnc) download_ring().set_reset_flag(1);
  const uint32_t before = now();
  EXPECT_EQ(cnc_dwnend(h), 13);
  const uint32_t waited = now() - before;
  EXPECT_GE(waited, timeout_ms);
  EXPECT_LT(waited, 2 * timeout_ms);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(download_lock_count(), 0);
  EXPECT_EQ(download_ring().pc_index(), 0);
  EXPECT_EQ(download_ring().cnc_index(), 0);
  EXPECT_EQ(download_ring().reset_flag(), 0);
}

INSTANTIATE_TEST_SUITE_P(Waits, StuckEnds,
                         ::testing::Values(StuckCnc{"no_room_for_the_end", 7, false},
                                           StuckCnc{"text_never_finished", 2, false},
                                           StuckCnc{"never_answered", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, FullRingGivesUpAfterTheTimeOut) {
  open();
  hold();
  ASSERT_EQ(cnc_dwnstart(h), 0);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(cnc_download(h, "G01X1.\n", 7), 0);
  EXPECT_EQ(cnc_cdownload(h, "G01X1.\n", 7), 10);
  const uint32_t before = now();
  EXPECT_EQ(cnc_download(h, "G01X1.\n", 7), 13);
  EXPECT_GE(now() - before, timeout_ms);
  EXPECT_LT(now() - before, 2 * timeout_ms);
  EXPECT_EQ(download_ring().pc_index(), 7);
  EXPECT_TRUE(transfer_open());
}

TEST_F(DownloadTest, SlowCncLagsAndTheEndWaitsForIt) {
  open();
  slow(2);
  ASSERT_EQ(cnc_dwnstart(h), 0);
  EXPECT_EQ(cnc_download(h, "O77\n", 4), 0);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(cnc_download(h, "G01X1.\n", 7), 0);
  const int waiting = (download_ring().pc_index() + 8 - download_ring().cnc_index()) % 8;
  EXPECT_GT(waiting, 2);
  slow(1);
  EXPECT_EQ(cnc_dwnend(h), 0);
  EXPECT_EQ(records().size(), 11u);
  EXPECT_EQ(cnc->program(77).size(), 4u + 9u * 7u + 1u);
}

// ----- verify -----

struct VerifyCase {
  const char* name;
  std::string text;
  std::function<int16_t(uint16_t)> end;
  int16_t expected;
  int16_t detail;  // the first detail word after the end
};

class Verify : public DownloadTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Verify, ComparesWithTheStoredProgram) {
  const VerifyCase& k = GetParam();
  programs = {{.number = 1, .text = "O0001\nG01X1.\nM30\n%"}};
  open();
  ASSERT_EQ(cnc_vrfstart4(h, nullptr), 0);
  ASSERT_EQ(cnc_verify(h, k.text.data(), static_cast<int16_t>(k.text.size())), 0);
  EXPECT_EQ(k.end(h), k.expected);
  kv_detail_error detail{};
  ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, k.detail);
  EXPECT_FALSE(transfer_open());
  EXPECT_EQ(server->log_of(verify_code).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Verify,
    ::testing::Values(VerifyCase{"same", "O0001\nG01X1.\nM30\n",
                                 [](uint16_t h) { return cnc_vrfend(h); }, 0, 0},
                      VerifyCase{"different", "O0001\nG01X2.\nM30\n",
                                 [](uint16_t h) { return cnc_vrfend(h); }, 5, 0},
                      VerifyCase{"different_end4", "O0001\nG01X2.\nM30\n",
                                 [](uint16_t h) { return cnc_vrfend4(h); }, 5, 3},
                      VerifyCase{"unknown_number", "O0002\nM30\n",
                                 [](uint16_t h) { return cnc_vrfend4(h); }, 5, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, Verify4SendsPiecesOfAtMost256) {
  open();
  ASSERT_EQ(cnc_vrfstart(h), 0);
  const std::vector<char> data(600, 'G');
  int32_t length = 600;
  EXPECT_EQ(cnc_verify4(h, &length, data.data()), 0);
  EXPECT_EQ(length, 600);
  const std::vector<std::string> taken = records();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0].size(), 256u);
  EXPECT_EQ(taken[1].size(), 256u);
  EXPECT_EQ(taken[2].size(), 88u);
}

struct Verify4Case {
  const char* name;
  int waiting;  // records already in the held ring
  int32_t length;
  int16_t expected;
  int32_t length_after;
};

class Verify4Room : public DownloadTest, public ::testing::WithParamInterface<Verify4Case> {};

TEST_P(Verify4Room, TellsWhatTheRingTook) {
  const Verify4Case& k = GetParam();
  open();
  hold();
  ASSERT_EQ(cnc_vrfstart(h), 0);
  for (int i = 0; i < k.waiting; ++i) ASSERT_EQ(cnc_cverify(h, "G", 1), 0);
  const std::vector<char> data(600, 'G');
  int32_t length = k.length;
  EXPECT_EQ(cnc_verify4(h, &length, data.data()), k.expected);
  EXPECT_EQ(length, k.length_after);
}

INSTANTIATE_TEST_SUITE_P(Rings, Verify4Room,
                         ::testing::Values(Verify4Case{"fills_after_two", 5, 600, 0, 512},
                                           Verify4Case{"full", 7, 600, 10, 600},
                                           Verify4Case{"zero", 0, 0, 2, 0},
                                           Verify4Case{"negative", 0, -5, 2, -5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, Verify4EarlyFiveSetsDetailThree) {
  open();
  early(5);
  ASSERT_EQ(cnc_vrfstart4(h, "O1"), 0);
  int32_t length = 10;
  EXPECT_EQ(cnc_verify4(h, &length, "O0001\nM30\n"), 5);
  kv_detail_error detail{};
  ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 3);
  EXPECT_EQ(cnc_vrfend4(h), 5);
}

// ----- the MDI program: the same steps with request 619 -----

TEST_F(DownloadTest, MdiProgramStepsStoreProgramZero) {
  open();
  const std::string text = "\nG00X10.\nM30\n";
  std::string read(64, '\0');
  int32_t length = static_cast<int32_t>(read.size());
  const std::vector<int16_t> results = with_connection(h, [&] {
    std::vector<int16_t> r;
    r.push_back(start_download_transfer(mdi_program_request));
    r.push_back(put_download_data(mdi_program_request, text.data(), text.size()));
    r.push_back(end_download_transfer(mdi_program_request, end_percent, nullptr));
    r.push_back(core::open_program(0));
    r.push_back(core::read_open_program(read.data(), length));
    core::close_program();
    return r;
  });
  EXPECT_EQ(results, (std::vector<int16_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(server->log_of(mdi_program_request).size(), 1u);
  EXPECT_EQ(cnc->mdi_program(), "G00X10.\nM30\n%");
  EXPECT_EQ(read.substr(0, static_cast<size_t>(length)), "G00X10.\nM30\n%");
  EXPECT_FALSE(transfer_open());
}

// ----- free slots -----

struct SlotCase {
  const char* name;
  uint16_t pc;
  uint16_t cnc_index;
  uint16_t reset;
  int16_t expected;
  int16_t free;
};

class FreeSlots : public DownloadTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(FreeSlots, CountTheRoomOfTheRing) {
  const SlotCase& k = GetParam();
  open();
  download_ring().set_pc_index(k.pc);
  download_ring().set_cnc_index(k.cnc_index);
  download_ring().set_reset_flag(k.reset);
  kv_free_slots slots{{0x1111, 0x2222}, 0x3333};
  EXPECT_EQ(cnc_buff(h, &slots), k.expected);
  EXPECT_EQ(slots.reserved[0], 0x1111);
  EXPECT_EQ(slots.reserved[1], 0x2222);
  EXPECT_EQ(slots.free_slots, k.free);
}

INSTANTIATE_TEST_SUITE_P(Positions, FreeSlots,
                         ::testing::Values(SlotCase{"empty", 0, 0, 0, 0, 7},
                                           SlotCase{"pc_above", 6, 2, 0, 0, 3},
                                           SlotCase{"pc_below", 1, 4, 0, 0, 2},
                                           SlotCase{"full", 1, 2, 0, 10, 0x3333},
                                           SlotCase{"reset", 0, 0, 1, -2, 0x3333},
                                           SlotCase{"damaged", 9, 0, 0, -2, 0x3333}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the lock order -----

TEST_F(DownloadTest, StartWaitsForAnotherTransferWithoutHoldingTheRequestLock) {
  open();
  std::promise<void> started;
  std::atomic<bool> owner_done{false};
  std::atomic<int16_t> owner_request{-100};
  std::atomic<int16_t> owner_name{-100};
  std::thread owner([&] {
    uint16_t other = 0;
    if (cnc_allclibhndl2(0, &other) != 0) {
      started.set_value();
      return;
    }
    const int16_t opened = cnc_dwnstart(other);
    started.set_value();
    if (opened == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the other start waits
      kv_param_write write{};
      write.number = 1;
      write.type = 1;
      owner_request = cnc_wrparam(other, 5, &write);  // requests of the transfer's owner
      owner_name = cnc_wrdncfname(other, "NEXT.NC");
      owner_done = true;
      cnc_dwnend(other);
    }
    cnc_freelibhndl(other);
  });
  started.get_future().wait();
  EXPECT_EQ(cnc_dwnstart(h), 0);  // after the owner's end
  EXPECT_TRUE(owner_done);
  EXPECT_EQ(owner_request, 0);
  EXPECT_EQ(owner_name, 0);
  EXPECT_EQ(server->log_of(627).size(), 1u);
  owner.join();
  EXPECT_EQ(cnc_dwnend2(h, nullptr), 5);  // no text, no number
}

}  // namespace
}  // namespace kelvo::programs::test
