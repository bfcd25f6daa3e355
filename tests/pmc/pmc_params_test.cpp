// The PMC parameter text: the text a PMC gives, written back to the same memory; the line
// forms and their padding; the reader's room checks; the writer's line checks and the values it
// refuses; long numbers with the title and the E lines; the group count line; a unit cut by the
// last D number; the CNC's switches at the start and on every call; and the node's transfer
// flag, one for every handle and process, freed by the end call, a failed start and a freed
// handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/param_builder.h"
#include "sim/pmc_params_data.h"
#include "tests/pmc/pmc_fixture.h"

namespace kelvo::pmc::test {
namespace {

using sim::ParamSpec;

// One entry of the control group table. In the tests data type 0 stands for bytes, 1 for words and
// 2 for four-byte values; size counts bytes, and first is the D number where the group starts.
struct group {
  uint8_t flags, data_type;
  uint16_t size, first;
};

class PmcParams : public PmcTest {
 protected:
  // Parameters 9968 (the optional calls) and 8900 (writing), table 29's switches open.
  void switches(bool write_enabled = true, uint8_t read_state = 3, uint8_t write_state = 1) {
    sim::ParamBuilder(cnc)
        .add({.number = 9968, .type = 1, .values = {0x01}})
        .add(sim::pmc_param_write_switch(write_enabled))
        .build();
    // The defaults 3 and 1 let both directions start. A read state of 0 makes reading answer 12,
    // and a write state of 0 makes writing answer 13.
    sim::lay_pmc_param_switches(cnc, 1, read_state, write_state);
  }
  // Groups are numbered from 1, the vector from 0. The count is passed apart from the entries so
  // that a test can store a count word that doesn't match them, such as 0x8000 with no group at
  // all.
  void groups(const std::vector<group>& gs, uint16_t count) {
    for (size_t i = 0; i < gs.size(); ++i)
      pmc().control_group(static_cast<uint16_t>(i + 1), gs[i].flags, gs[i].data_type, gs[i].size,
                          gs[i].first);
    pmc().control_groups(count);
  }
  // The small PMC: T0-T3, C0-C1, K0, D0-D3 and one group of bytes over D0-D3, with values.
  void lay_small(bool write_enabled = true, uint8_t read_state = 3, uint8_t write_state = 1) {
    switches(write_enabled, read_state, write_state);
    pmc().area('T', 0, 4).area('C', 0, 2).area('K', 0, 1).area('D', 0, 4);
    groups({{0x00, 0, 4, 0}}, 1);
    // Words are stored low byte first: 0xe8, 0x03 at T2 is 0x03e8, the 1000 of the line N60002.
    // The byte 0xfe at D1 is signed and reads as -2, and K0 = 0x81 appears as the binary digits
    // 10000001.
    pmc().set_bytes('T', 0, {5, 0, 0xe8, 0x03}).set_bytes('C', 0, {7, 0});
    pmc().set_bytes('K', 0, {0x81}).set_bytes('D', 0, {1, 0xfe, 3, 4});
  }

  // The whole text, read in pieces of at most `room` bytes; empty when a call fails.
  std::string read_text(int32_t room = 4096) {
    // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that
    // returns void.
    EXPECT_EQ(pmc_rdprmstart(h), 0);
    std::string text;
    std::vector<char> buffer(static_cast<size_t>(room));
    // The call limit keeps a reader that never reports the end from hanging the test.
    for (int calls = 0; calls < 10000; ++calls) {
      // The length goes in as the room and comes back as the bytes placed, so it has to be set
      // again before each call.
      int32_t length = room;
      const int16_t rc = pmc_rdpmcparam(h, &length, buffer.data());
      // -2 is the regular end of the text, not a failure, and comes with a length of 0.
      if (rc == -2) {
        EXPECT_EQ(length, 0);
        break;
      }
      if (rc != 0) {
        ADD_FAILURE() << "pmc_rdpmcparam answered " << rc;
        text.clear();
        break;
      }
      text.append(buffer.data(), static_cast<size_t>(length));
    }
    // Reached after a failed read as well, so the node's transfer flag isn't left set for the rest
    // of the test.
    EXPECT_EQ(pmc_rdprmend(h), 0);
    return text;
  }
  // One write call with the whole text: its answer and the bytes consumed.
  int16_t write_text(const std::string& text, int32_t& consumed) {
    // Goes in as the length of the text and comes back as the number of bytes accepted.
    consumed = static_cast<int32_t>(text.size());
    return pmc_wrpmcparam(h, &consumed, text.data());
  }

