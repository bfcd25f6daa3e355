// The services of the data-server calls against the simulated data server: the gate, the
// locks of path 1, the ownership claim, the command mailbox with its waits and cancels, the
// status-block wait and the text rule. Every wait runs on the fake clock, whose sleeps also let
// the data server end the commands whose time has come.
#include "programs/data_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/current.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"
#include "tests/programs/serving_clock.h"

namespace kelvo::programs {
namespace {

namespace ds = sim::data_server;
using sim::CommandReply;
using sim::DataServerCnc;

constexpr uint32_t timeout_ms = 30000;  // the CNC time-out of the engines, by default

using test::ServingClock;

class DataServerTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    core::reset_engine_config();
    platform::set_clock(&serving_);
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    ds_.reset();
    server_.reset();
    OpenTest::TearDown();
  }

  // Opens a handle on the preset with its data server (none for presets without one); `change`
  // alters the image first.
  void open(sim::Preset preset = sim::Preset::mill,
            const std::function<void(sim::CncImage&)>& change = {}) {
    sim::CncImage cnc = sim::make_machine(preset).build();
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    ds_ = sim::install_data_server_handlers(*server_, mem());
    if (ds_ != nullptr) {
      serving_.after_sleep = [this] { ds_->serve(); };
    }
    h_ = open_handle();
    ASSERT_NE(h_, 0);
    core::set_current_connection(connection_of(h_));  // as inside the handle's calls
  }

  // Runs `f` as the handle's exported call would.
  template <class F>
  auto call(F&& f) {
    return with_connection(h_, std::forward<F>(f));
  }
  // The gate's tables of the handle's path.
  ds_tables gate() {
    ds_tables t{};
    EXPECT_EQ(call([&] { return check_data_server(t); }), 0);
    return t;
  }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  void set_detail(uint16_t v) { connection_of(h_)->detail_words[0] = v; }
  uint32_t now() { return clock_.tick_ms(); }

  sim::BusMemory& mem() { return board_->node(0); }
  uint16_t block_word(uint32_t offset) { return ds_->block().word(offset); }
  void set_block_word(uint32_t offset, uint16_t v) { ds_->block().set_word(offset, v); }
  uint8_t block_byte(uint32_t offset) {
    const sim::DirectoryEntry b = ds_->layout().block;
    return mem().peek8(static_cast<uint8_t>(b.space), b.address + offset);
  }
  std::vector<uint8_t> block_bytes(uint32_t offset, uint32_t n) {
    const sim::DirectoryEntry b = ds_->layout().block;
    std::vector<uint8_t> bytes(n);
    mem().peek_bytes(static_cast<uint8_t>(b.space), b.address + offset, bytes.data(), n);
    return bytes;
  }
  size_t board_writes() {
    size_t n = 0;
    for (const sim::SimBoard::Access& a : board_->log())
      n += a.kind == sim::SimBoard::Access::Kind::Write ? 1 : 0;
    return n;
  }

  ServingClock serving_{clock_};
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<DataServerCnc> ds_;
  uint16_t h_ = 0;
};

// ----- Gate -----

struct GateCase {
  const char* name;
  sim::Preset preset;
  std::function<void(sim::CncImage&)> change;
  bool option_bit;
  int16_t expected;
};

