// Fixture offsets as NC text, read and written inside a handle's connection on the simulated
// mill (axes X, Y, Z with 3 input decimals, fixture offsets in table 480, no parameter 100) and
// on the loader machine (the same axes and offsets as macro variables only, parameter 100 bit 3
// set): the reader's words and values, its refusals and line state, the writer's lines, line
// ends and room.
#include "programs/offset_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "kelvo32.h"
#include "programs/typed_state.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/program_state_data.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

constexpr int32_t no_change = INT32_MIN;  // a table entry for "as the preset has it"

class OffsetTextTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    server_.reset();
    OpenTest::TearDown();
  }
  // The preset, changed by `arrange`, served with its handlers and opened; the typed download
  // and the data upload at the start of their offset text.
  void open(sim::Preset preset = sim::Preset::mill,
            const std::function<void(sim::Machine&)>& arrange = nullptr) {
    sim::Machine m = sim::make_machine(preset);
    if (arrange) arrange(m);
    cnc_ = m.build();
    install(cnc_);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    sim::install_handlers(m, *server_, board_->node(0));
    h_ = open_handle();
    ASSERT_NE(h_, 0);
    with_connection(h_, [] {
      typed_transfer_state& s = typed();
      s.typed = typed_offset_text;
      s.data_upload = data_upload_offsets;
    });
  }
  int16_t parse(std::string_view text) {
    return with_connection(
        h_, [&] { return parse_offset_text(text.data(), static_cast<int32_t>(text.size())); });
  }
  // One upload step into a room of `room` characters: the result, the text (empty unless 0).
  struct step {
    int16_t rc;
    std::string text;
  };
  step build(int32_t room) {
    std::vector<char> buffer(static_cast<size_t>(room) + 8, '#');
    int32_t length = room;
    const int16_t rc =
        with_connection(h_, [&] { return build_offset_text(buffer.data(), &length); });
    if (rc != 0) return {rc, {}};
    EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
    EXPECT_EQ(buffer[static_cast<size_t>(room)], '#') << "past the room";
    return {rc, std::string(buffer.data(), static_cast<size_t>(length))};
  }
  std::string build_all(int32_t room) {
    std::string all;
    for (int i = 0; i < 20; ++i) {
      const step s = build(room);
      if (s.rc == -2) return all;
      EXPECT_EQ(s.rc, 0);
      if (s.rc != 0) return all;
      all += s.text;
    }
    ADD_FAILURE() << "the text never ended";
    return all;
  }
  typed_transfer_state state() {
    return with_connection(h_, [] { return typed(); });
  }
  uint16_t detail() {
    return with_connection(h_, [] { return core::current_connection()->detail_words[0]; });
  }
  void clear_detail() {
    with_connection(h_, [] { core::current_connection()->detail_words[0] = 0; });
  }
  int32_t offset(int16_t number, int16_t axis) {
    kv_fixofs r{};
    EXPECT_EQ(cnc_rdfixofs(h_, number, axis, number, 12, &r), 0);
    return r.data[0];
  }
  // A value of table 480, where the mill keeps its offsets.
  void put_offset(int16_t number, int16_t axis, int32_t value) {
    const uint32_t at = cnc_.path(1).table_address(480) + (number - 1) * 32u + (axis - 1) * 4u;
    board_->node(0).poke32(cnc_.path(1).entry_of(480).space, at, static_cast<uint32_t>(value));
  }

  sim::CncImage cnc_;
  std::unique_ptr<sim::CncServer> server_;
  uint16_t h_ = 0;
};

// ----- the reader -----

TEST_F(OffsetTextTest, LinesSetAndAddOffsetsAndG91Stays) {
  open();
  ASSERT_EQ(state().line_state, 0);
  EXPECT_EQ(parse("%\r\nG10G90L21P3X100.Z-5.\r\n"), 0);
  EXPECT_EQ(state().line_state, 1);
  EXPECT_EQ(offset(3, 1), 100000);
  EXPECT_EQ(offset(3, 2), 0);
  EXPECT_EQ(offset(3, 3), -5000);
  EXPECT_EQ(parse("G91 X1.\n"), 0);  // no G10: not an offset line
  EXPECT_EQ(offset(3, 1), 100000);
  EXPECT_EQ(parse("G10 L21 P3 G91 X1.\n"), 0);
  EXPECT_EQ(offset(3, 1), 101000);
  EXPECT_EQ(state().incremental, 1);
  EXPECT_EQ(parse("G10 L21 P3 X-0.5 (STILL G91)\n"), 0);
  EXPECT_EQ(offset(3, 1), 100500);
  EXPECT_EQ(offset(1, 1), 12500);  // the preset's offset 1 untouched
}

