// The program folder calls against the preset machining centre (programs 1, 1000 and 1234, 1234
// running) with programs of the test's own: names turned into the numbers the CNC receives, the
// names that delete or rename nothing, the folder listing and its walk, and the line calls
// compared with their number forms.
#include "programs/folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/machine_state_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t delete_code = 12;
constexpr uint16_t select_code = 10;
constexpr uint16_t rename_code = 234;
constexpr uint16_t condense_code = 756;
constexpr uint16_t pointer_code = 249;

class FoldersTest : public core::test::OpenTest {
 public:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::OpenTest::TearDown();
  }
  // A fresh library and preset CNC, as at the test's start.
  void restart() {
    TearDown();
    SetUp();
    machine = sim::make_machine(sim::Preset::mill);
  }

  // Programs 2 to 10 beside the preset's 1, 1000 and 1234: twelve in all.
  void twelve_programs() {
    for (uint32_t n = 2; n <= 10; ++n)
      add("O" + std::to_string(n) + "\nG00X" + std::to_string(n) + ".\nM30\n%", n);
  }
  void add(std::string text, uint32_t number, std::optional<sim::ProgramTime> t = {}) {
    machine.path(1).set_program({.number = number, .text = std::move(text), .modified = t});
  }

  void open() {
    cnc = machine.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  std::vector<Bytes> records(uint16_t code) const {
    std::vector<Bytes> out;
    for (const sim::ReceivedRequest& r : server->log_of(code)) out.push_back(r.record);
    return out;
  }

  sim::Machine machine = sim::make_machine(sim::Preset::mill);
  sim::CncImage cnc;
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

// ----- names that delete or rename -----

struct EditCase {
  const char* name;
  std::function<int16_t(uint16_t)> call;
  uint16_t code;
  int16_t result;
  std::vector<std::vector<int32_t>> sent;  // the numbers of each request received
};

class NamedEdits : public FoldersTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(NamedEdits, SendTheNumberOrNothing) {
  const EditCase& c = GetParam();
  add("O12\nG00X1.\nM30\n%", 12);
  open();
  EXPECT_EQ(c.call(h), c.result);
  std::vector<std::vector<int32_t>> sent;
  for (const sim::ReceivedRequest& r : server->log_of(c.code)) {
    if (c.code == delete_code) {
      sent.push_back({r.arguments[2]});
    } else {
      sent.push_back({static_cast<int32_t>(r.data_long(0)), static_cast<int32_t>(r.data_long(4))});
    }
  }
  EXPECT_EQ(sent, c.sent);
}

EditCase del(const char* test, const char* name, int16_t result,
             std::vector<std::vector<int32_t>> sent) {
  return {test, [name](uint16_t h) { return cnc_pdf_del(h, name); }, delete_code, result, sent};
}
EditCase rename(const char* test, const char* from, const char* to, int16_t result,
                std::vector<std::vector<int32_t>> sent) {
  return {test, [from, to](uint16_t h) { return cnc_pdf_rename(h, from, to); }, rename_code, result,
          sent};
}

INSTANTIATE_TEST_SUITE_P(
    Names, NamedEdits,
    ::testing::Values(
        del("Delete", "O12", 0, {{12}}), del("DeleteLetterAfter", "O12A", 5, {}),
        del("DeleteLetterAlone", "O", 5, {}), del("DeleteFolderPath", "//CNC_MEM/O12", 5, {}),
        del("DeleteProgramZero", "O0", 5, {}), del("DeleteBeyondTheMode", "O10000", 5, {}),
        del("DeleteLowerCase", "o12", 5, {}), rename("Rename", "O12", "O13", 0, {{12, 13}}),
        rename("RenameToAFolderPath", "O12", "//CNC_MEM/O13", 5, {}),
        rename("RenameFromJunk", "PROG", "O13", 5, {}), rename("RenameToZero", "O12", "O", 5, {})),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FoldersTest, DeletedAndRenamedProgramsLeaveTheDirectory) {
  add("O12\nG00X1.\nM30\n%", 12);
  add("O13\nG00X1.\nM30\n%", 13);
  open();
  ASSERT_EQ(cnc_pdf_del(h, "O12"), 0);
  ASSERT_EQ(cnc_pdf_rename(h, "O13", "O14"), 0);
  char text[64] = {};
  ASSERT_EQ(cnc_rdprogdir(h, 0, 0, 9999, sizeof text, text), 0);
  EXPECT_STREQ(text, "O1O14O1000O1234%");
}

// ----- selection and condense -----

TEST_F(FoldersTest, MdiCannotBeSelected) {
  open();
  EXPECT_EQ(cnc_pdf_slctmain(h, "MDI"), 5);
  EXPECT_TRUE(server->log_of(select_code).empty());
  ASSERT_EQ(cnc_pdf_slctmain(h, "O1000"), 0);
  kv_program_numbers numbers{};
  ASSERT_EQ(cnc_rdprgnum(h, &numbers), 0);
  EXPECT_EQ(numbers.main, 1000);
}

TEST_F(FoldersTest, CondenseKindByName) {
  struct Case {
    const char* name;
    uint16_t kind;
    int32_t number;
  };
  const Case cases[] = {{"MDI", 0, -1}, {"O5", 1, 5}, {"O", 1, 0}, {"X", 2, 0}, {"//O5", 2, 0}};
  open();
  for (const Case& c : cases) {
    EXPECT_EQ(cnc_pdf_cond(h, c.name), 0) << c.name;
    const auto sent = server->log_of(condense_code);
    ASSERT_FALSE(sent.empty()) << c.name;
    EXPECT_EQ(sent.back().arguments[1], c.kind) << c.name;
    EXPECT_EQ(static_cast<int32_t>(sent.back().data_long(0)), c.number) << c.name;
  }
}

TEST_F(FoldersTest, AttributesAreRefused) {
  open();
  const char name[] = "O1";
  const uint8_t attributes[16] = {};
  EXPECT_EQ(cnc_wrpdf_attr(h, name, attributes), 1);
  EXPECT_EQ(cnc_wrpdf_attr(h, nullptr, nullptr), 1);
  EXPECT_TRUE(server->log().empty());
}

// ----- the execution pointer -----

TEST_F(FoldersTest, PointerReadAsANameAndMoved) {
  open();
  int32_t program = 0, block = -1;
  ASSERT_EQ(cnc_rdactpt(h, &program, &block), 0);
  char name[KV_PDF_NAME];
  std::memset(name, '#', sizeof name);
  int32_t position = -1;
  ASSERT_EQ(cnc_pdf_rdactpt(h, name, &position), 0);
  EXPECT_STREQ(name, ("O" + std::to_string(program)).c_str());
  EXPECT_EQ(position, block);

  const uint32_t moved_to =
      sim::table_long_in(board_->node(0), sim::table_entry_in(board_->node(0), 1, 155), 0) + 7;
  int32_t value = static_cast<int32_t>(moved_to);
  ASSERT_EQ(cnc_pdf_wractpt(h, name, 1, &value), 0);
  const auto sent = server->log_of(pointer_code);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(sent[0].data_long(0)), program);
  EXPECT_EQ(sent[0].data_long(4), moved_to);
  EXPECT_EQ(sent[0].arguments[1], 1);
  EXPECT_EQ(sim::table_long_in(board_->node(0), sim::table_entry_in(board_->node(0), 1, 155), 0),
            moved_to);
}

