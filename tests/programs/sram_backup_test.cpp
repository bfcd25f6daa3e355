// The SRAM area calls against the simulated CNC: the area list and its limits, the copy of an
// area's image out of the CNC and back over its segments, the descriptor checks of the start,
// the direction and kind of the open transfer, the backup state the checked forms require on
// the paths of the area's memory, and the status texts of request 773.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/ring_records.h"
#include "kelvo32.h"
#include "programs/backup_state.h"
#include "sim/backup_data.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/sram_data.h"
#include "sim/sram_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

namespace sl = sim::sram_layout;
using Bytes = std::vector<uint8_t>;

// Two areas of path 1's memory: one of two segments, one of three.
sim::SramData two_areas() {
  sim::SramData d;
  d.areas = {{.name = "PARAM", .segments = {0x30, 0x20}, .items = {"PARAMETERS"}, .seed = 3},
             {.name = "MACRO", .segments = {5, 7, 9}, .seed = 0x40}};
  return d;
}

class SramTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    server_.reset();
    OpenTest::TearDown();
  }

  // A handle on the preset with these areas and texts instead of its own, the backup state set
  // on `state_paths`; `change` alters the image before it is written to the board.
  void open(const sim::SramData& data, sim::Preset preset = sim::Preset::mill,
            std::vector<uint16_t> state_paths = {},
            const std::function<void(sim::CncImage&)>& change = {}) {
    sim::Machine m = sim::make_machine(preset);
    m.sram = {};
    sim::CncImage cnc = m.build();
    laid_ = sim::add_sram_areas(cnc, data);
    for (uint16_t p : state_paths) sim::set_sram_state(cnc, p, true);
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_sram_handlers(*server_, data.statuses);
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  const backup_state& state() { return backup_of(*connection_of(h_)); }

  // Reads the open area in calls of `chunk` bytes with cnc_sramget2: the bytes, and the *more
  // of each call.
  Bytes get_all(int32_t chunk, std::vector<int16_t>* mores = nullptr) {
    Bytes out;
    for (int guard = 0; guard < 100000; ++guard) {
      Bytes piece(static_cast<size_t>(chunk) + 8, 0xee);
      int32_t length = chunk;
      int16_t more = -1;
      EXPECT_EQ(cnc_sramget2(h_, &more, piece.data(), &length), 0);
      EXPECT_LE(length, chunk);
      EXPECT_EQ(piece[static_cast<size_t>(length)], 0xee) << "a byte past the length";
      out.insert(out.end(), piece.begin(), piece.begin() + length);
      if (mores != nullptr) mores->push_back(more);
      if (more == 0) break;
    }
    return out;
  }

  std::unique_ptr<sim::CncServer> server_;
  std::vector<sim::SramAreaLayout> laid_;
  uint16_t h_ = 0;
};

// ----- The area list -----

TEST_F(SramTest, InfoListsNamesSizesAndItemsOfThePresetAreas) {
  sim::Machine m = sim::make_machine(sim::Preset::two_path);
  open(m.sram, sim::Preset::two_path);
  kv_sram_info info{};
  ASSERT_EQ(cnc_rdsraminfo(h_, &info), 0);
  ASSERT_EQ(info.count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const sim::SramAreaDecl& a = m.sram.areas[static_cast<size_t>(i)];
    EXPECT_STREQ(info.areas[i].name, a.name.c_str());
    EXPECT_EQ(info.areas[i].size, static_cast<int32_t>(sim::sram_pattern(a).size()));
    ASSERT_EQ(info.areas[i].item_count, static_cast<int16_t>(a.items.size()));
    for (size_t j = 0; j < a.items.size(); ++j)
      EXPECT_STREQ(info.areas[i].items[j], a.items[j].c_str());
  }
  kv_sram_info again{};
  EXPECT_EQ(cnc_getsraminfo(h_, &again), 0);
  EXPECT_EQ(std::memcmp(&info, &again, sizeof info), 0);
}

