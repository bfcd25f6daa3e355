// The reserved channel against the simulated CNC: reservation by path, the identification
// exchange through the command block, the bounded status wait, the data area and the two reads
// that need no reservation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/engines.h"
#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/reserved_channel_data.h"
#include "sim/reserved_channel_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis {
namespace {

namespace rc = sim::reserved_channel;

// Drives the reserved channel calls against a simulated CNC whose side of the exchange, channel_,
// the tests can steer. A test opens a machine, normally reserves the channel on path 1, then
// issues commands and compares the results with the command block, the data area and the server's
// request log. Setting channel_->parts or channel_->results beforehand decides what the CNC holds
// and how it finishes a command. The layout and drive value reads work without a reservation, so
// their tests open a machine and call directly.
class ReservedChannelTest : public core::test::OpenTest {
 protected:
  // One test shortens the response timeout in the shared engine configuration; resetting it here
  // keeps that from reaching later tests.
  void TearDown() override {
    server_.reset();
    core::reset_engine_config();
    OpenTest::TearDown();
  }
  // The order matters: the image is built and installed, the server gets its handlers, and only
  // then is the handle opened. The image stays in cnc_ because the address helpers below look
  // tables up in it.
  uint16_t open_machine(const sim::Machine& machine) {
    cnc_ = machine.build();
    install(cnc_);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    sim::install_handlers(machine, *server_, board_->node(0));
    channel_ = sim::install_reserved_channel_handlers(*server_, board_->node(0));
    return open_handle();
  }
  uint16_t open_preset(sim::Preset preset) { return open_machine(sim::make_machine(preset)); }
  // Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value.
  uint16_t reserved_mill() {
    const uint16_t h = open_preset(sim::Preset::mill);
    EXPECT_EQ(cnc_srcsrsvchnl(h), 0);
    return h;
  }
  uint32_t block_address(uint16_t path = 1) {
    return cnc_.path(path).entry_of(rc::command_table).address;
  }
  // The address comes from the image's directory but the word is read from the board's memory, so
  // it shows what the library or the CNC side has written since the open.
  uint16_t block_word(uint32_t offset) {
    return board_->node(0).peek16(sim::CncImage::table_space, block_address() + offset);
  }
  void set_block_word(uint32_t offset, uint16_t v) {
    board_->node(0).poke16(sim::CncImage::table_space, block_address() + offset, v);
  }
  uint32_t data_address() { return cnc_.path(1).entry_of(rc::data_table).address; }

