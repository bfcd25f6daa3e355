// The cnc_dtsv* program transfer and mode requests against the simulated CNC: the program names,
// the refusal while a transfer's result is not taken, the status block read in path 1's window,
// the cancel with its bounded wait on the fake clock, the DNC program and the mode byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/current.h"
#include "core/locks.h"
#include "core/ring_records.h"
#include "core/trace_log.h"
#include "kelvo32.h"
#include "tests/programs/ds_requests_fixture.h"

namespace kelvo::programs {
namespace {

namespace dr = sim::ds_requests;
namespace ds = sim::data_server;

constexpr uint32_t timeout_ms = 30000;  // the CNC time-out of the engines, by default

class DtsvRequestsTest : public test::DsRequestsTest {
 protected:
  void set_status(uint16_t busy, uint16_t done, uint16_t result = 0, uint16_t detail = 0) {
    ds_->set_status({.busy = busy, .done = done, .result = result, .detail = detail});
  }
  void set_board(uint16_t n) {
    const sim::DirectoryEntry e = ds_->layout().system_area;
    mem().poke16(static_cast<uint8_t>(e.space), e.address + 0x1180, n);
  }
};

// ----- Program names -----

struct NameCase {
  const char* name;
  bool eight_digit;
  int16_t expected;
  int64_t sent;    // -1: nothing posted
  int16_t result;  // the transfer's (program 1 is in memory, the others are not)
};

TEST_F(DtsvRequestsTest, ProgramNamesAreOAndItsDigits) {
  const NameCase cases[] = {
      {"O1", false, 0, 1, 0},
      {"O0001", false, 0, 1, 0},
      {"O9999", false, 0, 9999, 5},
      {"O12345", false, 3, -1, 0},
      {"O", false, 3, -1, 0},
      {"o12", false, 3, -1, 0},
      {"O12A", false, 3, -1, 0},
      {"12", false, 3, -1, 0},
      {"", false, 3, -1, 0},
      {"O12345", true, 0, 12345, 5},
      {"O12345678", true, 0, 12345678, 5},
      {"O123456789", true, 3, -1, 0},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.eight_digit ? " 8-digit" : ""));
    open(sim::Preset::mill, c.eight_digit ? eight_digit : nullptr);
    EXPECT_EQ(cnc_dtsvupload(h_, c.name), c.expected);
    const auto log = log_of(dr::upload);
    if (c.sent < 0) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].data_long(0), static_cast<uint32_t>(c.sent));
      EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0, 0, 0}));
      EXPECT_EQ(cnc_dtsvupdnstat(h_), c.result);
    }
    TearDown();
    SetUp();
  }
}

// ----- A transfer's cycle -----

TEST_F(DtsvRequestsTest, TransferIsRefusedUntilTheWaitingResultIsTaken) {
  open();
  EXPECT_EQ(cnc_dtsvupload(h_, "O1"), 0);
  EXPECT_EQ(ds_->status().done, 1);
  EXPECT_EQ(cnc_dtsvupload(h_, "O1"), -1);  // the result waits
  EXPECT_EQ(cnc_dtsvdownload(h_, "O1"), -1);
  EXPECT_EQ(log_of(dr::upload).size(), 1u);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 0);  // O1 is on the disk now
  EXPECT_EQ(ds_->status().done, 0);
  EXPECT_TRUE(disk_->file("O1").has_value());
  EXPECT_EQ(cnc_dtsvupload(h_, "O1"), 0);  // goes ahead: the CNC refuses an existing file
  EXPECT_EQ(log_of(dr::upload).size(), 2u);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 5);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 1);  // taken once
}

TEST_F(DtsvRequestsTest, UpdnstatAnswersRunningThenTheResult) {
  open();
  put_disk_file("O12", "%\nO12\nM30\n%\n");
  requests_->script({.held = true});
  EXPECT_EQ(cnc_dtsvdownload(h_, "O12"), 0);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), -1);
  EXPECT_EQ(cnc_dtsvdownload(h_, "O12"), -1);
  // The DNC program does not depend on the transfer.
  EXPECT_EQ(cnc_dtsvsetdncpg(h_, "O12"), 0);
  EXPECT_EQ(log_of(dr::set_dnc_program).size(), 1u);
  requests_->finish(0);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 0);
  EXPECT_TRUE(store().contains(12));
}

TEST_F(DtsvRequestsTest, UpdnstatWithNothingStartedWritesNothing) {
  open();
  board_->clear_log();
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 1);
  for (const sim::SimBoard::Access& a : board_->log())
    EXPECT_NE(a.kind, sim::SimBoard::Access::Kind::Write) << std::hex << a.addr;
}

struct DetailCase {
  uint16_t word;
  uint16_t expected;
};

