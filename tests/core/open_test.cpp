// The handle open on a simulated CNC: what it accepts and refuses, what it leaves in the
// connection, the option bytes and the option gate, the table copies and the per-node caches.
#include "core/open.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/directory.h"
#include "core/path_cache.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::core::test {
namespace {

using sim::CncImage;
using sim::SimBoard;

// ----- what the open refuses -----

struct OpenCase {
  const char* name;
  CncImage (*preset)();
  std::function<void(CncImage&)> change;
  std::function<void(SimBoard&)> board;
  int16_t code;
};

CncImage loader_cnc() { return CncImage::with_loader(2); }
CncImage four_loader_cnc() { return CncImage::with_loader(4); }

// Main paths 2 to `last` as copies of path 1: its record and its directory entries.
void copy_main_paths(CncImage& cnc, uint16_t last) {
  for (uint16_t p = 2; p <= last; ++p) {
    sim::PathRef path = cnc.path(p);
    path.info() = cnc.path(1).info();
    path.info().pmc_flag = '0';
    for (uint16_t n = 0; n < cnc.path(1).directory_count(); ++n) {
      const sim::DirectoryEntry e = cnc.path(1).entry_of(n);
      path.entry(n, e.size, e.space, e.address);
    }
  }
}
// Eight main paths that the open accepts.
CncImage eight_path_cnc() {
  CncImage cnc = CncImage::mill();
  cnc.path(1).info().path_count = 8;
  copy_main_paths(cnc, 8);
  return cnc;
}
// Main paths 1 to 4 and two loader paths.
CncImage four_path_loader_cnc() {
  CncImage cnc = CncImage::with_loader(2);
  cnc.path(1).info().path_count = 4;
  copy_main_paths(cnc, 4);
  return cnc;
}

void none(CncImage&) {}
void healthy(SimBoard&) {}

// A PMC whose keep memory the PMC directory names (for directories too short to reach the
// system area of table 169).
void own_keep_memory(CncImage& cnc) { sim::PmcBuilder(cnc).keep_memory(cnc.alloc(0x100), 0x100); }

class OpenRefusal : public OpenTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenRefusal, AnswersItsCodeAndLeavesNoHandle) {
  const OpenCase& c = GetParam();
  CncImage cnc = c.preset();
  c.change(cnc);
  install(cnc);
  c.board(*board_);
  uint16_t h = 0x7777;
  EXPECT_EQ(cnc_allclibhndl2(0, &h), c.code);
  if (c.code != 0) {
    EXPECT_EQ(h, 0x7777) << "the caller's variable is written only on success";
    EXPECT_EQ(handle_table()[0].owner.load(), 0u);
    EXPECT_EQ(handle_table()[0].conn.load(), nullptr);
  } else {
    EXPECT_EQ(h, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRefusal,
    ::testing::Values(
        // The system information record.
        OpenCase{"TypeCodeNotQ", &CncImage::mill,
                 [](CncImage& c) { c.path(1).info().type_code = two_chars("XQ"); }, &healthy, -7},
        OpenCase{"SecondPathTypeCode", &CncImage::two_path,
                 [](CncImage& c) { c.path(2).info().type_code = two_chars(" R"); }, &healthy, -7},
        OpenCase{"LoaderPathTypeCode", &loader_cnc,
                 [](CncImage& c) { c.path(6).info().type_code = two_chars(" R"); }, &healthy, -7},
        OpenCase{"MachiningKindNeitherMNorT", &CncImage::mill,
                 [](CncImage& c) { c.path(1).info().machining_kind = 3; }, &healthy, -7},
        OpenCase{"MachiningKindBeyondAShortRecord", &CncImage::mill,
                 [](CncImage& c) {
                   c.path(1).info().length = 0x18;
                   c.path(1).info().machining_kind = 3;
                 },
                 &healthy, 0},
        // The first required-table lists.
        OpenCase{"MainTableMissing", &CncImage::mill, [](CncImage& c) { c.path(1).absent(23); },
                 &healthy, -7},
        OpenCase{"MainTableOfSizeZero", &CncImage::mill,
                 [](CncImage& c) { c.path(1).entry(0, 0, 0, 0x100000); }, &healthy, -7},
        OpenCase{"MainTableWithoutAddressCountsByItsSize", &CncImage::mill,
                 [](CncImage& c) { c.path(1).entry(60, 0x40, 0, 0); }, &healthy, 0},
        OpenCase{"Table82OnAMainPath", &CncImage::mill, [](CncImage& c) { c.path(1).absent(82); },
                 &healthy, -7},
        OpenCase{"Table82OnALoaderPath", &loader_cnc, [](CncImage& c) { c.path(5).absent(82); },
                 &healthy, 0},
        OpenCase{"Table97OnAMill", &CncImage::mill, [](CncImage& c) { c.path(1).absent(97); },
                 &healthy, 0},
        OpenCase{"Table97OnALathe", &CncImage::lathe, [](CncImage& c) { c.path(1).absent(97); },
                 &healthy, -7},
        OpenCase{"SecondPathTableMissing", &CncImage::two_path,
                 [](CncImage& c) { c.path(2).absent(166); }, &healthy, -7},
        // The second lists.
        OpenCase{"SecondListOnAMainPath", &CncImage::mill,
                 [](CncImage& c) { c.path(1).absent(135); }, &healthy, -7},
        OpenCase{"SecondListGapOfLoaderPaths", &loader_cnc,
                 [](CncImage& c) { c.path(5).absent(135).absent(148); }, &healthy, 0},
        OpenCase{"SecondListOnALoaderPath", &loader_cnc, [](CncImage& c) { c.path(6).absent(150); },
                 &healthy, -7},
        // Directory and configuration block.
        OpenCase{"DirectoryOf167Entries", &CncImage::mill,
                 [](CncImage& c) {
                   own_keep_memory(c);
                   c.path(1).directory_count(167);
                 },
                 &healthy, -7},
        OpenCase{"DirectoryOf168Entries", &CncImage::mill,
                 [](CncImage& c) {
                   own_keep_memory(c);
                   c.path(1).directory_count(168);
                 },
                 &healthy, 0},
        OpenCase{"ConfigBlockOf233Bytes", &CncImage::mill,
                 [](CncImage& c) { c.path(1).config_size(233); }, &healthy, -7},
        OpenCase{"ConfigBlockOf234Bytes", &CncImage::mill,
                 [](CncImage& c) { c.path(1).config_size(234); }, &healthy, 0},
        OpenCase{"LoaderConfigBlockShort", &loader_cnc,
                 [](CncImage& c) { c.path(6).config_size(233); }, &healthy, -7},
        // The PMC directory.
        OpenCase{"PmcDataAreaMissing", &CncImage::mill,
                 [](CncImage& c) { c.path(1).pmc_entry(0, 0, 0, 0); }, &healthy, -7},
        OpenCase{"PmcAreaTableMissing", &CncImage::mill,
                 [](CncImage& c) { c.path(1).pmc_entry(1, 0, 0, 0); }, &healthy, -7},
        OpenCase{"PmcDirectoryShort", &CncImage::mill, [](CncImage& c) { c.path(1).pmc_count(3); },
                 &healthy, -7},
        OpenCase{"PmcDirectoryWithoutKeepMemoryEntry", &CncImage::mill,
                 [](CncImage& c) { c.path(1).pmc_count(4); }, &healthy, 0},
        OpenCase{"PmcDirectoryWithoutKeepMemoryAndTitle", &CncImage::mill,
                 [](CncImage& c) { c.path(1).pmc_entry(4, 0, 0, 0).pmc_count(3); }, &healthy, 0},
        OpenCase{"LoaderPmcDirectoryShort", &loader_cnc,
                 [](CncImage& c) { c.path(6).pmc_count(2); }, &healthy, -7},
        // Path counts the per-path tables cannot hold.
        OpenCase{"EightPaths", &eight_path_cnc, &none, &healthy, 0},
        OpenCase{"NinePaths", &eight_path_cnc, [](CncImage& c) { c.path(1).info().path_count = 9; },
                 &healthy, -7},
        OpenCase{"NegativePathCount", &eight_path_cnc,
                 [](CncImage& c) { c.path(1).info().path_count = 0x80; }, &healthy, -7},
        OpenCase{"FourLoaderPaths", &four_loader_cnc, &none, &healthy, 0},
        OpenCase{"FiveLoaderPaths", &four_loader_cnc,
                 [](CncImage& c) { c.path(1).info().loader_paths = 5; }, &healthy, -7},
        OpenCase{"FourMainPathsAndLoaderPaths", &four_path_loader_cnc, &none, &healthy, 0},
        OpenCase{"MainPathsReachingTheLoaderPaths", &four_path_loader_cnc,
                 [](CncImage& c) { c.path(1).info().path_count = 5; }, &healthy, -7},
        OpenCase{"PathCountZeroIsOnePath", &CncImage::mill,
                 [](CncImage& c) { c.path(1).info().path_count = 0; }, &healthy, 0},
        OpenCase{"PathCountBlankIsOnePath", &CncImage::mill,
                 [](CncImage& c) { c.path(1).info().path_count = ' '; }, &healthy, 0},
        // Driver and board.
        OpenCase{"DriverCheckFails", &CncImage::mill, &none,
                 [](SimBoard& b) { b.driver_status = -1; }, -3},
        OpenCase{"BoardTypeQueryFails", &CncImage::mill, &none,
                 [](SimBoard& b) { b.fail_control(SimBoard::nt_board_type); }, -3},
        OpenCase{"PortBaseQueryFails", &CncImage::mill, &none,
                 [](SimBoard& b) { b.fail_control(SimBoard::nt_port_base); }, -3},
        OpenCase{"LinkDown", &CncImage::mill, &none, [](SimBoard& b) { b.set_link_up(0, false); },
                 -9},
        OpenCase{"CncNotReady", &CncImage::mill, &none,
                 [](SimBoard& b) { b.set_cnc_ready(0, false); }, -1},
        OpenCase{"BoardStatusError", &CncImage::mill, &none,
                 [](SimBoard& b) { b.set_status_word(0, 1); }, -4}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- what a successful open leaves -----

struct PresetCase {
  const char* name;
  CncImage (*preset)();
  std::vector<uint16_t> paths;  // the paths the CNC has, all cached
};

class OpenPreset : public OpenTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(OpenPreset, LeavesPath1LoadedAndCachesThePathsOfTheCnc) {
  CncImage cnc = GetParam().preset();
  const uint16_t h = open_on(cnc);
  ASSERT_NE(h, 0);
  connection* c = connection_of(h);
  EXPECT_EQ(c->current_path, 1);
  EXPECT_EQ(c->path_offset, 0u);
  EXPECT_EQ(c->window_space_code, board_->window_space_code(0));
  EXPECT_EQ(c->session_word, board_->session_word(0));
  EXPECT_EQ(c->servo_feedback_present, 1);
  EXPECT_EQ(c->return_point, nullptr);
  EXPECT_NE(c->program, nullptr);
  with_connection(h, [&] {
    EXPECT_EQ(get_cnc_type_code(), two_chars(" Q")) << "path 1's record is current";
    std::vector<uint16_t> cached;
    for (uint16_t p = 1; p <= 8; ++p)
      if (cached_table_record_of_path(p).directory_count != 0) cached.push_back(p);
    EXPECT_EQ(cached, GetParam().paths);
  });
}

INSTANTIATE_TEST_SUITE_P(Presets, OpenPreset,
                         ::testing::Values(PresetCase{"Mill", &CncImage::mill, {1}},
                                           PresetCase{"Lathe", &CncImage::lathe, {1}},
                                           PresetCase{"TwoPaths", &CncImage::two_path, {1, 2}},
                                           PresetCase{"TwoLoaderPaths", &loader_cnc, {1, 5, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenTest, BoardOfTheFirstTypeKeepsNoSessionWord) {
  board_->board_type = 1;
  const uint16_t h = open_on(CncImage::mill());
  ASSERT_NE(h, 0);
  EXPECT_EQ(process().board_type, 1);
  EXPECT_EQ(connection_of(h)->session_word, 0);
  EXPECT_EQ(connection_of(h)->window_space_code, board_->window_space_code(0));
}

TEST_F(OpenTest, SecondHandleOfTheNodeKeepsTheCachesOfTheFirst) {
  CncImage cnc = CncImage::two_path();
  cnc.path(2).info().spindles = 2;
  const uint16_t first = open_on(cnc);
  cnc.path(2).info().spindles = 3;
  cnc.write_to(board_->node(0));
  const uint16_t second = open_handle();
  ASSERT_EQ(cnc_setpath(second, 2), 0);
  EXPECT_EQ(with_connection(second, [] { return cached_spindle_count(); }), 2);
  EXPECT_EQ(with_connection(second, [] { return get_spindle_count(); }), 3) << "the CNC itself";
  EXPECT_EQ(cnc_freelibhndl(first), 0);
  EXPECT_EQ(cnc_freelibhndl(second), 0);
}

// ----- option bytes and the option gate -----

struct OptionCase {
  const char* name;
  std::vector<sim::ParamSpec> params;
  uint8_t option_byte;
  uint8_t second_option_byte;
  int16_t gated_result;  // of a gated call
};

class OpenOptions : public OpenTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OpenOptions, ReadsParameters9968And9985) {
  CncImage cnc = CncImage::mill();
  sim::ParamBuilder params(cnc);
  for (const sim::ParamSpec& p : GetParam().params) params.add(p);
  params.build();
  const uint16_t h = open_on(cnc);
  ASSERT_NE(h, 0);
  EXPECT_EQ(connection_of(h)->option_byte, GetParam().option_byte);
  EXPECT_EQ(connection_of(h)->second_option_byte, GetParam().second_option_byte);
  char text[8] = {};
  EXPECT_EQ(cnc_ftosjis(h, "AB", text), GetParam().gated_result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenOptions,
    ::testing::Values(
        OptionCase{"Absent", {}, 0, 0, 6},
        OptionCase{"GateOpen",
                   {{.number = 9968, .type = 1, .values = {0x03}},
                    {.number = 9985, .type = 1, .values = {0x20}}},
                   0x03,
                   0x20,
                   0},
        OptionCase{"Bit0Clear", {{.number = 9968, .type = 0, .values = {0xfe}}}, 0xfe, 0, 6},
        OptionCase{
            "WordParameterIsNotRead", {{.number = 9968, .type = 2, .values = {1}}}, 0, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- the copies of tables 381 and 382 -----

struct CopyCase {
  const char* name;
  uint16_t directory_count;
  bool has_381;
  bool has_382;
};

class OpenTableCopies : public OpenTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(OpenTableCopies, CopyTheEntriesTheDirectoryReaches) {
  CncImage cnc = CncImage::mill();
  cnc.path(1).entry(381, 0x10, 0x0b, 0x123456).entry(382, 0x20, 0x0c, 0x234567);
  cnc.path(1).directory_count(GetParam().directory_count);
  const uint16_t h = open_on(cnc);
  ASSERT_NE(h, 0);
  table_directory_entry a, b;
  std::memcpy(&a, connection_of(h)->table381_entry, sizeof a);
  std::memcpy(&b, connection_of(h)->table382_entry, sizeof b);
  const table_directory_entry none{0, 0, 0};
  const table_directory_entry e381{0x10, 0x0b, 0x123456};
  const table_directory_entry e382{0x20, 0x0c, 0x234567};
  auto same = [](const table_directory_entry& x, const table_directory_entry& y) {
    return x.size == y.size && x.space == y.space && x.address == y.address;
  };
  EXPECT_TRUE(same(a, GetParam().has_381 ? e381 : none));
  EXPECT_TRUE(same(b, GetParam().has_382 ? e382 : none));
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenTableCopies,
                         ::testing::Values(CopyCase{"Both", 450, true, true},
                                           CopyCase{"Only381", 382, true, false},
                                           CopyCase{"Neither", 381, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::core::test
