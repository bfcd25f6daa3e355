// The program directory: the text directory, the memory totals, the record readers and the time
// directory, against program memory laid out by the program builder.
#include "programs/directory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/locks.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

// Program 1: comment (ABC), 96 characters (2 chunks); program 20: no comment, 1 chunk.
const std::string program1 = "O0001(ABC)\n" + std::string("G01X10.Y20.F100\n") +
                             "G01X10.Y20.F100\n" + "G01X10.Y20.F100\n" + "G01X10.Y20.F100\n" +
                             "G01X10.Y20.F100\n" + "M30\n%";
// Seventeen characters, so the program takes one chunk. Sizes are reported in whole chunks of 80:
// 80 for this program, 160 for the 96 characters of program 1.
const std::string program20 = "O0020\nG00X0\nM30\n%";

// Programs and flags are only collected until open() turns them into memory, so a test calls
// program() or two_programs() and sets `o8` and `sizes` before open(). Changes after that go
// through board_, as the renumbering tests do.
class DirectoryTest : public core::test::OpenTest {
 public:
  // The handle is given back while the board still stands, and the directory configuration is
  // reset because a test may have set its restart limit. `h` is still 0 when open() was not
  // reached or got no handle.
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    reset_directory_config();
    core::test::OpenTest::TearDown();
  }

  void program(uint32_t number, std::string text, std::optional<sim::ProgramTime> t = {}) {
    specs.push_back({.number = number, .text = std::move(text), .modified = t});
  }
  // Only program 1 gets a time; the time slot of program 20 stays empty, which RecordsByType
  // relies on.
  void two_programs() {
    program(1, program1, sim::ProgramTime{2026, 12, 24, 18, 30});
    program(20, program20);
  }

  // Lays out parameters and programs, runs `damage` on the built memory, opens a handle.
  void open(const std::function<void(sim::ProgramBuilder&)>& damage = {}) {
    // The parameters and the program memory below take the digit mode from the same flag, so the
    // two agree about it.
    sim::ParamBuilder params(cnc);
    params.add({.number = 9968, .type = 0, .values = {1}});
    if (o8) params.add({.number = 9964, .type = 0, .values = {0x40}});
    params.build();
    sim::ProgramBuilder memory(cnc);
    memory.eight_digit(o8).size_table(sizes);
    for (const sim::ProgramSpec& s : specs) memory.add(s);
    memory.build();
    // The damage comes after build(), when the chunk chains exist to be relinked, and before
    // install(), so that the board receives the damaged image.
    if (damage) damage(memory);
    install(cnc);
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  // The text a directory call wrote: the buffer up to the first untouched byte.
  struct Text {
    int16_t result;
    std::string text;
  };
  // The buffer is 16 bytes longer than the room the call is told and filled with '#', so a write
  // past `room` shows up in the returned text. A NUL added by the call would show too, because the
  // comparison covers the whole string.
  Text text_dir(int16_t type, int32_t first, int32_t last, uint16_t room, bool o8_call = false) {
    std::vector<char> buffer(room + 16u, '#');
    // The four-digit call takes 16-bit bounds, so a negative `first` would arrive as a large
    // positive number. Only the 8-digit form can be asked about one.
    const int16_t rc = o8_call ? cnc_rdprogdiro8(h, type, first, last, room, buffer.data())
                               : cnc_rdprogdir(h, type, static_cast<uint16_t>(first),
                                               static_cast<uint16_t>(last), room, buffer.data());
    std::string out(buffer.begin(), buffer.end());
    return {rc, out.substr(0, out.find('#'))};
  }

  // Table 51 holds the program numbers; its first word belongs to the lowest program here, and the
  // change tests overwrite or script that word.
  sim::DirectoryEntry number_table() { return cnc.path(1).entry_of(51); }

  sim::CncImage cnc = sim::CncImage::mill();
  std::vector<sim::ProgramSpec> specs;
  bool o8 = false;
  bool sizes = true;
  uint16_t h = 0;
};

struct TextCase {
  const char* name;
  int16_t type;
  int32_t first, last;
  uint16_t room;
  int16_t result;
  const char* text;
};

