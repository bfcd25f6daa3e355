// Custom macro variables: cells, markers, range sets, shared ranges of path 1, the requests of
// the writes and of the variables from 1000 on, the double forms and what a failing call leaves.
#include "ncdata/macros.h"

#include <cmath>
#include <cstring>

#include "sim/macro_data.h"
#include "sim/macro_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

class MacroTest : public NcdataTest {
 protected:
  MacroTest() { params[1].push_back(option_on); }
  void open_with(uint16_t set = 0) {
    macros.range_set(set).build();
    open();
  }
  sim::MacroBuilder macros{cnc, 1};
};

double number_of(const kv_macro& m) { return m.value * std::pow(10.0, -m.places); }

// ----- cells and markers -----

struct CellCase {
  const char* name;
  uint8_t exponent;
  int32_t mantissa;
  uint16_t type;
  int32_t value;
  int16_t places;
};
std::ostream& operator<<(std::ostream& os, const CellCase& c) { return os << c.name; }

class MacroCells : public MacroTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(MacroCells, ReadAsTheValueType) {
  const CellCase& c = GetParam();
  macros.cell(100, c.exponent, c.mantissa);
  open_with();
  ASSERT_EQ(cnc_setmactype(handle, c.type), 0);
  kv_macro m{};
  m.padding = 0x5a5a;
  ASSERT_EQ(cnc_rdmacro(handle, 100, 10, &m), 0);
  EXPECT_EQ(m.number, 100);
  EXPECT_EQ(m.value, c.value);
  EXPECT_EQ(m.places, c.places);
  EXPECT_EQ(m.padding, 0x5a5a) << "a 10-byte record: nothing written past it";
}

