// Program memory: directory lookups, the text decoder in both codings, positions, line and block
// counts, the position caches and the CNC's edit counter, damaged chains and protection.
#include "core/program_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/rings.h"
#include "param_fixture.h"
#include "platform/platform.h"
#include "sim/program_builder.h"

namespace kelvo::testing {
namespace {

using sim::ParamSpec;
using sim::ProgramSpec;

// Checks the program memory reader by building small programs into a simulated CNC image and
// comparing lookups, decoded text, line counts and chunk addresses with values worked out by hand.
// A test fills the inherited image through `programs` and `params`, builds it, and then calls
// open(), which loads it onto the board and creates the reading context. Changes to the image
// belong before that load; later ones go straight to board memory through poke16() or mem(), which
// is how the cache tests make stored positions stale. Caches and edit counter slots outlive a
// single fixture object, so they are cleared before and after a test.
constexpr uint8_t percent = 11;  // the code of '%' in the builder's code table

// Keyword i reads "[ii]" (two hexadecimal digits).
std::vector<std::string> numbered_keywords(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    // Sixteen characters hold the widest result: two brackets, eight hexadecimal digits of a
    // 32-bit int and the terminating null.
    char text[16];
    std::snprintf(text, sizeof text, "[%02x]", i);
    out.push_back(text);
  }
  return out;
}

// Base of the suites here. It owns the program builder and the list of parameters, and wraps the
// read calls so that a test states only position, room and expected answer.
class ProgramTest : public ParamFixture {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    enter_call();
    // reset() takes no connection: what it clears is shared by the process, so entries left by an
    // earlier test could otherwise answer lookups in this one.
    reset();
  }
  void TearDown() override {
    // The context is released while conn can still be passed, hence before the base fixture's
    // teardown.
    core::free_program_context(conn.get());
    // Disarms a planned allocation failure that a test set but did not reach, which would
    // otherwise hit a later test.
    platform::reset_heap_faults();
    reset();
    ParamFixture::TearDown();
  }
  static void reset() {
    core::reset_path_caches();
    core::clear_param_caches();
    core::reset_program_edit_counters();
  }

  // Parameters, the image, the node's caches and the context, as a handle open leaves them.
  void open(uint16_t path = 1) {
    // Without parameters no parameter table is built here. A test that needs the parameter to be
    // present but clear has to add it with value 0, as the decoder cases do with 3205.
    if (!params.empty()) {
      sim::ParamBuilder builder(cnc);
      for (const ParamSpec& p : params) builder.add(p);
      builder.build();
    }
    // The load takes the image as it stands, so parameters are built just before it, and the test
    // must already have called programs.build().
    load(path);
    core::cache_table_records(0);
    core::build_param_location_cache(0);
    // Runs last, on top of the loaded board and the node's caches. A failing ASSERT leaves only
    // open(), not the test that called it, so later checks of that test still run.
    ASSERT_EQ(core::upload_init(conn.get()), 0);
  }

  // Only collects the value. It reaches the image when open() builds the parameters, so a call
  // after open() has no effect on the loaded CNC.
  void byte_param(uint16_t number, int32_t value) {
    params.push_back({.number = number, .type = 1, .values = {value}});
  }

  // `room` is the buffer size and `expected` the answer code. The call overwrites `length` with
  // the number of characters delivered, and the string is cut to that, so a refused read such as
  // one beyond the chain compares equal to "".
  std::string read_text(uint32_t number, uint32_t position, int32_t room = 1000,
                        char terminator = '%', int16_t expected = 0) {
    std::string out(room > 0 ? room : 0, '\0');
    int32_t length = room;
    EXPECT_EQ(core::read_program_text(number, position, out.data(), length, terminator), expected);
    out.resize(length);
    return out;
  }

  // The same read through the position cache. It expects success and '%' as terminator, so it
  // suits only positions inside an intact chain.
  std::string read_cached(uint32_t number, uint32_t position, int32_t room) {
    std::string out(room, '\0');
    int32_t length = room;
    EXPECT_EQ(core::read_program_text_cached(number, position, out.data(), length, '%'), 0);
    out.resize(length);
    return out;
  }

  // The whole open program in reads of `piece` characters; the answer of the last read.
  int16_t read_all(std::string& out, int32_t piece, int limit = 10000) {
    // The round limit turns a chain that goes on for ever into a failed test instead of a hang.
    for (int i = 0; i < limit; ++i) {
      std::string part(piece, '\0');
      // Set again in each round because the read replaces it with the number of characters it
      // delivered.
      int32_t length = piece;
      const int16_t r = core::read_open_program(part.data(), length);
      // Text gathered before the error stays in `out`; the damaged chain test compares its
      // beginning.
      if (r != 0) return r;
      out.append(part.data(), length);
      // Two ends are accepted: a read that delivers nothing, for a chain without '%', and a final
      // '%'. The length is tested first, so back() is not called on an empty string.
      if (length == 0 || out.back() == '%') return 0;
    }
    return -100;  // never ended
  }

  sim::BusMemory& mem() { return board->node(0); }
  // Writes to the board, not to the image, so it changes what the CNC holds after open().
  void poke16(uint32_t address, uint16_t v) {
    mem().poke16(sim::CncImage::table_space, address, v);
  }

  // Initialised from the inherited `cnc`, which is constructed earlier as a base class member. A
  // test that replaces the image makes a new builder as well.
  sim::ProgramBuilder programs{cnc};
  std::vector<ParamSpec> params;
};

// ----- the decoder -----

struct DecodeCase {
  // Becomes part of the test's name, so it must be unique in the suite and made of letters and
  // digits only.
  const char* name;
  bool byte_coding;
  // Sets bit 0 of parameter 3205. With it, code 12 reads ':' instead of 'O' from the second
  // character on.
  bool colon;
  std::vector<uint8_t> codes;  // '%' is added
  // How many numbered keywords the CNC holds. A keyword code whose index is not below this count
  // ends the text.
  int keywords;
  // The answer expected from the direct read. The sequential part of the test runs only when it is
  // 0.
  int16_t result;
  std::string text;
};