  std::vector<uint8_t> area_bytes(char letter, uint16_t first, size_t n) {
    return pmc().bytes_in(mem(), letter, first, n);
  }
  std::vector<uint8_t> group_table(size_t groups_n) {
    // The table is a two-byte group count followed by eight bytes for each group.
    std::vector<uint8_t> b(2 + 8 * groups_n);
    mem().peek_bytes(CncImage::table_space, pmc().control_group_table(), b.data(), b.size());
    return b;
  }
};

// A line number is the base of its area plus the byte address: 60000 for T, 61000 for C, 62000 for
// K, 64000 for D. 63000 holds the group count, and 63002 to 63006 hold flags, type, size and first
// D number of group 1. A blank before the LF pads lines of odd length.
const std::string small_text =
    "%\n"
    "N60000 P5\n"
    "N60002 P1000 \n"
    "N61000 P7\n"
    "N62000 P10000001 \n"
    "N63000 P1\n"
    "N63002 P00000000 \n"
    "N63003 P0\n"
    "N63004 P4\n"
    "N63006 P0\n"
    "N64000 P1\n"
    "N64001 P-2 \n"
    "N64002 P3\n"
    "N64003 P4\n"
    "%";

class PieceRoom : public PmcParams, public ::testing::WithParamInterface<int32_t> {};

// Reading with 4096 bytes of room takes many lines per call, with 18 hardly more than one. Both
// must give the same text, so the cuts between calls may not lose or repeat a line.
TEST_P(PieceRoom, TheSmallPmcsTextIsTheSameInAnyPiecesAndWritesBackTheSameMemory) {
  lay_small();
  open();
  ASSERT_EQ(read_text(GetParam()), small_text);

  const std::vector<uint8_t> t = area_bytes('T', 0, 4), c = area_bytes('C', 0, 2);
  const std::vector<uint8_t> k = area_bytes('K', 0, 1), d = area_bytes('D', 0, 4);
  const std::vector<uint8_t> table = group_table(1);
  // Areas and group table are cleared between reading and writing, so the final comparisons can
  // succeed only if the written text restored the values.
  pmc().set_bytes_in(mem(), 'T', 0, bytes(4));
  pmc().set_bytes_in(mem(), 'C', 0, bytes(2));
  pmc().set_bytes_in(mem(), 'K', 0, bytes(1));
  pmc().set_bytes_in(mem(), 'D', 0, bytes(4));
  // Ten bytes are the whole table here: the count word and one group of eight bytes.
  mem().poke_bytes(CncImage::table_space, pmc().control_group_table(),
                   std::vector<uint8_t>(10).data(), 10);

  ASSERT_EQ(pmc_wrprmstart(h), 0);
  int32_t consumed = 0;
  EXPECT_EQ(write_text(small_text, consumed), 0);
  EXPECT_EQ(consumed, static_cast<int32_t>(small_text.size()));
  EXPECT_EQ(pmc_wrprmend(h), 0);
  EXPECT_EQ(area_bytes('T', 0, 4), t);
  EXPECT_EQ(area_bytes('C', 0, 2), c);
  EXPECT_EQ(area_bytes('K', 0, 1), k);
  EXPECT_EQ(area_bytes('D', 0, 4), d);
  EXPECT_EQ(group_table(1), table);
}

// 18 bytes: the longest line exactly.
INSTANTIATE_TEST_SUITE_P(Rooms, PieceRoom, ::testing::Values(4096, 18));

struct PaddingCase {
  uint16_t value;
  std::string line;
};

class Padding : public PmcParams, public ::testing::WithParamInterface<PaddingCase> {};

// The number and value are followed by a blank only if the LF would otherwise make the length odd.
// \"N60000 P10\" has 10 characters and would be 11 with its LF, so a blank makes it 12; P5 gives
// 10 and P100 gives 12 without one.
TEST_P(Padding, EveryLineWithItsLfHasAnEvenLength) {
  switches();
  pmc().area('T', 0, 2).area('D', 0, 4);
  groups({}, 0);
  pmc().set_bytes('T', 0, {static_cast<uint8_t>(GetParam().value), 0});
  open();
  ASSERT_EQ(pmc_rdprmstart(h), 0);
  std::vector<char> buffer(64, 'x');
  // Room for the opening \"%\" and its LF only, so that the next call starts exactly at the line
  // under test.
  int32_t length = 2;
  ASSERT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 0);
  // The line alone fits a buffer of its own length (the next line does not).
  length = static_cast<int32_t>(GetParam().line.size());
  ASSERT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 0);
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(length)), GetParam().line);
  EXPECT_EQ(pmc_rdprmend(h), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, Padding,
                         ::testing::Values(PaddingCase{5, "N60000 P5\n"},
                                           PaddingCase{10, "N60000 P10 \n"},
                                           PaddingCase{100, "N60000 P100\n"}));

