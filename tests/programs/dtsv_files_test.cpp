// Files between the PC and the data server of a simulated option board (the loader's board 2):
// cnc_dtsvwrfile through a channel's two slots, cnc_dtsvrdfile through its ring. PC files live
// in a temporary folder of the test; the 30 s waits run on the fake clock.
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
#include "sim/option_board_handlers.h"
#include "sim/presets.h"
#include "support/pc_file.h"
#include "support/temp_directory.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

using test::read_pc_file;
using test::write_pc_file;

namespace ob = sim::option_board;
namespace ch = sim::ds_channel;
namespace fs = std::filesystem;

// Moves files both ways between a temporary PC folder and a simulated option board, then compares
// the contents and the traces left in the channel: commands, slot blocks, ring takes and cancel
// requests. open() builds the loader, lets a test change the machine or its image, attaches the
// board model and opens a handle. A test then scripts how the board answers on a channel, makes
// the call, and checks the return code, the detail word and the final command word. Tests with
// several rows run TearDown and SetUp after each row, so that files, scripts and logs do not carry
// over.
constexpr uint32_t command_word = sim::data_server::transfer_command;
constexpr uint16_t channel = 1;         // parameter 942 names device 11
// open() puts this into the detail word, so finding it there after a call proves that the call
// reported no detail.
constexpr uint16_t untouched = 0x4d4d;  // a detail number no path of these calls writes
// As a 16-bit word -300 is 65536 - 300 = 65236, or 0xfed4. The tests expect this raw word as the
// detail.
constexpr uint16_t error_300 = 0xfed4;  // -300
constexpr uint32_t descriptor_flags = ob::descriptor_address + ob::descriptor_flags;
constexpr uint32_t descriptor_ready = ob::descriptor_address + ob::descriptor_ready;

// The second term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is 1792 +
// 1, which is 1 after the cast. Blocks of 256 bytes that were swapped or sent twice therefore show
// up in the comparison.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Two points at which a test can step in: machine runs on the declarations before the build, image
// on the finished memory. An empty function changes nothing.
struct Board {
  std::function<void(sim::Machine&)> machine{};
  std::function<void(sim::CncImage&)> image{};
};

// Public: the table rows arrange the board through the fixture.
class DtsvFilesTest : public core::test::OpenTest {
 public:
  void SetUp() override {
    OpenTest::SetUp();
    // The folder is made anew by each SetUp, so a file from an earlier row cannot be met as an
    // existing one, which a read refuses.
    folder_ = test::make_temp_directory("kelvo-dtsv-files");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    board_model_.reset();
    server_.reset();
    std::error_code ignored;
    // The error code overload keeps a folder that cannot be removed from throwing out of TearDown.
    fs::remove_all(folder_, ignored);
    OpenTest::TearDown();
  }

