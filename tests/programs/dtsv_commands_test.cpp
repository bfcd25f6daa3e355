// The data-server channel's commands against the simulated data server (the mill preset's disk
// and host): the refusing data server, the result words, the FTP commands held until their
// status is read, the bounded waits, the names and records, option boards, the C-RAM and the
// messages. Every wait runs on the fake clock, whose sleeps let the data server end its commands.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/dtsv.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/data_server_files.h"
#include "sim/data_server_handlers.h"
#include "sim/dtsv_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"
#include "tests/programs/serving_clock.h"

namespace kelvo::programs {
namespace {

namespace ds = sim::data_server;
namespace dv = sim::dtsv;
using sim::CommandReply;
using test::ServingClock;

// Calls the cnc_dtsv* exports against a simulated data server and checks three things: the return
// code, the command and owner words left in its block, and the log of what arrived there. open()
// builds the mill image, attaches the data server model with its files and command handlers, and
// opens a handle; a test then shapes the answers through reply(), on_dtsv() or the setters of
// dtsv_. Time passes in two ways: sleeps inside a call serve the model through after_sleep, and
// pass() moves the clock between calls. An FTP command, or a command whose wait ran out, keeps the
// owner at dtsv_id until cnc_dtsvftpstat takes its result, so the order of calls matters.
constexpr uint32_t timeout_ms = 30000;  // the CNC time-out of the engines, by default

// The models are held here, not in the test bodies, because the sleep callback reaches them
// through this during library calls. A test has to call open() before it touches ds_, dtsv_ or
// files_, which are null until then.
class DtsvCommandsTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    // The waits are compared with timeout_ms, the default, so a time-out left in the engine
    // configuration by another test would break those checks.
    core::reset_engine_config();
    // Set after the base SetUp so that the serving clock is the one in force during the test,
    // whatever the base installed.
    platform::set_clock(&serving_);
  }
  void TearDown() override {
    // The handle is freed while the simulated CNC still exists, since the models are dropped
    // below.
    if (h_ != 0) cnc_freelibhndl(h_);
    // One test calls TearDown and SetUp inside its loop, and the framework calls TearDown once
    // more at the end; the zero keeps that last run from freeing the same handle twice.
    h_ = 0;
    board_dtsv_.reset();
    board_ds_.reset();
    dtsv_.reset();
    files_.reset();
    ds_.reset();
    server_.reset();
    OpenTest::TearDown();
  }

  // An ASSERT that fails in here returns from open() alone, so the test body would go on with what
  // had been set up so far.
  void open(const std::function<void(sim::CncImage&)>& change = {}) {
    const sim::Machine machine = sim::make_machine(sim::Preset::mill);
    sim::CncImage cnc = machine.build();
    // The change has to come before install() and the CncServer, which both take the image as it
    // stands at that point.
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    ds_ = sim::install_data_server_handlers(*server_, mem());
    ASSERT_NE(ds_, nullptr);
    // The files come from the same machine as the image, so the disk and host contents belong to
    // the preset that the handle is opened on.
    files_ = sim::data_server_files_of(machine);
    sim::DataServerFiles::install(files_, *ds_);
    dtsv_ = sim::install_dtsv_handlers(*ds_, files_);
    // Runs after sleeps on the serving clock and lets commands end while the library waits. The
    // data servers are served first, so on_sleep sees the state they leave. board_ds_ is looked up
    // at the time of the sleep, which lets serve_board() add it after open().
    serving_.after_sleep = [this] {
      ds_->serve();
      if (board_ds_ != nullptr) board_ds_->serve();
      if (on_sleep) on_sleep();
    };
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }

