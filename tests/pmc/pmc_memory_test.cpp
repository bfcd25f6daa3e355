// The PMC's keep memory, area information, title, raw memory and detail codes: the range checks
// of the keep memory (64-bit sums), the areas by type, the title's status before and after the
// copy, the raw memory in space 1, and the PMC path switch that paths 2 to 4 run.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/errors.h"
#include "kelvo32.h"
#include "pmc/pmc_frame.h"
#include "pmc/pmc_state.h"
#include "sim/cnc_layout.h"
#include "tests/pmc/pmc_fixture.h"

namespace kelvo::pmc::test {
namespace {

// Exercises the PMC calls for keep memory, area information, title, raw memory and detail codes. A
// test lays out the PMC through the builder, opens a handle, calls the export and compares the
// return code and the output, in places also the simulated memory or the board's access log. Many
// outputs are filled with 0xee or another odd value first, to tell untouched bytes from written
// ones. The suite for paths 2 and 3 also saves the connection before a call and compares its
// window state afterwards.
constexpr uint32_t max_u32 = 0xffffffffu;

// Byte i is from + i modulo 256, so neighbouring bytes differ and a copy from a shifted offset
// shows: counting(4, 0x32) is 0x32 to 0x35.
bytes counting(size_t n, uint8_t from = 1) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(from + i);
  return b;
}

// ----- keep memory -----

struct KeepCase {
  std::string name;
  uint32_t start, length;
  int16_t result;
  bool high = false;  // the keep memory lies at the top of the address range
};
std::ostream& operator<<(std::ostream& os, const KeepCase& c) { return os << c.name; }

class KeepMemoryRange : public PmcTest, public ::testing::WithParamInterface<KeepCase> {
 protected:
  static constexpr uint32_t size = 1000;
  void SetUp() override {
    PmcTest::SetUp();
    // The high case starts at 0xffffff9c, which leaves 100 addresses up to the end of the 32-bit
    // range for a keep memory stated as 1000 bytes. Nothing is poked there, as both of its cases
    // are refused.
    address = GetParam().high ? max_u32 - 99 : cnc.alloc(size);
    if (!GetParam().high) cnc.poke_bytes(CncImage::table_space, address, counting(size));
    pmc().keep_memory(address, size);
    open();
  }
  uint32_t address = 0;
};

TEST_P(KeepMemoryRange, ReadAndWriteCheckStartAndLengthAlike) {
  const KeepCase& c = GetParam();
  uint32_t reported = 0;
  ASSERT_EQ(pmc_kpmsiz(h, &reported), 0);
  EXPECT_EQ(reported, size);
  // A refused length can be 0xffffffff, so refused cases get a fixed 16 bytes; the call has to
  // refuse before it touches the buffer.
  const size_t room = c.result == 0 ? c.length : 16;
  bytes buffer(room, 0xee);
  EXPECT_EQ(pmc_rdkpm2(h, c.start, buffer.data(), c.length), c.result);
  if (c.result == 0) {
    const bytes all = counting(size);
    EXPECT_EQ(buffer, bytes(all.begin() + c.start, all.begin() + c.start + c.length));
  } else {
    EXPECT_EQ(buffer, bytes(room, 0xee)) << "nothing is written on a failed check";
  }
  // Drops the accesses made by opening and reading, so a write found in the log below belongs to
  // pmc_wrkpm2.
  board_->clear_log();
  const bytes data(room, 0x5a);
  EXPECT_EQ(pmc_wrkpm2(h, c.start, data.data(), c.length), c.result);
  if (c.result == 0) {
    bytes now(c.length);
    mem().peek_bytes(CncImage::table_space, address + c.start, now.data(), now.size());
    EXPECT_EQ(now, bytes(c.length, 0x5a));
  } else {
    for (const auto& a : board_->log())
      EXPECT_NE(a.kind, sim::SimBoard::Access::Kind::Write) << "a refused write moved bytes";
  }
}

// A start at or past the size answers 3 and is looked at before the length, whose faults answer 2.
// 999 + 0xffffffff is 998 in 32 bits and would pass against 1000, which is why the sum needs 64
// bits. In the high cases, start 100 gives 0xffffff9c + 100 = 2^32, already out of range, while
// start 99 is the last address and fails with its second byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepMemoryRange,
    ::testing::Values(KeepCase{"LastByte", 999, 1, 0}, KeepCase{"Whole", 0, 1000, 0},
                      KeepCase{"StartAtTheEnd", 1000, 1, 3},
                      KeepCase{"OneByteBeyondTheEnd", 999, 2, 2},
                      KeepCase{"LengthThatWrapsIn32Bits", 999, max_u32, 2},
                      KeepCase{"LengthZero", 0, 0, 2}, KeepCase{"StartFarBeyond", max_u32, 1, 3},
                      KeepCase{"AddressPlusStartPastTheAddressRange", 100, 1, 3, true},
                      KeepCase{"RunPastTheAddressRange", 99, 2, 2, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(PmcTest, SixteenBitFormsMoveTheSameBytes) {
  const uint32_t address = cnc.alloc(64);
  pmc().keep_memory(address, 64);
  open();
  const bytes data = counting(8, 0x40);
  EXPECT_EQ(pmc_wrkpm(h, 10, data.data(), 8), 0);
  bytes back(8);
  EXPECT_EQ(pmc_rdkpm(h, 10, back.data(), 8), 0);
  EXPECT_EQ(back, data);
  // Looks at the memory itself, because a write and a read with the same wrong offset would still
  // agree with each other.
  bytes now(8);
  mem().peek_bytes(CncImage::table_space, address + 10, now.data(), now.size());
  EXPECT_EQ(now, data);
  // 60 + 8 = 68 runs past the 64 bytes and answers 2, as does an empty read; start 64 is itself
  // outside and answers 3.
  EXPECT_EQ(pmc_rdkpm(h, 60, back.data(), 8), 2);
  EXPECT_EQ(pmc_rdkpm(h, 0, back.data(), 0), 2);
  EXPECT_EQ(pmc_wrkpm(h, 64, data.data(), 1), 3);
}

TEST_F(PmcTest, NoKeepMemoryAnswers6) {
  // The memory has an address but size 0, so the size decides that there is none.
  pmc().keep_memory(cnc.alloc(8), 0);
  open();
  uint32_t size = 77;
  bytes buffer(4);
  EXPECT_EQ(pmc_kpmsiz(h, &size), 6);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(pmc_rdkpm2(h, 0, buffer.data(), 1), 6);
  EXPECT_EQ(pmc_wrkpm(h, 0, buffer.data(), 1), 6);
}

// ----- area information -----

class AreaInfo : public PmcTest {
 protected:
  void SetUp() override {
    PmcTest::SetUp();
    // Areas are added out of order (D2000 before D0, F before G), so the sorted lists expected
    // below cannot come from the order of laying. F's fourth argument shows up as flag 0x80 in the
    // record.
    pmc()
        .area('D', 2000, 1000)
        .area('F', 0, 768, true)
        .area('D', 0, 2000)
        .area('G', 0, 768)
        .area('K', 0, 0)
        .area('E', 0, 100);
    open();
  }
  kv_pmc_area_entry entry(char letter, uint8_t flags, uint16_t first, uint16_t last) {
    return {static_cast<uint8_t>(letter), flags, first, last};
  }
  static bool same(const kv_pmc_area_entry& a, const kv_pmc_area_entry& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

TEST_F(AreaInfo, OneTypeListsItsAreasInAscendingNumbers) {
  kv_pmc_area_info info{};
  ASSERT_EQ(pmc_rdpmcinfo(h, KV_PMC_D, &info), 0);
  ASSERT_EQ(info.count, 2);
  EXPECT_TRUE(same(info.areas[0], entry('D', 0, 0, 1999)));
  // The last number is inclusive: 2000 + 1000 - 1 = 2999. For the empty K area the same sum would
  // be -1, so it needs a case of its own.
  EXPECT_TRUE(same(info.areas[1], entry('D', 0, 2000, 2999)));
  ASSERT_EQ(pmc_rdpmcinfo(h, KV_PMC_K, &info), 0);
  ASSERT_EQ(info.count, 1);
  EXPECT_TRUE(same(info.areas[0], entry('K', 0, 0, 0))) << "an area without numbers ends at 0";
  // A known type without areas is no error: the call answers 0 with a count of 0.
  ASSERT_EQ(pmc_rdpmcinfo(h, KV_PMC_X, &info), 0);
  EXPECT_EQ(info.count, 0);
}

TEST_F(AreaInfo, AllTypesFollowTheTypeOrder) {
  kv_pmc_area_info info{};
  ASSERT_EQ(pmc_rdpmcinfo(h, KV_PMC_ALL_TYPES, &info), 0);
  const kv_pmc_area_entry expected[] = {entry('G', 0, 0, 767),     entry('F', 0x80, 0, 767),
                                        entry('K', 0, 0, 0),       entry('D', 0, 0, 1999),
                                        entry('D', 0, 2000, 2999), entry('E', 0, 0, 99)};
  ASSERT_EQ(info.count, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_TRUE(same(info.areas[i], expected[i])) << "entry " << i;
}

TEST_F(AreaInfo, OtherTypesAnswer4AndWriteNothing) {
  for (const int16_t type : {int16_t{13}, int16_t{-2}, int16_t{0x7fff}}) {
    kv_pmc_area_info info;
    std::memset(&info, 0xee, sizeof info);
    EXPECT_EQ(pmc_rdpmcinfo(h, type, &info), 4) << type;
    EXPECT_EQ(info.count, 0xeeee) << type;
  }
}

TEST_F(PmcTest, SixtyFourAreasFillTheRecord) {
  // 64 areas over 13 letters make five of each of the first twelve and four of E. The last one
  // laid is an N (63 % 13 = 11), so an E in entry 63 shows that the list is ordered by type.
  for (uint16_t i = 0; i < 64; ++i)
    pmc().area(static_cast<char>("GFYXARTKCDMNE"[i % 13]), static_cast<uint16_t>(i * 10), 10);
  open();
  // Exactly the record's bytes on the heap, so that the sanitizer sees any byte beyond it.
  auto info = std::make_unique<kv_pmc_area_info>();
  ASSERT_EQ(pmc_rdpmcinfo(h, KV_PMC_ALL_TYPES, info.get()), 0);
  EXPECT_EQ(info->count, 64);
  EXPECT_EQ(info->areas[63].letter, 'E');
}

// ----- title -----

const std::vector<std::string> title_texts = {"FIRST FIELD OF THIRTY-TWO BYTES!",
                                              "SECOND",
                                              "THIRD",
                                              "ABCD",
                                              "XY",
                                              "SIXTH",
                                              "SEVENTH 16 BYTES",
                                              "EIGHTH",
                                              "NINTH",
                                              "TENTH FIELD OF 32 BYTES AND MORE"};

struct TitleCase {
  std::string name;
  // Cases that fail at the first status list one value, since no second read is expected.
  std::vector<uint32_t> statuses;  // what the two status reads see
  int16_t result;
};
std::ostream& operator<<(std::ostream& os, const TitleCase& c) { return os << c.name; }

class Title : public PmcTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, StatusBeforeAndAfterTheCopy) {
  pmc().title_texts(sim::pmc_title::valid, title_texts);
  open();
  // The scripted values replace the valid status laid above, so the second read can differ from
  // the first, as if the title changed during the copy.
  board_->script_reads(0, CncImage::table_space, pmc().title_block(), 2, GetParam().statuses);
  kv_pmc_title title;
  std::memset(&title, 0xee, sizeof title);
  EXPECT_EQ(pmc_rdpmctitle(h, &title), GetParam().result);
  // A bad status clears the whole record even when it is seen after the copy, so no partly valid
  // title is left with the caller.
  if (GetParam().result != 0) {
    const kv_pmc_title zero{};
    EXPECT_EQ(std::memcmp(&title, &zero, sizeof title), 0) << "the record is all zeros";
    return;
  }
  // The text fills all 32 bytes, so the string is built with a length and the zero at index 32 is
  // checked separately; field5 and field7 are treated alike.
  EXPECT_EQ(std::string(title.field1, 32), title_texts[0]);
  EXPECT_EQ(title.field1[32], 0);
  EXPECT_STREQ(title.field2, "SECOND");
  EXPECT_EQ(std::string(title.field4, 4), "ABCD");
  EXPECT_EQ(std::string(title.field5, 2), "XY");
  EXPECT_EQ(title.field5[2], 0);
  EXPECT_EQ(std::string(title.field7, 16), "SEVENTH 16 BYTES");
  EXPECT_EQ(title.field7[16], 0);
  EXPECT_EQ(std::string(title.field10, 32), title_texts[9].substr(0, 32));
  EXPECT_EQ(title.field10[47], 0);
}

// At either read, status 1 answers 13 and status 2 answers 5; other values, such as 7 and 3, count
// as valid.
INSTANTIATE_TEST_SUITE_P(Cases, Title,
                         ::testing::Values(TitleCase{"Valid", {0, 0}, 0},
                                           TitleCase{"OtherStatusIsValid", {7, 3}, 0},
                                           TitleCase{"NotReady", {1}, 13},
                                           TitleCase{"Invalid", {2}, 5},
                                           TitleCase{"NotReadyAfterTheCopy", {0, 1}, 13},
                                           TitleCase{"InvalidAfterTheCopy", {0, 2}, 5}),
                         [](const auto& info) { return info.param.name; });

// ----- paths 2 to 4 on path 1's PMC -----

// Three paths; paths 2 and 3 use path 1's PMC.
class PmcThreePaths : public PmcTest {
 protected:
  void SetUp() override {
    PmcTest::SetUp();
    // Assigned before pmc() is first called, because the builder lays the PMC into `cnc` and a
    // later assignment would overwrite it.
    cnc = CncImage::two_path();
    // Path 3 as a copy of path 2: its tables and system information.
    sim::PathRef second = cnc.path(2), third = cnc.path(3);
    for (uint16_t n = 0; n < second.directory_count(); ++n) {
      const sim::DirectoryEntry e = second.entry_of(n);
      third.entry(n, e.size, e.space, e.address);
    }
    third.directory_count(second.directory_count());
    third.info() = second.info();
    // Has to follow the copy of path 2's information, or path 3 would end up with path 2's old
    // path count.
    for (uint16_t p = 1; p <= 3; ++p) cnc.path(p).info().path_count = 3;
    keep = cnc.alloc(16);
    cnc.poke_bytes(CncImage::table_space, keep, counting(16, 0x30));
    pmc().area('F', 0, 100).keep_memory(keep, 16);
  }
  // The window state of the connection that a PMC call must leave as it found it.
  void remember() { before = conn(); }
  // Needs `remember` after open and before the call under test, as `before` starts out empty.
  void expect_unchanged() {
    const core::connection& c = conn();
    EXPECT_EQ(c.current_path, before.current_path);
    EXPECT_EQ(c.path_offset, before.path_offset);
    EXPECT_EQ(c.pmc_window_offset, before.pmc_window_offset);
    EXPECT_EQ(c.system_info_address, before.system_info_address);
    EXPECT_EQ(std::memcmp(c.ring_descriptors, before.ring_descriptors, sizeof c.ring_descriptors),
              0);
    EXPECT_EQ(pmc_of(c).path_switched, 0);
  }
  uint32_t keep = 0;
  core::connection before{};
};

TEST_F(PmcThreePaths, Path3ReachesPath1sPmcAndStaysOnPath3) {
  open(3);
  remember();
  // Path 3's window offset is nonzero while path 1's is 0, so a switch that was not undone would
  // be noticed.
  EXPECT_EQ(conn().path_offset, 0x20000u);
  bytes back(4);
  EXPECT_EQ(pmc_rdkpm(h, 2, back.data(), 4), 0);
  // Start 2 in bytes that count up from 0x30 gives 0x32 to 0x35, the contents of path 1's keep
  // memory.
  EXPECT_EQ(back, counting(4, 0x32));
  expect_unchanged();
}

TEST_F(PmcThreePaths, NoTitleEntryAnswersMinus7OnPath3) {
  // An empty title entry leaves the record alone, unlike a bad title status, which clears it.
  cnc.path(1).pmc_entry(4, 0, 0, 0);
  open(3);
  remember();
  kv_pmc_title title;
  std::memset(&title, 0xee, sizeof title);
  EXPECT_EQ(pmc_rdpmctitle(h, &title), -7);
  EXPECT_EQ(static_cast<uint8_t>(title.field1[0]), 0xee) << "the record is not touched";
  expect_unchanged();
  int16_t path = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h, &path, &highest), 0);
  EXPECT_EQ(path, 3);
}

TEST_F(PmcThreePaths, ARaisedLinkErrorPutsThePathBack) {
  open(2);
  remember();
  // With this off, just the keep memory reads as all ones while the link is down. The error is
  // then raised by the data copy, at a point where the path is already switched.
  board_->link_down_reads_all_ones = false;
  board_->set_all_ones(0, CncImage::table_space, keep, 16);
  board_->set_link_up(0, false);
  bytes back(4);
  EXPECT_EQ(pmc_rdkpm(h, 0, back.data(), 4), -9);
  expect_unchanged();
}

TEST_F(PmcThreePaths, ANestedSwitchKeepsTheOuterWorkerOnPath1sWindow) {
  open(3);
  remember();
  // Makes the handle's connection the current one for code that takes no handle, such as
  // pmc_path_switch and read_pmc_area_info.
  with_connection(h, [&] {
    {
      pmc_path_switch outer;
      EXPECT_TRUE(outer.switched());
      EXPECT_EQ(conn().path_offset, 0u);
      {
        // The window is already on path 1, so the inner object switches nothing and its destructor
        // must not put path 3 back while the outer one is still in use.
        pmc_path_switch inner;
        EXPECT_FALSE(inner.switched());
        kv_pmc_area_info info{};
        EXPECT_EQ(read_pmc_area_info(KV_PMC_F, &info), 0);  // a nested operation of its own
        EXPECT_EQ(info.count, 1);
      }
      EXPECT_EQ(conn().path_offset, 0u) << "the outer worker is still on path 1's window";
      EXPECT_EQ(conn().pmc_window_offset, 0u);
    }
    // The end of the block above destroyed `outer`, which is what restores path 3's window.
    expect_unchanged();
  });
}

TEST_F(PmcThreePaths, Path1AndLoaderPathsAreNotSwitched) {
  open(1);
  with_connection(h, [&] {
    // Path 1's window is the one the PMC is reached through, so there is nothing to switch or put
    // back.
    pmc_path_switch none;
    EXPECT_FALSE(none.switched());
  });
}

// ----- no PMC -----

TEST_F(PmcTest, WithoutAPmcEveryCallButRawMemoryAnswers1) {
  // Keep memory is laid out so that the answer 1 stands for the absent PMC; a present PMC without
  // keep memory answers 6.
  pmc().keep_memory(cnc.alloc(8), 8).present(false);
  open();
  uint32_t size = 0;
  bytes buffer(8);
  kv_pmc_area_info info{};
  kv_pmc_title title{};
  kv_pmc_detail_error detail{};
  EXPECT_EQ(pmc_kpmsiz(h, &size), 1);
  EXPECT_EQ(pmc_rdkpm(h, 0, buffer.data(), 1), 1);
  EXPECT_EQ(pmc_wrkpm2(h, 0, buffer.data(), 1), 1);
  // With a PMC present, type 13 answers 4.
  EXPECT_EQ(pmc_rdpmcinfo(h, 13, &info), 1) << "the PMC is looked at before the type";
  EXPECT_EQ(pmc_rdpmctitle(h, &title), 1);
  EXPECT_EQ(pmc_getdtailerr(h, &detail), 1);
  EXPECT_EQ(pmc_rdpmcmem(h, KV_DATA_BYTE, 0x100, 4, buffer.data()), 0);
}

// ----- raw memory -----

struct RawCase {
  std::string name;
  int16_t type;
  int32_t address, count;
  int16_t result;
};
std::ostream& operator<<(std::ostream& os, const RawCase& c) { return os << c.name; }

class RawMemory : public PmcTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawMemory, ChecksAsBusMemoryInSpace1) {
  open();
  const RawCase& c = GetParam();
  // The data type is the shift from elements to bytes: 3 words are 3 << 1 = 6 bytes. Refused cases
  // get 8 bytes, as their count or type gives no usable size.
  const size_t n = c.result == 0 ? static_cast<size_t>(c.count) << c.type : 8;
  bytes data = counting(n, 9);
  EXPECT_EQ(pmc_wrpmcmem(h, c.type, c.address, c.count, data.data()), c.result);
  bytes back(n, 0xee);
  EXPECT_EQ(pmc_rdpmcmem(h, c.type, c.address, c.count, back.data()), c.result);
  if (c.result != 0) {
    EXPECT_EQ(back, bytes(n, 0xee));
    return;
  }
  EXPECT_EQ(back, data);
  bytes now(n);
  // The address counts bytes whatever the data type, so the words written at 0x2001 are found at
  // that odd address.
  mem().peek_bytes(KV_SPACE_PMC_MEMORY, static_cast<uint32_t>(c.address), now.data(), n);
  EXPECT_EQ(now, data);
}

// A bad type answers 4, a bad address 3, and a bad count or run 2. The 64 KB limit is in bytes:
// 0x8001 words are 65538 bytes, 2 above it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawMemory,
    ::testing::Values(RawCase{"Bytes", KV_DATA_BYTE, 0x1000, 5, 0},
                      RawCase{"Words", KV_DATA_WORD, 0x2001, 3, 0},
                      RawCase{"Longs", KV_DATA_LONG, 0x3000, 4, 0},
                      RawCase{"UnalignedLongs", KV_DATA_LONG, 0x4002, 2, 0},
                      RawCase{"DataType3", 3, 0, 1, 4}, RawCase{"NegativeDataType", -1, 0, 1, 4},
                      RawCase{"AddressBeyondTheSpace", KV_DATA_WORD, 0x2ffffff, 1, 3},
                      RawCase{"NegativeAddress", KV_DATA_BYTE, -1, 1, 3},
                      RawCase{"CountZero", KV_DATA_BYTE, 0, 0, 2},
                      RawCase{"CountAbove64KB", KV_DATA_WORD, 0, 0x8001, 2},
                      RawCase{"RunPastTheSpace", KV_DATA_BYTE, 0x2fffff0, 0x11, 2}),
    [](const auto& info) { return info.param.name; });

// ----- detail codes -----

TEST_F(PmcTest, DetailCodesAreZeroAtOpenAndKeptWhenRead) {
  open();
  // Starts at 7 so that the zeros checked below must come from the call.
  kv_pmc_detail_error detail{7, 7};
  ASSERT_EQ(pmc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 0);
  EXPECT_EQ(detail.data, 0);
  with_connection(h, [] { set_pmc_detail(4, 12); });
  // The second round shows that reading a detail code does not clear it.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(pmc_getdtailerr(h, &detail), 0);
    EXPECT_EQ(detail.number, 4);
    EXPECT_EQ(detail.data, 12);
  }
  with_connection(h, [] { clear_pmc_detail(); });
  ASSERT_EQ(pmc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 0);
  EXPECT_EQ(detail.data, 0);
}

}  // namespace
}  // namespace kelvo::pmc::test
