// The data-server commands against the simulated data server with its disk and host (the mill
// preset's files): the command codes and names each call writes, the records read back, the
// started commands with ds_rdresult and ds_cancel, the argument checks and the bounded waits.
// Every wait runs on the fake clock, whose sleeps let the data server end its running commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_files.h"
#include "sim/data_server_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"
#include "tests/programs/serving_clock.h"

namespace kelvo::programs {
namespace {

namespace ds = sim::data_server;
namespace df = sim::ds_files;
using sim::CommandReply;

constexpr uint32_t timeout_ms = 30000;  // the CNC time-out of the engines, by default

using test::ServingClock;

class DsCommandsTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    core::reset_engine_config();
    platform::set_clock(&serving_);
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    files_.reset();
    ds_.reset();
    server_.reset();
    OpenTest::TearDown();
  }

  void open(const std::function<void(sim::CncImage&)>& change = {}) {
    const sim::Machine machine = sim::make_machine(sim::Preset::mill);
    sim::CncImage cnc = machine.build();
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    ds_ = sim::install_data_server_handlers(*server_, mem());
    if (ds_ != nullptr) {
      files_ = sim::data_server_files_of(machine);
      sim::DataServerFiles::install(files_, *ds_);
      serving_.after_sleep = [this] {
        ds_->serve();
        if (on_sleep) on_sleep();
      };
    }
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  uint16_t block_word(uint32_t offset) { return ds_->block().word(offset); }
  uint32_t now() { return clock_.tick_ms(); }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  size_t board_writes() {
    size_t n = 0;
    for (const sim::SimBoard::Access& a : board_->log())
      n += a.kind == sim::SimBoard::Access::Kind::Write ? 1 : 0;
    return n;
  }
  // The exchange is over: the data server free and the command word 0.
  void expect_idle() {
    EXPECT_EQ(ds_->owner(), ds::free_owner);
    EXPECT_EQ(block_word(ds::command), 0);
  }

  ServingClock serving_{clock_};
  std::function<void()> on_sleep;
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::DataServerCnc> ds_;
  std::shared_ptr<sim::DataServerFiles> files_;
  uint16_t h_ = 0;
};

// ----- What every command writes -----

struct CommandCase {
  const char* name;
  std::function<int16_t(uint16_t h)> call;
  uint16_t code;
  std::string name1, name2;  // the name fields as the data server took them
  bool started;
};

TEST_F(DsCommandsTest, EveryCommandWritesItsCodeAndNames) {
  const std::string long_host(300, 'h');  // name 1: 255 kept
  const std::string long_disk(70, 'd');   // name 2 (and name 1 cut at 64): 63 kept
  const CommandCase cases[] = {
      {"get host file", [](uint16_t h) { return ds_gethostfile(h, "PART1.NC", "NEW.NC"); }, 0x21,
       "PART1.NC", "NEW.NC", true},
      {"put disk file", [](uint16_t h) { return ds_puthddfile(h, "BACK.NC", "O1000.NC"); }, 0x22,
       "BACK.NC", "O1000.NC", true},
      {"delete disk file", [](uint16_t h) { return ds_delhddfile(h, "FIXTURE.TXT"); }, 0x23, "",
       "FIXTURE.TXT", true},
      {"copy, source cut at 63",
       [&](uint16_t h) { return ds_copyhddfile(h, (long_disk).c_str(), "COPY.NC"); }, 0x28,
       std::string(63, 'd'), "COPY.NC", true},
      {"get host files", [](uint16_t h) { return ds_mgethostfile(h, "PART"); }, 0x41, "PART", "",
       true},
      {"put disk files", [](uint16_t h) { return ds_mputhddfile(h, "O"); }, 0x42, "", "O", true},
      {"get by list", [](uint16_t h) { return ds_lgethostfile(h, "PART2.NC"); }, 0x61, "PART2.NC",
       "", true},
      {"put by list", [](uint16_t h) { return ds_lputhddfile(h, "O2000.NC"); }, 0x62, "",
       "O2000.NC", true},
      {"delete by list", [](uint16_t h) { return ds_ldelhddfile(h, "O2000.NC"); }, 0x63, "",
       "O2000.NC", true},
      {"rename", [](uint16_t h) { return ds_renhddfile(h, "O1000.NC", "O1001.NC"); }, 0x27,
       "O1000.NC", "O1001.NC", false},
      {"format", [](uint16_t h) { return ds_formathdd(h); }, 0x31, "", "", false},
      {"check", [](uint16_t h) { return ds_checkhdd(h); }, 0x32, "", "", false},
      {"make directory", [](uint16_t h) { return ds_makehdddir(h, "NEW"); }, 0xaa, "", "NEW",
       false},
      {"change directory", [](uint16_t h) { return ds_chghdddir(h, "WORK"); }, 0xab, "", "WORK",
       false},
      {"delete directory", [](uint16_t h) { return ds_delhdddir(h, "EMPTY"); }, 0xac, "", "EMPTY",
       false},
      {"DNC disk file", [](uint16_t h) { return ds_wrdnchddfile(h, "O2000.NC"); }, 0xa3, "",
       "O2000.NC", false},
      {"DNC host file, cut at 255",
       [&](uint16_t h) { return ds_wrdnchostfile(h, long_host.c_str()); }, 0xa4,
       std::string(255, 'h'), "", false},
      {"M198 directory", [](uint16_t h) { return ds_wrm198hdddir(h); }, 0xa1, "", "", false},
      {"M198 host", [](uint16_t h) { return ds_wrm198host(h); }, 0xa2, "", "", false},
      {"null names are empty", [](uint16_t h) { return ds_gethostfile(h, nullptr, nullptr); }, 0x21,
       "", "", true},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    open([](sim::CncImage&) {});
    ds_->on_command(0x21, [](sim::DataServerBlock&, uint16_t) { return CommandReply::done(); });
    ds_->on_command(0xac, [](sim::DataServerBlock&, uint16_t) { return CommandReply::done(); });
    ds_->on_command(0x28, [](sim::DataServerBlock&, uint16_t) { return CommandReply::done(); });
    EXPECT_EQ(c.call(h_), 0);
    const std::vector<sim::ReceivedCommand> log = ds_->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, c.code);
    EXPECT_EQ(log[0].owner, 19);
    EXPECT_EQ(log[0].name1, c.name1);
    EXPECT_EQ(log[0].name2, c.name2);
    if (c.started) {
      EXPECT_EQ(ds_->owner(), 19);  // held until the result is taken
      EXPECT_EQ(ds_rdresult(h_), 0);
    }
    expect_idle();
    TearDown();
    SetUp();
  }
}