TEST_F(OffsetTextTest, TheModalG91OfTheCncMakesTheTextIncremental) {
  open(sim::Preset::mill, [](sim::Machine& m) {
    // Group 2 (G90/G91) of the active block: G91, commanded (bit 7 of the code read).
    m.path(1).builders.push_back([](sim::CncImage& cnc, uint16_t path, const sim::PathData&) {
      sim::ModalArea(cnc, path).group(2, 1, true);
    });
  });
  EXPECT_EQ(parse("%\nG10 L21 P1 X1. Y1.\n"), 0);
  EXPECT_EQ(state().incremental, 1);
  EXPECT_EQ(offset(1, 1), 13500);
  EXPECT_EQ(offset(1, 2), -2000);
}

struct parse_case {
  const char* name;
  std::vector<std::pair<std::string, int16_t>> steps;  // each step's text and result
  uint16_t detail;                                     // the last step's first detail word
  int32_t x;                                           // offset 1, X, afterwards (no_change: 12500)
};
std::ostream& operator<<(std::ostream& os, const parse_case& c) { return os << c.name; }

class OffsetTextParse : public OffsetTextTest, public ::testing::WithParamInterface<parse_case> {};

TEST_P(OffsetTextParse, ResultDetailAndOffset) {
  open();
  const parse_case& c = GetParam();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    clear_detail();
    EXPECT_EQ(parse(c.steps[i].first), c.steps[i].second) << "step " << i;
  }
  if (c.steps.back().second == 5) {
    EXPECT_EQ(detail(), c.detail);
  }
  EXPECT_EQ(offset(1, 1), c.x == no_change ? 12500 : c.x);
  EXPECT_EQ(offset(1, 2), -3000);
}

const std::string over_the_step_limit = "%\n" + std::string(32765, ' ') + "\n";
const std::string at_the_step_limit = "%\nG10L21P1X2." + std::string(32767 - 15, ' ') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, OffsetTextParse,
    ::testing::Values(
        parse_case{"first_line_skipped", {{"G10 L21 P1 X9.\n", 0}}, 0, no_change},
        parse_case{"blanks_and_comments", {{"%\nG10 L21 P1 (SET X) X 2 .(MM)\n", 0}}, 0, 2000},
        parse_case{"percent_gets_a_line_end", {{"%\nG10 L21 P1 X4.\n%", 0}}, 0, 4000},
        parse_case{"last_p_names_the_offset", {{"%\nG10 L21 P2 P1 X3.\n", 0}}, 0, 3000},
        parse_case{"no_p_not_an_offset_line", {{"%\nG10 L21 X3.\n", 0}}, 0, no_change},
        parse_case{"wide_value", {{"%\nG10 L21 P1 X99999999999.\n", 5}}, 1, no_change},
        parse_case{"wide_integer", {{"%\nG10 L21 P1 X4294967297\n", 5}}, 1, no_change},
        parse_case{"wide_word", {{"%\nG10 L21 P65537 X1.\n", 5}}, 1, no_change},
        parse_case{"semicolon", {{"%\nG10 L21 P1 X1.5 Y-2.;\n", 5}}, 1, no_change},
        parse_case{"unknown_address", {{"%\nN5 G10 L21 P1 X1.\n", 5}}, 1, no_change},
        parse_case{"value_without_digits", {{"%\nG10 L21 P1 X\n", 5}}, 1, no_change},
        parse_case{"mid_line", {{"%\nG10 L21 P1 X1.", 5}, {"%\nG10 L21 P1 X1.\n", 0}}, 0, 1000},
        parse_case{"nothing_kept", {{" \r (ONLY A COMMENT", 5}}, 1, no_change},
        parse_case{"p0", {{"%\nG10 L21 P0 X1.\n", 5}}, 1, no_change},
        parse_case{"p9", {{"%\nG10 L21 P9 X1.\n", 5}}, 1, no_change},
        parse_case{"g11", {{"%\nG10 G11 L21 P1 X1.\n", 5}}, 1, no_change},
        parse_case{"l20", {{"%\nG10 L20 L21 P1 X1.\n", 5}}, 1, no_change},
        parse_case{"p1_5", {{"%\nG10 L21 P1.5 X1.\n", 5}}, 1, no_change},
        parse_case{"incremental_sum_beyond_32_bits",
                   {{"%\nG10 G90 L21 P1 X2147483.\n", 0}, {"G10 G91 L21 P1 X1.\n", 5}},
                   1,
                   2147483000},
        parse_case{
            "a_failed_line_keeps_g90",
            {{"%\nG10 L21 P1 X1.\n", 0}, {"G10 G91 L21 P1 X1.;\n", 5}, {"G10 L21 P1 X5.\n", 0}},
            0,
            5000},
        parse_case{"after_the_percent_line",
                   {{"%\nG10 L21 P1 X1.\n%\nG10 L21 P1 X7.\n", 0}, {"G10 L21 P1 X5.\n", -2}},
                   0,
                   1000},
        parse_case{"step_of_32767_bytes", {{at_the_step_limit, 0}}, 0, 2000},
        parse_case{"step_over_32767_bytes", {{over_the_step_limit, 2}}, 0, no_change}),
    [](const auto& info) { return std::string(info.param.name); });

