// The word search and the Ethernet board calls against the simulated CNC: the search request and
// its result block, the board's settings groups read and written, its error messages, and the
// refusals of the gates. Waits run on the fake clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/locks.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/ethernet_board_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

namespace ds = sim::data_server;
namespace eb = sim::ethernet_board;

// A test calls open() once, or reopen() for each case that needs another machine. The simulated
// server and its board handlers work on the memory of the fixture's board, so the helpers below
// can look at or change what the CNC holds without going through a library call.
class EthernetBoardTest : public core::test::OpenTest {
 protected:
  // The handle is freed while the simulated server still exists, and the handlers go before the
  // server they were installed on. Clearing h_ lets this run again, or run before any open(), as
  // reopen() does, without freeing a handle twice.
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    etb_.reset();
    server_.reset();
    OpenTest::TearDown();
  }

  // A handle on the preset, its CNC serving the word search and the board requests; `change`
  // alters the image first.
  void open(sim::Preset preset = sim::Preset::mill,
            const std::function<void(sim::CncImage&)>& change = {}) {
    // The change has to come before install() and the server, since both are given the finished
    // image. An absent table or a shortened directory is therefore in place when the handle opens.
    sim::CncImage cnc = sim::make_machine(preset).build();
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    etb_ = sim::install_ethernet_board_handlers(*server_, mem());
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }
  // Runs a whole TearDown and SetUp between machines, so no handle, log or memory content carries
  // over. It also serves as the first open of a test, because TearDown accepts an empty fixture.
  void reopen(sim::Preset preset = sim::Preset::mill,
              const std::function<void(sim::CncImage&)>& change = {}) {
    TearDown();
    SetUp();
    open(preset, change);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  // Looks the entry up in path 1's directory in live memory on every call, so it stays right after
  // reopen() has put in another machine.
  sim::DirectoryEntry table(uint16_t n) { return sim::table_entry_in(mem(), 1, n); }
  uint8_t result_byte(uint32_t offset) {
    const sim::DirectoryEntry e = table(eb::result_table);
    return mem().peek8(static_cast<uint8_t>(e.space), e.address + offset);
  }
  // Pokes the board's table directly, with no request to the server. Tests use it after open() to
  // give a count or flag that differs from the declared data server.
  void set_board_word(uint32_t offset, uint16_t v) {
    const sim::DirectoryEntry e = table(ds::board_table);
    mem().poke16(static_cast<uint8_t>(e.space), e.address + offset, v);
  }

  // etb_ is declared after server_, so plain destruction would also drop it first, the same order
  // TearDown keeps.
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::EthernetBoardCnc> etb_;
  uint16_t h_ = 0;
};

// ----- Word search -----

struct WordCase {
  const char* name;
  std::string word;
  std::vector<sim::Answer> answers;  // the CNC's answers to request 346 (none: accepted)
  int16_t expected;
  uint16_t detail;  // when the call answers 5
  // False where the library itself refuses the word, so that no request may appear in the server's
  // log.
  bool sent;
};

// The limit counts characters without the NUL: 14 go out as 15 bytes, while 15 are refused before
// posting. Both refusals answer 5, and the detail word tells them apart: 1 for a word that is too
// long, 2 for a refusal by the CNC. The bytes 7, 0, 8, 0 of the scripted failure do not show up in
// the detail.
TEST_F(EthernetBoardTest, SearchWordSendsWordsUpTo14CharactersWithTheirNul) {
  const WordCase cases[] = {
      {"one character", "G", {}, 0, 0, true},
      {"empty word", "", {}, 0, 0, true},
      {"14 characters", std::string(14, 'W'), {}, 0, 0, true},
      {"15 characters", std::string(15, 'W'), {}, 5, 1, false},
      {"40 characters", std::string(40, 'W'), {}, 5, 1, false},
      {"the CNC refuses with 5", "G01", {sim::Answer::fail(5, {7, 0, 8, 0})}, 5, 2, true},
      {"another CNC status passes", "G01", {sim::Answer::fail(13)}, 13, 0, true},
      {"status 25 passes unchanged", "G01", {sim::Answer::busy()}, 25, 0, true},
  };
  open();
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clear_log();
    server_->script(eb::search_request, c.answers);
    // Two cases in a row expect detail 1, so a value left by the first could pass for the second.
    // The filler makes sure the call under test wrote the word.
    connection_of(h_)->detail_words[0] = 0xeeee;
    EXPECT_EQ(ds_searchword(h_, c.word.c_str()), c.expected);
    // The detail is compared just for answer 5; the 0 in the other rows is a placeholder and is
    // not checked.
    if (c.expected == 5) {
      EXPECT_EQ(detail(), c.detail);
    }
    const std::vector<sim::ReceivedRequest> sent = server_->log_of(eb::search_request);
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const sim::ReceivedRequest& r = sent[0];
    EXPECT_EQ(r.path, 0);
    // The length includes the NUL, and the slot adds 12 bytes to it: "G01" gives 4 and 16, the
    // empty word 1 and 13.
    EXPECT_EQ(r.length, c.word.size() + 1);
    EXPECT_EQ(r.slot_length, 12 + c.word.size() + 1);
    EXPECT_EQ(r.arguments, (std::array<uint16_t, 3>{0, 0, 0}));
    std::vector<uint8_t> bytes(c.word.begin(), c.word.end());
    bytes.push_back(0);
    EXPECT_EQ(r.data, bytes);
    etb_->serve();
  }
}