class DecodeTest : public ProgramTest, public ::testing::WithParamInterface<DecodeCase> {};

// Decodes the same codes twice, by position and sequentially, because both ways must give the same
// text. For example, codes 0x3e 0x04 and the added '%' give keyword 4 - 2 = 2, so "[02]%".
TEST_P(DecodeTest, Codes) {
  const DecodeCase& c = GetParam();
  std::vector<uint8_t> codes = c.codes;
  codes.push_back(percent);
  programs.byte_coding(c.byte_coding).keywords(numbered_keywords(c.keywords));
  programs.add({.number = 1, .codes = codes}).build();
  // The parameter is written in both cases, so the cases without colon test a cleared bit, not a
  // missing parameter.
  byte_param(3205, c.colon ? 0x01 : 0x00);
  open();
  EXPECT_EQ(read_text(1, 0, 100, '%', c.result), c.text);
  if (c.result != 0) return;
  ASSERT_EQ(core::open_program(1), 0);  // sequential reads end there too
  std::string text;
  // A case whose text stops at an unknown keyword has no '%', so this loop ends on a read of
  // length 0 and still answers 0.
  EXPECT_EQ(read_all(text, 100), 0);
  EXPECT_EQ(text, c.text);
}

// After 0x3e the values 0 and 1 are braces and higher ones are keywords from index 0, so 0x3e 0x10
// asks for keyword 14. With three keywords the text stops there: "1" is kept, and neither the
// following 2 nor '%' appears. In byte coding a keyword is the code minus 0x40, so 0x45 is keyword
// 5 and stops the text when there are two. There 0x38, 0x3e and 0x3f are plain characters, not
// prefixes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"Prefix38ThenKeyword", false, false, {0x38, 0x05}, 0x76, 0, "[3b]%"},
        DecodeCase{"Prefix3eThenOne", false, false, {0x3e, 0x01}, 0x76, 0, "}%"},
        DecodeCase{"Prefix3eThenZero", false, false, {0x3e, 0x00}, 0x76, 0, "{%"},
        DecodeCase{"Prefix3eThenKeyword", false, false, {0x3e, 0x04}, 0x76, 0, "[02]%"},
        DecodeCase{"EndOfBlockIsLf", false, false, {1, 39, 2}, 0, 0, "1\n2%"},
        DecodeCase{"ColonFromTheSecondCharacter", false, true, {12, 12}, 0, 0, "O:%"},
        DecodeCase{"ColonNeedsTheParameterBit", false, false, {12, 12}, 0, 0, "OO%"},
        DecodeCase{"ColonOnlyForCode12", false, true, {1, 12, 13}, 0, 0, "1:A%"},
        DecodeCase{"KeywordBeyondTheCount", false, false, {1, 0x3e, 0x10, 2}, 3, 0, "1"},
        DecodeCase{"ByteKeyword", true, false, {0x41, 0x40}, 2, 0, "[01][00]%"},
        DecodeCase{
            "ByteCodesOfThePrefixesAreCharacters", true, false, {0x38, 0x3e, 0x3f}, 0, 0, "!{}%"},
        DecodeCase{"ByteColon", true, true, {12, 12}, 0, 0, "O:%"},
        DecodeCase{"ByteKeywordBeyondTheCount", true, false, {1, 0x45, 2}, 2, 0, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three ways to end a read early: at '%', at another terminator, and at the end of the caller's
// room. The terminator itself is delivered, so "O1\n" has three characters.
TEST_F(ProgramTest, TerminatorEndsTheDecodeAfterItself) {
  programs.add(1, "O1\nX1\n%X2\n").build();
  open();
  EXPECT_EQ(read_text(1, 0), "O1\nX1\n%");
  EXPECT_EQ(read_text(1, 0, 1000, '\n'), "O1\n");
  EXPECT_EQ(read_text(1, 0, 4), "O1\nX");
}

TEST_F(ProgramTest, EndMarkersMoveToTheNextChunk) {
  for (bool byte : {false, true}) {
    SCOPED_TRACE(byte ? "byte coding" : "6-bit coding");
    // The second round loads another image, so the context and caches of the first round must go
    // before open() makes new ones.
    core::free_program_context(conn.get());
    reset();
    cnc = sim::CncImage::mill();
    // A fresh builder on the fresh image; the old one still carries the program of the round
    // before.
    programs = sim::ProgramBuilder(cnc);
    programs.byte_coding(byte).add({.number = 1, .text = "O1\nX12345\n%", .fill = 3}).build();
    open();
    // The text has 11 codes. With at most three to a chunk they fill 3 + 3 + 3 + 2, which is four
    // chunks, so the decoder has to follow three links in the middle of the text.
    EXPECT_EQ(programs.chunks_of(1).size(), 4u);
    EXPECT_EQ(read_text(1, 0), "O1\nX12345\n%");
  }
}

// ----- both codings -----

class CodingTest : public ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Positions a chunk takes up. Byte coding counts 64 to a chunk although only 60 of them hold
  // codes; in 6-bit coding the two numbers agree.
  uint32_t per() const { return GetParam() ? 64 : 80; }
  uint32_t codes() const { return GetParam() ? 60 : 80; }
  // The position of the n-th code of a program whose chunks are full.
  uint32_t position(uint32_t n) const { return n / codes() * per() + n % codes(); }
};

// The text has 365 characters, 12 in the header, 8 times 44 in the body and the final '%'. It
// mixes plain words with texts that the test registers as keywords.
const std::string program_text = [] {
  std::string t = "O0001(TEST)\n";
  for (int i = 0; i < 8; ++i) t += "G01X10.5Y-3\nIF[#1GT2]GOTO10\nWHILE[#2LT1]DO1\n";
  return t + "%";
}();