INSTANTIATE_TEST_SUITE_P(
    Cells, MacroCells,
    ::testing::Values(CellCase{"zero", 0xff, 0, 0, 0, 0}, CellCase{"vacant", 0x12, 0, 0, 0, -1},
                      CellCase{"zero_binary", 0xff, 0, 1, 0, 0},
                      CellCase{"vacant_binary", 0x00, 0, 1, 0, -1},
                      // 12.5 = 0x64000000 x 2^-27
                      CellCase{"decimal", 27, 0x64000000, 0, 125000000, 7},
                      CellCase{"binary", 27, 0x64000000, 1, 0x64000000, 27},
                      CellCase{"negative_exponent", 0xfe, 0x40000000, 1, 0x40000000, -2}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- range sets -----

struct SetCase {
  uint16_t config_word;
  uint16_t set;
  int16_t first_end;
  int16_t second_end;
};

class MacroSets : public MacroTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(MacroSets, ClipTheLastNumberToTheRange) {
  const SetCase& c = GetParam();
  macros.range_set(c.set).build();
  cnc.path(1).config_word(0x0e, c.config_word);
  open();
  kv_macro_info info{};
  ASSERT_EQ(cnc_rdmacroinfo(handle, &info), 0);
  EXPECT_EQ(info.locals, 33);
  EXPECT_EQ(info.ranges, c.set);
  std::vector<uint8_t> buffer(8 + 8 * 600);
  auto* range = reinterpret_cast<kv_macro_range*>(buffer.data());
  const auto length = static_cast<int16_t>(buffer.size());
  ASSERT_EQ(cnc_rdmacror(handle, 100, 700, length, range), 0);
  EXPECT_EQ(range->first, 100);
  EXPECT_EQ(range->last, c.first_end);
  ASSERT_EQ(cnc_rdmacror(handle, 500, 1200, length, range), 0);
  EXPECT_EQ(range->last, c.second_end);
  ASSERT_EQ(cnc_rdmacror(handle, 1, 50, length, range), 0);
  EXPECT_EQ(range->last, 33);
  EXPECT_EQ(cnc_rdmacror(handle, c.second_end + 1, c.second_end + 2, length, range), 3);
  EXPECT_EQ(range->first, -1);
  EXPECT_EQ(range->last, -1);
}

INSTANTIATE_TEST_SUITE_P(Sets, MacroSets,
                         ::testing::Values(SetCase{0x52, 0, 149, 531}, SetCase{0x53, 2, 199, 599},
                                           SetCase{0xc8, 2, 199, 599}, SetCase{0xc9, 1, 199, 999}));

// ----- refusals -----

struct RefusalCase {
  const char* name;
  std::function<int16_t(uint16_t)> call;
  int16_t result;
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class MacroRefusals : public MacroTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MacroRefusals, SendNothing) {
  open_with(0);
  EXPECT_EQ(GetParam().call(handle), GetParam().result);
  EXPECT_EQ(server->received(), 0u);
}

kv_macro_range range_of(int16_t first, int16_t last, std::vector<kv_macro_value> values) {
  kv_macro_range r{};
  r.first = first;
  r.last = last;
  for (size_t i = 0; i < values.size(); ++i) r.values[i] = values[i];
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MacroRefusals,
    ::testing::Values(
        RefusalCase{"gap_after_locals",
                    [](uint16_t h) {
                      kv_macro_range r{};
                      return cnc_rdmacror(h, 34, 40, sizeof r, &r);
                    },
                    3},
        RefusalCase{"write_local", [](uint16_t h) { return cnc_wrmacro(h, 10, 10, 1, 0); }, 3},
        RefusalCase{"short_record",
                    [](uint16_t h) {
                      kv_macro m{};
                      return cnc_rdmacro(h, 100, 9, &m);
                    },
                    2},
        RefusalCase{"range_length",
                    [](uint16_t h) {
                      kv_macro_range r{};
                      return cnc_rdmacror(h, 100, 104, 8 + 8 * 5 - 3, &r);
                    },
                    2},
        RefusalCase{"places_beyond_a_byte",
                    [](uint16_t h) { return cnc_wrmacro(h, 100, 10, 1, 200); }, 5},
        RefusalCase{"first_value_does_not_fit",
                    [](uint16_t h) {
                      const kv_macro_range r = range_of(100, 101, {{1, 200, 0}, {1, 0, 0}});
                      return cnc_wrmacror(h, sizeof r, &r);
                    },
                    5},
        RefusalCase{"first_above_last",
                    [](uint16_t h) {
                      const kv_macro_range r = range_of(105, 100, {});
                      return cnc_wrmacror(h, sizeof r, &r);
                    },
                    3},
        RefusalCase{"nan_double",
                    [](uint16_t h) {
                      const double v[2] = {1.0, std::nan("")};
                      uint32_t count = 2;
                      return cnc_wrmacror2(h, 100, &count, v);
                    },
                    5},
        RefusalCase{"infinite_double",
                    [](uint16_t h) {
                      const double v[1] = {HUGE_VAL};
                      uint32_t count = 1;
                      return cnc_wrmacror2(h, 100, &count, v);
                    },
                    5},
        RefusalCase{"double_beyond_the_exponent",
                    [](uint16_t h) {
                      const double v[2] = {1.0, 1e300};
                      uint32_t count = 2;
                      return cnc_wrmacror2(h, 100, &count, v);
                    },
                    5},
        RefusalCase{"zero_count",
                    [](uint16_t h) {
                      double v[1];
                      uint32_t count = 0;
                      return cnc_rdmacror2(h, 100, &count, v);
                    },
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MacroTest, AbsentTablesAnswer6) {
  macros.range_set(1).build();
  cnc.path(1).absent(9);
  open();
  kv_macro m{};
  EXPECT_EQ(cnc_rdmacro(handle, 1, 10, &m), 6);
}

TEST_F(MacroTest, AnAbsentTableOfTheRangeAnswers6) {
  macros.range_set(1).build();
  cnc.path(1).absent(8).absent(10);
  open();
  kv_macro m{};
  EXPECT_EQ(cnc_rdmacro(handle, 149, 10, &m), 0);
  EXPECT_EQ(cnc_rdmacro(handle, 150, 10, &m), 6);
  EXPECT_EQ(cnc_rdmacro(handle, 532, 10, &m), 6);
  EXPECT_EQ(cnc_wrmacro(handle, 600, 10, 1, 0), 6);
  EXPECT_EQ(server->received(), 0u);
}

TEST_F(MacroTest, OptionFlagClosedAnswers6) {
  params[1].clear();
  open_with(0);
  kv_macro m{};
  EXPECT_EQ(cnc_rdmacro(handle, 100, 10, &m), 6);
}

// ----- writes -----

TEST_F(MacroTest, WriteSendsRequest70AndReadsBack) {
  open_with(0);
  ASSERT_EQ(cnc_wrmacro(handle, 100, 10, 12345, 3), 0);
  const auto log = server->log_of(70);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 100);
  EXPECT_EQ(log[0].arguments[1], 0);
  EXPECT_EQ(log[0].arguments[2], 100);
  EXPECT_EQ(log[0].length, 6);
  EXPECT_EQ(log[0].slot_length, 22);
  uint32_t address = 0;
  std::memcpy(&address, log[0].record.data() + 18, 4);
  EXPECT_EQ(address, cnc.path(1).table_address(7));
  kv_macro m{};
  ASSERT_EQ(cnc_rdmacro(handle, 100, 10, &m), 0);
  EXPECT_DOUBLE_EQ(number_of(m), 12.345);
}

TEST_F(MacroTest, MarkersAreWrittenAsVacantAndZero) {
  open_with(0);
  const kv_macro_range r = range_of(100, 101, {{0, -1, 0}, {0, 3, 0}});
  ASSERT_EQ(cnc_wrmacror(handle, 8 + 8 * 2, &r), 0);
  const auto log = server->log_of(70);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data_word(4), 0);
  EXPECT_EQ(log[0].data_word(10), 0xffff);
  kv_macro m{};
  ASSERT_EQ(cnc_rdmacro(handle, 100, 10, &m), 0);
  EXPECT_EQ(m.places, -1);
  ASSERT_EQ(cnc_rdmacro(handle, 101, 10, &m), 0);
  EXPECT_EQ(m.places, 0);
}

TEST_F(MacroTest, ARequestEndsAtATableBoundaryAndBeforeAValueThatDoesNotFit) {
  open_with(1);
  const int16_t length = 8 + 8 * 10;  // ten values; the record itself has room for more
  kv_macro_range record{};
  kv_macro_range* r = &record;
  r->first = 145;
  r->last = 154;
  for (int i = 0; i < 10; ++i) r->values[i] = {i + 1, 0, 0};
  ASSERT_EQ(cnc_wrmacror(handle, length, r), 0);
  auto log = server->log_of(70);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].arguments[2], 149);
  EXPECT_EQ(log[1].arguments[0], 150);
  uint32_t address = 0;
  std::memcpy(&address, log[1].record.data() + 12 + 6 * 5, 4);
  EXPECT_EQ(address, cnc.path(1).table_address(8));

  server->clear_log();
  r->values[3].places = 300;  // #148
  EXPECT_EQ(cnc_wrmacror(handle, length, r), 5);
  log = server->log_of(70);
  ASSERT_EQ(log.size(), 1u) << "#145 to #147 are written, then #148 is refused";
  EXPECT_EQ(log[0].arguments[2], 147);
}