// ----- What the commands do on the simulated disk and host -----

TEST_F(DsCommandsTest, CommandsChangeTheDiskAndTheFieldsReadBack) {
  open();
  EXPECT_EQ(ds_gethostfile(h_, "PART2.NC", ""), 0);
  EXPECT_EQ(ds_rdresult(h_), 0);
  EXPECT_EQ(ds_renhddfile(h_, "O1000.NC", "O1001.NC"), 0);
  EXPECT_EQ(ds_wrhostno(h_, 2), 0);
  EXPECT_EQ(files_->host_number(), 2);
  int16_t number = 0;
  EXPECT_EQ(ds_rdhostno(h_, &number), 0);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(ds_wrhostno(h_, 9), 14);  // no such host
  EXPECT_EQ(detail(), df::bad_host);
  EXPECT_EQ(ds_chghdddir(h_, "WORK"), 0);
  EXPECT_EQ(ds_wrm198hdddir(h_), 0);
  EXPECT_EQ(ds_wrm198host(h_), 0);
  EXPECT_EQ(ds_wrdnchddfile(h_, "O3000.NC"), 0);
  EXPECT_EQ(ds_wrdnchostfile(h_, "PART2.NC"), 0);
  char text[KV_DS_HOST_FILE] = {};
  EXPECT_EQ(ds_rdm198hdddir(h_, text), 0);
  EXPECT_STREQ(text, "/WORK");
  EXPECT_EQ(ds_rdm198host(h_, &number), 0);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(ds_rddnchddfile(h_, text), 0);
  EXPECT_STREQ(text, "O3000.NC");
  number = 0;
  EXPECT_EQ(ds_rddnchostfile(h_, &number, text), 0);
  EXPECT_EQ(number, 2);
  EXPECT_STREQ(text, "PART2.NC");
  std::vector<std::string> root;
  for (const sim::DiskFile& f : files_->files("/")) root.push_back(f.name);
  EXPECT_EQ(root, (std::vector<std::string>{"O1001.NC", "O2000.NC", "FIXTURE.TXT", "PART2.NC"}));
  EXPECT_EQ(files_->current(), "/WORK");
  EXPECT_EQ(ds_delhdddir(h_, "/WORK"), 14);  // it holds a file
  EXPECT_EQ(detail(), df::not_empty);
  expect_idle();
}

