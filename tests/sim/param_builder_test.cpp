// The parameter builder writes index tables in the CNC's format.
#include "sim/param_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvo::sim {
namespace {

std::vector<uint16_t> words_at(const CncImage& cnc, uint32_t address, uint32_t count) {
  std::vector<uint16_t> out;
  for (uint32_t i = 0; i < count; ++i)
    out.push_back(cnc.peek16(CncImage::table_space, address + 2 * i));
  return out;
}

TEST(ParamBuilder, WritesBlocksGapsLongEntriesAndEndMarks) {
  CncImage cnc = CncImage::mill();
  ParamBuilder params(cnc);
  params.max_gap(16)
      .add({.number = 10, .values = {100}})
      .add({.number = 11, .setting = true, .values = {110}, .long_entry = true})
      .add({.number = 13, .type = 3, .values = {-2}})
      .add({.number = 40, .type = 1, .values = {7}})
      .add({.number = 41, .kind = ValueKind::per_axis, .values = {1, 2, 3}})
      .build();

  const BuiltArea& area = params.area(34);
  EXPECT_EQ(area.base_offset, 0x28);
  EXPECT_EQ(cnc.path(1).entry_of(34).address, area.index_table);
  EXPECT_EQ(cnc.path(1).entry_of(34).size, area.size);
  const std::vector<uint16_t> expected = {
      0,      0,  0, 0,  // header
      20,     10, 0,     // block: length, first number, unused
      2,      0,         // 10: word at offset 0
      0x2102, 4,  0,     // 11: setting, 6-byte entry
      0x4000, 1,         // 12 is missing
      3,      8,         // 13: long
      0x8000,            // end of the block
      10,     40, 0,     // 14-39 missing: a new block
      1,      12,        // 40: byte
      0x0006, 16,        // 41: word per axis
      0x8000, 0,  0, 0,  // end of the block, then the block of length 0
  };
  ASSERT_EQ(area.size, expected.size() * 2);
  EXPECT_EQ(words_at(cnc, area.index_table, static_cast<uint32_t>(expected.size())), expected);

  const uint32_t config = CncImage::config_offset + 0x28;
  EXPECT_EQ(cnc.peek32(window_space, window_base + config), area.value_base);
  EXPECT_EQ(words_at(cnc, area.value_base, 2), (std::vector<uint16_t>{100, 0}));
  EXPECT_EQ(cnc.peek32(CncImage::table_space, area.value_base + 8), 0xfffffffeu);
  EXPECT_EQ(cnc.peek8(CncImage::table_space, area.value_base + 12), 7);
  EXPECT_EQ(words_at(cnc, area.value_base + 16, 3), (std::vector<uint16_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kelvo::sim