TEST_F(PmcParams, TheReaderPlacesOnlyWholePiecesAndAnswersMinusTwoAfterTheClosingPercent) {
  lay_small();
  open();
  ASSERT_EQ(pmc_rdprmstart(h), 0);
  std::vector<char> buffer(64, 'x');
  // One byte can't hold the two-byte opening piece. The answer is 2 with nothing placed, and the
  // transfer goes on: the same piece comes once there is room, and the end call still answers 0.
  int32_t length = 1;
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 2);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(buffer[0], 'x');
  length = 0;
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 2);
  length = 2;
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 0);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(std::string(buffer.data(), 2), "%\n");
  // "N60000 P5\n" is 10 bytes; 11 bytes of room give that line and no part of the next.
  length = 11;
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer.data()), 0);
  EXPECT_EQ(length, 10);
  length = 4096;
  std::vector<char> rest(4096);
  EXPECT_EQ(pmc_rdpmcparam(h, &length, rest.data()), 0);
  // The first 12 bytes, 2 for the opening and 10 for the first line, were delivered by the calls
  // above.
  EXPECT_EQ(std::string(rest.data(), static_cast<size_t>(length)), small_text.substr(12));
  length = 4096;
  EXPECT_EQ(pmc_rdpmcparam(h, &length, rest.data()), -2);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(pmc_rdprmend(h), 0);
  EXPECT_EQ(pmc_rdprmend(h), 1);  // ended already
}

struct WriteCase {
  const char* name;
  std::string text;
  int16_t rc;
  int32_t consumed;  // -1: the whole text
  uint16_t t0;       // T0 afterwards (0x1234: unchanged)
};

class WriteLines : public PmcParams, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteLines, AnswerTheFirstFailureAndCountTheLinesBeforeIt) {
  const WriteCase& w = GetParam();
  lay_small();
  // T0 starts as 0x1234, a value that no case writes, so an untouched word can be told from a
  // written one.
  pmc().set_bytes('T', 0, {0x34, 0x12});
  open();
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  int32_t consumed = 0;
  EXPECT_EQ(write_text(w.text, consumed), w.rc);
  EXPECT_EQ(consumed, w.consumed < 0 ? static_cast<int32_t>(w.text.size()) : w.consumed);
  const std::vector<uint8_t> t0 = area_bytes('T', 0, 2);
  // Puts the word together from its two bytes, low byte first.
  EXPECT_EQ(t0[0] | t0[1] << 8, w.t0);
  EXPECT_EQ(pmc_wrprmend(h), w.rc == 5 ? 5 : 0);  // a 5 is stored for the end call
}

