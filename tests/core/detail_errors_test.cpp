// The detail codes: the detail words of the last failure, and the classes of a busy answer by
// last call, transfer flags, CNC and PMC signals and main program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/connection.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::core::test {
namespace {

using sim::CncImage;

// Lies outside the byte range 0 to 255, so an int field can hold either a signal value or this
// mark. For parameter 9964 it means that the parameter is not created at all.
constexpr int unreadable = -1;
enum : uint8_t { download = 1, dnc = 2, upload = 4 };

class DetailTest : public OpenTest {
 protected:
  // The record of the handle's last call, as the frame leaves it.
  void last_call(uint16_t h, const char* name, int16_t result, int32_t program = 0) {
    connection* c = connection_of(h);
    // Clearing first keeps the name terminated: at most size - 1 characters are copied, so the
    // last byte stays zero even for a name that fills the field.
    std::memset(c->last_call.name, 0, sizeof c->last_call.name);
    std::strncpy(c->last_call.name, name, sizeof c->last_call.name - 1);
    c->last_call.result = result;
    c->last_call.program_number = program;
  }
  // A PMC on `path` with F(base) and F(base + 53) as given (unreadable: outside every area).
  static void signals(CncImage& cnc, uint16_t path, uint16_t base, int f0, int f53) {
    sim::PmcBuilder pmc(cnc, path);
    // The extent of the F area decides what can be read. 100 bytes reach base + 99 and hold both
    // signals; 53 bytes end at base + 52, one short of the second; 47 bytes from base + 53 hold
    // the second without the first. With neither, an R area still gives the path a PMC, but one
    // without F.
    if (f0 != unreadable && f53 != unreadable)
      pmc.area('F', base, 100);
    else if (f0 != unreadable)
      pmc.area('F', base, 53);
    else if (f53 != unreadable)
      pmc.area('F', static_cast<uint16_t>(base + 53), 47);
    else
      pmc.area('R', 0, 10);
    if (f0 != unreadable) pmc.set_bytes('F', base, {static_cast<uint8_t>(f0)});
    if (f53 != unreadable)
      pmc.set_bytes('F', static_cast<uint16_t>(base + 53), {static_cast<uint8_t>(f53)});
  }
};

// Cases name the fields they change. The defaults describe a last call that failed with -1 on an
// idle control: both signals readable and 0, no alarm, no open transfer, expected class 0.
struct ExplainCase {
  const char* name;
  const char* last_call;
  int16_t last_result = -1;
  int32_t program = 0;  // the last call's program number
  uint8_t flags = 0;    // transfers open on the handle
  uint8_t run_state = 0;
  uint8_t alarm = 0;
  int f0 = 0;   // F(B)
  int f53 = 0;  // F(B + 53)
  // Left undefined by default, and then no main program is recognised: MainProgramWithoutParameter
  // has equal numbers and still expects class 0.
  int param_9964 = unreadable;
  uint32_t main_program = 0;
  int16_t result = 0;
  int16_t detail_class = 0;
};

class Explain : public DetailTest, public ::testing::WithParamInterface<ExplainCase> {};

TEST_P(Explain, ClassifiesTheLastCall) {
  const ExplainCase& e = GetParam();
  CncImage cnc = CncImage::mill();
  signals(cnc, 1, 0, e.f0, e.f53);
  // Byte 0 of table 28 is the run state and byte 0 of table 11 the alarm bits; the main program is
  // the long at the start of table 13. All of it goes into the image before open_on takes it.
  cnc.path(1).table_bytes(28, 0, {e.run_state}).table_bytes(11, 0, {e.alarm});
  cnc.path(1).table_long(13, 0, e.main_program);
  if (e.param_9964 != unreadable)
    sim::ParamBuilder(cnc).add({.number = 9964, .type = 0, .values = {e.param_9964}}).build();
  const uint16_t h = open_on(cnc);
  ASSERT_NE(h, 0);
  connection* c = connection_of(h);
  c->download_active = (e.flags & download) != 0;
  c->dnc_active = (e.flags & dnc) != 0;
  c->upload_active = (e.flags & upload) != 0;
  last_call(h, e.last_call, e.last_result, e.program);

  // No case expects -5, so matching values prove that both fields were written, also where the
  // class is 0 or the result is 1.
  kv_detail_error detail{-5, -5};
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), e.result);
  EXPECT_EQ(detail.number, e.detail_class);
  EXPECT_EQ(detail.data, 0);
  c->download_active = c->dnc_active = c->upload_active = 0;  // the free would refuse
}