  // The data server on option board `n` (laid by sim::add_board_data_server) served like board 0's.
  void serve_board() {
    // Starts from board 0's layout and swaps in the block address found for the board, so the
    // offsets inside the block stay the same for both models.
    sim::DataServerLayout layout = ds_->layout();
    const auto block = sim::board_block_in(mem(), layout.system_area, layout.block);
    ASSERT_TRUE(block.has_value());
    layout.block = *block;
    // The board's model is given no transfer channels; the tests here use just its command block
    // and header.
    layout.channels = 0;
    board_ds_ = std::make_shared<sim::DataServerCnc>(mem(), layout);
    // Both command handlers share one set of files, so a file deleted through the board is gone
    // for board 0 as well.
    board_dtsv_ = sim::install_dtsv_handlers(*board_ds_, files_);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  uint16_t block_word(uint32_t offset) { return ds_->block().word(offset); }
  uint32_t now() { return clock_.tick_ms(); }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  // Runs the fake clock on by `ms`, serving the data server.
  void pass(uint32_t ms) {
    // Advancing clock_ directly does not go through the serving clock's sleep, so the data server
    // is served by hand; without that a command whose time is up would still look as if it were
    // running. A board's model is not served here.
    clock_.advance(ms);
    ds_->serve();
  }
  // Makes command `code` of this side end with `reply`.
  void reply(uint16_t code, CommandReply r) {
    // The reply is captured by value and given for each later command with this code, until
    // another reply() for the code takes its place.
    ds_->on_dtsv(ds::command, code, [r](sim::DataServerBlock&, uint16_t) { return r; });
  }

  ServingClock serving_{clock_};
  // Extra work for a test to do during the library's sleeps, such as cutting the link; empty means
  // none.
  std::function<void()> on_sleep;
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::DataServerCnc> ds_, board_ds_;
  std::shared_ptr<sim::DataServerFiles> files_;
  std::shared_ptr<sim::DtsvServer> dtsv_, board_dtsv_;
  uint16_t h_ = 0;
};

// One row of the command table, shared by the test of plain calls and the test of the refusing
// data server.
struct CommandCall {
  const char* name;
  std::function<int16_t(uint16_t h)> call;
  uint16_t code;
  bool cram;  // on the C-RAM word
};

// Every command export with the arguments of a plain call.
std::vector<CommandCall> command_calls() {
  // Static because the lambdas in the returned table use both records after this function has
  // returned. The table's order also matters a little: the settings read fills the record that the
  // settings write then sends back.
  static kv_dtsv_dir dir;
  static kv_dtsv_settings settings;
  return {
      {"ftp get", [](uint16_t h) { return cnc_dtsvftpget(h, "PART1.NC", "P1.NC"); }, 0x21, false},
      {"ftp put", [](uint16_t h) { return cnc_dtsvftpput(h, "BACK.NC", "O1000.NC"); }, 0x22, false},
      {"delete", [](uint16_t h) { return cnc_dtsvdelete(h, "O2000.NC"); }, 0x23, false},
      {"directory", [](uint16_t h) { return cnc_dtsvrdpgdir(h, "", 5, &dir); }, 0x24, false},
      {"read settings", [](uint16_t h) { return cnc_dtsvrdset(h, &settings); }, 0x25, false},
      {"write settings", [](uint16_t h) { return cnc_dtsvwrset(h, &settings); }, 0x26, false},
      {"format", [](uint16_t h) { return cnc_dtsvhdformat(h); }, 0x31, false},
      {"check", [](uint16_t h) { return cnc_dtsvchkdsk(h); }, 0x32, false},
      {"save C-RAM", [](uint16_t h) { return cnc_dtsvsavecram(h); }, 0x71, true},
  };
}

// ----- The words of a command -----

TEST_F(DtsvCommandsTest, EveryCommandGoesOutWithItsCodeUnderOwnerTenAndEndsIdle) {
  open();
  for (const CommandCall& c : command_calls()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.call(h_), 0);
    if (c.code == 0x21 || c.code == 0x22) {  // held until its status is read
      EXPECT_EQ(ds_->owner(), ds::dtsv_id);
      EXPECT_EQ(cnc_dtsvftpstat(h_), 0);
    }
    // The C-RAM save has a command word of its own, so the log and the final state are looked up
    // in the word that belongs to the call.
    const uint32_t mailbox = c.cram ? dv::cram_command : ds::command;
    ASSERT_FALSE(ds_->log(mailbox).empty());
    EXPECT_EQ(ds_->log(mailbox).back().code, c.code);
    // The owner is the one seen when the command arrived. The C-RAM save arrives with the owner
    // still free, which shows that it goes out without a claim.
    EXPECT_EQ(ds_->log(mailbox).back().owner, c.cram ? ds::free_owner : ds::dtsv_id);
    EXPECT_EQ(block_word(mailbox), 0);
    EXPECT_EQ(ds_->owner(), ds::free_owner);
  }
}

TEST_F(DtsvCommandsTest, ARefusingDataServerAnswers499BeforeTouchingTheWords) {
  open();
  dtsv_->set_refusing(true);
  for (const CommandCall& c : command_calls()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(h_), 14);
    EXPECT_EQ(detail(), 499);
    // The command word and the owner are both checked, because a claim made before the refusal was
    // noticed would leave its trace in the owner.
    EXPECT_EQ(block_word(c.cram ? dv::cram_command : ds::command), 0);
    EXPECT_EQ(ds_->owner(), ds::free_owner);
  }
  EXPECT_TRUE(ds_->log().empty());
  EXPECT_TRUE(ds_->log(dv::cram_command).empty());
}

