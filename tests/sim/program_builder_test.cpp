// The program builder writes program memory in the CNC's formats.
#include "sim/program_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo::sim {
namespace {

// Reads back, byte by byte, what ProgramBuilder wrote into a CncImage. The tests queue programs
// and options on the builder, and build() lays them out as chains of chunks plus the directory
// tables, whose addresses come from the path's table entries. Addresses and chunk numbers are
// therefore asked for after build().
std::vector<uint8_t> bytes_at(const CncImage& cnc, uint32_t address, uint32_t count) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(cnc.peek8(CncImage::table_space, address + i));
  return out;
}

// Worked through: 0x01 + (0x02 << 6) + (0x03 << 12) + (0x3f << 18) = 0xfc3081, stored low byte
// first as 81 30 fc.
TEST(ProgramBuilder, PacksSixBitCodesLeastSignificantBitFirst) {
  CncImage cnc = CncImage::mill();
  ProgramBuilder programs(cnc);
  programs.add({.number = 1, .codes = {0x01, 0x02, 0x03, 0x3f}}).build();
  const uint32_t at = programs.address_of(programs.first_chunk(1));
  // Codes at bits 0, 6, 12, 18, then the end marker at bit 24.
  EXPECT_EQ(bytes_at(cnc, at, 4), (std::vector<uint8_t>{0x81, 0x30, 0xfc, 0x3f}));
  EXPECT_EQ(cnc.peek16(CncImage::table_space, at + 60), 0);  // the last chunk
  // Chunk 1 lies at the start of table 53, so chunk numbers count from 1 and 0 is free to mean no
  // link.
  EXPECT_EQ(cnc.path(1).entry_of(53).address, programs.address_of(1));
  EXPECT_EQ(cnc.peek32(0x20, 0xc00000 + CncImage::config_offset + 0x24), 256u);
}

TEST(ProgramBuilder, ChainsLinkBothWays) {
  CncImage cnc = CncImage::mill();
  ProgramBuilder programs(cnc);
  // Byte coding puts 60 codes in a chunk, so 131 codes split into 60, 60 and 11. Descending order
  // hands out the highest chunk number first.
  programs.byte_coding().descending().add(1, std::string(130, 'A') + "%").build();
  const std::vector<uint16_t> chain = programs.chunks_of(1);
  ASSERT_EQ(chain, (std::vector<uint16_t>{256, 255, 254}));
  for (size_t i = 0; i < chain.size(); ++i) {
    const uint32_t at = programs.address_of(chain[i]);
    // After its 60 code bytes a chunk holds the next chunk's number at 60 and the previous one's
    // at 62. Both ends of the chain hold 0.
    EXPECT_EQ(cnc.peek16(CncImage::table_space, at + 60), i + 1 < chain.size() ? chain[i + 1] : 0);
    EXPECT_EQ(cnc.peek16(CncImage::table_space, at + 62), i > 0 ? chain[i - 1] : 0);
  }
  // 130 codes and '%': the last chunk holds 11 codes, then the end marker.
  EXPECT_EQ(cnc.peek8(CncImage::table_space, programs.address_of(254) + 11), 0xff);
  EXPECT_EQ(cnc.path(1).info().program_coding, 1u);
  EXPECT_EQ(cnc.path(1).info().option_flags & 0x02, 0x02);
}

TEST(ProgramBuilder, EncodesKeywordsAndPrefixedCharacters) {
  CncImage cnc = CncImage::mill();
  std::vector<std::string> keywords(0x50, "");
  keywords[0] = "IF";
  keywords[0x40] = "GOTO";
  ProgramBuilder six(cnc);
  six.keywords(keywords);
  // The pairs after 0x3e start with the two braces, so keyword 0 gets second code 2. Keyword 0x40
  // would be 66, which is past the 56 codes below the first prefix value, so it moves to prefix
  // 0x38 with 66 - 56 = 10.
  EXPECT_EQ(six.encode("IF{}\nGOTO"),
            (std::vector<uint8_t>{0x3e, 2, 0x3e, 0, 0x3e, 1, 39, 0x38, 0x0a}));
  EXPECT_THROW(six.encode("!"), std::invalid_argument);  // code 56 is the prefix 0x38 there
  ProgramBuilder bytes(cnc);
  bytes.byte_coding().keywords(keywords);
  // In byte coding a keyword is one byte, 0x40 plus its index, and 56 is free to stand for '!'.
  EXPECT_EQ(bytes.encode("IF!GOTO"), (std::vector<uint8_t>{0x40, 56, 0x80}));
  EXPECT_THROW(bytes.encode(":"), std::invalid_argument);
}

