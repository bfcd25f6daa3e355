// P-code macro variables: both layouts, their ranges and address gaps, the single-variable
// requests, request 86, the 16-bit variables, the info records and the double forms.
#include <cmath>
#include <cstring>

#include "ncdata/macros.h"
#include "sim/macro_data.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// Runs the P-code macro calls against a simulated CNC and checks their result codes, the values
// returned and the requests that reach the server. A test first calls open_with, which lays out
// the variables and then opens the connection, and only afterwards changes board memory through
// mem() or the type through cnc_setpmactype. From there it follows one of two routes: values that
// the library reads or writes directly in memory, or values carried by requests 86, 644 and 645,
// whose logged records are picked apart at byte offsets. The constructor switches the option on
// for path 1 before the connection is opened.
class PcodeTest : public NcdataTest {
 protected:
  PcodeTest() { params[1].push_back(option_on); }
  // The order is fixed: fill adds its values to the builder before build() puts the layout into
  // the simulated CNC, and open() comes after both. An empty fill gives a layout in which no
  // variable has been set.
  void open_with(sim::PcodeLayout layout, std::function<void(sim::PcodeBuilder&)> fill = {}) {
    sim::PcodeBuilder b(cnc, 1, layout);
    if (fill) fill(b);
    b.build();
    open();
  }
  sim::BusMemory& mem() { return board_->node(0); }
  // Takes a byte offset into path 1's table 297 and returns the 32-bit word there; the gap test
  // gets the base address of its word variables this way.
  uint32_t table297_long(uint32_t at) {
    return mem().peek32(0, cnc.path(1).table_address(297) + at);
  }
  // Returns an address, not the flags themselves. Tests clear the 16-bit word at that address, or
  // read the 32-bit base address of the #20000 variables 8 bytes after it.
  uint32_t flags_area() { return mem().window32(sim::CncImage::config_offset + 0xd0); }
  // Checks the result code and hands back the record even when the call failed. The record starts
  // as zeros, so after an expected failure its value and places carry no meaning.
  kv_pmacro read(int32_t n, int16_t expect = 0) {
    kv_pmacro m{};
    EXPECT_EQ(cnc_rdpmacro(handle, n, &m), expect) << "#" << n;
    return m;
  }
  // Copies the bytes because fields do not lie on 4-byte boundaries: the variable number, for one,
  // is at offset 6.
  uint32_t record_long(const sim::ReceivedRequest& r, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, r.record.data() + at, 4);
    return v;
  }
  uint16_t record_word(const sim::ReceivedRequest& r, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, r.record.data() + at, 2);
    return v;
  }
};

TEST_F(PcodeTest, ClassicRangeIsClippedToItsEnd) {
  open_with({}, [](sim::PcodeBuilder& b) { b.value(150, 1.5).value(199, -2.0); });
  kv_pmacro_range r{};
  ASSERT_EQ(cnc_rdpmacror(handle, 150, 250, 12 + 8 * 30, &r), 2) << "101 values need more room";
  // A range record is 12 bytes of header and 8 bytes a value, so the 101 numbers from 150 to 250
  // take 820 bytes.
  std::vector<uint8_t> buffer(12 + 8 * 101);
  auto* big = reinterpret_cast<kv_pmacro_range*>(buffer.data());
  ASSERT_EQ(cnc_rdpmacror(handle, 150, 250, static_cast<int16_t>(buffer.size()), big), 0);
  EXPECT_EQ(big->first, 150);
  EXPECT_EQ(big->last, 199);
  const kv_pmacro_value* values = big->values;  // the values run on past the record's 30
  // With 8 places, 150000000 stands for 1.5. Index 49 below is #199, the last number left after
  // clipping.
  EXPECT_EQ(values[0].value, 150000000);
  EXPECT_EQ(values[0].places, 8);
  EXPECT_EQ(values[49].value, -200000000);
  EXPECT_EQ(values[1].places, -1) << "an empty variable";
}

TEST_F(PcodeTest, LocalsAreReadButNotWritten) {
  open_with({}, [](sim::PcodeBuilder& b) { b.value(5, 4.0); });
  EXPECT_EQ(read(5).value.value, 400000000);
  // Local variables are refused with 3 before anything is sent, which the empty server log
  // confirms.
  EXPECT_EQ(cnc_wrpmacro(handle, 5, 1, 0), 3);
  EXPECT_EQ(server->received(), 0u);
}