TEST_F(DirectoryTest, TextDirectoryByTypeRangeAndRoom) {
  two_programs();
  open();
  // An entry is written only if the closing percent still fits behind it. "O1(ABC)160" has 10
  // characters, so room 11 takes it and room 10 leaves just "%". In room 5, "O1%" fits but
  // "O1O20%" needs 6. Type 1 needs 3 bytes for its empty frame "%\n%", so room 2 writes nothing.
  // An empty range is no error, while a range that is reversed or starts above 9999 answers 3.
  const TextCase cases[] = {
      {"numbers", 0, 0, 9999, 100, 0, "O1O20%"},
      {"comments", 1, 0, 9999, 100, 0, "%\nO1(ABC)\nO20()\n%"},
      {"sizes", 2, 0, 9999, 100, 0, "O1(ABC)160O20()80%"},
      {"room for the closing percent only", 0, 0, 9999, 1, 2, "%"},
      {"first entry fits with its percent", 2, 0, 9999, 11, 2, "O1(ABC)160%"},
      {"first entry one short", 2, 0, 9999, 10, 2, "%"},
      {"second entry does not fit", 0, 0, 9999, 5, 2, "O1%"},
      {"range", 0, 2, 20, 100, 0, "O20%"},
      {"empty range", 0, 2, 19, 100, 0, "%"},
      {"empty range, type 1", 1, 2, 19, 100, 0, "%\n%"},
      {"empty range, room 1", 0, 2, 19, 1, 0, "%"},
      {"type 1 without room for its frame", 1, 0, 9999, 2, 2, ""},
      {"first above the highest number", 0, 10000, 10000, 100, 3, ""},
      {"last below first", 0, 20, 1, 100, 3, ""},
      {"type 3", 3, 0, 9999, 100, 4, ""},
      {"negative type", -1, 0, 9999, 100, 4, ""},
  };
  for (const TextCase& c : cases) {
    const Text t = text_dir(c.type, c.first, c.last, c.room);
    EXPECT_EQ(t.result, c.result) << c.name;
    EXPECT_EQ(t.text, c.text) << c.name;
    // In four-digit mode the 8-digit call has to give the same answer and the same bytes, so each
    // case runs through both.
    const Text o8_form = text_dir(c.type, c.first, c.last, c.room, true);
    EXPECT_EQ(o8_form.result, c.result) << c.name << " (8-digit call)";
    EXPECT_EQ(o8_form.text, c.text) << c.name << " (8-digit call)";
  }
  EXPECT_EQ(text_dir(0, -1, 5, 100, true).result, 3);
}

// A comment counts only directly behind the program number: the space in program 2 leaves it "()".
// The 60 characters of program 3 are cut to 48, and the unclosed comment of program 4 ends at the
// line end and gets its bracket from the library. Program 10000 is listed first, as O0.
TEST_F(DirectoryTest, CommentColumnAndProgramZero) {
  program(10000, "O0000(MAIN)\n%");  // the program numbered 0
  program(2, "O0002 (SPACE)\n%");
  program(3, "O0003(" + std::string(60, 'C') + ")\n%");
  program(4, "O0004(OPEN\nG01\n%");
  open();
  EXPECT_EQ(text_dir(1, 0, 9999, 300).text,
            "%\nO0(MAIN)\nO2()\nO3(" + std::string(48, 'C') + ")\nO4(OPEN)\n%");
  kv_prog_dir2 records[5]{};
  int16_t first = 0, count = 5;
  ASSERT_EQ(cnc_rdprogdir2(h, 1, &first, &count, records), 0);
  ASSERT_EQ(count, 4);
  // The null stands for program 3, whose expected text is built at run time and compared after the
  // loop.
  const char* comments[] = {"(MAIN)", "()", nullptr, "(OPEN)"};
  EXPECT_EQ(records[0].number, 0);
  for (int i : {0, 1, 3}) EXPECT_STREQ(records[i].comment, comments[i]) << i;
  EXPECT_EQ(std::string(records[2].comment), "(" + std::string(48, 'C') + ")");
}

// In this mode the calls with 16-bit numbers answer 1 and the 32-bit ones serve the directory. The
// highest number moves from 9999 to 99999999, so 100000000 is the first one refused.
TEST_F(DirectoryTest, EightDigitMode) {
  o8 = true;
  program(12345678, "O12345678(BIG)\n%");
  open();
  EXPECT_EQ(text_dir(0, 0, 9999, 100).result, 1);
  const Text t = text_dir(1, 0, 99999999, 100, true);
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.text, "%\nO12345678(BIG)\n%");
  EXPECT_EQ(text_dir(0, 100000000, 100000000, 100, true).result, 3);
  kv_prog_dir2 records[1]{};
  int16_t first = 0, count = 1;
  EXPECT_EQ(cnc_rdprogdir2(h, 0, &first, &count, records), 1);
  kv_prog_dir3 wide[1]{};
  int32_t first32 = 0;
  ASSERT_EQ(cnc_rdprogdir3(h, 1, &first32, &count, wide), 0);
  EXPECT_EQ(wide[0].number, 12345678);
  EXPECT_STREQ(wide[0].comment, "(BIG)");
  // The reader replaces the caller's 0 with the number of the first program it found.
  EXPECT_EQ(first32, 12345678);
}

