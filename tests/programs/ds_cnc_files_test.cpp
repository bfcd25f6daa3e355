// The CNC-file requests and the data server's mode against the simulated CNC: the requests
// posted, the transfer's result taken from the status block, the refinement of a refusal through
// the name check on channel 1 or the program in memory, the locks, and the bounded waits on the
// fake clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/current.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "programs/data_server.h"
#include "tests/programs/ds_requests_fixture.h"

namespace kelvo::programs {
namespace {

namespace dr = sim::ds_requests;
namespace ch = sim::ds_channel;

constexpr uint32_t timeout_ms = 30000;  // the CNC time-out of the engines, by default

class DsCncFilesTest : public test::DsRequestsTest {};

// ----- ds_rdncfile2: the name forms -----

struct ProgramNameCase {
  const char* name;
  bool eight_digit;
  int16_t expected;
  int64_t sent;  // the number of the request; -1 none posted
};

TEST_F(DsCncFilesTest, ReadByProgramNameTakesOAndItsDigitsOnly) {
  const ProgramNameCase cases[] = {
      {"O12", false, 0, 12},
      {"O0012", false, 0, 12},
      {"O12345", false, 3, -1},
      {"o12", false, 3, -1},
      {"O", false, 3, -1},
      {"O1A2", false, 3, -1},
      {"O12 ", false, 3, -1},
      {"", false, 3, -1},
      {nullptr, false, 3, -1},
      {"O12345678", true, 14, 12345678},  // beyond the simulated directory's numbers
      {"O123456789", true, 3, -1},
  };
  for (const ProgramNameCase& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    open(sim::Preset::mill, c.eight_digit ? eight_digit : nullptr);
    put_disk_file("O12", "%\nO12\nG00X1\nM30\n%\n");
    put_disk_file("O12345678", "%\nO12345678\nM30\n%\n");
    EXPECT_EQ(ds_rdncfile2(h_, c.name), c.expected);
    const auto log = log_of(dr::download);
    if (c.sent < 0) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].length, 4);
      EXPECT_EQ(log[0].data_long(0), static_cast<uint32_t>(c.sent));
      EXPECT_EQ(log[0].path, 1);
    }
    if (c.expected == 0) {
      EXPECT_TRUE(store().contains(12));
    }
    TearDown();
    SetUp();
  }
}

// ----- ds_rdncfile: by name and by number, and the refinement of a refusal -----

struct ReadFileCase {
  const char* what;
  int16_t number;
  std::string name;
  int16_t expected;
  bool checked;  // the name check ran on channel 1
};

TEST_F(DsCncFilesTest, ReadFileRefinesARefusalByTheNameCheck) {
  const ReadFileCase cases[] = {
      {"a disk file not yet in memory", 0, "O12", 0, false},
      {"by number", 12, "", 0, false},
      {"a file whose program is in memory: the check finds it", 0, "O1000", 5, true},
      {"no such file: the check fails", 0, "NOFILE", 3, true},
      {"by number, no such file: no name to check", 77, "O1000", 5, false},
  };
  for (const ReadFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    put_disk_file("O12", "%\nO12\nM30\n%\n");
    EXPECT_EQ(ds_rdncfile(h_, c.number, c.name.c_str()), c.expected);
    const auto log = log_of(dr::read_file);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].arguments[0], 0);
    EXPECT_EQ(log[0].arguments[1], static_cast<uint16_t>(c.number));
    EXPECT_EQ(log[0].arguments[2], 0);
    ASSERT_EQ(log[0].data.size(), 64u);
    const std::string sent(reinterpret_cast<const char*>(log[0].data.data()));
    EXPECT_EQ(sent, c.number == 0 ? c.name : "");  // by number: 64 zero bytes
    if (c.number != 0) {
      EXPECT_EQ(log[0].data, std::vector<uint8_t>(64, 0));
    }
    EXPECT_EQ(channel_codes(),
              c.checked ? std::vector<uint16_t>{ch::check_name} : std::vector<uint16_t>{});
    // The check ends its exchange and gives the data server back.
    EXPECT_EQ(ds_->block().word(sim::data_server::transfer_command), 0);
    EXPECT_EQ(ds_->owner(), sim::data_server::free_owner);
    if (c.expected == 0) {
      EXPECT_TRUE(store().contains(12));
    }
    EXPECT_EQ(ds_->status().done, 0);  // the result was taken
    TearDown();
    SetUp();
  }
}