TEST_F(MacroTest, BinaryExponentsGoAsSignedWords) {
  open_with(0);
  ASSERT_EQ(cnc_setmactype(handle, 1), 0);
  const kv_macro_range r = range_of(100, 101, {{0x64000000, 27, 0}, {0x64000000, -27, 0}});
  ASSERT_EQ(cnc_wrmacror(handle, 8 + 8 * 2, &r), 0);
  const auto log = server->log_of(70);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data_word(4), 27);
  EXPECT_EQ(log[0].data_word(10), 0xffe5) << "-27 in all 16 bits";
}

// ----- variables from 1000 on -----

TEST_F(MacroTest, SystemVariablesGoByRequest) {
  macros.system(5221, 1500, 3);
  open_with(0);
  ASSERT_EQ(cnc_setmactype(handle, 1), 0);  // the value type does not apply
  kv_macro m{};
  ASSERT_EQ(cnc_rdmacro(handle, 5221, 10, &m), 0);
  EXPECT_EQ(m.value, 1500);
  EXPECT_EQ(m.places, 3);
  auto log = server->log_of(21);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 5221);
  EXPECT_EQ(log[0].length, 6);
  EXPECT_EQ(log[0].slot_length, 18);
  EXPECT_EQ(log[0].data, std::vector<uint8_t>(6, 0)) << "the declared data bytes are zeros";

  ASSERT_EQ(cnc_wrmacro(handle, 3901, 10, 77, 1), 0);
  log = server->log_of(22);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data_long(0), 77u);
  EXPECT_EQ(log[0].data_word(4), 1);
  ASSERT_EQ(cnc_rdmacro(handle, 3901, 10, &m), 0);
  EXPECT_EQ(m.value, 77);
  EXPECT_EQ(m.places, 1);
}