// The holder is the calling thread itself, so waiting for the lock could not end. The call has to
// answer -6 at once, and the empty log shows that it did so before posting.
TEST_F(EthernetBoardTest, SearchWordRefusesWhileThisThreadHoldsTheRequestLock) {
  open();
  with_connection(h_, [] { return core::take_lock(core::request_channel); });
  EXPECT_EQ(ds_searchword(h_, "G01"), -6);
  with_connection(h_, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_TRUE(server_->log_of(eb::search_request).empty());
}

struct ResultCase {
  const char* name;
  std::string word;
  uint32_t search_ms;
  std::vector<int16_t> answers;  // ds_searchresult, each after `step_ms` of the clock and a serve
  uint32_t step_ms;
};

// Answer 1 means that no result waits, both before the first search and after a result was taken.
// In the slow case the search needs 500 ms and the polls come at 0, 300, 600 and 900 ms, which
// gives -1, -1, 0 and 1.
TEST_F(EthernetBoardTest, SearchResultTakesTheResultOnce) {
  const ResultCase cases[] = {
      {"found at once, then nothing waits", "G01", 0, {0, 1}, 0},
      {"not found", "X99", 0, {5, 1}, 0},
      {"busy while the search runs", "G01", 500, {-1, -1, 0, 1}, 300},
  };
  open();
  // X99 is left out of the list, which is what makes its search end with 5.
  etb_->set_words({"G01", "M30"});
  EXPECT_EQ(ds_searchresult(h_), 1);  // no search yet
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The duration must be set before the search is posted. With 0 the result is already there at
    // the first poll, with no serve() in between.
    etb_->set_search_time(c.search_ms);
    ASSERT_EQ(ds_searchword(h_, c.word.c_str()), 0);
    for (size_t i = 0; i < c.answers.size(); ++i) {
      SCOPED_TRACE(i);
      // The first poll follows the request directly; the clock moves and the CNC is served only
      // before the later ones.
      if (i != 0) {
        clock_.advance(c.step_ms);
        etb_->serve();
      }
      EXPECT_EQ(ds_searchresult(h_), c.answers[i]);
    }
    EXPECT_EQ(result_byte(eb::result_done), 0);  // taken by the PC
  }
}