  // The loader with device 11 on channel 1 and 13 on channel 0 (preset: 11 and 12).
  void open(const Board& change = {}) {
    sim::Machine m = sim::make_machine(sim::Preset::loader);
    // With device 11 moved off channel 0, a call that took the first channel without looking at
    // the parameters would be noticed.
    m.path(1).set_param({.number = ob::device_param, .type = 1, .values = {13}});
    m.path(1).set_param({.number = ob::device_param + 1, .type = 1, .values = {11}});
    // Runs after the two parameters above, so a test can override them as well.
    if (change.machine) change.machine(m);
    sim::CncImage cnc = m.build();
    if (change.image) change.image(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    // Served where the preset lays board 2, whatever the changes made of its words.
    board_model_ = std::make_shared<sim::OptionBoardHandlers>(
        mem(), sim::OptionBoardLayout{2, ob::channels_address});
    // The preset's files are loaded into the model first; a test adds to them or replaces them
    // with put_file().
    for (const auto& [name, bytes] : m.option_board->files) board_model_->put_file(name, bytes);
    sim::OptionBoardHandlers::attach(board_model_);
    h_ = open_handle();
    ASSERT_NE(h_, 0);
    // Set after the handle is opened, so that nothing done by the opening can change the mark.
    connection_of(h_)->detail_words[0] = untouched;
  }

  sim::BusMemory& mem() { return board_->node(0); }
  const sim::OptionBoardLayout& at() const { return board_model_->layout(); }
  uint16_t channel_word(uint32_t offset, uint16_t k = channel) {
    return mem().peek16(at().space, at().channel(k) + offset);
  }
  void set_channel_word(uint32_t offset, uint16_t v, uint16_t k = channel) {
    mem().poke16(at().space, at().channel(k) + offset, v);
  }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  std::string path(const char* name) const { return folder_ + "/" + name; }
  // Looks through the values written to the channel's cancel word, since the word itself may have
  // changed again by the time the call returns.
  bool cancelled(uint16_t k = channel) const {
    for (uint16_t v : board_model_->cancels(k))
      if (v == ob::cancel_request) return true;
    return false;
  }
  // A hook on the library's writes of `code` into the transfer command word.
  void on_code(uint16_t code, std::function<void()> f) {
    // The hook fires on writes to the command word and compares the value now in it, so f runs for
    // the wanted code alone. It is not removed, so what f captures has to live as long as the
    // simulated memory.
    mem().on_write(at().space, at().channel(channel) + command_word, 2,
                   [this, code, f = std::move(f)](uint8_t, uint32_t, uint32_t) {
                     if (channel_word(command_word) == code) f();
                   });
  }

  std::string folder_;
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::OptionBoardHandlers> board_model_;
  uint16_t h_ = 0;
};

// ----- cnc_dtsvwrfile -----

TEST_F(DtsvFilesTest, WriteFileFillsTheSlotsInTurnAndEndsWithAShortLastBlock) {
  struct Case {
    size_t size;
    std::vector<uint16_t> lengths;  // the blocks, slot 0 first; the last one marked last
  };
  // A block shorter than 256 bytes marks the end: 600 is 256 + 256 + 88, while 512 fills two
  // blocks and needs an empty third one. An empty file is a single empty block.
  const Case cases[] = {{600, {256, 256, 88}}, {512, {256, 256, 0}}, {0, {0}}, {255, {255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    open();
    const std::vector<uint8_t> bytes = pattern(c.size);
    write_pc_file(path("up.nc"), bytes);
    EXPECT_EQ(cnc_dtsvwrfile(h_, path("up.nc").c_str(), "UP.NC", 11), 0);
    EXPECT_EQ(board_model_->file("UP.NC"), bytes);
    const std::vector<sim::OptionSlotBlock> blocks = board_model_->blocks(channel);
    ASSERT_EQ(blocks.size(), c.lengths.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      // The blocks alternate between the two slots beginning with slot 0, so the third block of
      // the 600-byte file is in slot 0 again.
      EXPECT_EQ(blocks[i].slot, i % 2);
      EXPECT_EQ(blocks[i].length, c.lengths[i]);
      EXPECT_EQ(blocks[i].last, i + 1 == blocks.size());
    }
    // Opening writes 17 and the word returns to 0; the transfer itself is 2 for a write, where a
    // read uses 1, and the word ends at 0 again.
    EXPECT_EQ(board_model_->commands(channel), (std::vector<uint16_t>{17, 0, 2, 0}));
    EXPECT_EQ(channel_word(ob::open_mark), 1);
    EXPECT_FALSE(cancelled());
    EXPECT_EQ(detail(), untouched);
    EXPECT_TRUE(board_model_->commands(0).empty()) << "another channel was used";
    TearDown();
    SetUp();
  }
}

TEST_F(DtsvFilesTest, WriteFileResendsTheEndWhileTheBoardAnswersZeroForThirtySeconds) {
  open();
  // The board goes on answering 0 after the last block, so the library does not see the transfer
  // finish.
  board_model_->script(channel, {.end_word = 0});
  write_pc_file(path("up.nc"), pattern(600));
  uint32_t first_end = 0;
  // The first end wait starts as the short block goes out: its length (88) is the cue.
  mem().on_write(at().space, at().channel(channel) + ch::slot0 + ch::slot_length, 2,
                 [&](uint8_t, uint32_t, uint32_t) {
                   // The 600 bytes go out as 256, 256 and 88, and the third block uses slot 0. The
                   // check for zero keeps the first such moment and ignores later writes.
                   if (first_end == 0 && channel_word(ch::slot0) == 88)
                     first_end = clock_.tick_ms();
                 });
  const uint32_t start = clock_.tick_ms();
  EXPECT_EQ(cnc_dtsvwrfile(h_, path("up.nc").c_str(), "UP.NC", 11), 14);
  EXPECT_EQ(detail(), 1);
  // If the cue was missed, first_end is still 0 and the time counts from the start of the call.
  const uint32_t since_end = clock_.tick_ms() - std::max(first_end, start);
  EXPECT_GE(since_end, 30000u);
  EXPECT_LT(since_end, 31000u);
  const std::vector<sim::OptionSlotBlock> blocks = board_model_->blocks(channel);
  ASSERT_GT(blocks.size(), 4u);
  // The first three blocks are the file; from index 3 on there are the repeated ends, which are
  // empty, marked last and sent through slot 0.
  for (size_t i = 3; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].slot, 0u);
    EXPECT_EQ(blocks[i].length, 0);
    EXPECT_TRUE(blocks[i].last);
  }
  EXPECT_TRUE(cancelled());
  EXPECT_EQ(channel_word(command_word), 0);
}

// ----- cnc_dtsvrdfile -----

TEST_F(DtsvFilesTest, ReadFileTakesWhatWaitsWithoutCrossingTheRingsEnd) {
  // The sizes lie at the ring's edges: one byte less than the ring, exactly the ring, and 100000,
  // which goes round it more than twice.
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{ch::ring_size - 1}, size_t{ch::ring_size}, size_t{100000}}) {
    SCOPED_TRACE(size);
    open();
    const std::vector<uint8_t> bytes = pattern(size);
    board_model_->put_file("PART.NC", bytes);
    EXPECT_EQ(cnc_dtsvrdfile(h_, "PART.NC", path("part.nc").c_str(), 11), 0);
    EXPECT_EQ(read_pc_file(path("part.nc")), bytes);
    // Each take has to begin where the one before ended. A take that ends at ring_size makes the
    // next start 0, so gaps, overlaps and a wrong wrap are all caught.
    uint32_t next = 0;
    for (const sim::OptionRingTake& t : board_model_->takes(channel)) {
      EXPECT_EQ(t.start, next);
      EXPECT_LE(t.start + t.length, ch::ring_size) << "a take across the ring's end";
      next = (t.start + t.length) % ch::ring_size;
    }
    EXPECT_EQ(board_model_->commands(channel), (std::vector<uint16_t>{17, 0, 1, 0}));
    EXPECT_FALSE(cancelled());
    TearDown();
    SetUp();
  }
}

