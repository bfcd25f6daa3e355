// The operator panel against the simulated CNC: masked reads of tables 128 to 130, the
// requests 617 and 618, and the names written as parameters and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/operator_panel_data.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis {
namespace {

namespace op = sim::operator_panel;

// Shared setup for the panel tests. Each test calls open_panel once, drives the library through
// the handle it returns, then checks the result in the server's request log or in the simulated
// CNC's own tables.
class OperatorPanelTest : public core::test::OpenTest {
 protected:
  // The server was constructed on *board_, so it is destroyed before the base class takes its own
  // state down.
  void TearDown() override {
    server_.reset();
    OpenTest::TearDown();
  }
  // The panel is added before change runs, so a test can override what the panel set up, as
  // WithoutTheOption does with parameter 9968. The handle is opened last, once the image is
  // installed and the server has its handlers.
  uint16_t open_panel(const sim::OperatorPanelDecl& panel,
                      const std::function<void(sim::Machine&)>& change = {}) {
    sim::Machine m = sim::make_machine(sim::Preset::mill);
    sim::add_operator_panel(m.path(1), panel);
    if (change) change(m);
    cnc_ = m.build();
    install(cnc_);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    sim::install_handlers(m, *server_, board_->node(0));
    return open_handle();
  }
  // Reads the simulated node's memory directly rather than through the library, so a write is
  // checked against what the CNC stored.
  uint8_t table_byte(uint16_t table, uint32_t i) {
    return board_->node(0).peek8(sim::CncImage::table_space, cnc_.path(1).table_address(table) + i);
  }
  // Kept after opening because table_byte and the directory test still take addresses from it.
  sim::CncImage cnc_;
  std::unique_ptr<sim::CncServer> server_;
};

// Mask 0x0005 selects bits 0 and 2. Starting from 0x00ff, bit 0 is cleared because switch 0 is off
// and bit 2 stays set because switch 2 is on, giving 0x00fe; the unselected bits keep the caller's
// value.
TEST_F(OperatorPanelTest, SwitchReadKeepsTheBitsOutsideTheMask) {
  sim::OperatorPanelDecl panel;
  panel.switches = {0, 0, 1, 0, 0, 0, 0, 0};
  const uint16_t h = open_panel(panel);
  kv_opnl_general g{0x1111, 0, 0x00ff};
  ASSERT_EQ(cnc_rdopnlgnrl(h, 0x0005, &g), 0);
  EXPECT_EQ(g.switches, 0x00fe);
  EXPECT_EQ(g.mask, 0x0005);
  EXPECT_EQ(g.spare, 0x1111);
}

struct SignalCase {
  int16_t mask;
  // An index into signals, or -1 when no word may change.
  int word;  // the word expected to change
  uint16_t value;
};

class OperatorPanelSignals : public OperatorPanelTest,
                             public ::testing::WithParamInterface<SignalCase> {};

TEST_P(OperatorPanelSignals, ReadsTheSelectedSignalByte) {
  const SignalCase c = GetParam();
  sim::OperatorPanelDecl panel;
  // Byte i holds 0x10 + i, so the value delivered shows which table byte was read.
  for (uint8_t i = 0; i < 12; ++i) panel.signals[i] = static_cast<uint8_t>(0x10 + i);
  const uint16_t h = open_panel(panel);
  kv_opnl_signals s;
  std::memset(&s, 0xcc, sizeof s);
  ASSERT_EQ(cnc_rdopnlsgnl(h, c.mask, &s), 0);
  EXPECT_EQ(s.mask, c.mask);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(s.signals[k], k == c.word ? c.value : 0xcccc) << k;
}

// The table has 12 bytes for 13 words because word 6 has none. Words 0 to 5 use the byte of the
// same index and words 7 to 12 the byte one below, so word 7 reads byte 6 (0x16) and word 12 byte
// 11 (0x1b).
INSTANTIATE_TEST_SUITE_P(Map, OperatorPanelSignals,
                         ::testing::Values(SignalCase{0x0040, -1, 0},  // signal 6: no byte
                                           SignalCase{0x0080, 7, 0x16}, SignalCase{0x0001, 0, 0x10},
                                           SignalCase{0x0020, 5, 0x15},
                                           SignalCase{0x1000, 12, 0x1b}));

TEST_F(OperatorPanelTest, NameReadFillsOnlyTheSelectedName) {
  sim::OperatorPanelDecl panel;
  panel.names = {"A", "COOLANT2", "C", "D", "E", "F", "G", "H"};
  const uint16_t h = open_panel(panel);
  kv_opnl_names n;
  std::memset(&n, 0xcc, sizeof n);
  ASSERT_EQ(cnc_rdopnlgsname(h, 0x0002, &n), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&n);
  for (size_t i = 4; i < sizeof n; ++i) {
    // Names start at byte 4 and take 9 bytes each, so name 1 covers bytes 13 to 21, its terminator
    // included.
    if (i >= 13 && i <= 21) continue;
    EXPECT_EQ(bytes[i], 0xcc) << i;
  }
  EXPECT_STREQ(n.names[1], "COOLANT2");
}

// Tables 128 to 130 looked up past a short directory answer -7; an absent one 6.
TEST_F(OperatorPanelTest, TablesBeyondTheDirectoryOrAbsent) {
  const uint16_t h = open_panel({}, [](sim::Machine& m) {
    m.path(1).builders.push_back([](sim::CncImage& cnc, uint16_t, const sim::PathData&) {
      cnc.path(1).absent(op::signal_table);
    });
  });
  // 130 entries: table 129 is the last.
  board_->node(0).set_window16(cnc_.path(1).window_offset() + 0x1c, 130);
  // The names are in table 130, one past the shortened directory, so both the read and the write
  // answer -7. The signal table is still within the directory but marked absent, hence 6, and the
  // switch table is unaffected.
  kv_opnl_names n{};
  EXPECT_EQ(cnc_rdopnlgsname(h, 1, &n), -7);
  n.mask = 1;
  EXPECT_EQ(cnc_wropnlgsname(h, &n), -7);
  kv_opnl_signals s{};
  EXPECT_EQ(cnc_rdopnlsgnl(h, 1, &s), 6);
  kv_opnl_general g{};
  EXPECT_EQ(cnc_rdopnlgnrl(h, 1, &g), 0);
}

TEST_F(OperatorPanelTest, SwitchWriteSendsMaskAndBits) {
  const uint16_t h = open_panel({});
  const kv_opnl_general g{0, 0x0003, 0x0001};
  ASSERT_EQ(cnc_wropnlgnrl(h, &g), 0);
  const sim::ReceivedRequest r = server_->log_of(op::write_switches).at(0);
  EXPECT_EQ(r.slot_length, 14);
  EXPECT_EQ(r.length, 2);
  // The mask travels in the second argument word and the switch bits in the data.
  EXPECT_EQ(r.arguments[0], 0);
  EXPECT_EQ(r.arguments[1], 3);
  EXPECT_EQ(r.data_word(0), 1);
  EXPECT_EQ(table_byte(op::switch_table, 0), 1);
  EXPECT_EQ(table_byte(op::switch_table, 1), 0);
}

TEST_F(OperatorPanelTest, SignalWriteSendsThirtyTwoBytesWithZerosBehind) {
  const uint16_t h = open_panel({});
  kv_opnl_signals s;
  std::memset(&s, 0xab, sizeof s);
  s.mask = 0x0081;
  s.signals[0] = 7;
  s.signals[7] = 9;
  ASSERT_EQ(cnc_wropnlsgnl(h, &s), 0);
  const sim::ReceivedRequest r = server_->log_of(op::write_signals).at(0);
  EXPECT_EQ(r.length, 32);
  EXPECT_EQ(r.slot_length, 44);
  EXPECT_EQ(r.arguments[1], 0x0081);
  // data_word takes a byte offset, hence 2 * 6. Unselected words are sent too; it is the mask that
  // keeps them out of the table, as byte 1 staying 0 shows.
  EXPECT_EQ(r.data_word(2 * 6), 0xabab);  // word 6 as the caller gave it
  // The 13 signal words fill 26 bytes; the rest of the 32 must be zero, not the 0xab of the
  // caller's record.
  for (size_t i = 26; i < 32; ++i) EXPECT_EQ(r.data.at(i), 0) << i;
  EXPECT_EQ(table_byte(op::signal_table, 0), 7);
  // Word 7 lands in byte 6, the same shift as in the read.
  EXPECT_EQ(table_byte(op::signal_table, 6), 9);
  EXPECT_EQ(table_byte(op::signal_table, 1), 0);
}

TEST_F(OperatorPanelTest, StatusOfTheCncPassesThrough) {
  const uint16_t h = open_panel({});
  server_->answer(op::write_switches, sim::Answer::fail(5, {3, 0, 0, 0}));
  server_->answer(op::write_signals, sim::Answer::fail(5, {4, 0, 0, 0}));
  const kv_opnl_general g{0, 1, 1};
  EXPECT_EQ(cnc_wropnlgnrl(h, &g), 5);
  // The mask is 0 here, yet the request still goes out and brings back the scripted answer.
  kv_opnl_signals s{};
  EXPECT_EQ(cnc_wropnlsgnl(h, &s), 5);
  kv_detail_error detail{};
  ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 4);  // the signal write keeps its detail
}