TEST_P(CodingTest, SequentialReadsGiveTheWholeText) {
  programs.byte_coding(GetParam()).descending().keywords({"GOTO", "IF", "WHILE"});
  programs.add(7, program_text).build();
  open();
  EXPECT_EQ(core::byte_coded_programs(), GetParam() ? 1 : 0);
  // With fewer chunks the test would say little about links between chunks, so it stops here
  // instead of passing for the wrong reason.
  ASSERT_GT(programs.chunks_of(7).size(), 3u);
  ASSERT_EQ(core::open_program(7), 0);
  std::string text;
  // Reads of 7 end inside keywords: the fifth one ends after 35 characters, between "GO" and "TO"
  // of the first GOTO. The rest of the keyword must be kept for the next read.
  EXPECT_EQ(read_all(text, 7), 0);  // keywords split between reads
  EXPECT_EQ(text, program_text);
  EXPECT_EQ(core::close_program(), 0);
}

TEST_P(CodingTest, PositionsCountCodesPerChunk) {
  const std::string text = std::string(200, 'A') + "BCDEFGHIJK" + std::string(50, 'Z') + "%";
  programs.byte_coding(GetParam()).add(3, text).build();
  open();
  // Starts at the first 'B'. In byte coding that is position 212, in the fourth chunk at offset
  // 20.
  EXPECT_EQ(read_text(3, position(200), 10), "BCDEFGHIJK");
  EXPECT_EQ(read_text(3, position(205), 5), "GHIJK");
  // The 261 codes take four or five chunks, so a position ten chunks on lies past the end of
  // either chain. The answer is 1 with no text, the same as for a missing program.
  EXPECT_EQ(read_text(3, 10 * per(), 5, '%', 1), "");  // beyond the chain
  EXPECT_EQ(read_text(4, 0, 5, '%', 1), "");           // no such program
}

// Program 0 lives at a fixed chunk number outside the directory, while 10000 is a directory entry
// that can be found under its own number but is listed as 0.
TEST_P(CodingTest, ProgramZeroHasChunksOfItsOwn) {
  programs.byte_coding(GetParam()).add(0, std::string(100, '1') + "%").add(10000, "O2%").build();
  open();
  const uint16_t first = GetParam() ? core::program0_byte_chunk : core::program0_chunk;
  EXPECT_EQ(programs.first_chunk(0), first);
  EXPECT_EQ(core::find_program_current(0), first);
  EXPECT_EQ(read_text(0, 0), std::string(100, '1') + "%");
  EXPECT_EQ(core::find_program_current(10000), programs.first_chunk(10000));
  uint32_t numbers[4] = {};
  // Only one number comes back although two programs were added, because the chunks of program 0
  // add no entry to the list.
  ASSERT_EQ(core::list_program_numbers(numbers, 4), 1u);
  EXPECT_EQ(numbers[0], 0u);  // the directory's 10000 is program 0
}

