// The program store over a CNC image's program memory: chunks freed and reused, numbers kept
// unique, damaged directories and chains read without overrun or endless walk, and the edit
// requests' records as the CNC reads them.
#include "sim/program_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/program_builder.h"
#include "sim/program_edit_handlers.h"
#include "sim/sim_board.h"

namespace kelvo::sim {
namespace {

namespace dj = download_job;

// A 6-bit program filling n chunks exactly (80 codes a chunk, no end marker).
std::string long_text(uint32_t number, size_t chunks) {
  const std::string name = "O" + std::to_string(number) + "\n";
  return name + std::string(chunks * 80 - name.size() - 2, 'X') + "\n%";
}

struct Memory {
  explicit Memory(uint32_t chunks) {
    CncImage cnc = CncImage::mill();
    builder = std::make_unique<ProgramBuilder>(cnc);
    builder->memory_chunks(chunks).slots(4).add(1, long_text(1, 3)).add(2, "O2\n%").build();
    cnc.write_to(mem);
  }
  BusMemory mem;
  std::unique_ptr<ProgramBuilder> builder;
};

TEST(ProgramStore, ErasedChunksAreFreeAgain) {
  Memory m(5);
  ProgramStore store(m.mem, 1);
  EXPECT_EQ(store.store(3, long_text(3, 3)), dj::memory_full);
  ASSERT_TRUE(store.erase(1));
  EXPECT_FALSE(store.erase(1));
  EXPECT_EQ(store.store(3, long_text(3, 3)), 0);
  EXPECT_EQ(store.numbers(), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(store.text(3), long_text(3, 3));
  EXPECT_EQ(store.text(2), "O2\n%");
}

TEST(ProgramStore, AnAreaAbove64KbIsBoundedByItsChunkCount) {
  // 2000 chunks are 128000 bytes; the directory entry's 16-bit size shows 0xffff.
  Memory m(2000);
  ProgramStore store(m.mem, 1);
  ASSERT_EQ(store.store(3, long_text(3, 1500)), 0);
  EXPECT_EQ(store.text(3), long_text(3, 1500));
  EXPECT_EQ(store.store(4, long_text(4, 600)), dj::memory_full) << "past the chunk count";
}

TEST(ProgramStore, StoringUnderATakenNumberReplacesIt) {
  Memory m(5);
  ProgramStore store(m.mem, 1);
  EXPECT_EQ(store.store(1, long_text(1, 4)), 0) << "the replaced program's chunks are reused";
  EXPECT_EQ(store.numbers(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(store.text(1), long_text(1, 4));
}

TEST(ProgramStore, RenameKeepsNumbersUnique) {
  Memory m(8);
  ProgramStore store(m.mem, 1);
  EXPECT_FALSE(store.rename(1, 2));
  EXPECT_FALSE(store.rename(5, 6));
  EXPECT_FALSE(store.rename(1, 0x8000)) << "beyond a 4-digit directory slot";
  EXPECT_TRUE(store.rename(1, 6));
  EXPECT_EQ(store.numbers(), (std::vector<uint32_t>{6, 2}));
  EXPECT_EQ(store.text(6), long_text(1, 3));
}

TEST(ProgramStore, DamagedChainsEndTheWalk) {
  Memory m(8);
  const std::vector<uint16_t> chain = m.builder->chunks_of(1);
  // A cycle back to the first chunk, then a chunk number beyond the area.
  for (const uint16_t next : {chain.front(), uint16_t{0xffff}}) {
    m.mem.poke16(CncImage::table_space, m.builder->address_of(chain.back()) + 60, next);
    ProgramStore store(m.mem, 1);
    const auto text = store.text(1);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 3u * 80);
    EXPECT_EQ(store.store(3, "O3\n%"), 0);
  }
}

ReceivedRequest edit_request(std::vector<uint8_t> record) {
  ReceivedRequest r;
  r.code = static_cast<uint16_t>(record.at(0) | record.at(1) << 8);
  r.path = 1;
  r.record = std::move(record);
  return r;
}

// Records cut short or naming nothing are refused; nothing is read past them.
TEST(ProgramEditCnc, ShortRecordsAreRefused) {
  Memory m(8);
  ProgramEditCnc cnc(m.mem);
  const std::vector<std::vector<uint8_t>> records = {
      {12, 0},
      {12, 0, 1, 0, 4, 0, 0, 0, 0, 0, 1},
      {0xea, 0, 1, 0, 8, 0},
      {10, 0, 1, 0, 5, 0, 0, 0, 3},
      {10, 0, 1, 0, 5, 0},
  };
  for (const auto& record : records) {
    EXPECT_EQ(cnc.answer(edit_request(record)).status, program_edit::refused);
  }
  EXPECT_EQ(ProgramStore(m.mem, 1).numbers(), (std::vector<uint32_t>{1, 2}));
}

}  // namespace
}  // namespace kelvo::sim
