// CNC floats to and from scaled decimals, the float primitives, and CNC character codes to
// Shift-JIS, alone, against tables 74 and 75 of a simulated CNC, and through cnc_ftosjis.
#include "core/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "attached_fixture.h"
#include "board_fixture.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "support/case_names.h"

namespace kelvo::core::test {
namespace {

constexpr int32_t bits(uint32_t u) { return static_cast<int32_t>(u); }

// The number a CNC float stands for.
long double float_value(int32_t mantissa, int32_t exponent) {
  return std::ldexp(static_cast<long double>(mantissa), -exponent);
}
long double decimal_value(int32_t value, int32_t places) {
  return static_cast<long double>(value) * std::pow(10.0L, -places);
}

// ----- float primitives -----

struct PrimitiveCase {
  const char* name;
  nc_float (*op)(nc_float, nc_float);  // null: normalise the first operand
  nc_float a, b;
  nc_float expected;
};

nc_float normalize_only(nc_float a, nc_float) { return nc_float_normalize(a); }

class FloatPrimitives : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(FloatPrimitives, GiveTheExpectedFloat) {
  const PrimitiveCase& c = GetParam();
  EXPECT_EQ(c.op(c.a, c.b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatPrimitives,
    ::testing::Values(
        PrimitiveCase{"NormalizeOne", normalize_only, {1, 0}, {}, {0x40000000, 30}},
        PrimitiveCase{"NormalizeMinusOne", normalize_only, {-1, 0}, {}, {bits(0x80000000), 31}},
        PrimitiveCase{"NormalizeNegativeQuarter",
                      normalize_only,
                      {bits(0xc0000000), 2},
                      {},
                      {bits(0x80000000), 3}},
        PrimitiveCase{
            "NormalizeKeepsNormalised", normalize_only, {0x7fffffff, 5}, {}, {0x7fffffff, 5}},
        PrimitiveCase{"NormalizeZero", normalize_only, {0, 17}, {}, {0, 0}},
        // 1.5 x 1.5 = 2.25
        PrimitiveCase{
            "Multiply", nc_float_multiply, {0x60000000, 30}, {0x60000000, 30}, {0x48000000, 29}},
        PrimitiveCase{"MultiplyNegative",
                      nc_float_multiply,
                      {0x60000000, 30},
                      {bits(0x80000000), 31},
                      {bits(0xa0000000), 30}},
        PrimitiveCase{"MultiplyByZero", nc_float_multiply, {0x60000000, 30}, {0, 0}, {0, 0}},
        // Mantissas that are not normalised keep their product: 1 x 1 is 1, not zero.
        PrimitiveCase{
            "MultiplySmallMantissas", nc_float_multiply, {1, 0}, {1, 0}, {0x40000000, 30}},
        // 1 / 3 and 3 / 1.5 (the dividend not smaller than the divisor).
        PrimitiveCase{
            "Divide", nc_float_divide, {0x40000000, 30}, {0x60000000, 29}, {0x55555555, 32}},
        PrimitiveCase{"DivideLargerDividend",
                      nc_float_divide,
                      {0x60000000, 29},
                      {0x60000000, 30},
                      {0x40000000, 29}},
        PrimitiveCase{"DivideNegative",
                      nc_float_divide,
                      {bits(0x80000000), 31},
                      {0x40000000, 29},
                      {bits(0x80000000), 32}},
        PrimitiveCase{"DivideByZeroKeepsDividend",
                      nc_float_divide,
                      {0x60000000, 29},
                      {0, 0},
                      {0x60000000, 29}},
        // 2^30 / 1: the quotient of mantissas that are not normalised needs more than 32 bits.
        PrimitiveCase{
            "DivideWideQuotient", nc_float_divide, {0x40000000, 0}, {1, 0}, {0x40000000, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatPrimitives, IntegerToFloatIsNormalised) {
  EXPECT_EQ(nc_float_from_int(1000), (nc_float{bits(1000u << 21), 21}));
  EXPECT_EQ(nc_float_from_int(0), (nc_float{0, 0}));
  EXPECT_EQ(nc_float_from_int(INT32_MIN), (nc_float{INT32_MIN, 0}));
}

// ----- scaled decimal to CNC float -----

struct ToFloatCase {
  int32_t value;
  int16_t places;
  uint32_t mantissa;
  int8_t exponent;
};

class DecimalToFloat : public ::testing::TestWithParam<ToFloatCase> {};

TEST_P(DecimalToFloat, GivesTheNormalisedFloat) {
  const ToFloatCase& c = GetParam();
  int32_t m = 0;
  int8_t e = 0;
  ASSERT_EQ(decimal_to_nc_float(c.value, c.places, m, e), 0);
  EXPECT_EQ(static_cast<uint32_t>(m), c.mantissa);
  EXPECT_EQ(e, c.exponent);
  if (c.value != 0) {
    const long double exact = decimal_value(c.value, c.places);
    EXPECT_NEAR(static_cast<double>(float_value(m, e) / exact), 1.0, 1e-8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalToFloat,
    ::testing::Values(ToFloatCase{1, 0, 0x40000000, 30}, ToFloatCase{3, 0, 0x60000000, 29},
                      ToFloatCase{-1, 0, 0x80000000, 31}, ToFloatCase{0, 0, 0, 0},
                      ToFloatCase{0, 5, 0, 0}, ToFloatCase{0, -20, 0, 0},
                      ToFloatCase{5, 1, 0x40000000, 31},             // 0.5
                      ToFloatCase{15, 1, 0x60000000, 30},            // 1.5
                      ToFloatCase{-225, 2, 0xb8000000, 29},          // -2.25
                      ToFloatCase{123456789, 3, 0x7890327e, 14},     // 123456.789
                      ToFloatCase{-123456789, 3, 0x876fcd82, 14},    // -123456.789
                      ToFloatCase{1, 9, 0x44b82fa0, 60},             // 10^-9
                      ToFloatCase{99999999, 8, 0x7fffffea, 31},      // 0.99999999
                      ToFloatCase{1, 10, 0x6df37f63, 64},            // places beyond 9
                      ToFloatCase{7, -10, 0x41314cf0, -6},           // 7 x 10^10
                      ToFloatCase{999999999, -30, 0x5e0a1fcf, -99},  // 10^39
                      ToFloatCase{5, -47, 0x5794c681, -128},         // lowest exponent
                      ToFloatCase{1, 29, 0x65697bf3, 127}),
    [](const auto& info) {
      return "Value" + case_names::number(info.param.value) + "_Places" +
             case_names::number(info.param.places);
    });  // highest exponent

// An exponent that does not fit the CNC's byte answers 5 and leaves the outputs alone.
struct OutOfRangeCase {
  int32_t value;
  int16_t places;
};

class DecimalToFloatOutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(DecimalToFloatOutOfRange, Answers5) {
  int32_t m = 0x12345678;
  int8_t e = 42;
  EXPECT_EQ(decimal_to_nc_float(GetParam().value, GetParam().places, m, e), 5);
  EXPECT_EQ(m, 0x12345678);
  EXPECT_EQ(e, 42);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalToFloatOutOfRange,
                         ::testing::Values(OutOfRangeCase{8, -47},    // exponent -129
                                           OutOfRangeCase{5, 30},     // exponent 128
                                           OutOfRangeCase{-1, 127},   // far below
                                           OutOfRangeCase{1, 32767},  // the widest places
                                           OutOfRangeCase{-999999999, -32768}),
                         [](const auto& info) {
                           return "Value" + case_names::number(info.param.value) + "_Places" +
                                  case_names::number(info.param.places);
                         });

// ----- CNC float to scaled decimal -----

struct ToDecimalCase {
  uint32_t mantissa;
  int16_t exponent;
  int32_t value;
  int16_t places;
};

class FloatToDecimal : public ::testing::TestWithParam<ToDecimalCase> {};

TEST_P(FloatToDecimal, GivesNineDigits) {
  const ToDecimalCase& c = GetParam();
  int32_t v = 0;
  int16_t p = 0;
  ASSERT_EQ(nc_float_to_decimal(bits(c.mantissa), c.exponent, v, p), 0);
  EXPECT_EQ(v, c.value);
  EXPECT_EQ(p, c.places);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloatToDecimal,
    ::testing::Values(ToDecimalCase{0x40000000, 30, 100000000, 8},      // 1.0
                      ToDecimalCase{0x40000000, 31, 500000000, 9},      // 0.5
                      ToDecimalCase{0x60000000, 30, 150000000, 8},      // 1.5
                      ToDecimalCase{0x7890327e, 14, 123456790, 3},      // 123456.789
                      ToDecimalCase{0x876fcd82, 14, -123456790, 3},     // -123456.789
                      ToDecimalCase{0x80000000, 31, -100000000, 8},     // -1.0
                      ToDecimalCase{0x44b82fa0, 60, 100000000, 17},     // 10^-9
                      ToDecimalCase{0x7fffffea, 31, 100000000, 8},      // 0.99999999 rounds up
                      ToDecimalCase{0x41314cf0, -6, 700000000, -2},     // 7 x 10^10
                      ToDecimalCase{0x5e0a1fcf, -99, 100000000, -31},   // 10^39
                      ToDecimalCase{0x7fffffff, -128, 730750820, -39},  // the largest float
                      ToDecimalCase{0x40000000, 127, 631088700, 38},    // the smallest
                      ToDecimalCase{0, 0, 0, 7}, ToDecimalCase{0, -1, 0, 7},
                      // Mantissas that are not normalised keep their digits.
                      ToDecimalCase{1, 0, 100000000, 8},
                      ToDecimalCase{0xffffffff, 0, -100000000, 8},
                      ToDecimalCase{3, 2, 750000000, 9}),
    [](const auto& info) {
      return "Mantissa" + case_names::hex(info.param.mantissa) + "_Exponent" +
             case_names::number(info.param.exponent);
    });

TEST(FloatToDecimal, ExponentOutsideAByteAnswers5) {
  for (int16_t exponent : {int16_t{128}, int16_t{-129}, int16_t{32767}, int16_t{-32768}}) {
    int32_t v = 11;
    int16_t p = 22;
    EXPECT_EQ(nc_float_to_decimal(0x40000000, exponent, v, p), 5) << exponent;
    EXPECT_EQ(v, 11);
    EXPECT_EQ(p, 22);
  }
}

// A decimal of at most seven significant digits comes back as the same number.
struct RoundTripCase {
  int32_t value;
  int16_t places;
};

class DecimalRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(DecimalRoundTrip, KeepsTheNumber) {
  const RoundTripCase& c = GetParam();
  int32_t m = 0;
  int8_t e = 0;
  ASSERT_EQ(decimal_to_nc_float(c.value, c.places, m, e), 0);
  int32_t v = 0;
  int16_t p = 0;
  ASSERT_EQ(nc_float_to_decimal(m, e, v, p), 0);
  // Same number: v x 10^-p == value x 10^-places, compared exactly in integers.
  int64_t a = v, b = c.value;
  int32_t pa = p, pb = c.places;
  while (pa > pb) {
    ASSERT_EQ(a % 10, 0) << v << "e-" << p;
    a /= 10;
    --pa;
  }
  while (pb > pa) {
    ASSERT_EQ(b % 10, 0);
    b /= 10;
    --pb;
  }
  EXPECT_EQ(a, b) << v << "e-" << p;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalRoundTrip,
                         ::testing::Values(RoundTripCase{1, 0}, RoundTripCase{-1, 0},
                                           RoundTripCase{15, 1}, RoundTripCase{-15, 1},
                                           RoundTripCase{1234567, 3}, RoundTripCase{-1234567, 3},
                                           RoundTripCase{1234567, 12}, RoundTripCase{25, 10},
                                           RoundTripCase{9999999, 0}, RoundTripCase{1, -20},
                                           RoundTripCase{-7654321, -25}, RoundTripCase{3, 28},
                                           RoundTripCase{100, 2}),
                         [](const auto& info) {
                           return "Value" + case_names::number(info.param.value) + "_Places" +
                                  case_names::number(info.param.places);
                         });

// A float read as a decimal and written back lands within the decimal's rounding.
TEST(FloatRoundTrip, StaysWithinEightDigits) {
  const nc_float floats[] = {{0x40000001, 30},  {0x7fffffff, 0},    {bits(0x80000001), 5},
                             {0x5a5a5a5a, 100}, {0x6789abcd, -100}, {bits(0xa5a5a5a5), -20},
                             {0x7fffffff, 127}, {0x40000000, -128}};
  for (const nc_float& f : floats) {
    int32_t v = 0;
    int16_t p = 0;
    ASSERT_EQ(nc_float_to_decimal(f.mantissa, static_cast<int16_t>(f.exponent), v, p), 0);
    int32_t m = 0;
    int8_t e = 0;
    ASSERT_EQ(decimal_to_nc_float(v, p, m, e), 0) << v << "e-" << p;
    // Seven significant digits below 1, eight from 1 on.
    const long double d = std::fabs(float_value(f.mantissa, f.exponent));
    EXPECT_NEAR(static_cast<double>(float_value(m, e) / float_value(f.mantissa, f.exponent)), 1.0,
                d < 1 ? 6e-7 : 6e-8)
        << std::hex << f.mantissa << " " << std::dec << f.exponent;
  }
}

// ----- double to scaled decimal -----

struct DoubleCase {
  double d;
  int32_t digits;
  int32_t value;
  int16_t places;
};

class DoubleToScaled : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleToScaled, RoundsToTheDigits) {
  const DoubleCase& c = GetParam();
  int32_t v = 0;
  int16_t p = 0;
  ASSERT_EQ(double_to_scaled_decimal(c.d, c.digits, v, p), 0);
  EXPECT_EQ(v, c.value);
  EXPECT_EQ(p, c.places);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleToScaled,
    ::testing::Values(DoubleCase{1.5, 9, 150000000, 8}, DoubleCase{-1.5, 9, -150000000, 8},
                      DoubleCase{123456.789, 9, 123456789, 3},
                      DoubleCase{123456.789, 3, 123000000, 3},
                      DoubleCase{0.000012345, 9, 123450000, 13},
                      DoubleCase{999999999.6, 9, 100000000, -1},  // carries into a tenth digit
                      DoubleCase{0.0, 9, 0, 9}, DoubleCase{-0.0, 9, 0, 9},
                      DoubleCase{1e300, 9, 100000000, -292},
                      DoubleCase{2.7, 0, 300000000, 8},  // digits clamped to 1
                      DoubleCase{1.0 / 3, 12, 333333333, 9}),
    [](const auto& info) {
      return case_names::real(info.param.d) + "_Digits" + case_names::number(info.param.digits);
    });  // and to 9

TEST(DoubleToScaled, NanAndInfinityAnswer5) {
  for (double d :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    int32_t v = 11;
    int16_t p = 22;
    EXPECT_EQ(double_to_scaled_decimal(d, 9, v, p), 5) << d;
    EXPECT_EQ(v, 11);
    EXPECT_EQ(p, 22);
  }
}

// ----- JIS to Shift-JIS -----

TEST(JisToSjis, StandardArithmetic) {
  struct {
    uint16_t jis, sjis;
  } const cases[] = {
      {0x2121, 0x8140}, {0x2421, 0x829f}, {0x217e, 0x819e},  // odd row, low below/above 0x60
      {0x3163, 0x8983}, {0x3021, 0x889f}, {0x5e7e, 0x9ffc},  // even row
      {0x5f21, 0xe040}, {0x6060, 0xe0de}, {0x7426, 0xeaa4},  // rows from 0x5f
  };
  for (const auto& c : cases) EXPECT_EQ(jis_to_sjis(c.jis), c.sjis) << std::hex << c.jis;
}

// ----- CNC codes to Shift-JIS against a simulated CNC -----

// A mill whose table 74 holds the JIS codes of CNC codes 670, 672 and 674 in 7 bytes (the word
// of 676 does not fit), and whose table 75 reaches CNC codes 4736 and 4738 (644 bytes).
sim::CncImage image_with_code_tables() {
  sim::CncImage cnc = sim::CncImage::mill();
  cnc.path(1).table(74, {0x21, 0x30, 0x53, 0x4f, 0x21, 0x50, 0x26});
  std::vector<uint8_t> table75(644, 0);
  table75[640] = 0x26;
  table75[641] = 0x74;  // 0x7426 for code 4736
  table75[642] = 0x63;
  table75[643] = 0x31;  // 0x3163 for code 4738
  cnc.path(1).table(75, table75);
  return cnc;
}

class CodeTables : public ::testing::Test, public kelvo::testing::BoardFixture {
 protected:
  void SetUp() override { attach(kelvo::testing::Transport::device); }
  void TearDown() override { detach(); }
  void write(const sim::CncImage& cnc) { cnc.write_to(board->node(0)); }
};

struct CodeCase {
  uint16_t code;
  uint16_t sjis;
};

// Every range, at its ends, with the table words, the words beyond the tables' sizes and the
// codes no range covers.
const CodeCase code_cases[] = {
    {512, 0x829f},    {668, 0x82ed},                                   // hiragana
    {670, 0x889f},    {672, 0x9872},  {674, 0x989f},                   // table 74
    {676, 0x7122},    {3954, 0x7892},                                  // beyond table 74
    {4096, 0x8260},   {4146, 0x8279}, {4148, 0x8281}, {4198, 0x829a},  // full-width letters
    {4208, 0x83c1},   {4210, 0x83c3}, {4212, 0x83ca}, {4214, 0x83ce}, {4216, 0x83d3},
    {4218, 0x83d6},   {4220, 0x83a2}, {4222, 0x83b0}, {4224, 0x83b6},  // the Greek list
    {4272, 0x8340},   {4428, 0x838f}, {4430, 0x8392}, {4438, 0x8396},  // katakana
    {4448, 0x8140},   {4634, 0x819e}, {4636, 0x819f}, {4662, 0x81ac},  // symbols
    {4736, 0xeaa4},   {4738, 0x8983},                                  // table 75
    {4740, 0x7902},   {5628, 0x7b1c},                                  // beyond table 75
    {7472, 0x824f},   {7490, 0x8258},                                  // full-width digits
    {513, 0x717f},    {4097, 0x787f},                                  // odd codes
    {0x0100, 0x711f}, {510, 0x711e},  {4200, 0x78e6}, {7492, 0x7f63}, {0x1fff, 0x801f},
};

TEST_F(CodeTables, EveryRange) {
  write(image_with_code_tables());
  sjis_tables tables;
  for (const CodeCase& c : code_cases) {
    EXPECT_EQ(nc_code_to_sjis(c.code, tables), c.sjis) << c.code;
    EXPECT_EQ(nc_code_to_sjis(c.code), c.sjis) << c.code;
  }
}

// Absent tables and a directory that does not reach them are not looked up: the codes of their
// ranges convert as themselves.
TEST_F(CodeTables, AbsentTablesAreNotLookedUp) {
  struct {
    const char* name;
    void (*arrange)(sim::CncImage&);
  } const cases[] = {
      {"SizeZero",
       [](sim::CncImage& c) { c.path(1).entry(74, 0, 0, 0x100000).entry(75, 0, 0, 0x100000); }},
      {"AddressZero",
       [](sim::CncImage& c) { c.path(1).entry(74, 64, 0, 0).entry(75, 2000, 0, 0); }},
      {"ShortDirectory", [](sim::CncImage& c) { c.path(1).directory_count(74); }},
  };
  for (const auto& c : cases) {
    sim::CncImage cnc = image_with_code_tables();
    c.arrange(cnc);
    write(cnc);
    EXPECT_EQ(nc_code_to_sjis(670), 0x711c) << c.name;   // 0x029e as a JIS code
    EXPECT_EQ(nc_code_to_sjis(4736), 0x79fe) << c.name;  // 0x1280
    EXPECT_EQ(nc_code_to_sjis(512), 0x829f) << c.name;   // formula ranges unaffected
  }
}

// ----- cnc_ftosjis through the frame -----

class Ftosjis : public AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    image_with_code_tables().write_to(board_->node(0));
    handle_ = open_handle();
    connection* c = connection_of(handle_);
    c->option_byte = 1;
    c->window_space_code = board_->window_space_code(0);
  }
  // Converts `source` into a buffer of exactly its length plus its zero byte, followed by
  // guard bytes that must stay untouched.
  std::string convert(const std::string& source) {
    std::vector<char> room(source.size() + 1 + guard_size, guard);
    EXPECT_EQ(cnc_ftosjis(handle_, source.c_str(), room.data()), 0);
    for (std::size_t i = source.size() + 1; i < room.size(); ++i)
      EXPECT_EQ(room[i], guard) << "written past the source's room at " << i;
    return std::string(room.data());
  }
  static constexpr char guard = '\x5a';
  static constexpr std::size_t guard_size = 8;
  uint16_t handle_ = 0;
};

TEST_F(Ftosjis, ConvertsTwoByteCodes) {
  EXPECT_EQ(convert("AB\x02\x01"
                    "C"),
            std::string("AB\x71\x7f") + "C");  // odd: as JIS 0x0201
  EXPECT_EQ(convert("AB\x02\x02"
                    "C"),
            std::string("AB\x82\xa0") + "C");
  EXPECT_EQ(convert("plain text"), "plain text");
  EXPECT_EQ(convert(""), "");
  // 670 (table 74) and 4736 (table 75) between one-byte characters.
  EXPECT_EQ(convert("x\x02\x9ey\x12\x80z"), "x\x88\x9fy\xea\xa4z");
}

// A lead byte followed by the zero byte ends the text: nothing beyond the terminator is read.
TEST_F(Ftosjis, LeadByteBeforeTheZeroByteEndsTheText) {
  EXPECT_EQ(convert(std::string("AB\x02\x00"
                                "C",
                                5)),
            "AB");
  EXPECT_EQ(convert(std::string("\x10\x00\x10\x00", 4)), "");
}

TEST_F(Ftosjis, TracesItsCallLine) {
  set_trace_level(3);
  mark_trace();
  char out[8];
  const char* source = "A";
  ASSERT_EQ(cnc_ftosjis(handle_, source, out), 0);
  ASSERT_EQ(trace_texts().size(), 1u);
  EXPECT_EQ(trace_texts()[0], "cnc_ftosjis(" + std::to_string(handle_) + " " + hex_pointer(source) +
                                  " " + hex_pointer(out) + ")");
}

TEST_F(Ftosjis, OptionGateAndHandle) {
  connection_of(handle_)->option_byte = 0;
  char out[4] = {'q', 'q', 'q', 0};
  EXPECT_EQ(cnc_ftosjis(handle_, "A", out), 6);
  EXPECT_EQ(out[0], 'q');
  EXPECT_EQ(cnc_ftosjis(static_cast<uint16_t>(handle_ + 1), "A", out), -8);
  EXPECT_EQ(out[0], 'q');
}

}  // namespace
}  // namespace kelvo::core::test