TEST_F(DataServerTest, GateRefusesWithoutTheOptionAndItsTablesAndWritesNothing) {
  auto board_flags = [](uint16_t flags) {
    return [flags](sim::CncImage& cnc) {
      cnc.poke16(0, cnc.path(1).table_address(ds::board_table) + ds::board_flags, flags);
    };
  };
  const GateCase cases[] = {
      {"mill", sim::Preset::mill, {}, true, 0},
      {"option bit clear", sim::Preset::mill, {}, false, 6},
      {"lathe without a data server", sim::Preset::lathe, {}, true, 6},
      {"directory short of 322", sim::Preset::mill,
       [](sim::CncImage& cnc) { cnc.path(1).directory_count(322); }, true, -7},
      {"block absent", sim::Preset::mill, [](sim::CncImage& c) { c.path(1).absent(170); }, true, 6},
      {"status block absent", sim::Preset::mill, [](sim::CncImage& c) { c.path(1).absent(171); },
       true, 6},
      {"mode byte absent", sim::Preset::mill, [](sim::CncImage& c) { c.path(1).absent(239); }, true,
       6},
      {"system area with a size and no address", sim::Preset::mill,
       [](sim::CncImage& c) { c.path(1).entry(169, 0x1000, 0, 0); }, true, 6},
      {"board flag clear", sim::Preset::mill, board_flags(0xfff7), true, 6},
      {"board flag alone", sim::Preset::mill, board_flags(ds::data_server_flag), true, 0},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.preset, c.change);
    if (!c.option_bit) connection_of(h_)->option_byte &= 0xfe;
    board_->clear_log();
    ds_tables t{};
    EXPECT_EQ(call([&] { return check_data_server(t); }), c.expected);
    EXPECT_EQ(board_writes(), 0u);
    if (c.expected == 0) {
      EXPECT_EQ(t.block.address, ds_->layout().block.address);
      EXPECT_EQ(t.system_area.address, ds_->layout().system_area.address);
      EXPECT_EQ(t.status.address, ds_->layout().status.address);
      EXPECT_EQ(t.mode.address, ds_->layout().mode.address);
      EXPECT_EQ(t.board.address, ds_->layout().board.address);
    }
    TearDown();
    SetUp();
  }
}

// ----- Locks -----

struct LockCase {
  const char* name;
  int16_t (*take)();
  void (*give)();
  uint16_t number;
};

TEST_F(DataServerTest, LocksAreThoseOfPathOneWhateverThePath) {
  const LockCase cases[] = {
      {"block", take_ds_mutex, give_ds_mutex, core::data_server_mailbox_lock},
      {"transfer status", take_ds_updn_mutex, give_ds_updn_mutex, core::data_server_files_lock},
  };
  open(sim::Preset::two_path);
  ASSERT_EQ(cnc_setpath(h_, 2), 0);
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    call([&] {
      EXPECT_EQ(c.take(), 0);
      EXPECT_EQ(core::take_path_lock(2, c.number), 1);  // path 2's lock is not the one held
      core::give_path_lock(2, c.number);
      EXPECT_EQ(c.take(), 13);  // held already: nothing more is taken
      EXPECT_EQ(core::take_path_lock(1, c.number), 2);
      core::give_path_lock(1, c.number);
      c.give();
      EXPECT_EQ(core::take_path_lock(1, c.number), 1);  // given back
      core::give_path_lock(1, c.number);
      return 0;
    });
  }
}

// ----- Ownership -----

struct ClaimCase {
  const char* name;
  DataServerCnc::Claims claims;
  uint16_t owner;                      // the owner word before the claim
  std::optional<uint16_t> owner_read;  // what the first read of the owner word shows
  bool granted_at_timeout;             // the data server grants just as the wait gives up
  int16_t expected;
  uint16_t owner_after;
  uint16_t request_after;
  uint32_t waited_ms;  // at least
};