TEST_F(DtsvCommandsTest, FtpStatusHoldsOnWhileTheDataServerRefuses) {
  open();
  dtsv_->set_ftp_ms(1000);
  ASSERT_EQ(cnc_dtsvftpget(h_, "PART1.NC", "P1.NC"), 0);
  // The transfer is over by now and its result lies in the command word, so the refusal is what
  // keeps the status call from taking it.
  pass(1000);
  dtsv_->set_refusing(true);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 14);
  EXPECT_EQ(detail(), 499);
  EXPECT_EQ(ds_->owner(), ds::dtsv_id);  // its result is still to be taken
  // Once the refusal ends, the same status call finds the result that was kept, which proves that
  // the failed attempt consumed nothing.
  dtsv_->set_refusing(false);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 0);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_EQ(block_word(ds::command), 0);
}

TEST_F(DtsvCommandsTest, TheResultWordDecidesTheAnswerAndIsTaken) {
  struct Case {
    const char* name;
    uint16_t word;
    int16_t rc;
    uint16_t detail;
  };
  // In the two error rows the detail is 0xfe00 minus the word: 0xfe00 - 0xfdff = 1 and 0xfe00 -
  // 0xfdf0 = 16.
  const Case cases[] = {
      {"ended well", 0xffff, 0, 0},
      {"error 0xfdff", 0xfdff, 14, 1},
      {"error 0xfdf0", 0xfdf0, 14, 16},
      // A stopped word is taken too: left, every later command would answer -1.
      {"stopped", 0xff00, -2, 0},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reply(dv::check_disk, CommandReply::done(c.word));
    EXPECT_EQ(cnc_dtsvchkdsk(h_), c.rc);
    if (c.rc == 14) {
      EXPECT_EQ(detail(), c.detail);
    }
    EXPECT_EQ(block_word(ds::command), 0);
    EXPECT_EQ(ds_->owner(), ds::free_owner);
    // A second, successful run would answer -1 if the first had left its word or its ownership
    // behind.
    reply(dv::check_disk, CommandReply::done());
    EXPECT_EQ(cnc_dtsvchkdsk(h_), 0);  // the next one runs
  }
}

TEST_F(DtsvCommandsTest, AWordLeftByAnotherMakesTheCommandBusyAndIsLeft) {
  open();
  // The owner is free, so the claim succeeds and the word is what makes the call busy. The call
  // then has to give the ownership back, leave the word as it was and send no command.
  ds_->block().set_word(ds::command, 0xfdff);  // a result nobody took
  EXPECT_EQ(cnc_dtsvchkdsk(h_), -1);
  EXPECT_EQ(block_word(ds::command), 0xfdff);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_TRUE(ds_->log().empty());
}

// ----- FTP commands and their status -----

TEST_F(DtsvCommandsTest, AnFtpCommandHoldsTheDataServerUntilItsStatusShowsTheEnd) {
  open();
  dtsv_->set_ftp_ms(5000);
  ASSERT_EQ(cnc_dtsvftpget(h_, "PART2.NC", "P2.NC"), 0);
  EXPECT_EQ(ds_->owner(), ds::dtsv_id);
  EXPECT_EQ(ds_->log().back().name1, "PART2.NC");
  // The same side is locked out too: a second command answers -1 while the transfer holds the data
  // server, and so does the status call until the transfer ends.
  EXPECT_EQ(cnc_dtsvchkdsk(h_), -1);
  EXPECT_EQ(cnc_dtsvftpstat(h_), -1);
  EXPECT_EQ(ds_->owner(), ds::dtsv_id);
  EXPECT_EQ(ds_gethostfile(h_, "PART1.NC", "X.NC"), 13);  // the ds_* side is kept out
  pass(5000);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 0);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_EQ(block_word(ds::command), 0);
  bool arrived = false;
  // The file appears on the disk with the end of the transfer, so the list is searched after the
  // status call has answered 0.
  for (const sim::DiskFile& f : files_->files("/")) arrived |= f.name == "P2.NC";
  EXPECT_TRUE(arrived);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 1);  // nothing held any more
  EXPECT_EQ(cnc_dtsvchkdsk(h_), 0);
}