TEST_F(DtsvFilesTest, ReadFileTakesToTheRingsEndThenFromItsStart) {
  open();
  // The ring has 40960 bytes, so 960 fit between 40000 and its end, and the other 100 of the 1060
  // come from its start.
  const std::vector<uint8_t> bytes = pattern(1060);
  board_model_->put_file("WRAP.NC", bytes);
  // The board starts at 40000 with the read index there: 960 bytes to the end, 100 after.
  board_model_->script(channel, {.start_index = 40000, .read_index = 40000});
  EXPECT_EQ(cnc_dtsvrdfile(h_, "WRAP.NC", path("wrap.nc").c_str(), 11), 0);
  EXPECT_EQ(read_pc_file(path("wrap.nc")), bytes);
  const std::vector<sim::OptionRingTake> takes = board_model_->takes(channel);
  ASSERT_EQ(takes.size(), 2u);
  EXPECT_EQ(takes[0].start, 40000u);
  EXPECT_EQ(takes[0].length, 960u);
  EXPECT_EQ(takes[1].start, 0u);
  EXPECT_EQ(takes[1].length, 100u);
  // The read index has gone round with the data: 40000 + 1060 - 40960 = 100.
  EXPECT_EQ(channel_word(ch::read_index), 100);
}

TEST_F(DtsvFilesTest, ReadFileAbandonsOnIndexesOutsideTheRing) {
  struct Case {
    const char* what;
    std::optional<uint16_t> read_index;
    std::optional<uint16_t> write_index;
  };
  // Valid indexes run from 0 to 40959, so 40960 is the first bad value, and an empty optional
  // leaves that index alone.
  const Case cases[] = {{"read index beyond the end", 41000, std::nullopt},
                        {"write index at the end", std::nullopt, 40960},
                        {"write index beyond the end", std::nullopt, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    board_model_->put_file("PART.NC", pattern(100));
    // The stalled board sends nothing of its own, so the index put in by the test is what the
    // library acts on.
    board_model_->script(channel, {.read_index = c.read_index, .stall = true});
    // The bad write index is put in as the library writes the transfer code, which comes after the
    // open has been answered.
    if (c.write_index)
      on_code(ob::to_host, [this, w = *c.write_index] { set_channel_word(ch::write_index, w); });
    EXPECT_EQ(cnc_dtsvrdfile(h_, "PART.NC", path("part.nc").c_str(), 11), -2);
    EXPECT_EQ(detail(), untouched);
    EXPECT_TRUE(cancelled());
    EXPECT_EQ(channel_word(command_word), 0);
    EXPECT_EQ(read_pc_file(path("part.nc")), std::vector<uint8_t>{}) << "the PC file stays";
    TearDown();
    SetUp();
  }
}

// ----- both -----

enum class Call : uint8_t { write, read };

// Gives both directions the same form of call, so that the tables below can run each row twice.
// The PC file for a read is not created, because an existing one would make the call fail.
int16_t run(Call call, uint16_t h, const std::string& folder, int16_t device,
            const char* name = "O2000") {
  const std::string host = folder + (call == Call::write ? "/up.nc" : "/down.nc");
  if (call == Call::write) {
    // The temporary stream is closed at the end of this statement, so the 600 bytes are in the
    // file before the library opens it.
    std::ofstream(host, std::ios::binary) << std::string(600, 'G');
    return cnc_dtsvwrfile(h, host.c_str(), name, device);
  }
  return cnc_dtsvrdfile(h, name, host.c_str(), device);
}

TEST_F(DtsvFilesTest, ChecksBeforeTheChannelIsTouched) {
  struct Case {
    const char* what;
    Board board;
    int16_t device;
    int16_t result;
  };
  // Each row spoils one condition and leaves the others good. In the row without file transfers,
  // for instance, 0xfff7 clears bit 3 alone, so a test of another bit would still pass and the
  // call would not answer 6.
  const Case cases[] = {
      {"board 0: the CNC's own data server",
       {.image =
            [](sim::CncImage& cnc) {
              cnc.poke16(sim::CncImage::table_space, cnc.system_area() + ob::board_number, 0);
            }},
       11,
       6},
      {"a negative board number",
       {.image =
            [](sim::CncImage& cnc) {
              cnc.poke16(sim::CncImage::table_space, cnc.system_area() + ob::board_number, 0xffff);
            }},
       11,
       6},
      {"board 16: no slot for it",
       {.image =
            [](sim::CncImage& cnc) {
              cnc.poke16(sim::CncImage::table_space, cnc.system_area() + ob::board_number, 16);
              // Board 16 gets a complete descriptor that is ready, so the 6 has to come from the
              // board number and not from a board that fails to answer.
              cnc.poke32(16, ob::descriptor_pointer,
                         ob::descriptor_address);  // a board that would serve
              cnc.poke16(16, ob::descriptor_address + ob::descriptor_flags, ob::files_flag);
              cnc.poke16(16, ob::descriptor_address + ob::descriptor_ready, 1);
            }},
       11,
       6},
      {"no file transfers on the board",
       {.image = [](sim::CncImage& cnc) { cnc.poke16(2, descriptor_flags, 0xfff7); }},
       11,
       6},
      {"board not ready",
       {.image = [](sim::CncImage& cnc) { cnc.poke16(2, descriptor_ready, 0); }},
       11,
       6},
      {"device 18", {}, 18, 3},
      {"device 10", {}, 10, 3},
      {"no channel for device 14", {}, 14, 9},
  };
  for (const Call call : {Call::write, Call::read}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (call == Call::write ? " (write)" : " (read)"));
      open(c.board);
      EXPECT_EQ(run(call, h_, folder_, c.device), c.result);
      EXPECT_EQ(detail(), untouched);
      // Checks every channel and not just the expected one, since a wrong device number could lead
      // the call to another.
      for (uint16_t k = 0; k < ob::channel_count; ++k)
        EXPECT_TRUE(board_model_->commands(k).empty()) << "channel " << k;
      TearDown();
      SetUp();
    }
  }
}