// ----- the line calls and their number forms -----

// What a line call gave: its result and the text it delivered.
struct Outcome {
  int16_t result;
  std::string text;
  bool operator==(const Outcome&) const = default;
};

Outcome read_lines(int16_t rc, const char* buffer, uint32_t length) {
  return {rc, std::string(buffer, length)};
}

struct FormCase {
  const char* name;
  uint16_t code;  // the request both forms send
  std::function<Outcome(uint16_t)> folder;
  std::function<Outcome(uint16_t)> numbered;
};

class NumberForms : public FoldersTest, public ::testing::WithParamInterface<FormCase> {};

// Each form on its own CNC: the same result, text and request record.
TEST_P(NumberForms, SendWhatTheNumberFormSends) {
  const FormCase& c = GetParam();
  open();
  const Outcome folder = c.folder(h);
  const std::vector<Bytes> folder_sent = records(c.code);
  restart();
  open();
  const Outcome numbered = c.numbered(h);
  EXPECT_EQ(folder, numbered);
  EXPECT_EQ(folder_sent, records(c.code));
  EXPECT_FALSE(folder_sent.empty());
}

FormCase read_form(const char* test, const char* name, int32_t number) {
  auto read = [](auto call) {
    char b[128] = {};
    uint32_t lines = 2, length = sizeof b;
    const int16_t rc = call(b, &lines, &length);
    return read_lines(rc, b, length);
  };
  return {test, 674,
          [=](uint16_t h) {
            return read([&](char* b, uint32_t* l, uint32_t* n) {
              return cnc_rdpdf_line(h, name, 1, b, l, n);
            });
          },
          [=](uint16_t h) {
            return read([&](char* b, uint32_t* l, uint32_t* n) {
              return cnc_rdprogline(h, number, 1, b, l, n);
            });
          }};
}