TEST_F(DtsvRequestsTest, ResultFourteenDecodesItsDetailWord) {
  const DetailCase cases[] = {
      {0xfdff, 1}, {0xfd00, 0x100}, {0x0000, 0}, {0x0005, 0}, {0xffff, 0}, {0xff00, 0},
  };
  open();
  for (const DetailCase& c : cases) {
    SCOPED_TRACE(c.word);
    set_detail(77);
    set_status(0, 1, 14, c.word);
    EXPECT_EQ(cnc_dtsvupdnstat(h_), 14);
    EXPECT_EQ(detail(), c.expected);
  }
}

// The status block lies in path 1's window: read there whatever the current path.
TEST_F(DtsvRequestsTest, StatusBlockIsPathOnesOnEveryPath) {
  open(sim::Preset::loader);
  ASSERT_EQ(cnc_setpath(h_, 5), 0);
  set_status(0, 1, 5);
  EXPECT_EQ(cnc_dtsvupload(h_, "O1"), -1);
  // Lock 10 of path 1 (the ds_* calls') is not the one these calls take on path 5.
  core::set_current_connection(connection_of(h_));
  ASSERT_EQ(core::take_path_lock(1, core::data_server_files_lock), 1);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 5);
  EXPECT_EQ(ds_rdncfile2(h_, "O1"), 13);
  core::set_current_connection(connection_of(h_));
  core::give_path_lock(1, core::data_server_files_lock);
  EXPECT_EQ(ds_->status().done, 0);
  EXPECT_EQ(connection_of(h_)->path_offset, 4u << 16);  // put back
  EXPECT_EQ(cnc_dtsvupload(h_, "O1"), 0);
  ASSERT_EQ(log_of(dr::upload).size(), 1u);
  EXPECT_EQ(log_of(dr::upload)[0].path, 5);
}

// ----- The cancel -----

struct CancelCase {
  const char* what;
  bool running;         // a transfer runs in the CNC
  bool busy_word;       // the status block shows one running
  bool waiting;         // a result waits
  uint16_t result;      // the waiting result, or what the cancel gives the transfer
  bool answers_cancel;  // the CNC shows the cancelled transfer's end
  int16_t expected;
  uint32_t waited;
};

TEST_F(DtsvRequestsTest, CancelStopsARunningTransferOrTakesAWaitingResult) {
  const CancelCase cases[] = {
      {"running, stopped with -2", true, true, false, 0xfffe, true, 0, 0},
      {"running, ended with an error", true, true, false, 5, true, 5, 0},
      {"a waiting -2 stays -2", false, false, true, 0xfffe, true, -2, 0},
      {"nothing", false, false, false, 0, true, 1, 0},
      {"busy word but the CNC runs nothing", false, true, false, 0, true, -7, 0},
      {"the end never shows", true, true, false, 0xfffe, false, 13, timeout_ms},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    if (c.running) {
      requests_->script({.held = true, .cancelled = c.result});
      ASSERT_EQ(cnc_dtsvupload(h_, "O1"), 0);
    } else if (c.busy_word || c.waiting) {
      set_status(c.busy_word ? 1 : 0, c.waiting ? 1 : 0, c.result);
    }
    if (!c.answers_cancel) server_->answer(dr::cancel, sim::Answer::ok());
    const uint32_t start = now();
    EXPECT_EQ(cnc_dtsvcnclupdn(h_), c.expected);
    EXPECT_GE(now() - start, c.waited);
    EXPECT_EQ(log_of(dr::cancel).size(), c.busy_word ? 1u : 0u);
    if (c.expected != 13) {
      EXPECT_EQ(ds_->status().done, 0);
    }
    TearDown();
    SetUp();
  }
}

// ----- Lock 10 of the current path and the request lock -----

TEST_F(DtsvRequestsTest, LocksHeldByThisThreadAnswerMinusSix) {
  open();
  core::set_current_connection(connection_of(h_));
  ASSERT_EQ(core::take_current_path_lock(core::data_server_files_lock), 1);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), -6);
  EXPECT_EQ(cnc_dtsvcnclupdn(h_), -6);
  core::set_current_connection(connection_of(h_));
  core::give_current_path_lock(core::data_server_files_lock);
  EXPECT_EQ(cnc_dtsvupdnstat(h_), 1);  // given back on the way out

  core::set_current_connection(connection_of(h_));
  ASSERT_EQ(core::take_lock(core::request_channel), 0);
  EXPECT_EQ(cnc_dtsvupload(h_, "O1"), -6);
  EXPECT_EQ(cnc_dtsvsetmode(h_, 1), -6);
  core::set_current_connection(connection_of(h_));
  core::give_lock(core::request_channel);
  EXPECT_TRUE(server_->log().empty());
}

// ----- The DNC program -----

TEST_F(DtsvRequestsTest, DncProgramIsSetAndReadBack) {
  open();
  EXPECT_EQ(cnc_dtsvsetdncpg(h_, "O12"), 0);
  ASSERT_EQ(log_of(dr::set_dnc_program).size(), 1u);
  EXPECT_EQ(log_of(dr::set_dnc_program)[0].data_long(0), 12u);
  char name[KV_DTSV_PROGRAM_NAME];
  std::memset(name, 'X', sizeof name);
  EXPECT_EQ(cnc_dtsvgetdncpg(h_, name), 0);
  EXPECT_STREQ(name, "O0012");
  EXPECT_EQ(name[6], 'X');  // 5 bytes and a NUL written
}