TEST_F(DsCommandsTest, DirectReadsCutTheirTextsAtTheField) {
  open();
  // Fields that fill their room without a NUL.
  ds_->block().set_bytes(df::dnc_disk_file, std::vector<uint8_t>(32, 'A'));
  ds_->block().set_bytes(df::dnc_host_file, std::vector<uint8_t>(256, 'B'));
  ds_->block().set_bytes(df::m198_directory, std::vector<uint8_t>(32, 'C'));
  char text[KV_DS_HOST_FILE + 1];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(ds_rddnchddfile(h_, text), 0);
  EXPECT_EQ(std::string(text), std::string(31, 'A'));
  EXPECT_EQ(text[32], 'x');
  std::memset(text, 'x', sizeof text);
  int16_t number = 0;
  EXPECT_EQ(ds_rddnchostfile(h_, &number, text), 0);
  EXPECT_EQ(std::string(text), std::string(255, 'B'));
  EXPECT_EQ(text[256], 'x');
  EXPECT_EQ(number, 1);
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(ds_rdm198hdddir(h_, text), 0);
  EXPECT_EQ(std::string(text), std::string(31, 'C'));
  EXPECT_TRUE(ds_->log().empty());  // no command for a direct read
  expect_idle();
}

TEST_F(DsCommandsTest, DiskInformationComesFromTheDisk) {
  open();
  ds_->block().set_long(df::hdd_info_third, 0x55555555);
  kv_hdd_info info{};
  ASSERT_EQ(ds_rdhddinfo(h_, &info), 0);
  EXPECT_EQ(info.total, 4u);  // files on the disk
  EXPECT_EQ(info.third, 1200u + 5400 + 300 + 880);
  EXPECT_EQ(info.second, df::disk_capacity - info.third);
  EXPECT_STREQ(info.text, "DS-DISK");
  EXPECT_EQ(ds_->block().long_at(ds::name2_tail), 1u);
  EXPECT_EQ(ds_->block().word(df::hdd_wanted), 1);
  // An error leaves the record alone.
  ds_->on_command(0x24, [](sim::DataServerBlock&, uint16_t) { return CommandReply::done(0xfff0); });
  kv_hdd_info untouched{};
  untouched.total = 7;
  EXPECT_EQ(ds_rdhddinfo(h_, &untouched), 14);
  EXPECT_EQ(untouched.total, 7u);
  expect_idle();
}

struct DiskListCase {
  const char* name;
  const char* directory;
  int32_t first;
  int16_t count;
  int16_t expected;
  int16_t count_after;
  std::vector<std::string> names;
  bool sent;
};