TEST_F(DtsvCommandsTest, FtpStatusWithoutAStartAnswersOneAndLeavesTheOwnerFree) {
  open();
  EXPECT_EQ(cnc_dtsvftpstat(h_), 1);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_EQ(block_word(ds::command), 0);
}

TEST_F(DtsvCommandsTest, AFailedFtpEndsWithItsErrorAndFreesTheDataServer) {
  open();
  // The start answers 0 although the host has no such file. The error comes with the status call,
  // which then has to free the data server just as it does after a success.
  ASSERT_EQ(cnc_dtsvftpget(h_, "NONE.NC", "N.NC"), 0);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 14);
  EXPECT_EQ(detail(), 16);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_EQ(block_word(ds::command), 0);
}

TEST_F(DtsvCommandsTest, FtpStatusTakesNothingWhileAnotherPartyHasARequestPending) {
  open();
  // The word looks like a result that ended well, so the pending request of the other side is the
  // one sign that it must not be taken.
  ds_->block().set_word(ds::command, 0xffff);  // another's result
  mem().poke16(static_cast<uint8_t>(ds_->layout().system_area.space),
               ds_->layout().system_area.address + ds::request, ds::ds_id);
  EXPECT_EQ(cnc_dtsvftpstat(h_), -1);
  EXPECT_EQ(block_word(ds::command), 0xffff);
}

// ----- Bounded waits -----

TEST_F(DtsvCommandsTest, ACommandSilentPastTheTimeOutAnswers13AndFtpStatusTakesItLater) {
  open();
  // The command needs 40000 ms and the wait ends at 30000, so it is still running when the call
  // returns.
  reply(dv::check_disk, CommandReply::after(40000));
  const uint32_t start = now();
  EXPECT_EQ(cnc_dtsvchkdsk(h_), 13);
  EXPECT_GE(now() - start, timeout_ms);
  // The margin of one second leaves room for the last polling sleeps, which may run past the
  // limit.
  EXPECT_LT(now() - start, timeout_ms + 1000);
  // The ownership is kept after the 13, because the command is still at work in the block and
  // another one would write over its arguments.
  EXPECT_EQ(ds_->owner(), ds::dtsv_id);
  EXPECT_EQ(block_word(ds::command), dv::check_disk);
  EXPECT_EQ(cnc_dtsvdelete(h_, "O1000.NC"), -1);  // held for the running command
  EXPECT_EQ(cnc_dtsvftpstat(h_), -1);
  // At least 30000 ms went by in the wait, and these 10000 carry the clock past the command's end
  // at 40000.
  pass(10000);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 0);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_EQ(block_word(ds::command), 0);
}

