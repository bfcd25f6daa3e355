// The per-node path configuration and table-record caches, and the readers of one path's window.
#include "core/path_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "param_fixture.h"

namespace kelvo::testing {
namespace {

bool same(const core::table_directory_entry& a, const core::table_directory_entry& b) {
  return a.size == b.size && a.space == b.space && a.address == b.address;
}
// A table entry the library read against the one the CNC holds.
bool matches(const core::table_directory_entry& a, const sim::DirectoryEntry& b) {
  return a.size == b.size && a.space == b.space && a.address == b.address;
}

// Size, space and address all zero is how the caches show an entry that is absent or out of reach.
bool zero(const core::table_directory_entry& e) {
  return e.size == 0 && e.space == 0 && e.address == 0;
}

// The caches outlive a single test and are not refreshed once filled, so they are emptied before
// and after each one. Otherwise a test would see values of an earlier image.
class PathCacheTest : public ParamFixture {
 protected:
  void SetUp() override {
    ParamFixture::SetUp();
    core::reset_path_caches();
  }
  void TearDown() override {
    core::reset_path_caches();
    ParamFixture::TearDown();
  }

  // Reads what node 0 holds at this moment, so load has to come first.
  void fill() {
    core::cache_path_config(0);
    core::cache_table_records(0);
  }