TEST_F(DirectoryTest, RecordsByType) {
  two_programs();
  open();
  // The value written when the type does not ask for times: year 0, but month 1 and day 1. It
  // differs from the all-zero time of a program whose slot is empty, so the two cases can be told
  // apart.
  const kv_prog_date_time unknown{0, 1, 1, 0, 0, 0};
  const kv_prog_date_time christmas{2026, 12, 24, 18, 30, 0};
  const kv_prog_date_time zero{};  // program 20's slot holds no time
  struct Case {
    int16_t type;
    int32_t length1, length20;
    const char* comment1;
    kv_prog_date_time time1;
  } cases[] = {
      {0, 0, 0, "", unknown},
      {1, 0, 0, "(ABC)", unknown},
      {2, 160, 80, "(ABC)", christmas},
  };
  for (const Case& c : cases) {
    kv_prog_dir3 r[3];
    // The 0x55 pattern exposes a field the reader forgets to write, and shows that the third
    // record stays untouched when only two programs exist.
    std::memset(r, 0x55, sizeof r);
    int32_t first = 0;
    int16_t count = 3;
    ASSERT_EQ(cnc_rdprogdir3(h, c.type, &first, &count, r), 0) << c.type;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(r[0].number, 1);
    EXPECT_EQ(r[1].number, 20);
    EXPECT_EQ(r[0].length, c.length1);
    EXPECT_EQ(r[1].length, c.length20);
    EXPECT_EQ(r[0].reserved, 0);
    EXPECT_STREQ(r[0].comment, c.comment1);
    EXPECT_EQ(std::memcmp(&r[0].modified, &c.time1, sizeof c.time1), 0) << c.type;
    EXPECT_EQ(std::memcmp(&r[0].unknown_time, &unknown, sizeof unknown), 0);
    EXPECT_EQ(std::memcmp(&r[1].modified, c.type == 2 ? &zero : &unknown, 12), 0);
    EXPECT_EQ(r[2].number, 0x55555555) << "beyond the records written";

    kv_prog_dir2 small[2]{};
    // Number 5 lies between the two programs, so the reading starts at 20, reports 20 as the first
    // number and lowers the count from 2 to 1.
    int16_t first16 = 5;
    count = 2;
    ASSERT_EQ(cnc_rdprogdir2(h, c.type, &first16, &count, small), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first16, 20);
    EXPECT_EQ(small[0].length, c.length20);
    // Type 0 leaves the comment empty; the higher types write "()" for a program without one.
    EXPECT_STREQ(small[0].comment, c.type == 0 ? "" : "()");
  }
}