// Two answers are kept apart: 6 when the table is absent, -7 when the directory is too short to
// have an entry for it. A directory of 484 entries ends at number 483, so table 484 is just beyond
// it.
TEST_F(EthernetBoardTest, SearchResultRefusesWithoutItsTable) {
  struct Case {
    const char* name;
    sim::Preset preset;
    std::function<void(sim::CncImage&)> change;
    int16_t expected;
  };
  const Case cases[] = {
      {"lathe without the table", sim::Preset::lathe, {}, 6},
      {"table absent", sim::Preset::mill, [](sim::CncImage& c) { c.path(1).absent(484); }, 6},
      {"directory short of 484", sim::Preset::mill,
       [](sim::CncImage& c) { c.path(1).directory_count(484); }, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen(c.preset, c.change);
    EXPECT_EQ(ds_searchresult(h_), c.expected);
  }
}

// ----- Ethernet board -----

// A data server whose board carries texts that fill their fields.
sim::DataServerDecl full_board() {
  sim::DataServerDecl decl;
  decl.channels = 3;
  // Sixteen characters fill the 16-byte field and leave no room for a NUL. A reader that trusted
  // the stored text to be terminated would run on into the next one.
  decl.type0 = {std::string(16, 'A'), "255.255.0.0", ""};
  decl.groups[0] = {.word = 21, .text1 = "HOST1", .text2 = "user", .text3 = "", .text4 = "/a"};
  // The largest texts sit in the middle group, between two short ones. The word 0xfffe would come
  // back negative if it were read as signed.
  decl.groups[1] = {.word = 0xfffe,
                    .text1 = std::string(16, 'h'),
                    .text2 = std::string(32, 'u'),
                    .text3 = std::string(32, 'p'),
                    .text4 = std::string(128, 'd')};
  decl.groups[2] = {.word = 3, .text1 = "HOST3", .text2 = "", .text3 = "pw", .text4 = "/c"};
  decl.type4 = {"192.168.0.5", std::string(32, 'n'), "/remote"};
  decl.type5_text = std::string(13, 'V');
  decl.type5_flag = 7;
  decl.messages = {{"FIRST", {"LINE A"}}, {"SECOND", {}}};
  return decl;
}

void lay_full_board(sim::CncImage& cnc) { sim::add_data_server(cnc, full_board()); }

// Bounded by the field's size, so a field without a NUL yields its full length instead of reading
// past its end.
std::string text_of(const char* field, size_t size) { return {field, strnlen(field, size)}; }

struct ParamCase {
  int16_t type;
  std::function<void(const kv_etb_param&)> check;
};

// A text that fills its field loses its last character to the NUL: 16 stored characters come back
// as 15, 32 as 31 and 128 as 127. Every record is prefilled, so a missing terminator or a field
// left unwritten shows up.
TEST_F(EthernetBoardTest, ReadParamCopiesEachGroupWithItsTextsTerminated) {
  auto text = [](const char* field, size_t size, const std::string& expected) {
    EXPECT_LT(strnlen(field, size), size);  // terminated within the field
    EXPECT_EQ(text_of(field, size), expected);
  };
  const ParamCase cases[] = {
      {0,
       [&](const kv_etb_param& p) {
         text(p.u.type0.text[0], 16, std::string(15, 'A'));
         text(p.u.type0.text[1], 16, "255.255.0.0");
         text(p.u.type0.text[2], 16, "");
       }},
      {1,
       [&](const kv_etb_param& p) {
         // Types 1 to 3 are the declaration's groups[0] to groups[2], so the type is one more than
         // the index.
         EXPECT_EQ(p.u.group.word, 21);
         text(p.u.group.text1, 16, "HOST1");
         text(p.u.group.text2, 32, "user");
         text(p.u.group.text4, 128, "/a");
       }},
      {2,
       [&](const kv_etb_param& p) {
         EXPECT_EQ(p.u.group.word, 0xfffe);
         text(p.u.group.text1, 16, std::string(15, 'h'));
         text(p.u.group.text2, 32, std::string(31, 'u'));
         text(p.u.group.text3, 32, std::string(31, 'p'));
         text(p.u.group.text4, 128, std::string(127, 'd'));
       }},
      {3,
       [&](const kv_etb_param& p) {
         EXPECT_EQ(p.u.group.word, 3);
         text(p.u.group.text3, 32, "pw");
       }},
      {4,
       [&](const kv_etb_param& p) {
         text(p.u.type4.text1, 32, "192.168.0.5");
         text(p.u.type4.text2, 32, std::string(31, 'n'));
         text(p.u.type4.text3, 128, "/remote");
       }},
      {5,
       [&](const kv_etb_param& p) {
         text(p.u.status.text, 13, std::string(12, 'V'));
         EXPECT_EQ(p.u.status.unused, 0xab);  // not written
         EXPECT_EQ(p.u.status.channels, 3);
         // The flag is not copied as it stands: a stored 7 reads as 2, and the stored 0 tried
         // after the loop reads as 0.
         EXPECT_EQ(p.u.status.flag, 2);  // the board's 7
         EXPECT_EQ(p.u.status.messages, 2);
       }},
  };
  open(sim::Preset::mill, lay_full_board);
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.type);
    kv_etb_param p;
    std::memset(&p, 0xab, sizeof p);
    ASSERT_EQ(etb_rdparam(h_, c.type, &p), 0);
    EXPECT_EQ(p.type, c.type);
    c.check(p);
  }
  // A flag word of 0 gives 0.
  set_board_word(ds::board_type5_flag, 0);
  kv_etb_param p{};
  ASSERT_EQ(etb_rdparam(h_, 5, &p), 0);
  EXPECT_EQ(p.u.status.flag, 0);
}