TEST_F(DsCommandsTest, DiskDirectoryListsItsEntries) {
  const DiskListCase cases[] = {
      {"root from its first",
       nullptr,
       0,
       32,
       0,
       4,
       {"WORK", "O1000.NC", "O2000.NC", "FIXTURE.TXT"},
       true},
      {"two from the second", nullptr, 1, 2, 0, 2, {"O1000.NC", "O2000.NC"}, true},
      {"first at the total", nullptr, 4, 5, 3, 5, {}, true},
      {"negative first, passed on", nullptr, -1, 5, 0, 0, {}, true},
      {"named directory, first not checked", "WORK", 3, 5, 0, 0, {}, true},
      {"named directory", "/WORK", 0, 5, 0, 1, {"O3000.NC"}, true},
      {"no such directory", "NONE", 0, 5, 14, 5, {}, true},
      {"count 0", nullptr, 0, 0, 2, 0, {}, false},
      {"count 33", nullptr, 0, 33, 2, 33, {}, false},
  };
  open();
  for (const DiskListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t sent = ds_->log().size();
    std::vector<kv_hdd_dir_entry> list(40);
    int16_t count = c.count;
    EXPECT_EQ(ds_rdhdddir(h_, c.directory, c.first, &count, list.data()), c.expected);
    EXPECT_EQ(count, c.count_after);
    EXPECT_EQ(ds_->log().size() - sent, c.sent ? 1u : 0u);
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(std::string(list[i].name), c.names[i]);
    expect_idle();
  }
  // An entry's fields, and the filler bytes left alone.
  std::vector<kv_hdd_dir_entry> list(2);
  list[1].reserved[0] = 0x5a;
  int16_t count = 2;
  ASSERT_EQ(ds_rdhdddir(h_, nullptr, 0, &count, list.data()), 0);
  EXPECT_STREQ(list[0].text3, "DIR");
  EXPECT_EQ(list[0].value16, 0x10);
  EXPECT_STREQ(list[1].name, "O1000.NC");
  EXPECT_STREQ(list[1].text2, "2026-11-02 09:15");
  EXPECT_EQ(list[1].value32, 1200u);
  EXPECT_STREQ(list[1].text3, "FILE");
  EXPECT_EQ(list[1].reserved[0], 0x5a);
}

struct HostListCase {
  const char* name;
  int16_t kind;
  int32_t first;
  int16_t count;
  int16_t expected;
  int16_t count_after;
  int32_t total_after;
  std::vector<std::string> names;
};

TEST_F(DsCommandsTest, HostDirectoryListsItsEntries) {
  const HostListCase cases[] = {
      {"names", 0, 0, 32, 0, 2, 2, {"PART1.NC", "PART2.NC"}},
      {"with details", 1, 1, 1, 0, 1, 2, {"PART2.NC 4096"}},
      {"first at the total", 0, 2, 3, 3, 3, -5, {}},
      {"kind 2", 2, 0, 3, 4, 3, -5, {}},
      {"kind -1", -1, 0, 3, 4, 3, -5, {}},
      {"count 33", 0, 0, 33, 2, 33, -5, {}},
      {"kind before count", 2, 0, 0, 4, 0, -5, {}},
  };
  open();
  for (const HostListCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool with_total : {false, true}) {
      std::vector<kv_host_dir_entry> list(40);
      int16_t count = c.count;
      int32_t total = -5;
      const int16_t rc = with_total
                             ? ds_rdhostdir2(h_, c.kind, c.first, &count, &total, list.data(), 5)
                             : ds_rdhostdir(h_, c.kind, c.first, &count, list.data(), 5);
      EXPECT_EQ(rc, c.expected);
      EXPECT_EQ(count, c.count_after);
      EXPECT_EQ(total, with_total ? c.total_after : -5);
      for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(std::string(list[i].name), c.names[i]);
      expect_idle();
    }
  }
  int32_t entries = 0;
  EXPECT_EQ(ds_rdhostinfo(h_, &entries, 0), 0);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(ds_delhostfile(h_, "PART1.NC", 0), 0);
  EXPECT_EQ(ds_delhostfile(h_, "PART1.NC", 0), 14);
  EXPECT_EQ(static_cast<uint16_t>(detail()), df::not_found);
  EXPECT_EQ(ds_rdhostinfo(h_, &entries, 0), 0);
  EXPECT_EQ(entries, 1);
}

