// Program copy: the text the CNC receives and keeps, the refusals that send nothing, the CNC's
// rejections as detail numbers, a CNC that stops taking the text, the folder form's names and
// the 8-digit numbers; the reading is closed after every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/locks.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "programs/typed_state.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

constexpr uint16_t typed_request = 650;
constexpr uint32_t timeout_ms = 30000;

class CopyTest : public core::test::OpenTest {
 public:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    cnc.reset();
    server.reset();
    core::reset_engine_config();
    core::test::OpenTest::TearDown();
  }

  // ----- arranging the CNC -----
  void program(uint32_t number, std::string text) {
    programs.push_back({.number = number, .text = std::move(text)});
  }
  void bit_param(uint16_t number, int32_t value) {
    params.push_back({.number = number, .type = 0, .values = {value}});
  }
  // 8-digit program numbers: parameter 9964 bit 6 and u32 directory slots.
  void eight_digit() {
    bit_param(9964, 0x40);
    o8 = true;
  }
  void open() {
    bit_param(9968, 1);  // the option the calls need
    sim::ParamBuilder builder(image, 1);
    for (const sim::ParamSpec& p : params) builder.add(p);
    builder.build();
    sim::ProgramBuilder memory(image, 1);
    memory.eight_digit(o8).slots(32).memory_chunks(4000);
    for (const sim::ProgramSpec& p : programs) memory.add(p);
    memory.build();
    install(image);
    server = std::make_unique<sim::CncServer>(*board_, image);
    cnc = sim::install_download_handlers(*server, mem(), {{1, programs}});
    h = open_handle();
    ASSERT_NE(h, 0);
  }
  // The CNC rejects every typed download with status 5 and this detail word, once it has
  // started: it gives the ring up and answers at once.
  void reject_downloads(uint16_t detail) {
    server->on(typed_request, [this, detail](const sim::ReceivedRequest& r) {
      download_ring().set_reset_flag(1);
      server->post(r.ring_path, typed_request,
                   sim::Answer::fail(5, {static_cast<uint8_t>(detail), 0}));
      return sim::Answer::ok();
    });
  }

  // ----- the call and what it left -----
  struct Outcome {
    int16_t result;
    int16_t detail;
    int16_t data;
    bool operator==(const Outcome&) const = default;
  };
  Outcome outcome(int16_t result) {
    kv_detail_error d{};
    EXPECT_EQ(cnc_getdtailerr(h, &d), 0);
    return {result, result == 0 ? int16_t{0} : d.number, result == 0 ? int16_t{0} : d.data};
  }
  Outcome copy(int32_t source, int32_t destination) {
    return outcome(cnc_copyprog(h, source, destination));
  }
  Outcome copy_named(const char* source, const char* destination) {
    return outcome(cnc_pdf_copy(h, source, destination));
  }

  // The reading closed, the upload flag clear, the download ended and its lock free.
  void expect_closed() {
    EXPECT_EQ(connection_of(h)->upload_active, 0);
    with_connection(h, [] {
      EXPECT_EQ(core::program_context_of()->open, 0);
      EXPECT_EQ(core::held_count(core::download_channel), 0);
      EXPECT_EQ(typed().typed, typed_idle);
    });
  }

  // Everything the CNC took from the download ring in its last job.
  std::string received() {
    std::string out;
    if (auto job = cnc->last_job(1)) {
      for (const auto& r : job->records) out.append(r.begin(), r.end());
    }
    return out;
  }
  static std::string without_blanks(std::string s) {
    std::erase(s, ' ');
    return s;
  }

  sim::BusMemory& mem() { return board_->node(0); }
  sim::RingView download_ring() { return image.path(1).ring_view(mem(), sim::channel::download); }
  uint32_t now() { return clock_.tick_ms(); }

  sim::CncImage image = sim::CncImage::mill();
  std::vector<sim::ParamSpec> params;
  std::vector<sim::ProgramSpec> programs;
  bool o8 = false;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::DownloadCnc> cnc;
  uint16_t h = 0;
};

const std::string program_a = "O0001(A)\nG01X10.\nM30\n%";

// The text as the CNC must receive it: a blank before every LF or "%" that ends an even count
// of characters since the last one, the leading LF included.
std::string with_parity_blanks(const std::string& text) {
  std::string out;
  size_t since = 0;
  for (const char ch : "\n" + text) {
    const bool ends = ch == '\n' || ch == '%';
    if (ends && since % 2 == 0) out += ' ';
    out += ch;
    since = ends ? 0 : since + 1;
  }
  return out;
}

// Blocks of lengths 1 to 37 in turn, over several pieces of 256 characters.
std::string long_program(const std::string& first_line, size_t blocks) {
  std::string text = first_line + "\n";
  for (size_t i = 0; i < blocks; ++i) text += "N" + std::string(i % 37, '7') + "\n";
  return text + "M30\n%";
}

// ----- the copy -----

