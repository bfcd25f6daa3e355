// The PMC window: the map built at open (loader paths, keep memory, sorting, the "XW" rule), the
// range access with merging, gaps, clipping and protection, path 1's PMC for paths 2 to 4 with
// the path restored on every way out, single bytes, the window primitives and the PMC rings.
#include "core/pmc_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/engines.h"
#include "core/errors.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "core/trace_log.h"
#include "kelvo32.h"
#include "sim/pmc_builder.h"
#include "tests/core/attached_fixture.h"
#include "tests/core/image_fixture.h"

namespace kelvo::testing {
namespace {

using core::pmc_range_header;
using sim::CncImage;
using sim::PmcBuilder;
using bytes = std::vector<uint8_t>;

enum : int16_t { G = 0, F = 1, X = 3, A = 4, R = 5, K = 7, C = 8, D = 9, M = 10, E = 12 };
enum : int16_t { byte_data = 0, word_data = 1, long_data = 2 };

bytes record_of(int16_t type, int16_t data_type, uint16_t first, uint16_t last,
                const bytes& data = {}) {
  const pmc_range_header h{type, data_type, first, last};
  bytes r(sizeof h + data.size());
  std::memcpy(r.data(), &h, sizeof h);
  if (!data.empty()) std::memcpy(r.data() + sizeof h, data.data(), data.size());
  return r;
}

pmc_range_header header_of(const bytes& record) {
  pmc_range_header h;
  std::memcpy(&h, record.data(), sizeof h);
  return h;
}

bytes counting(size_t n, uint8_t from = 1) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// The PMC of the range tests, its areas declared out of order.
void range_pmc(PmcBuilder& pmc) {
  pmc.area_at('D', 2000, 1000, 0x8000)
      .area('F', 0, 1000)
      .area('R', 0, 10000)
      .area('X', 20, 10)
      .area('X', 0, 10)  // X10..19 is a gap
      .area('C', 0, 100)
      .area('K', 0, 10)
      .area('K', 10, 10, true)  // merges with K0..9, read-only
      .area('E', 0, 100, true)
      .area_at('D', 0, 2000, 0x8000 - 2000)  // D2000.. continues it in numbers and data
      .area_at('C', 100, 100, 0xf000);       // follows C0..99 in numbers, not in data
}

class PmcTest : public ImageTest {
 protected:
  void TearDown() override {
    core::test::release_request_state();
    ImageTest::TearDown();
  }

  // Writes the image, builds the map as the open does and makes path p current.
  void open(uint16_t p = 1) {
    load(cnc);
    ASSERT_EQ(core::init_pmc_window(), 0);
    change_path(p);
  }
  // What a path change does.
  void change_path(uint16_t p) {
    select(p);
    core::set_pmc_window_offset(p);
    core::load_pmc_map(p);
  }

  int16_t read(bytes& record, int16_t type, int16_t data_type, uint16_t first, uint16_t last,
               uint16_t length) {
    return core::access_pmc_read(type, data_type, first, last, length, record.data());
  }
  int16_t write(const bytes& record) {
    return core::access_pmc_write(static_cast<uint16_t>(record.size()), record.data());
  }