TEST_F(DataServerTest, ClaimIsGrantedRefusedOrGivenUpAfterTheTimeOut) {
  const ClaimCase cases[] = {
      {"free", DataServerCnc::Claims::grant, ds::free_owner, {}, false, 0, 19, ds::no_request, 0},
      {"held by id 10", DataServerCnc::Claims::grant, 10, {}, false, 13, 10, ds::no_request, 0},
      {"refused",
       DataServerCnc::Claims::refuse,
       ds::free_owner,
       {},
       false,
       13,
       ds::free_owner,
       ds::refused,
       0},
      // The owner word read free, then held by id 10, and the data server answers nothing.
      {"taken by id 10 meanwhile", DataServerCnc::Claims::ignore, 10, ds::free_owner, false, 13, 10,
       ds::no_request, timeout_ms},
      {"no answer",
       DataServerCnc::Claims::ignore,
       ds::free_owner,
       {},
       false,
       13,
       ds::free_owner,
       ds::no_request,
       timeout_ms},
      {"granted as the wait ends",
       DataServerCnc::Claims::ignore,
       ds::free_owner,
       {},
       true,
       13,
       ds::free_owner,
       ds::no_request,
       timeout_ms},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    ds_->set_claims(c.claims);
    ds_->set_owner(c.owner);
    if (c.owner_read) {
      const sim::DirectoryEntry area = ds_->layout().system_area;
      board_->script_reads(0, static_cast<uint8_t>(area.space), area.address + ds::owner, 2,
                           {*c.owner_read});
    }
    if (c.granted_at_timeout) {
      const uint32_t start = now();
      serving_.after_sleep = [this, start] {
        if (now() - start >= timeout_ms) ds_->set_owner(19);
      };
    }
    ds_tables t = gate();
    const uint32_t start = now();
    EXPECT_EQ(call([&] { return claim_data_server(t); }), c.expected);
    EXPECT_GE(now() - start, c.waited_ms);
    EXPECT_LT(now() - start, c.waited_ms + 1000);
    EXPECT_EQ(ds_->owner(), c.owner_after);
    EXPECT_EQ(ds_->request(), c.request_after);
    if (c.waited_ms != 0) {
      EXPECT_EQ(ds_->second_request(), ds::no_request);
    }
    TearDown();
    SetUp();
  }
}

struct RequestCase {
  DataServerCnc::Claims claims;
  ds_claim expected;
  uint16_t owner_after;
  uint16_t request_after;
};

TEST_F(DataServerTest, OwnershipRequestTakesTheCallersId) {
  const RequestCase cases[] = {
      {DataServerCnc::Claims::grant, ds_claim::granted, 10, ds::no_request},
      {DataServerCnc::Claims::refuse, ds_claim::refused, ds::free_owner, ds::refused},
      {DataServerCnc::Claims::ignore, ds_claim::timed_out, ds::free_owner, ds::no_request},
  };
  open();
  for (const RequestCase& c : cases) {
    ds_->set_claims(c.claims);
    ds_->set_owner(ds::free_owner);
    ds_tables t = gate();
    EXPECT_EQ(call([&] { return request_ownership(t, 10); }), c.expected);
    EXPECT_EQ(ds_->owner(), c.owner_after);
    EXPECT_EQ(ds_->request(), c.request_after);
  }
  EXPECT_EQ(ds_->claims_seen(), (std::vector<uint16_t>{10, 10, 10}));
}

TEST_F(DataServerTest, ReleaseGivesBackOnlyTheOwnershipOfItsId) {
  open();
  ds_tables t = gate();
  for (const uint16_t owner : {uint16_t{19}, uint16_t{10}, ds::free_owner}) {
    ds_->set_owner(owner);
    call([&] {
      release_data_server(t);
      return 0;
    });
    EXPECT_EQ(ds_->owner(), owner == 19 ? ds::free_owner : owner);
  }
  ds_->set_owner(10);
  call([&] {
    release_data_server(t, 10);
    return 0;
  });
  EXPECT_EQ(ds_->owner(), ds::free_owner);
}

// ----- Command mailbox -----

struct ResultCase {
  const char* name;
  CommandReply reply;
  int16_t expected;
  uint16_t detail;  // the first detail word after (set to 0x5555 before)
};