TEST_F(MacroTest, AResponseOfAnotherLengthAnswers2) {
  open_with(0);
  sim::Answer a = sim::Answer::ok(std::vector<uint8_t>(12, 0));
  a.length = 4;
  server->answer(21, a);
  kv_macro m{};
  EXPECT_EQ(cnc_rdmacro(handle, 5221, 10, &m), 2);
}

// ----- double forms -----

TEST_F(MacroTest, DoublesAreReadInChunksOf30) {
  macros.value(500, 2.5).vacant(501).value(544, -1.0);
  open_with(1);
  ASSERT_EQ(cnc_setmactype(handle, 0), 0);
  std::vector<double> v(45, 99.0);
  uint32_t count = 45;
  ASSERT_EQ(cnc_rdmacror2(handle, 500, &count, v.data()), 0);
  EXPECT_EQ(count, 45u);
  EXPECT_EQ(v[0], 2.5);
  EXPECT_TRUE(is_vacant_double(v[1]));
  EXPECT_EQ(v[44], -1.0);
  uint16_t type = 9;
  ASSERT_EQ(cnc_getmactype(handle, &type), 0);
  EXPECT_EQ(type, 0) << "the application's value type is back";
}

TEST_F(MacroTest, DoubleReadsStopAtTheRangeEnd) {
  open_with(0);  // #500 to #531
  std::vector<double> v(45);
  uint32_t count = 45;
  ASSERT_EQ(cnc_rdmacror2(handle, 520, &count, v.data()), 0);
  EXPECT_EQ(count, 12u);
}

TEST_F(MacroTest, DoublesAreWrittenWithNineDigits) {
  open_with(1);
  ASSERT_EQ(cnc_setmactype(handle, 1), 0);
  const double v[3] = {1.5, vacant_double(), -0.125};
  uint32_t count = 3;
  ASSERT_EQ(cnc_wrmacror2(handle, 100, &count, v), 0);
  EXPECT_EQ(count, 3u);
  uint16_t type = 0;
  ASSERT_EQ(cnc_getmactype(handle, &type), 0);
  EXPECT_EQ(type, 1);
  std::vector<double> back(3);
  ASSERT_EQ(cnc_rdmacror2(handle, 100, &count, back.data()), 0);
  EXPECT_EQ(back[0], 1.5);
  EXPECT_TRUE(is_vacant_double(back[1]));
  EXPECT_EQ(back[2], -0.125);
}

struct DoubleWriteCase {
  const char* name;
  uint16_t set;
  int16_t first;
  uint32_t count;
  int32_t refused_at;  // a NaN at this index; -1 none
  int16_t result;
  uint32_t written;
  size_t requests;
};
std::ostream& operator<<(std::ostream& os, const DoubleWriteCase& c) { return os << c.name; }

class MacroDoubleWrites : public MacroTest,
                          public ::testing::WithParamInterface<DoubleWriteCase> {};