INSTANTIATE_TEST_SUITE_P(Codings, CodingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Byte" : "SixBit"; });

TEST_F(ProgramTest, ByteIndexesSixtyToSixtyThreeStartTheNextChunk) {
  const std::string text = std::string(60, 'A') + std::string(60, 'B') + "%";
  programs.byte_coding().add(1, text).build();
  open();
  // Indexes 60 to 63 of a byte coded chunk hold no code. Reading there gives what position 64
  // gives, the first code of the second chunk, not the 'A' codes before it.
  for (uint32_t position : {60u, 62u, 63u, 64u}) {
    EXPECT_EQ(read_text(1, position, 3), "BBB") << position;
  }
}

TEST_F(ProgramTest, ByteCodingReachesTheHighChunkArea) {
  // The ordinary area ends at chunk 4 and the high one covers 100 to 110, so the second program
  // can be read only if the chunk numbers in between are treated as a gap.
  programs.byte_coding().memory_chunks(4).high_area(100, 110);
  programs.add(1, std::string(50, 'A') + "%");
  programs.add({.number = 2, .text = std::string(130, 'B') + "%", .area = sim::ProgramArea::high});
  programs.build();
  open();
  // 131 codes at 60 to a chunk fill 60 + 60 + 11, so three chunks.
  EXPECT_EQ(programs.chunks_of(2), (std::vector<uint16_t>{100, 101, 102}));
  EXPECT_EQ(read_text(2, 0), std::string(130, 'B') + "%");
  EXPECT_EQ(read_text(2, 2 * 64, 3), "BBB");
}

TEST_F(ProgramTest, ColonStateCarriesAcrossSequentialReads) {
  programs.add({.number = 1, .codes = {12, 12, 12, percent}}).build();
  byte_param(3205, 1);
  open();
  ASSERT_EQ(core::open_program(1), 0);
  char c[8];
  // One character is read first, so the next read begins at a code 12 that is not the program's
  // first. Restarting the colon rule with each read would give "O:%" instead of "::%".
  int32_t length = 1;
  ASSERT_EQ(core::read_open_program(c, length), 0);
  EXPECT_EQ(std::string(c, length), "O");
  length = 8;
  ASSERT_EQ(core::read_open_program(c, length), 0);
  EXPECT_EQ(std::string(c, length), "::%");
}

// Answer 1 refuses a call that does not fit the state. A refused call changes nothing: after the
// failed open of program 2, program 1 can still be opened, and after the second open of program 1
// one close still succeeds.
TEST_F(ProgramTest, OpenReadAndCloseKeepTheirState) {
  programs.add(1, "O1%").build();
  open();
  char c[4];
  int32_t length = 4;
  EXPECT_EQ(core::read_open_program(c, length), 1);
  EXPECT_EQ(core::close_program(), 1);
  EXPECT_EQ(core::open_program(2), 1);
  EXPECT_EQ(core::open_program(1), 0);
  EXPECT_EQ(core::open_program(1), 1);  // already open
  EXPECT_EQ(core::close_program(), 0);
  EXPECT_EQ(core::close_program(), 1);
}

TEST_F(ProgramTest, ReadProgramHeadStopsAtPercent) {
  programs.add(5, "O5(HEAD)\nX1\n%").build();
  open();
  char c[64];
  int32_t length = 64;
  // Takes a first chunk, not a program number, so the caller does the directory lookup. The read
  // ends at '%' or when the room is used up, and the length becomes 13 here.
  EXPECT_EQ(core::read_program_head(programs.first_chunk(5), c, length), 0);
  EXPECT_EQ(std::string(c, length), "O5(HEAD)\nX1\n%");
  length = 5;
  EXPECT_EQ(core::read_program_head(programs.first_chunk(5), c, length), 0);
  EXPECT_EQ(std::string(c, length), "O5(HE");
  length = 64;
  // With no chunk the answer is 1 and the length is set to 0, so a caller does not take the old
  // room for text.
  EXPECT_EQ(core::read_program_head(core::no_chunk, c, length), 1);
  EXPECT_EQ(length, 0);
}

// ----- directory -----

TEST_F(ProgramTest, ListMasksTheFlagAndSortsProgramZeroFirst) {
  // Slot 1 stays empty, so four slots hold three programs, and the numbers stand in the order 1,
  // 10000, 5. The expected list must therefore skip a gap, read 10000 as 0 and be sorted.
  programs.slots(4)
      .add({.number = 1, .text = "%", .flagged = true, .slot = 0})
      .add({.number = 10000, .text = "%", .slot = 2})
      .add({.number = 5, .text = "%", .slot = 3})
      .build();
  open();
  // Without a buffer the answer is the number of slots, not of programs, so it is an upper limit
  // for sizing the list.
  EXPECT_EQ(core::list_program_numbers(nullptr, 0), 4u);
  uint32_t numbers[4] = {};
  ASSERT_EQ(core::list_program_numbers(numbers, 4), 3u);
  EXPECT_EQ(std::vector<uint32_t>(numbers, numbers + 3), (std::vector<uint32_t>{0, 1, 5}));
  uint32_t two[2] = {};
  ASSERT_EQ(core::list_program_numbers(two, 2), 2u);  // the smallest that fit
  EXPECT_EQ(std::vector<uint32_t>(two, two + 2), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(core::find_program_current(1), programs.first_chunk(1));  // flag bit masked
}

TEST_F(ProgramTest, SlotCountIsCutToTheTables) {
  programs.slots(4).add(1, "%").add(2, "%").build();
  // Written after build(), so that 5000 stands as the slot count in the configuration while the
  // tables have room for four. Lookups must go by the smaller number, or they would read past the
  // tables.
  cnc.path(1).config_word(0x22, 5000);
  open();
  EXPECT_EQ(core::list_program_numbers(nullptr, 0), 4u);
  uint32_t numbers[8] = {};
  EXPECT_EQ(core::list_program_numbers(numbers, 8), 2u);
}

TEST_F(ProgramTest, EightDigitNumbers) {
  programs.eight_digit().slots(4);
  // With eight digits, 100000000 takes the place that 10000 has otherwise: it is listed as program
  // 0.
  programs.add(12345678, "O12345678%").add(100000000, "%");
  programs.add({.number = 5, .text = "%", .flagged = true});
  programs.build();
  // Bit 0x40 of parameter 9964 switches the eight digit mode on when the context is made.
  byte_param(9964, 0x40);
  open();
  EXPECT_EQ(core::o8_mode(), 1);
  EXPECT_EQ(core::find_program_current(12345678), programs.first_chunk(12345678));
  uint32_t numbers[4] = {};
  ASSERT_EQ(core::list_program_numbers(numbers, 4), 3u);
  EXPECT_EQ(std::vector<uint32_t>(numbers, numbers + 3), (std::vector<uint32_t>{0, 5, 12345678}));
  EXPECT_EQ(read_text(12345678, 0), "O12345678%");
}

TEST_F(ProgramTest, EightDigitModeFollowsParameter9964OnEveryPathChange) {
  cnc = sim::CncImage::two_path();
  programs.add(1, "%").build();
  byte_param(9964, 0x40);  // path 1 only
  open();
  EXPECT_EQ(core::o8_mode(), 1);
  use_path(2);
  // The failed reload must also clear the mode. Keeping the 1 of path 1 would make path 2 read its
  // directory with the wrong number format.
  EXPECT_EQ(core::reload_o8_mode(), -1);  // path 2 has no parameter 9964
  EXPECT_EQ(core::o8_mode(), 0);
  use_path(1);
  EXPECT_EQ(core::reload_o8_mode(), 0);
  EXPECT_EQ(core::o8_mode(), 1);
}

TEST_F(ProgramTest, ARememberedSlotIsCheckedAgainstTheDirectory) {
  programs.slots(4).add(1, "A%").add(2, "B%").build();
  open();
  // Table 51 holds the program numbers, two bytes for each slot, so slot 1 is at offset 2.
  const uint32_t numbers = cnc.path(1).table_address(51);
  EXPECT_EQ(core::find_program_current(2), programs.first_chunk(2));  // remembered: slot 1
  poke16(numbers, 2);  // the numbers of slots 0 and 1 change places
  poke16(numbers + 2, 1);
  // Only the numbers were exchanged, not the chunks. Program 2 is now in slot 0 and gets the chunk
  // that program 1 had, which shows that the remembered slot 1 was compared with the directory
  // again.
  EXPECT_EQ(core::find_program_current(2), programs.first_chunk(1));  // slot 0's chunk now
  // No slot holds number 2 after this, so the remembered slot must not be used as a last resort
  // either.
  poke16(numbers, 0);
  EXPECT_EQ(core::find_program_current(2), core::no_chunk);
}

// ----- chunk areas -----

TEST_F(ProgramTest, ChunkAreasOfSixBitCoding) {
  programs.memory_chunks(10).build();
  open();
  const uint32_t area = cnc.path(1).table_address(53);
  const uint32_t zero = cnc.path(1).table_address(164);
  struct Case {
    uint16_t chunk;
    uint32_t address;  // 0: outside every area
  };
  // Chunk numbers start at 1, so chunk n lies at area + (n - 1) * 64 and chunk 10 is the last of
  // ten. Program 0 has eight chunks from 30000, counted from 0. Numbers outside both areas give
  // address 0.
  for (const Case& c :
       {Case{0, 0}, Case{1, area}, Case{10, area + 9 * 64}, Case{11, 0}, Case{30000, zero},
        Case{30007, zero + 7 * 64}, Case{30008, 0}, Case{0xffff, 0}}) {
    EXPECT_EQ(core::chunk_address(c.chunk).address, c.address) << c.chunk;
  }
  // Program memory larger than the area's own size field can say.
  mem().set_window32(sim::CncImage::config_offset + 0x24, 40000);
  // The context was not made again after the size changed, so the limit is read at the time of the
  // call. Even then 29999 is the last ordinary chunk and 30000 belongs to program 0.
  EXPECT_EQ(core::chunk_address(29999).address, area + 29998 * 64);
  EXPECT_EQ(core::chunk_address(30000).address, zero);
}

TEST_F(ProgramTest, ABlockWithoutTheMemorySizeDoesNotBoundTheArea) {
  programs.memory_chunks(10).build();
  // The long covers offsets 0x24 to 0x27 and needs a block of 0x28 bytes; this one is a single
  // byte short.
  cnc.path(1).config_size(0x27);  // the long at 0x24 is not in the block
  open();
  const uint32_t area = cnc.path(1).table_address(53);
  // Chunk 11 lies outside the ten chunks built but still gets an address, since no limit can be
  // read. The fixed end at 29999 remains.
  EXPECT_EQ(core::chunk_address(11).address, area + 10 * 64);
  EXPECT_EQ(core::chunk_address(29999).address, area + 29998 * 64);
}

TEST_F(ProgramTest, ChunkAreasOfByteCoding) {
  programs.byte_coding().memory_chunks(10).high_area(100, 120).build();
  // Shortens program 0's table to three chunks at the same address, so 0xfff2 is its last chunk
  // and 0xfff3 lies outside.
  cnc.path(1).entry(164, 3 * 64, sim::CncImage::table_space, cnc.path(1).table_address(164));
  open();
  const uint32_t area = cnc.path(1).table_address(53);
  const uint32_t zero = cnc.path(1).table_address(164);
  const uint32_t high = programs.address_of(100);
  struct Case {
    uint16_t chunk;
    uint32_t address;
  };
  // The high area counts from its own first chunk: 120 lies at high + (120 - 100) * 64. Both
  // bounds belong to it, while 99 and 121 give 0.
  for (const Case& c : {Case{10, area + 9 * 64}, Case{11, 0}, Case{99, 0}, Case{100, high},
                        Case{120, high + 20 * 64}, Case{121, 0}, Case{0xfff0, zero},
                        Case{0xfff2, zero + 2 * 64}, Case{0xfff3, 0}, Case{0xffff, 0}}) {
    EXPECT_EQ(core::chunk_address(c.chunk).address, c.address) << c.chunk;
  }
}

// ----- damaged chains -----

enum class Damage { cycle, beyond_area, beyond_program0 };

struct DamageCase {
  const char* name;
  bool byte_coding;
  Damage damage;
  int16_t result;  // of the text readers: a cycle is an error, a chunk outside the areas an end
};

// Builds one intact chain and then breaks it in the way the case names. The links are changed
// after build(), which writes them, and before open(), which loads them.
class DamagedChainTest : public ProgramTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const DamageCase& c = GetParam();
    number = c.damage == Damage::beyond_program0 ? 0 : 1;
    programs.byte_coding(c.byte_coding).memory_chunks(16);
    // 251 codes need four chunks in 6-bit coding and five in byte coding, so there is text beyond
    // the second chunk that must not be delivered when the chain leaves its area.
    programs.add(number, std::string(200, 'A') + "\n" + std::string(50, 'B')).build();  // no '%'
    const std::vector<uint16_t>& chain = programs.chunks_of(number);
    // The last chunk points back to the first. As the text has no '%', nothing but a check of the
    // chain itself can end a walk.
    if (c.damage == Damage::cycle) programs.set_next(chain.back(), chain.front());
    // 500 is far above the 16 chunks of memory, so the third step of the walk leaves the area.
    if (c.damage == Damage::beyond_area) programs.set_next(chain[1], 500);
    if (c.damage == Damage::beyond_program0) {  // program 0's table holds two of its chunks
      cnc.path(1).entry(164, 2 * 64, sim::CncImage::table_space, programs.address_of(chain[0]));
    }
    open();
  }
  uint32_t number = 1;
};