// The word search and its result: the line of the hit as the text.
FormCase search_form(const char* test, const char* name, int32_t number, const char* word) {
  auto result = [](uint16_t h, int16_t rc, auto fetch) {
    int32_t line = -1;
    const int16_t found = fetch(h, &line);
    return Outcome{rc, std::to_string(found) + ":" + std::to_string(line)};
  };
  return {test, 699,
          [=](uint16_t h) {
            return result(h, cnc_pdf_searchword(h, name, 0, 0x10001, 0, 0, word),
                          cnc_pdf_searchresult);
          },
          [=](uint16_t h) {
            return result(h, cnc_searchword(h, number, 0, 1, 0, 0, word), cnc_searchresult);
          }};
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NumberForms,
    ::testing::Values(read_form("ReadLines", "O1", 1), read_form("ReadLinesOfMdi", "MDI", -1),
                      read_form("ReadLinesOfAFolderPath", "//CNC_MEM/O1", 0),
                      FormCase{"WriteLine", 675,
                               [](uint16_t h) {
                                 return Outcome{cnc_wrpdf_line(h, "O1000", 1, "G04X1.", 6), ""};
                               },
                               [](uint16_t h) {
                                 return Outcome{cnc_wrprogline(h, 1000, 1, "G04X1.", 6), ""};
                               }},
                      FormCase{"WriteOwnNumberOnLineZero", 676,
                               [](uint16_t h) {
                                 return Outcome{cnc_wrpdf_line(h, "O1000", 0, "O1000", 5), ""};
                               },
                               [](uint16_t h) {
                                 return Outcome{cnc_wrprogline(h, 1000, 0, "O1000", 5), ""};
                               }},
                      FormCase{"DeleteLines", 676,
                               [](uint16_t h) {
                                 return Outcome{cnc_pdf_delline(h, "O1000", 1, 2), ""};
                               },
                               [](uint16_t h) {
                                 return Outcome{cnc_delprogline(h, 1000, 1, 2), ""};
                               }},
                      search_form("SearchWord", "O1", 1, "S1200"),
                      search_form("SearchWordOfJunk", "1000", 0, "G80")),
    [](const auto& info) { return std::string(info.param.name); });

// ----- the folder listing -----

struct Listing {
  int16_t result;
  int16_t entries;
  std::vector<kv_folder_entry> list;  // room for the entries wanted and a margin
};

constexpr size_t margin = 4;

kv_folder_request request_of(int16_t first, int16_t detail = 0) {
  kv_folder_request r;
  std::memset(&r, 0x5a, sizeof r);  // the path and the reserved words are not read
  r.first = first;
  r.detail = detail;
  return r;
}

Listing list_through(const std::function<int16_t(int16_t*, kv_folder_entry*)>& call,
                     int16_t wanted) {
  Listing l{0, wanted,
            std::vector<kv_folder_entry>(static_cast<size_t>(wanted > 0 ? wanted : 0) + margin)};
  std::memset(l.list.data(), 0xee, l.list.size() * sizeof(kv_folder_entry));
  l.result = call(&l.entries, l.list.data());
  return l;
}

bool untouched(const kv_folder_entry& e) {
  const auto* b = reinterpret_cast<const uint8_t*>(&e);
  for (size_t i = 0; i < sizeof e; ++i) {
    if (b[i] != 0xee) return false;
  }
  return true;
}

struct ListCase {
  const char* name;
  int16_t first, wanted;
  int16_t result;
  std::vector<std::string> names;  // of the entries written
};