TEST_F(DtsvCommandsTest, TheClaimAnswersFromTheOwnerWordsAndTimesOutAt13) {
  struct Case {
    const char* name;
    sim::DataServerCnc::Claims claims;
    uint16_t owner;  // before the call
    int16_t chkdsk, ftpstat;
  };
  const Case cases[] = {
      {"refused", sim::DataServerCnc::Claims::refuse, ds::free_owner, -1, -1},
      {"held by the ds_* side", sim::DataServerCnc::Claims::grant, ds::ds_id, -1, -1},
      {"no answer", sim::DataServerCnc::Claims::ignore, ds::free_owner, 13, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a new machine, because the claim behaviour and the owner set below would carry
    // over into the next row.
    open();
    ds_->set_claims(c.claims);
    ds_->set_owner(c.owner);
    const uint32_t start = now();
    EXPECT_EQ(cnc_dtsvchkdsk(h_), c.chkdsk);
    if (c.chkdsk == 13) {
      EXPECT_GE(now() - start, timeout_ms);
    }
    // The status call has to claim as well, so it meets the same three situations and gives the
    // same answers.
    EXPECT_EQ(cnc_dtsvftpstat(h_), c.ftpstat);
    EXPECT_EQ(ds_->owner(), c.owner);
    // A claim that fails must be withdrawn: both request words are empty again, or the data server
    // could grant them later to nobody. The refused row is left out of this check.
    if (c.claims != sim::DataServerCnc::Claims::refuse) {
      EXPECT_EQ(ds_->request(), ds::no_request);
      EXPECT_EQ(ds_->second_request(), ds::no_request);
    }
    EXPECT_TRUE(ds_->log().empty());
    TearDown();
    SetUp();
  }
}

TEST_F(DtsvCommandsTest, ALinkLostDuringAWaitLeavesTheOwnershipForFtpStatus) {
  open();
  reply(dv::check_disk, CommandReply::after(5000));
  // The link drops at the first sleep of the wait, when the command has already gone out. The call
  // ends with -9 and can no longer reach the block to clean up.
  on_sleep = [this] { board_->set_link_up(0, false); };
  EXPECT_EQ(cnc_dtsvchkdsk(h_), -9);
  // The hook goes before the link comes back, since the next sleep would otherwise cut it again.
  on_sleep = nullptr;
  board_->set_link_up(0, true);
  EXPECT_EQ(ds_->owner(), ds::dtsv_id);  // nothing was written while the call unwound
  EXPECT_EQ(cnc_dtsvdelete(h_, "O1000.NC"), -1);
  pass(5000);
  EXPECT_EQ(cnc_dtsvftpstat(h_), 0);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_EQ(cnc_dtsvchkdsk(h_), 0);
}

TEST_F(DtsvCommandsTest, TheLockHeldByTheCallingThreadAnswersMinusOne) {
  open();
  // The lock functions run inside core::frame, so they act within a library call on this handle.
  const int16_t rc = core::frame("dtsv_nested", h_, [&]() -> int16_t {
    EXPECT_EQ(take_dtsv_mutex(), 0);
    // The second take by the same thread answers at once instead of waiting for itself, and it
    // must not add to the count: the single give below has to be enough to free the lock.
    EXPECT_EQ(take_dtsv_mutex(), -1);
    give_dtsv_mutex();
    EXPECT_EQ(core::take_current_path_lock(core::data_server_mailbox_lock), 1);  // all given
    core::give_current_path_lock(core::data_server_mailbox_lock);
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

// ----- Names and records -----

TEST_F(DtsvCommandsTest, DataServerNamesAreCutAtSixteenBytesWithoutANul) {
  struct Case {
    std::string name;
    std::vector<uint8_t> arrived;  // the 17 bytes from 0xb104
  };
  // The lengths lie around the field's 16 bytes: 15 leaves room for the NUL, 16 fills the field
  // exactly, and 20 has to lose 4 bytes.
  const std::string fifteen(15, 'a'), sixteen(16, 'b'), twenty(20, 'c');
  std::vector<uint8_t> with_nul(fifteen.begin(), fifteen.end());
  // A name of 15 bytes is followed by its NUL, and the 17th byte keeps the 0xee mark, so nothing
  // was written past the field.
  with_nul.insert(with_nul.end(), {0, 0xee});
  std::vector<uint8_t> cut16(sixteen.begin(), sixteen.end());
  cut16.push_back(0xee);
  std::vector<uint8_t> cut20(16, 'c');
  cut20.push_back(0xee);
  const Case cases[] = {{fifteen, with_nul}, {sixteen, cut16}, {twenty, cut20}};
  open();
  std::vector<uint8_t> seen;
  // The bytes are collected while the command is being handled, which shows what the data server
  // finds at that moment rather than what is left after the call.
  ds_->on_dtsv(ds::command, dv::delete_file, [&](sim::DataServerBlock& b, uint16_t) {
    seen.clear();
    // The block is read in words with the low byte first: for i = 5 the word at offset 4 is
    // shifted right by 8, which gives its high byte.
    for (uint32_t i = 0; i < 17; ++i)
      seen.push_back(static_cast<uint8_t>(b.word(dv::server_name + (i & ~1u)) >> (8 * (i & 1))));
    return CommandReply::done();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marks are laid anew for each name, since the previous one would otherwise be taken for
    // bytes written by this call.
    std::vector<uint8_t> marks(17, 0xee);
    ds_->block().set_bytes(dv::server_name, marks);
    EXPECT_EQ(cnc_dtsvdelete(h_, c.name.c_str()), 0);
    EXPECT_EQ(seen, c.arrived);
  }
}

TEST_F(DtsvCommandsTest, HostNamesAreCutAt256Bytes) {
  open();
  const std::string long_host(300, 'h');
  ASSERT_EQ(cnc_dtsvftpput(h_, long_host.c_str(), "O1000.NC"), 0);
  // 256 bytes without a NUL: the data-server name follows at once.
  EXPECT_EQ(ds_->block().text(dv::host_name, 300), std::string(256, 'h') + "O1000.NC");
  EXPECT_EQ(cnc_dtsvftpstat(h_), 0);
}

TEST_F(DtsvCommandsTest, TheDirectoryCopiesEntriesUpToTheFirstEmptyOne) {
  open();
  kv_dtsv_dir dir;
  // A fill that the data server does not send shows which parts of the record the call leaves
  // alone.
  std::memset(&dir, 0x5a, sizeof dir);
  ASSERT_EQ(cnc_dtsvrdpgdir(h_, "", 32, &dir), 0);
  EXPECT_EQ(dir.count, 3);
  EXPECT_EQ(dir.first, 3u);
  EXPECT_EQ(dir.second, 1200u + 5400u + 300u);
  EXPECT_STREQ(dir.entries[0], "O1000.NC");
  EXPECT_STREQ(dir.entries[2], "FIXTURE.TXT");
  EXPECT_STREQ(dir.entries[0] + dv::entry_date, "2026-11-02 09:15");
  EXPECT_EQ(dir.reserved[0], 0x5a);  // not written
  EXPECT_EQ(dir.entries[3][0], 0x5a);
  EXPECT_EQ(block_word(dv::dir_wanted), 32);

  // A data server that lists more than was asked: everything up to the empty entry counts.
  ds_->on_dtsv(ds::command, dv::directory, [](sim::DataServerBlock& b, uint16_t) {
    // Seven entries named A to G, two more than the call asks for. The eighth starts with a zero
    // byte and ends the list.
    for (uint32_t i = 0; i < 7; ++i)
      b.set_bytes(dv::dir_entries + dv::dir_entry_size * i, {static_cast<uint8_t>('A' + i), 0});
    b.set_bytes(dv::dir_entries + dv::dir_entry_size * 7, {0});
    return CommandReply::done();
  });
  ASSERT_EQ(cnc_dtsvrdpgdir(h_, "WORK", 5, &dir), 0);
  EXPECT_EQ(dir.count, 7);
  EXPECT_STREQ(dir.entries[6], "G");
  EXPECT_EQ(ds_->block().text(dv::server_name, 16), "WORK");
  EXPECT_EQ(block_word(dv::dir_wanted), 5);

  // Thirty-two full entries: the copy stops at the record's room.
  ds_->on_dtsv(ds::command, dv::directory, [](sim::DataServerBlock& b, uint16_t) {
    // The second condition stops the fill before the settings area, which lies behind the entries
    // in the same block.
    for (uint32_t i = 0; i < 40 && dv::dir_entries + dv::dir_entry_size * i < dv::settings; ++i)
      b.set_bytes(dv::dir_entries + dv::dir_entry_size * i, {'X', 0});
    return CommandReply::done();
  });
  ASSERT_EQ(cnc_dtsvrdpgdir(h_, "", 1, &dir), 0);
  // One entry was asked for and 32 are returned, so the limit is the size of the record and not
  // the wanted count.
  EXPECT_EQ(dir.count, 32);
}

TEST_F(DtsvCommandsTest, ADirectoryCountOutsideOneTo32Answers3BeforeAnything) {
  open();
  kv_dtsv_dir dir{};
  for (const int16_t count : {0, 33, -1}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(cnc_dtsvrdpgdir(h_, "", count, &dir), 3);
  }
  EXPECT_TRUE(ds_->log().empty());
  // No claim was seen either, so the count is checked before the data server is approached at all.
  EXPECT_TRUE(ds_->claims_seen().empty());
}

TEST_F(DtsvCommandsTest, SettingsReadBackAsWrittenButTheWriteOnlyField) {
  open();
  kv_dtsv_settings written;
  std::memset(&written, 'w', sizeof written);  // every field full: cut with a NUL in the block
  // Seven bytes take in the NUL, so this field reads back as a short string although the rest of
  // it is still full of w.
  std::memcpy(written.field1, "HOST-A", 7);
  ASSERT_EQ(cnc_dtsvwrset(h_, &written), 0);
  const auto area = dtsv_->settings();
  EXPECT_EQ(area[0x30], 'w');  // field 3 reaches the data server
  // These are the last bytes of the seven fields in the block. Field 2, for example, covers 0x10
  // to 0x2f, so its 32 bytes come back as 31 characters and a NUL.
  for (const uint32_t nul : {0x0f, 0x2f, 0x4f, 0xcf, 0xdc, 0xef, 0xff}) EXPECT_EQ(area[nul], 0);

  kv_dtsv_settings read;
  std::memset(&read, 'r', sizeof read);
  ASSERT_EQ(cnc_dtsvrdset(h_, &read), 0);
  EXPECT_STREQ(read.field1, "HOST-A");
  EXPECT_EQ(std::string(read.field2), std::string(31, 'w'));
  // The length is passed explicitly because the field holds 32 fill bytes and no NUL.
  EXPECT_EQ(std::string(read.field3, sizeof read.field3), std::string(32, 'r'));  // untouched
  EXPECT_EQ(std::string(read.field4), std::string(127, 'w'));
  EXPECT_EQ(std::string(read.field5), std::string(12, 'w'));
  EXPECT_EQ(std::string(read.field6), std::string(15, 'w'));
  EXPECT_EQ(std::string(read.field7), std::string(15, 'w'));
}

TEST_F(DtsvCommandsTest, ReadSettingsTerminatesFieldsTheDataServerFilled) {
  open();
  std::array<uint8_t, dv::settings_size> full;
  // No field has a NUL of its own, so the terminators seen below were put in by the read: a
  // 16-byte field gives 15 characters and the 128-byte one gives 127.
  full.fill('f');
  dtsv_->set_settings(full);
  kv_dtsv_settings read{};
  ASSERT_EQ(cnc_dtsvrdset(h_, &read), 0);
  EXPECT_EQ(std::string(read.field1), std::string(15, 'f'));
  EXPECT_EQ(std::string(read.field4), std::string(127, 'f'));
  EXPECT_EQ(std::string(read.field7), std::string(15, 'f'));
}

// ----- Option boards -----

TEST_F(DtsvCommandsTest, ABoardNumberWithoutASlotRecordAnswers6) {
  // The system area names board 40, for which no slot record exists, so the block cannot be
  // located and the calls end before any claim.
  open([](sim::CncImage& cnc) { cnc.poke16(0, cnc.system_area() + dv::board_number, 40); });
  EXPECT_EQ(cnc_dtsvdelete(h_, "O1000.NC"), 6);
  EXPECT_EQ(cnc_dtsvchkdsk(h_), 6);
  kv_dtsv_mntinfo info{};
  EXPECT_EQ(cnc_dtsvmntinfo(h_, &info), 6);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_TRUE(ds_->log().empty());
}

TEST_F(DtsvCommandsTest, AnOptionBoardsBlockIsFoundThroughItsSlotRecord) {
  open([](sim::CncImage& cnc) { sim::add_board_data_server(cnc, 3); });
  // Called after open(), because it derives the board's layout from ds_ and finds the block in the
  // installed memory.
  serve_board();
  // The total of 70000 does not fit in 16 bits, so a call that read a single word of it would fail
  // here.
  board_dtsv_->set_channel_header(0x8001, 70000, 4, 9);
  kv_dtsv_mntinfo info{};
  ASSERT_EQ(cnc_dtsvmntinfo(h_, &info), 0);
  EXPECT_EQ(info.word, 0x8001u);
  EXPECT_EQ(info.total, 70000u);
  EXPECT_EQ(info.write_index, 9u);
  EXPECT_EQ(cnc_dtsvchkdsk(h_), 0);
  ASSERT_EQ(board_ds_->log().size(), 1u);
  EXPECT_EQ(board_ds_->log()[0].code, dv::check_disk);
  EXPECT_TRUE(ds_->log().empty());  // board 0's block untouched

  // The calls of board 0 alone.
  kv_dtsv_settings settings{};
  char message[KV_DTSV_MESSAGE];
  EXPECT_EQ(cnc_dtsvrdset(h_, &settings), 1);
  EXPECT_EQ(cnc_dtsvwrset(h_, &settings), 1);
  EXPECT_EQ(cnc_dtsvsavecram(h_), 1);
  EXPECT_EQ(cnc_dtsvrderrmsg(h_, 0, message), 1);
}

// ----- C-RAM, channel header and messages -----

TEST_F(DtsvCommandsTest, ReadCramCopiesBlockBytesCutAtTheBlocksEnd) {
  open();
  // 65000 + 536 = 65536, the end of the block, so these bytes are the last that can be read.
  std::vector<uint8_t> tail(536);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(i * 7);
  ds_->block().set_bytes(65000, tail);
  std::vector<uint8_t> buffer(1000, 0);
  int32_t length = 1000;
  ASSERT_EQ(cnc_dtsvrdcram(h_, 65000, &length, buffer.data()), 0);
  EXPECT_EQ(length, 536);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 536), tail);
  // The byte behind the copied part is still zero, so the copy stopped at the shortened length and
  // not at the 1000 asked for.
  EXPECT_EQ(buffer[536], 0);

  struct Case {
    int32_t start, length;
    int16_t rc;
  };
  // A start outside 0 to 65535 answers 3 and a length below 1 answers 2. In both cases the
  // caller's length stays as it was.
  for (const Case& c : {Case{-1, 10, 3}, Case{65536, 10, 3}, Case{0, 0, 2}, Case{0, -5, 2}}) {
    SCOPED_TRACE(c.start);
    length = c.length;
    EXPECT_EQ(cnc_dtsvrdcram(h_, c.start, &length, buffer.data()), c.rc);
    EXPECT_EQ(length, c.length);
  }
}

TEST_F(DtsvCommandsTest, ASaveOutlivingItsWaitIsTakenByTheNextSave) {
  open();
  dtsv_->set_cram_ms(40000);
  EXPECT_EQ(cnc_dtsvsavecram(h_), 13);
  EXPECT_EQ(block_word(dv::cram_command), dv::save_cram);
  pass(10000);
  EXPECT_EQ(block_word(dv::cram_command), 0xffff);  // ended, its result not taken
  dtsv_->set_cram_ms(0);
  // The word still holds 0xffff from the first save. This call has to clear that result and then
  // send its own command, which the two log entries confirm.
  EXPECT_EQ(cnc_dtsvsavecram(h_), 0);
  EXPECT_EQ(ds_->log(dv::cram_command).size(), 2u);
  EXPECT_EQ(block_word(dv::cram_command), 0);
}

TEST_F(DtsvCommandsTest, MessagesAreReadWithTheirChangeWords) {
  open();
  char message[KV_DTSV_MESSAGE];
  std::memset(message, 'x', sizeof message);
  ASSERT_EQ(cnc_dtsvrderrmsg(h_, 0, message), 0);
  EXPECT_STREQ(message, "DATA SERVER READY");
  // Bit 0 of the flag marks a new text; reading the message clears it.
  EXPECT_EQ(block_word(dv::message0_flag) & 1, 0);  // taken
  ASSERT_EQ(cnc_dtsvrderrmsg(h_, 1, message), 0);
  EXPECT_STREQ(message, "NO ERROR");

  // A full text gets its NUL at 480.
  ds_->block().set_bytes(dv::message1, std::vector<uint8_t>(480, 'm'));
  // The 480 characters need a 481st byte for the NUL, which the caller's buffer has to provide.
  ASSERT_EQ(cnc_dtsvrderrmsg(h_, 1, message), 0);
  EXPECT_EQ(std::string(message), std::string(480, 'm'));

  for (const int16_t kind : {2, -1}) EXPECT_EQ(cnc_dtsvrderrmsg(h_, kind, message), 4);
}

TEST_F(DtsvCommandsTest, AMessageRenewedWhileReadIsReadAgain) {
  open();
  const auto& area = ds_->layout().block;
  int renewals = 1;
  // The hook fires when the message's flag is written, which the library does while taking the
  // text. Putting in a new text at that moment makes the copy out of date, so the call has to read
  // again.
  const int hook =
      mem().on_write(static_cast<uint8_t>(area.space), area.address + dv::message0_flag, 2,
                     [&](uint8_t, uint32_t, uint32_t) {
                       if (renewals-- > 0) dtsv_->set_message(0, "SECOND TEXT");
                     });
  char message[KV_DTSV_MESSAGE];
  ASSERT_EQ(cnc_dtsvrderrmsg(h_, 0, message), 0);
  EXPECT_STREQ(message, "SECOND TEXT");

  // One that is renewed for ever ends at the time-out.
  renewals = 1 << 30;
  const uint32_t start = now();
  EXPECT_EQ(cnc_dtsvrderrmsg(h_, 0, message), 13);
  EXPECT_GE(now() - start, timeout_ms);
  // The hook refers to locals of this test, so it is removed before they go out of scope.
  mem().remove_hook(hook);
}

TEST_F(DtsvCommandsTest, TheDsSideKeepsItsOwnMeaningOfTheSharedCodes) {
  open();
  // 0x23 deletes the disk file named in name 2 for the ds_* side, and the one at 0xb104 here.
  ASSERT_EQ(ds_delhddfile(h_, "O1000.NC"), 0);
  // Takes the result of the ds_* request, so that the data server is free for the cnc_dtsv* call
  // that follows.
  EXPECT_EQ(ds_rdresult(h_), 0);
  EXPECT_EQ(cnc_dtsvdelete(h_, "O2000.NC"), 0);
  // The disk starts with three files and each side has deleted one, so one remains; a code handled
  // by the wrong side would leave another count.
  EXPECT_EQ(files_->files("/").size(), 1u);
  EXPECT_EQ(cnc_dtsvdelete(h_, "O2000.NC"), 14);  // gone
  EXPECT_EQ(detail(), 16);
}

}  // namespace
}  // namespace kelvo::programs
