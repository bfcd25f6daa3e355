// Fixture offsets: the table path with its rounding, the macro-variable path with its places,
// the active offset, the refusals and the read-back loop of the range write.
#include "sim/macro_data.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

class FixtureTest : public NcdataTest {
 protected:
  FixtureTest() { params[1] = {option_on, {.number = 9989, .type = 0, .values = {0x10}}}; }
  void open_with(bool table) {
    macros.fixture_table(table).build();
    open();
  }
  int16_t input_places(int16_t axis) {
    int16_t figures = 0;
    int16_t in[8] = {};
    int16_t out[8] = {};
    EXPECT_EQ(cnc_getfigure(handle, 0, &figures, in, out), 0);
    return in[axis - 1];
  }
  sim::MacroBuilder macros{cnc, 1};
};

struct RoundCase {
  int32_t stored;
  int32_t read;
};

class FixtureRounding : public FixtureTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(FixtureRounding, TableValuesAreScaledWhenTable76SaysSo) {
  macros.fixture(1, 1, GetParam().stored);
  cnc.path(1).table(76, {0x01});
  open_with(true);
  kv_fixofs r{};
  ASSERT_EQ(cnc_rdfixofs(handle, 1, 1, 1, 12, &r), 0);
  EXPECT_EQ(r.first, 1);
  EXPECT_EQ(r.axis, 1);
  EXPECT_EQ(r.last, 1);
  EXPECT_EQ(r.data[0], GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Rounding, FixtureRounding,
                         ::testing::Values(RoundCase{125, 3}, RoundCase{124, 2},
                                           RoundCase{-125, -2}, RoundCase{-126, -2},
                                           RoundCase{0, 0}));

struct PlacesCase {
  int32_t value;
  int16_t places;
};

class FixturePlaces : public FixtureTest, public ::testing::WithParamInterface<PlacesCase> {};

TEST_P(FixturePlaces, MacroValuesAreBroughtToTheAxisPlaces) {
  open_with(false);
  const int16_t d = input_places(3);
  const PlacesCase& c = GetParam();
  const uint32_t at = sim::system_store_address(1, 5500 + 20 * 2 + 3);
  board_->node(0).poke32(sim::system_store_space, at, static_cast<uint32_t>(c.value));
  board_->node(0).poke16(sim::system_store_space, at + 4, static_cast<uint16_t>(c.places));
  kv_fixoffs_value v[1]{};
  ASSERT_EQ(cnc_rdfixoffs(handle, 2, 3, v), 0);
  int64_t expected = c.value;
  for (int p = c.places; p > d; --p) expected /= 10;
  for (int p = c.places; p < d; ++p) expected *= 10;
  EXPECT_EQ(v[0].value, expected);
  EXPECT_EQ(v[0].places, d);
  const auto log = server->log_of(21);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 5543);
}

INSTANTIATE_TEST_SUITE_P(Places, FixturePlaces,
                         ::testing::Values(PlacesCase{12345, 4}, PlacesCase{12, 1},
                                           PlacesCase{-987654, 6}, PlacesCase{0, -1}));

TEST_F(FixtureTest, NumberZeroReadsTable479UnhalvedTheActiveCallHalves) {
  macros.fixture(0, 1, 1001).fixture(0, 2, -7).system(5500, 30, 1);
  open_with(true);
  kv_fixoffs_value v[8]{};
  ASSERT_EQ(cnc_rdfixoffs(handle, 0, -1, v), 0);
  EXPECT_EQ(v[0].value, 1001);
  EXPECT_EQ(v[1].value, -7);
  kv_actfixofs a{};
  ASSERT_EQ(cnc_rdactfixofs(handle, -1, &a), 0);
  EXPECT_EQ(a.number, 3);
  EXPECT_EQ(a.axis, -1);
  EXPECT_EQ(a.data[0], 500);
  EXPECT_EQ(a.data[1], -4);
}