TEST_F(DataServerTest, RunCommandDecodesTheResultAndEndsTheExchange) {
  const ResultCase cases[] = {
      {"success", CommandReply::done(ds::success), 0, 0x5555},
      {"idle word", CommandReply::done(0), 1, 0x5555},
      {"stopped", CommandReply::done(ds::stopped), -2, 0x5555},
      {"error -16", CommandReply::done(0xfff0), 14, 0xfff0},
      {"error -512", CommandReply::done(0xfe00), 14, 0xfe00},
      {"unknown code", CommandReply::done(ds::unknown_command), 14, ds::unknown_command},
      {"after 2.5 s", CommandReply::after(2500, ds::success), 0, 0x5555},
  };
  open();
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->on_command(0x31, [&](sim::DataServerBlock&, uint16_t) { return c.reply; });
    set_detail(0x5555);
    ds_tables t = gate();
    const uint32_t start = now();
    EXPECT_EQ(call([&] { return run_ds_command(t, 0x31, 256, "host.txt", 64, "disk.txt"); }),
              c.expected);
    EXPECT_GE(now() - start, c.reply.run_ms);
    EXPECT_EQ(detail(), c.detail);
    EXPECT_EQ(block_word(ds::command), 0);
    EXPECT_EQ(block_word(ds::cancel), 0);
    EXPECT_FALSE(t.command_kept);
  }
  const std::vector<sim::ReceivedCommand> log = ds_->log();
  ASSERT_EQ(log.size(), std::size(cases));
  EXPECT_EQ(log[0].name1, "host.txt");
  EXPECT_EQ(log[0].name2, "disk.txt");
}

TEST_F(DataServerTest, CommandWordNotIdleRefusesBeforeAnythingIsWritten) {
  open();
  for (const uint16_t left : {uint16_t{0xfff0}, uint16_t{0x21}, ds::success}) {
    set_block_word(ds::command, left);
    ds_tables t = gate();
    board_->clear_log();
    EXPECT_EQ(call([&] { return run_ds_command(t, 0x31, 256, "a", 64, "b"); }), 13);
    EXPECT_EQ(call([&] { return start_ds_command(t, 0x21, 256, "a", 64, "b"); }), 13);
    EXPECT_EQ(board_writes(), 0u);
    EXPECT_EQ(block_word(ds::command), left);
  }
  EXPECT_TRUE(ds_->log().empty());
}

TEST_F(DataServerTest, CommandThatNeverEndsIsKeptForTheCancel) {
  open();
  ds_->on_command(0x32, [](sim::DataServerBlock&, uint16_t) {
    return CommandReply::until_cancelled();  // runs until the cancel word stops it
  });
  {
    ds_session session;
    ASSERT_EQ(call([&] { return session.open(); }), 0);
    const uint32_t start = now();
    EXPECT_EQ(call([&] { return run_ds_command(session.tables(), 0x32, 0, nullptr, 0, nullptr); }),
              13);
    EXPECT_GE(now() - start, timeout_ms);
    EXPECT_LT(now() - start, timeout_ms + 1000);
    EXPECT_TRUE(session.tables().command_kept);
  }  // the session ends as a worker's does
  EXPECT_EQ(ds_->owner(), 19);
  EXPECT_EQ(block_word(ds::command), 0x32);
  EXPECT_EQ(block_word(ds::cancel), 0);
  EXPECT_TRUE(ds_->running());
  // Every further command meets the ownership.
  {
    ds_session other;
    EXPECT_EQ(call([&] { return other.open(); }), 13);
  }
  ds_session session;
  ASSERT_EQ(call([&] { return session.open(false); }), 0);
  EXPECT_EQ(call([&] { return stop_held_command(session.tables()); }), -2);
  EXPECT_EQ(block_word(ds::cancel), 0);  // set, then cleared with the exchange's end
  EXPECT_EQ(block_word(ds::command), 0);
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  EXPECT_FALSE(ds_->running());
}

struct TimedCase {
  const char* name;
  CommandReply reply;
  int32_t seconds;
  int16_t expected;
  bool cancelled;     // the cancel word was set
  uint32_t ended_ms;  // the wait's length, at least (and less than 1 s longer)
};

