// The simulated data server on its own: which presets have one, how its tables are laid, and
// what it does with the library's writes to its ownership words, its mailboxes and the mode
// request.
#include "sim/data_server_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/presets.h"
#include "sim/sim_board.h"

namespace kelvo::sim {
namespace {

namespace ds = data_server;

// A preset may appear with several paths, since more than one path can name the same data server.
struct PresetCase {
  Preset preset;
  std::vector<uint16_t> with;  // the paths whose directories name the data server
  std::vector<uint16_t> without;
};

TEST(DataServerData, MachiningCentresHaveADataServerAndLathesNone) {
  const PresetCase cases[] = {
      {Preset::mill, {1}, {}},        {Preset::loader, {1, 5, 6}, {}}, {Preset::lathe, {}, {1}},
      {Preset::two_path, {}, {1, 2}}, {Preset::punch, {}, {1}},
  };
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(preset_name(c.preset));
    BusMemory mem;
    make_machine(c.preset).build().write_to(mem);
    // Holds the layout found through the first path; the other paths must lead to the same block
    // address.
    std::optional<DataServerLayout> first;
    for (const uint16_t p : c.with) {
      const std::optional<DataServerLayout> at = data_server_in(mem, p);
      ASSERT_TRUE(at.has_value());
      if (!first) first = at;
      EXPECT_EQ(at->block.address, first->block.address);  // one data server for all paths
      EXPECT_EQ(at->channels, 3);
      // The tables start at rest, with nobody owning the data server and no claim pending, so a
      // first claim can be granted.
      EXPECT_EQ(mem.peek16(0, at->system_area.address + ds::owner), ds::free_owner);
      EXPECT_EQ(mem.peek16(0, at->system_area.address + ds::request), ds::no_request);
      EXPECT_NE(mem.peek16(0, at->board.address + ds::board_flags) & ds::data_server_flag, 0);
    }
    for (const uint16_t p : c.without) EXPECT_FALSE(data_server_in(mem, p).has_value());
  }
}

TEST(DataServerData, BoardAreaHoldsItsTextsCutToTheirFields) {
  CncImage cnc = CncImage::mill();
  DataServerDecl decl;
  decl.channels = 3;
  decl.type0[1] = std::string(20, 'n');  // longer than its 16 bytes
  decl.groups[2] = {.word = 7, .text1 = "a", .text2 = "b", .text3 = "c", .text4 = "d"};
  decl.type5_flag = 5;
  decl.messages = {{"ONE", {"L1"}}, {std::string(40, 't'), {"", std::string(38, 'x')}}};
  const DataServerLayout at = add_data_server(cnc, decl);
  BusMemory mem;
  cnc.write_to(mem);
  const uint32_t b = at.board.address;
  // Returns exactly n raw bytes, NULs included, so a test can see both where a text ends and what
  // lies after its field.
  auto text = [&](uint32_t address, uint32_t n) {
    std::string s(n, '\0');
    mem.peek_bytes(0, address, s.data(), n);
    return s;
  };
  EXPECT_EQ(mem.peek16(0, b + ds::board_channels), 3);
  EXPECT_EQ(data_server_in(mem)->channels, 3);
  // Index 1 begins 16 bytes in. Reading 17 bytes shows that the 20-character name was cut to 16
  // and that its rest did not run into the next field, whose first byte is still 0. A full field
  // has no NUL of its own.
  EXPECT_EQ(text(b + ds::board_type0 + 16, 17), std::string(16, 'n') + '\0');
  // groups[2] is the third group, so it starts two group sizes in.
  const uint32_t group3 = b + ds::board_type1 + 2 * ds::board_group_size;
  EXPECT_EQ(mem.peek16(0, group3), 7);
  EXPECT_EQ(text(group3 + ds::group_text4, 2), std::string("d") + '\0');
  EXPECT_EQ(mem.peek16(0, b + ds::board_type5_flag), 5);
  EXPECT_EQ(mem.peek16(0, b + ds::board_message_count), 2);
  // Titles take 32 bytes each, so the second one starts at 32 and its 40 characters are cut to
  // fill the field.
  EXPECT_EQ(text(b + ds::board_titles + 32, 32), std::string(32, 't'));
  // The second line of the second message: one whole message on, then past a first line of 38
  // bytes, which keeps its place although it is empty.
  EXPECT_EQ(text(b + ds::board_messages + ds::board_message_size + 38, 38), std::string(38, 'x'));
  EXPECT_GE(at.board.size, ds::board_messages + 2 * ds::board_message_size);
  EXPECT_THROW(add_data_server(cnc, {.channels = 9}), std::out_of_range);
}

// The data server of a mill image, written into a board's memory; the library's writes are
// bus writes, which run the hooks.
class DataServerCncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_clock(&clock_);
    CncImage cnc = CncImage::mill();
    // Two channels, so that channel 3 can stand for one that is not present. The data server must
    // be in the image before it is written to memory, where the handlers look for it.
    add_data_server(cnc, {.channels = 2});
    cnc.write_to(mem_);
    server_ = std::make_unique<CncServer>(board_, cnc);
    ds_ = install_data_server_handlers(*server_, mem_);
    ASSERT_NE(ds_, nullptr);
  }
  void TearDown() override {
    ds_.reset();
    server_.reset();
    platform::set_clock(nullptr);
  }
  void write_block(uint32_t offset, uint16_t v) {
    mem_.bus_write(0, ds_->layout().block.address + offset, &v, 2);
  }
  void write_system(uint32_t offset, uint16_t v) {
    mem_.bus_write(0, ds_->layout().system_area.address + offset, &v, 2);
  }
  uint16_t block_word(uint32_t offset) { return ds_->block().word(offset); }

  platform::FakeClock clock_;
  SimBoard board_;
  // Bound to board_'s memory, so board_ has to be declared first.
  BusMemory& mem_ = board_.node(0);
  std::unique_ptr<CncServer> server_;
  std::shared_ptr<DataServerCnc> ds_;
};