TEST_P(MacroDoubleWrites, CountWhatWasWritten) {
  const DoubleWriteCase& c = GetParam();
  open_with(c.set);
  std::vector<double> v(c.count, 1.5);
  if (c.refused_at >= 0) v[c.refused_at] = std::nan("");
  uint32_t count = c.count;
  EXPECT_EQ(cnc_wrmacror2(handle, c.first, &count, v.data()), c.result);
  EXPECT_EQ(count, c.written);
  EXPECT_EQ(server->log_of(70).size(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Doubles, MacroDoubleWrites,
    ::testing::Values(DoubleWriteCase{"in_two_chunks", 1, 100, 45, -1, 0, 45, 2},
                      DoubleWriteCase{"clipped_at_the_range_end", 0, 140, 25, -1, 0, 10, 1},
                      DoubleWriteCase{"refused_after_a_chunk", 1, 100, 45, 35, 5, 30, 1},
                      DoubleWriteCase{"refused_in_the_first_chunk", 1, 100, 45, 3, 5, 45, 0},
                      // A value past the range's end is never taken from the caller's buffer.
                      DoubleWriteCase{"nothing_taken_past_the_range_end", 0, 140, 25, 12, 0, 10,
                                      1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MacroTest, DoubleWriteOfTheWholeRangeTakesOnlyItsValues) {
  open_with(0);  // #100 to #149
  // Exactly the values up to the range's end, on the heap: a value taken past them is a read
  // past the buffer.
  std::vector<double> v(50, 2.0);
  uint32_t count = UINT32_MAX;  // to the end of the range
  ASSERT_EQ(cnc_wrmacror2(handle, 100, &count, v.data()), 0);
  EXPECT_EQ(count, 50u);
}

// ----- execution flag -----

TEST_F(MacroTest, ExecutionFlagOfTable497) {
  macros.exec_flag(true);
  open_with(0);
  uint16_t status = 7;
  ASSERT_EQ(cnc_getexemacstat(handle, &status), 0);
  EXPECT_EQ(status, 1);
}

TEST_F(MacroTest, ExecutionFlagWithoutTable497Answers1) {
  open_with(0);
  uint16_t status = 7;
  EXPECT_EQ(cnc_getexemacstat(handle, &status), 1);
  EXPECT_EQ(status, 7);
}

// ----- shared ranges of path 1 -----

class SharedMacroTest : public MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    cnc = sim::CncImage::two_path();
    params[2] = {option_on,
                 {.number = 6036, .type = 2, .values = {20}},
                 {.number = 6037, .type = 2, .values = {-4}}};
    sim::MacroBuilder one(cnc, 1);
    sim::MacroBuilder two(cnc, 2);
    for (int n = 100; n < 130; ++n) {
      one.value(n, 1.0);
      two.value(n, 2.0);
    }
    one.value(500, 1.0);
    two.value(500, 2.0);
    one.range_set(1).build();
    two.range_set(1).build();
    open();
    EXPECT_EQ(cnc_setpath(handle, 2), 0);
  }
  int16_t path() {
    int16_t p = 0;
    int16_t highest = 0;
    EXPECT_EQ(cnc_getpath(handle, &p, &highest), 0);
    return p;
  }
};

TEST_F(SharedMacroTest, TheSharedPartIsReadInPath1sWindow) {
  std::vector<double> v(26);
  uint32_t count = 26;
  ASSERT_EQ(cnc_rdmacror2(handle, 100, &count, v.data()), 0);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(v[i], i < 20 ? 1.0 : 2.0) << "#" << 100 + i;
  EXPECT_EQ(path(), 2);
  count = 1;
  ASSERT_EQ(cnc_rdmacror2(handle, 500, &count, v.data()), 0);
  EXPECT_EQ(v[0], 2.0) << "a negative parameter 6037 shares nothing";
}

TEST_F(SharedMacroTest, AWriteIsSplitBetweenThePaths) {
  std::vector<double> v(25, 3.0);
  uint32_t count = 25;
  ASSERT_EQ(cnc_wrmacror2(handle, 110, &count, v.data()), 0);
  const auto log = server->log_of(70);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].ring_path, 1);
  EXPECT_EQ(log[0].arguments[0], 110);
  EXPECT_EQ(log[0].arguments[2], 119);
  EXPECT_EQ(log[1].ring_path, 2);
  EXPECT_EQ(log[1].arguments[0], 120);
  EXPECT_EQ(log[1].arguments[2], 134);
  EXPECT_EQ(path(), 2);
}

TEST_F(SharedMacroTest, PathAndValueTypeAreRestoredAfterALinkFailure) {
  ASSERT_EQ(cnc_setmactype(handle, 1), 0);
  server->on(70, [&](const sim::ReceivedRequest&) {
    board_->set_link_up(0, false);
    return sim::Answer::ok();
  });
  std::vector<double> v(25, 3.0);
  uint32_t count = 25;
  EXPECT_LT(cnc_wrmacror2(handle, 110, &count, v.data()), 0);
  board_->set_link_up(0, true);
  EXPECT_EQ(path(), 2);
  uint16_t type = 0;
  ASSERT_EQ(cnc_getmactype(handle, &type), 0);
  EXPECT_EQ(type, 1);
}

}  // namespace
}  // namespace kelvo::ncdata::test