  sim::CncImage cnc_;
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::ReservedChannelCnc> channel_;
};

TEST_F(ReservedChannelTest, ReservesOnceAndFrees) {
  const uint16_t h = open_preset(sim::Preset::mill);
  EXPECT_EQ(cnc_srcsfreechnl(h), 1);  // not reserved
  EXPECT_EQ(cnc_srcsrsvchnl(h), 0);
  EXPECT_EQ(cnc_srcsrsvchnl(h), 13);
  EXPECT_EQ(server_->log_of(rc::reserve).size(), 1u);  // the second asked nothing
  // A handle whose channel is still reserved is not freed; it answers 1 and stays usable, as the
  // next call shows.
  EXPECT_EQ(cnc_freelibhndl(h), 1);
  EXPECT_EQ(cnc_srcsfreechnl(h), 0);
  EXPECT_EQ(server_->log_of(rc::release).size(), 1u);
  EXPECT_FALSE(channel_->reserved);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

TEST_F(ReservedChannelTest, RefusalOfTheCncLeavesTheChannelFree) {
  const uint16_t h = open_preset(sim::Preset::mill);
  channel_->reserved = true;  // another station holds it
  // The answer is 13, as for a second reservation by the same handle, but here it comes from the
  // CNC. The 1 from cnc_srcsrdexstat then shows that the library did not record a reservation.
  EXPECT_EQ(cnc_srcsrsvchnl(h), 13);
  kv_srcs_exec_status status{};
  EXPECT_EQ(cnc_srcsrdexstat(h, &status), 1);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// Reserved on path 1: from path 2 every channel call answers 1, the two reads without a
// reservation answer, and the handle cannot be freed until path 1 frees the channel.
TEST_F(ReservedChannelTest, BelongsToThePathThatReservedIt) {
  const uint16_t h = open_preset(sim::Preset::two_path);
  ASSERT_EQ(cnc_srcsrsvchnl(h), 0);
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  kv_srcs_id_info info{};
  kv_srcs_exec_status status{};
  uint8_t bytes[8] = {};
  // The arguments are within range, so the 1 below can only come from the missing reservation on
  // path 2 and not from a parameter check.
  int32_t length = 8;
  // cnc_srcsrsvchnl must stay last: the loop below expects 1 from the entries before it and 13
  // from the final one. A new channel call belongs above it.
  const std::function<int16_t()> calls[] = {
      [&] { return cnc_srcsrdidinfo(h, 0, 0, 0x04, &info); },
      [&] { return cnc_srcswridinfo(h, &info); },
      [&] { return cnc_srcsstartrd(h, 0, 0); },
      [&] { return cnc_srcsstartwrt(h, 0, 0); },
      [&] { return cnc_srcsstopexec(h); },
      [&] { return cnc_srcsrdexstat(h, &status); },
      [&] { return cnc_srcsrdopdata(h, 0, &length, bytes); },
      [&] { return cnc_srcswropdata(h, 0, 8, bytes); },
      [&] { return cnc_srcsfreechnl(h); },
      [&] { return cnc_srcsrsvchnl(h); },
  };
  for (size_t i = 0; i < std::size(calls) - 1; ++i) EXPECT_EQ(calls[i](), 1) << "call " << i;
  EXPECT_EQ(calls[std::size(calls) - 1](), 13);  // held, if on another path
  kv_srcs_layout layout{};
  EXPECT_EQ(cnc_srcsrdlayout(h, &layout), 0);
  uint16_t value = 0;
  EXPECT_EQ(cnc_srcsrddrvcp(h, &value), 0);
  // The total log is as long as the log of reservations, so neither the refused calls nor the two
  // free reads sent a request.
  EXPECT_EQ(server_->log().size(), server_->log_of(rc::reserve).size());  // nothing else asked
  EXPECT_EQ(cnc_freelibhndl(h), 1);
  ASSERT_EQ(cnc_setpath(h, 1), 0);
  EXPECT_EQ(cnc_srcsfreechnl(h), 0);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// The first parameter must lie in 0 to 65535, else 3; the second in 0 to 255, else 4. The first is
// checked first, so 65536 with 256 answers 3.
struct ParameterCase {
  int32_t a;
  int16_t b;
  int16_t expect;
};

class ReservedChannelParameters : public ReservedChannelTest,
                                  public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ReservedChannelParameters, AreCheckedBeforeAnyCommand) {
  const ParameterCase c = GetParam();
  const uint16_t h = reserved_mill();
  kv_srcs_id_info info{};
  // The record's fields are unsigned, so -1 arrives as 0xffffffff or 0xffff. Both are still out of
  // range, and the write call gives the same code as the others.
  info.param_a = static_cast<uint32_t>(c.a);
  info.param_b = static_cast<uint16_t>(c.b);
  EXPECT_EQ(cnc_srcsrdidinfo(h, c.a, c.b, 0, &info), c.expect);
  EXPECT_EQ(cnc_srcsstartrd(h, c.a, c.b), c.expect);
  EXPECT_EQ(cnc_srcsstartwrt(h, c.a, c.b), c.expect);
  EXPECT_EQ(cnc_srcswridinfo(h, &info), c.expect);
  // Parameter errors are found before anything is sent, so the log still holds just the request
  // made by reserved_mill.
  EXPECT_EQ(server_->log().size(), 1u);  // the reservation only
}

INSTANTIATE_TEST_SUITE_P(Ranges, ReservedChannelParameters,
                         ::testing::Values(ParameterCase{65536, 0, 3}, ParameterCase{0, 256, 4},
                                           ParameterCase{65536, 256, 3}, ParameterCase{-1, 0, 3},
                                           ParameterCase{0, -1, 4}));

// The word left is the selection masked by the parts the CNC holds: with 0x08 held and 0x0c asked,
// 0x08 is left, so only part 2 is filled. Bit 0x04 stands for part 1 and 0x08 for part 2.
struct SelectionCase {
  uint16_t cnc_parts;  // the parts the CNC holds
  int16_t selection;
  uint16_t left;      // the selection word the CNC leaves
  bool part1, part2;  // filled
};

class ReservedChannelSelection : public ReservedChannelTest,
                                 public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(ReservedChannelSelection, FillsThePartsTheCncLeavesSelected) {
  const SelectionCase c = GetParam();
  const uint16_t h = reserved_mill();
  channel_->parts = c.cnc_parts;
  kv_srcs_id_info info;
  // The filler makes untouched fields recognisable: a part that was not delivered must still read
  // 0x5a in each byte.
  std::memset(&info, 0x5a, sizeof info);
  ASSERT_EQ(cnc_srcsrdidinfo(h, 1000, 7, c.selection, &info), 0);
  const sim::ReceivedRequest request = server_->log_of(rc::read).at(0);
  EXPECT_EQ(request.slot_length, 12);
  EXPECT_EQ(info.param_a, 1000u);
  EXPECT_EQ(info.param_b, 7);
  EXPECT_EQ(info.selection, c.left);
  // The head is filled in every case, even when the CNC leaves no part selected.
  EXPECT_EQ(info.head[1], 0x0203);
  EXPECT_EQ(std::string(info.part1_text, 20) == "SPINDLE DRIVE UNIT 2", c.part1);
  EXPECT_EQ(info.part2 == 0x40, c.part2);
  if (!c.part2) {
    EXPECT_EQ(info.part2, 0x5a5a5a5au);
  }
  EXPECT_EQ(info.part3[0], 0x5a5a);  // never selected
}

INSTANTIATE_TEST_SUITE_P(Parts, ReservedChannelSelection,
                         ::testing::Values(SelectionCase{0x7c, 0x04, 0x04, true, false},
                                           SelectionCase{0x08, 0x04, 0x00, false, false},
                                           SelectionCase{0x7c, 0x0c, 0x0c, true, true},
                                           SelectionCase{0x08, 0x0c, 0x08, false, true}));

TEST_F(ReservedChannelTest, WritesTheSelectedPartsAndReadsThemBack) {
  const uint16_t h = reserved_mill();
  // The CNC starts without any part, so the 0x10 found after the write can only come from the
  // write itself.
  channel_->parts = 0;
  kv_srcs_id_info info{};
  info.param_a = 12;
  info.param_b = 3;
  info.selection = 0x10;
  info.part3[0] = 0x1234;
  std::memcpy(info.part3_text, "NEW-SERIAL-9", 12);
  info.part2 = 0xdeadbeef;  // not selected: not sent
  ASSERT_EQ(cnc_srcswridinfo(h, &info), 0);
  EXPECT_EQ(info.head[0], 0x0001);  // read back
  EXPECT_EQ(block_word(rc::param_a), 12);
  EXPECT_EQ(block_word(rc::param_b), 3);
  EXPECT_EQ(channel_->parts, 0x10);
  kv_srcs_id_info back{};
  // Asks for parts 2 and 3 (0x08 | 0x10), but the CNC holds only part 3. The selection therefore
  // comes back as 0x10 and part2 keeps its initial 0, not the 0xdeadbeef that was left unselected.
  ASSERT_EQ(cnc_srcsrdidinfo(h, 0, 0, 0x18, &back), 0);
  EXPECT_EQ(back.selection, 0x10);
  EXPECT_EQ(back.part3[0], 0x1234);
  EXPECT_EQ(std::string(back.part3_text, 12), "NEW-SERIAL-9");
  EXPECT_EQ(back.part2, 0u);
}

TEST_F(ReservedChannelTest, PassesTheCncsStatusWord) {
  const uint16_t h = reserved_mill();
  // The CNC ends the next command with status 5, which the call hands through as its own return
  // value.
  channel_->results = {uint16_t{5}};
  kv_srcs_id_info info{};
  EXPECT_EQ(cnc_srcsrdidinfo(h, 0, 0, 0x04, &info), 5);
  EXPECT_EQ(std::string(info.part1_text, 7), "SPINDLE");  // filled whatever the status
}

// A CNC that stays busy: the wait ends at the response bound with the record untouched.
TEST_F(ReservedChannelTest, StatusWaitEndsAtTheBound) {
  const uint16_t h = reserved_mill();
  // An empty result stands for a command the CNC never completes, so only the time bound can end
  // the wait.
  channel_->results = {std::nullopt};
  core::engine_config().response_timeout_ms = 2000;
  kv_srcs_id_info info;
  std::memset(&info, 0x5a, sizeof info);
  // Taken after the open and the reservation, so that sleeping done by those calls is not counted
  // towards the bound.
  const uint64_t slept = clock_.slept_ms();
  EXPECT_EQ(cnc_srcsrdidinfo(h, 0, 0, 0x04, &info), 13);
  // Only a lower limit is checked, since the last sleep may carry the wait past 2000 ms.
  EXPECT_GE(clock_.slept_ms() - slept, 2000u);
  EXPECT_EQ(info.param_a, 0x5a5a5a5au);
  EXPECT_EQ(info.selection, 0x5a5a);
  // Sets up a second unfinished command, to show that stopping an operation is bounded in the same
  // way and answers 13 too.
  channel_->results = {std::nullopt};
  EXPECT_EQ(cnc_srcsstopexec(h), 13);
}

TEST_F(ReservedChannelTest, WaitsWhileTheStatusWordSaysBusy) {
  const uint16_t h = reserved_mill();
  // The status word reads busy (0xffff) three times, whatever the CNC has stored, so the call has
  // to keep polling before it can answer 0.
  board_->script_reads(0, sim::CncImage::table_space, block_address() + rc::status, 2,
                       {0xffff, 0xffff, 0xffff});
  kv_srcs_id_info info{};
  EXPECT_EQ(cnc_srcsrdidinfo(h, 0, 0, 0x04, &info), 0);
  EXPECT_EQ(info.selection, 0x04);
}

TEST_F(ReservedChannelTest, StopAnswersZeroAndLeavesTheStatusWord) {
  const uint16_t h = reserved_mill();
  ASSERT_EQ(cnc_srcsstartrd(h, 0, 0), 0);
  kv_srcs_exec_status status{};
  EXPECT_EQ(cnc_srcsrdexstat(h, &status), 0);
  EXPECT_EQ(status.selection, rc::operation);
  EXPECT_EQ(status.exec_status, 1);
  // The stop itself answers 0 although the CNC finishes with 3. That status stays in the block and
  // is reported by the next cnc_srcsrdexstat.
  channel_->results = {uint16_t{3}};
  EXPECT_EQ(cnc_srcsstopexec(h), 0);
  EXPECT_EQ(cnc_srcsrdexstat(h, &status), 3);
  EXPECT_EQ(status.exec_status, 0);
}

TEST_F(ReservedChannelTest, ExecStatusWhileBusyAnswersMinusOneAndFills) {
  const uint16_t h = reserved_mill();
  set_block_word(rc::status, rc::busy);
  set_block_word(rc::exec_status, 9);
  // Byte offset 6 is the fourth 16-bit word of the head, which the record returns as head3.
  set_block_word(rc::head + 6, 0x4444);
  kv_srcs_exec_status status{};
  // Busy is reported as -1, but the record is filled all the same, so a caller can follow progress
  // while the operation runs.
  EXPECT_EQ(cnc_srcsrdexstat(h, &status), -1);
  EXPECT_EQ(status.exec_status, 9);
  EXPECT_EQ(status.head3, 0x4444);
}

// A read that runs past the area is shortened, while a write of the same range is refused whole
// with 2. At offset 0xfff0 only 16 bytes remain before 0x10000, so a read of 100 answers 0 with
// length 16.
struct DataCase {
  int32_t offset;
  int32_t length;
  int16_t read, write;  // results
  int32_t read_length;  // the length written back by the read
};

class ReservedChannelData : public ReservedChannelTest,
                            public ::testing::WithParamInterface<DataCase> {};

TEST_P(ReservedChannelData, StaysInsideTheDataArea) {
  const DataCase c = GetParam();
  const uint16_t h = reserved_mill();
  // At least one byte plus four spare ones, so that zero and negative lengths still give a valid
  // buffer and the byte after the data can be checked.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(c.length, 1)) + 4, 0xee);
  int32_t length = c.length;
  EXPECT_EQ(cnc_srcsrdopdata(h, c.offset, &length, buffer.data()), c.read);
  EXPECT_EQ(length, c.read_length);
  if (c.read == 0) {
    EXPECT_EQ(buffer[static_cast<size_t>(c.read_length)], 0xee);  // no more
  }
  // Passes the original length, not the one the read may have shortened; otherwise the write would
  // fit and its refusal would go untested.
  EXPECT_EQ(cnc_srcswropdata(h, c.offset, c.length, buffer.data()), c.write);
}

// The rows cover both edges: the whole area of 0x10000 bytes and its last byte succeed, offsets
// 0x10000 and -1 answer 3, and lengths below 1 answer 2. A refused read leaves the caller's length
// as it was.
INSTANTIATE_TEST_SUITE_P(Ranges, ReservedChannelData,
                         ::testing::Values(DataCase{0xfff0, 100, 0, 2, 16},
                                           DataCase{0, 0x10000, 0, 0, 0x10000},
                                           DataCase{0xffff, 1, 0, 0, 1},
                                           DataCase{0x10000, 1, 3, 3, 1}, DataCase{-1, 1, 3, 3, 1},
                                           DataCase{0, 0, 2, 2, 0}, DataCase{0, -5, 2, 2, -5}));

TEST_F(ReservedChannelTest, DataRoundTripAndBusyArea) {
  const uint16_t h = reserved_mill();
  const uint8_t bytes[] = {1, 2, 3, 0, 250};
  ASSERT_EQ(cnc_srcswropdata(h, 0x100, 5, bytes), 0);
  // Looks at the CNC's memory directly: the fifth byte, 250, must sit at 0x100 + 4. A round trip
  // alone would not notice an offset wrong in both directions.
  EXPECT_EQ(board_->node(0).peek8(sim::CncImage::table_space, data_address() + 0x104), 250);
  uint8_t back[5] = {};
  int32_t length = 5;
  ASSERT_EQ(cnc_srcsrdopdata(h, 0x100, &length, back), 0);
  EXPECT_EQ(0, std::memcmp(back, bytes, 5));
  // While the status word says busy, the data area is closed to reads and writes alike, and both
  // answer -1.
  set_block_word(rc::status, rc::busy);
  EXPECT_EQ(cnc_srcsrdopdata(h, 0x100, &length, back), -1);
  EXPECT_EQ(cnc_srcswropdata(h, 0x100, 5, bytes), -1);
}

TEST_F(ReservedChannelTest, WriteOperationHandsTheDataToTheCnc) {
  const uint16_t h = reserved_mill();
  ASSERT_EQ(cnc_srcsstartwrt(h, 4, 1), 0);
  EXPECT_EQ(block_word(rc::selection), rc::operation);
  const uint8_t bytes[] = {9, 8, 7};
  ASSERT_EQ(cnc_srcswropdata(h, 0, 3, bytes), 0);
  ASSERT_EQ(cnc_srcsstopexec(h), 0);
  // The simulated CNC's copy is examined only after the stop has completed; index 2 is the last of
  // the three bytes written.
  EXPECT_EQ(channel_->operation_data.at(2), 7);
}

TEST_F(ReservedChannelTest, LayoutFromParameters) {
  const uint16_t h = open_preset(sim::Preset::lathe);
  kv_srcs_layout layout;
  // The filler shows which fields the call leaves alone: the entries past the third axis and the
  // reserved bytes must still read 0x77.
  std::memset(&layout, 0x77, sizeof layout);
  ASSERT_EQ(cnc_srcsrdlayout(h, &layout), 0);
  EXPECT_EQ(layout.param5921, 16);
  EXPECT_EQ(layout.param5922, 4096);
  EXPECT_EQ(layout.axis_words[0], 1000);
  EXPECT_EQ(layout.axis_words[1], 1250);
  EXPECT_EQ(layout.axis_words[2], 1500);
  EXPECT_EQ(layout.axis_words[3], 0x7777);  // three axes
  EXPECT_EQ(layout.axis_bytes[0], 'X');
  EXPECT_EQ(layout.axis_bytes[1], 'Z');
  EXPECT_EQ(layout.axis_bytes[2], 'C');
  EXPECT_EQ(layout.axis_bytes[3], 0x77);
  EXPECT_EQ(layout.reserved[0], 0x77);
}

TEST_F(ReservedChannelTest, LayoutWithoutAParameterAnswersMinusSeven) {
  sim::Machine m = sim::make_machine(sim::Preset::lathe);
  auto& params = m.path(1).params;
  // Removes one parameter from an otherwise complete lathe, so the -7 can be put down to number
  // 5922 alone.
  std::erase_if(params, [](const sim::ParamSpec& p) { return p.number == 5922; });
  const uint16_t h = open_machine(m);
  kv_srcs_layout layout{};
  EXPECT_EQ(cnc_srcsrdlayout(h, &layout), -7);
  EXPECT_EQ(layout.param5921, 16);  // what was read stays
  // The axis names are filled in as well, so the missing parameter does not cost the caller the
  // rest of the layout.
  EXPECT_EQ(layout.axis_bytes[1], 'Z');
}

struct DriveCase {
  const char* name;
  std::vector<sim::DriveBlock> blocks;
  int16_t expect;
  uint8_t value;
};

class ReservedChannelDrive : public ReservedChannelTest,
                             public ::testing::WithParamInterface<DriveCase> {};

TEST_P(ReservedChannelDrive, FindsNumber573) {
  const DriveCase& c = GetParam();
  sim::Machine m = sim::make_machine(sim::Preset::mill);
  // The lambda may hold c by reference because open_machine builds the machine within this test,
  // while the parameter is still alive.
  m.path(1).builders.push_back([&c](sim::CncImage& cnc, uint16_t, const sim::PathData&) {
    const uint32_t base = cnc.alloc(0x100);
    // Each byte of this area holds its own offset, so the value returned tells which item the walk
    // ended on: drive_data(0x13) reads back as 0x13.
    for (uint32_t i = 0; i < 0x100; ++i)
      cnc.poke8(sim::CncImage::table_space, base + i, static_cast<uint8_t>(i));
    sim::add_drive_table(cnc.path(1), c.blocks, base);
  });
  const uint16_t h = open_machine(m);
  // Both halves of the start value are nonzero. Success must therefore clear the upper byte, and
  // failure must leave the whole word alone.
  uint16_t value = 0xabcd;
  EXPECT_EQ(cnc_srcsrddrvcp(h, &value), c.expect);
  EXPECT_EQ(value, c.expect == 0 ? c.value : 0xabcd);
}

using sim::drive_data;
using sim::drive_data6;
using sim::drive_gap;

// Items are numbered on from their block's first number: in the block at 570 the fourth item is
// 573. A gap uses up numbers without data, so 560 plus a gap of 13 puts the next item at 573,
// while a gap of 5 after item 570 covers 571 to 575 and hides it.
INSTANTIATE_TEST_SUITE_P(
    Walks, ReservedChannelDrive,
    ::testing::Values(
        DriveCase{
            "InAnItem",
            {{570, {drive_data(0x10), drive_data6(0x11), drive_data(0x12), drive_data(0x13)}}},
            0,
            0x13},
        DriveCase{
            "FirstOfALaterBlock", {{500, {drive_data(1)}}, {573, {drive_data(0x42)}}}, 0, 0x42},
        DriveCase{"AfterAGap", {{560, {drive_gap(13), drive_data(0x20)}}}, 0, 0x20},
        DriveCase{"InAGap", {{570, {drive_data(1), drive_gap(5), drive_data(2)}}}, -7, 0},
        DriveCase{"PastTheChain", {{500, {drive_data(1)}}, {510, {drive_data(2)}}}, -7, 0},
        DriveCase{"BeforeTheFirstBlock", {{600, {drive_data(1)}}}, -7, 0},
        DriveCase{"NoBlocks", {}, -7, 0}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// A block whose length runs past the table: the walk ends at the table's end.
TEST_F(ReservedChannelTest, DriveWalkStaysInsideTheTable) {
  sim::Machine m = sim::make_machine(sim::Preset::mill);
  m.path(1).builders.push_back([](sim::CncImage& cnc, uint16_t, const sim::PathData&) {
    std::vector<uint8_t> bytes = sim::drive_table_bytes({{570, {drive_data(1), drive_data(2)}}});
    // Cuts the table to 18 bytes, so that item 570 is present but the block's length word,
    // overwritten next, promises many more.
    bytes.resize(8 + 6 + 4);  // the first item only
    bytes[8] = 0xf0;          // an item area far longer than the table
    bytes[9] = 0xff;
    cnc.path(1).table(rc::drive_table, bytes);
  });
  const uint16_t h = open_machine(m);
  uint16_t value = 0;
  // Number 573 would lie beyond the cut. The walk has to answer not found (-7) and not take
  // whatever memory follows for an item.
  EXPECT_EQ(cnc_srcsrddrvcp(h, &value), -7);
}

TEST_F(ReservedChannelTest, PresetDriveValue) {
  const uint16_t h = open_preset(sim::Preset::lathe);
  uint16_t value = 0;
  ASSERT_EQ(cnc_srcsrddrvcp(h, &value), 0);
  EXPECT_EQ(value, 3);  // system-area byte 1944
}

TEST_F(ReservedChannelTest, WithoutTheCommandBlock) {
  uint16_t value = 0;
  sim::Machine m = sim::make_machine(sim::Preset::mill);
  // Marks the command block's table as absent on path 1 before the open.
  m.path(1).builders.push_back([](sim::CncImage& cnc, uint16_t, const sim::PathData&) {
    cnc.path(1).absent(rc::command_table);
  });
  const uint16_t h = open_machine(m);
  EXPECT_EQ(cnc_srcsrsvchnl(h), 6);
  // The drive value read answers 6 as well, although it needs no reservation.
  EXPECT_EQ(cnc_srcsrddrvcp(h, &value), 6);
  // The missing block is noticed before the reservation request would go out, so the CNC sees
  // none.
  EXPECT_EQ(server_->log_of(rc::reserve).size(), 0u);
}

}  // namespace
}  // namespace kelvo::diagnosis