// Several cases fix which check wins. DownloadAlreadyOpen also has alarm bits and F53 set and
// still gives 1. With F53 = 0x10, cnc_delete gives 4 while standing and 2 while running, but
// cnc_delall stays at 4. Parameter 9964 sets the width of the main program: with 0x40 the long
// 12345678 matches, with 0 a 16-bit word is compared, which for 12345678 (0xbc614e) is 0x614e =
// 24910 and does not match. As a signed word 0xfffe is -2, so program -2 matches it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Explain,
    ::testing::Values(
        ExplainCase{.name = "CallNotExplained", .last_call = "cnc_rdparam", .result = 1},
        ExplainCase{.name = "NotBusy", .last_call = "cnc_delete", .last_result = 0, .f0 = 0x80},
        ExplainCase{.name = "DownloadAlreadyOpen",
                    .last_call = "cnc_dwnstart",
                    .flags = download,
                    .alarm = 0x06,
                    .f53 = 0x10,
                    .detail_class = 1},
        ExplainCase{
            .name = "DncAlreadyOpen", .last_call = "cnc_dncstart", .flags = dnc, .detail_class = 1},
        ExplainCase{.name = "UploadAlreadyOpen",
                    .last_call = "cnc_upstarto8",
                    .flags = upload,
                    .detail_class = 1},
        ExplainCase{
            .name = "DownloadFlagIsNotAnUpload", .last_call = "cnc_upstart", .flags = download},
        ExplainCase{.name = "DeleteWhileProgramsBusy",
                    .last_call = "cnc_delete",
                    .f0 = 0x80,
                    .detail_class = 5},
        ExplainCase{.name = "SearchStandingIgnoresBusy", .last_call = "cnc_search", .f0 = 0x80},
        ExplainCase{.name = "SearchRunningWhileBusy",
                    .last_call = "cnc_searcho8",
                    .run_state = 3,
                    .f0 = 0x80,
                    .detail_class = 5},
        ExplainCase{.name = "DeleteEditSignalStanding",
                    .last_call = "cnc_delete",
                    .f53 = 0x10,
                    .detail_class = 4},
        ExplainCase{.name = "DeleteEditSignalRunning",
                    .last_call = "cnc_delete",
                    .run_state = 1,
                    .f53 = 0x10,
                    .detail_class = 2},
        ExplainCase{.name = "DelallEditSignalRunning",
                    .last_call = "cnc_delall",
                    .run_state = 1,
                    .f53 = 0x10,
                    .detail_class = 4},
        ExplainCase{.name = "SearchWhileDownloadOpen",
                    .last_call = "cnc_search",
                    .flags = download,
                    .detail_class = 6},
        ExplainCase{
            .name = "DncAnyAlarm", .last_call = "cnc_dncstart", .alarm = 0x01, .detail_class = 3},
        ExplainCase{.name = "DownloadAlarmBit0", .last_call = "cnc_dwnstart", .alarm = 0x01},
        ExplainCase{.name = "DownloadAlarmBit2",
                    .last_call = "cnc_vrfstart",
                    .alarm = 0x04,
                    .detail_class = 3},
        ExplainCase{.name = "MdiEditSignalUnreadable",
                    .last_call = "cnc_wrmdiprog",
                    .f53 = unreadable,
                    .detail_class = 2},
        ExplainCase{.name = "BusySignalUnreadable",
                    .last_call = "cnc_renameprog",
                    .f0 = unreadable,
                    .f53 = 0},
        ExplainCase{.name = "MainProgram",
                    .last_call = "cnc_delete",
                    .program = 1234,
                    .param_9964 = 0,
                    .main_program = 1234,
                    .detail_class = 7},
        ExplainCase{.name = "MainProgramNegativeWord",
                    .last_call = "cnc_renameprog",
                    .program = -2,
                    .param_9964 = 0,
                    .main_program = 0xfffe,
                    .detail_class = 7},
        ExplainCase{.name = "MainProgramOfEightDigits",
                    .last_call = "cnc_deleteo8",
                    .program = 12345678,
                    .param_9964 = 0x40,
                    .main_program = 12345678,
                    .detail_class = 7},
        ExplainCase{.name = "EightDigitsReadAsAWord",
                    .last_call = "cnc_deleteo8",
                    .program = 12345678,
                    .param_9964 = 0,
                    .main_program = 12345678},
        ExplainCase{.name = "MainProgramWithoutParameter",
                    .last_call = "cnc_delete",
                    .program = 1234,
                    .main_program = 1234},
        ExplainCase{.name = "OtherProgram",
                    .last_call = "cnc_renameprog",
                    .program = 1234,
                    .param_9964 = 0,
                    .main_program = 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailTest, BusySignalIsReadThreeTimes) {
  CncImage cnc = CncImage::mill();
  signals(cnc, 1, 0, 0, 0);
  const uint16_t h = open_on(cnc);
  last_call(h, "cnc_delall", -1);
  // Taken after the open, so that the difference holds nothing but the waits of the call under
  // test: 3 ms for three reads of a signal that stays 0.
  const uint64_t slept = clock_.slept_ms();
  kv_detail_error detail{};
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), 0);
  EXPECT_EQ(detail.number, 0);
  EXPECT_EQ(clock_.slept_ms() - slept, 3u);
}