TEST_F(DataServerTest, TimedCommandIsCancelledAtItsLimit) {
  const TimedCase cases[] = {
      {"stops on the cancel", CommandReply::until_cancelled(), 2, -2, true, 2000},
      {"silent after the cancel", CommandReply::deaf(), 2, 13, true, 2000 + timeout_ms},
      {"ends before the limit", CommandReply::after(1500), 2, 0, false, 1500},
      {"no limit", CommandReply::deaf(), 0, 13, false, timeout_ms},
      {"negative limit", CommandReply::after(40000), -1, 13, false, timeout_ms},
  };
  open();
  const uint32_t cancel_word = ds_->layout().block.address + ds::cancel;
  for (const TimedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->on_command(0x44, [&](sim::DataServerBlock&, uint16_t) { return c.reply; });
    ds_tables t = gate();
    board_->clear_log();
    const uint32_t start = now();
    EXPECT_EQ(call([&] {
                return exchange_ds_command(
                    t, 0x44, c.seconds, [] {}, []() -> int16_t { return 0; });
              }),
              c.expected);
    const uint32_t ended = now() - start;
    EXPECT_GE(ended, c.ended_ms);
    EXPECT_LT(ended, c.ended_ms + 1000);
    bool cancelled = false;
    for (const sim::SimBoard::Access& a : board_->log())
      cancelled |= a.kind == sim::SimBoard::Access::Kind::Write && a.addr == cancel_word &&
                   a.value == ds::cancel_request;
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(t.command_kept, c.expected == 13);
    // A kept command stays in the word; the next case starts from an idle one.
    if (t.command_kept) {
      EXPECT_EQ(block_word(ds::command), 0x44);
    }
    set_block_word(ds::command, 0);
  }
}

TEST_F(DataServerTest, ExchangeReadsResultsOnlyOnSuccess) {
  open();
  ds_->on_command(0x24, [](sim::DataServerBlock& b, uint16_t) {
    if (b.long_at(0xb150) != 7) return CommandReply::done(0xfff0);
    b.set_long(0xb15c, 3);
    return CommandReply::done();
  });
  for (const uint32_t first : {7u, 8u}) {
    ds_tables t = gate();
    uint32_t total = 0;
    int reads = 0;
    const int16_t rc = call([&] {
      return exchange_ds_command(
          t, 0x24, 0,
          [&] { core::store_space_long(t.block.space, t.block.address + 0xb150, first); },
          [&]() -> int16_t {
            ++reads;
            total = core::fetch_space_long(t.block.space, t.block.address + 0xb15c);
            return total == 3 ? 3 : 0;  // a reader may change the result
          });
    });
    EXPECT_EQ(rc, first == 7 ? 3 : 14);
    EXPECT_EQ(reads, first == 7 ? 1 : 0);
    EXPECT_EQ(block_word(ds::command), 0);
  }
}

struct StopCase {
  const char* name;
  uint16_t owner;
  std::optional<CommandReply> started;  // a command started before, and how it runs
  uint16_t word;                        // else the command word
  int16_t expected;
  uint16_t owner_after;
  uint16_t word_after;
};