TEST_F(DtsvRequestsTest, DncProgramTakesEightBytesInEightDigitMode) {
  open(sim::Preset::mill, eight_digit, [](sim::CncImage& cnc) {
    cnc.path(1).table_bytes(dr::dnc_program_table, 0, {'O', '1', '2', '3', '4', '5', '6', '7'});
  });
  char name[KV_DTSV_PROGRAM_NAME];
  std::memset(name, 'X', sizeof name);
  EXPECT_EQ(cnc_dtsvgetdncpg(h_, name), 0);
  EXPECT_STREQ(name, "O1234567");
}

// The buffer holds no text before the call: its call line shows no more than the bytes the
// call writes.
TEST_F(DtsvRequestsTest, DncProgramCallLineReadsOnlyTheNamesRoom) {
  open();
  core::set_trace_level(4);
  char name[32];
  std::memset(name, 'X', sizeof name);
  mark_trace();
  EXPECT_EQ(cnc_dtsvgetdncpg(h_, name), 0);
  const std::vector<std::string> lines = trace_texts();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "cnc_dtsvgetdncpg(" + std::to_string(h_) + " XXXXXX)");
  EXPECT_EQ(lines.back(), "cnc_dtsvgetdncpg(" + std::to_string(h_) + " )(Out)");  // empty name
  core::set_trace_level(0);
}

TEST_F(DtsvRequestsTest, DncProgramTableAbsentOrBeyondTheDirectory) {
  open(sim::Preset::mill, {},
       [](sim::CncImage& cnc) { cnc.path(1).absent(dr::dnc_program_table); });
  char name[KV_DTSV_PROGRAM_NAME] = {};
  EXPECT_EQ(cnc_dtsvgetdncpg(h_, name), 6);
  TearDown();
  SetUp();
  open(sim::Preset::mill, {}, [](sim::CncImage& cnc) { cnc.path(1).directory_count(244); });
  EXPECT_EQ(cnc_dtsvgetdncpg(h_, name), -7);
}

// ----- The mode -----

TEST_F(DtsvRequestsTest, ModeIsBitTwoOfTheModeByte) {
  open();
  int16_t mode = 9;
  for (const auto& [byte, expected] : {std::pair{0x0a, 0}, {0x06, 1}, {0x04, 1}, {0xfb, 0}}) {
    set_mode_byte(static_cast<uint8_t>(byte));
    EXPECT_EQ(cnc_dtsvgetmode(h_, &mode), 0);
    EXPECT_EQ(mode, expected) << byte;
  }
  EXPECT_EQ(cnc_dtsvsetmode(h_, 1), 0);
  EXPECT_EQ(cnc_dtsvgetmode(h_, &mode), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(cnc_dtsvsetmode(h_, 0), 0);
  EXPECT_EQ(cnc_dtsvgetmode(h_, &mode), 0);
  EXPECT_EQ(mode, 0);
  const auto log = log_of(dr::set_mode);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].length, 2);
  EXPECT_EQ(log[0].data_word(0), 1);
  EXPECT_EQ(cnc_dtsvsetmode(h_, 7), 5);  // passed on; the CNC refuses
  EXPECT_EQ(log_of(dr::set_mode).size(), 3u);
}

TEST_F(DtsvRequestsTest, ModeCallsAnswerOneForADataServerOnAnOptionBoard) {
  open();
  set_board(2);
  int16_t mode = 9;
  EXPECT_EQ(cnc_dtsvgetmode(h_, &mode), 1);
  EXPECT_EQ(mode, 9);
  EXPECT_EQ(cnc_dtsvsetmode(h_, 1), 1);
  EXPECT_TRUE(server_->log().empty());
}

// ----- The gate -----

TEST_F(DtsvRequestsTest, WithoutADataServerNothingIsPosted) {
  open(sim::Preset::lathe);
  int16_t mode = 9;
  char name[KV_DTSV_PROGRAM_NAME] = {};
  const int16_t results[] = {cnc_dtsvdownload(h_, "O1"), cnc_dtsvupload(h_, "O1"),
                             cnc_dtsvsetdncpg(h_, "O1"), cnc_dtsvgetdncpg(h_, name),
                             cnc_dtsvupdnstat(h_),       cnc_dtsvcnclupdn(h_),
                             cnc_dtsvgetmode(h_, &mode)};
  for (const int16_t rc : results) EXPECT_TRUE(rc == 6 || rc == -7) << rc;
  EXPECT_EQ(mode, 9);
  EXPECT_TRUE(server_->log().empty());
}

}  // namespace
}  // namespace kelvo::programs