  // Distinct system information per path: spindles = path, controlled axes = path + 1.
  void mark_paths(std::initializer_list<uint16_t> paths) {
    for (uint16_t p : paths) {
      sim::SystemInfo& info = cnc.path(p).info();
      info.spindles = p;
      info.controlled_axes = static_cast<uint16_t>(p + 1);
      // Path 1 gets 1, 2 and 11, path 2 gets 2, 3 and 12. The three counts differ within a path,
      // so mixed-up fields are noticed as well as mixed-up paths.
      info.max_axes = static_cast<uint16_t>(10 + p);
    }
  }
};

TEST_F(PathCacheTest, OnePathCopiesItsEntriesAndLeavesTheOtherSlotsEmpty) {
  cnc.path(1).table(53, std::vector<uint8_t>(0x100)).table(331, {1, 0}).table(446, {9});
  cnc.path(1).table(29, {3, 0, 0, 0, 1});
  cnc.path(1).config_word(18, 0x1234);
  mark_paths({1});
  load();
  fill();

  const core::table_record_cache& r = core::cached_table_record();
  EXPECT_EQ(r.directory_count, cnc.path(1).directory_count());
  EXPECT_EQ(r.config_size, sim::CncImage::default_config_size);
  EXPECT_EQ(r.config_word_18, 0x1234u);
  EXPECT_TRUE(matches(r.table_53, cnc.path(1).entry_of(53)));
  EXPECT_TRUE(matches(r.table_331, cnc.path(1).entry_of(331)));
  EXPECT_TRUE(matches(r.table_446, cnc.path(1).entry_of(446)));
  EXPECT_TRUE(matches(r.table_29, cnc.path(1).entry_of(29)));
  EXPECT_TRUE(matches(r.table_12, cnc.path(1).entry_of(12)));
  EXPECT_TRUE(zero(r.table_416));  // an absent table
  EXPECT_EQ(core::cached_machine_type(), 1);
  EXPECT_EQ(core::cached_spindle_count(), 1);
  EXPECT_EQ(core::cached_controlled_axes(), 2);
  EXPECT_EQ(core::cached_max_axes(), 11);
  // A directory count of 0 shows a slot that was not filled.
  for (uint16_t p = 2; p <= 8; ++p) {
    EXPECT_EQ(core::cached_table_record_of_path(p).directory_count, 0) << p;
  }
}

TEST_F(PathCacheTest, EntriesBeyondTheDirectoryAndItemsBeyondTheBlockReadAsZero) {
  // Table 446 is written first and then cut off by the count of 400, so its entry exists in the
  // image but must not be used. Table 153 lies within the count and stays readable.
  cnc.path(1).table(446, {9}).directory_count(400).config_size(19);
  cnc.path(1).config_word(18, 0x1234);
  load();
  fill();
  const core::table_record_cache& r = core::cached_table_record();
  EXPECT_EQ(r.directory_count, 400);
  EXPECT_TRUE(zero(r.table_446));
  EXPECT_TRUE(zero(r.table_414));
  EXPECT_FALSE(zero(r.table_153));
  EXPECT_EQ(r.config_word_18, 0u);  // its last byte, 19, lies at the block's end
}

struct DerivedCase {
  const char* name;
  int table308_size;  // -1: absent
  // Distance of the ring from the start of table 23. It depends on the size of table 308: 256 for
  // one byte, 268 for two and also when that table is absent.
  uint32_t ring_offset;
};

class DerivedEntryTest : public PathCacheTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedEntryTest, PlacesInTable23FollowTable308) {
  const DerivedCase& c = GetParam();
  cnc.path(1).table(23, std::vector<uint8_t>(0x200));
  if (c.table308_size >= 0) cnc.path(1).table(308, std::vector<uint8_t>(c.table308_size));
  load();
  fill();
  const core::table_record_cache& r = core::cached_table_record();
  const sim::DirectoryEntry t23 = cnc.path(1).entry_of(23);
  const uint16_t size = c.table308_size < 0 ? 0 : static_cast<uint16_t>(c.table308_size);
  // The reference takes 2 bytes at 250 and the position 4 bytes at 252, so they end at 256, where
  // the ring starts in the one-byte case. The size in the ring entry is that of table 308.
  EXPECT_TRUE(same(r.modal_program_reference, {2, t23.space, t23.address + 250}));
  EXPECT_TRUE(same(r.modal_program_position, {4, t23.space, t23.address + 252}));
  EXPECT_TRUE(same(r.code_ring_start, {size, t23.space, t23.address + c.ring_offset}));
  EXPECT_EQ(r.table_308.size, size);
}

INSTANTIATE_TEST_SUITE_P(Cases, DerivedEntryTest,
                         ::testing::Values(DerivedCase{"ByteIndex", 1, 256},
                                           DerivedCase{"WordIndex", 2, 268},
                                           DerivedCase{"Absent", -1, 268}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without table 23 there is no address to add an offset to. The entries must then be zero
// throughout and not hold a bare offset such as 250.
TEST_F(PathCacheTest, DerivedEntriesAreEmptyWithoutTable23) {
  cnc.path(1).absent(23);
  load();
  fill();
  const core::table_record_cache& r = core::cached_table_record();
  EXPECT_TRUE(zero(r.modal_program_reference));
  EXPECT_TRUE(zero(r.modal_program_position));
  EXPECT_TRUE(zero(r.code_ring_start));
}

TEST_F(PathCacheTest, TwoPathsAreReadFromTheirOwnWindows) {
  cnc = sim::CncImage::two_path();
  cnc.path(2).table(53, std::vector<uint8_t>(0x80));
  mark_paths({1, 2});
  load(2);
  fill();
  EXPECT_EQ(core::cached_spindle_count(), 2);  // the current path's
  EXPECT_EQ(core::cached_controlled_axes(), 3);
  EXPECT_EQ(core::cached_machine_type(), 2);
  EXPECT_TRUE(matches(core::cached_table_record().table_53, cnc.path(2).entry_of(53)));
  // Path 2 was current during the fill, so this catches a fill that reads the current window for
  // each slot.
  EXPECT_FALSE(matches(core::cached_table_record_of_path(1).table_53, cnc.path(2).entry_of(53)));
  for (uint16_t p = 3; p <= 8; ++p) {
    EXPECT_EQ(core::cached_table_record_of_path(p).directory_count, 0) << p;
  }
}

TEST_F(PathCacheTest, LoaderPathsTakeSlotsFiveOn) {
  cnc = sim::CncImage::with_loader(2);
  mark_paths({1, 5, 6});
  load();
  fill();
  for (uint16_t p = 1; p <= 8; ++p) {
    const bool taken = p == 1 || p == 5 || p == 6;
    EXPECT_EQ(core::cached_table_record_of_path(p).directory_count != 0, taken) << p;
  }
  // Nothing is refilled after the switch: the readers pick the slot of the path that is current
  // when they are called.
  use_path(6);
  EXPECT_EQ(core::cached_spindle_count(), 6);
  EXPECT_TRUE(matches(core::cached_table_record().table_53, cnc.path(6).entry_of(53)));
}

// Every path window exists with spindles = path, so a slot's spindle count shows whether it was
// filled.
struct CountCase {
  const char* name;
  uint8_t path_byte;
  uint16_t option_flags;
  uint16_t loader_word;
  // The length the record states for itself. With 0x1c the loader word lies outside it, and no
  // loader path is counted.
  uint16_t info_length;
  uint8_t taken;  // bit p - 1 for path p
};

class PathCountTest : public PathCacheTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PathCountTest, SlotsFollowThePathSelectionRules) {
  const CountCase& c = GetParam();
  cnc = sim::CncImage::mill();
  for (uint16_t p = 1; p <= 8; ++p) cnc.path(p).info().spindles = p;
  sim::SystemInfo& info = cnc.path(1).info();
  info.path_count = c.path_byte;
  info.option_flags = c.option_flags;
  info.loader_paths = c.loader_word;
  info.length = c.info_length;
  load();
  fill();
  for (uint16_t p = 1; p <= 8; ++p) {
    use_path(p);
    // A mask of 0x31 has bits 0, 4 and 5 set, which stands for paths 1, 5 and 6.
    const bool taken = (c.taken >> (p - 1)) & 1;
    EXPECT_EQ(core::cached_spindle_count(), taken ? p : 0) << p;
  }
}

// The byte 0xf0 is negative when taken as signed, yet it must give all eight slots and not the
// single one that 0 gives. With 200 loaders the slots from 5 to 8 are filled, mask 0xf1, and 2 to
// 4 stay empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathCountTest,
    ::testing::Values(CountCase{"ZeroIsOnePath", 0, 0, 0, 0x26, 0x01},
                      CountCase{"BlankIsOnePath", 0x20, 0, 0, 0x26, 0x01},
                      CountCase{"ThreePaths", 3, 0, 0, 0x26, 0x07},
                      CountCase{"NegativeByteIsCutToEight", 0xf0, 0, 0, 0x26, 0xff},
                      CountCase{"LoadersNeedTheOptionBit", 1, 0, 2, 0x26, 0x01},
                      CountCase{"TwoLoaders", 1, 1, 2, 0x26, 0x31},
                      CountCase{"LoadersBeyondTheSlotsAreCut", 1, 1, 200, 0x26, 0xf1},
                      CountCase{"LoaderWordBeyondTheRecord", 1, 1, 2, 0x1c, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathCacheTest, FilledOnceAndNeverRefreshed) {
  mark_paths({1});
  load();
  fill();
  // A copy and not a reference, because the comparison after the second fill needs the values as
  // they were.
  const core::table_directory_entry before = core::cached_table_record().table_53;

  cnc.path(1).info().spindles = 7;
  cnc.path(1).table(53, std::vector<uint8_t>(0x4000));  // moves to a new place
  load();
  fill();
  EXPECT_EQ(core::cached_spindle_count(), 1);
  EXPECT_TRUE(same(core::cached_table_record().table_53, before));
  // Makes sure that the table really moved; otherwise the check above would pass even if the cache
  // had been refreshed.
  EXPECT_FALSE(matches(before, cnc.path(1).entry_of(53)));

  core::reset_path_caches();
  fill();
  EXPECT_EQ(core::cached_spindle_count(), 7);
}

TEST_F(PathCacheTest, ReadersOutsideTheNodesAndPathsAnswerZero) {
  load();
  fill();
  conn->node = 8;
  EXPECT_EQ(core::cached_spindle_count(), 0);
  EXPECT_EQ(core::cached_table_record().directory_count, 0);
  // Restored so that the path number 9 is the one thing out of range in the second half.
  conn->node = 0;
  conn->current_path = 9;
  EXPECT_EQ(core::cached_spindle_count(), 0);
  EXPECT_EQ(core::cached_table_record().directory_count, 0);
}

TEST_F(PathCacheTest, CopyTableEntryOfPathUsesOneBasedNumbers) {
  cnc = sim::CncImage::two_path();
  cnc.path(2).table(17, {1, 2, 3}).directory_count(300).table(299, {4});
  load();  // path 1 current: the reads go to path 2's window all the same
  struct Case {
    uint32_t number;
    int result;
    uint16_t table;  // entry expected when the result is 1
  };
  // Number n stands for table n - 1, so 18 gives table 17. With 300 directory entries 300 is the
  // last valid number, and 0 and 301 fail on either side.
  for (const Case& c : {Case{0, 0, 0}, Case{18, 1, 17}, Case{300, 1, 299}, Case{301, 0, 0}}) {
    // Starts as ones, so that a failed call is seen to clear the entry.
    core::table_directory_entry e{1, 1, 1};
    EXPECT_EQ(core::copy_table_entry_of_path(2, c.number, e), c.result) << c.number;
    if (c.result == 1) {
      EXPECT_TRUE(matches(e, cnc.path(2).entry_of(c.table))) << c.number;
    } else {
      EXPECT_TRUE(zero(e)) << c.number;
    }
  }
  EXPECT_EQ(core::directory_count_of_path(2), 300);
  EXPECT_EQ(core::directory_count_of_path(9), 0);
}

TEST_F(PathCacheTest, ReadConfigItemOfPathStopsAtTheBlockSize) {
  cnc = sim::CncImage::two_path();
  cnc.path(2).config_size(0x20).config_long(0x1c, 0x44332211);
  load();
  struct Case {
    uint16_t kind;
    uint32_t offset;
    int result;
    uint32_t value;
  };
  // The long at 0x1c is stored low byte first, so the byte at 0x1f is 0x44 and the word at 0x1e is
  // 0x4433. The block ends at 0x20, and a word at 0x1f would need one byte more. For 0xfffffffe,
  // adding a width of 4 in 32 bits gives 2, which must not pass as an offset inside the block.
  for (const Case& c :
       {Case{0, 0x1f, 1, 0x44}, Case{1, 0x1e, 1, 0x4433}, Case{1, 0x1f, 0, 7},
        Case{2, 0x1c, 1, 0x44332211}, Case{9, 0x1d, 0, 7}, Case{2, 0xfffffffe, 0, 7}}) {
    // A refused read leaves the caller's value alone, unlike copy_table_entry_of_path, which
    // clears its entry.
    uint32_t v = 7;
    EXPECT_EQ(core::read_config_item_of_path(2, c.kind, c.offset, v), c.result)
        << c.kind << " " << c.offset;
    EXPECT_EQ(v, c.value) << c.kind << " " << c.offset;
  }
  EXPECT_EQ(core::config_count_of_path(2), 0x20);
}

TEST_F(PathCacheTest, SystemInfoAddressOfPathFindsTheRecordInThatWindow) {
  cnc = sim::CncImage::two_path();
  load();
  for (uint16_t p = 1; p <= 2; ++p) {
    // The expected address is the path's window offset plus the buffer place in its ring 8
    // descriptor. Path 1 stays current, so the address for path 2 cannot come from the current
    // window.
    const sim::RingLayout& info = cnc.path(p).ring_layout(8);
    EXPECT_EQ(core::system_info_address_of_path(p), info.window + info.buffers) << p;
  }
}

}  // namespace
}  // namespace kelvo::testing
