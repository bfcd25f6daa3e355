// Files between the PC and the simulated data server's disk: ds_rdfile through the ring of
// channel 1, ds_wrfile through its two slots, and ds_rdmntinfo on the channel headers. PC files
// live in a temporary folder of the test; the waits run on the fake clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_handlers.h"
#include "sim/ds_channel_handlers.h"
#include "sim/presets.h"
#include "support/pc_file.h"
#include "support/temp_directory.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

using test::read_pc_file;
using test::write_pc_file;

namespace ds = sim::data_server;
namespace ch = sim::ds_channel;
namespace fs = std::filesystem;

constexpr uint32_t transfer_word = ds::transfer_command;  // channel 1's, in the block

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

class DsHostFilesTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    folder_ = test::make_temp_directory("kelvo-ds-files");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    files_.reset();
    ds_.reset();
    server_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    OpenTest::TearDown();
  }

  void open(const std::function<void(sim::CncImage&)>& change = {}) {
    sim::CncImage cnc = sim::make_machine(sim::Preset::mill).build();
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    ds_ = sim::install_data_server_handlers(*server_, mem());
    ASSERT_NE(ds_, nullptr);
    files_ = sim::install_ds_channel_handlers(*ds_, mem());
    const sim::DirectoryEntry b = ds_->layout().block;
    // Every value the library writes into the transfer cancel word.
    mem().on_write(static_cast<uint8_t>(b.space), b.address + ds::transfer_cancel, 2,
                   [this](uint8_t, uint32_t, uint32_t) {
                     cancels_.push_back(ds_->block().word(ds::transfer_cancel));
                   });
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  bool cancelled() const {
    for (uint16_t v : cancels_)
      if (v == ds::cancel_request) return true;
    return false;
  }
  // Channel 1 idle and the data server free again: the end of every call that claimed it.
  void expect_channel_released() {
    EXPECT_EQ(ds_->block().word(transfer_word), 0);
    EXPECT_EQ(ds_->owner(), ds::free_owner);
  }

  std::string folder_;
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::DataServerCnc> ds_;
  std::shared_ptr<sim::DsChannelHandlers> files_;
  std::vector<uint16_t> cancels_;
  uint16_t h_ = 0;
};

// ----- ds_rdfile -----

TEST_F(DsHostFilesTest, ReadFileCopiesTheDiskFileInChunksThatNeverCrossTheRingsEnd) {
  const size_t sizes[] = {0, 1, 1024, ch::ring_size - 1, ch::ring_size, 100000};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    open();
    const std::vector<uint8_t> bytes = pattern(size);
    files_->put_file("PART.NC", bytes);
    EXPECT_EQ(ds_rdfile(h_, "PART.NC", path("part.nc").c_str()), 0);
    EXPECT_EQ(read_pc_file(path("part.nc")), bytes);
    uint32_t expected_start = 0;
    bool wrapped = false;
    for (const sim::DsRingChunk& c : files_->chunks()) {
      EXPECT_LE(c.length, 1024u);
      EXPECT_EQ(c.start, expected_start);
      EXPECT_LE(c.start + c.length, ch::ring_size) << "a chunk across the ring's end";
      expected_start = (c.start + c.length) % ch::ring_size;
      wrapped = wrapped || expected_start == 0;
    }
    EXPECT_EQ(wrapped, size >= ch::ring_size);
    const std::vector<sim::ReceivedCommand> log = ds_->log(transfer_word);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, ch::to_host);
    EXPECT_EQ(ds_->block().text(ch::name, ch::name_size), "PART.NC");
    EXPECT_FALSE(cancelled());
    expect_channel_released();
    TearDown();
    SetUp();
  }
}