TEST_F(DataServerTest, StopHeldCommandStopsAnyCodeHeldBy19) {
  const StopCase cases[] = {
      {"owner 10", 10, {}, 0x32, 1, 10, 0x32},
      {"free", ds::free_owner, {}, 0, 1, ds::free_owner, 0},
      {"held with nothing", 19, {}, 0, 1, ds::free_owner, 0},
      {"result waiting", 19, {}, 0xfff0, 14, ds::free_owner, 0},
      {"success waiting", 19, {}, ds::success, 0, ds::free_owner, 0},
      {"started command", 19, CommandReply::until_cancelled(), 0, -2, ds::free_owner, 0},
      {"stopped with an error", 19, CommandReply::until_cancelled(0xfe00), 0, 14, ds::free_owner,
       0},
      {"deaf command", 19, CommandReply::deaf(), 0, 13, 19, 0x22},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    ds_->set_owner(c.owner);
    set_block_word(ds::command, c.word);
    ds_tables t = gate();
    if (c.started) {
      ds_->on_command(0x22, [&](sim::DataServerBlock&, uint16_t) { return *c.started; });
      ASSERT_EQ(call([&] { return start_ds_command(t, 0x22, 256, "h", 64, "d"); }), 0);
      EXPECT_EQ(call([&] { return wait_ds_result(t, false); }), -1);
    }
    EXPECT_EQ(call([&] { return stop_held_command(t); }), c.expected);
    EXPECT_EQ(ds_->owner(), c.owner_after);
    EXPECT_EQ(block_word(ds::command), c.word_after);
    if (c.started) {
      EXPECT_EQ(t.command_kept, c.expected == 13);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DataServerTest, TransferWordFollowsTheSameProtocol) {
  open();
  const uint32_t word = ds::transfer_command;  // channel 1
  ds_->on_transfer(3,
                   [](sim::DataServerBlock&, uint16_t) { return CommandReply::until_cancelled(); });
  ds_->on_transfer(2, [](sim::DataServerBlock&, uint16_t) { return CommandReply::deaf(); });
  ds_tables t = gate();
  call([&] {
    write_transfer_command(t, 3);
    EXPECT_EQ(read_transfer_command(t), 3);
    EXPECT_EQ(wait_transfer_result(t, false), -1);
    EXPECT_EQ(cancel_transfer_command(t), -1);
    EXPECT_EQ(block_word(ds::transfer_cancel), ds::cancel_request);
    EXPECT_EQ(wait_transfer_result(t, true), -2);
    EXPECT_EQ(cancel_transfer_command(t), -2);  // nothing runs: no cancel
    write_transfer_command(t, 0);
    EXPECT_EQ(block_word(ds::transfer_cancel), 0);
    write_transfer_command(t, 2);
    const uint32_t start = now();
    EXPECT_EQ(wait_transfer_result(t, true), 13);
    EXPECT_GE(now() - start, timeout_ms);
    EXPECT_EQ(read_transfer_command(t), 2);  // left as it was
    EXPECT_FALSE(t.command_kept);
    return 0;
  });
  EXPECT_EQ(ds_->log(word).size(), 2u);
  EXPECT_EQ(block_word(ds::command), 0);  // the command block's word is another one
}

// ----- Transfer status block -----

struct StatusCase {
  const char* name;
  DataServerCnc::Status status;
  bool wait;
  int16_t expected;
  uint16_t detail;  // after (0x5555 before)
  uint16_t done_after;
};

TEST_F(DataServerTest, StatusWaitTakesTheResultOnce) {
  const StatusCase cases[] = {
      {"nothing ended", {0, 0, 0, 0}, true, 1, 0x5555, 0},
      {"success", {0, 1, 0, 0}, true, 0, 0x5555, 0},
      {"refused", {0, 1, 5, 3}, true, 5, 0x5555, 0},
      {"data-server error", {0, 1, 14, 0xfe0c}, true, 14, 0xfe0c, 0},
      {"busy, no wait", {1, 1, 0, 0}, false, -1, 0x5555, 1},
      {"never done", {1, 0, 0, 0}, true, 13, 0x5555, 0},
      {"never done, a result left", {1, 1, 0, 0}, true, 13, 0x5555, 1},
  };
  open();
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->set_status(c.status);
    set_detail(0x5555);
    ds_tables t = gate();
    const uint32_t start = now();
    EXPECT_EQ(call([&] { return wait_updn_status(t, c.wait); }), c.expected);
    EXPECT_EQ(detail(), c.detail);
    EXPECT_EQ(ds_->status().done, c.done_after);
    EXPECT_EQ(ds_->status().busy, c.status.busy);
    if (c.expected == 13) {
      EXPECT_GE(now() - start, timeout_ms);
    }
  }
}

// ----- Texts -----

struct StoreCase {
  const char* name;
  int32_t limit;
  std::optional<std::string> text;
  std::string stored;  // the bytes of the field that changed, NUL included
};

TEST_F(DataServerTest, StoredTextsKeepToTheirLimitAndEndInNul) {
  const std::string s63(63, 'a'), s64(64, 'b'), s70(70, 'c');
  const StoreCase cases[] = {
      {"short", 64, "O1234", std::string("O1234") + '\0'},
      {"63 of 64", 64, s63, s63 + '\0'},
      {"64 of 64", 64, s64, s64.substr(0, 63) + '\0'},
      {"70 of 64", 64, s70, s70.substr(0, 63) + '\0'},
      {"empty", 64, "", std::string(1, '\0')},
      {"null", 64, std::nullopt, std::string(1, '\0')},
      {"one byte", 1, "xyz", std::string(1, '\0')},
      {"no room", 0, "xyz", ""},
      {"negative limit", -5, "xyz", ""},
  };
  open();
  ds_tables t = gate();
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->block().set_bytes(ds::name2, std::vector<uint8_t>(80, '#'));
    call([&] {
      store_cnc_text(c.limit, t.block.space, t.block.address + ds::name2,
                     c.text ? c.text->c_str() : nullptr);
      return 0;
    });
    const std::vector<uint8_t> field = block_bytes(ds::name2, 80);
    EXPECT_EQ(std::string(field.begin(), field.begin() + static_cast<long>(c.stored.size())),
              c.stored);
    EXPECT_EQ(field[c.stored.size()], '#');  // nothing written after
  }
}