struct ClaimCase {
  const char* name;
  // How the data server treats claims in this case, whatever the owner word says.
  DataServerCnc::Claims claims;
  uint16_t owner;
  bool both_words;  // the second request word written too
  uint16_t owner_after;
  uint16_t request_after;
};

// A claim is complete only when the same number, 19 here, stands in both request words. Granting
// moves it to the owner word and clears the request; a refusal puts refused in the request word
// and leaves the owner. When only one word is written, or claims are ignored, the 19 simply stays
// there.
TEST_F(DataServerCncTest, ClaimsAreGrantedWhileFreeAndRefusedOrUnansweredOtherwise) {
  const ClaimCase cases[] = {
      {"free", DataServerCnc::Claims::grant, ds::free_owner, true, 19, ds::no_request},
      {"held", DataServerCnc::Claims::grant, 10, true, 10, ds::refused},
      {"first word only", DataServerCnc::Claims::grant, ds::free_owner, false, ds::free_owner, 19},
      {"refusing", DataServerCnc::Claims::refuse, ds::free_owner, true, ds::free_owner,
       ds::refused},
      {"silent", DataServerCnc::Claims::ignore, ds::free_owner, true, ds::free_owner, 19},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds_->set_claims(c.claims);
    ds_->set_owner(c.owner);
    // Clears the 19 that the case before may have left in the second word, so that each case
    // starts with neither word asking.
    write_system(ds::second_request, ds::no_request);
    write_system(ds::request, 19);
    // The decision falls within this second write, as the checks follow without a serve() call.
    if (c.both_words) write_system(ds::second_request, 19);
    EXPECT_EQ(ds_->owner(), c.owner_after);
    EXPECT_EQ(ds_->request(), c.request_after);
    write_system(ds::request, ds::no_request);
  }
}