TEST_P(DamagedChainTest, TextEndsOrAnErrorIsAnsweredAndNothingHangs) {
  const DamageCase& c = GetParam();
  // A chain leaving the areas ends after its first two chunks.
  const std::string two_chunks(c.byte_coding ? 120 : 160, 'A');
  // The room is much larger than the text, so the chain ends the read and not the buffer.
  const std::string direct = read_text(number, 0, 100000, '%', c.result);
  if (c.result == 0) {
    EXPECT_EQ(direct, two_chunks);
  }

  // Opening succeeds on a damaged chain; the damage shows only when reads reach it.
  ASSERT_EQ(core::open_program(number), 0);
  std::string text;
  EXPECT_EQ(read_all(text, 64), c.result);
  EXPECT_EQ(text.substr(0, 64), std::string(64, 'A'));  // what came before the damage
  if (c.result == 0) {
    EXPECT_EQ(text, two_chunks);
  }
  // The program is still open after a read that answered an error, so it has to be closed as
  // usual.
  EXPECT_EQ(core::close_program(), 0);

  uint32_t lines = 0;
  // Counting does not tell the kinds of damage apart: a cycle and a chain that ends too soon both
  // mean the position cannot be reached. The line count then answers 1 and the block count -1.
  EXPECT_EQ(core::count_program_lines(number, 1000000, lines), 1);
  EXPECT_EQ(core::count_blocks_cached(false, programs.first_chunk(number), 1000000), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedChainTest,
    ::testing::Values(DamageCase{"SixBitCycle", false, Damage::cycle, core::damaged_program_code},
                      DamageCase{"ByteCycle", true, Damage::cycle, core::damaged_program_code},
                      DamageCase{"SixBitChunkBeyondTheArea", false, Damage::beyond_area, 0},
                      DamageCase{"ByteChunkBeyondTheArea", true, Damage::beyond_area, 0},
                      DamageCase{"ChunkBeyondProgramZerosTable", false, Damage::beyond_program0,
                                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, AChainEndingWithoutPercentIsNoError) {
  programs.add(1, "O1\nX1").build();
  open();
  EXPECT_EQ(read_text(1, 0), "O1\nX1");
  ASSERT_EQ(core::open_program(1), 0);
  std::string text;
  // Ends with a read of length 0, not with '%', and counts as success.
  EXPECT_EQ(read_all(text, 4), 0);
  EXPECT_EQ(text, "O1\nX1");
}

// ----- counting -----

TEST_F(ProgramTest, CountProgramLinesSkipsPrefixedCodes) {
  // 0x3e 39 is keyword 37, not an end of block.
  programs.keywords(numbered_keywords(40));
  // The end of block codes stand at indexes 1, 4 and 6; the 39 at index 3 belongs to the prefix
  // before it. So 4 positions contain one line end, 5 contain two and 7 contain three.
  programs.add({.number = 1, .codes = {1, 39, 0x3e, 39, 39, 2, 39, percent}}).build();
  open();
  struct Case {
    uint32_t positions;
    uint32_t lines;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 1}, Case{4, 1}, Case{5, 2}, Case{7, 3}}) {
    // Starts at a value no case expects, so a call that leaves it unwritten is noticed even where
    // the count is 0.
    uint32_t lines = 99;
    EXPECT_EQ(core::count_program_lines(1, c.positions, lines), 0) << c.positions;
    EXPECT_EQ(lines, c.lines) << c.positions;
    EXPECT_EQ(core::count_blocks_cached(false, programs.first_chunk(1), c.positions),
              static_cast<int32_t>(c.lines))
        << c.positions;
  }
  uint32_t lines = 0;
  // The only chunk has 80 positions and no successor, so position 81 is out of reach even though
  // the codes end much earlier.
  EXPECT_EQ(core::count_program_lines(1, 81, lines), 1);  // the chain ends within
  EXPECT_EQ(core::count_program_lines(2, 1, lines), 1);   // no such program
}

TEST_F(ProgramTest, CountProgramLinesInByteCodingCountsFourEmptyPositions) {
  // The first line end is code 59 and fills the chunk. Positions 60 to 63 are empty, and the next
  // line ends are at 64 and 66, so the count is 1 from 60 up to 64, then 2 at 65 and 3 at 67.
  programs.byte_coding().add(1, std::string(59, 'A') + "\n" + "\nB\n%").build();
  open();
  struct Case {
    uint32_t positions;
    uint32_t lines;
  };
  for (const Case& c : {Case{59, 0}, Case{60, 1}, Case{64, 1}, Case{65, 2}, Case{67, 3}}) {
    uint32_t lines = 99;
    EXPECT_EQ(core::count_program_lines(1, c.positions, lines), 0) << c.positions;
    EXPECT_EQ(lines, c.lines) << c.positions;
  }
}

// Lines of 7 codes: "Nnnnnn\n".
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[16];
    // Five digits keep each line at 7 codes for counts up to 100000; the expected values in the
    // tests divide by 7 and depend on that.
    std::snprintf(line, sizeof line, "N%05d\n", i);
    text += line;
  }
  return text + "%";
}