// The count stops at the start of the failing line: in SecondLineFails that is 2 + 10 = 12, and
// the 9 of the good line stays in T0. LastByteNotLf counts its unfinished line too, 2 + 9 = 11,
// though nothing is stored. After the closing percent the rest is ignored, so 2 + 10 + 1 = 13
// bytes are consumed with rc 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, WriteLines,
    ::testing::Values(WriteCase{"ValueBeyond32Bits", "%\nN60000 P4294967296\n", 5, 2, 0x1234},
                      WriteCase{"WordTooLarge", "%\nN60000 P65536\n", 5, 2, 0x1234},
                      WriteCase{"LastByteNotLf", "%\nN60000 P5", 5, 11, 0x1234},
                      WriteCase{"FourDigits", "%\nN6000 P5\n", 5, 2, 0x1234},
                      WriteCase{"NoBlankAfterNumber", "%\nN60000P5\n", 5, 2, 0x1234},
                      WriteCase{"NoP", "%\nN60000 X5\n", 5, 2, 0x1234},
                      WriteCase{"TextAfterValue", "%\nN60000 P5 x\n", 5, 2, 0x1234},
                      WriteCase{"NoValue", "%\nN60000 P\n", 5, 2, 0x1234},
                      WriteCase{"OpeningNotAlone", "%x\nN60000 P5\n", 5, 0, 0x1234},
                      WriteCase{"BelowTheTNumbers", "%\nN59999 P1\n", 5, 2, 0x1234},
                      WriteCase{"OutsideTheTArea", "%\nN60004 P1\n", 5, 2, 0x1234},
                      WriteCase{"KNotBinary", "%\nN62000 P2\n", 5, 2, 0x1234},
                      WriteCase{"KNineDigits", "%\nN62000 P111111111\n", 5, 2, 0x1234},
                      WriteCase{"DOutsideEveryGroup", "%\nN64010 P1\n", 5, 2, 0x1234},
                      WriteCase{"DByteOutOfRange", "%\nN64000 P128\n", 5, 2, 0x1234},
                      WriteCase{"SecondLineFails", "%\nN60000 P9\nN60000 P-1\n", 5, 12, 9},
                      WriteCase{"BlanksBeforePAndAfterValue", "%\nN60000   P77   \n", 0, -1, 77},
                      WriteCase{"InPieces", "%\nN60000 P5\nN60000 P7\n", 0, -1, 7},
                      WriteCase{"ClosingPercentEndsTheText", "%\nN60000 P5\n%\nN60000 P7\n", 0, 13,
                                5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PmcParams, AfterTheClosingPercentWritesAnswerMinusTwo) {
  lay_small();
  open();
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  int32_t consumed = 0;
  // The opening line and the data come in separate calls; the transfer remembers between them that
  // the opening was seen.
  ASSERT_EQ(write_text("%\n", consumed), 0);
  ASSERT_EQ(write_text("N62000 P101\n%", consumed), 0);
  // K values are binary digits, so P101 stores 5.
  EXPECT_EQ(area_bytes('K', 0, 1), bytes{5});
  EXPECT_EQ(write_text("N62000 P1\n", consumed), -2);
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(area_bytes('K', 0, 1), bytes{5});
  // The -2 for writing past the end is not stored as a failure, so the end call answers 0.
  EXPECT_EQ(pmc_wrprmend(h), 0);
}

TEST_F(PmcParams, TheGroupCountLineCoversTheDAreaWithGroupOneFirst) {
  lay_small();
  // Both groups start with values that the count line doesn't produce, so the result shows which
  // entry was rewritten and which was kept.
  groups({{0x10, 2, 4, 0}, {0x20, 1, 2, 2}}, 2);
  open();
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  int32_t consumed = 0;
  EXPECT_EQ(write_text("%\nN63000 P2\n", consumed), 0);
  const std::vector<uint8_t> table = group_table(2);
  // The count is 2, then group 1 is reset to flags 0, type 0, 4 bytes from D0, which is the whole
  // D area. Group 2 keeps its flags 0x20, type 1, size 2 and first number 2.
  EXPECT_EQ(table, (bytes{2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0x20, 1, 2, 0, 2, 0, 0, 0}));
  EXPECT_EQ(pmc_wrprmend(h), 0);
}

TEST_F(PmcParams, AWordGroupStartingAtTheLastDNumberIsASingleByte) {
  lay_small();
  // The group asks for two bytes from D3, but D3 is the last one, so only a single byte belongs to
  // it.
  groups({{0x00, 1, 2, 3}}, 1);
  pmc().set_bytes('D', 0, {1, 2, 3, 0xfb});
  open();
  const std::string text = read_text();
  // The lone byte is read as signed, 0xfb giving -5, while its group still shows type and start as
  // stored.
  EXPECT_NE(text.find("N63006 P3\nN64003 P-5 \n%"), std::string::npos) << text;
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  int32_t consumed = 0;
  EXPECT_EQ(write_text("%\nN64003 P-7\n", consumed), 0);
  EXPECT_EQ(area_bytes('D', 0, 4), (bytes{1, 2, 3, 0xf9}));
  // A word's value, of which the byte at D3 is the low byte.
  EXPECT_EQ(write_text("N64003 P-129\n", consumed), 0);
  EXPECT_EQ(area_bytes('D', 0, 4), (bytes{1, 2, 3, 0x7f}));
  EXPECT_EQ(write_text("N64003 P-32769\n", consumed), 5);
  EXPECT_EQ(pmc_wrprmend(h), 5);
}

TEST_F(PmcParams, AGroupPastTheLastDNumberEndsTheWalkThereEvenAtTheLastAddress) {
  switches();
  pmc().area('D', 65500, 35);  // D65500 to D65534
  // Eight bytes from D65532 would run to D65539, past the last D number and past what a 16-bit
  // address can hold. The walk has to stop by the area's end, not by comparing addresses that
  // could wrap to 0.
  groups({{0x00, 2, 8, 65532}}, 1);
  pmc().set_bytes('D', 65532, {1, 2, 3});
  open();
  const std::string text = read_text();
  // Six-digit numbers (the last D number passes 9999): D65532 as the 3 bytes left, then the end.
  EXPECT_NE(text.find("\nN705532 P197121\n%"), std::string::npos) << text;
  EXPECT_EQ(text.find("N705536"), std::string::npos);
}

struct LongCase {
  const char* name;
  bool system_bit;
  uint16_t d_count;
  bool long_numbers;
};

class NumberForm : public PmcParams, public ::testing::WithParamInterface<LongCase> {};

// Either condition is enough. 10000 bytes reach D9999 and switch to six digits, 9999 bytes end at
// D9998 and don't. With long numbers a title line also follows the opening percent.
TEST_P(NumberForm, LongNumbersComeFromTheSystemAreaOrALargeDArea) {
  switches();
  pmc().area('T', 0, 2).area('D', 0, GetParam().d_count);
  groups({}, 0);
  sim::lay_long_pmc_param_numbers(cnc, GetParam().system_bit);
  open();
  const std::string text = read_text();
  const std::string head =
      GetParam().long_numbers ? "%\n(PMC=QR5 ,MSID=0)\nN600000 P0 \n" : "%\nN60000 P0\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberForm,
                         ::testing::Values(LongCase{"SystemBit", true, 4, true},
                                           LongCase{"DTo9999", false, 10000, true},
                                           LongCase{"DTo9998", false, 9999, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class ELines : public PmcParams, public ::testing::WithParamInterface<bool> {};

TEST_P(ELines, FollowTheDLinesUnlessK906Bit3IsSet) {
  switches();
  // The K area starts at 900 so that it includes K906, whose bit 3 suppresses the E lines.
  pmc().area('K', 900, 10).area('D', 0, 4).area('E', 0, 2);
  groups({}, 0);
  pmc().set_bytes('K', 906, {static_cast<uint8_t>(GetParam() ? 0x08 : 0x00)});
  // E values are signed bytes, so 0x80 must appear as -128.
  pmc().set_bytes('E', 0, {0x80, 0x05});
  sim::lay_long_pmc_param_numbers(cnc, true);
  open();
  const std::string text = read_text();
  // Without any group there are no D lines, and the group count line N630000 comes directly before
  // the E lines or the closing percent.
  const std::string tail =
      GetParam() ? "N630000 P0 \n%" : "N630000 P0 \nN690000 P-128\nN690001 P5 \n%";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(K906, ELines, ::testing::Bool());

TEST_F(PmcParams, LongNumbersNeedTheTitleAndNoEIndexPast65535) {
  switches();
  pmc().area('T', 0, 2).area('D', 0, 4).area('E', 0, 2);
  groups({}, 0);
  sim::lay_long_pmc_param_numbers(cnc, true);
  open();
  int32_t consumed = 0;
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  // The line is well formed, but a six-digit number is accepted only after a title line, so only
  // the opening's 2 bytes count.
  EXPECT_EQ(write_text("%\nN600000 P1\n", consumed), 5);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(pmc_wrprmend(h), 5);
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  // The title need not be the one the reader produces. N690001 stores -3 as 0xfd at E1; N755536
  // would be E65536, which in 16 bits would land on E0, so it is refused and E0 stays 0.
  EXPECT_EQ(write_text("%\n(PMC=XX)\nN690001 P-3\nN755536 P1\n", consumed), 5);
  EXPECT_EQ(consumed, 2 + 9 + 12);
  EXPECT_EQ(area_bytes('E', 0, 2), (bytes{0, 0xfd}));
  EXPECT_EQ(pmc_wrprmend(h), 5);
}

TEST_F(PmcParams, MoreGroupsThanTheCopyHoldsAreRefusedAtTheStartAndAtTheFirstDLine) {
  lay_small();
  // 59 one-byte groups replace the single one from lay_small.
  groups(std::vector<group>(59, {0x00, 0, 1, 0}), 59);
  open();
  EXPECT_EQ(pmc_rdprmstart(h), 5);
  int32_t length = 64;
  char buffer[64];
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer), 1) << "nothing started";
  // The write start accepts the same table that the read start refused; a write meets the limit
  // only at its first D line. The opening and the T line before it, 2 + 10 bytes, are still
  // consumed.
  ASSERT_EQ(pmc_wrprmstart(h), 0) << "the node is free";
  int32_t consumed = 0;
  EXPECT_EQ(write_text("%\nN60000 P1\nN64000 P1\n", consumed), 5);
  EXPECT_EQ(consumed, 12);
  EXPECT_EQ(pmc_wrprmend(h), 5);
}

TEST_F(PmcParams, AStartWhoseGroupReadFailsStartsNothingAndFreesTheNode) {
  lay_small();
  groups({}, 0x8000);  // a count word that reads as negative
  open();
  EXPECT_EQ(pmc_rdprmstart(h), 1);
  EXPECT_EQ(pmc_rdprmend(h), 1);
  // The count word is still bad here. That the start succeeds shows both that the failed read
  // start released the node and that a write start doesn't depend on the groups.
  EXPECT_EQ(pmc_wrprmstart(h), 0);
  EXPECT_EQ(pmc_wrprmend(h), 0);
}

struct SwitchCase {
  const char* name;
  bool write_enabled;
  uint8_t read_state, write_state;
  int16_t read_start, write_start;
};

class Switches : public PmcParams, public ::testing::WithParamInterface<SwitchCase> {};

// The two directions are tried one after the other on the same handle. A refused read start that
// kept the node would make the write start answer -1 instead of its expected value.
TEST_P(Switches, RefuseTheStartAndLeaveTheNodeFree) {
  const SwitchCase& s = GetParam();
  lay_small(s.write_enabled, s.read_state, s.write_state);
  open();
  EXPECT_EQ(pmc_rdprmstart(h), s.read_start);
  if (s.read_start == 0) {
    EXPECT_EQ(pmc_rdprmend(h), 0);
  }
  EXPECT_EQ(pmc_wrprmstart(h), s.write_start);
  if (s.write_start == 0) {
    EXPECT_EQ(pmc_wrprmend(h), 0);
  }
  // Nothing is active any more, whichever starts were refused.
  EXPECT_EQ(pmc_rdprmend(h), 1);
}

// Each case closes one switch and leaves the others open: the read state gives 12, the write
// parameter 9, the write state 13. The two write switches don't affect reading, nor the read state
// writing.
INSTANTIATE_TEST_SUITE_P(Cases, Switches,
                         ::testing::Values(SwitchCase{"ReadForbidden", true, 0, 1, 12, 0},
                                           SwitchCase{"ParameterClear", false, 3, 1, 0, 9},
                                           SwitchCase{"WriteForbidden", true, 3, 0, 0, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PmcParams, TheSwitchesAreCheckedOnEveryCallAndTheirFailureStored) {
  lay_small();
  open();
  // The switch bytes are changed behind an open transfer, so their address in path 1's table is
  // needed.
  const uint32_t table29 = cnc.path(1).entry_of(sim::pmc_params::state_table).address;
  ASSERT_EQ(pmc_rdprmstart(h), 0);
  mem().poke8(CncImage::table_space, table29 + sim::pmc_params::read_state, 0);
  int32_t length = 64;
  char buffer[64];
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer), 12);
  // The end call reports the failure of the earlier call and still ends the transfer, as the write
  // start that follows proves.
  EXPECT_EQ(pmc_rdprmend(h), 12);
  ASSERT_EQ(pmc_wrprmstart(h), 0);
  mem().poke8(CncImage::table_space, table29 + sim::pmc_params::write_state, 0);
  int32_t consumed = 0;
  EXPECT_EQ(write_text("%\n", consumed), 13);
  EXPECT_EQ(pmc_wrprmend(h), 13);
}

TEST_F(PmcParams, TheTransferBelongsToThePathItStartedOn) {
  cnc = CncImage::two_path();
  lay_small();
  // Path 2's switches are opened too, so that a refusal there comes from the path and not from a
  // closed switch.
  sim::lay_pmc_param_switches(cnc, 2, 3, 1);
  open();
  ASSERT_EQ(pmc_rdprmstart(h), 0);
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  int32_t length = 64;
  char buffer[64];
  // On path 2 the handle has no transfer, so reading and ending answer 1, but the node's flag is
  // still held and a new start answers -1.
  EXPECT_EQ(pmc_rdpmcparam(h, &length, buffer), 1);
  EXPECT_EQ(pmc_wrprmend(h), 1);
  EXPECT_EQ(pmc_rdprmstart(h), -1) << "the node is still taken";
  ASSERT_EQ(cnc_setpath(h, 1), 0);
  // The transfer was started for reading; the write side's end call ends it just as well once the
  // handle is back on path 1.
  EXPECT_EQ(pmc_wrprmend(h), 0);
}

TEST_F(PmcParams, OneTransferPerNodeAcrossHandlesUntilTheEndOrTheFree) {
  lay_small();
  open();
  uint16_t other = 0;
  ASSERT_EQ(cnc_allclibhndl2(0, &other), 0);
  EXPECT_EQ(pmc_rdprmstart(h), 0);
  EXPECT_EQ(pmc_rdprmstart(other), -1);
  uint16_t third = 0;
  ASSERT_EQ(cnc_allclibhndl2(0, &third), 0);
  // Freeing a handle must release the flag only if that handle holds the transfer; here h does, so
  // the start that follows still answers -1.
  EXPECT_EQ(cnc_freelibhndl(third), 0);
  EXPECT_EQ(pmc_wrprmstart(other), -1) << "a handle that holds no transfer frees nothing";
  EXPECT_EQ(pmc_wrprmstart(h), -1) << "a second start of the same handle";
  EXPECT_EQ(pmc_rdprmend(h), 0);
  EXPECT_EQ(pmc_wrprmstart(other), 0);
  EXPECT_EQ(pmc_rdprmstart(h), -1);
  // No end call was made for this transfer; freeing its handle has to release the node instead.
  EXPECT_EQ(cnc_freelibhndl(other), 0);
  EXPECT_EQ(pmc_rdprmstart(h), 0) << "the freed handle's transfer ended";
  EXPECT_EQ(pmc_rdprmend(h), 0);
}

TEST_F(PmcParams, AThreadThatEndsDuringATransferFreesTheNode) {
  lay_small();
  open();
  // A value that no call is expected to return, so a failed allocation in the thread can't look
  // like a successful start.
  int16_t started = -100;
  // The join belongs to the same statement, so the thread has fully ended before the node is tried
  // again.
  std::thread([&] {
    uint16_t own = 0;
    if (cnc_allclibhndl2(0, &own) == 0) started = pmc_rdprmstart(own);
  }).join();
  EXPECT_EQ(started, 0);
  EXPECT_EQ(pmc_rdprmstart(h), 0) << "the thread's handle was freed when it ended";
  EXPECT_EQ(pmc_rdprmend(h), 0);
}

#if !defined(_WIN32)
// A process forked from the test's: it opens a handle of its own, then runs `step` each time
// the test asks and sends back the result.
class OtherProcess {
 public:
  // A plain function pointer, so the step can't capture anything from the test; all it gets is the
  // child's own handle.
  explicit OtherProcess(int16_t (*step)(uint16_t& h)) {
    // If a pipe can't be made, pid_ stays -1 and run() answers -100.
    if (::pipe(go_) != 0 || ::pipe(said_) != 0) return;
    pid_ = ::fork();
    // The child closes the pipe ends it doesn't use. If it kept its copy of go_[1], its own read
    // would never see the end of the pipe. It leaves with _exit, so it runs none of the test
    // program's exit handling.
    if (pid_ == 0) {
      ::close(go_[1]);
      ::close(said_[0]);
      uint16_t h = 0;
      if (cnc_allclibhndl2(0, &h) != 0) ::_exit(1);
      char c = 0;
      // Each byte asks for one step. The read returns 0 once the parent has closed its end, which
      // ends the loop and the process.
      while (::read(go_[0], &c, 1) == 1) {
        const int16_t rc = step(h);
        if (::write(said_[1], &rc, sizeof rc) != sizeof rc) ::_exit(2);
      }
      ::_exit(0);
    }
    ::close(go_[0]);
    ::close(said_[1]);
    go_[0] = said_[1] = -1;
  }
  ~OtherProcess() {
    // Closing must come before waitpid: the closed pipe is what makes the child leave its loop,
    // and waiting first would block forever.
    for (int fd : {go_[1], said_[0]})
      if (fd >= 0) ::close(fd);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  // A copy would close the same descriptors and wait for the same process a second time.
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  // The step's result; -100 when the process has gone or does not answer within seconds.
  int16_t run() {
    char c = 's';
    int16_t rc = -100;
    if (pid_ <= 0 || ::write(go_[1], &c, 1) != 1) return rc;
    struct pollfd p {
      said_[0], POLLIN, 0
    };
    // The poll is limited to 10 seconds, so a stuck child fails the test instead of hanging it. An
    // incomplete answer counts as none.
    if (::poll(&p, 1, 10000) != 1 || ::read(said_[0], &rc, sizeof rc) != sizeof rc) return -100;
    return rc;
  }

 private:
  int go_[2] = {-1, -1}, said_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST_F(PmcParams, OneTransferPerNodeAcrossProcesses) {
  lay_small();
  open();
  // The other process starts a transfer each step, and frees its handle after a start that
  // succeeded.
  OtherProcess other([](uint16_t& h) -> int16_t {
    // There is no end call after a successful start: freeing the handle is what has to release the
    // node for the other process.
    const int16_t rc = pmc_rdprmstart(h);
    if (rc == 0) cnc_freelibhndl(h);
    return rc;
  });
  // Started after the fork, so the child can learn of it only through state that both processes
  // share, not from its copy of memory.
  EXPECT_EQ(pmc_rdprmstart(h), 0);
  EXPECT_EQ(other.run(), -1);
  EXPECT_EQ(pmc_rdprmend(h), 0);
  EXPECT_EQ(other.run(), 0) << "the node is free after the end";
  EXPECT_EQ(pmc_rdprmstart(h), 0) << "the other process freed its handle";
  EXPECT_EQ(pmc_rdprmend(h), 0);
}
#endif

}  // namespace
}  // namespace kelvo::pmc::test