TEST_F(DataServerCncTest, CommandsRunAsTheirHandlersSay) {
  // The handler gets the block and the code it was called for, so one function could serve several
  // codes. What done() is given becomes the word the library reads as the result.
  ds_->on_command(0x31, [](DataServerBlock& b, uint16_t code) {
    b.set_long(0xb15c, code);
    return CommandReply::done(0xfff0);
  });
  ds_->on_command(0x21, [](DataServerBlock&, uint16_t) { return CommandReply::after(2000); });
  ds_->on_command(0x22, [](DataServerBlock&, uint16_t) { return CommandReply::until_cancelled(); });
  ds_->on_command(0x23, [](DataServerBlock&, uint16_t) { return CommandReply::deaf(); });

  write_block(ds::command, 0x31);  // at once, within the write
  EXPECT_EQ(block_word(ds::command), 0xfff0);
  EXPECT_EQ(ds_->block().long_at(0xb15c), 0x31u);
  // A code without a handler is answered at once and not left pending.
  write_block(ds::command, 0x77);
  EXPECT_EQ(block_word(ds::command), ds::unknown_command);

  write_block(ds::command, 0x21);  // for 2 s of the clock
  // While a command runs, its word keeps the code. At 1999 ms it still reads 0x21; at 2000 ms
  // serve() finds it due and puts success there.
  clock_.advance(1999);
  ds_->serve();
  EXPECT_EQ(block_word(ds::command), 0x21);
  clock_.advance(1);
  ds_->serve();
  EXPECT_EQ(block_word(ds::command), ds::success);

  write_block(ds::command, 0x22);  // until the cancel word asks
  // 100 seconds do not end it. The cancel does, within its own write, and the result is stopped
  // instead of success.
  clock_.advance(100000);
  ds_->serve();
  EXPECT_TRUE(ds_->running());
  write_block(ds::cancel, ds::cancel_request);
  EXPECT_EQ(block_word(ds::command), ds::stopped);

  write_block(ds::command, 0x23);  // deaf to the cancel
  write_block(ds::cancel, ds::cancel_request);
  EXPECT_EQ(block_word(ds::command), 0x23);
  write_block(ds::command, 0);  // the PC takes the word back: no longer served
  EXPECT_FALSE(ds_->running());

  // A command taken back must not finish later: 5 seconds on, well past its 2, the word is still 0
  // and not success.
  write_block(ds::command, 0x21);
  write_block(ds::command, 0);
  clock_.advance(5000);
  ds_->serve();
  EXPECT_EQ(block_word(ds::command), 0);

  // The log keeps each code as it arrived, the unknown 0x77 and the withdrawn 0x21 among them. The
  // zeros that hand the word back are not commands and are not logged.
  std::vector<uint16_t> codes;
  for (const ReceivedCommand& r : ds_->log()) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x31, 0x77, 0x21, 0x22, 0x23, 0x21}));
}

TEST_F(DataServerCncTest, EveryChannelPresentHasItsTransferMailbox) {
  // The last argument binds the handler to channel 2 alone; the same code on channel 1 is unknown.
  ds_->on_transfer(
      3, [](DataServerBlock&, uint16_t) { return CommandReply::done(); }, 2);
  const uint32_t channel2 = ds::channel_offset(2) + ds::transfer_command;
  write_block(channel2, 3);
  EXPECT_EQ(block_word(channel2), ds::success);
  EXPECT_EQ(ds_->log(channel2).size(), 1u);
  write_block(ds::transfer_command, 3);  // channel 1 has no handler for it
  EXPECT_EQ(block_word(ds::transfer_command), ds::unknown_command);
  const uint32_t channel3 = ds::channel_offset(3) + ds::transfer_command;  // not present
  write_block(channel3, 3);
  // No data server watches this word, so it keeps the 3 that was written and nothing is logged. A
  // caller waiting for an answer would see its own code, not an error.
  EXPECT_EQ(block_word(channel3), 3);
  EXPECT_TRUE(ds_->log(channel3).empty());
  // Without an argument, log() is that of the command mailbox, and transfers do not appear in it.
  EXPECT_TRUE(ds_->log().empty());
}

struct ModeCase {
  std::vector<uint8_t> data;
  uint16_t status;
  uint8_t byte_after;  // from 0xf0 | mode0
};

// The data must be two bytes, the first 0 to 2 and the second 0. A mode of 3, a second byte of 1
// or a single byte gives status 5 and changes nothing. A good request replaces the mode bits and
// keeps the upper 0xf0.
TEST_F(DataServerCncTest, ModeRequestSetsTheModeBits) {
  const ModeCase cases[] = {
      {{0, 0}, 0, 0xf0 | ds::mode0}, {{1, 0}, 0, 0xf0 | ds::mode1}, {{2, 0}, 0, 0xf0 | ds::mode2},
      {{3, 0}, 5, 0xf0 | ds::mode0}, {{0, 1}, 5, 0xf0 | ds::mode0}, {{1}, 5, 0xf0 | ds::mode0},
  };
  for (const ModeCase& c : cases) {
    // Goes back to mode0 for each case, so a refused request that changed the mode anyway would
    // show.
    mem_.poke8(0, ds_->layout().mode.address, 0xf0 | ds::mode0);
    ReceivedRequest r;
    r.code = ds::mode_request;
    r.data = c.data;
    // Calls the handler directly with a request made by hand, so no ring or server thread takes
    // part.
    EXPECT_EQ(ds_->mode_request(r).status, c.status);
    EXPECT_EQ(ds_->mode_byte(), c.byte_after);
  }
}

}  // namespace
}  // namespace kelvo::sim