TEST_F(DsCncFilesTest, ReadFileSendsAtMost63CharactersOfALongName) {
  open();
  const std::string name(70, 'N');
  EXPECT_EQ(ds_rdncfile(h_, 0, name.c_str()), 3);
  const auto log = log_of(dr::read_file);
  ASSERT_EQ(log.size(), 1u);
  ASSERT_EQ(log[0].data.size(), 64u);
  EXPECT_EQ(std::string(log[0].data.begin(), log[0].data.begin() + 63), name.substr(0, 63));
  EXPECT_EQ(log[0].data[63], 0);
}

// The name check writes into channel 1: it needs the data server's lock and its ownership, and
// counts as failed without them.
TEST_F(DsCncFilesTest, NameCheckFailsWhenTheDataServerIsHeldElsewhere) {
  open();
  ds_->set_owner(sim::data_server::dtsv_id);
  EXPECT_EQ(ds_rdncfile(h_, 0, "O1000"), 3);  // O1000 is on the disk, but no check was made
  EXPECT_TRUE(channel_codes().empty());
  EXPECT_EQ(ds_->owner(), sim::data_server::dtsv_id);
}

// A data server that never ends the check: the check fails once the CNC time-out has passed,
// and its exchange is ended.
TEST_F(DsCncFilesTest, NameCheckThatNeverEndsFailsAfterTheTimeOut) {
  open();
  server_->answer(dr::read_file, sim::Answer::fail(5));
  ds_->on_transfer(ch::check_name,
                   [](sim::DataServerBlock&, uint16_t) { return sim::CommandReply::deaf(); });
  const uint32_t start = now();
  EXPECT_EQ(ds_rdncfile(h_, 0, "O1000"), 3);
  EXPECT_GE(now() - start, timeout_ms);
  EXPECT_EQ(ds_->block().word(sim::data_server::transfer_command), 0);
  EXPECT_EQ(ds_->owner(), sim::data_server::free_owner);
}

TEST_F(DsCncFilesTest, NameCheckWaitsForAHostFileTransferToEnd) {
  open();
  std::atomic<bool> released{false};
  std::atomic<bool> locked{false};
  std::vector<bool> released_at_check;
  ds_->on_transfer(ch::check_name, [&](sim::DataServerBlock& b, uint16_t) {
    released_at_check.push_back(released.load());
    const bool found = disk_->file(b.text(ch::name, ch::name_size)).has_value();
    return sim::CommandReply::done(found ? sim::data_server::success : ch::missing_file);
  });
  // Thread A holds lock 9 of path 1 as a ds_rdfile in progress does.
  core::connection* c = connection_of(h_);
  std::thread a([&] {
    core::set_current_connection(c);
    ASSERT_EQ(take_ds_mutex(), 0);
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    released = true;
    give_ds_mutex();
  });
  while (!locked) std::this_thread::yield();
  server_->answer(dr::read_file, sim::Answer::fail(5));
  EXPECT_EQ(ds_rdncfile(h_, 0, "O1000"), 5);  // refused, and the file is there
  a.join();
  EXPECT_EQ(released_at_check, std::vector<bool>{true});
}

TEST_F(DsCncFilesTest, FileRequestsRefuseWhileThisThreadHoldsLockTen) {
  open();
  core::set_current_connection(connection_of(h_));
  ASSERT_EQ(take_ds_updn_mutex(), 0);
  EXPECT_EQ(ds_rdncfile(h_, 12, nullptr), 13);
  EXPECT_EQ(ds_rdncfile2(h_, "O12"), 13);
  EXPECT_EQ(ds_wrncfile(h_, 0, 1), 13);
  core::set_current_connection(connection_of(h_));
  give_ds_updn_mutex();
  EXPECT_TRUE(server_->log().empty());
  // Given back on every way out: the next request goes.
  put_disk_file("O12", "%\nO12\nM30\n%\n");
  EXPECT_EQ(ds_rdncfile(h_, 12, nullptr), 0);
}

// ----- The transfer's end in the status block -----