struct NamesCase {
  const char* name;
  int32_t limit1;
  const char* name1;
  int32_t limit2;
  const char* name2;
  std::string field1;  // as the data server reads the fields
  std::string field2;
};

TEST_F(DataServerTest, NamesGoToTheirFieldsWithTheirLimits) {
  const std::string s300(300, 'h'), s70(70, 'd');
  const NamesCase cases[] = {
      {"both", 256, "host/a.nc", 64, "A.NC", "host/a.nc", "A.NC"},
      {"limit above the field", 1000, s300.c_str(), 1000, s70.c_str(), s300.substr(0, 255),
       s70.substr(0, 63)},
      {"limit 64 on name 1", 64, s300.c_str(), 64, "x", s300.substr(0, 63), "x"},
      {"none", 0, "unused", -1, "unused", "", ""},
      {"null texts", 256, nullptr, 64, nullptr, "", ""},
  };
  open();
  ds_tables t = gate();
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->block().set_long(ds::name1_tail, 0xffffffff);
    ds_->block().set_long(ds::name2_tail, 0xffffffff);
    call([&] {
      write_ds_names(t, c.limit1, c.name1, c.limit2, c.name2);
      return 0;
    });
    EXPECT_EQ(ds_->block().text(ds::name1, ds::name1_size), c.field1);
    EXPECT_EQ(ds_->block().text(ds::name2, ds::name2_size), c.field2);
    EXPECT_EQ(ds_->block().long_at(ds::name1_tail), 0u);
    EXPECT_EQ(ds_->block().long_at(ds::name2_tail), 0u);
  }
}

struct FetchCase {
  const char* name;
  std::string cnc;  // the field's bytes in CNC memory
  int32_t n;
  int16_t met_nul;
  std::string copied;  // the caller's field after copy_cnc_text, up to its NUL
};