TEST(ProgramBuilder, WritesTheDirectoryWithFlagsAndEightDigitSlots) {
  CncImage cnc = CncImage::mill();
  ProgramBuilder programs(cnc);
  programs.eight_digit().slots(3);
  // Program 12345678 asks for slot 2, so program 7 takes slot 0 and slot 1 stays 0. Each slot is 4
  // bytes in both tables, and the flag is the top bit of the number.
  programs.add({.number = 12345678, .text = "%", .slot = 2});
  programs.add({.number = 7, .text = "%", .flagged = true});
  programs.build();
  const uint32_t numbers = cnc.path(1).table_address(51);
  const uint32_t chunks = cnc.path(1).table_address(52);
  EXPECT_EQ(cnc.path(1).entry_of(51).size, 12);
  EXPECT_EQ(cnc.peek32(CncImage::table_space, numbers), 0x80000007u);
  EXPECT_EQ(cnc.peek32(CncImage::table_space, numbers + 4), 0u);
  EXPECT_EQ(cnc.peek32(CncImage::table_space, numbers + 8), 12345678u);
  EXPECT_EQ(cnc.peek32(CncImage::table_space, chunks), programs.first_chunk(7));
  EXPECT_EQ(cnc.peek32(CncImage::table_space, chunks + 8), programs.first_chunk(12345678));
}

// Count, memory in use, times and sizes follow the slots the programs took.
TEST(ProgramBuilder, WritesTheDirectoryCountUseTimesAndSizes) {
  CncImage cnc = CncImage::mill();
  ProgramBuilder programs(cnc);
  programs.eight_digit().slots(3);
  programs.add({.number = 5,
                .text = std::string(100, 'A') + "%",
                .slot = 2,
                .modified = ProgramTime{2026, 12, 31, 23, 59}});
  programs.add({.number = 7, .text = "%"});
  programs.build();
  PathRef p = cnc.path(1);
  const auto at = [&](uint16_t table, uint32_t offset) { return p.table_address(table) + offset; };
  EXPECT_EQ(cnc.peek16(CncImage::table_space, at(49, 0)), 2 * 4);
  // Program 5 has 101 six-bit codes and needs two chunks of 80, program 7 needs one. Use is
  // counted in whole chunks, so it is 240 and not 102.
  EXPECT_EQ(cnc.peek32(CncImage::table_space, at(50, 0)), 3u * 80);
  // Slot 2 at 4 bytes a slot is offset 8. The minute takes the low 6 bits, then come 5 bits of
  // hour, 5 of day, 4 of month and the year on top.
  EXPECT_EQ(cnc.peek32(CncImage::table_space, at(328, 8)),
            (2026u << 20) | (12u << 16) | (31u << 11) | (23u << 6) | 59u);
  EXPECT_EQ(cnc.peek32(CncImage::table_space, at(328, 0)), 0u);  // program 7: no time
  // Sizes are 2 bytes a slot in either mode.
  EXPECT_EQ(cnc.peek16(CncImage::table_space, at(329, 0)), 1);
  EXPECT_EQ(cnc.peek16(CncImage::table_space, at(329, 2)), 0);
  EXPECT_EQ(cnc.peek16(CncImage::table_space, at(329, 4)), 2);

  CncImage without = CncImage::mill();
  ProgramBuilder other(without);
  other.size_table(false).add(1, "%").build();
  EXPECT_EQ(without.path(1).entry_of(329).size, 0);
}

TEST(ProgramBuilder, KeywordTextsShareTheTablesSixtyFourKilobytes) {
  CncImage cnc = CncImage::mill();
  ProgramBuilder programs(cnc);
  programs.keywords({"IF", "GOTO"}).build();
  const sim::DirectoryEntry t = cnc.path(1).entry_of(55);
  EXPECT_EQ(t.size, 4);
  // A table entry holds just the low 16 bits of a text's address; the high half is the table's
  // own. Each text begins with its length byte.
  const uint32_t second =
      (t.address & 0xffff0000u) | cnc.peek16(CncImage::table_space, t.address + 2);
  EXPECT_EQ(bytes_at(cnc, second, 5), (std::vector<uint8_t>{4, 'G', 'O', 'T', 'O'}));
}

TEST(ProgramBuilder, RefusesWhatDoesNotFit) {
  CncImage cnc = CncImage::mill();
  // 100 six-bit codes need a second chunk.
  EXPECT_THROW(ProgramBuilder(cnc).memory_chunks(1).add(1, std::string(100, 'A')).build(),
               std::length_error);
  EXPECT_THROW(ProgramBuilder(cnc).slots(1).add(1, "%").add(2, "%").build(), std::length_error);
  EXPECT_THROW(ProgramBuilder(cnc).add({.number = 1, .area = ProgramArea::high}).build(),
               std::logic_error);
}

}  // namespace
}  // namespace kelvo::sim