TEST_F(DirectoryTest, ArgumentChecksAndPositions) {
  two_programs();
  program(300, "O0300\n%");
  open();
  kv_prog_dir3 r[3]{};
  struct Case {
    const char* name;
    int16_t type;
    int32_t first;
    int16_t count;
    int16_t result;
  } cases[] = {
      {"type 3", 3, 0, 1, 4},  {"negative first", 0, -1, 1, 3}, {"first 10000", 0, 10000, 1, 3},
      {"count 0", 0, 0, 0, 2}, {"negative count", 0, 0, -1, 2},
  };
  for (const Case& c : cases) {
    int32_t first = c.first;
    int16_t count = c.count;
    EXPECT_EQ(cnc_rdprogdir3(h, c.type, &first, &count, r), c.result) << c.name;
    // A refused call leaves the caller's count as it was.
    EXPECT_EQ(count, c.count) << c.name;
    kv_prog_dir_time t[1]{};
    // The time directory takes no type, so only the rows of type 0 apply to it.
    if (c.type == 0) {
      EXPECT_EQ(cnc_rdprgdirtime(h, &first, &count, t), c.result) << c.name;
    }
  }

  // A position counts programs from 1 in number order and is not a program number: position 2 is
  // program 20. Position 3 with count 3 finds only program 300. Position 4 lies behind the last
  // one and answers 0 with nothing written, while position 0 is an error and keeps the count.
  struct Position {
    int32_t position;
    int16_t count;
    int16_t result, written;
    int32_t number;
  } positions[] = {{1, 3, 0, 3, 1}, {2, 1, 0, 1, 20}, {3, 3, 0, 1, 300},
                   {4, 3, 0, 0, 0}, {0, 3, 3, 3, 0},  {2, 0, 2, 0, 0}};
  for (const Position& p : positions) {
    std::memset(r, 0, sizeof r);
    int16_t count = p.count;
    EXPECT_EQ(cnc_rdprogdir4(h, 0, p.position, &count, r), p.result) << p.position;
    EXPECT_EQ(count, p.written) << p.position;
    EXPECT_EQ(r[0].number, p.number) << p.position;
  }
  // Beyond the last number: nothing written, the caller's first number kept.
  int32_t first = 301;
  int16_t count = 3;
  ASSERT_EQ(cnc_rdprogdir3(h, 0, &first, &count, r), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(first, 301);
}

TEST_F(DirectoryTest, RecordsOfTheFinalPassAfterAChange) {
  two_programs();
  open();
  // The CNC renumbers program 1 as 3 while the reader walks: the first listing still sees 1.
  const sim::DirectoryEntry numbers = number_table();
  board_->node(0).poke16(numbers.space, numbers.address, 3);
  // The first two reads of the word give 1 and later ones the 3 poked above. The check after the
  // listing therefore disagrees, and the reader starts again. The records must all come from the
  // second pass: number 3, still with the length and comment of its chain.
  board_->script_reads(0, numbers.space, numbers.address, 2, {1, 1});
  kv_prog_dir3 r[3]{};
  int32_t first = 0;
  int16_t count = 3;
  ASSERT_EQ(cnc_rdprogdir3(h, 2, &first, &count, r), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(r[0].number, 3);
  EXPECT_EQ(r[0].length, 160);
  EXPECT_STREQ(r[0].comment, "(ABC)");
  EXPECT_EQ(r[1].number, 20);
}

TEST_F(DirectoryTest, ADirectoryChangingAtEveryCheckEnds) {
  two_programs();
  open();
  const sim::DirectoryEntry numbers = number_table();
  board_->node(0).poke16(numbers.space, numbers.address, 3);
  // Five restarts end well before the 50 scripted passes do. TearDown puts the limit back.
  directory_config().restart_limit = 5;
  // Each pass: both listings see program 1, its first check sees 3.
  std::vector<uint32_t> script;
  // Three answers for each of 50 passes make 150. If the script ran out, the steady 3 behind it
  // would let a pass succeed.
  for (int pass = 0; pass < 50; ++pass) script.insert(script.end(), {1, 1, 3});
  board_->script_reads(0, numbers.space, numbers.address, 2, script);
  kv_prog_dir3 r[2]{};
  int32_t first = 0;
  int16_t count = 2;
  EXPECT_EQ(cnc_rdprogdir3(h, 2, &first, &count, r), -1);
  // When the reader gives up, count and first number keep the caller's values.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(first, 0);
}

TEST_F(DirectoryTest, LoopedChainAnswers5) {
  two_programs();
  // Without the size table the record reader has to follow the chain, where it meets the loop.
  sizes = false;
  open([](sim::ProgramBuilder& b) { b.set_next(b.chunks_of(1).back(), b.first_chunk(1)); });
  kv_prog_dir3 r[2]{};
  int32_t first = 0;
  int16_t count = 2;
  EXPECT_EQ(cnc_rdprogdir3(h, 2, &first, &count, r), 5);
  const Text t = text_dir(2, 0, 9999, 100);
  EXPECT_EQ(t.result, 5);
  EXPECT_EQ(t.text, "%");
  // Without sizes the chain's own length counts.
  count = 2;
  // Starting at 20 passes over the looped program 1, so the call succeeds and the single chunk
  // gives 80.
  EXPECT_EQ(cnc_rdprogdir3(h, 2, &(first = 20), &count, r), 0);
  EXPECT_EQ(r[0].length, 80);
}

// The text directory walks under the path's program-directory lock; the record readers take none.
TEST_F(DirectoryTest, TheTextDirectoryWaitsForTheDirectoryLock) {
  two_programs();
  open();
  ASSERT_EQ(
      with_connection(h, [] { return core::take_current_path_lock(core::program_directory_lock); }),
      1);
  // 99 means that the call has not returned yet.
  std::atomic<int16_t> text_rc{99}, records_rc{99};
  std::atomic<bool> records_done{false};
  // Zeroed because the call adds no NUL; the string comparison at the end needs one.
  char text[32] = {};
  std::thread other([&] {
    uint16_t h2 = 0;
    if (cnc_allclibhndl2(0, &h2) != 0) return;
    kv_prog_dir3 r[2]{};
    int32_t first = 0;
    int16_t count = 2;
    records_rc = cnc_rdprogdir3(h2, 0, &first, &count, r);
    // Set between the two calls: once it is seen, the record reader has returned although the lock
    // is held, and the text call comes next.
    records_done = true;
    text_rc = cnc_rdprogdir(h2, 0, 0, 9999, sizeof text, text);
    cnc_freelibhndl(h2);
  });
  while (!records_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(records_rc.load(), 0);
  // Real time, long enough for a text call that ignored the lock to finish and replace the 99.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(text_rc.load(), 99) << "the text directory waits for the lock";
  // The lock goes back before the join, because the other thread cannot end while it waits for it.
  with_connection(h, [] { core::give_current_path_lock(core::program_directory_lock); });
  other.join();
  EXPECT_EQ(text_rc.load(), 0);
  EXPECT_STREQ(text, "O1O20%");
}

// The record readers take a program's size from table 329 when it holds one, and follow the
// chain only without it; the text directory always follows the chain.
TEST_F(DirectoryTest, LoopedChainBehindASizeTable) {
  two_programs();
  // The same loop as in LoopedChainAnswers5, but with the size table present: 160 comes from the
  // table, and only the text directory runs into the loop.
  open([](sim::ProgramBuilder& b) { b.set_next(b.chunks_of(1).back(), b.first_chunk(1)); });
  kv_prog_dir2 r[2]{};
  int16_t first = 0, count = 2;
  ASSERT_EQ(cnc_rdprogdir2(h, 2, &first, &count, r), 0);
  EXPECT_EQ(r[0].length, 160);
  EXPECT_EQ(text_dir(2, 0, 9999, 100).result, 5);
}

// A time is three digits, H, two digits, M, two digits, S in brackets. It may be the comment
// itself, as in program 1, or stand directly behind it. A letter among the digits spoils it, text
// after it does not, and behind a comment too long for the record it is not found.
TEST_F(DirectoryTest, TimeDirectory) {
  program(1, "O0001(012H34M56S)\n%");
  program(2, "O0002(A)(001H02M03S)\n%");
  program(3, "O0003(01AH34M56S)\n%");
  program(4, "O0004\n%");
  program(5, "O0005(" + std::string(60, 'L') + ")(001H02M03S)\n%");
  program(6, "O0006(A)(001H02M03S)X\n%");
  open();
  kv_prog_dir_time r[7]{};
  int32_t first = 0;
  int16_t count = 7;
  ASSERT_EQ(cnc_rdprgdirtime(h, &first, &count, r), 0);
  ASSERT_EQ(count, 6);
  const struct {
    int32_t number;
    std::string comment, time;
  } expected[] = {
      {1, "(012H34M56S)", "(012H34M56S)"},
      {2, "(A)", "(001H02M03S)"},
      {3, "(01AH34M56S)", "()"},
      {4, "()", "()"},
      {5, "(" + std::string(48, 'L') + ")", "()"},
      {6, "(A)", "(001H02M03S)"},
  };
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r[i].number, expected[i].number);
    EXPECT_EQ(r[i].comment, expected[i].comment) << i;
    EXPECT_EQ(r[i].time, expected[i].time) << i;
  }
}

// Two programs of 160 and 80 bytes use 240 of 256 chunks of 80, which leaves 20480 - 240 = 20240.
// Registered and free slots add up to 16.
TEST_F(DirectoryTest, MemoryTotals) {
  two_programs();
  open();
  kv_prog_info info{};
  ASSERT_EQ(cnc_rdproginfo(h, 0, sizeof info, &info), 0);
  EXPECT_EQ(info.registered, 2);
  EXPECT_EQ(info.free_slots, 14);
  EXPECT_EQ(info.used, 240u);
  EXPECT_EQ(info.free_memory, 256u * 80 - 240);
  // These are 18 characters, so a length of 17 answers 2 and 18 is just enough.
  const std::string text = "%\n2\n14\n240\n20240\n%";
  struct Case {
    int16_t type, length, result;
  } cases[] = {{0, 11, 2}, {0, 0, 2}, {1, 0, 2}, {1, 17, 2}, {1, 18, 0}, {2, 100, 4}};
  for (const Case& c : cases) {
    char buffer[100];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(cnc_rdproginfo(h, c.type, c.length, buffer), c.result) << c.type << " " << c.length;
    if (c.result == 0) {
      // The '#' right behind the text shows that no NUL is added.
      EXPECT_EQ(std::string(buffer, text.size() + 1), text + "#");
    }
  }
}

}  // namespace
}  // namespace kelvo::programs::test