  CncImage cnc = CncImage::mill();
};

// ----- range access -----

struct RangeCase {
  std::string name;
  bool write;
  int16_t type, data_type;
  uint16_t first, last;
  uint16_t length;  // 0: exactly the record the numbers need
  int16_t result;
  uint16_t last_read;  // the last number a successful read reports
};
std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << c.name; }

class PmcRange : public PmcTest, public ::testing::WithParamInterface<RangeCase> {
 protected:
  void SetUp() override {
    PmcTest::SetUp();
    PmcBuilder pmc(cnc);
    range_pmc(pmc);
    open();
  }
};

TEST_P(PmcRange, ChecksInOrder) {
  const RangeCase& c = GetParam();
  const uint32_t n = c.last >= c.first ? uint32_t{c.last} - c.first + 1 : 0;
  const uint16_t length = c.length != 0 ? c.length : static_cast<uint16_t>(8 + n);
  bytes record(std::max<size_t>(length, 8), 0xcc);
  board->clear_log();
  if (c.write) {
    record = record_of(c.type, c.data_type, c.first, c.last, bytes(length - 8, 0x5a));
    EXPECT_EQ(write(record), c.result);
  } else {
    EXPECT_EQ(read(record, c.type, c.data_type, c.first, c.last, length), c.result);
  }
  if (c.result == 0 && !c.write) {
    const pmc_range_header h = header_of(record);
    EXPECT_EQ(h.address_type, c.type);
    EXPECT_EQ(h.data_type, c.data_type);
    EXPECT_EQ(h.first, c.first);
    EXPECT_EQ(h.last, c.last_read);
  }
  if (c.result != 0 && !c.write) {
    EXPECT_EQ(record, bytes(record.size(), 0xcc)) << "the record is written only on success";
  }
  if (c.result == 4 && (c.type < 0 || c.type > 12 || c.data_type > 2)) {
    EXPECT_TRUE(bus_accesses().empty()) << "the CNC is not touched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PmcRange,
    ::testing::Values(
        RangeCase{"AddressType13", false, 13, byte_data, 0, 0, 0, 4, 0},
        RangeCase{"NegativeAddressType", false, -1, byte_data, 0, 0, 0, 4, 0},
        RangeCase{"DataType3", false, F, 3, 0, 0, 0, 4, 0},
        RangeCase{"LetterWithoutArea", false, A, byte_data, 0, 0, 0, 4, 0},
        RangeCase{"MergedAreas", false, D, byte_data, 1990, 2009, 0, 0, 2009},
        RangeCase{"MergedToTheEnd", false, D, long_data, 0, 2999, 0, 0, 2999},
        RangeCase{"GapInDataClipsARead", false, C, byte_data, 90, 109, 0, 0, 99},
        RangeCase{"GapInDataRefusesAWrite", true, C, byte_data, 90, 109, 0, 3, 0},
        RangeCase{"ReadClippedAtTheLastArea", false, F, byte_data, 990, 1010, 0, 0, 999},
        RangeCase{"WriteBeyondTheLastArea", true, F, byte_data, 990, 1010, 0, 3, 0},
        RangeCase{"FirstInAGap", false, X, byte_data, 15, 22, 0, 3, 0},
        RangeCase{"FirstAboveEveryArea", false, X, byte_data, 30, 31, 0, 3, 0},
        RangeCase{"FirstAboveLast", false, F, byte_data, 5, 3, 9, 3, 0},
        RangeCase{"TenBytesAsLongs", false, R, long_data, 0, 9, 0, 3, 0},
        RangeCase{"TenBytesAsWords", false, R, word_data, 0, 9, 0, 0, 9},
        RangeCase{"OddWordCount", false, R, word_data, 0, 4, 0, 3, 0},
        RangeCase{"RecordTooShort", false, F, byte_data, 0, 4, 12, 2, 0},
        RangeCase{"RecordJustLongEnough", false, F, byte_data, 0, 4, 13, 0, 4},
        RangeCase{"WriteTouchingR9000", true, R, byte_data, 8990, 9005, 0, 3, 0},
        RangeCase{"WriteInsideR9000", true, R, byte_data, 9050, 9051, 0, 3, 0},
        RangeCase{"WriteAfterR9099", true, R, byte_data, 9100, 9101, 0, 0, 0},
        RangeCase{"ReadOfR9000", false, R, byte_data, 9000, 9001, 0, 0, 9001},
        RangeCase{"WriteToReadOnlyArea", true, E, byte_data, 0, 1, 0, 4, 0},
        RangeCase{"WriteReachingALaterReadOnlyArea", true, K, byte_data, 8, 11, 0, 4, 0},
        RangeCase{"WriteBeforeTheReadOnlyArea", true, K, byte_data, 8, 9, 0, 0, 0},
        RangeCase{"ReadOfReadOnlyAreas", false, K, byte_data, 8, 11, 0, 0, 11}),
    [](const auto& info) { return info.param.name; });

TEST_F(PmcTest, NoAreasAnswers4) {
  open();
  bytes record(9);
  EXPECT_EQ(read(record, F, byte_data, 0, 0, 9), 4);
}

TEST_F(PmcTest, ReadsAndWritesUnitsAcrossMergedAreas) {
  PmcBuilder pmc(cnc);
  range_pmc(pmc);
  pmc.set_bytes('D', 1996, counting(8));  // D1996..D2003, across the two areas
  open();
  bytes record(8 + 8);
  ASSERT_EQ(read(record, D, word_data, 1996, 2003, 16), 0);
  EXPECT_EQ(bytes(record.begin() + 8, record.end()), counting(8));
  uint16_t words[4];
  std::memcpy(words, record.data() + 8, sizeof words);
  EXPECT_EQ(words[0], 0x0201) << "in the PC's byte order";

  board->clear_log();
  ASSERT_EQ(write(record_of(D, long_data, 1996, 2003, counting(8, 0x40))), 0);
  EXPECT_EQ(pmc.bytes_in(mem(), 'D', 1996, 8), counting(8, 0x40));
  int longs = 0;
  for (const auto& a : bus_accesses()) longs += a.kind == 'W' && a.size == 4;
  EXPECT_EQ(longs, 2) << "one bus write per long";
}

TEST_F(PmcTest, XwTypeMakesMAndNWritable) {
  for (const uint16_t type : {core::two_chars(" Q"), core::two_chars("XW")}) {
    CncImage image = CncImage::mill();
    PmcBuilder pmc(image);
    pmc.area('M', 0, 10, true).area('N', 0, 10, true).area('E', 0, 10, true);
    image.path(1).info().type_code = type;
    cnc = image;
    open();
    const int16_t writable = type == core::two_chars("XW") ? 0 : 4;
    EXPECT_EQ(write(record_of(M, byte_data, 0, 0, {1})), writable);
    EXPECT_EQ(write(record_of(11, byte_data, 0, 0, {1})), writable);
    EXPECT_EQ(write(record_of(E, byte_data, 0, 0, {1})), 4);
  }
}

TEST_F(PmcTest, AreaCountIsCutTo64AndAreasSorted) {
  PmcBuilder pmc(cnc);
  for (uint16_t i = 0; i < 70; ++i) pmc.area('T', static_cast<uint16_t>(200 - 2 * i), 1);
  open();
  ASSERT_EQ(conn->pmc_area_count, 64);
  for (int i = 1; i < 64; ++i) EXPECT_LT(conn->pmc_areas[i - 1].first, conn->pmc_areas[i].first);
  EXPECT_EQ(conn->pmc_areas[0].first, 200 - 2 * 63);
}

TEST_F(PmcTest, NoPmcOnThePathAnswers1) {
  PmcBuilder pmc(cnc);
  pmc.area('F', 0, 10).present(false);
  open();
  bytes record(9);
  EXPECT_EQ(read(record, F, byte_data, 0, 0, 9), 1);
}

// ----- paths 2 to 4 use path 1's PMC -----

class PmcPathTest : public PmcTest {
 protected:
  void SetUp() override {
    PmcTest::SetUp();
    cnc = CncImage::two_path();
    cnc.path(3).info().pmc_flag = '0';
    PmcBuilder pmc(cnc);
    pmc.area('F', 0, 1000);
    pmc.set_bytes('F', 0, {0x5a});
    open(3);
    before_ = *conn;
  }
  void expect_path_3_state() {
    EXPECT_EQ(conn->current_path, 3);
    EXPECT_EQ(conn->path_offset, 0x20000u);
    EXPECT_EQ(conn->system_info_address, before_.system_info_address);
    EXPECT_EQ(std::memcmp(conn->ring_descriptors, before_.ring_descriptors,
                          sizeof before_.ring_descriptors),
              0);
    EXPECT_EQ(conn->pmc_window_offset, 0x20000u);
    EXPECT_EQ(conn->pmc_area_count, before_.pmc_area_count);
  }
  core::connection before_{};
};

TEST_F(PmcPathTest, Path3ReadsPath1sPmcAndIsCurrentAgainAfterwards) {
  bytes record(9);
  ASSERT_EQ(read(record, F, byte_data, 0, 0, 9), 0);
  EXPECT_EQ(record[8], 0x5a);
  expect_path_3_state();
}

TEST_F(PmcPathTest, PathIsRestoredAfterARaisedLinkError) {
  // The link goes down while path 1's PMC is current: its data reads all ones.
  board->link_down_reads_all_ones = false;
  board->set_all_ones(0, CncImage::table_space, 0, 0x400000);
  board->set_link_up(0, false);
  bytes record(9);
  try {
    read(record, F, byte_data, 0, 0, 9);
    ADD_FAILURE() << "no error raised";
  } catch (const core::raised_error& e) {
    EXPECT_EQ(e.code, -9);
  }
  expect_path_3_state();
}

// ----- the map at open -----

TEST_F(PmcTest, LoaderPathsGetTheirOwnMaps) {
  cnc = CncImage::with_loader(2);
  PmcBuilder main(cnc, 1), first(cnc, 5), second(cnc, 6);
  main.area('F', 0, 10).keep_memory(0x1234, 0x10);
  first.area('G', 0, 20).area('F', 0, 30);
  second.area('X', 0, 40);
  load(cnc);
  conn->pmc_detail_words[0] = 7;
  ASSERT_EQ(core::init_pmc_window(), 0);

  EXPECT_EQ(conn->pmc_detail_words[0], 0);
  EXPECT_EQ(conn->path_offset, 0u) << "path 1's window is current again";
  EXPECT_EQ(conn->pmc_window_offset, 0u);
  EXPECT_EQ(conn->pmc_area_count, 1);
  EXPECT_EQ(conn->keep_memory_address, 0x1234u);
  EXPECT_EQ(conn->keep_memory_size, 0x10u);
  EXPECT_EQ(conn->saved_pmc_area_counts[1], 2);
  EXPECT_EQ(conn->saved_pmc_areas[1][0].letter, 'F') << "sorted by letter";
  EXPECT_EQ(conn->saved_pmc_areas[2][0].count, 40);

  change_path(6);
  bytes record(9);
  EXPECT_EQ(read(record, X, byte_data, 39, 45, 15), 0);
  EXPECT_EQ(header_of(record).last, 39);
  EXPECT_EQ(conn->pmc_window_offset, 0x50000u);
}

TEST_F(PmcTest, LoaderPathWithoutPmcFailsTheOpen) {
  cnc = CncImage::with_loader(2);
  PmcBuilder(cnc, 6).present(false);
  load(cnc);
  EXPECT_EQ(core::init_pmc_window(), 1);
  EXPECT_EQ(conn->path_offset, 0u);
}

TEST_F(PmcTest, KeepMemoryFromTheConfigurationArea) {
  // The mill's keep memory is named by the system area (table 169).
  open();
  EXPECT_EQ(conn->keep_memory_size, 0x100u);
  EXPECT_EQ(conn->keep_memory_space, CncImage::table_space);
}

TEST_F(PmcTest, NoKeepMemoryAnywhereFailsTheOpen) {
  CncImage bare;  // no table 169, and a CNC type without a fixed area
  PmcBuilder pmc(bare);
  load(bare);
  EXPECT_EQ(core::load_keep_memory_info(), -7);
  EXPECT_EQ(core::init_pmc_window(), -7);
}

// ----- single bytes -----

TEST_F(PmcTest, ReadPmcByteScansWithoutMerging) {
  PmcBuilder pmc(cnc);
  pmc.area('G', 0, 100).area('G', 100, 100);
  pmc.set_bytes('G', 42, {0x11}).set_bytes('G', 150, {0x22});
  open();
  uint8_t value = 0;
  EXPECT_EQ(core::read_pmc_byte('G', 42, value), 0);
  EXPECT_EQ(value, 0x11);
  EXPECT_EQ(core::read_pmc_signal_byte(G, 150, value), 0);
  EXPECT_EQ(value, 0x22);
  EXPECT_EQ(core::read_pmc_byte('G', 200, value), -1);
  EXPECT_EQ(core::read_pmc_byte('F', 0, value), -1);
  EXPECT_EQ(core::read_pmc_signal_byte(13, 0, value), -1);
}

// ----- window primitives, directory, rings -----

TEST_F(PmcTest, WindowPrimitives) {
  open();
  constexpr uint32_t at = 0xfff0;  // beyond everything the image placed in the window
  core::write_pmc_window_sized(4, at, 0x11223344);
  EXPECT_EQ(core::read_pmc_window_sized(1, at), 0x44u);
  EXPECT_EQ(core::read_pmc_window_sized(2, at), 0x3344u);
  EXPECT_EQ(core::read_pmc_window_long(at), 0x11223344u);
  EXPECT_EQ(core::read_pmc_window_sized(3, at), 0u);
  uint8_t copy[4] = {};
  EXPECT_EQ(core::copy_from_pmc_window(0, copy, at), 2);
  EXPECT_EQ(core::copy_from_pmc_window(3, copy, at + 1), 0);
  EXPECT_EQ(copy[0], 0x33);
  EXPECT_EQ(core::copy_to_pmc_window(0, at, copy), 2);
  EXPECT_EQ(core::copy_to_pmc_window(2, at + 8, copy), 0);
  EXPECT_EQ(mem().window16(at + 8), 0x2233);
  // The PMC window of a loader path is its own path window.
  core::set_pmc_window_offset(5);
  core::write_pmc_window_sized(2, at, 0xabcd);
  EXPECT_EQ(mem().window16(0x40000 + at), 0xabcd);
}

TEST_F(PmcTest, DirectoryEntries) {
  PmcBuilder pmc(cnc);
  pmc.control_groups(3);
  cnc.path(1).pmc_count(4);
  open();
  EXPECT_EQ(core::pmc_directory_entry_present(2), 0);
  EXPECT_EQ(core::pmc_directory_entry_present(3), -1) << "present word 0";
  EXPECT_EQ(core::pmc_directory_entry_present(4), -1) << "beyond the count";
  EXPECT_EQ(core::read_pmc_entry2_word(), 3);
  cnc.path(1).pmc_entry(2, 1, 0, 0);
  cnc.write_to(mem());
  EXPECT_EQ(core::read_pmc_entry2_word(), -1);
}

TEST_F(PmcTest, RingsOfThePmcWindow) {
  PmcBuilder pmc(cnc);
  pmc.ring(32, 1, 0x100).ring(48, 4, 0x100);
  open();
  const sim::RingLayout one = cnc.path(1).ring_layout(0x200);
  const sim::RingLayout four = cnc.path(1).ring_layout(0x300);
  auto ring32 = cnc.path(1).ring_view(mem(), 0x200);
  auto ring48 = cnc.path(1).ring_view(mem(), 0x300);
  EXPECT_EQ(core::pmc_ring_header_address(32), one.header);

  // One slot: always slot 0, the PC index toggles.
  uint32_t slot = 0;
  EXPECT_EQ(core::pmc_ring_current_slot(one.header, slot), 0);
  EXPECT_EQ(slot, one.slot_array);
  EXPECT_EQ(core::wait_pmc_ring_space(32, false), 0);
  core::advance_pmc_ring(32);
  EXPECT_EQ(ring32.pc_index(), 1);
  EXPECT_EQ(ring32.doorbell_word(0), 1);
  EXPECT_EQ(core::wait_pmc_ring_space(32, false), -1);
  core::advance_pmc_ring(32);
  EXPECT_EQ(ring32.pc_index(), 0);

  // Four slots: wrap, room while the successor is not the CNC index.
  ring48.set_pc_index(3);
  EXPECT_EQ(core::pmc_ring_current_slot(four.header, slot), 0);
  EXPECT_EQ(slot, four.slot_array + 24);
  EXPECT_EQ(core::wait_pmc_ring_space(48, false), -1);
  core::advance_pmc_ring(48);
  EXPECT_EQ(ring48.pc_index(), 0);
  ring48.set_pc_index(9);
  EXPECT_EQ(core::pmc_ring_current_slot(four.header, slot), -2);
  ring48.set_pc_index(0);

  // The CNC resets channel 48.
  EXPECT_EQ(core::check_pmc_ring(48), 0);
  ring48.set_reset_flag(1);
  ring48.set_cnc_index(2);
  mem().poke16(four.doorbell_space, four.doorbell + 6, 5);
  EXPECT_EQ(core::wait_pmc_ring_space(48, true), -2);
  EXPECT_EQ(core::check_pmc_ring(48), -2);
  EXPECT_EQ(ring48.reset_flag(), 0);
  EXPECT_EQ(ring48.cnc_index(), 0);
  EXPECT_EQ(ring48.doorbell_word(6), 0);

  // A channel that is not enabled.
  cnc.path(1).window_word(one.header + 0x0c, 0);
  cnc.write_to(mem());
  EXPECT_EQ(core::check_pmc_ring(32), -3);
}

TEST_F(PmcTest, WaitForRoomInAPmcRingIsBounded) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  PmcBuilder pmc(cnc);
  pmc.ring(32, 4, 0x100);
  open();
  cnc.path(1).ring_view(mem(), 0x200).set_pc_index(3);  // CNC index 0: full
  EXPECT_EQ(core::wait_pmc_ring_space(32, true), -1);
  EXPECT_EQ(clock.slept_ms(), 30000u);
}

TEST_F(PmcTest, ChannelLocks) {
  open();
  EXPECT_EQ(core::lock_pmc_channel(32), 1);
  EXPECT_EQ(core::lock_pmc_channel(48), 1);
  EXPECT_EQ(core::thread_block_of()->lock_counters[0][0][7], 1);
  EXPECT_EQ(core::thread_block_of()->lock_counters[0][0][8], 1);
  core::unlock_pmc_channel(32);
  core::unlock_pmc_channel(48);
  EXPECT_EQ(core::thread_block_of()->lock_counters[0][0][7], 0);
}

// ----- the exported calls -----

class PmcExportTest : public core::test::AttachedTest {
 protected:
  void SetUp() override {
    AttachedTest::SetUp();
    PmcBuilder pmc(cnc_);
    pmc.area('R', 0, 100).area('E', 0, 10, true);
    cnc_.write_to(board_->node(0));
    core::handle_open_steps().init_cnc = &open_cnc;
    core::handle_open_steps().init_pmc_window = &core::init_pmc_window;
  }
  // The board's part of the open, and path 1's tables.
  static int16_t open_cnc() {
    if (const int16_t rc = core::test::board_init_cnc(); rc != 0) return rc;
    core::current_connection()->window_space_code = core::window_space_code();
    core::load_ring_descriptors();
    core::load_system_info_address();
    return 0;
  }
  CncImage cnc_ = CncImage::mill();
};

TEST_F(PmcExportTest, WriteThenReadThroughTheExports) {
  const uint16_t h = open_handle();
  bytes record = record_of(R, word_data, 10, 13, {1, 2, 3, 4});
  EXPECT_EQ(pmc_wrpmcrng(h, static_cast<uint16_t>(record.size()), record.data()), 0);
  bytes back(12);
  EXPECT_EQ(pmc_rdpmcrng(h, R, byte_data, 10, 13, 12, back.data()), 0);
  EXPECT_EQ(back, record_of(R, byte_data, 10, 13, {1, 2, 3, 4}));
  const bytes protected_record = record_of(E, byte_data, 0, 0, {1});
  EXPECT_EQ(pmc_wrpmcrng(h, 9, protected_record.data()), 4);
  EXPECT_EQ(pmc_wrpmcrng(h, 7, protected_record.data()), 2) << "a header longer than length";
  EXPECT_EQ(pmc_rdpmcrng(static_cast<uint16_t>(h + 1), R, byte_data, 0, 0, 9, back.data()), -8);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

// A two-path CNC: the reads of path 2 go to path 1's PMC.
class PmcExportTwoPathTest : public PmcExportTest {
 protected:
  PmcExportTwoPathTest() { cnc_ = CncImage::two_path(); }
};

TEST_F(PmcExportTwoPathTest, HeapFailureAnswersMinusOneWithPath2CurrentAgain) {
  core::set_trace_level(1);
  const uint16_t h = open_handle();
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  core::connection* c = connection_of(h);
  const core::connection before = *c;
  bytes record(12);
  mark_trace();
  platform::fail_heap_allocation(0);  // the read's buffer
  EXPECT_EQ(pmc_rdpmcrng(h, R, byte_data, 10, 13, 12, record.data()), -1);
  EXPECT_EQ(trace_texts(),
            std::vector<std::string>{"pmc_rdpmcrng(1 5 0 10 13 12 " +
                                     core::test::hex_pointer(record.data()) + ") -1"});
  EXPECT_EQ(c->current_path, 2);
  EXPECT_EQ(c->path_offset, 0x10000u);
  EXPECT_EQ(c->pmc_window_offset, before.pmc_window_offset);
  EXPECT_EQ(c->system_info_address, before.system_info_address);
  EXPECT_EQ(std::memcmp(c->ring_descriptors, before.ring_descriptors, sizeof c->ring_descriptors),
            0);
  EXPECT_EQ(c->return_point, nullptr);
  EXPECT_EQ(c->last_call.result, -1);
  EXPECT_EQ(pmc_rdpmcrng(h, R, byte_data, 10, 13, 12, record.data()), 0);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

}  // namespace
}  // namespace kelvo::testing