TEST_F(ProgramTest, CountBlocksBothWaysAcrossChunks) {
  programs.byte_coding().descending().add(1, numbered_lines(40)).build();
  open();
  const uint16_t first = programs.first_chunk(1);
  // Position 3 x 64 + 10 is code 190 (27 whole lines, then one code).
  uint16_t reached = 0;
  EXPECT_EQ(core::count_blocks(0, first, 3 * 64 + 10, reached), 27);
  EXPECT_EQ(reached, programs.chunks_of(1)[3]);
  // Walking backward gives the ends of block between the two positions as a positive number.
  // Position 66 is code 62 and has 8 line ends before it, so 27 - 8 = 19 remain.
  EXPECT_EQ(core::count_blocks(3 * 64 + 10, reached, 64 + 2, reached), 27 - 8);  // from code 62
  EXPECT_EQ(reached, programs.chunks_of(1)[1]);
}

TEST_F(ProgramTest, BlockCacheGivesWhatCountingFromTheStartGives) {
  // The edit counter is needed for this test to mean anything: without one, positions are not
  // cached. The 421 codes fill eight chunks, which keeps position 390 inside the chain.
  programs.byte_coding().edit_counter(1).add(1, numbered_lines(60)).build();
  open();
  const uint16_t first = programs.first_chunk(1);
  // Stored at 300, then: the same, beyond, between half and the entry (backward), at most half
  // (from the start), beyond again, the start.
  for (uint32_t position : {300u, 300u, 390u, 250u, 100u, 200u, 0u}) {
    uint16_t reached = 0;
    // A count from the start serves as the reference, so the cached count is checked against the
    // result itself and not against a fixed number.
    const int32_t direct = core::count_blocks(0, first, position, reached);
    EXPECT_EQ(core::count_blocks_cached(true, first, position), direct) << position;
  }
}