struct CopyCase {
  const char* name;
  bool eight_digits;
  std::string source_text;
  int32_t source;
  int32_t destination;
  std::string copied_text;  // the source's text under the destination's number
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class Copies : public CopyTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(Copies, SendTheRenumberedTextAndTheCncKeepsIt) {
  const CopyCase& c = GetParam();
  if (c.eight_digits) eight_digit();
  program(c.source == 0 ? (c.eight_digits ? 100000000u : 10000u) : uint32_t(c.source),
          c.source_text);
  open();
  ASSERT_EQ(copy(c.source, c.destination), (Outcome{0, 0, 0}));
  const std::string sent = with_parity_blanks(c.copied_text);
  EXPECT_EQ(received().substr(0, sent.size()), sent);
  EXPECT_EQ(without_blanks(cnc->program(uint32_t(c.destination))), without_blanks(c.copied_text));
  EXPECT_EQ(server->log_of(typed_request).size(), 1u);
  EXPECT_EQ(server->log_of(typed_request).at(0).arguments[1], 0);  // type 0: an NC program
  expect_closed();
}

INSTANTIATE_TEST_SUITE_P(
    Copy, Copies,
    ::testing::Values(
        CopyCase{"ShortProgram", false, program_a, 1, 2, "O0002(A)\nG01X10.\nM30\n%"},
        CopyCase{"OverSeveralPieces", false, long_program("O0001(LONG)", 120), 1, 4321,
                 long_program("O4321(LONG)", 120)},
        CopyCase{"ProgramZeroKeptAs10000", false, "O0000\nG01X1.\n%", 0, 5, "O0005\nG01X1.\n%"},
        CopyCase{"EightDigits", true, "O00000001(A)\nG01X10.\nM30\n%", 1, 12345678,
                 "O12345678(A)\nG01X10.\nM30\n%"},
        CopyCase{"EightDigitsLowNumber", true, "O00000001\nM30\n%", 1, 7, "O00000007\nM30\n%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyTest, FolderFormCopiesByName) {
  program(1, program_a);
  open();
  EXPECT_EQ(copy_named("O1", "O2"), (Outcome{0, 0, 0}));
  EXPECT_EQ(without_blanks(cnc->program(2)), "O0002(A)\nG01X10.\nM30\n%");
  expect_closed();
}

TEST_F(CopyTest, ProtectionLiftedByParameter3202Bit6) {
  program(9001, "O9001\nM99\n%");
  bit_param(3202, 0x50);
  open();
  EXPECT_EQ(copy(9001, 2), (Outcome{0, 0, 0}));
  EXPECT_EQ(without_blanks(cnc->program(2)), "O0002\nM99\n%");
}

// ----- the CNC's answers -----

struct AnswerCase {
  const char* name;
  std::function<void(CopyTest&)> arrange;
  int16_t result;
  int16_t detail;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class CncAnswers : public CopyTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CncAnswers, BecomeTheResultAndTheCopyCloses) {
  const AnswerCase& c = GetParam();
  program(1, program_a);
  open();
  c.arrange(*this);
  EXPECT_EQ(copy(1, 2), (Outcome{c.result, c.detail, 0}));
  expect_closed();
}

std::function<void(CopyTest&)> rejecting(uint16_t detail) {
  return [detail](CopyTest& t) { t.reject_downloads(detail); };
}

INSTANTIATE_TEST_SUITE_P(
    Copy, CncAnswers,
    ::testing::Values(
        AnswerCase{"RejectedWithDetail1", rejecting(1), 5, 3},
        AnswerCase{"RejectedWithDetail2", rejecting(2), 5, 12},
        AnswerCase{"RejectedWithDetail3", rejecting(3), 5, 13},
        AnswerCase{"RejectedWithDetail4", rejecting(4), 5, 14},
        AnswerCase{"RejectedWithDetail5", rejecting(5), 5, 15},
        AnswerCase{"RejectedWithAnotherDetail", rejecting(9), 5, 0},
        // The CNC keeps a program 2 already: its own refusal, detail 2.
        AnswerCase{"DestinationTaken", [](CopyTest& t) { ASSERT_EQ(t.copy(1, 2).result, 0); }, 5,
                   12},
        AnswerCase{"StartRefused",
                   [](CopyTest& t) { t.server->script(typed_request, {sim::Answer::fail(1)}); }, 1,
                   0},
        AnswerCase{"StartBusy",
                   [](CopyTest& t) { t.server->script(typed_request, {sim::Answer::busy()}); }, 25,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// A CNC that stops taking the text: the copy gives up after the CNC time-out without progress,
// ends the download all the same and closes its reading.
TEST_F(CopyTest, StoppedCncGivesUpAfterTheTimeOut) {
  program(1, long_program("O0001", 400));
  open();
  sim::DownloadOptions held = cnc->options();
  held.held = true;
  cnc->set_options(held);
  const uint32_t before = now();
  EXPECT_EQ(copy(1, 2).result, 13);
  EXPECT_GE(now() - before, timeout_ms);
  EXPECT_LT(now() - before, 10 * timeout_ms);
  expect_closed();
}

// A link lost while the copy runs (here when the CNC takes the start) ends the call with the
// link's code and leaves no reading open behind.
TEST_F(CopyTest, LostLinkLeavesNoReadingOpen) {
  program(1, program_a);
  open();
  server->on(typed_request, [this](const sim::ReceivedRequest&) {
    board_->set_link_up(0, false);
    return sim::Answer::ok();
  });
  EXPECT_LT(cnc_copyprog(h, 1, 2), 0);
  EXPECT_EQ(server->log_of(typed_request).size(), 1u);
  EXPECT_EQ(connection_of(h)->upload_active, 0);
  with_connection(h, [] { EXPECT_EQ(core::program_context_of()->open, 0); });
}

// ----- refusals of the copy itself: nothing reaches the CNC -----

struct RefusalCase {
  const char* name;
  std::function<void(CopyTest&)> arrange;
  int32_t source;
  int32_t destination;
  int16_t result;
  int16_t detail;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

void with_program_a(CopyTest& t) { t.program(1, program_a); }

class CopyRefusals : public CopyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CopyRefusals, AnswerWithTheirDetailAndSendNothing) {
  const RefusalCase& c = GetParam();
  c.arrange(*this);
  open();
  EXPECT_EQ(copy(c.source, c.destination), (Outcome{c.result, c.detail, 0}));
  EXPECT_TRUE(server->log_of(typed_request).empty());
  expect_closed();
}

INSTANTIATE_TEST_SUITE_P(
    Copy, CopyRefusals,
    ::testing::Values(
        RefusalCase{"SameNumber", with_program_a, 1, 1, 5, 14},
        RefusalCase{"DestinationBeyondFourDigits", with_program_a, 1, 10000, 5, 2},
        RefusalCase{"NegativeDestination", with_program_a, 1, -1, 5, 2},
        RefusalCase{"SourceAbsent", with_program_a, 7, 2, 5, 1},
        RefusalCase{"NegativeSource", with_program_a, -1, 2, 5, 1},
        RefusalCase{"SourceBeyondFourDigits", with_program_a, 10000, 2, 5, 1},
        // The new number would overwrite the first line's other characters.
        RefusalCase{"FirstLineWithTwoDigits", [](CopyTest& t) { t.program(12, "O12\nG01X1.\n%"); },
                    12, 2, 5, 1},
        RefusalCase{"FirstLineWithFiveDigits",
                    [](CopyTest& t) { t.program(12, "O00012\nG01X1.\n%"); }, 12, 2, 5, 1},
        RefusalCase{"FirstLineWithoutO", [](CopyTest& t) { t.program(12, "G01X1.\nM30\n%"); }, 12,
                    2, 5, 1},
        RefusalCase{"FourDigitLineInEightDigitMode",
                    [](CopyTest& t) {
                      t.eight_digit();
                      t.program(1, program_a);
                    },
                    1, 2, 5, 1},
        RefusalCase{"ProtectedNineThousands",
                    [](CopyTest& t) {
                      t.program(9001, "O9001\nM99\n%");
                      t.bit_param(3202, 0x10);
                    },
                    9001, 2, 7, 0},
        RefusalCase{"ProtectedEightThousands",
                    [](CopyTest& t) {
                      t.program(8001, "O8001\nM99\n%");
                      t.bit_param(3202, 0x01);
                    },
                    8001, 2, 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An upload open on the connection keeps its reading: the copy takes no part of it.
TEST_F(CopyTest, OpenUploadIsLeftAlone) {
  program(1, program_a);
  open();
  ASSERT_EQ(cnc_upstart(h, 1), 0);
  EXPECT_EQ(copy(1, 2), (Outcome{5, 1, 0}));
  EXPECT_NE(connection_of(h)->upload_active, 0);
  EXPECT_TRUE(server->log_of(typed_request).empty());
  EXPECT_EQ(cnc_upend(h), 0);
}

// ----- the folder form: names -----

struct NameCase {
  const char* name;
  const char* source;
  const char* destination;
  int16_t result;
  int16_t detail;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class CopyNames : public CopyTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CopyNames, AnswerFiveAndSendNothing) {
  const NameCase& c = GetParam();
  program(1, program_a);
  open();
  EXPECT_EQ(copy_named(c.source, c.destination), (Outcome{c.result, c.detail, 0}));
  EXPECT_TRUE(server->log_of(typed_request).empty());
  expect_closed();
}

INSTANTIATE_TEST_SUITE_P(
    Folder, CopyNames,
    ::testing::Values(NameCase{"SourceOAlone", "O", "O2", 5, 1},
                      NameCase{"DestinationWithLetter", "O1", "O2A", 5, 2},
                      // Number 0 would overwrite the program the CNC keeps as 0.
                      NameCase{"DestinationZero", "O1", "O0", 5, 2},
                      NameCase{"DestinationFolderPath", "O1", "//CNC_MEM/O2", 5, 2},
                      NameCase{"DestinationFiveDigits", "O1", "O10000", 5, 2},
                      NameCase{"SourceMdi", "MDI", "O2", 5, 1},
                      NameCase{"DestinationMdi", "O1", "MDI", 5, 2},
                      NameCase{"Empty", "", "O2", 5, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::programs::test
