// The CNC side of the program transfer ring on its own: what it does with the library's words,
// damaged ones included, and with requests out of turn.
#include "sim/transfer_ring_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {
namespace {

namespace tr = transfer_ring;

// The length is read before the data is moved out, since a moved-from vector has no size to rely
// on.
ReceivedRequest request(uint16_t code, std::vector<uint8_t> data = {}) {
  ReceivedRequest r;
  r.code = code;
  r.length = static_cast<uint16_t>(data.size());
  r.data = std::move(data);
  return r;
}

// One CNC with a ring of the given size, and the memory both sides share. Where no area is found
// cnc_side stays null. The memory is declared first and so destroyed last, after the CNC side
// built on it.
struct Ring {
  explicit Ring(uint32_t size, std::string offered = {}) {
    CncImage cnc = CncImage::mill();
    cnc.transfer_area(5, size);
    cnc.write_to(mem);
    const auto area = transfer_area_in(mem);
    if (area) cnc_side = std::make_shared<TransferRingCnc>(mem, *area, std::move(offered));
  }
  // The PC's side of a download step: n bytes at its write index, the index moved.
  void pc_writes(const std::string& bytes) {
    // The bytes go in before the index moves, so an index the CNC side sees covers bytes already
    // there. The write does not wrap: the bytes must end before the buffer does, as with 5 at 0
    // and 5 more at 5 in a ring of 64.
    const uint32_t w = cnc_side->header_long(tr::write_index);
    mem.poke_bytes(5, cnc_side->data_address() + w, bytes.data(), bytes.size());
    cnc_side->set_header_long(tr::write_index, w + static_cast<uint32_t>(bytes.size()));
    cnc_side->serve();
  }
  BusMemory mem;
  std::shared_ptr<TransferRingCnc> cnc_side;
};

TEST(TransferRingCnc, TakesADownloadAndOffersItToTheNextUpload) {
  Ring ring(64);
  ASSERT_NE(ring.cnc_side, nullptr);
  TransferRingCnc& c = *ring.cnc_side;
  // The data is 16, lowest byte first, the length found below in download_starts. Just 10 bytes
  // follow and the end is still accepted, so the announced length is recorded but not held against
  // the bytes received.
  EXPECT_EQ(c.answer(request(tr::download_start, {0x10, 0, 0, 0})).status, 0);
  EXPECT_EQ(c.mode(), tr::mode_download);
  ring.pc_writes("%\nO1\n");
  EXPECT_EQ(c.header_long(tr::read_index), 5u) << "taken at once";
  ring.pc_writes("M30\n%");
  EXPECT_EQ(c.answer(request(tr::download_end)).status, 0);
  EXPECT_EQ(c.programs(), std::vector<std::string>{"%\nO1\nM30\n%"});
  ASSERT_EQ(c.download_starts().size(), 1u);
  EXPECT_EQ(c.download_starts()[0].length, 16u);

  EXPECT_EQ(c.answer(request(tr::upload_start)).status, 0);
  EXPECT_EQ(c.header_long(tr::value1), 10u);
  EXPECT_EQ(c.header_word(tr::value2), 1);
  // The download left both indexes at 10, so 10 here, not 20, shows that the upload began again at
  // the start of the buffer.
  EXPECT_EQ(c.header_long(tr::write_index), 10u);
  std::string sent(10, '\0');
  ring.mem.peek_bytes(5, c.data_address(), sent.data(), sent.size());
  EXPECT_EQ(sent, "%\nO1\nM30\n%");
  EXPECT_EQ(c.answer(request(tr::upload_end)).status, 0);
  EXPECT_EQ(c.mode(), tr::mode_idle);
}

TEST(TransferRingCnc, AnUploadLeavesOneByteFreeAndWrapsAsThePcReads) {
  Ring ring(16, std::string(40, 'x'));
  TransferRingCnc& c = *ring.cnc_side;
  ASSERT_EQ(c.answer(request(tr::upload_start)).status, 0);
  // Equal indexes mean an empty ring, so 15 of the 16 bytes are the most it may hold.
  EXPECT_EQ(c.header_long(tr::write_index), 15u);
  c.set_header_long(tr::read_index, 10);  // the PC took 10 bytes
  c.serve();
  // Five bytes are still unread, which leaves 16 - 5 - 1 = 10 to fill: (15 + 10) mod 16 = 9.
  EXPECT_EQ(c.header_long(tr::write_index), 9u) << "10 more, wrapping";
  EXPECT_EQ(c.header_word(tr::writer_busy), 0);
}

struct OutOfTurnCase {
  const char* name;
  uint16_t open;  // the request that opened a direction first (0: none)
  uint16_t code;
};

TEST(TransferRingCnc, RequestsOutOfTurnAnswerOne) {
  const std::vector<OutOfTurnCase> cases = {
      {"download start during an upload", tr::upload_start, tr::download_start},
      {"upload start during a download", tr::download_start, tr::upload_start},
      {"download end while idle", 0, tr::download_end},
      {"upload end while idle", 0, tr::upload_end},
      {"upload end during a download", tr::download_start, tr::upload_end},
  };
  for (const OutOfTurnCase& k : cases) {
    SCOPED_TRACE(k.name);
    Ring ring(64);
    if (k.open != 0) {
      ASSERT_EQ(ring.cnc_side->answer(request(k.open)).status, 0);
    }
    // Read after the opening request, so the refused one must also leave the open direction open.
    const uint16_t mode = ring.cnc_side->mode();
    EXPECT_EQ(ring.cnc_side->answer(request(k.code)).status, 1);
    EXPECT_EQ(ring.cnc_side->mode(), mode);
  }
}

struct DamageCase {
  const char* name;
  std::function<void(TransferRingCnc&)> damage;
};

// In a ring of 64 the indexes run from 0 to 63, so 64 is the first bad one, and a sum with
// 0xfffffff0 can wrap in 32 bits and look small.
TEST(TransferRingCnc, IndexesOutsideTheBufferAreLeftAlone) {
  const std::vector<DamageCase> cases = {
      {"write index at the size",
       [](TransferRingCnc& c) { c.set_header_long(tr::write_index, 64); }},
      {"write index far out",
       [](TransferRingCnc& c) { c.set_header_long(tr::write_index, 0xfffffff0); }},
      {"read index out", [](TransferRingCnc& c) { c.set_header_long(tr::read_index, 1000); }},
  };
  for (const DamageCase& k : cases) {
    SCOPED_TRACE(k.name);
    for (uint16_t start : {tr::download_start, tr::upload_start}) {
      Ring ring(64, "%\nO1\n%");
      TransferRingCnc& c = *ring.cnc_side;
      ASSERT_EQ(c.answer(request(start)).status, 0);
      // An upload start has already filled the ring and moved the write index, so both are zeroed
      // to leave the damage as the single difference.
      c.set_header_long(tr::write_index, 0);
      c.set_header_long(tr::read_index, 0);
      k.damage(c);
      const uint32_t w = c.header_long(tr::write_index), r = c.header_long(tr::read_index);
      c.serve();
      EXPECT_EQ(c.header_long(tr::write_index), w);
      EXPECT_EQ(c.header_long(tr::read_index), r);
      EXPECT_TRUE(c.received().empty());
    }
  }
}

TEST(TransferRingCnc, ABufferPastTheSpacesEndIsNotServed) {
  CncImage cnc = CncImage::mill();
  const TransferLayout t = cnc.transfer_area(5, 0x4000);
  // Changed in the image before write_to copies it to memory. Without its bias the pointer is
  // 0x3fd000, and 0x4000 bytes from there would end at 0x401000.
  cnc.poke32(5, window_base + t.area + transfer_area_fields::data_pointer,
             transfer_area_fields::bias + 0x3fd000);
  BusMemory mem;
  cnc.write_to(mem);
  const auto area = transfer_area_in(mem);
  ASSERT_TRUE(area.has_value());
  TransferRingCnc c(mem, *area, "%\nO1\n%");
  // The area is still found and an upload still starts, but a size of 0 leaves no room for a byte.
  EXPECT_EQ(c.buffer_size(), 0u);
  ASSERT_EQ(c.answer(request(tr::upload_start)).status, 0);
  EXPECT_EQ(c.header_long(tr::write_index), 0u) << "nothing sent";
}

TEST(TransferRingCnc, NoAreaWithoutTable443) {
  CncImage cnc = CncImage::mill();
  BusMemory mem;
  cnc.write_to(mem);
  EXPECT_FALSE(transfer_area_in(mem).has_value());
}

}  // namespace
}  // namespace kelvo::sim