// ----- position caches and the edit counter -----

class PositionCacheTest : public ProgramTest {
 protected:
  // Program 1 on chunks 1 to 3 (A, B, C), program 2 on chunks 4 and 5 (X, Y).
  void make(bool counter) {
    if (counter) programs.edit_counter(1);
    // 240 codes fill exactly three chunks of 80, so a letter tells which chunk a read came from.
    programs.add(1, std::string(80, 'A') + std::string(80, 'B') + std::string(79, 'C') + "%");
    programs.add(2, std::string(80, 'X') + std::string(79, 'Y') + "%");
    programs.build();
    open();
  }
  // The link to the next chunk is at byte 60, behind the 60 bytes that hold 80 codes. Chunks 2 and
  // 3 keep their contents but are no longer reached from chunk 1.
  void relink_program1() { poke16(programs.address_of(1) + 60, 4); }  // 1 -> 4 -> 5
  void bump_counter() { poke16(programs.edit_counter_entry().address, 2); }
};

TEST_F(PositionCacheTest, TextCacheIsUsedUntilTheEditCounterMoves) {
  make(true);
  // Position 170 is 2 * 80 + 10, in the third chunk. After the relink the third chunk of the walk
  // is chunk 5, which holds 'Y'.
  EXPECT_EQ(read_cached(1, 170, 3), "CCC");
  relink_program1();
  EXPECT_EQ(read_cached(1, 170, 3), "CCC");  // from the cached chunk
  bump_counter();
  EXPECT_EQ(read_cached(1, 170, 3), "YYY");  // walked again
  EXPECT_EQ(read_text(1, 170, 3), "YYY");
}

TEST_F(PositionCacheTest, WithoutAnEditCounterNothingIsCached) {
  cnc.path(1).table(331, {1, 0});  // positions of another reader, not an edit counter
  make(false);
  // This first read would fill a cache if there were one. The second read has to see the new link
  // at once, since no counter could report the edit.
  EXPECT_EQ(read_cached(1, 170, 3), "CCC");
  relink_program1();
  EXPECT_EQ(read_cached(1, 170, 3), "YYY");
}

TEST_F(PositionCacheTest, TextCacheWalksBackwardAndFromTheStart) {
  make(true);
  EXPECT_EQ(read_cached(1, 170, 3), "CCC");  // stored at chunk 3
  poke16(programs.address_of(1) + 60, 0);    // a walk from the start cannot reach chunk 2 now
  // 100 is more than half of 170, so the walk goes back from chunk 3 over the links to the
  // previous chunk, which the poke left alone.
  EXPECT_EQ(read_cached(1, 100, 3), "BBB");  // backward from chunk 3
  EXPECT_EQ(read_cached(1, 20, 3), "AAA");   // at most half: from the start
}

TEST_F(PositionCacheTest, BlockCacheIsUsedUntilTheEditCounterMoves) {
  programs.byte_coding().edit_counter(1).add(1, numbered_lines(30)).build();
  open();
  const uint16_t first = programs.first_chunk(1);
  // Position 70 is code 66: the ends of block of lines 0 to 8 lie before it.
  EXPECT_EQ(core::count_blocks_cached(true, first, 70), 9);
  // Overwrites codes 2 and 3 of the first line while the edit counter stays put, so only a count
  // from the start could notice the two extra line ends.
  poke16(programs.address_of(first) + 2, 39 | 39 << 8);  // two more ends of block in chunk 1
  EXPECT_EQ(core::count_blocks_cached(true, first, 70), 9);
  // Position 134 is code 126, which has 18 line ends before it in the unchanged text. A count from
  // the start would give 20, so 18 shows that the count went on from the stored 9.
  EXPECT_EQ(core::count_blocks_cached(false, first, 70 + 64), 18);  // on from the cached entry
  bump_counter();
  EXPECT_EQ(core::count_blocks_cached(true, first, 70), 11);
}

TEST_F(PositionCacheTest, EditCounterSlotsAreSharedByConnections) {
  make(true);
  EXPECT_EQ(read_cached(1, 170, 3), "CCC");
  // Another connection of the same process sees the counter move first.
  core::connection other{};
  // The second connection is set to the same node, path and window as the fixture's, so both read
  // the same program memory.
  other.node = 0;
  other.current_path = 1;
  other.window_space_code = conn->window_space_code;
  other.path_offset = 0;
  // The following calls work on the current connection, so it is switched before the ring
  // descriptors and the system address are loaded for it.
  core::set_current_connection(&other);
  core::load_ring_descriptors();
  core::load_system_info_address();
  ASSERT_EQ(core::upload_init(&other), 0);
  bump_counter();
  relink_program1();
  EXPECT_EQ(read_cached(1, 170, 3), "YYY");
  // Freed while `other` still exists, and before the fixture's connection becomes current again
  // for the last check and the teardown.
  core::free_program_context(&other);
  core::set_current_connection(conn.get());
  EXPECT_EQ(read_cached(1, 170, 3), "YYY");  // the slot changed, so this cache is stale too
}

// ----- protection -----

struct ProtectCase {
  const char* name;
  int p3202;  // -1: no such parameter
  int p3204;
  // Sets bit 0x40 of parameter 9964. Without the mode, the bits of 3204 protect nothing.
  bool o8;
  // Passed on as the flag of the check. With 0, bit 6 of parameter 3202 lifts the protection by
  // its bits 0 and 4; with 1 that protection stays.
  int all_ranges;
  int range;  // -1 none, 0 off, 1 on: 8000 to 8999
  int32_t number;
  // 7 means the program is protected, 0 that it is free.
  int16_t result;
};

class ProtectTest : public ProgramTest, public ::testing::WithParamInterface<ProtectCase> {};