TEST_F(SramTest, InfoKeepsToTheRoomOfItsRecord) {
  struct Case {
    const char* name;
    std::function<void(sim::SramData&)> arrange;
    int16_t result;
    int32_t count;
    int16_t items;  // of area 0
  };
  auto sixteen = [](sim::SramData& d) { d.areas.assign(16, {.name = "AREA", .segments = {4}}); };
  const Case cases[] = {
      {"no areas", [](sim::SramData& d) { d.area_count = 0; }, 1, 0, 0},
      {"a negative count", [](sim::SramData& d) { d.area_count = -3; }, 1, 0, 0},
      {"16 areas", sixteen, 0, 16, 0},
      {"a count of 300 lists 16",
       [&](sim::SramData& d) {
         sixteen(d);
         d.area_count = 300;
       },
       0, 16, 0},
      {"9 items deliver 6",
       [](sim::SramData& d) {
         d.areas = {{.name = "A", .items = {"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8"}}};
       },
       0, 1, 6},
      {"a negative item count delivers none",
       [](sim::SramData& d) { d.areas = {{.name = "A", .items = {"I0"}, .item_count = -1}}; }, 0, 1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SramData d;
    c.arrange(d);
    open(d);
    kv_sram_info info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(cnc_rdsraminfo(h_, &info), c.result);
    EXPECT_EQ(info.count, c.count);
    if (c.count != 0) {
      EXPECT_EQ(info.areas[0].item_count, c.items);
    }
    if (c.count < 16) {
      EXPECT_EQ(info.areas[c.count].name[0], 0x55) << "an entry past the count";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SramTest, NamesAndItemsThatFillTheirFieldsAreTerminated) {
  sim::SramData d;
  d.areas = {{.name = "ABCDEFGH", .items = {"123456789012", "SHORT"}}};
  open(d);
  kv_sram_info info;
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(cnc_rdsraminfo(h_, &info), 0);
  EXPECT_STREQ(info.areas[0].name, "ABCDEFGH");
  EXPECT_STREQ(info.areas[0].items[0], "123456789012");
  EXPECT_STREQ(info.areas[0].items[1], "SHORT");
}

TEST_F(SramTest, CallsAnswer1WithoutTheBackupFunctions) {
  open(two_areas(), sim::Preset::mill, {},
       [](sim::CncImage& cnc) { sim::set_backup_support(cnc, 2); });
  kv_sram_info info{};
  EXPECT_EQ(cnc_rdsraminfo(h_, &info), 1);
  EXPECT_EQ(cnc_sramgetstart2(h_, "PARAM"), 1);
  EXPECT_EQ(state().active, 0);
}

// ----- Moving the image -----

TEST_F(SramTest, GetDeliversTheImageOverItsSegmentsWhateverTheCallLength) {
  const sim::SramData d = two_areas();
  open(d);
  for (const char* area : {"PARAM", "MACRO"}) {
    const sim::SramAreaDecl& decl = d.areas[std::string(area) == "PARAM" ? 0 : 1];
    const Bytes expected = sim::sram_pattern(decl);
    const auto size = static_cast<int32_t>(expected.size());
    // 1 byte at a time; 3 (pieces of 2 and 1); a call whose end falls inside the second
    // segment; the whole image; more than the image.
    for (int32_t chunk : {1, 3, 0x28, size, size + 100}) {
      SCOPED_TRACE(std::string(area) + " in calls of " + std::to_string(chunk));
      ASSERT_EQ(cnc_sramgetstart2(h_, area), 0);
      std::vector<int16_t> mores;
      EXPECT_EQ(get_all(chunk, &mores), expected);
      EXPECT_EQ(mores.back(), 0);
      EXPECT_EQ(std::count(mores.begin(), mores.end(), 0), 1) << "more is 1 until the last call";
      EXPECT_EQ(cnc_sramgetend2(h_), 0);
    }
  }
}

TEST_F(SramTest, GetWhoseCallEndsPastTheFirstSegmentContinuesAtTheSecond) {
  // The first segment ends 0x10 bytes into the second call of 0x20.
  sim::SramData d;
  d.areas = {{.name = "SPLIT", .segments = {0x30, 0x40}, .seed = 9}};
  open(d);
  const Bytes image = sim::sram_pattern(d.areas[0]);
  ASSERT_EQ(cnc_sramgetstart2(h_, "SPLIT"), 0);
  Bytes first(0x20), second(0x20);
  int32_t length = 0x20;
  int16_t more = 0;
  ASSERT_EQ(cnc_sramget2(h_, &more, first.data(), &length), 0);
  ASSERT_EQ(cnc_sramget2(h_, &more, second.data(), &length), 0);
  EXPECT_EQ(length, 0x20);
  EXPECT_EQ(more, 1);
  EXPECT_EQ(second, Bytes(image.begin() + 0x20, image.begin() + 0x40));
  // The segments lie apart: the bytes came from the second segment's first address.
  ASSERT_EQ(laid_[0].segments.size(), 2u);
  EXPECT_GT(laid_[0].segments[1].first, laid_[0].segments[0].last + 1);
}

TEST_F(SramTest, PutWritesTheImageBackOverItsSegmentsOnly) {
  const sim::SramData d = two_areas();
  open(d);
  const sim::SramAreaLayout& area = laid_[1];  // MACRO: 5, 7 and 9 bytes
  Bytes image(21);
  for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(0xc0 + k);
  const uint32_t after_first = area.segments[0].last + 1;
  const uint8_t gap_before = mem().peek8(0, after_first);
  ASSERT_EQ(cnc_sramputstart2(h_, "MACRO"), 0);
  size_t at = 0;
  for (int32_t chunk : {3, 6, 100}) {
    int32_t length = chunk;
    int16_t more = -1;
    ASSERT_EQ(cnc_sramput2(h_, &more, image.data() + at, &length), 0);
    at += static_cast<size_t>(length);
    EXPECT_EQ(more, at < image.size() ? 1 : 0);
  }
  EXPECT_EQ(at, image.size());
  EXPECT_EQ(cnc_sramputend2(h_), 0);
  EXPECT_EQ(sim::sram_image(mem(), area), image);
  EXPECT_EQ(mem().peek8(0, after_first), gap_before) << "a byte between the segments";
  EXPECT_EQ(sim::sram_image(mem(), laid_[0]), sim::sram_pattern(d.areas[0]));
}

TEST_F(SramTest, DataAndEndStepsOfAnOpenOrMissingTransfer) {
  open(two_areas());
  Bytes buffer(0x100);
  int16_t more = -1;
  int32_t length = 0x10;
  EXPECT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 1) << "nothing open";
  EXPECT_EQ(cnc_sramgetend2(h_), 1);
  ASSERT_EQ(cnc_sramgetstart2(h_, "PARAM"), 0);
  for (int32_t bad : {0, -5}) {
    length = bad;
    EXPECT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 2);
  }
  length = 0x10;
  ASSERT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 0);
  // An end before the whole image was read answers 5 and closes the transfer.
  EXPECT_EQ(cnc_sramgetend2(h_), 5);
  EXPECT_EQ(state().active, 0);
  EXPECT_EQ(cnc_sramgetend2(h_), 1);
  // Past the end of the image a get moves nothing.
  ASSERT_EQ(cnc_sramgetstart2(h_, "PARAM"), 0);
  length = 0x100;
  ASSERT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 0);
  EXPECT_EQ(length, 0x50);
  EXPECT_EQ(more, 0);
  ASSERT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(cnc_sramgetend2(h_), 0);
}