TEST_F(DataServerTest, FetchedTextsStopAtTheirNulOrTheField) {
  const FetchCase cases[] = {
      {"short", std::string("HOST") + '\0' + "junk", 32, 1, "HOST"},
      {"fills the field", std::string(32, 'z'), 32, 0, std::string(31, 'z')},
      {"one byte longer than the field", std::string(33, 'y') + '\0', 32, 0, std::string(31, 'y')},
      {"31 and a NUL", std::string(31, 'w') + '\0', 32, 1, std::string(31, 'w')},
      {"empty", std::string(1, '\0'), 32, 1, ""},
      {"one-byte field", "abc", 1, 0, ""},
  };
  open();
  ds_tables t = gate();
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->block().set_bytes(ds::name1, std::vector<uint8_t>(c.cnc.begin(), c.cnc.end()));
    std::vector<char> field(40, '#');
    EXPECT_EQ(call([&] {
                return fetch_cnc_text(c.n, t.block.space, t.block.address + ds::name1,
                                      field.data());
              }),
              c.met_nul);
    EXPECT_EQ(field[static_cast<size_t>(c.n)], '#');  // nothing beyond the field
    std::fill(field.begin(), field.end(), '#');
    call([&] {
      copy_cnc_text(c.n, t.block.space, t.block.address + ds::name1, field.data());
      return 0;
    });
    EXPECT_EQ(std::string(field.data()), c.copied);
    EXPECT_EQ(field[static_cast<size_t>(c.n)], '#');
  }
  // A field of no bytes gets nothing.
  char untouched = '#';
  EXPECT_EQ(call([&] { return fetch_cnc_text(0, t.block.space, t.block.address, &untouched); }), 1);
  call([&] {
    copy_cnc_text(0, t.block.space, t.block.address, &untouched);
    return 0;
  });
  EXPECT_EQ(untouched, '#');
}

// ----- The worker's frame -----

TEST_F(DataServerTest, SessionClaimsAndGivesBackInOrder) {
  open();
  {
    ds_session s;
    ASSERT_EQ(call([&] { return s.open(); }), 0);
    EXPECT_EQ(ds_->owner(), 19);
    ds_session nested;  // a call made inside the first
    EXPECT_EQ(call([&] { return nested.open(); }), 13);
    EXPECT_EQ(ds_->owner(), 19);  // the nested one released nothing
  }
  EXPECT_EQ(ds_->owner(), ds::free_owner);
  call([&] {
    EXPECT_EQ(core::take_path_lock(1, core::data_server_mailbox_lock), 1);  // given back
    core::give_path_lock(1, core::data_server_mailbox_lock);
    return 0;
  });
  // A started command keeps the ownership; a refused claim gives the lock back.
  call([&] {
    ds_session s;
    EXPECT_EQ(s.open(), 0);
    EXPECT_EQ(start_ds_command(s.tables(), 0x21, 256, "h", 64, "d"), 0);
    s.keep_ownership();
    return 0;
  });
  EXPECT_EQ(ds_->owner(), 19);
  call([&] {
    ds_session s;
    EXPECT_EQ(s.open(), 13);
    EXPECT_EQ(core::take_path_lock(1, core::data_server_mailbox_lock), 1);
    core::give_path_lock(1, core::data_server_mailbox_lock);
    return 0;
  });
  EXPECT_EQ(ds_->owner(), 19);
}

TEST_F(DataServerTest, LostLinkLeavesTheOwnershipThatTheStopGivesBack) {
  open();
  const int16_t rc = core::frame("ds_lost_link", h_, [&]() -> int16_t {
    ds_session s;
    if (const int16_t opened = s.open(); opened != 0) return opened;
    board_->set_link_up(0, false);
    return static_cast<int16_t>(read_ds_command(s.tables()));  // all ones: the call ends
  });
  EXPECT_EQ(rc, -9);
  board_->set_link_up(0, true);
  EXPECT_EQ(ds_->owner(), 19);  // no access was made while the session unwound
  call([&] {
    EXPECT_EQ(core::take_path_lock(1, core::data_server_mailbox_lock), 1);  // the lock went
    core::give_path_lock(1, core::data_server_mailbox_lock);
    ds_session s;
    EXPECT_EQ(s.open(), 13);  // the ownership is still held
    ds_session stop;
    EXPECT_EQ(stop.open(false), 0);
    EXPECT_EQ(stop_held_command(stop.tables()), 1);
    return 0;
  });
  EXPECT_EQ(ds_->owner(), ds::free_owner);
}

}  // namespace
}  // namespace kelvo::programs