// The type is checked before anything is stored, p.type included. 6 and -1 lie just outside the
// range 0 to 5, and the other two are the extremes of int16_t.
TEST_F(EthernetBoardTest, ReadParamRefusesATypeOutOfRangeAndLeavesTheRecord) {
  open();
  for (const int16_t type : {int16_t{6}, int16_t{-1}, int16_t{0x7fff}, int16_t{-32768}}) {
    SCOPED_TRACE(type);
    kv_etb_param p;
    std::memset(&p, 0x5a, sizeof p);
    EXPECT_EQ(etb_rdparam(h_, type, &p), 4);
    const std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&p),
                                     reinterpret_cast<uint8_t*>(&p) + sizeof p);
    EXPECT_EQ(bytes, std::vector<uint8_t>(sizeof p, 0x5a));
  }
}

struct WriteCase {
  int16_t type;
  uint16_t bytes;                                  // sent after the header; 0: refused with 4
  std::function<void(kv_etb_param&)> change;       // on the group as read
  std::function<void(const kv_etb_param&)> check;  // on the group read back
};

// The byte counts are the sums of the group's fields: type 0 has three texts of 16, which is 48;
// types 1 to 3 have the word and texts of 16, 32, 32 and 128, which is 210; type 4 has 32, 32 and
// 128, which is 192.
TEST_F(EthernetBoardTest, WriteParamSendsTheGroupAndTheCncStoresIt) {
  const WriteCase cases[] = {
      {0, 48, [](kv_etb_param& p) { std::strcpy(p.u.type0.text[2], "10.0.0.1"); },
       [](const kv_etb_param& p) {
         EXPECT_STREQ(p.u.type0.text[2], "10.0.0.1");
         EXPECT_STREQ(p.u.type0.text[1], "255.255.0.0");
       }},
      {1, 210,
       [](kv_etb_param& p) {
         p.u.group.word = 4660;
         std::strcpy(p.u.group.text4, "/new");
       },
       [](const kv_etb_param& p) {
         EXPECT_EQ(p.u.group.word, 4660);
         EXPECT_STREQ(p.u.group.text4, "/new");
         EXPECT_STREQ(p.u.group.text1, "HOST1");
       }},
      {3, 210, [](kv_etb_param& p) { std::strcpy(p.u.group.text1, "OTHER"); },
       [](const kv_etb_param& p) { EXPECT_STREQ(p.u.group.text1, "OTHER"); }},
      {4, 192, [](kv_etb_param& p) { std::strcpy(p.u.type4.text3, "/x/y"); },
       [](const kv_etb_param& p) {
         EXPECT_STREQ(p.u.type4.text3, "/x/y");
         EXPECT_STREQ(p.u.type4.text1, "192.168.0.5");
       }},
  };
  open(sim::Preset::mill, lay_full_board);
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.type);
    server_->clear_log();
    kv_etb_param p{};
    // The write sends the whole group, so the record is read first. This sets p.type, which
    // selects the group to write, and keeps the texts that the case does not change.
    ASSERT_EQ(etb_rdparam(h_, c.type, &p), 0);
    c.change(p);
    EXPECT_EQ(etb_wrparam(h_, &p), 0);
    const std::vector<sim::ReceivedRequest> sent = server_->log_of(eb::write_request);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, 1);
    EXPECT_EQ(sent[0].length, c.bytes);
    EXPECT_EQ(sent[0].slot_length, 12 + c.bytes);
    EXPECT_EQ(sent[0].arguments, (std::array<uint16_t, 3>{0, static_cast<uint16_t>(c.type), 0}));
    // Skips the two bytes of the type, which travels as the second argument instead; the data
    // starts with the group's first field.
    const auto* from = reinterpret_cast<const uint8_t*>(&p) + 2;
    EXPECT_EQ(sent[0].data, std::vector<uint8_t>(from, from + c.bytes));
    kv_etb_param back{};
    ASSERT_EQ(etb_rdparam(h_, c.type, &back), 0);
    c.check(back);
  }
}

// Type 5 can be read but not written, so it is refused with 4 like the types out of range, and
// nothing is posted.
TEST_F(EthernetBoardTest, WriteParamRefusesTypesItCannotWriteAndPassesTheCncStatus) {
  open();
  for (const int16_t type : {int16_t{5}, int16_t{6}, int16_t{-1}}) {
    SCOPED_TRACE(type);
    kv_etb_param p{};
    p.type = type;
    EXPECT_EQ(etb_wrparam(h_, &p), 4);
  }
  EXPECT_TRUE(server_->log_of(eb::write_request).empty());
  // Unlike ds_searchword, this call hands on the CNC's own detail: the bytes 3, 0 form the word 3,
  // low byte first.
  server_->answer(eb::write_request, sim::Answer::fail(5, {3, 0}));
  kv_etb_param p{};
  p.type = 2;
  EXPECT_EQ(etb_wrparam(h_, &p), 5);
  EXPECT_EQ(detail(), 3);
}