class FolderListing : public FoldersTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FolderListing, WritesOnlyTheEntriesWanted) {
  const ListCase& c = GetParam();
  twelve_programs();
  open();
  const kv_folder_request request = request_of(c.first);
  const Listing l = list_through(
      [&](int16_t* n, kv_folder_entry* list) { return cnc_rdpdf_alldir(h, n, &request, list); },
      c.wanted);
  ASSERT_EQ(l.result, c.result);
  const size_t wanted = static_cast<size_t>(c.wanted > 0 ? c.wanted : 0);
  if (c.result != 0) {
    EXPECT_EQ(l.entries, c.wanted);
    for (const kv_folder_entry& e : l.list) EXPECT_TRUE(untouched(e));
    return;
  }
  std::vector<std::string> names;
  for (int16_t i = 0; i < l.entries; ++i) names.push_back(l.list[static_cast<size_t>(i)].name);
  EXPECT_EQ(names, c.names);
  const kv_folder_entry zero{};
  for (size_t i = names.size(); i < wanted; ++i)
    EXPECT_EQ(std::memcmp(&l.list[i], &zero, sizeof zero), 0) << "entry " << i;
  for (size_t i = wanted; i < l.list.size(); ++i) EXPECT_TRUE(untouched(l.list[i])) << i;
}

const std::vector<std::string> all_twelve = {"O1", "O2", "O3", "O4",  "O5",    "O6",
                                             "O7", "O8", "O9", "O10", "O1000", "O1234"};