TEST_F(OperatorPanelTest, NameWriteSendsOneRequestPerName) {
  const uint16_t h = open_panel({});
  kv_opnl_names n{};
  n.mask = 0x0081;
  std::memcpy(n.names[0], "FIRST NM", 9);
  std::memcpy(n.names[7], "LAST ONE", 8);
  n.names[7][8] = 'x';  // the ninth byte is not used
  ASSERT_EQ(cnc_wropnlgsname(h, &n), 0);
  const auto writes = server_->log_of(66);
  ASSERT_EQ(writes.size(), 2u);
  // Each name takes eight consecutive parameters, one per character, so name 7 starts at 7220 + 7
  // * 8 = 7276. One request carries eight 6-byte records, 48 bytes in all.
  const uint16_t first[] = {7220, 7276};
  for (size_t w = 0; w < 2; ++w) {
    EXPECT_EQ(writes[w].length, 48);
    for (size_t j = 0; j < 8; ++j) {
      EXPECT_EQ(writes[w].data_word(6 * j), first[w] + j);
      EXPECT_EQ(writes[w].data.at(6 * j + 3), 1);  // byte type
    }
  }
  kv_opnl_names back{};
  ASSERT_EQ(cnc_rdopnlgsname(h, 0x00ff, &back), 0);
  EXPECT_STREQ(back.names[0], "FIRST NM");
  EXPECT_STREQ(back.names[7], "LAST ONE");
  // An empty mask succeeds without a request, so the count stays at 2.
  kv_opnl_names none{};
  EXPECT_EQ(cnc_wropnlgsname(h, &none), 0);
  EXPECT_EQ(server_->log_of(66).size(), 2u);
}

TEST_F(OperatorPanelTest, NameWriteStopsAtTheFirstRefusal) {
  const uint16_t h = open_panel({});
  server_->script(66, {sim::Answer::ok(), sim::Answer::fail(5)});
  kv_opnl_names n{};
  // Three names are selected and the second is refused, so a third request would mean the write
  // had carried on.
  n.mask = 0x0007;
  std::memset(n.names, 'Q', sizeof n.names);
  EXPECT_EQ(cnc_wropnlgsname(h, &n), 5);
  EXPECT_EQ(server_->log_of(66).size(), 2u);
}

TEST_F(OperatorPanelTest, WithoutTheOption) {
  const uint16_t h = open_panel({}, [](sim::Machine& m) {
    m.path(1).set_param({.number = 9968, .type = sim::type_byte, .values = {0}});
  });
  kv_opnl_general g{};
  EXPECT_EQ(cnc_rdopnlgnrl(h, 1, &g), 6);
  EXPECT_EQ(cnc_wropnlgnrl(h, &g), 6);
  EXPECT_TRUE(server_->log_of(op::write_switches).empty());
}

}  // namespace
}  // namespace kelvo::diagnosis