// ----- Refusals and results -----

struct RefusalCase {
  const char* name;
  std::function<void(sim::CncImage&)> change;
  std::function<void(sim::DataServerCnc&)> arrange;
  std::function<int16_t(uint16_t h)> call;
  int16_t expected;
  uint16_t detail;
  uint16_t owner_after;
};

TEST_F(DsCommandsTest, RefusalsAndResults) {
  auto checkhdd = [](uint16_t h) { return ds_checkhdd(h); };
  auto reply = [](uint16_t code, uint16_t result) {
    return [code, result](sim::DataServerCnc& d) {
      d.on_command(
          code, [result](sim::DataServerBlock&, uint16_t) { return CommandReply::done(result); });
    };
  };
  const RefusalCase cases[] = {
      {"directory short of 322",
       [](sim::CncImage& c) { c.path(1).directory_count(322); },
       {},
       checkhdd,
       -7,
       0,
       0},
      {"board flag clear",
       [](sim::CncImage& c) {
         c.poke16(0, c.path(1).table_address(ds::board_table) + ds::board_flags, 0xfff7);
       },
       {},
       checkhdd,
       6,
       0,
       0},
      {"held by the other family",
       {},
       [](sim::DataServerCnc& d) { d.set_owner(10); },
       [](uint16_t h) { return ds_gethostfile(h, "PART1.NC", "X"); },
       13,
       0,
       10},
      {"claim refused",
       {},
       [](sim::DataServerCnc& d) { d.set_claims(sim::DataServerCnc::Claims::refuse); },
       checkhdd,
       13,
       0,
       ds::free_owner},
      {"error result",
       {},
       reply(0x27, 0xfff0),
       [](uint16_t h) { return ds_renhddfile(h, "A", "B"); },
       14,
       0xfff0,
       ds::free_owner},
      {"stopped",
       {},
       reply(0x27, 0x8000),
       [](uint16_t h) { return ds_renhddfile(h, "A", "B"); },
       -2,
       0,
       ds::free_owner},
      {"started command refused",
       {},
       reply(0x23, 0xfff0),
       [](uint16_t h) {
         const int16_t rc = ds_delhddfile(h, "A");
         return rc != 0 ? int16_t{-100} : ds_rdresult(h);
       },
       14,
       0xfff0,
       ds::free_owner},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.change);
    if (c.arrange) c.arrange(*ds_);
    board_->clear_log();
    EXPECT_EQ(c.call(h_), c.expected);
    if (c.expected == 6 || c.expected == -7) {
      EXPECT_EQ(board_writes(), 0u);
    } else {
      EXPECT_EQ(ds_->owner(), c.owner_after);
      EXPECT_EQ(block_word(ds::command), 0);
    }
    if (c.detail != 0) {
      EXPECT_EQ(detail(), c.detail);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DsCommandsTest, ResultLeftByAnotherProcessIsTakenByRdresult) {
  open();
  ds_->set_owner(19);
  ds_->block().set_word(ds::command, 0xffff);
  EXPECT_EQ(ds_formathdd(h_), 13);
  EXPECT_TRUE(ds_->log().empty());
  EXPECT_EQ(ds_rdresult(h_), 0);
  expect_idle();
  EXPECT_EQ(ds_rdresult(h_), 1);
  EXPECT_EQ(ds_cancel(h_), 1);
}

TEST_F(DsCommandsTest, StartedCopyHoldsTheDataServerUntilItsResultIsTaken) {
  open();
  files_->set_run_ms(500);
  EXPECT_EQ(ds_gethostfile(h_, "PART1.NC", "P1.NC"), 0);
  EXPECT_EQ(ds_->owner(), 19);
  EXPECT_EQ(ds_rdresult(h_), -1);
  EXPECT_EQ(ds_checkhdd(h_), 13);  // every other command meets the ownership
  clock_.advance(600);
  ds_->serve();
  EXPECT_EQ(ds_rdresult(h_), 0);
  expect_idle();
  EXPECT_EQ(ds_rdresult(h_), 1);
  EXPECT_EQ(ds_->log().size(), 1u);
}

struct CancelCase {
  const char* name;
  CommandReply reply;
  int16_t expected;
  uint16_t detail;
};

TEST_F(DsCommandsTest, CancelEndsAStartedCommandWithTheFinalAnswer) {
  const CancelCase cases[] = {
      {"stopped", CommandReply::until_cancelled(), -2, 0},
      {"stopped with an error", CommandReply::until_cancelled(0xfff0), 14, 0xfff0},
      {"ended already with an error", CommandReply::done(0xffe0), 14, 0xffe0},
      {"ended already", CommandReply::done(), 0, 0},
  };
  open();
  EXPECT_EQ(ds_cancel(h_), 1);  // nothing runs
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->on_command(0x22, [&](sim::DataServerBlock&, uint16_t) { return c.reply; });
    ASSERT_EQ(ds_puthddfile(h_, "X", "O1000.NC"), 0);
    EXPECT_EQ(ds_->owner(), 19);
    EXPECT_EQ(ds_cancel(h_), c.expected);
    if (c.detail != 0) {
      EXPECT_EQ(detail(), c.detail);
    }
    expect_idle();
    EXPECT_EQ(ds_cancel(h_), 1);
  }
}