INSTANTIATE_TEST_SUITE_P(
    Walks, FolderListing,
    ::testing::Values(
        ListCase{"All", 0, 25, 0, all_twelve}, ListCase{"FromTheThird", 3, 2, 0, {"O4", "O5"}},
        ListCase{"LastTwo", 10, 5, 0, {"O1000", "O1234"}}, ListCase{"Last", 11, 1, 0, {"O1234"}},
        ListCase{"ExactlyTen", 0, 10, 0,
                 std::vector<std::string>(all_twelve.begin(), all_twelve.begin() + 10)},
        ListCase{"NoneWanted", 0, 0, 0, {}}, ListCase{"IndexOfTheProgramCount", 12, 5, 3, {}},
        ListCase{"IndexBeyond", 300, 5, 3, {}}, ListCase{"NegativeIndex", -1, 5, 3, {}},
        ListCase{"NegativeCount", 0, -1, 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FoldersTest, DetailKindAddsLengthCommentAndTimeText) {
  add("O0020(PART A)(012H34M56S)\nG00X1.\nM30\n%", 20, sim::ProgramTime{2026, 5, 4, 3, 2});
  open();
  kv_prog_dir3 dir[1] = {};
  int32_t first = 20;
  int16_t count = 1;
  ASSERT_EQ(cnc_rdprogdir3(h, 2, &first, &count, dir), 0);

  for (const int16_t detail : {0, 1}) {
    const kv_folder_request request = request_of(1, detail);
    const Listing l = list_through(
        [&](int16_t* n, kv_folder_entry* list) { return cnc_rdpdf_alldir(h, n, &request, list); },
        1);
    ASSERT_EQ(l.result, 0) << detail;
    ASSERT_EQ(l.entries, 1) << detail;
    const kv_folder_entry& e = l.list[0];
    EXPECT_STREQ(e.name, "O20");
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.year, 2026);
    EXPECT_EQ(e.month, 5);
    EXPECT_EQ(e.day, 4);
    EXPECT_EQ(e.hour, 3);
    EXPECT_EQ(e.minute, 2);
    if (detail == 1) {
      EXPECT_EQ(e.length, dir[0].length);
      EXPECT_GT(e.length, 0);
      EXPECT_STREQ(e.comment, "(PART A)");
      EXPECT_EQ(std::string(e.time, sizeof e.time), "(012H34M56S)");
    } else {
      EXPECT_EQ(e.length, 0);
      EXPECT_EQ(e.comment[0], '\0');
      EXPECT_EQ(e.time[0], '\0');
    }
  }
}

// ----- the walk through the directory readers -----

struct ReaderCall {
  int16_t type;
  int32_t first;
  int16_t asked;
  int16_t given;
  bool operator==(const ReaderCall&) const = default;
};

TEST_F(FoldersTest, ListingReadsTheDirectoryInBatchesOfTen) {
  twelve_programs();
  open();
  std::vector<ReaderCall> calls;
  folder_readers readers;
  readers.records = [&](int16_t type, int32_t& first, int16_t& count, kv_prog_dir3* r) {
    ReaderCall call{type, first, count, 0};
    const int16_t rc = read_dir3_records(type, first, count, r);
    call.given = count;
    calls.push_back(call);
    return rc;
  };
  std::vector<kv_folder_entry> list(25);
  int16_t entries = 25;
  const int16_t rc =
      with_connection(h, [&] { return list_folder(request_of(0), entries, list.data(), readers); });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(entries, 12);
  const std::vector<ReaderCall> expected = {{0, 1, 1, 1}, {2, 1, 10, 10}, {2, 11, 10, 2}};
  EXPECT_EQ(calls, expected);
}

constexpr int16_t as_given = INT16_MIN;

// Readers of a damaged directory: what they list whatever is asked.
struct StuckCase {
  const char* name;
  std::vector<int32_t> numbers;  // the records every read gives
  int16_t claimed;               // the count it reports (as_given: the records given)
  int16_t first, wanted;
  int16_t result;
  std::vector<std::string> names;
};

class DamagedReaders : public FoldersTest, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(DamagedReaders, WalkUpwardOrStop) {
  const StuckCase& c = GetParam();
  open();
  int reads = 0;
  folder_readers readers;
  readers.records = [&](int16_t, int32_t&, int16_t& count, kv_prog_dir3* r) {
    ++reads;
    const auto n = static_cast<int16_t>(std::min<size_t>(c.numbers.size(), count));
    for (int16_t i = 0; i < n; ++i) {
      r[i] = kv_prog_dir3{};
      r[i].number = c.numbers[static_cast<size_t>(i)];
    }
    count = c.claimed == as_given ? n : c.claimed;
    return int16_t{0};
  };
  readers.times = [](int32_t&, int16_t& count, kv_prog_dir_time*) {
    count = 0;
    return int16_t{0};
  };
  const kv_folder_request request = request_of(c.first);
  const Listing l = list_through(
      [&](int16_t* n, kv_folder_entry* list) {
        return with_connection(h, [&] { return list_folder(request, *n, list, readers); });
      },
      c.wanted);
  EXPECT_EQ(l.result, c.result);
  EXPECT_LT(reads, 10);
  if (c.result != 0) return;
  std::vector<std::string> names;
  for (int16_t i = 0; i < l.entries; ++i) names.push_back(l.list[static_cast<size_t>(i)].name);
  EXPECT_EQ(names, c.names);
  for (size_t i = static_cast<size_t>(c.wanted); i < l.list.size(); ++i)
    EXPECT_TRUE(untouched(l.list[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, DamagedReaders,
    ::testing::Values(StuckCase{"SameNumberAgainInTheWalk", {5}, as_given, 3, 4, 3, {}},
                      StuckCase{"SameNumberAgainInTheBatches", {5}, as_given, 0, 4, 0, {"O5"}},
                      StuckCase{"RepeatedNumbers", {5, 5, 7, 6}, as_given, 0, 4, 0, {"O5", "O7"}},
                      StuckCase{
                          "MoreRecordsClaimedThanAsked", {3, 4, 5}, 10, 0, 2, 0, {"O3", "O4"}},
                      StuckCase{"NegativeCountClaimed", {3}, -5, 0, 2, 3, {}},
                      StuckCase{"HighestNumber", {9999}, as_given, 0, 3, 0, {"O9999"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FoldersTest, TimeDirectoryAnsweringSixDropsTheTimeTextOnly) {
  open();
  folder_readers readers;
  int time_reads = 0;
  readers.records = [](int16_t, int32_t& first, int16_t& count, kv_prog_dir3* r) {
    if (first > 1) {  // one program, number 1
      count = 0;
      return int16_t{0};
    }
    r[0] = kv_prog_dir3{};
    r[0].number = 1;
    r[0].length = 80;
    std::strcpy(r[0].comment, "(A)");
    count = 1;
    return int16_t{0};
  };
  readers.times = [&](int32_t&, int16_t&, kv_prog_dir_time*) {
    ++time_reads;
    return int16_t{6};
  };
  std::vector<kv_folder_entry> list(2);
  int16_t entries = 2;
  ASSERT_EQ(with_connection(
                h, [&] { return list_folder(request_of(0, 1), entries, list.data(), readers); }),
            0);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(time_reads, 1);
  EXPECT_STREQ(list[0].comment, "(A)");
  EXPECT_EQ(list[0].length, 80);
  EXPECT_EQ(list[0].time[0], '\0');

  readers.times = [](int32_t&, int16_t&, kv_prog_dir_time*) { return int16_t{-1}; };
  entries = 2;
  EXPECT_EQ(with_connection(
                h, [&] { return list_folder(request_of(0, 1), entries, list.data(), readers); }),
            -1);
}

}  // namespace
}  // namespace kelvo::programs::test
