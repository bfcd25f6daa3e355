// The line calls against the preset machining centre with a few programs of its own: the records
// of the requests the CNC receives, the text and counts delivered, the details left, the locks
// and the result block of the word search.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

namespace pl = sim::program_lines;

// The text has no leading "%", though uploads return one, and the closing "%" has no newline after
// it. Line readers count that "%" as a third line.
const std::string short_program = "O7\nX1\n%";  // two lines and the "%"

// Edits to `machine` must come before open(), which builds the image from it. Every other helper
// needs open() to have run, since they work on the board's memory, the served image or the open
// handle.
class LinesTest : public core::test::OpenTest {
 public:
  // The handle goes first, while the server and the board still exist. The server was built on the
  // board, so it is dropped before the base fixture is torn down.
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    server.reset();
    core::reset_engine_config();
    core::test::OpenTest::TearDown();
  }

  // The mill with program 7 (and its own programs 1 and 1000) served, a handle open; `change`
  // edits the image before it goes to the board.
  void open(const std::function<void(sim::CncImage&)>& change = {}) {
    // The order matters: the program has to be in the machine before the image is built, and the
    // image has to be edited before both the board and the server receive it. The handlers are in
    // place before the handle opens.
    machine.path(1).set_program({.number = 7, .text = short_program});
    cnc = machine.build();
    if (change) change(cnc);
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  // The layout comes from the image, but the view is on the board's live memory, so it shows what
  // the library and the CNC side have left there.
  sim::RingView ring(uint16_t code) { return cnc.path(1).ring_view(mem(), code); }
  // The lock helpers go through the handle, so they look at and change the locks in the same
  // connection the tested calls use.
  int held(uint16_t code) {
    return with_connection(h, [&] { return core::held_count(code); });
  }
  void take(uint16_t code) {
    with_connection(h, [&] { return core::take_lock(code); });
  }
  void give(uint16_t code) {
    // The comma expression gives the callback a return value of 0, whatever give_lock itself
    // returns.
    with_connection(h, [&] { return core::give_lock(code), 0; });
  }
  kv_detail_error detail() {
    kv_detail_error d{};
    // This has to be EXPECT, because ASSERT can only be used in functions that return void. If the
    // call fails, the test is marked failed.
    EXPECT_EQ(cnc_getdtailerr(h, &d), 0);
    return d;
  }
  // The program's text as the upload decodes it from program memory.
  std::string uploaded(int16_t number) {
    EXPECT_EQ(cnc_upstart(h, number), 0);
    std::string out;
    // The bound keeps an upload that never finishes from hanging the test; it then shows up as
    // wrong text in the caller's comparison.
    for (int i = 0; i < 100; ++i) {
      kv_upload b{};
      uint16_t n = KV_UPLOAD_TEXT;
      // The count goes in as the room in the block and comes back as the characters delivered, so
      // it is set anew on each round.
      if (cnc_upload(h, &b, &n) != 0 || n == 0) break;
      out.append(b.data, n);
      // The stream both starts and ends with "%". The size check keeps a first block holding just
      // the opening "%" from being taken for the end.
      if (out.size() > 1 && out.back() == '%') break;
    }
    EXPECT_EQ(cnc_upend(h), 0);
    return out;
  }
  // Fills every request slot's buffer with 0xaa: what a request leaves there stays visible.
  void stale_request_slots() {
    sim::RingView r = ring(sim::channel::request);
    for (uint16_t i = 0; i < r.layout().slots; ++i) {
      // The record put in fills the whole buffer, so the slot's former length is saved and
      // restored: the stale bytes are meant to be the only difference.
      const uint16_t keep = r.slot_length(i);
      r.put_record(i, std::vector<uint8_t>(r.layout().buffer_size, 0xaa));
      r.set_slot_length(i, keep);
    }
  }
  // The search result block (table 384).
  void result_block(uint8_t busy, uint8_t ready, uint16_t status, int32_t line) {
    // The block is poked straight into the board's memory, so a test can state any combination of
    // flags without running a search. Bytes not set here are zero.
    const sim::DirectoryEntry e = cnc.path(1).entry_of(pl::result_table);
    uint8_t b[pl::result_size] = {busy, ready};
    std::memcpy(b + pl::status, &status, 2);
    std::memcpy(b + pl::hit_line, &line, 4);
    mem().poke_bytes(sim::window_space, sim::window_base + e.address, b, sizeof b);
  }
  uint8_t result_ready() {
    const sim::DirectoryEntry e = cnc.path(1).entry_of(pl::result_table);
    return mem().peek8(sim::window_space, sim::window_base + e.address + pl::ready);
  }

  sim::Machine machine = sim::make_machine(sim::Preset::mill);
  sim::CncImage cnc;
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

// ----- line readers -----

struct ReadCase {
  const char* name;
  uint16_t code;  // 674 for cnc_rdprogline, 708 for cnc_rdprogline2
  int32_t first;
  // Goes in as the number of lines asked for; the call overwrites its copy with the number
  // delivered.
  uint32_t wanted;
  // Must stay below the test's 80-byte buffer, because the byte just past the room is examined as
  // well.
  uint32_t room;
  std::string text;
  // Counts complete lines only: with room for 4 characters the text is "O7\nX", but the count is
  // 1.
  uint32_t lines;
};

class ReadLines : public LinesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLines, DeliversTheLinesAndResetsTheRing) {
  const ReadCase& c = GetParam();
  open();
  char buffer[80];
  std::memset(buffer, '#', sizeof buffer);
  uint32_t lines = c.wanted;
  uint32_t length = c.room;
  // Both readers have the same signature, so one body serves both and the request code in the case
  // selects the call.
  const auto read = c.code == pl::read_lines ? cnc_rdprogline : cnc_rdprogline2;
  ASSERT_EQ(read(h, 7, c.first, buffer, &lines, &length), 0);
  EXPECT_EQ(std::string(buffer, length), c.text);
  EXPECT_EQ(lines, c.lines);
  // Nothing beyond the caller's room is written.
  EXPECT_EQ(buffer[c.room], '#');
  const auto log = server->log_of(c.code);
  ASSERT_EQ(log.size(), 1u);
  // The slot holds a 12-byte record head and 12 bytes of data: the program number, the first line
  // and the line count, 4 bytes each.
  EXPECT_EQ(log[0].slot_length, 24);
  EXPECT_EQ(log[0].length, 12);
  EXPECT_EQ(log[0].data_long(0), 7u);
  EXPECT_EQ(static_cast<int32_t>(log[0].data_long(4)), c.first);
  EXPECT_EQ(log[0].data_long(8), c.wanted);
  sim::RingView upload = ring(sim::channel::upload);
  // The ring has to be left with its reset flag clear and nothing unread, even when the read
  // stopped in the middle of a line. Otherwise the next reader could meet leftovers.
  EXPECT_EQ(upload.reset_flag(), 0);
  EXPECT_EQ(upload.cnc_index(), upload.pc_index());
  EXPECT_EQ(held(core::upload_channel), 0);
  EXPECT_EQ(held(core::request_channel), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cnc, ReadLines,
    ::testing::Values(ReadCase{"ThreeOfTwoLinesEndWithThePercent", pl::read_lines, 0, 3, 64,
                               short_program, 3},
                      ReadCase{"OneLineFromTheSecond", pl::read_lines, 1, 1, 64, "X1\n", 1},
                      ReadCase{"RoomSmallerThanARecord", pl::read_lines, 0, 3, 4, "O7\nX", 1},
                      ReadCase{"SecondFormUses708", pl::read_lines2, 0, 2, 64, "O7\nX1\n", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinesTest, ReaderOfACncThatStopsSendingGivesUpAfterTheTimeOut) {
  open();
  // The script covers a single request, so the second read further down is answered normally.
  server->script(pl::read_lines, {sim::Answer::ok()});  // accepted; no record, no second answer
  char buffer[64];
  uint32_t lines = 3;
  uint32_t length = sizeof buffer;
  const uint32_t start = clock_.tick_ms();
  EXPECT_EQ(cnc_rdprogline(h, 7, 0, buffer, &lines, &length), 13);
  const uint32_t waited = clock_.tick_ms() - start;
  // The wait must last at least one full response timeout, yet stay under three, so that neither
  // an early exit nor a pile of successive waits passes.
  EXPECT_GE(waited, core::engine_config().response_timeout_ms);
  EXPECT_LT(waited, 3 * core::engine_config().response_timeout_ms);
  // Both counts started above zero. They must be cleared, or the caller would take the buffer's
  // old content for delivered text.
  EXPECT_EQ(lines, 0u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(held(core::upload_channel), 0);
  EXPECT_EQ(held(core::request_channel), 0);
  // The next read works.
  lines = 1;
  length = sizeof buffer;
  // Success here shows that the abandoned read left neither a lock nor a ring state that blocks
  // the next one.
  ASSERT_EQ(cnc_rdprogline(h, 7, 1, buffer, &lines, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "X1\n");
}

struct HeldCase {
  const char* name;
  uint16_t code;
  int16_t result;
};

class ReaderWithALockHeld : public LinesTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(ReaderWithALockHeld, AnswersWithoutARequestAndKeepsTheOtherLockFree) {
  open();
  take(GetParam().code);
  char buffer[16];
  uint32_t lines = 1;
  uint32_t length = sizeof buffer;
  EXPECT_EQ(cnc_rdprogline(h, 7, 0, buffer, &lines, &length), GetParam().result);
  EXPECT_TRUE(server->log_of(pl::read_lines).empty());
  // The count is still exactly 1: a reader that was turned away must not release a lock it did not
  // take, nor add to it.
  EXPECT_EQ(held(GetParam().code), 1);
  const uint16_t other =
      GetParam().code == core::upload_channel ? core::request_channel : core::upload_channel;
  // When the request lock is the one held, the upload lock must end up free, whether or not the
  // reader took it on the way.
  EXPECT_EQ(held(other), 0);
  give(GetParam().code);
}

// The result tells which lock stood in the way: -1 for the upload channel, -6 for the request
// channel.
INSTANTIATE_TEST_SUITE_P(Locks, ReaderWithALockHeld,
                         ::testing::Values(HeldCase{"Upload", core::upload_channel, -1},
                                           HeldCase{"Request", core::request_channel, -6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinesTest, CncRefusingTheReadPassesItsStatusOn) {
  open();
  char buffer[16];
  uint32_t lines = 1;
  uint32_t length = sizeof buffer;
  // The machine holds programs 1, 7 and 1000 only, so the CNC refuses 4321. Its status reaches the
  // caller unchanged, and the upload lock is given back on this path too.
  EXPECT_EQ(cnc_rdprogline(h, 4321, 0, buffer, &lines, &length), pl::absent_status);
  EXPECT_EQ(held(core::upload_channel), 0);
}

// ----- line write -----

struct WriteCase {
  const char* name;
  int32_t line;
  std::string text;
  int16_t result;
  // The two detail values are compared only when the call fails; cases that succeed leave them at
  // 0.
  int16_t detail_number;
  int16_t detail_data;
  std::string sent;  // the text of request 675; empty: none sent
};

class WriteLine : public LinesTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteLine, ChecksTheTextBeforeSending) {
  const WriteCase& c = GetParam();
  open();
  const int16_t rc =
      cnc_wrprogline(h, 7, c.line, c.text.data(), static_cast<uint32_t>(c.text.size()));
  EXPECT_EQ(rc, c.result);
  if (rc != 0) {
    const kv_detail_error d = detail();
    EXPECT_EQ(d.number, c.detail_number);
    EXPECT_EQ(d.data, c.detail_data);
  }
  const auto log = server->log_of(pl::write_line);
  if (c.sent.empty()) {
    EXPECT_TRUE(log.empty());
    return;
  }
  ASSERT_EQ(log.size(), 1u);
  // Three 4-byte values precede the text: program, line and text size. "GOTO1" therefore gives a
  // length of 5 + 12 = 17.
  EXPECT_EQ(log[0].length, c.sent.size() + 12);
  EXPECT_EQ(static_cast<int32_t>(log[0].data_long(4)), c.line);
  EXPECT_EQ(log[0].data_long(8), c.sent.size());
  EXPECT_EQ(std::string(log[0].data.begin() + 12, log[0].data.end()), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Text, WriteLine,
    ::testing::Values(WriteCase{"Semicolon", 1, ";", 5, 5, 3, ""},
                      WriteCase{"Backslash", 1, "X1\\", 5, 5, 1, ""},
                      WriteCase{"Colon", 1, ":1", 5, 5, 2, ""},
                      WriteCase{"GotoWord", 1, "GOTO1", 0, 0, 0, "GOTO1"},
                      WriteCase{"NumberAfterAValue", 1, "X1O2", 5, 5, 4, ""},
                      WriteCase{"NumberAtTheStartOfLineOne", 1, "O2", 5, 5, 4, ""},
                      WriteCase{"OBeforeR", 1, "X1OR2", 0, 0, 0, "X1OR2"},
                      WriteCase{"OInAComment", 1, "(O12)X1", 0, 0, 0, "(O12)X1"},
                      WriteCase{"TooLong", 1, std::string(201, 'X'), 5, 3, 0, ""},
                      WriteCase{"Empty", 1, "", 5, 3, 0, ""},
                      WriteCase{"LongestTaken", 1, std::string(200, 'X'), 0, 0, 0,
                                std::string(200, 'X')},
                      WriteCase{"OtherNumberOnLineZero", 0, "O8X1", 0, 0, 0, "O8X1"},
                      WriteCase{"OwnNumberDropped", 0, "O7G01X1", 0, 0, 0, "G01X1"},
                      WriteCase{"NumberOfFiveDigits", 0, "O00007", 5, 5, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinesTest, OwnNumberAloneOnLineZeroDeletesThatLineInstead) {
  open();
  ASSERT_EQ(cnc_wrprogline(h, 7, 0, "O7", 2), 0);
  EXPECT_TRUE(server->log_of(pl::write_line).empty());
  const auto log = server->log_of(pl::delete_lines);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data_long(0), 7u);
  EXPECT_EQ(log[0].data_long(4), 0u);
  EXPECT_EQ(log[0].data_long(8), 1u);
}

TEST_F(LinesTest, WrittenAndDeletedLinesReachProgramMemory) {
  open();
  ASSERT_EQ(cnc_wrprogline(h, 7, 1, "G04X2.", 6), 0);
  EXPECT_EQ(uploaded(7), "%\nO7\nG04X2.\nX1\n%");
  ASSERT_EQ(cnc_delprogline(h, 7, 2, 1), 0);
  EXPECT_EQ(uploaded(7), "%\nO7\nG04X2.\n%");
}

struct RefusalCase {
  const char* name;
  sim::Answer answer;
  int16_t detail_number;
  int16_t detail_data;
};

class WriteRefused : public LinesTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WriteRefused, MapsTheCncsAnswer) {
  open();
  server->answer(pl::write_line, GetParam().answer);
  // "X2" passes the library's own text checks, so the details can only stem from the CNC's answer.
  EXPECT_EQ(cnc_wrprogline(h, 7, 1, "X2", 2), 5);
  const kv_detail_error d = detail();
  EXPECT_EQ(d.number, GetParam().detail_number);
  EXPECT_EQ(d.data, GetParam().detail_data);
}

// The four answer bytes hold two 16-bit values, low byte first: {4, 0, 9, 0} is 4 and 9, passed on
// as number and data. With a first value of 5 the data is reported as 0 and the 9 is dropped.
// Status 2 becomes detail 3.
INSTANTIATE_TEST_SUITE_P(
    Cnc, WriteRefused,
    ::testing::Values(RefusalCase{"Status2", sim::Answer::fail(2), 3, 0},
                      RefusalCase{"Status5Detail5", sim::Answer::fail(5, {5, 0, 9, 0}), 5, 0},
                      RefusalCase{"Status5OtherDetail", sim::Answer::fail(5, {4, 0, 9, 0}), 4, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- word search -----

TEST_F(LinesTest, SearchSendsTheWordAndZerosThenTheShortFormWhenAsked) {
  open();
  // With 0xaa in the slots beforehand, zeros behind the word prove that the call wrote them.
  stale_request_slots();
  // Status 1 to the wide request is what makes the library repeat the search in the short form.
  server->script(pl::search, {sim::Answer::fail(1)});
  ASSERT_EQ(cnc_searchword(h, 7, 1, -2, 3, 70000, "AB"), 0);
  const auto wide = server->log_of(pl::search);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].path, 0);
  // Six 4-byte values and a word area: 24 + 34 = 58, and 70 with the 12-byte record head. The
  // short form has an area of 11: 24 + 11 = 35, and 47 in the slot.
  EXPECT_EQ(wide[0].length, 58);
  EXPECT_EQ(wide[0].slot_length, 70);
  const auto narrow = server->log_of(pl::search_short);
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_EQ(narrow[0].length, 35);
  EXPECT_EQ(narrow[0].slot_length, 47);
  for (const auto* r : {&wide[0], &narrow[0]}) {
    EXPECT_EQ(r->data_long(0), 7u);
    EXPECT_EQ(r->data_long(4), 1u);
    EXPECT_EQ(static_cast<int32_t>(r->data_long(8)), -2);
    EXPECT_EQ(r->data_long(12), 3u);
    EXPECT_EQ(r->data_long(16), 70000u);
    EXPECT_EQ(r->data_long(20), 2u);
    // The word area starts at record byte 36, after the head and the six values. It must hold the
    // two letters and zeros up to its end.
    std::vector<uint8_t> area(r->slot_length - 36u, 0);
    area[0] = 'A';
    area[1] = 'B';
    EXPECT_EQ(std::vector<uint8_t>(r->record.begin() + 36, r->record.end()), area);
  }
  EXPECT_TRUE(server->log_of(pl::search2).empty());
}

struct WordCase {
  const char* name;
  std::string word;
  bool second;
  sim::Answer answer;
  int16_t result;
  bool sent;
};

class SearchWord : public LinesTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(SearchWord, RefusesWordsAndMapsTheCncsRefusal) {
  const WordCase& c = GetParam();
  open();
  server->answer(c.second ? pl::search2 : pl::search, c.answer);
  const auto call = c.second ? cnc_searchword2 : cnc_searchword;
  EXPECT_EQ(call(h, 7, 0, 0, 0, 0, c.word.c_str()), c.result);
  if (c.result == 5) {
    EXPECT_EQ(detail().number, 6);
  }
  EXPECT_EQ(server->log_of(c.second ? pl::search2 : pl::search).size(), c.sent ? 1u : 0u);
  // No case here gives status 1 to the first form, and the second form has no fallback, so the
  // short request must not appear.
  EXPECT_TRUE(server->log_of(pl::search_short).empty());
  EXPECT_EQ(server->log_of(c.second ? pl::search : pl::search2).size(), 0u);
}

// The longest word is 34 characters, exactly the wide request's word area. Words refused by the
// library and a status 2 from the CNC both give 5 with detail 6, but only the latter sends a
// request. The second form hands status 1 to the caller.
INSTANTIATE_TEST_SUITE_P(
    Words, SearchWord,
    ::testing::Values(
        WordCase{"ThirtyFiveCharacters", std::string(35, 'X'), false, sim::Answer::ok(), 5, false},
        WordCase{"Empty", "", true, sim::Answer::ok(), 5, false},
        WordCase{"ThirtyFourCharacters", std::string(34, 'X'), false, sim::Answer::ok(), 0, true},
        WordCase{"CncAnswers2", "X1", false, sim::Answer::fail(2), 5, true},
        WordCase{"SecondFormAlone", "X1", true, sim::Answer::fail(1), 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinesTest, FinishedSearchIsDeliveredOnce) {
  open();
  ASSERT_EQ(cnc_searchword(h, 7, 0, 0, 0, 0, "X1"), 0);
  int32_t line = -1;
  EXPECT_EQ(cnc_searchresult(h, &line), 0);
  EXPECT_EQ(line, 1);
  line = -1;
  // Both result calls read the same block, and the first delivery cleared its ready byte. The
  // second therefore answers 1 and leaves the caller's variable alone.
  EXPECT_EQ(cnc_searchresult2(h, &line), 1);
  EXPECT_EQ(line, -1);
}

struct ResultCase {
  const char* name;
  uint8_t busy;
  uint8_t ready;
  uint16_t status;
  int16_t result;
  int32_t line;  // what the caller's variable holds after
  uint8_t ready_after;
};

class SearchResult : public LinesTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(SearchResult, ReadsTheBlock) {
  const ResultCase& c = GetParam();
  open();
  result_block(c.busy, c.ready, c.status, 42);
  int32_t line = -1;
  EXPECT_EQ(cnc_searchresult(h, &line), c.result);
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(result_ready(), c.ready_after);
}

// Busy outweighs ready: the answer is -1 and the ready byte stays set for a later call. Otherwise
// a ready block is used up, its status becomes the result, and the line is written only for status
// 0.
INSTANTIATE_TEST_SUITE_P(Block, SearchResult,
                         ::testing::Values(ResultCase{"Hit", 0, 1, 0, 0, 42, 0},
                                           ResultCase{"NoHit", 0, 1, 1, 1, -1, 0},
                                           ResultCase{"OtherStatus", 0, 1, 7, 7, -1, 0},
                                           ResultCase{"Searching", 1, 1, 0, -1, -1, 1},
                                           ResultCase{"NotReady", 0, 0, 0, 1, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinesTest, ResultWithoutItsBlock) {
  struct Case {
    uint16_t size;
    bool present;
    int16_t result;
  };
  // A table of size 0 answers 1, while a table with a size but address 0 answers -7.
  for (const Case c : {Case{0, true, 1}, Case{8, false, -7}}) {
    SCOPED_TRACE(c.result);
    TearDown();
    SetUp();
    // The member's initializer runs once per test, so each round makes a fresh machine itself
    // before open() adds program 7 again.
    machine = sim::make_machine(sim::Preset::mill);
    open([&](sim::CncImage& image) {
      const sim::DirectoryEntry e = image.path(1).entry_of(pl::result_table);
      image.path(1).entry(pl::result_table, c.size, e.space, c.present ? e.address : 0);
    });
    int32_t line = -1;
    EXPECT_EQ(cnc_searchresult(h, &line), c.result);
  }
}

// ----- condense and merge -----

TEST_F(LinesTest, CondenseAndMergeCarryTheirValues) {
  open();
  ASSERT_EQ(cnc_condense(h, 3, 7), 0);
  const auto condense = server->log_of(pl::condense);
  ASSERT_EQ(condense.size(), 1u);
  // The slot holds the 12-byte head and a single 4-byte value, the program number. The call's
  // first value travels in the record's arguments, as the merge mode does below.
  EXPECT_EQ(condense[0].slot_length, 16);
  EXPECT_EQ(condense[0].arguments[1], 3);
  EXPECT_EQ(condense[0].data_long(0), 7u);

  ASSERT_EQ(cnc_mergeprog(h, 1, 7, 1000, 0), 0);
  const auto merge = server->log_of(pl::merge);
  ASSERT_EQ(merge.size(), 1u);
  EXPECT_EQ(merge[0].slot_length, 24);
  EXPECT_EQ(merge[0].arguments[1], 1);
  EXPECT_EQ(merge[0].data_long(0), 7u);
  EXPECT_EQ(merge[0].data_long(4), 1000u);
  EXPECT_EQ(merge[0].data_long(8), 0u);
  EXPECT_EQ(uploaded(7).substr(0, 12), "%\nO7\nG81X20.");
}

TEST_F(LinesTest, MergeRefusesAModeAndReportsABusyCnc) {
  open();
  // Mode 2 is refused before any request is sent. Mode 0 below does reach the CNC, whose status 15
  // becomes 13.
  EXPECT_EQ(cnc_mergeprog(h, 2, 7, 1000, 0), 4);
  EXPECT_TRUE(server->log_of(pl::merge).empty());
  server->answer(pl::merge, sim::Answer::fail(15));
  EXPECT_EQ(cnc_mergeprog(h, 0, 7, 1000, 0), 13);
}

// ----- the MDI program -----

TEST_F(LinesTest, MdiProgramLines) {
  // This has to come before open(), which builds the image. The MDI program is stored under number
  // 0, while the read below asks for it with -1.
  machine.path(1).set_program({.number = 0, .text = "G01X1\nG01X2\nM30\n%"});
  // The execution pointer's table (14) says the CNC does not run the MDI program.
  open([](sim::CncImage& image) {
    // A vector of the table's own size, all zeros, replaces the content without changing the
    // table's length.
    image.path(1).table(14, std::vector<uint8_t>(image.path(1).entry_of(14).size));
  });
  struct Case {
    int32_t first;
    uint32_t wanted;
    int16_t result;
    std::string text;
    int16_t detail;
  };
  for (const Case& c :
       {Case{1, 2, 0, "G01X2\nM30\n", 0}, Case{0, 0, 5, "", 3}, Case{9, 1, 5, "", 2}}) {
    SCOPED_TRACE(c.first);
    char buffer[64] = {};
    uint32_t lines = c.wanted;
    uint32_t length = sizeof buffer;
    EXPECT_EQ(cnc_rdprogdata(h, -1, c.first, buffer, &lines, &length), c.result);
    if (c.result == 0) {
      EXPECT_EQ(std::string(buffer, length), c.text);
    }
    if (c.result == 5) {
      EXPECT_EQ(detail().number, c.detail);
    }
  }
  EXPECT_TRUE(server->log_of(pl::read_lines2).empty());
}

}  // namespace
}  // namespace kelvo::programs::test