// A number must be at least 1, within the board's count and within the 48 titles. With the count
// at 50, numbers 49 and 50 pass the count but are still refused, and 51 fails both. Titles are cut
// at 32 characters and lines at 38, each followed by a NUL.
TEST_F(EthernetBoardTest, ReadErrorMessageCopiesTitleAndLinesWithinTheirRoom) {
  sim::DataServerDecl decl = full_board();
  decl.messages.clear();
  for (int n = 1; n <= 48; ++n)
    decl.messages.push_back({"MESSAGE " + std::to_string(n), {"FIRST LINE", "SECOND LINE"}});
  // Texts that fill their fields run into the next ones in CNC memory.
  decl.messages[0] = {std::string(32, 'T'), {std::string(38, 'a'), "NEXT"}};
  decl.messages[1].title = "AFTER";
  // Puts text in the last line of the last message, the far end of the area, and makes it two
  // characters too long: 40 are declared and 38 come back.
  decl.messages[47].lines = {"", "", "", "", "", "", "", "", "", std::string(40, 'z')};
  open(sim::Preset::mill, [&](sim::CncImage& cnc) { sim::add_data_server(cnc, decl); });
  set_board_word(ds::board_message_count, 50);  // more than the area holds titles for

  struct Case {
    int16_t number;
    int16_t expected;
    std::string title;
    std::vector<std::string> lines;  // the first lines, the rest empty
  };
  const Case cases[] = {
      {1, 0, std::string(32, 'T'), {std::string(38, 'a'), "NEXT"}},
      {2, 0, "AFTER", {"FIRST LINE", "SECOND LINE"}},
      {48, 0, "MESSAGE 48", {"", "", "", "", "", "", "", "", "", std::string(38, 'z')}},
      {49, 3, "", {}},
      {50, 3, "", {}},
      {51, 3, "", {}},
      {0, 3, "", {}},
      {-1, 3, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    kv_etb_errmsg m;
    // The filler shows that a refused call leaves the title alone, and that the terminators
    // checked below were written by the call.
    std::memset(&m, 0x33, sizeof m);
    ASSERT_EQ(etb_rderrmsg(h_, c.number, &m), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(m.title[0], 0x33);  // untouched
      continue;
    }
    EXPECT_EQ(m.title[32], '\0');
    EXPECT_EQ(text_of(m.title, sizeof m.title), c.title);
    for (size_t j = 0; j < KV_ETB_MESSAGE_LINES; ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(m.lines[j][38], '\0');
      EXPECT_EQ(text_of(m.lines[j], 39), j < c.lines.size() ? c.lines[j] : "");
    }
  }
  // A count below the number refuses it too.
  set_board_word(ds::board_message_count, 2);
  kv_etb_errmsg m{};
  // The count is inclusive: with 2 messages, number 2 is read and number 3 is refused, although
  // its text is still in memory.
  EXPECT_EQ(etb_rderrmsg(h_, 3, &m), 3);
  EXPECT_EQ(etb_rderrmsg(h_, 2, &m), 0);
}

// The gate answers before the record is written or a request is posted. A cleared flag word counts
// as no data server and gives 6, while a directory of 322 entries ends at number 321 and gives -7.
TEST_F(EthernetBoardTest, BoardCallsPassTheDataServerGateFirst) {
  struct Case {
    const char* name;
    sim::Preset preset;
    std::function<void(sim::CncImage&)> change;
    int16_t expected;
  };
  const Case cases[] = {
      {"lathe without a data server", sim::Preset::lathe, {}, 6},
      {"board flag clear", sim::Preset::mill,
       [](sim::CncImage& c) {
         c.poke16(0, c.path(1).table_address(ds::board_table) + ds::board_flags, 0);
       },
       6},
      {"directory short of 322", sim::Preset::mill,
       [](sim::CncImage& c) { c.path(1).directory_count(322); }, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen(c.preset, c.change);
    kv_etb_param p{};
    std::memset(&p, 0x11, sizeof p);
    kv_etb_errmsg m{};
    EXPECT_EQ(etb_rdparam(h_, 0, &p), c.expected);
    EXPECT_EQ(p.type, 0x1111);
    // Type 0 is one the write accepts, so the expected code can come just from the gate and not
    // from the type check, which would answer 4.
    p.type = 0;
    EXPECT_EQ(etb_wrparam(h_, &p), c.expected);
    EXPECT_EQ(etb_rderrmsg(h_, 1, &m), c.expected);
    EXPECT_TRUE(server_->log_of(eb::write_request).empty());
  }
}

}  // namespace
}  // namespace kelvo::programs