TEST_P(ProtectTest, Ranges) {
  const ProtectCase& c = GetParam();
  if (c.p3202 >= 0) byte_param(3202, c.p3202);
  if (c.p3204 >= 0) byte_param(3204, c.p3204);
  if (c.o8) byte_param(9964, 0x40);
  if (c.range >= 0) programs.protected_range(8000, 8999, c.range == 1);
  // No program is added: the check goes by the number alone and does not need the program to
  // exist.
  programs.build();
  open();
  EXPECT_EQ(core::check_program_protect(c.number, c.all_ranges), c.result);
}

TEST_F(ProgramTest, SpindleTablesDoNotProtectPrograms) {
  // Tables 414 to 416 hold spindle data that, taken for a switch and two bounds, would protect
  // 8000 to 8999.
  cnc.path(1).table(414, {1, 0}).table(415, {0x40, 0x1f, 0, 0}).table(416, {0x27, 0x23, 0, 0});
  programs.build();
  open();
  // Read as little-endian numbers the bounds are 0x1f40 = 8000 and 0x2327 = 8999, and 8500 lies
  // between them. The answer 0 shows that these tables were not taken for a protected range.
  EXPECT_EQ(core::check_program_protect(8500, 1), 0);
}

// Value 0x41 is bit 0 with bit 6: number 8500 is free with flag 0 and protected with flag 1. The
// path's own range does not depend on bit 6 and holds with flag 0 too, but only while it is
// switched on. Both of its bounds matter: 8999 is protected and 9000 is not. Program 0 is free
// whatever is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectTest,
    ::testing::Values(ProtectCase{"ProgramZero", 0x11, -1, false, 1, 1, 0, 0},
                      ProtectCase{"Bit0Protects8000s", 0x01, -1, false, 1, -1, 8500, 7},
                      ProtectCase{"Bit0NotBelow", 0x01, -1, false, 1, -1, 7999, 0},
                      ProtectCase{"Bit4Protects9000s", 0x10, -1, false, 1, -1, 9999, 7},
                      ProtectCase{"Bit4NotAbove", 0x10, -1, false, 1, -1, 10000, 0},
                      ProtectCase{"NoParameter", -1, -1, false, 1, -1, 8500, 0},
                      ProtectCase{"Bit6LiftsWithFlag0", 0x41, -1, false, 0, -1, 8500, 0},
                      ProtectCase{"Bit6KeptWithFlag1", 0x41, -1, false, 1, -1, 8500, 7},
                      ProtectCase{"PathRangeHolds", 0x41, -1, false, 0, 1, 8500, 7},
                      ProtectCase{"PathRangeInclusive", 0, -1, false, 0, 1, 8999, 7},
                      ProtectCase{"PathRangeEnds", 0, -1, false, 0, 1, 9000, 0},
                      ProtectCase{"PathRangeSwitchedOff", 0x41, -1, false, 0, 0, 8500, 0},
                      ProtectCase{"EightDigitBit3", 0, 0x08, true, 1, -1, 85000000, 7},
                      ProtectCase{"EightDigitBit4", 0, 0x10, true, 1, -1, 90000000, 7},
                      ProtectCase{"EightDigitRangesNeedTheMode", 0, 0x18, false, 1, -1, 85000000,
                                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- context and helpers -----

TEST_F(ProgramTest, ProgramNumberToName) {
  struct Case {
    int32_t number;
    uint32_t room;
    const char* name;
  };
  // Only -1 is special. Other negative numbers are printed as unsigned, so -2 becomes 4294967294.
  // The room includes the terminating null, so 3 leaves "O1" of "O1234".
  for (const Case& c : {Case{-1, 16, "MDI"}, Case{1234, 16, "O1234"}, Case{0, 16, "O0"},
                        Case{-2, 16, "O4294967294"}, Case{1234, 3, "O1"}}) {
    // Filled with 'x' so that a name without its terminating null would not compare equal.
    char name[16] = "xxxxxxxxxxxxxxx";
    core::program_number_to_name(c.number, name, c.room);
    EXPECT_STREQ(name, c.name) << c.number;
  }
}

TEST_F(ProgramTest, CodeTableEndOfBlockIsLf) {
  std::array<char, 64> table = sim::default_code_table;
  // The CNC's own table says ';' here, yet code 39 must still read as a line feed, because the
  // readers and counters take it for the end of a block.
  table[39] = ';';
  programs.code_table(table).build();
  open();
  EXPECT_EQ(core::code_to_char(39), '\n');
  EXPECT_EQ(core::code_to_char(12), 'O');
  // The table has 64 entries, so 0x40 is the first code beyond it and gives 0.
  EXPECT_EQ(core::code_to_char(0x40), 0);
}

TEST_F(ProgramTest, ContextThatCannotBeAllocated) {
  programs.build();
  // The steps are done by hand because open() expects upload_init() to succeed.
  load();
  // The number counts the allocations let through first, so 0 fails the very next one. It is set
  // after load(), whose own allocations would otherwise use it up.
  platform::fail_heap_allocation(0);
  EXPECT_EQ(core::upload_init(conn.get()), 1);
  EXPECT_EQ(conn->program, nullptr);
  EXPECT_EQ(core::program_context_of(), nullptr);
}

TEST_F(ProgramTest, AKeywordTextThatCannotBeAllocatedEndsTheDecode) {
  programs.keywords({"GOTO", "IF"}).add(1, "IF1%").add(2, "GOTO1%").build();
  load();
  platform::fail_heap_allocation(3);  // context, keyword array, "GOTO", then "IF"
  // Losing one keyword text does not fail the setup. The context stays usable, and only programs
  // that reach the missing keyword end early.
  ASSERT_EQ(core::upload_init(conn.get()), 0);
  EXPECT_EQ(read_text(1, 0, 100, '%'), "");  // the text ends at the missing keyword
  // The keyword allocated before the failure still decodes, so the loss is limited to the one
  // entry.
  EXPECT_EQ(read_text(2, 0), "GOTO1%");
}

}  // namespace
}  // namespace kelvo::testing
