// Request rings: header addresses, descriptors, request forms, posting, peeking and taking
// responses, index words with their doorbell mirrors, ring reset and data ring records.
#include "core/rings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "support/case_names.h"
#include "tests/core/image_fixture.h"

namespace kelvo::testing {
namespace {

using core::ring_id;
using sim::CncImage;
using bytes = std::vector<uint8_t>;

// Checks the request rings on a simulated CNC: the library's calls run against a loaded image, and
// the tests then look at index words, slot buffers, doorbell writes and the bus log. A ring is a
// circle of slots with a PC index and a CNC index; equal indexes mean empty, and a PC index just
// behind the CNC's means full. The helpers here build the expected little-endian records byte by
// byte, so they do not rely on the code under test. Tests set up both indexes through a ring view,
// call one function and check that a refused call leaves the ring as it was.
void put16(bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low word first, so 0x11223344 is stored as 44 33 22 11.
void put32(bytes& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
bytes words(std::initializer_list<uint16_t> list) {
  bytes b;
  for (uint16_t v : list) put16(b, v);
  return b;
}
// Takes the left side by value and appends to that copy, so both operands stay usable in later
// expectations.
bytes operator+(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Starts at 1, and the sizes used here stay below 0xcc, so no data byte looks like zeroed memory
// or the fill bytes 0xcc and 0xee.
bytes counting(size_t n) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

// A doorbell write as the CNC sees it: offset from the doorbell and the word written.
struct Ring {
  uint32_t offset;
  uint16_t value;
  // Needed to compare whole lists of doorbell writes, which checks their order and number as well.
  bool operator==(const Ring&) const = default;
};
// Lets a failed comparison print writes such as "+0=3" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Ring& r) {
  return os << "+" << r.offset << "=" << r.value;
}

// Base of the ring suites. `cnc` describes the image, view() plays the CNC's side on the loaded
// board, and `rang` collects the doorbell writes that watch() reports.
class RingsTest : public ImageTest {
 protected:
  sim::RingView view(uint16_t code) { return cnc.path(1).ring_view(mem(), code); }

  // Records every library write to the ring's doorbell.
  void watch(uint16_t code) {
    // Copied into the hook, which goes on running after this function has returned.
    const sim::RingLayout r = cnc.path(1).ring_layout(code);
    // Only one ring is watched at a time. Tests that call watch() again in a loop would otherwise
    // record a write twice.
    if (hook_ != 0) mem().remove_hook(hook_);
    hook_ = view(code).on_doorbell([this, r](uint8_t space, uint32_t addr, uint32_t) {
      // The hook is not given the value, so the word is read back from the address just written.
      rang.push_back({addr - r.doorbell, mem().peek16(space, addr)});
    });
  }

  // Counts the writes in the bus log. Callers clear the log after their setup, so that 0 proves
  // the call itself wrote nothing.
  int writes() const {
    int n = 0;
    for (const auto& a : bus_accesses()) n += a.kind == 'W';
    return n;
  }

  CncImage cnc;
  std::vector<Ring> rang;
  int hook_ = 0;
};

// ----- headers and descriptors -----

TEST_F(RingsTest, HeaderAddressesByChannelCode) {
  cnc.path(1);
  load(cnc);
  // Headers are 0x20 bytes apart, 16 to a group; the high byte of the code selects the group and
  // the low byte the place in it. So 0x104 gives (16 + 4) * 0x20 = 0x280. Groups above 3 count as
  // 3, which is why 0x501 gives (48 + 1) * 0x20 = 0x620.
  const std::vector<std::pair<uint16_t, uint32_t>> cases = {
      {0x104, 0x280}, {0x005, 0x0a0}, {0x008, 0x100}, {0x106, 0x2c0}, {0x107, 0x2e0},
      {0x007, 0x0e0}, {0x200, 0x400}, {0x300, 0x600}, {0x501, 0x620}, {0xff00, 0x600},
  };
  for (const auto& [code, offset] : cases) {
    EXPECT_EQ(core::ring_header_address(code), CncImage::channel_table_offset + offset)
        << std::hex << code;
  }
}

TEST_F(RingsTest, DescriptorsCopyTheSixRingHeaders) {
  cnc.path(1).ring(sim::channel::request, 5, 0x80);
  const uint32_t header = cnc.path(1).ring_layout(sim::channel::request).header;
  // These two header words get values of their own, so that a descriptor which mixes them up is
  // noticed.
  cnc.path(1).window_word(header + 0x02, 0x1234).window_word(header + 0x1a, 0x5678);
  load(cnc);
  for (int i = 0; i < core::ring_count; ++i) {
    const auto ring = static_cast<ring_id>(i);
    const sim::RingLayout& r = cnc.path(1).ring_layout(core::channel_code(ring));
    const core::ring_descriptor& d = core::descriptor(ring);
    SCOPED_TRACE(r.code);
    EXPECT_EQ(d.header_address, r.header);
    EXPECT_EQ(d.slot_array, r.slot_array);
    EXPECT_EQ(d.index_block, r.index_block);
    EXPECT_EQ(d.doorbell, r.doorbell);
    EXPECT_EQ(d.doorbell_space, r.doorbell_space);
    EXPECT_EQ(d.slot_count, r.slots);
    EXPECT_EQ(d.buffer_size, r.buffer_size);
  }
  EXPECT_EQ(core::descriptor(ring_id::request).second_word, 0x1234);
  EXPECT_EQ(core::descriptor(ring_id::request).third_word, 0x5678);
}

TEST_F(RingsTest, DescriptorsFollowThePath) {
  cnc = CncImage::two_path();
  cnc.path(2).ring(sim::channel::request, 4, 0x80);
  load(cnc, 2);
  EXPECT_EQ(core::descriptor(ring_id::request).slot_count, 4);
  // The selection alone must refresh the descriptors; slot counts kept from path 2 would make
  // later index checks wrong.
  select(1);
  EXPECT_EQ(core::descriptor(ring_id::request).slot_count, CncImage::request_slots);
}

// ----- posting -----

struct PostCase {
  uint16_t slots;
  uint16_t pc;
  uint16_t cnc;
  // 0 posted, -1 the ring is full, -2 the ring has no slots or one of the indexes is outside it.
  int16_t rc;
  uint16_t pc_after;
};

class PostRequest : public RingsTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(PostRequest, AdvancesThePcIndexWithItsDoorbell) {
  const PostCase& c = GetParam();
  cnc.path(1).ring(sim::channel::request, c.slots, 0x40);
  load(cnc);
  view(core::request_channel).set_pc_index(c.pc);
  view(core::request_channel).set_cnc_index(c.cnc);
  watch(core::request_channel);
  // Cleared after the indexes are set, so that writes() counts only what post_request() does.
  board->clear_log();
  EXPECT_EQ(core::post_request(), c.rc);
  EXPECT_EQ(view(core::request_channel).pc_index(), c.pc_after);
  // The CNC index belongs to the other side and must stay as it was, whether the request was
  // posted or not.
  EXPECT_EQ(view(core::request_channel).cnc_index(), c.cnc);
  if (c.rc == 0) {
    EXPECT_EQ(rang, (std::vector<Ring>{{0, c.pc_after}}));
  } else {
    EXPECT_TRUE(rang.empty());
    // A refused request leaves no trace on the bus, neither in the index block nor at the
    // doorbell.
    EXPECT_EQ(writes(), 0);
  }
}

// The ring is full when the slot after the PC index is the CNC index. With 8 slots, PC 6 and CNC 7
// are full; with 4 slots, PC 3 wraps to 0 and fits while the CNC is at 1. One slot is kept free to
// tell full from empty, so a ring with a single slot can hold nothing.
INSTANTIATE_TEST_SUITE_P(Cases, PostRequest,
                         ::testing::Values(PostCase{4, 3, 0, -1, 3},  // full
                                           PostCase{4, 3, 1, 0, 0},   // wraps
                                           PostCase{8, 0, 0, 0, 1},   // empty
                                           PostCase{8, 6, 7, -1, 6},  // full
                                           PostCase{8, 2, 5, 0, 3},   //
                                           PostCase{1, 0, 0, -1, 0},  // one slot holds none
                                           PostCase{0, 0, 0, -2, 0},  // no slots
                                           PostCase{4, 4, 0, -2, 4},  // PC index beyond
                                           PostCase{4, 0, 9, -2, 0}),
                         [](const auto& info) {
                           return "Slots" + case_names::number(info.param.slots) + "_Pc" +
                                  case_names::number(info.param.pc) + "_Cnc" +
                                  case_names::number(info.param.cnc);
                         });  // CNC index beyond

struct RoomCase {
  uint16_t slots;
  uint16_t cnc;
  // The index to test is passed in and need not be the PC index stored in the ring.
  uint16_t index;
  int16_t rc;
};

TEST_F(RingsTest, RingHasRoomUnlessTheSuccessorIsTheCncIndex) {
  // With 4 slots and the CNC at 2, index 1 has no room because its successor is 2, while index 2
  // has room because the ring is then empty. Index 4 and a CNC index of 5 are out of range and
  // give -2, not -1.
  const std::vector<RoomCase> cases = {
      {4, 0, 0, 0}, {4, 0, 3, -1}, {4, 1, 3, 0},  {4, 2, 1, -1},
      {4, 2, 2, 0}, {4, 0, 4, -2}, {4, 5, 0, -2}, {0, 0, 0, -2},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.slots) + " " + std::to_string(c.cnc) + " " +
                 std::to_string(c.index));
    cnc = CncImage();
    cnc.path(1).ring(sim::channel::dnc, c.slots, 0x40);
    load(cnc);
    view(core::dnc_channel).set_cnc_index(c.cnc);
    EXPECT_EQ(core::ring_has_room(ring_id::dnc, c.index), c.rc);
  }
}

TEST_F(RingsTest, CurrentSlotsAreAtThePcIndex) {
  cnc.path(1);
  load(cnc);
  view(core::request_channel).set_pc_index(3);
  view(core::request_channel).set_cnc_index(3);
  view(core::response_channel).set_pc_index(5);
  uint32_t slot = 0;
  ASSERT_EQ(core::current_request_slot(slot), 0);
  // A slot entry takes 8 bytes, so index 3 is at 24 and, below, index 5 at 40.
  EXPECT_EQ(slot, cnc.path(1).ring_layout(sim::channel::request).slot_array + 24);
  ASSERT_EQ(core::current_response_slot(slot), 0);
  EXPECT_EQ(slot, cnc.path(1).ring_layout(sim::channel::response).slot_array + 40);
  // The first index past the last slot. The call must refuse it and leave the caller's variable
  // alone, since an address built from it would lie behind the slot array.
  view(core::response_channel).set_pc_index(CncImage::request_slots);
  slot = 0;
  EXPECT_EQ(core::current_response_slot(slot), -2);
  EXPECT_EQ(slot, 0u);
}

TEST_F(RingsTest, IndexBlockIsReadFromTheRingHeaderAgain) {
  cnc.path(1);
  load(cnc);
  const sim::RingLayout& r = cnc.path(1).ring_layout(sim::channel::request);
  const uint32_t moved = 0x9000;  // a free place of the path window
  // The header is changed after the load, so the descriptor still holds the old address of the
  // index block.
  mem().set_window32(r.header + 0x1c, moved);
  mem().set_window16(moved + 0, 1);  // CNC index
  mem().set_window16(moved + 2, 1);  // PC index
  EXPECT_EQ(core::post_request(), 0);
  // The index at the new place moves from 1 to 2 and the old block keeps its 0, so posting goes by
  // the header and not by the copy in the descriptor.
  EXPECT_EQ(mem().window16(moved + 2), 2);
  EXPECT_EQ(view(core::request_channel).pc_index(), 0);
}

// ----- request forms -----

class RequestForms : public RingsTest {
 protected:
  void SetUp() override {
    RingsTest::SetUp();
    cnc.path(1).ring(sim::channel::request, 4, 64);
    load(cnc);
    // Changed after the load, so the ring is still that of path 1 and only the number written into
    // the record differs.
    conn->current_path = 3;  // the path number written is the connection's
    slot_ = core::ring_slot_address(ring_id::request, 1);
    // The fill byte shows which part of the buffer a call left untouched.
    mem().poke_bytes(sim::window_space, sim::window_base + view(core::request_channel).buffer(1),
                     bytes(64, 0xee).data(), 64);
  }
  bytes buffer() {
    bytes b(64);
    mem().peek_bytes(sim::window_space, sim::window_base + view(core::request_channel).buffer(1),
                     b.data(), b.size());
    return b;
  }
  uint16_t slot_length() { return view(core::request_channel).slot_length(1); }
  uint32_t slot_ = 0;
};

TEST_F(RequestForms, Form12ClipsTheDataToTheSlotBuffer) {
  const bytes data = counting(100);
  // The header takes 12 of the 64 bytes, so 52 of the 100 data bytes fit. The clipped number is
  // returned and also stands in the record's third word, so the CNC does not expect more than it
  // gets.
  EXPECT_EQ(core::fill_request_12(slot_, 0x1a2, 11, 22, 33, data.data(), data.size()), 52);
  EXPECT_EQ(buffer(), words({0x1a2, 3, 52, 11, 22, 33}) + bytes(data.begin(), data.begin() + 52));
  EXPECT_EQ(slot_length(), 64);
}

TEST_F(RequestForms, Form12WithShortData) {
  const bytes data = {9, 8, 7};
  EXPECT_EQ(core::fill_request_12(slot_, 0x20, 1, 2, 3, data.data(), data.size()), 3);
  EXPECT_EQ(buffer(), words({0x20, 3, 3, 1, 2, 3}) + data + bytes(49, 0xee));
  // The slot length covers header and data: 12 + 3 = 15. The rest of the buffer keeps what it
  // held.
  EXPECT_EQ(slot_length(), 15);
  // No data is a valid request: a null pointer with size 0 leaves a record of just the 12 header
  // bytes.
  EXPECT_EQ(core::fill_request_12(slot_, 0x21, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(slot_length(), 12);
}

TEST_F(RequestForms, Form10) {
  const bytes data = counting(100);
  // Two argument words instead of three make the header 10 bytes long, which leaves 54 for data.
  EXPECT_EQ(core::fill_request_10(slot_, 640, 0x1111, 0x2222, data.data(), data.size()), 54);
  EXPECT_EQ(buffer(), words({640, 3, 54, 0x1111, 0x2222}) + bytes(data.begin(), data.begin() + 54));
  EXPECT_EQ(slot_length(), 64);
}

TEST_F(RequestForms, FormWide) {
  const bytes data = counting(5);
  // Three words, a long, a word and a long make a header of 16 bytes. With 5 data bytes the slot
  // length is 21, and at most 64 - 16 = 48 bytes fit.
  EXPECT_EQ(core::fill_request_wide(slot_, 644, 0x11223344, 0x5566, 0x778899aa, data.data(), 5), 5);
  bytes expected = words({644, 3, 5});
  put32(expected, 0x11223344);
  put16(expected, 0x5566);
  put32(expected, 0x778899aa);
  EXPECT_EQ(buffer(), expected + data + bytes(43, 0xee));
  EXPECT_EQ(slot_length(), 21);
  const bytes many = counting(100);
  EXPECT_EQ(core::fill_request_wide(slot_, 645, 0, 0, 0, many.data(), many.size()), 48);
  EXPECT_EQ(slot_length(), 64);
}

TEST_F(RequestForms, HeaderOnlyLeavesTheSlotLength) {
  view(core::request_channel).set_slot_length(1, 0x77);
  uint32_t data = 0;
  const uint32_t buf = core::write_request_header(0x30, 2, 8, 0x4444, slot_, &data);
  EXPECT_EQ(buf, view(core::request_channel).buffer(1));  // path 1: relative = absolute
  EXPECT_EQ(data, buf + 12);
  // The second word is the 2 passed in, not the connection's path as in the other forms. The last
  // two header words are cleared, and nothing after byte 12 is touched.
  EXPECT_EQ(buffer(), words({0x30, 2, 8, 0x4444, 0, 0}) + bytes(52, 0xee));
  // The length stays at the value set before, so whoever writes the data behind this header has to
  // set the slot length too.
  EXPECT_EQ(slot_length(), 0x77);
}

// ----- responses -----

bytes response(uint16_t code, uint16_t status, const bytes& detail) {
  // The third word is the length of the detail in bytes, as in the records the library reads.
  return words({code, status, static_cast<uint16_t>(detail.size())}) + detail;
}

struct PeekCase {
  const char* name;
  uint16_t pc, cnc;
  bytes record;
  uint16_t length;  // the slot's length word
  int16_t rc;
  int16_t status;
};

// A response counts only if the ring is not empty, the slot length covers code and status, which
// is 4 bytes, and the code is the one asked for; otherwise the answer is -1. Status 0xffff comes
// out as -1 because it is signed. Leaving the index alone lets the caller look again or take the
// response later.
TEST_F(RingsTest, PeekResponseNeverConsumes) {
  const std::vector<PeekCase> cases = {
      {"empty", 2, 2, response(0x55, 0, {}), 6, -1, 0},
      {"length 2", 2, 3, response(0x55, 0, {}), 2, -1, 0},
      {"other code", 2, 3, response(0x56, 0, {}), 6, -1, 0},
      {"answered", 2, 3, response(0x55, 5, {}), 6, 0, 5},
      {"length 4", 7, 0, response(0x55, 0xffff, {}), 4, 0, -1},
      {"damaged", 2, 8, response(0x55, 0, {}), 6, -2, 0},
  };
  for (const PeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    cnc = CncImage();
    cnc.path(1);
    load(cnc);
    sim::RingView r = view(core::response_channel);
    r.set_pc_index(c.pc);
    r.set_cnc_index(c.cnc);
    r.put_record(c.pc, c.record);
    // Set after the record is stored, so that the case's own length stands, including ones too
    // short for the record.
    r.set_slot_length(c.pc, c.length);
    board->clear_log();
    int16_t status = 99;
    EXPECT_EQ(core::peek_response(0x55, &status), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(r.pc_index(), c.pc);
    EXPECT_EQ(writes(), 0);
  }
}

TEST_F(RingsTest, TakeResponseAdvancesWithWrap) {
  cnc.path(1);
  load(cnc);
  sim::RingView r = view(core::response_channel);
  r.set_pc_index(7);
  r.set_cnc_index(1);
  r.put_record(7, response(0x55, 0xffff, {}));
  r.put_record(0, response(0x56, 3, {}));
  watch(core::response_channel);
  // This -1 is the status 0xffff of the record, not a sign of an empty ring: the PC index has
  // moved on from 7 to 0.
  EXPECT_EQ(core::take_response(), -1);
  EXPECT_EQ(r.pc_index(), 0);
  EXPECT_EQ(core::take_response(), 3);
  EXPECT_EQ(r.pc_index(), 1);
  // Each take reports the new PC index at the doorbell, 0 after the wrap and then 1.
  EXPECT_EQ(rang, (std::vector<Ring>{{0, 0}, {0, 1}}));
  r.set_cnc_index(9);  // damaged: nothing taken
  EXPECT_EQ(core::take_response(), -2);
  EXPECT_EQ(r.pc_index(), 1);
}

struct DetailCase {
  uint16_t status;
  bytes detail;
  bool with_detail;
  // The words expected in the connection; 0xeeee means the word was not written.
  uint16_t first, second;
};

TEST_F(RingsTest, TakeResponseDetailKeepsAtMostTwoWords) {
  const bytes four = {0x02, 0x01, 0x04, 0x03};
  // Status 5, 1, 3, 13 and negative ones carry detail into the connection; 0, 2 and 25 do not. The
  // bytes 02 01 form the word 0x0102. Of 200 detail bytes only the first four are kept, and a
  // detail of one word leaves the second word as it was.
  const std::vector<DetailCase> cases = {
      {5, four, true, 0x0102, 0x0304},
      {1, four, true, 0x0102, 0x0304},
      {3, four, true, 0x0102, 0x0304},
      {13, four, true, 0x0102, 0x0304},
      {0xffff, four, true, 0x0102, 0x0304},
      {5, four + counting(196), true, 0x0102, 0x0304},  // 200 detail bytes
      {5, {0x02, 0x01}, true, 0x0102, 0xeeee},          // one word
      {5, {}, true, 0xeeee, 0xeeee},                    // no detail
      {0, four, true, 0xeeee, 0xeeee},
      {2, four, true, 0xeeee, 0xeeee},
      {25, four, true, 0xeeee, 0xeeee},
      {5, four, false, 0xeeee, 0xeeee},  // take_response copies nothing
  };
  for (const DetailCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " with " + std::to_string(c.detail.size()));
    cnc = CncImage();
    cnc.path(1);
    load(cnc);
    sim::RingView r = view(core::response_channel);
    r.set_cnc_index(1);
    // The bytes after the detail are not the record's: a copy beyond it would show them.
    r.put_record(0, response(0x55, c.status, c.detail) + bytes(8, 0xcc));
    // Set before each call, so a word that was not copied can be told from one copied as zero.
    conn->detail_words[0] = conn->detail_words[1] = 0xeeee;
    const int16_t status = c.with_detail ? core::take_response_detail() : core::take_response();
    EXPECT_EQ(status, static_cast<int16_t>(c.status));
    EXPECT_EQ(conn->detail_words[0], c.first);
    EXPECT_EQ(conn->detail_words[1], c.second);
    // The response is consumed whether or not its detail was kept.
    EXPECT_EQ(r.pc_index(), 1);
  }
}

TEST_F(RingsTest, WideResponseCopiesAtMostTheLimit) {
  cnc.path(1);
  load(cnc);
  // The record states 6 data bytes although 8 follow, so bytes 7 and 8 must not be delivered even
  // when the caller has room for them.
  bytes record = words({0x644, 0, 6});
  put32(record, 0x11223344);
  put16(record, 0x5566);
  put32(record, 0x778899aa);
  record = record + bytes{1, 2, 3, 4, 5, 6, 7, 8};
  view(core::response_channel).put_record(0, record);
  const uint32_t slot = core::ring_slot_address(ring_id::response, 0);
  bytes out(10, 0xee);
  core::wide_response w = core::read_response_wide(slot, 4, out.data());
  // The length reported is that of the record, not the number copied. A caller with a limit of 4
  // can see from the 6 that data was cut.
  EXPECT_EQ(w.length, 6);
  EXPECT_EQ(w.value1, 0x11223344u);
  EXPECT_EQ(w.value2, 0x5566);
  EXPECT_EQ(w.value3, 0x778899aau);
  EXPECT_EQ(out, (bytes{1, 2, 3, 4, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}));
  out.assign(10, 0xee);
  // Now the limit of 10 is above the record's length, so the record decides and 6 bytes arrive.
  core::read_response_wide(slot, 10, out.data());
  EXPECT_EQ(out, (bytes{1, 2, 3, 4, 5, 6, 0xee, 0xee, 0xee, 0xee}));
}

// ----- index words, reset -----

struct IndexCase {
  const char* name;
  void (*set)(ring_id, uint16_t);
  uint32_t index_offset;
  uint32_t doorbell_offset;
};

TEST_F(RingsTest, IndexWordsAreMirroredAtTheDoorbell) {
  // The PC and CNC words lie the other way round at the doorbell: the PC index is at 2 in the
  // index block but at 0 there, the CNC index at 0 and 2. The reset flag is at 6 in both.
  const std::vector<IndexCase> cases = {
      {"pc", core::set_pc_index, 2, 0},
      {"cnc", core::set_cnc_index, 0, 2},
      {"reset", core::set_ring_reset_flag, 6, 6},
  };
  cnc.path(1);
  load(cnc);
  const sim::RingLayout& r = cnc.path(1).ring_layout(sim::channel::upload);
  watch(core::upload_channel);
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    rang.clear();
    board->clear_log();
    c.set(ring_id::upload, 0x0306);
    EXPECT_EQ(mem().window16(r.index_block + c.index_offset), 0x0306);
    EXPECT_EQ(rang, (std::vector<Ring>{{c.doorbell_offset, 0x0306}}));
    // The index block first, then the doorbell.
    const auto log = bus_accesses();
    // The next check counts back from the end of the log, so at least two entries must be there.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(
        log[log.size() - 2],
        (BusAccess{'W', sim::window_space, sim::window_base + r.index_block + c.index_offset, 2}));
    EXPECT_EQ(log.back(), (BusAccess{'W', r.doorbell_space, r.doorbell + c.doorbell_offset, 2}));
  }
}

TEST_F(RingsTest, ResetRingZeroesTheIndexBlockWithItsDoorbell) {
  cnc.path(1);
  load(cnc);
  sim::RingView r = view(core::download_channel);
  r.set_pc_index(3);
  r.set_cnc_index(5);
  r.set_reset_flag(1);
  watch(core::download_channel);
  core::reset_ring(ring_id::download);
  EXPECT_EQ(r.pc_index(), 0);
  EXPECT_EQ(r.cnc_index(), 0);
  EXPECT_EQ(r.reset_flag(), 0);
  // Three doorbell writes, PC index, CNC index and reset flag in this order, so the CNC learns of
  // each cleared word.
  EXPECT_EQ(rang, (std::vector<Ring>{{0, 0}, {2, 0}, {6, 0}}));
}

// ----- data ring records -----

struct PutCase {
  const char* name;
  uint16_t pc, cnc, reset;
  int16_t filler_rc;
  int16_t rc;
  // The filler runs only after the ring is found usable and not full, so it never writes into a
  // slot the CNC may still be reading.
  bool filler_called;
  uint16_t pc_after;
};

TEST_F(RingsTest, PutRingRecord) {
  // A reset flag raised by the CNC gives -2 before the filler is asked, and a full ring gives 10.
  // An error of the filler comes back unchanged, here 7, and the PC index stays at 2, so the
  // unfinished record is not handed over.
  const std::vector<PutCase> cases = {
      {"room", 2, 0, 0, 0, 0, true, 3},
      {"wraps", 7, 3, 0, 0, 0, true, 0},
      {"reset by the CNC", 2, 0, 1, 0, -2, false, 2},
      {"full", 2, 3, 0, 0, 10, false, 2},
      {"filler fails", 2, 0, 0, 7, 7, true, 2},
      {"damaged", 8, 0, 0, 0, -2, false, 8},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.name);
    cnc = CncImage();
    cnc.path(1);
    load(cnc);
    sim::RingView r = view(core::dnc_channel);
    r.set_pc_index(c.pc);
    r.set_cnc_index(c.cnc);
    r.set_reset_flag(c.reset);
    rang.clear();
    watch(core::dnc_channel);
    bool called = false;
    const int16_t rc = core::put_ring_record(ring_id::dnc, [&](uint32_t slot) -> int16_t {
      called = true;
      EXPECT_EQ(slot, core::ring_slot_address(ring_id::dnc, c.pc));
      if (c.filler_rc != 0) return c.filler_rc;
      const bytes record = {1, 2, 3};
      core::write_window_bytes(core::slot_buffer(slot), 3, record.data());
      // The filler sets the slot's length word itself; put_ring_record() then advances the index.
      core::write_window_word(slot, 3);
      return 0;
    });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(called, c.filler_called);
    EXPECT_EQ(r.pc_index(), c.pc_after);
    if (c.rc == 0) {
      EXPECT_EQ(r.record(c.pc), (bytes{1, 2, 3}));
      EXPECT_EQ(rang, (std::vector<Ring>{{0, c.pc_after}}));
    } else {
      // No doorbell write goes out for a record that was not completed.
      EXPECT_TRUE(rang.empty());
    }
  }
}

struct GetCase {
  const char* name;
  uint16_t pc, cnc;
  uint32_t limit;
  int16_t reader_rc;
  int16_t rc;
  uint32_t given;  // bytes the reader was given (0: not called)
  // What the length variable holds afterwards: the bytes given to the reader, 0 after a failed
  // read or a damaged ring, and the unchanged limit when the ring is empty.
  uint32_t length;
  uint16_t pc_after;
};

TEST_F(RingsTest, GetRingRecord) {
  // With a limit of 8 the reader gets 8 of the 20 bytes and the index still moves on, so the other
  // 12 cannot be read afterwards. When the reader fails with 5, the PC index stays at 1 and the
  // record can be read again.
  const std::vector<GetCase> cases = {
      {"whole record", 1, 2, 100, 0, 0, 20, 20, 2},
      {"clipped to the limit", 1, 2, 8, 0, 0, 8, 8, 2},
      {"wraps", 7, 2, 100, 0, 0, 20, 20, 0},
      {"empty", 1, 1, 100, 0, 10, 0, 100, 1},  // the caller's length stays
      {"reader fails", 1, 2, 100, 5, 5, 20, 0, 1},
      {"damaged", 1, 9, 100, 0, -2, 0, 0, 1},
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.name);
    cnc = CncImage();
    cnc.path(1);
    load(cnc);
    sim::RingView r = view(core::upload_channel);
    r.set_pc_index(c.pc);
    r.set_cnc_index(c.cnc);
    // Stored for the empty case too, so there it is the equal indexes alone, and not a missing
    // record, that keep the reader from being called.
    r.put_record(c.pc, counting(20));
    uint32_t length = c.limit;
    uint32_t given = 0;
    const int16_t rc = core::get_ring_record(
        ring_id::upload,
        [&](uint32_t n, uint32_t slot) -> int16_t {
          given = n;
          EXPECT_EQ(slot, core::ring_slot_address(ring_id::upload, c.pc));
          return c.reader_rc;
        },
        length);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(r.pc_index(), c.pc_after);
  }
}

}  // namespace
}  // namespace kelvo::testing