TEST_F(DsCommandsTest, CommandThatNeverEndsIsBoundedAndCancelledLater) {
  open();
  ds_->on_command(0x32,
                  [](sim::DataServerBlock&, uint16_t) { return CommandReply::until_cancelled(); });
  const uint32_t start = now();
  EXPECT_EQ(ds_checkhdd(h_), 13);
  EXPECT_GE(now() - start, timeout_ms);
  EXPECT_LT(now() - start, timeout_ms + 2000);
  EXPECT_EQ(ds_->owner(), 19);  // kept for the cancel
  EXPECT_EQ(block_word(ds::command), 0x32);
  EXPECT_EQ(ds_formathdd(h_), 13);
  EXPECT_EQ(ds_rdresult(h_), -1);
  EXPECT_EQ(ds_cancel(h_), -2);
  expect_idle();
  ds_->on_command(0x32, [](sim::DataServerBlock&, uint16_t) { return CommandReply::done(); });
  EXPECT_EQ(ds_checkhdd(h_), 0);  // the data server is free again
}

TEST_F(DsCommandsTest, TimedHostCommandSetsTheCancelAtItsLimit) {
  open();
  ds_->on_command(0x44, [](sim::DataServerBlock&, uint16_t) { return CommandReply::deaf(); });
  const uint32_t start = now();
  uint32_t cancelled_at = 0;
  on_sleep = [&] {
    if (cancelled_at == 0 && block_word(ds::cancel) == ds::cancel_request)
      cancelled_at = now() - start;
  };
  int32_t entries = -3;
  EXPECT_EQ(ds_rdhostinfo(h_, &entries, 1), 13);
  EXPECT_GE(cancelled_at, 1000u);
  EXPECT_LT(cancelled_at, 2000u);
  EXPECT_GE(now() - start, 1000 + timeout_ms);
  EXPECT_EQ(entries, -3);
  EXPECT_EQ(ds_->owner(), 19);  // kept for ds_cancel
}

}  // namespace
}  // namespace kelvo::programs