TEST_F(DsHostFilesTest, ReadFileRefusesAnExistingOrMissingPcPathAndSendsNothing) {
  const struct {
    const char* name;
    const char* file;  // in the test's folder; null: an empty path
    bool existing;
  } cases[] = {
      {"existing file", "kept.nc", true},
      {"folder missing", "none/x.nc", false},
      {"empty path", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    files_->put_file("PART.NC", pattern(300));
    if (c.existing) write_pc_file(path("kept.nc"), {'o', 'l', 'd'});
    const std::string p = c.file != nullptr ? path(c.file) : std::string();
    EXPECT_EQ(ds_rdfile(h_, "PART.NC", p.c_str()), 5);
    EXPECT_EQ(detail(), 1);
    if (c.existing) {
      EXPECT_EQ(read_pc_file(path("kept.nc")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    EXPECT_TRUE(ds_->log(transfer_word).empty());
    expect_channel_released();
    TearDown();
    SetUp();
  }
  open();
  EXPECT_EQ(ds_rdfile(h_, "PART.NC", nullptr), 5);
  EXPECT_EQ(detail(), 1);
  EXPECT_TRUE(ds_->log(transfer_word).empty());
}

TEST_F(DsHostFilesTest, ReadFileFailuresKeepWhatArrivedAndReleaseTheChannel) {
  const struct {
    const char* name;
    sim::DsChannelScript script;
    size_t disk_size;
    int16_t expected;
    std::optional<uint16_t> detail;
    bool cancel;
    size_t kept;  // bytes in the PC file afterwards
  } cases[] = {
      {"total differs", {.total = 99999}, 100000, -6, std::nullopt, false, 100000},
      {"write index outside the ring", {.write_index = 41000}, 99999, -2, std::nullopt, true, 0},
      {"write index at the ring's size", {.write_index = 40960}, 500, -2, std::nullopt, true, 0},
      {"data server stalls", {.send_limit = 5000}, 100000, 14, 1, true, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    clock_.set_tick_step(1);  // the loop polls without sleeping
    files_->put_file("PART.NC", pattern(c.disk_size));
    files_->script(c.script);
    EXPECT_EQ(ds_rdfile(h_, "PART.NC", path("part.nc").c_str()), c.expected);
    if (c.detail) {
      EXPECT_EQ(detail(), *c.detail);
    }
    EXPECT_EQ(cancelled(), c.cancel);
    const std::optional<std::vector<uint8_t>> kept = read_pc_file(path("part.nc"));
    ASSERT_TRUE(kept.has_value());  // a partial file stays
    std::vector<uint8_t> expected = pattern(c.disk_size);
    expected.resize(c.kept);
    EXPECT_EQ(*kept, expected);
    expect_channel_released();
    TearDown();
    SetUp();
  }
}

TEST_F(DsHostFilesTest, ReadFileAnswersTheDataServersErrorAndABusyChannel) {
  open();
  for (const std::optional<uint16_t> write_index : {std::optional<uint16_t>{}, {41000}}) {
    SCOPED_TRACE(write_index.value_or(0));
    files_->script({.write_index = write_index});
    const std::string p = path(write_index ? "b.nc" : "a.nc");
    EXPECT_EQ(ds_rdfile(h_, "NOT.THERE", p.c_str()), 14);
    EXPECT_EQ(detail(), ch::missing_file);  // before the index is looked at
    EXPECT_FALSE(cancelled());              // the data server ended it already
    expect_channel_released();
  }
  files_->script({});

  files_->put_file("PART.NC", pattern(10));
  ds_->block().set_word(transfer_word, ds::success);  // a result nobody took
  EXPECT_EQ(ds_rdfile(h_, "PART.NC", path("c.nc").c_str()), 13);
  EXPECT_EQ(ds_wrfile(h_, path("a.nc").c_str(), "PART.NC"), 13);
  EXPECT_FALSE(fs::exists(path("c.nc")));
  EXPECT_EQ(ds_->block().word(transfer_word), ds::success);  // left as it was
  EXPECT_EQ(ds_->owner(), ds::free_owner);
}

TEST_F(DsHostFilesTest, PcFileErrorsPartWayCancelTheTransferAndKeepWhatArrived) {
  const struct {
    const char* name;
    bool to_pc;             // ds_rdfile, else ds_wrfile
    platform::Fault fault;  // armed once the first chunk or block has moved
    uint16_t detail;
  } cases[] = {
      {"a write of the PC file fails", true, platform::Fault::FileWrite, 3},
      {"a read of the PC file fails", false, platform::Fault::FileRead, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    const std::vector<uint8_t> bytes = pattern(100000);  // more than the ring holds
    const sim::DirectoryEntry b = ds_->layout().block;
    const uint32_t first_move = c.to_pc ? ch::read_index : ch::slot0_full;
    int writes = 0;  // the first is the reset at the transfer's start
    mem().on_write(static_cast<uint8_t>(b.space), b.address + first_move, 2, [&](auto...) {
      if (++writes == 2) platform::inject_fault(c.fault, 29);
    });
    int16_t rc = 0;
    if (c.to_pc) {
      files_->put_file("PART.NC", bytes);
      rc = ds_rdfile(h_, "PART.NC", path("part.nc").c_str());
    } else {
      write_pc_file(path("up.nc"), bytes);
      rc = ds_wrfile(h_, path("up.nc").c_str(), "UP.NC");
    }
    EXPECT_EQ(rc, 5);
    EXPECT_EQ(detail(), c.detail);
    EXPECT_TRUE(cancelled());
    if (c.to_pc) {
      const std::vector<sim::DsRingChunk> chunks = files_->chunks();
      ASSERT_EQ(chunks.size(), 1u);  // the chunk before the failed write
      std::vector<uint8_t> kept = bytes;
      kept.resize(chunks[0].length);
      EXPECT_EQ(read_pc_file(path("part.nc")), kept);
    } else {
      EXPECT_EQ(files_->blocks().size(), 1u);  // the block before the failed read
      EXPECT_FALSE(files_->file("UP.NC").has_value());
    }
    expect_channel_released();
    TearDown();
    SetUp();
  }
}

// ----- ds_wrfile -----

TEST_F(DsHostFilesTest, WriteFileSendsBlocksOf256InAlternateSlotsEndingWithAShortOne) {
  using B = sim::DsSlotBlock;
  const struct {
    size_t size;
    std::vector<B> blocks;
  } cases[] = {
      {0, {B{0, 0, true}}},
      {100, {B{0, 100, true}}},
      {256, {B{0, 256, false}, B{1, 0, true}}},
      {512, {B{0, 256, false}, B{1, 256, false}, B{0, 0, true}}},
      {700, {B{0, 256, false}, B{1, 256, false}, B{0, 188, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    open();
    const std::vector<uint8_t> bytes = pattern(c.size);
    write_pc_file(path("up.nc"), bytes);
    EXPECT_EQ(ds_wrfile(h_, path("up.nc").c_str(), "UP.NC"), 0);
    EXPECT_EQ(files_->file("UP.NC"), bytes);
    const std::vector<B> seen = files_->blocks();
    ASSERT_EQ(seen.size(), c.blocks.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].slot, c.blocks[i].slot) << i;
      EXPECT_EQ(seen[i].length, c.blocks[i].length) << i;
      EXPECT_EQ(seen[i].last, c.blocks[i].last) << i;
    }
    const std::vector<sim::ReceivedCommand> log = ds_->log(transfer_word);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, ch::to_server);
    expect_channel_released();
    TearDown();
    SetUp();
  }
}

TEST_F(DsHostFilesTest, WriteFileAnswersTheDataServersWordAndGivesUpOnAFullSlot) {
  const struct {
    const char* name;
    sim::DsChannelScript script;
    int16_t expected;
    std::optional<uint16_t> detail;
    bool cancel;
  } cases[] = {
      {"stopped while the PC waits for a slot",
       {.fail_word = ds::stopped, .fail_after = 1},
       14,
       0x8000,
       false},
      {"stopped in the final wait",
       {.fail_word = ds::stopped, .fail_at_end = true},
       -2,
       std::nullopt,
       false},
      {"an error in the final wait", {.fail_word = 0xfff0, .fail_at_end = true}, 14, 0xfff0, false},
      {"no slot taken any more", {.fail_word = ch::to_server, .fail_after = 1}, 14, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    clock_.set_tick_step(1);
    write_pc_file(path("up.nc"), pattern(1000));
    files_->script(c.script);
    EXPECT_EQ(ds_wrfile(h_, path("up.nc").c_str(), "UP.NC"), c.expected);
    if (c.detail) {
      EXPECT_EQ(detail(), *c.detail);
    }
    EXPECT_EQ(cancelled(), c.cancel);
    EXPECT_FALSE(files_->file("UP.NC").has_value());
    expect_channel_released();
    TearDown();
    SetUp();
  }
}

TEST_F(DsHostFilesTest, WriteFileRefusesAPcFileItCannotOpenAndSendsNothing) {
  const struct {
    const char* file;  // in the test's folder; null: an empty path
    bool folder;
  } cases[] = {{"missing.nc", false}, {"dir", true}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "empty");
    open();
    if (c.folder) fs::create_directory(path(c.file));
    const std::string p = c.file != nullptr ? path(c.file) : std::string();
    EXPECT_EQ(ds_wrfile(h_, p.c_str(), "UP.NC"), 5);
    EXPECT_EQ(detail(), 1);
    EXPECT_TRUE(ds_->log(transfer_word).empty());
    expect_channel_released();
    TearDown();
    SetUp();
  }
  open();
  EXPECT_EQ(ds_wrfile(h_, nullptr, "UP.NC"), 5);
  EXPECT_TRUE(ds_->log(transfer_word).empty());
}

// ----- ds_rdmntinfo -----

TEST_F(DsHostFilesTest, MountInfoReadsTheHeaderOfChannelsTheBoardCountsUpToEight) {
  open([](sim::CncImage& cnc) {
    const uint32_t board = cnc.path(1).table_address(ds::board_table);
    cnc.poke16(0, board + ds::board_channels, 10);  // more than the offsets known
  });
  sim::DataServerBlock b = ds_->block();
  const uint32_t channel2 = ds::channel_offset(2);
  b.set_word(channel2 + ch::mount_word, 0xfffe);
  b.set_long(channel2 + ch::total, 123456);
  b.set_word(channel2 + ch::read_index, 700);
  b.set_word(channel2 + ch::write_index, 900);
  const struct {
    int16_t channel;
    int16_t expected;
  } cases[] = {{0, 3}, {-1, 3}, {9, 3}, {10, 3}, {1, 0}, {2, 0}, {8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    kv_mnt_info info{};
    info.reserved[0] = 0x5a;
    EXPECT_EQ(ds_rdmntinfo(h_, c.channel, &info), c.expected);
    EXPECT_EQ(info.reserved[0], 0x5a);  // not written
    if (c.channel == 2) {
      EXPECT_EQ(info.word, -2);
      EXPECT_EQ(info.total, 123456u);
      EXPECT_EQ(info.read_index, 700);
      EXPECT_EQ(info.write_index, 900);
    }
    EXPECT_EQ(ds_->owner(), ds::free_owner);
  }
  EXPECT_EQ(ds_rdmntinfo(h_, 1, nullptr), 2);
}

TEST_F(DsHostFilesTest, MountInfoRefusesAChannelAboveTheBoardsCount) {
  open();  // the mill's data server has three channels
  kv_mnt_info info{};
  EXPECT_EQ(ds_rdmntinfo(h_, 3, &info), 0);
  EXPECT_EQ(ds_rdmntinfo(h_, 4, &info), 3);
}

}  // namespace
}  // namespace kelvo::programs
