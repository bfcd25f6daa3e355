// Null pointer arguments of the exports: every required pointer that is null answers 2 before
// the worker runs (the board sees only the frame's link check), with the error line and the
// last-call record of any failing call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/trace_log.h"
#include "kelvo32.h"
#include "tests/core/open_fixture.h"

namespace kelvo::core::test {
namespace {

// Room for every output of the calls below.
struct Buffers {
  kv_detail_error detail{};
  int16_t path = 0, highest = 0;
  int16_t figures = 0, input[8] = {}, output[8] = {};
  uint8_t bytes[64] = {};
  const char* text = "AB";
  char converted[16] = {};
};

struct NullCase {
  const char* name;  // export and the argument that is null
  const char* export_name;
  std::function<int16_t(uint16_t, Buffers&)> call;
};

std::vector<NullCase> null_cases() {
  return {
      {"GetdtailerrDetail", "cnc_getdtailerr",
       [](uint16_t h, Buffers&) { return cnc_getdtailerr(h, nullptr); }},
      {"Getdtailerr2Detail", "cnc_getdtailerr2",
       [](uint16_t h, Buffers&) { return cnc_getdtailerr2(h, nullptr); }},
      {"GetpathPath", "cnc_getpath",
       [](uint16_t h, Buffers& b) { return cnc_getpath(h, nullptr, &b.highest); }},
      {"GetpathHighest", "cnc_getpath",
       [](uint16_t h, Buffers& b) { return cnc_getpath(h, &b.path, nullptr); }},
      {"RdfbusmemBuffer", "cnc_rdfbusmem",
       [](uint16_t h, Buffers&) { return cnc_rdfbusmem(h, 0, 1, 0x100, 4, nullptr); }},
      {"WrfbusmemBuffer", "cnc_wrfbusmem",
       [](uint16_t h, Buffers&) { return cnc_wrfbusmem(h, 0, 1, 0x100, 4, nullptr); }},
      {"RdpmcrngRecord", "pmc_rdpmcrng",
       [](uint16_t h, Buffers&) { return pmc_rdpmcrng(h, 5, 0, 0, 3, 12, nullptr); }},
      {"WrpmcrngRecord", "pmc_wrpmcrng",
       [](uint16_t h, Buffers&) { return pmc_wrpmcrng(h, 12, nullptr); }},
      {"FtosjisSource", "cnc_ftosjis",
       [](uint16_t h, Buffers& b) { return cnc_ftosjis(h, nullptr, b.converted); }},
      {"FtosjisDestination", "cnc_ftosjis",
       [](uint16_t h, Buffers& b) { return cnc_ftosjis(h, b.text, nullptr); }},
      {"GetfigureFigures", "cnc_getfigure",
       [](uint16_t h, Buffers& b) { return cnc_getfigure(h, 0, nullptr, b.input, b.output); }},
      {"GetfigureInput", "cnc_getfigure",
       [](uint16_t h, Buffers& b) { return cnc_getfigure(h, 0, &b.figures, nullptr, b.output); }},
      {"GetfigureOutput", "cnc_getfigure",
       [](uint16_t h, Buffers& b) { return cnc_getfigure(h, 0, &b.figures, b.input, nullptr); }},
  };
}

class NullArgument : public OpenTest, public ::testing::WithParamInterface<NullCase> {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    h_ = open_on(sim::CncImage::mill());
    c_ = connection_of(h_);
    // What the frame's link check alone costs on the board: a call whose worker reads nothing.
    kv_detail_error detail{};
    const uint64_t before = board_->transfers();
    ASSERT_EQ(cnc_getdtailerr(h_, &detail), 0);
    link_check_transfers_ = board_->transfers() - before;
  }
  uint16_t h_ = 0;
  connection* c_ = nullptr;
  uint64_t link_check_transfers_ = 0;
};

TEST_P(NullArgument, AnswersTwoBeforeTheWorker) {
  const NullCase& k = GetParam();
  set_trace_level(1);
  c_->detail_words[0] = 11;
  c_->detail_words[1] = 22;
  Buffers buffers;
  const Buffers untouched = buffers;
  mark_trace();
  const uint64_t before = board_->transfers();
  EXPECT_EQ(k.call(h_, buffers), 2);
  EXPECT_EQ(board_->transfers() - before, link_check_transfers_);
  EXPECT_EQ(std::memcmp(&buffers, &untouched, sizeof buffers), 0);
  EXPECT_EQ(c_->detail_words[0], 11);
  EXPECT_EQ(c_->detail_words[1], 22);
  const std::vector<std::string> lines = trace_texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(std::string(k.export_name) + "(", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("00000000H"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " 2") << lines[0];
  EXPECT_STREQ(c_->last_call.name, k.export_name);
  EXPECT_EQ(c_->last_call.result, 2);
}

INSTANTIATE_TEST_SUITE_P(Exports, NullArgument, ::testing::ValuesIn(null_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::core::test
