// FROM file transfers against the simulated CNC: the stream a save delivers however it is
// read, the load of a stream back into a module, the page handshakes and their failures, the
// ownership held from start to end and given back early only by a failed handshake, and the
// steps of a transfer that lost it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/programs/from_fixture.h"

namespace kelvo::programs {
namespace {

namespace bf = sim::backup_fields;
using test::FromTest;

constexpr uint32_t page = 0x20000;
constexpr uint32_t head = 128;

// Module 3 in slot 8: a 3-page file of kind 1 by its file word ('9' at page byte 0x10c), a
// form-1 file of attribute 1, and a module 4 in slot 9 without files to load into.
void from_modules(sim::Machine& m) {
  sim::add_from_module(
      m.image, m.from_modules,
      {.id = 3,
       .slot = 8,
       .ident = "TESTFROM",
       .files = {
           {.name = "BIG", .pages = 3, .file_word = 0x3139},
           {.name = "FORMONE", .form1 = true, .pages = 2, .attribute = 1, .file_word = 0x2041},
           {.name = "SMALL", .pages = 1, .file_word = 0x3030}}});
  sim::add_from_module(m.image, m.from_modules, {.id = 4, .slot = 9, .ident = "EMPTYMOD"});
}

// The stream of a file: the head, then its pages.
std::vector<uint8_t> stream_of(const std::vector<uint8_t>& data, char kind, char form) {
  std::vector<uint8_t> s(head + data.size(), 0);
  std::memcpy(s.data(), "TORVAROM", 8);
  s[58] = static_cast<uint8_t>(kind);
  s[59] = static_cast<uint8_t>(form);
  std::copy(data.begin(), data.end(), s.begin() + head);
  return s;
}

class FromFilesTest : public FromTest {
 protected:
  void open_modules() { open(from_modules); }
  std::vector<uint8_t> file(uint8_t module, const char* name) {
    return from_->file_bytes(module, name).value_or(std::vector<uint8_t>{});
  }
  // The whole stream in one call.
  std::vector<uint8_t> save(int16_t module, const char* name) {
    EXPECT_EQ(cnc_fromsvstart(h_, module, name, 0), 0);
    std::vector<uint8_t> s(8 * page);
    int32_t length = static_cast<int32_t>(s.size());
    int16_t more = -1;
    EXPECT_EQ(cnc_fromsave(h_, &more, s.data(), &length), 0);
    EXPECT_EQ(more, 0);
    s.resize(static_cast<size_t>(length));
    EXPECT_EQ(cnc_fromsvend(h_), 0);
    return s;
  }
  std::vector<sim::FromCnc::Command> commands(uint16_t sub_code) {
    std::vector<sim::FromCnc::Command> out;
    for (const auto& c : from_->log())
      if (c.sub_code == sub_code) out.push_back(c);
    return out;
  }
};

TEST_F(FromFilesTest, ASaveDeliversTheSameStreamHoweverItIsRead) {
  open_modules();
  const std::vector<uint8_t> expected = stream_of(file(3, "BIG"), '1', '0');
  ASSERT_EQ(expected.size(), 393344u);
  EXPECT_EQ(save(3, "BIG"), expected);
  EXPECT_EQ(commands(0x103).size(), 3u);  // one handshake per page
  EXPECT_EQ(from_->owner(), bf::free_owner);

  // One byte per call: page 0 is asked for when byte 58 is delivered.
  board_->set_logging(false);
  ASSERT_EQ(cnc_fromgetstart(h_, 3, "BIG"), 0);
  EXPECT_EQ(from_->owner(), 10);
  std::vector<uint8_t> got;
  int16_t more = 1;
  const size_t before = from_->log().size();
  while (more == 1 && got.size() <= expected.size()) {
    uint8_t b = 0;
    int32_t length = 1;
    ASSERT_EQ(cnc_fromget(h_, &more, &b, &length), 0);
    ASSERT_EQ(length, 1);
    got.push_back(b);
    if (got.size() == 58) {
      EXPECT_EQ(from_->log().size(), before);
    }
    if (got.size() == 59) {
      EXPECT_EQ(from_->log().size(), before + 1);
    }
  }
  EXPECT_EQ(got, expected);
  // Past the end: nothing more.
  int32_t length = 10;
  uint8_t rest[10];
  EXPECT_EQ(cnc_fromget(h_, &more, rest, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(cnc_fromgetend(h_), 0);
  EXPECT_EQ(state().active, 0);
}

TEST_F(FromFilesTest, TheSaveTellsTheKindAndForm) {
  open_modules();
  // Attribute 1: kind 1 by the sub-code; form 1 from the directory.
  const std::vector<uint8_t> s = save(3, "FORMONE");
  EXPECT_EQ(s, stream_of(file(3, "FORMONE"), '1', '1'));
  ASSERT_FALSE(commands(0x102).empty());
  EXPECT_EQ(commands(0x102)[0].page_count, 2);
  EXPECT_EQ(commands(0x102)[0].name, "FORMONE");
  EXPECT_EQ(save(3, "SMALL"), stream_of(file(3, "SMALL"), '0', '0'));
}

TEST_F(FromFilesTest, ASaveEndedEarlyIsReportedAndClosed) {
  open_modules();
  ASSERT_EQ(cnc_fromsvstart(h_, 3, "BIG", 0), 0);
  std::vector<uint8_t> part(page);
  int32_t length = static_cast<int32_t>(part.size());
  int16_t more = 0;
  ASSERT_EQ(cnc_fromsave(h_, &more, part.data(), &length), 0);
  EXPECT_EQ(more, 1);
  EXPECT_EQ(cnc_fromsvend(h_), 5);
  EXPECT_EQ(detail(), 144);
  EXPECT_EQ(state().active, 0);
  EXPECT_EQ(from_->owner(), bf::free_owner);
  EXPECT_EQ(cnc_fromsvend(h_), 1);  // closed
}

TEST_F(FromFilesTest, StartsThatDoNotOpen) {
  open_modules();
  EXPECT_EQ(cnc_fromsvstart(h_, 3, "NONE", 0), 5);
  EXPECT_EQ(detail(), 5);
  EXPECT_EQ(state().active, 0);
  EXPECT_EQ(cnc_fromldstart(h_, 12, 0), 5);
  EXPECT_EQ(detail(), 10);
  EXPECT_EQ(state().active, 0);
  EXPECT_EQ(from_->owner(), bf::free_owner);

  // A second start while one is open, of either direction.
  ASSERT_EQ(cnc_fromsvstart(h_, 3, "BIG", 0), 0);
  EXPECT_EQ(state().kind, backup_from);
  EXPECT_EQ(state().direction, backup_out_of_cnc);
  EXPECT_EQ(cnc_fromgetstart(h_, 3, "SMALL"), -1);
  EXPECT_EQ(cnc_fromputstart(h_, 4), -1);
  EXPECT_EQ(from_->owner(), 10);

  // The connection's own transfer owns the function: a directory read or a delete is refused
  // before it touches the mailbox the transfer uses.
  board_->clear_log();
  kv_from_info info{};
  EXPECT_EQ(cnc_rdfrominfo(h_, 3, &info), 13);
  EXPECT_EQ(cnc_fromdelete(h_, 3, "SMALL", 0), 13);
  EXPECT_EQ(mailbox_writes(), 0u);
  EXPECT_EQ(state().recorded_error, 0);
  EXPECT_EQ(cnc_fromsvend(h_), 5);  // ended early
}

// An open SRAM transfer: the FROM steps leave it alone, the FROM starts answer -1.
TEST_F(FromFilesTest, AnOpenSramTransferIsLeftAlone) {
  open_modules();
  backup_state sram{};
  sram.active = 1;
  sram.kind = backup_sram;
  sram.direction = backup_out_of_cnc;
  sram.total = 64;
  backup_of(conn()) = sram;
  uint8_t b[8] = {};
  int32_t length = 8;
  int16_t more = 0;
  EXPECT_EQ(cnc_fromsave(h_, &more, b, &length), 1);
  EXPECT_EQ(cnc_fromsvend(h_), 1);
  EXPECT_EQ(cnc_fromldend(h_), 1);
  EXPECT_EQ(cnc_fromsvstart(h_, 3, "BIG", 0), -1);
  EXPECT_EQ(cnc_fromldstart(h_, 4, 0), -1);
  EXPECT_EQ(state().kind, backup_sram);
  EXPECT_EQ(state().active, 1);
  EXPECT_EQ(mailbox_writes(), 0u);
  backup_of(conn()) = backup_state{};
}

TEST_F(FromFilesTest, NameComparisonOverEightCharacters) {
  open_modules();
  EXPECT_EQ(cnc_fromsvstart(h_, 3, "SMALLER", 0), 5);  // not a prefix match
  EXPECT_EQ(cnc_fromsvstart(h_, 3, "FORMONEXTRA", 0), 5);
  EXPECT_EQ(cnc_fromsvstart(h_, 3, "SMALL", 0), 0);
}

// The steps of the other direction, and the handle's free, leave an open save as it is.
TEST_F(FromFilesTest, AnOpenSaveRefusesLoadStepsAndTheFree) {
  open_modules();
  ASSERT_EQ(cnc_fromsvstart(h_, 3, "SMALL", 0), 0);
  uint8_t bytes[16] = {};
  int32_t length = sizeof bytes;
  EXPECT_EQ(cnc_fromload(h_, bytes, &length), 1);
  EXPECT_EQ(cnc_fromputend(h_), 1);
  EXPECT_EQ(cnc_freelibhndl(h_), 1);
  EXPECT_EQ(state().active, 1);
  EXPECT_EQ(from_->owner(), 10);
  int16_t more = 0;
  EXPECT_EQ(cnc_fromsave(h_, &more, bytes, &length), 0);
  EXPECT_EQ(cnc_fromsvend(h_), 5);  // ended early
  EXPECT_EQ(cnc_fromsvend(h_), 1);  // no transfer
  uint8_t buffer[8];
  EXPECT_EQ(cnc_fromsave(h_, &more, buffer, &length), 1);
}

TEST_F(FromFilesTest, ALengthBelowOneKeepsTheOwnership) {
  open_modules();
  ASSERT_EQ(cnc_fromsvstart(h_, 3, "SMALL", 0), 0);
  uint8_t b[4];
  int16_t more = 0;
  for (int32_t bad : {0, -1}) {
    int32_t length = bad;
    EXPECT_EQ(cnc_fromsave(h_, &more, b, &length), 2);
    EXPECT_EQ(from_->owner(), 10);
    EXPECT_EQ(state().owns, 1);
  }
  int32_t length = 4;
  EXPECT_EQ(cnc_fromsave(h_, &more, b, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::memcmp(b, "TORV", 4), 0);
}

// A failed or unanswered handshake gives the ownership back: the transfer's further steps do
// not touch the mailbox, and its end leaves the owner word to whoever holds it now.
TEST_F(FromFilesTest, AfterALostOwnershipTheStepsAnswerFive) {
  struct Case {
    const char* name;
    bool silent;  // else error 7 on page 1
    int16_t first;
    uint16_t detail;
  };
  const Case cases[] = {{"CNC error on page 1", false, 5, 7}, {"no echo", true, 13, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_modules();
    ASSERT_EQ(cnc_fromsvstart(h_, 3, "BIG", 0), 0);
    std::vector<uint8_t> s(4 * page);
    int32_t length = static_cast<int32_t>(page);  // the head and most of page 0
    int16_t more = 0;
    ASSERT_EQ(cnc_fromsave(h_, &more, s.data(), &length), 0);
    if (c.silent)
      from_->set_silent(true);
    else
      from_->fail({.sub_code = 0x103, .page_offset = page, .error = 7});
    const uint32_t start = now();
    length = static_cast<int32_t>(page);
    EXPECT_EQ(cnc_fromsave(h_, &more, s.data(), &length), c.first);
    EXPECT_EQ(length, static_cast<int32_t>(head));  // the rest of page 0
    if (!c.silent) {
      EXPECT_EQ(detail(), c.detail);
    } else {
      EXPECT_GE(now() - start, 30000u);
    }
    EXPECT_EQ(from_->owner(), bf::free_owner);
    EXPECT_EQ(state().owns, 0);

    from_->set_owner(10);  // another connection claims it meanwhile
    board_->clear_log();
    length = static_cast<int32_t>(page);
    EXPECT_EQ(cnc_fromsave(h_, &more, s.data(), &length), 5);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(mailbox_writes(), 0u);
    EXPECT_EQ(cnc_fromsvend(h_), 5);
    EXPECT_EQ(from_->owner(), 10);  // not this connection's to free
    EXPECT_EQ(state().active, 0);
    TearDown();
    SetUp();
  }
}

TEST_F(FromFilesTest, ALoadedStreamIsTheFileAgain) {
  open_modules();
  const std::vector<uint8_t> s = save(3, "FORMONE");
  ASSERT_EQ(cnc_fromldstart(h_, 4, 0), 0);
  EXPECT_EQ(from_->owner(), 10);
  // Chunks that end at byte 57: the kind is taken from the next call's first byte.
  const size_t cuts[] = {58, 60, 1000, page + 7, s.size()};
  size_t at = 0;
  for (size_t cut : cuts) {
    int32_t length = static_cast<int32_t>(cut - at);
    ASSERT_EQ(cnc_fromload(h_, s.data() + at, &length), 0) << cut;
    EXPECT_EQ(length, static_cast<int32_t>(cut - at));
    at = cut;
  }
  EXPECT_EQ(cnc_fromldend(h_), 0);
  EXPECT_EQ(from_->owner(), bf::free_owner);
  EXPECT_EQ(file(4, "FORMONE"), file(3, "FORMONE"));
  const std::optional<sim::FromModule> m = from_->module(4);
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->files.size(), 1u);
  EXPECT_TRUE(m->files[0].form1);
  EXPECT_EQ(m->files[0].attribute, 1);  // kind 1: sub-code 4
  const std::vector<sim::FromCnc::Command> pages = commands(4);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].command, 15);
  EXPECT_EQ(pages[0].page_count, 2);
  EXPECT_EQ(pages[0].file_word, 0x2041);
  EXPECT_EQ(pages[1].page_offset, page);
}

TEST_F(FromFilesTest, ALoadsFirstPageIsRetriedOnce) {
  struct Case {
    const char* name;
    uint32_t page_offset;  // of the failure
    int times;
    int16_t result;
    size_t half_steps;  // retry steps with half pages
  };
  const Case cases[] = {
      {"error 5 at page 0: one retry pair", 0, 1, 0, 1},
      {"again at the retry: 5", 0, 2, 5, 1},
      {"error 5 at page 1: no retry", page, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_modules();
    const std::vector<uint8_t> s = save(3, "BIG");
    ASSERT_EQ(cnc_fromputstart(h_, 4), 0);
    from_->fail({.sub_code = 4, .page_offset = c.page_offset, .error = 5, .times = c.times});
    int32_t length = static_cast<int32_t>(s.size());
    EXPECT_EQ(cnc_fromput(h_, s.data(), &length), c.result);
    const std::vector<sim::FromCnc::Command> half = commands(0);
    ASSERT_EQ(half.size(), c.half_steps);
    if (!half.empty()) {
      EXPECT_EQ(half[0].page_size, 0x10000u);
      EXPECT_EQ(half[0].page_offset, 0u);
    }
    EXPECT_EQ(cnc_fromputend(h_), c.result);
    if (c.result == 0) {
      EXPECT_EQ(file(4, "BIG"), file(3, "BIG"));
      EXPECT_EQ(commands(4).back().page_size, page);
    } else {
      EXPECT_EQ(detail(), 5);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(FromFilesTest, AShortLoadIsFilledWithOnes) {
  open_modules();
  const std::vector<uint8_t> s = save(3, "BIG");
  ASSERT_EQ(cnc_fromldstart(h_, 4, 0), 0);
  int32_t length = static_cast<int32_t>(head + page);
  ASSERT_EQ(cnc_fromload(h_, s.data(), &length), 0);
  EXPECT_EQ(cnc_fromldend(h_), 5);
  EXPECT_EQ(detail(), 146);
  const std::vector<uint8_t> loaded = file(4, "BIG");
  ASSERT_EQ(loaded.size(), 3 * page);
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + page, s.begin() + head));
  EXPECT_TRUE(
      std::all_of(loaded.begin() + page, loaded.end(), [](uint8_t b) { return b == 0xff; }));
  EXPECT_EQ(commands(4).size(), 3u);  // kind 1 by the file word
  EXPECT_EQ(from_->owner(), bf::free_owner);

  // A head alone: nothing sent.
  ASSERT_EQ(cnc_fromldstart(h_, 4, 0), 0);
  length = 100;
  ASSERT_EQ(cnc_fromload(h_, s.data(), &length), 0);
  EXPECT_EQ(cnc_fromldend(h_), 5);
  EXPECT_EQ(detail(), 146);
  EXPECT_EQ(commands(4).size(), 3u);  // kind 1 by the file word
}

TEST_F(FromFilesTest, ALoadTakesNoMoreThanTheFilesSize) {
  open_modules();
  std::vector<uint8_t> s = save(3, "SMALL");
  const size_t size = s.size();
  s.resize(size + 1000, 0x55);
  // In one call: the bytes up to the size are taken, then 5 (145).
  ASSERT_EQ(cnc_fromldstart(h_, 4, 0), 0);
  int32_t length = static_cast<int32_t>(s.size());
  EXPECT_EQ(cnc_fromload(h_, s.data(), &length), 5);
  EXPECT_EQ(length, static_cast<int32_t>(size));
  EXPECT_EQ(detail(), 145);
  EXPECT_EQ(cnc_fromldend(h_), 5);
  EXPECT_EQ(file(4, "SMALL"), file(3, "SMALL"));

  // In a later call: cut to the size, 5 at the step and at the end.
  ASSERT_EQ(cnc_fromldstart(h_, 4, 0), 0);
  length = static_cast<int32_t>(size - 10);
  ASSERT_EQ(cnc_fromload(h_, s.data(), &length), 0);
  length = 500;
  EXPECT_EQ(cnc_fromload(h_, s.data() + size - 10, &length), 5);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(cnc_fromldend(h_), 5);
  EXPECT_EQ(detail(), 145);
}

TEST_F(FromFilesTest, Deletes) {
  open_modules();
  EXPECT_EQ(cnc_fromdelete(h_, 3, "SMALL", 0), 0);
  EXPECT_FALSE(from_->file_bytes(3, "SMALL").has_value());
  EXPECT_EQ(commands(0x400).back().name, "SMALL");
  EXPECT_EQ(cnc_fromremove(h_, 3, "SMALL"), 5);  // the CNC's error: no such file
  EXPECT_EQ(detail(), sim::from_layout::no_such_file);
  EXPECT_EQ(cnc_fromremove(h_, 13, "BIG"), 5);
  EXPECT_EQ(detail(), 10);
  EXPECT_EQ(from_->owner(), bf::free_owner);
}

TEST_F(FromFilesTest, WithoutBackupFunctionsEveryCallAnswersOne) {
  open([](sim::Machine& m) {
    from_modules(m);
    sim::set_backup_support(m.image, 2);
  });
  uint8_t b[8] = {};
  int32_t length = 8;
  int16_t more = 0;
  EXPECT_EQ(cnc_fromsvstart(h_, 3, "BIG", 0), 1);
  EXPECT_EQ(cnc_fromgetstart(h_, 3, "BIG"), 1);
  EXPECT_EQ(cnc_fromldstart(h_, 4, 0), 1);
  EXPECT_EQ(cnc_fromputstart(h_, 4), 1);
  EXPECT_EQ(cnc_fromsave(h_, &more, b, &length), 1);
  EXPECT_EQ(cnc_fromload(h_, b, &length), 1);
  EXPECT_EQ(cnc_fromsvend(h_), 1);
  EXPECT_EQ(cnc_fromldend(h_), 1);
  EXPECT_EQ(cnc_fromdelete(h_, 3, "BIG", 0), 1);
  EXPECT_EQ(cnc_fromremove(h_, 3, "BIG"), 1);
  EXPECT_EQ(mailbox_writes(), 0u);
}

}  // namespace
}  // namespace kelvo::programs