// ----- The start -----

TEST_F(SramTest, StartFindsTheAreaByItsFirst8Characters) {
  sim::SramData d;
  d.areas = {{.name = "PARAM"}, {.name = "PARAMS"}, {.name = "LONGNAME", .seed = 7}};
  open(d);
  struct Case {
    const char* given;
    int16_t result;
    uint32_t total;
  };
  const Case cases[] = {
      {"PARAM", 0, 0x100},
      {"PARAMS", 0, 0x100},
      {"LONGNAMES", 0, 0x100},
      {"LONGNAME", 0, 0x100},
      {"PARA", 5, 0},
      {"param", 5, 0},
      {"", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(cnc_sramgetstart2(h_, c.given), c.result);
    EXPECT_EQ(state().active, c.result == 0 ? 1 : 0);
    if (c.result == 0) {
      EXPECT_EQ(cnc_sramgetend2(h_), 5);
    }
  }
}

TEST_F(SramTest, StartRefusesADescriptorWhoseSegmentsDoNotMakeItsImage) {
  struct Case {
    const char* name;
    sim::SramAreaDecl area;
    std::function<void(sim::CncImage&, const sim::SramAreaLayout&)> damage;
  };
  auto segment = [](uint32_t i, uint32_t first, uint32_t last) {
    return [=](sim::CncImage& cnc, const sim::SramAreaLayout& a) {
      cnc.poke32(0, a.descriptor + sl::segments + 8 * i, first);
      cnc.poke32(0, a.descriptor + sl::segments + 8 * i + 4, last);
    };
  };
  const Case cases[] = {
      {"4 segments", {.name = "A", .segments = {4, 4, 4}, .segment_count = 4}, {}},
      {"no segment", {.name = "A", .segment_count = 0}, {}},
      {"lengths short of the size", {.name = "A", .segments = {4, 4}, .size = 9}, {}},
      {"lengths past the size", {.name = "A", .segments = {4, 4}, .size = 7}, {}},
      {"a segment running backwards",
       {.name = "A", .segments = {4}},
       segment(0, 0x200100, 0x2000ff)},
      // 2^32 bytes in one segment: its length reads as 0 in 32 bits, the size 0.
      {"a segment of 4 GB", {.name = "A", .segments = {4}, .size = 0}, segment(0, 0, 0xffffffff)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SramData d;
    d.areas = {c.area};
    open(d, sim::Preset::mill, {}, [&](sim::CncImage& cnc) {
      if (!c.damage) return;
      // The layout of the area as laid (the fixture lays it before changing the image).
      c.damage(cnc, laid_[0]);
    });
    EXPECT_EQ(cnc_sramgetstart2(h_, "A"), 5);
    EXPECT_EQ(state().active, 0);
    Bytes buffer(16);
    int16_t more = 0;
    int32_t length = 16;
    EXPECT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 1);
    TearDown();
    SetUp();
  }
}

TEST_F(SramTest, OpenTransferDecidesWhatTheOtherStepsMayDo) {
  open(two_areas());
  Bytes buffer(0x10, 0x77);
  int16_t more = 0;
  int32_t length = 0x10;
  ASSERT_EQ(cnc_sramgetstart2(h_, "PARAM"), 0);
  EXPECT_EQ(state().kind, backup_sram);
  EXPECT_EQ(state().direction, backup_out_of_cnc);
  // A put into an area opened for a get is refused, and the get goes on.
  EXPECT_EQ(cnc_sramput2(h_, &more, buffer.data(), &length), 1);
  EXPECT_EQ(cnc_sramputend2(h_), 1);
  EXPECT_EQ(cnc_sramgetstart2(h_, "MACRO"), -1);
  EXPECT_EQ(cnc_sramputstart2(h_, "MACRO"), -1);
  EXPECT_EQ(sim::sram_image(mem(), laid_[0]), sim::sram_pattern(two_areas().areas[0]));
  // An SRAM transfer holds nothing in the CNC: the handle can be freed.
  EXPECT_EQ(cnc_freelibhndl(h_), 0);
  h_ = 0;

  h_ = open_handle();
  ASSERT_EQ(cnc_sramputstart2(h_, "PARAM"), 0);
  EXPECT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 1);
  EXPECT_EQ(cnc_sramgetend2(h_), 1);
  EXPECT_EQ(state().active, 1);
  EXPECT_EQ(cnc_sramputend2(h_), 5);

  // While a FROM transfer is open the SRAM steps refuse and leave it alone.
  backup_state& b = backup_of(*connection_of(h_));
  b = {};
  b.active = 1;
  b.kind = backup_from;
  b.direction = backup_out_of_cnc;
  EXPECT_EQ(cnc_sramgetstart2(h_, "PARAM"), -1);
  EXPECT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 1);
  EXPECT_EQ(cnc_sramgetend2(h_), 1);
  EXPECT_EQ(state().kind, backup_from);
  b = {};
}

