// The decoding of the data-server words the cnc_dtsv* calls read.
#include <gtest/gtest.h>

#include <cstdint>

#include "programs/dtsv.h"

namespace kelvo::programs {
namespace {

struct Decoding {
  uint16_t word;
  int16_t code;
  int16_t detail;  // what the decoding leaves in a detail that held -7777
};

TEST(DtsvResultCode, DecodesEveryKindOfWord) {
  const Decoding cases[] = {
      {0x0000, 1, -7777},    {0x0001, -1, -7777}, {0x7fff, -1, -7777},
      {0xffff, 0, -7777},    {0xff00, -2, -7777}, {0xfdff, 14, 1},
      {0xfe00, 14, 0},       {0x8000, 14, 32256}, {0xfed4, 14, -212},
      {0xfffe, 14, -510},
  };
  for (const Decoding& c : cases) {
    int16_t detail = -7777;
    EXPECT_EQ(dtsv_result_code(c.word, detail), c.code) << std::hex << c.word;
    EXPECT_EQ(detail, c.detail) << std::hex << c.word;
  }
}

}  // namespace
}  // namespace kelvo::programs