struct RefusalCase {
  const char* name;
  std::function<int16_t(uint16_t)> call;
  int16_t result;
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class FixtureRefusals : public FixtureTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FixtureRefusals, SendNothing) {
  open_with(true);
  EXPECT_EQ(GetParam().call(handle), GetParam().result);
  EXPECT_EQ(server->received(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, FixtureRefusals,
    ::testing::Values(RefusalCase{"first_above_last",
                                  [](uint16_t h) {
                                    kv_fixofs r{};
                                    return cnc_rdfixofs(h, 3, 1, 2, sizeof r, &r);
                                  },
                                  3},
                      RefusalCase{"last_beyond_8",
                                  [](uint16_t h) {
                                    kv_fixofs r{};
                                    return cnc_rdfixofs(h, 1, 1, 9, sizeof r, &r);
                                  },
                                  3},
                      RefusalCase{"axis",
                                  [](uint16_t h) {
                                    kv_fixoffs_value v[8]{};
                                    return cnc_rdfixoffs(h, 1, 4, v);
                                  },
                                  4},
                      RefusalCase{"number",
                                  [](uint16_t h) {
                                    kv_fixoffs_value v[8]{};
                                    return cnc_wrfixoffs(h, 0, 1, v);
                                  },
                                  3},
                      // A length short of the head answers 2 before the head is read.
                      RefusalCase{"write_length_short_of_the_head",
                                  [](uint16_t h) {
                                    kv_fixofs r{};
                                    r.first = 3;
                                    r.axis = 1;
                                    r.last = 2;
                                    return cnc_wrfixofs(h, 5, &r);
                                  },
                                  2},
                      RefusalCase{"write_negative_length",
                                  [](uint16_t h) {
                                    kv_fixofs r{};
                                    r.first = 3;
                                    r.axis = 1;
                                    r.last = 2;
                                    return cnc_wrfixofs(h, -1, &r);
                                  },
                                  2},
                      RefusalCase{"length_for_all_axes",
                                  [](uint16_t h) {
                                    kv_fixofs r{};
                                    return cnc_rdfixofs(h, 1, -1, 2, 8 + 2 * 8 * 4 - 1, &r);
                                  },
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixtureTest, LatheAnswers1) {
  cnc = sim::CncImage::lathe();
  open_with(true);
  kv_fixofs r{};
  EXPECT_EQ(cnc_rdfixofs(handle, 1, 1, 1, sizeof r, &r), 1);
}

TEST_F(FixtureTest, WithoutTheOptionBitAnswers6) {
  params[1] = {option_on};
  open_with(true);
  kv_fixofs r{};
  EXPECT_EQ(cnc_rdfixofs(handle, 1, 1, 1, sizeof r, &r), 6);
}

TEST_F(FixtureTest, RangeWriteIsAwaitedInTable480) {
  open_with(true);
  kv_fixofs r{};
  r.first = 2;
  r.axis = -1;
  r.last = 2;
  r.data[0] = 100;
  r.data[1] = -200;
  r.data[2] = 300;
  ASSERT_EQ(cnc_wrfixofs(handle, sizeof r, &r), 0);
  const auto log = server->log_of(22);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].arguments[0], 5541);
  EXPECT_EQ(log[0].data_word(4), static_cast<uint16_t>(input_places(1)));
  EXPECT_EQ(log[2].arguments[0], 5543);
  kv_fixofs back{};
  ASSERT_EQ(cnc_rdfixofs(handle, 2, -1, 2, sizeof back, &back), 0);
  EXPECT_EQ(back.data[1], -200);
  EXPECT_EQ(back.data[2], 300);
}

TEST_F(FixtureTest, AValueThatNeverShowsEndsAfter64Reads) {
  open_with(true);
  server->answer(22, sim::Answer::ok());  // the CNC acknowledges, the table never changes
  kv_fixofs r{};
  r.first = 3;
  r.axis = 2;
  r.last = 3;
  r.data[0] = 55;
  EXPECT_EQ(cnc_wrfixofs(handle, 12, &r), -6);
  EXPECT_EQ(server->log_of(22).size(), 1u);
}

TEST_F(FixtureTest, AValueThatShowsLateIsAccepted) {
  open_with(true);
  const uint32_t cell = cnc.path(1).table_address(480) + 32 * 2 + 4;  // number 3, axis 2
  board_->script_reads(0, 0, cell, 4, std::vector<uint32_t>(63, 1));
  kv_fixofs r{};
  r.first = 3;
  r.axis = 2;
  r.last = 3;
  r.data[0] = 55;
  EXPECT_EQ(cnc_wrfixofs(handle, 12, &r), 0);
}

}  // namespace
}  // namespace kelvo::ncdata::test