TEST_F(PcodeTest, RangeRecordLengths) {
  open_with({});
  kv_pmacro_range r{};
  // Twelve bytes hold the header and no value. The call answers 2 and marks both numbers with -1,
  // so a caller cannot take the record for a filled one.
  EXPECT_EQ(cnc_rdpmacror(handle, 100, 102, 12, &r), 2);
  EXPECT_EQ(r.first, -1);
  EXPECT_EQ(r.last, -1);
  // The length may leave out the last two bytes of the final value: 34 is enough for three values,
  // though 12 + 24 would be 36.
  EXPECT_EQ(cnc_rdpmacror(handle, 100, 102, 12 + 8 * 3 - 2, &r), 0);
  EXPECT_EQ(r.last, 102);
}

TEST_F(PcodeTest, NoPcodeFunctionAnswers6) {
  open_with({});
  const uint32_t flags = flags_area();
  // The word is cleared after the connection is open, so the calls must look at it themselves and
  // not rely on what was found at opening.
  mem().poke16(0, flags, 0);
  kv_pmacro_range r{};
  EXPECT_EQ(cnc_rdpmacror(handle, 100, 100, sizeof r, &r), 6);
  kv_pmacro_info2 info{};
  EXPECT_EQ(cnc_rdpmacroinfo2(handle, &info), 6);
}

// ----- address gaps -----

TEST_F(PcodeTest, ExtendedWordsHaveAGapAfterEvery30) {
  open_with({.extended = true, .gaps = true});
  // Thirty words of 2 bytes are followed by 4 unused bytes. #20028 and #20029 lie at 56 and 58,
  // but #20030 lies at 64 and not at 60; reading across that step shows that the gap is skipped
  // inside a range too.
  const uint32_t base = table297_long(4102);
  mem().poke16(0, base + 2 * 28, 28);
  mem().poke16(0, base + 2 * 29, 29);
  mem().poke16(0, base + 2 * 30 + 4, 30);
  kv_pmacro_range r{};
  ASSERT_EQ(cnc_rdpmacror(handle, 20028, 20030, sizeof r, &r), 0);
  EXPECT_EQ(r.values[0].value, 28);
  EXPECT_EQ(r.values[1].value, 29);
  EXPECT_EQ(r.values[2].value, 30);
  EXPECT_EQ(r.values[2].places, 0);
}

TEST_F(PcodeTest, ClassicFiveByteVariablesLieInBlocksOf12) {
  open_with({.table33 = false, .five_byte_20000 = true});
  // A five-byte variable is an exponent byte followed by a 32-bit number. Twelve of them fill 60
  // bytes and 4 unused bytes follow, so #20011 starts at 11 x 5 = 55 and #20012 at 64. Exponent
  // 0xff marks a true zero, which reads with 0 places and not as empty.
  const uint32_t base = cnc.peek32(0, flags_area() + 8);
  mem().poke8(0, base + 64, 0xff);  // #20012: the value zero
  mem().poke32(0, base + 64 + 1, 0);
  mem().poke8(0, base + 55, 30);  // #20011: 0x40000000 x 2^-30 = 1
  mem().poke32(0, base + 55 + 1, 0x40000000);
  EXPECT_EQ(read(20012).value.places, 0);
  EXPECT_EQ(read(20011).value.value, 100000000);
}

TEST_F(PcodeTest, ClassicWordsWithoutTable33HaveGaps) {
  open_with({.table33 = false});
  const uint32_t base = cnc.peek32(0, flags_area() + 8);
  // The gap is the same 4 bytes as in the extended layout, putting #20030 at 64. The word is
  // signed: the stored bits must come back as -9, not 65527.
  mem().poke16(0, base + 2 * 30 + 4, static_cast<uint16_t>(-9));
  EXPECT_EQ(read(20030).value.value, -9);
}

// ----- single variables by request -----

struct SingleCase {
  const char* name;
  // 0 takes places as decimal places, 1 as a binary exponent.
  uint16_t type;
  int32_t value;
  int16_t places;
  int16_t result;
  uint8_t exponent;  // sent, when result is 0
};
// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const SingleCase& c) { return os << c.name; }