// The signal base is 1000 x (path - 1); path 5 counts as path 1.
struct PathSignalCase {
  const char* name;
  int16_t path;
  int16_t detail_class;
};

class ExplainOnPath : public DetailTest, public ::testing::WithParamInterface<PathSignalCase> {};

TEST_P(ExplainOnPath, ReadsTheSignalsOfThePath) {
  CncImage cnc = CncImage::with_loader(2);
  // The PMC of path 5 holds F0 to F99 with F0 = 0x80, so a base of 0 finds the busy bit and a base
  // of 5000 finds nothing.
  signals(cnc, 5, 0, 0x80, 0);
  const uint16_t h = open_on(cnc);
  // The path is selected before last_call, so that a record left by cnc_setpath cannot replace the
  // one to be explained.
  ASSERT_EQ(cnc_setpath(h, GetParam().path), 0);
  last_call(h, "cnc_delete", -1);
  kv_detail_error detail{};
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), 0);
  EXPECT_EQ(detail.number, GetParam().detail_class);
}

// Path 6 gives 1000 x (6 - 1) = 5000. F5053 lies outside the 100 bytes of the area, and an
// unreadable edit signal gives class 2.
INSTANTIATE_TEST_SUITE_P(Paths, ExplainOnPath,
                         ::testing::Values(PathSignalCase{"Path5UsesF0", 5, 5},
                                           PathSignalCase{"Path6UsesF5000", 6, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetailTest, TwoPathsReadF1000OnPath2) {
  CncImage cnc = CncImage::two_path();
  sim::PmcBuilder pmc(cnc);
  // 1100 bytes cover F1000 and F1053. The busy bit is set in F1000 and not in F0, so class 5 shows
  // that path 2 used base 1000 x (2 - 1).
  pmc.area('F', 0, 1100).set_bytes('F', 1000, {0x80});
  const uint16_t h = open_on(cnc);
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  last_call(h, "cnc_delete", -1);
  kv_detail_error detail{};
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), 0);
  EXPECT_EQ(detail.number, 5);
}

TEST_F(DetailTest, SecondCallExplainsTheFirst) {
  const uint16_t h = open_on(CncImage::mill());
  last_call(h, "cnc_delete", -1);
  kv_detail_error detail{};
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), 0);
  // The first query has become the handle's last call, and it is not among the explained ones: the
  // result is 1 and the class 0, as in CallNotExplained.
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), 1);
  EXPECT_EQ(detail.number, 0);
}

TEST_F(DetailTest, FailedHandleCheckLeavesRecordAndLastCall) {
  const uint16_t h = open_on(CncImage::mill());
  last_call(h, "cnc_delete", -1);
  // Nonzero start values show that a rejected handle leaves the caller's record alone.
  kv_detail_error detail{9, 9};
  EXPECT_EQ(cnc_getdtailerr2(static_cast<uint16_t>(h + 1), &detail), -8);
  EXPECT_EQ(detail.number, 9);
  EXPECT_EQ(detail.data, 9);
  EXPECT_STREQ(connection_of(h)->last_call.name, "cnc_delete");
}

TEST_F(DetailTest, DetailWordsOutliveLaterSuccesses) {
  const uint16_t h = open_on(CncImage::mill());
  // Bit 15 is set, so the value turns negative in the signed field: 0x8123 is 33059 unsigned and
  // reads back as 33059 - 65536 = -32477.
  connection_of(h)->detail_words[0] = 0x8123;
  connection_of(h)->detail_words[1] = 7;
  int16_t path = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h, &path, &highest), 0);
  kv_detail_error detail{};
  EXPECT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, static_cast<int16_t>(0x8123));
  EXPECT_EQ(detail.data, 7);
  // With the link down the call fails with -9 and must leave the caller's record as it was; 1
  // differs from the stored 0x8123, so a write would show.
  board_->set_link_up(0, false);
  kv_detail_error untouched{1, 2};
  EXPECT_EQ(cnc_getdtailerr(h, &untouched), -9);
  EXPECT_EQ(untouched.number, 1);
}

}  // namespace
}  // namespace kelvo::core::test