// ----- The backup state -----

TEST_F(SramTest, CheckedFormsRequireTheStateOnThePathsOfTheAreaMemory) {
  struct Case {
    const char* name;
    sim::Preset preset;
    uint16_t space;
    std::vector<uint16_t> state_paths;
    bool every_path;  // the CNC's option bit that asks for every main path
    int16_t checked, unchecked;
  };
  const Case cases[] = {
      {"space 0, state set", sim::Preset::mill, 0, {1}, false, 0, 0},
      {"space 0, state clear", sim::Preset::mill, 0, {}, false, 13, 0},
      {"space 3 on a one-path CNC", sim::Preset::mill, 3, {1}, false, 13, 0},
      {"space 3, path 2 set", sim::Preset::two_path, 3, {2}, false, 0, 0},
      {"space 3, only path 1 set", sim::Preset::two_path, 3, {1}, false, 13, 0},
      {"space 11, loader set", sim::Preset::loader, 11, {5}, false, 0, 0},
      {"space 11, loader clear", sim::Preset::loader, 11, {1}, false, 13, 0},
      {"space 11 without loader paths", sim::Preset::mill, 11, {1}, false, 13, 0},
      {"another space needs no state", sim::Preset::mill, 7, {}, false, 0, 0},
      {"every path: both set", sim::Preset::two_path, 0, {1, 2}, true, 0, 0},
      {"every path: path 2 clear", sim::Preset::two_path, 0, {1}, true, 13, 0},
      {"every path: space 3, path 1 clear", sim::Preset::two_path, 3, {2}, true, 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SramData d;
    d.areas = {{.name = "A", .space = c.space, .segments = {8}}};
    open(d, c.preset, c.state_paths, [&](sim::CncImage& cnc) {
      if (!c.every_path) return;
      for (uint16_t p = 1; p <= sim::CncImage::max_paths; ++p)
        if (cnc.has_path(p)) cnc.path(p).info().option_flags |= 2;
    });
    EXPECT_EQ(cnc_sramgetstart(h_, "A"), c.checked);
    if (c.checked == 0) {
      EXPECT_EQ(cnc_sramgetend2(h_), 5);
    }
    EXPECT_EQ(cnc_srambkstart(h_, "A", 0), c.checked);
    if (c.checked == 0) {
      EXPECT_EQ(cnc_srambkend(h_), 5);
    }
    EXPECT_EQ(cnc_sramputstart(h_, "A"), c.checked);
    if (c.checked == 0) {
      EXPECT_EQ(cnc_sramputend(h_), 5);
    }
    EXPECT_EQ(cnc_sramgetstart2(h_, "A"), c.unchecked);
    if (c.unchecked == 0) {
      EXPECT_EQ(cnc_sramgetend2(h_), 5);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SramTest, StateCheckOfAnotherPathLeavesTheCurrentPathAsItWas) {
  sim::SramData d;
  d.areas = {{.name = "A", .space = 3, .segments = {8}, .seed = 1}};
  open(d, sim::Preset::two_path, {2});
  ASSERT_EQ(cnc_setpath(h_, 1), 0);
  const uint32_t offset = connection_of(h_)->path_offset;
  ASSERT_EQ(cnc_srambkstart(h_, "A", 0), 0);
  EXPECT_EQ(connection_of(h_)->path_offset, offset);
  Bytes buffer(8);
  int16_t more = 1;
  int32_t length = 8;
  ASSERT_EQ(cnc_srambackup(h_, &more, buffer.data(), &length), 0);
  EXPECT_EQ(buffer, sim::sram_pattern(d.areas[0]));
  EXPECT_EQ(more, 0);
  EXPECT_EQ(cnc_srambkend(h_), 0);
  int16_t current = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h_, &current, &highest), 0);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(connection_of(h_)->path_offset, offset);
}

TEST_F(SramTest, StateLostDuringATransferRefusesItsStepsAndTheEndStillCloses) {
  sim::SramData d = two_areas();
  open(d, sim::Preset::mill, {1});
  ASSERT_EQ(cnc_sramgetstart(h_, "PARAM"), 0);
  Bytes buffer(0x50);
  int16_t more = 0;
  int32_t length = 0x50;
  const sim::DirectoryEntry t28 = sim::table_entry_in(mem(), 1, sl::state_table);
  mem().poke8(static_cast<uint8_t>(t28.space), t28.address + sl::state_byte, 0);
  EXPECT_EQ(cnc_sramget(h_, &more, buffer.data(), &length), 13);
  EXPECT_EQ(state().active, 1);
  EXPECT_EQ(state().position, 0u);
  // The unchecked form reads on.
  ASSERT_EQ(cnc_sramget2(h_, &more, buffer.data(), &length), 0);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(cnc_sramgetend(h_), 13);
  EXPECT_EQ(state().active, 0);
}

// ----- Status texts -----

class SramStatusTest : public SramTest {
 protected:
  void open_texts(std::vector<sim::SramStatusText> texts) {
    sim::SramData d;
    d.statuses = std::move(texts);
    open(d);
  }
  std::array<kv_sram_status, 8> records_{};
};

TEST_F(SramStatusTest, ReadsTextsUntilTheCncKnowsNoMore) {
  open_texts({{4, "SRAM OK"}, {5, "BATTERY LOW"}});
  int16_t count = 5;
  std::memset(records_.data(), 0x55, sizeof records_);
  ASSERT_EQ(cnc_sramstatus(h_, 4, &count, records_.data()), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(records_[0].number, 4);
  EXPECT_STREQ(records_[0].text, "SRAM OK");
  EXPECT_EQ(records_[1].number, 5);
  EXPECT_STREQ(records_[1].text, "BATTERY LOW");
  const std::vector<sim::ReceivedRequest> sent = server_->log_of(sl::status_request);
  ASSERT_EQ(sent.size(), 3u);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].arguments, (std::array<uint16_t, 3>{static_cast<uint16_t>(4 + i), 0, 1}));
    EXPECT_EQ(sent[i].length, 0);
    EXPECT_EQ(sent[i].slot_length, 12);
  }
  // All of them known: the count stays.
  count = 2;
  ASSERT_EQ(cnc_sramstatus(h_, 4, &count, records_.data()), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(SramStatusTest, LongTextKeeps63CharactersAndANul) {
  open_texts({{0, std::string(70, 'T')}, {1, std::string(63, 'U')}});
  int16_t count = 2;
  std::memset(records_.data(), 0x55, sizeof records_);
  ASSERT_EQ(cnc_sramstatus(h_, 0, &count, records_.data()), 0);
  EXPECT_EQ(std::string(records_[0].text), std::string(63, 'T'));
  EXPECT_EQ(std::string(records_[1].text), std::string(63, 'U'));
}

TEST_F(SramStatusTest, FailureAfterTheFirstNumberIsAnsweredWithTheCountSoFar) {
  struct Case {
    const char* name;
    uint16_t failing;  // the request (1 on) the CNC fails with `status`
    uint16_t status;
    int16_t result;
    int16_t count;
  };
  const Case cases[] = {
      {"13 on the 3rd", 3, 13, 13, 2},
      {"1 on the 2nd", 2, 1, 1, 1},
      {"13 on the 1st", 1, 13, 13, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_texts({});
    const std::vector<sim::SramStatusText> texts = {
        {0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}};
    auto seen = std::make_shared<uint16_t>(0);
    server_->on(sl::status_request, [&, seen](const sim::ReceivedRequest& r) {
      if (++*seen == c.failing) return sim::Answer::fail(c.status);
      return sim::sram_status_answer(texts, r);
    });
    int16_t count = 5;
    EXPECT_EQ(cnc_sramstatus(h_, 0, &count, records_.data()), c.result);
    EXPECT_EQ(count, c.count);
    if (c.failing > 1) {
      EXPECT_STREQ(records_[0].text, "A");
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SramStatusTest, RefusesBadArgumentsAndAHeldRequestLock) {
  open_texts({{0, "A"}});
  int16_t count = 1;
  EXPECT_EQ(cnc_sramstatus(h_, -1, &count, records_.data()), 5);
  count = 0;
  EXPECT_EQ(cnc_sramstatus(h_, 0, &count, records_.data()), 3);
  count = -2;
  EXPECT_EQ(cnc_sramstatus(h_, 0, &count, records_.data()), 3);
  EXPECT_TRUE(server_->log_of(sl::status_request).empty());
  count = 1;
  with_connection(h_, [] { return core::take_lock(core::request_channel); });
  EXPECT_EQ(cnc_sramstatus(h_, 0, &count, records_.data()), -6);
  with_connection(h_, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_TRUE(server_->log_of(sl::status_request).empty());
  EXPECT_EQ(cnc_sramstatus(h_, 0, &count, records_.data()), 0);
  EXPECT_STREQ(records_[0].text, "A");
}

}  // namespace
}  // namespace kelvo::programs