TEST_F(DtsvFilesTest, TheDevicePicksTheFirstChannelThatNamesIt) {
  // Channels 3 and 5 both name device 17; the lower one has to be used and the other must see no
  // command.
  open({.machine = [](sim::Machine& m) {
    for (uint16_t k : {3, 5})
      m.path(1).set_param(
          {.number = static_cast<uint16_t>(ob::device_param + k), .type = 1, .values = {17}});
  }});
  EXPECT_EQ(run(Call::read, h_, folder_, 17), 0);
  EXPECT_EQ(board_model_->commands(3), (std::vector<uint16_t>{17, 0, 1, 0}));
  EXPECT_TRUE(board_model_->commands(5).empty());
}

TEST_F(DtsvFilesTest, BoardAnswersAndTimeOuts) {
  struct Case {
    const char* what;
    // Receives the fixture so that a row can set words or a script after open() has built the
    // board.
    std::function<void(DtsvFilesTest&)> arrange;
    int16_t result;
    uint16_t detail;
    bool cancel;          // the library wrote -1 into the cancel word
    uint16_t final_word;  // the transfer command word after the call
    bool waits_30s;
  };
  // A positive word before the open means busy and is left as it was; a negative one is reported
  // as the detail and cleared to 0. While the open is awaited, a 5 is neither the 0 that ends it
  // nor an error, so the wait runs its 30 seconds just as with no answer.
  const Case cases[] = {
      {"busy", [](DtsvFilesTest& t) { t.set_channel_word(command_word, 2); }, -1, untouched, false,
       2, false},
      {"negative before the open",
       [](DtsvFilesTest& t) { t.set_channel_word(command_word, error_300); }, 14, error_300, false,
       0, false},
      {"open answered with an error",
       [](DtsvFilesTest& t) { t.board_model_->script(channel, {.open_word = error_300}); }, 14,
       error_300, false, 0, false},
      {"open never answered",
       [](DtsvFilesTest& t) { t.board_model_->script(channel, {.open_word = std::nullopt}); }, 14,
       1, true, 0, true},
      {"open answered with a working value",
       [](DtsvFilesTest& t) { t.board_model_->script(channel, {.open_word = 5}); }, 14, 1, true, 0,
       true},
      {"error during the transfer",
       [](DtsvFilesTest& t) {
         t.board_model_->script(channel, {.fail_word = error_300, .fail_after = 1});
       },
       14, error_300, false, 0, false},
  };
  for (const Call call : {Call::write, Call::read}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (call == Call::write ? " (write)" : " (read)"));
      open();
      c.arrange(*this);
      const uint32_t start = clock_.tick_ms();
      EXPECT_EQ(run(call, h_, folder_, 11), c.result);
      EXPECT_EQ(detail(), c.detail);
      // A cancel is expected where the library gives up on a board that may still be working.
      // After an error word the board has already ended, so none is sent.
      EXPECT_EQ(cancelled(), c.cancel);
      EXPECT_EQ(channel_word(command_word), c.final_word);
      // Time on this clock passes through sleeps, so the difference measures the library's waiting
      // and not the speed of the computer.
      const uint32_t waited = clock_.tick_ms() - start;
      if (c.waits_30s) {
        EXPECT_GE(waited, 30000u);
        EXPECT_LT(waited, 31000u);
      }
      TearDown();
      SetUp();
    }
  }
}