struct value_case {
  const char* text;
  int16_t places;
  bool valid;
  int32_t value;
  size_t end;  // where the reader stopped
};

TEST(OffsetAxisValue, DigitsPointAndPlaces) {
  const value_case cases[] = {
      {"10.5", 3, true, 10500, 4},
      {"10", 3, true, 10, 2},
      {"-.25", 3, true, -250, 4},
      {"1.23456", 3, true, 1234, 7},
      {"1.5Y2.", 3, true, 1500, 3},  // the letter stands for the missing digits
      {"1.5", 0, true, 1, 3},
      {"2147483.647", 3, true, INT32_MAX, 11},
      {"-2147483.648", 3, true, INT32_MIN, 12},
      {"0007", 3, true, 7, 4},
      {"2147483.648", 3, false, 0, 0},
      {"99999999999.", 3, false, 0, 0},
      {"123456789012345678901234567890", 0, false, 0, 0},
      {"1.2;", 3, false, 0, 0},
      {"1.-", 3, false, 0, 0},
      {"-", 3, false, 0, 0},
      {".", 3, false, 0, 0},
      {"", 3, false, 0, 0},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t at = 0;
    int32_t v = 77;
    EXPECT_EQ(read_offset_axis_value(c.text, at, c.places, v), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(at, c.end);
  }
}

TEST(OffsetAxisValue, Written) {
  const struct {
    int32_t value;
    int16_t places;
    const char* text;
  } cases[] = {
      {5, 3, "0.005"},
      {5, 0, "5"},
      {-1500, 3, "-1.500"},
      {-5, 3, "-0.005"},
      {0, 3, "0.000"},
      {123456, 4, "12.3456"},
      {INT32_MIN, 3, "-2147483.648"},
      {INT32_MAX, 0, "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_offset_axis_value(c.value, c.places), c.text);
}

// ----- the writer -----

// The offsets of the mill and of the loader machine's path 1 as text with LF line ends
// (parameter 100 bit 3 on the loader machine): 1 and 2 as the presets have them, 3 to 8 zero.
const std::string mill_text =
    "% \n"
    "G10 G90 L21 P1 X    12.500 Y    -3.000 Z     0.000 \n"
    "G10 G90 L21 P2 X   212.500 Y    48.000 Z    -1.500 \n"
    "G10 G90 L21 P3 X     0.000 Y     0.000 Z     0.000 \n"
    "G10 G90 L21 P4 X     0.000 Y     0.000 Z     0.000 \n"
    "G10 G90 L21 P5 X     0.000 Y     0.000 Z     0.000 \n"
    "G10 G90 L21 P6 X     0.000 Y     0.000 Z     0.000 \n"
    "G10 G90 L21 P7 X     0.000 Y     0.000 Z     0.000 \n"
    "G10 G90 L21 P8 X     0.000 Y     0.000 Z     0.000 \n"
    "%";

TEST_F(OffsetTextTest, TwoAxesLineWithItsEvenLength) {
  open(sim::Preset::mill, [](sim::Machine& m) {
    m.image.path(1).info().controlled_axes = 2;
    m.path(1).set_param({.number = 100, .type = 0, .values = {0x08}});
  });
  put_offset(1, 1, -1500);
  put_offset(1, 2, 0);
  const step s = build(1024);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.text.substr(0, 43), "% \nG10 G90 L21 P1 X    -1.500 Y     0.000 \n");
  EXPECT_EQ(s.text.back(), '%');
  EXPECT_EQ(state().offset_counter, 10);
}

TEST_F(OffsetTextTest, WithoutParameter100Bit3LinesEndLfCrCr) {
  open();  // the mill lacks parameter 100
  const step s = build(1024);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.text.substr(0, 62),
            "% \n\r\r"
            "G10 G90 L21 P1 X    12.500 Y    -3.000 Z     0.000 \n\r\r"
            "G10");
  EXPECT_EQ(s.text.size(), 5u + 8 * 54 + 1);
}

TEST_F(OffsetTextTest, AxesWithoutLetterNamesLeaveTheLinesOut) {
  open(sim::Preset::loader, [](sim::Machine& m) {
    m.path(1).set_param(
        {.number = 1020, .type = 1, .kind = sim::ValueKind::per_axis, .values = {0, 0, 0}});
  });
  EXPECT_EQ(build_all(256), "% \n%");
}

TEST_F(OffsetTextTest, StepsTakeWhatFitsWithTheNul) {
  ASSERT_EQ(mill_text.size(), 420u);
  const struct {
    int32_t room;
    std::vector<size_t> steps;  // characters of each step until -2
  } cases[] = {
      {300, {3 + 5 * 52, 3 * 52 + 1}},
      {421, {420}},     // all of it with its NUL
      {420, {419, 1}},  // the "%" waits for the next step
      {263, {3 + 4 * 52, 4 * 52 + 1}},
      {256, {3 + 4 * 52, 4 * 52 + 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    open(sim::Preset::loader);
    std::string all;
    for (size_t expected : c.steps) {
      const step s = build(c.room);
      ASSERT_EQ(s.rc, 0);
      EXPECT_EQ(s.text.size(), expected);
      all += s.text;
    }
    EXPECT_EQ(all, mill_text);
    const step end = build(c.room);
    EXPECT_EQ(end.rc, -2);
    TearDown();
    SetUp();
  }
}

TEST_F(OffsetTextTest, RoomBelow256Answers2AndTheTextEndsWithMinus2) {
  open(sim::Preset::loader);
  std::vector<char> buffer(300, '#');
  int32_t length = 255;
  EXPECT_EQ(with_connection(h_, [&] { return build_offset_text(buffer.data(), &length); }), 2);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(state().offset_counter, 0);
  EXPECT_EQ(build_all(1024), mill_text);
  length = 1024;
  EXPECT_EQ(with_connection(h_, [&] { return build_offset_text(buffer.data(), &length); }), -2);
  EXPECT_EQ(length, 0);
}

TEST_F(OffsetTextTest, TheTextReadBackSetsTheSameOffsets) {
  open();
  put_offset(4, 2, -123456);
  const std::string text = build_all(1024);
  put_offset(4, 2, 0);
  put_offset(1, 1, 0);
  EXPECT_EQ(parse(text), 0);
  EXPECT_EQ(state().line_state, 2);
  EXPECT_EQ(offset(4, 2), -123456);
  EXPECT_EQ(offset(1, 1), 12500);
  EXPECT_EQ(offset(2, 3), -1500);
}

// A CNC that reports more controlled axes than its 8 axis slots: the text covers the slots,
// whose unnamed axes (names '4' to '8') have no words.
TEST_F(OffsetTextTest, AxisCountsBeyondTheSlotsAreBounded) {
  open(sim::Preset::loader, [](sim::Machine& m) { m.image.path(1).info().controlled_axes = 200; });
  EXPECT_EQ(build_all(1024), mill_text);
  EXPECT_EQ(parse("%\nG10 L21 P5 Z-1.\n"), 0);
  EXPECT_EQ(offset(5, 3), -1000);
}

// The loader machine reads and writes its fixture offsets through macro variables (requests 21
// and 22): a CNC that refuses them.
TEST_F(OffsetTextTest, OffsetsTheCncCannotReadOrWrite) {
  const struct {
    uint16_t refused;
    int16_t parsed;
    int16_t built;
  } cases[] = {{21, -6, -6}, {22, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    open(sim::Preset::loader);
    server_->answer(c.refused, sim::Answer::fail(5));
    clear_detail();
    EXPECT_EQ(parse("%\nG10 L21 P1 X1.\n"), c.parsed);
    if (c.parsed == 5) {
      EXPECT_EQ(detail(), 1);
    }
    std::vector<char> buffer(600, '#');
    int32_t length = 600;
    EXPECT_EQ(with_connection(h_, [&] { return build_offset_text(buffer.data(), &length); }),
              c.built);
    if (c.built != 0) {
      EXPECT_EQ(length, 0);
      EXPECT_EQ(state().offset_counter, 0);  // the next step starts over
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace kelvo::programs::test