class PcodeSingles : public PcodeTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(PcodeSingles, WriteOf1500) {
  const SingleCase& c = GetParam();
  // The count starts at #500, so 1500 variables reach #1999 and #1500 is well inside.
  open_with({.from_500 = 1500});
  ASSERT_EQ(cnc_setpmactype(handle, static_cast<int16_t>(c.type)), 0);
  EXPECT_EQ(cnc_wrpmacro(handle, 1500, c.value, c.places), c.result);
  const auto log = server->log_of(645);
  // A refused value must be caught before sending, so the log for request 645 stays empty.
  if (c.result != 0) {
    EXPECT_TRUE(log.empty());
    return;
  }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(record_long(log[0], 6), 1500u);
  EXPECT_EQ(log[0].length, 6);
  EXPECT_EQ(record_word(log[0], 20), c.exponent);
}

// Nine places are refused in decimal but pass as a binary exponent, and 100000000 is refused for
// its nine digits. Empty and zero both have the value 0 and differ only in the exponent sent: 0
// for empty, 0xff for zero. The value 1 goes out as 0x40000000 x 2^-30, hence 30.
INSTANTIATE_TEST_SUITE_P(Singles, PcodeSingles,
                         ::testing::Values(SingleCase{"places_9_decimal", 0, 5, 9, 5, 0},
                                           SingleCase{"nine_digits", 0, 100000000, 0, 5, 0},
                                           SingleCase{"places_9_binary", 1, 5, 9, 0, 9},
                                           SingleCase{"empty", 0, 0, -1, 0, 0},
                                           SingleCase{"zero", 0, 0, 0, 0, 0xff},
                                           SingleCase{"one", 0, 1, 0, 0, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PcodeTest, SingleWritesReadBack) {
  open_with({.from_500 = 1500});
  ASSERT_EQ(cnc_wrpmacro(handle, 1500, 125, 1), 0);
  const kv_pmacro m = read(1500);
  EXPECT_EQ(m.number, 1500);
  // Compares the number that value and places make together, 125 with 1 place being 12.5, so the
  // test does not depend on how many places the read chooses.
  EXPECT_DOUBLE_EQ(m.value.value * std::pow(10.0, -m.value.places), 12.5);
  ASSERT_EQ(server->log_of(644).size(), 1u);
  EXPECT_EQ(server->log_of(644)[0].length, 0);
  ASSERT_EQ(cnc_wrpmacro(handle, 1500, 0, -1), 0);
  EXPECT_EQ(read(1500).value.places, -1);
}

TEST_F(PcodeTest, AShortAnswerTo644Answers3Minus) {
  open_with({.from_500 = 1500});
  sim::Answer a = sim::Answer::ok(std::vector<uint8_t>(14, 0));
  // The answer still carries 14 bytes; only its stated length is cut. The result -3 therefore
  // comes from checking the length, not from missing bytes.
  a.length = 4;
  server->answer(644, a);
  read(1500, -3);
}

TEST_F(PcodeTest, SingleRequestsNeedTable297) {
  open_with({.from_500 = 1500});
  // A directory entry is 8 bytes, so table 297's is 8 x 297 bytes in. Zeroing it after opening
  // makes the read answer -7.
  mem().poke_bytes(sim::window_space, sim::window_base + sim::CncImage::directory_offset + 8 * 297,
                   std::vector<uint8_t>(8, 0).data(), 8);
  read(1500, -7);
}

// ----- ranges written -----

TEST_F(PcodeTest, ClassicRangeGoesAsRequest86) {
  open_with({});
  kv_pmacro_range r{};
  r.first = 500;
  r.last = 502;
  r.values[0] = {15, 1, 0};
  r.values[1] = {0, -1, 0};
  r.values[2] = {-3, 0, 0};
  ASSERT_EQ(cnc_wrpmacror(handle, 12 + 8 * 3, &r), 0);
  const auto log = server->log_of(86);
  ASSERT_EQ(log.size(), 1u);
  // In the record the first number is at 6, the last at 0x0c and the values start at 0x10. Each
  // value takes 6 bytes with its exponent word at +4, so three values give the length 18, and the
  // second exponent is at 0x10 + 6 + 4.
  EXPECT_EQ(record_long(log[0], 6), 500u);
  EXPECT_EQ(record_long(log[0], 0x0c), 502u);
  EXPECT_EQ(log[0].length, 18);
  EXPECT_EQ(log[0].slot_length, 38);
  EXPECT_EQ(record_word(log[0], 0x10 + 6 + 4), 0) << "empty";
  kv_pmacro_range back{};
  ASSERT_EQ(cnc_rdpmacror(handle, 500, 502, sizeof back, &back), 0);
  EXPECT_EQ(back.values[0].value, 150000000);
  EXPECT_EQ(back.values[1].places, -1);
  EXPECT_EQ(back.values[2].value, -300000000);
}

TEST_F(PcodeTest, Request86MarksVacantAndZeroByTheExponentByte) {
  open_with({});
  kv_pmacro_range r{};
  r.first = 500;
  r.last = 501;
  r.values[0] = {0, -1, 0};
  // The 3 places of a zero are not kept: it is sent with exponent 0xff and reads back with 0
  // places.
  r.values[1] = {0, 3, 0};
  ASSERT_EQ(cnc_wrpmacror(handle, 12 + 8 * 2, &r), 0);
  const auto log = server->log_of(86);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(record_word(log[0], 0x10 + 4), 0) << "vacant";
  EXPECT_EQ(record_word(log[0], 0x10 + 6 + 4), 0xff) << "zero";
  EXPECT_EQ(read(500).value.places, -1);
  EXPECT_EQ(read(501).value.places, 0);
}

TEST_F(PcodeTest, Request86CarriesBinaryExponentsAsOneByte) {
  open_with({});
  ASSERT_EQ(cnc_setpmactype(handle, 1), 0);
  kv_pmacro_range r{};
  r.first = 500;
  r.last = 501;
  r.values[0] = {0x64000000, 27, 0};
  r.values[1] = {0x64000000, -27, 0};
  ASSERT_EQ(cnc_wrpmacror(handle, 12 + 8 * 2, &r), 0);
  const auto log = server->log_of(86);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(record_word(log[0], 0x10 + 4), 27);
  // -27 is 0xe5 in one byte. The high byte of the word must stay 0; a sign-extended 0xffe5 would
  // be wrong.
  EXPECT_EQ(record_word(log[0], 0x10 + 6 + 4), 0xe5) << "-27 in the low byte only";
}

TEST_F(PcodeTest, ExtendedWritesReportTheClippedLast) {
  // Twenty variables from #10000 end at #10019, so of the eight numbers asked for only #10018 and
  // #10019 are written. The call stores the clipped end in the caller's own record.
  open_with({.extended = true, .from_10000 = 20});
  kv_pmacro_range r{};
  r.first = 10018;
  r.last = 10025;
  for (auto& v : r.values) v = {7, 0, 0};
  ASSERT_EQ(cnc_wrpmacror(handle, sizeof r, &r), 0);
  EXPECT_EQ(r.last, 10019);
  ASSERT_EQ(server->log_of(86).size(), 1u);
  EXPECT_EQ(read(10019).value.value, 700000000);
}

TEST_F(PcodeTest, WordsAreWrittenInMemoryWithinTheirRange) {
  open_with({.extended = true});
  kv_pmacro_range r{};
  r.first = 20000;
  r.last = 20002;
  r.values[0] = {-5, 0, 0};
  r.values[1] = {32767, 0, 0};
  // One more than a signed 16-bit word can hold. Values are checked as they are written, so this
  // one answers 5 after the two before it have already changed memory, and no request is involved.
  r.values[2] = {32768, 0, 0};
  EXPECT_EQ(cnc_wrpmacror(handle, 12 + 8 * 3, &r), 5);
  EXPECT_EQ(server->received(), 0u);
  EXPECT_EQ(read(20000).value.value, -5) << "the values before it stay written";
  EXPECT_EQ(read(20001).value.value, 32767);
  EXPECT_EQ(read(20002).value.value, 0);
}

// ----- info records -----

TEST_F(PcodeTest, ClassicInfo) {
  open_with({.from_10000 = 40});
  mem().set_window32(sim::CncImage::config_offset + 0x16, 0x30000);  // C33
  kv_pmacro_info info{};
  ASSERT_EQ(cnc_rdpmacroinfo(handle, &info), 0);
  EXPECT_EQ(info.count_10000, 40);
  EXPECT_EQ(info.size_20000, 3);
  EXPECT_EQ(info.kind_20000, 3);
  kv_pmacro_info2 info2{};
  // The second info record exists for the extended layout only; the first one works for both, as
  // the next test shows.
  EXPECT_EQ(cnc_rdpmacroinfo2(handle, &info2), 1);
}

TEST_F(PcodeTest, ExtendedInfo2) {
  open_with({.extended = true, .from_10000 = 50, .from_20000 = 300, .gaps = true});
  const uint32_t t297 = cnc.path(1).table_address(297);
  mem().poke16(0, t297 + 4088, 0x80 | 0x08 | 0x01);
  kv_pmacro_info2 info{};
  // Preset to a value the call would not produce, to show that the padding is left alone.
  info.padding = 0x77;
  ASSERT_EQ(cnc_rdpmacroinfo2(handle, &info), 0);
  EXPECT_EQ(info.count_10000, 50u);
  EXPECT_EQ(info.size_20000, 300u);
  EXPECT_EQ(info.kind_20000, 1);
  EXPECT_EQ(info.size_200000, 0u);
  EXPECT_EQ(info.padding, 0x77);
  kv_pmacro_info i1{};
  ASSERT_EQ(cnc_rdpmacroinfo(handle, &i1), 0);
  EXPECT_EQ(i1.count_10000, 50);
  EXPECT_EQ(i1.size_20000, 300);
  EXPECT_EQ(i1.kind_20000, 1);
}

// ----- double forms -----

TEST_F(PcodeTest, DoublesInChunksUpToTheRangeEnd) {
  open_with({.from_500 = 45}, [](sim::PcodeBuilder& b) { b.value(500, 0.5).value(544, 3.0); });
  std::vector<double> v(70);
  // In: the room in v. Out: the number of variables read, 45 for #500 to #544. That is more than
  // the 30 values of one range record, so #544 lies beyond the first record's worth.
  int32_t count = 70;
  ASSERT_EQ(cnc_rdpmacror2(handle, 500, &count, 0, v.data()), 0);
  EXPECT_EQ(count, 45);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_TRUE(is_vacant_double(v[1]));
  EXPECT_EQ(v[44], 3.0);
}

// Three failures are provoked in turn: number 0 answers 3, a fourth argument of 3 answers 4 and a
// NaN answers 5. After all of them the caller's value type must still be 1.
TEST_F(PcodeTest, DoublesRestoreTheValueTypeAlsoOnFailure) {
  open_with({});
  ASSERT_EQ(cnc_setpmactype(handle, 1), 0);
  std::vector<double> v(70);
  int32_t count = 70;
  EXPECT_EQ(cnc_rdpmacror2(handle, 0, &count, 0, v.data()), 3);
  EXPECT_EQ(cnc_rdpmacror2(handle, 100, &count, 3, v.data()), 4);
  const double nan[1] = {std::nan("")};
  count = 1;
  EXPECT_EQ(cnc_wrpmacror2(handle, 100, &count, 0, nan), 5);
  uint16_t type = 0;
  ASSERT_EQ(cnc_getpmactype(handle, &type), 0);
  EXPECT_EQ(type, 1);
}

TEST_F(PcodeTest, DoubleWritesTakeNoValuePastTheRangeEnd) {
  open_with({.from_500 = 45});  // #500 to #544
  // The range's values on the heap, then a NaN that lies past the range: neither is taken.
  std::vector<double> v(45, 1.25);
  int32_t count = -1;  // to the end of the range
  ASSERT_EQ(cnc_wrpmacror2(handle, 500, &count, 0, v.data()), 0);
  EXPECT_EQ(count, 45);
  std::vector<double> w(70, 0.5);
  // Index 50 would be #550, past the end at #544. If it were checked it would answer 5, so success
  // proves that clipping comes before the value check.
  w[50] = std::nan("");
  count = 70;
  ASSERT_EQ(cnc_wrpmacror2(handle, 500, &count, 0, w.data()), 0);
  EXPECT_EQ(count, 45);
}

TEST_F(PcodeTest, DoublesAreWrittenAndReadBack) {
  open_with({});
  std::vector<double> v(70);
  // Quarters up to 17.25 are exact in binary and in decimal, so the values can be compared for
  // equality after the round trip.
  for (int i = 0; i < 70; ++i) v[i] = i * 0.25;
  v[3] = vacant_double();
  int32_t count = 70;
  ASSERT_EQ(cnc_wrpmacror2(handle, 500, &count, 1, v.data()), 0);
  EXPECT_EQ(count, 70);
  EXPECT_EQ(server->log_of(86).size(), 3u) << "chunks of 30, 30 and 10";
  std::vector<double> back(70);
  ASSERT_EQ(cnc_rdpmacror2(handle, 500, &count, 2, back.data()), 0);
  for (int i = 0; i < 70; ++i) {
    if (i == 3)
      EXPECT_TRUE(is_vacant_double(back[i]));
    else
      EXPECT_EQ(back[i], v[i]) << i;
  }
}

}  // namespace
}  // namespace kelvo::ncdata::test