TEST_F(DtsvFilesTest, ReadFileEndsOnTheBoardsErrorsAndSilence) {
  struct Case {
    const char* what;
    const char* name;
    sim::OptionChannelScript script;
    uint16_t detail;
  };
  // An empty script leaves the board as it normally is, so the first row fails on the name alone.
  // In the second the file exists, but its data does not come and the wait runs out with detail 1.
  const Case cases[] = {
      {"a name missing from the disk", "NONE.NC", {}, ob::missing_file},
      {"the board stalls", "O2000", {.stall = true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    board_model_->put_file("O2000", pattern(10));
    board_model_->script(channel, c.script);
    EXPECT_EQ(run(Call::read, h_, folder_, 11, c.name), 14);
    EXPECT_EQ(detail(), c.detail);
    EXPECT_EQ(channel_word(command_word), 0);
    // Tests that the PC file exists, whatever it contains; a download that failed does not remove
    // it.
    EXPECT_TRUE(read_pc_file(folder_ + "/down.nc")) << "the PC file stays";
    TearDown();
    SetUp();
  }
}

TEST_F(DtsvFilesTest, PcFileFaultsAbandonTheTransferOnceTheBoardLeavesItsWork) {
  struct Case {
    const char* what;
    Call call;
    std::function<std::string(DtsvFilesTest&)> host;  // null: a null path
    bool deaf;
    int16_t result;
  };
  // A fault of the PC file gives 5 once the board has obeyed the cancel. In the last row the board
  // ignores the cancel, so the same fault ends with 14 instead.
  const Case cases[] = {
      {"read onto an existing PC file", Call::read,
       [](DtsvFilesTest& t) {
         write_pc_file(t.path("there.nc"), {'A'});
         return t.path("there.nc");
       },
       false, 5},
      {"read to an empty path", Call::read, [](DtsvFilesTest&) { return std::string(); }, false, 5},
      {"read to a null path", Call::read, nullptr, false, 5},
      {"write of a missing PC file", Call::write,
       [](DtsvFilesTest& t) { return t.path("missing.nc"); }, false, 5},
      {"write of a folder", Call::write, [](DtsvFilesTest& t) { return t.folder_; }, false, 5},
      {"write of a null path", Call::write, nullptr, false, 5},
      {"the board never leaves its work", Call::read,
       [](DtsvFilesTest& t) {
         write_pc_file(t.path("there.nc"), {'A'});
         return t.path("there.nc");
       },
       true, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    // The board stays in its working state until the cancel word asks it to stop.
    board_model_->script(channel, {.stall = true, .deaf = c.deaf});
    // The string is kept in a local because p points into it during the call; a row without a host
    // function passes a null pointer.
    const std::string host = c.host ? c.host(*this) : std::string();
    const char* p = c.host ? host.c_str() : nullptr;
    const int16_t rc = c.call == Call::write ? cnc_dtsvwrfile(h_, p, "O2000", 11)
                                             : cnc_dtsvrdfile(h_, "O2000", p, 11);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(detail(), 1);
    // The PC file's fault is met with the channel already in use, so even a null path has to lead
    // to a cancel and a cleared command word.
    EXPECT_TRUE(cancelled());
    EXPECT_EQ(channel_word(command_word), 0);
    // Rows with a null or empty path have no file whose contents could be compared.
    if (c.call == Call::read && c.host && !host.empty()) {
      EXPECT_EQ(read_pc_file(host), std::vector<uint8_t>{'A'}) << "an existing file is left alone";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(DtsvFilesTest, TheNameKeepsToItsField) {
  open();
  // Marks the two bytes at 0x262; a copy of the full 100-character name would run over them.
  for (uint32_t i = 0; i < 2; ++i) mem().poke8(at().space, at().channel(channel) + 0x262 + i, 0xaa);
  const std::string name(100, 'N');
  write_pc_file(path("up.nc"), pattern(10));
  EXPECT_EQ(cnc_dtsvwrfile(h_, path("up.nc").c_str(), name.c_str(), 11), 0);
  // The name arrives as 63 characters, and the NUL at offset 63 completes 64 bytes.
  EXPECT_TRUE(board_model_->file(std::string(63, 'N')));
  EXPECT_EQ(mem().peek8(at().space, at().channel(channel) + ch::name + 63), 0);
  EXPECT_EQ(mem().peek16(at().space, at().channel(channel) + 0x262), 0xaaaa);
}

}  // namespace
}  // namespace kelvo::programs