struct OutcomeCase {
  const char* what;
  sim::DsTransferScript script;
  int16_t expected;
  uint16_t detail;  // the first detail word after the call (7 untouched)
  uint32_t waited;  // at least this long on the fake clock
};

TEST_F(DsCncFilesTest, TransferEndComesFromTheStatusBlockWithinTheTimeOut) {
  const OutcomeCase cases[] = {
      {"at once", {}, 0, 7, 0},
      {"after a while", {.run_ms = 5000}, 0, 7, 5000},
      {"an error", {.result = 14, .detail = 0x1234}, 14, 0x1234, 0},
      {"never", {.held = true}, 13, 7, timeout_ms},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    requests_->script(c.script);
    set_detail(7);
    const uint32_t start = now();
    EXPECT_EQ(ds_wrncfile(h_, 3, 1), c.expected);
    EXPECT_GE(now() - start, c.waited);
    EXPECT_EQ(detail(), c.detail);
    const auto log = log_of(dr::write_file);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].arguments[1], 3);
    EXPECT_EQ(log[0].data_long(0), 1u);
    if (c.expected == 0) {
      EXPECT_TRUE(disk_->file("O1").has_value());
    }
    // Lock 10 was given back, also after the time-out.
    core::set_current_connection(connection_of(h_));
    EXPECT_EQ(take_ds_updn_mutex(), 0);
    give_ds_updn_mutex();
    TearDown();
    SetUp();
  }
}

struct WriteFileCase {
  const char* what;
  int32_t number;
  int16_t expected;
};

TEST_F(DsCncFilesTest, WriteFileRefusalIsThreeWhileTheProgramExists) {
  const WriteFileCase cases[] = {
      {"a program not yet on the disk", 1, 0},
      {"its file on the disk already, the program in memory", 1000, 3},
      {"no such program", 77, 5},
  };
  for (const WriteFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    EXPECT_EQ(ds_wrncfile(h_, 0, c.number), c.expected);
    TearDown();
    SetUp();
  }
}

// ----- The mode -----

struct ModeByteCase {
  uint8_t byte;
  int16_t expected;
  int16_t mode;
};

TEST_F(DsCncFilesTest, ReadModeTakesBitsOneToThree) {
  const ModeByteCase cases[] = {
      {0x0a, 0, 0}, {0x06, 0, 1},   {0x02, 0, 2},   {0x0b, 0, 0},
      {0xf6, 0, 1}, {0x0e, -6, -1}, {0x00, -6, -1},
  };
  open();
  for (const ModeByteCase& c : cases) {
    SCOPED_TRACE(c.byte);
    set_mode_byte(c.byte);
    int16_t mode = 99;
    EXPECT_EQ(ds_rdmode(h_, &mode), c.expected);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(DsCncFilesTest, WriteModeAsksForModesZeroToTwo) {
  open();
  for (int16_t mode = 0; mode <= 2; ++mode) {
    EXPECT_EQ(ds_wrmode(h_, mode), 0);
    int16_t read = -9;
    EXPECT_EQ(ds_rdmode(h_, &read), 0);
    EXPECT_EQ(read, mode);
  }
  const auto log = log_of(sim::data_server::mode_request);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2].length, 2);
  EXPECT_EQ(log[2].data_word(0), 2);
  for (const int16_t mode : {int16_t{3}, int16_t{-1}}) EXPECT_EQ(ds_wrmode(h_, mode), 5);
  EXPECT_EQ(log_of(sim::data_server::mode_request).size(), 3u);
}

// ----- The gate -----

TEST_F(DsCncFilesTest, WithoutADataServerNothingIsPosted) {
  open(sim::Preset::lathe);
  int16_t mode = 99;
  EXPECT_EQ(ds_rdncfile(h_, 0, "O1"), 6);
  EXPECT_EQ(ds_rdncfile2(h_, "O1"), 6);
  EXPECT_EQ(ds_wrncfile(h_, 0, 1), 6);
  EXPECT_EQ(ds_rdmode(h_, &mode), 6);
  EXPECT_EQ(ds_wrmode(h_, 1), 6);
  EXPECT_EQ(mode, 99);
  EXPECT_TRUE(server_->log().empty());
}

}  // namespace
}  // namespace kelvo::programs
