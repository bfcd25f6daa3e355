// The simulated word search and board group store on their own: what they take from a request,
// what they refuse, and the result block they keep.
#include "sim/ethernet_board_handlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/presets.h"
#include "sim/sim_board.h"

namespace kelvo::sim {
namespace {

namespace eb = ethernet_board;
namespace ds = data_server;

// Drives EthernetBoardCnc directly, with no library or server between. The machine image goes into
// mem_, requests built by request() go to cnc_, and the tests read back the status, the search
// list and the bytes left in mem_. Members are built before SetUp runs, so cnc_ is made from mem_
// before the image is in it. The platform clock points at clock_ and is reset in TearDown, since
// clock_ dies with the fixture.
class EthernetBoardCncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_clock(&clock_);
    make_machine(Preset::mill).build().write_to(mem_);
  }
  void TearDown() override { platform::set_clock(nullptr); }

  // The length is passed apart from the data, so a case can claim 8 bytes and bring 2. The group
  // type travels as the second argument.
  static ReceivedRequest request(uint16_t code, uint16_t length, std::vector<uint8_t> data,
                                 uint16_t type = 0) {
    ReceivedRequest r;
    r.code = code;
    r.ring_path = 1;
    r.path = 1;
    r.length = length;
    r.arguments = {0, type, 0};
    r.data = std::move(data);
    return r;
  }
  uint8_t result_byte(uint32_t offset) {
    return mem_.peek8(0, table_entry_in(mem_, 1, eb::result_table).address + offset);
  }

  platform::FakeClock clock_;
  BusMemory mem_;
  EthernetBoardCnc cnc_{mem_};
};

struct SearchCase {
  const char* name;
  uint16_t length;
  std::vector<uint8_t> data;
  uint16_t status;
};

TEST_F(EthernetBoardCncTest, SearchTakesOnlyATerminatedWordWithinItsRoom) {
  const SearchCase cases[] = {
      {"word with its NUL", 4, {'G', '0', '1', 0}, 0},
      {"no NUL at the end", 3, {'G', '0', '1'}, eb::refused_status},
      {"a NUL inside", 4, {'G', 0, '1', 0}, eb::refused_status},
      {"length 0", 0, {}, eb::refused_status},
      {"length past the room", 16, std::vector<uint8_t>(16, 0), eb::refused_status},
      {"length past the data", 8, {'G', 0}, eb::refused_status},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cnc_.search(request(eb::search_request, c.length, c.data)).status, c.status);
  }
  // One accepted word out of six requests, kept without its NUL. With no search time set the
  // search ends within the call, and the refusals after it leave the result block at done.
  EXPECT_EQ(cnc_.searches(), std::vector<std::string>{"G01"});
  EXPECT_EQ(result_byte(eb::result_done), 1);
  EXPECT_EQ(result_byte(eb::result_busy), 0);
}

TEST_F(EthernetBoardCncTest, RunningSearchRefusesAnotherUntilItsTimeHasCome) {
  cnc_.set_search_time(100);
  const auto word = request(eb::search_request, 4, {'M', '3', '0', 0});
  EXPECT_EQ(cnc_.search(word).status, 0);
  EXPECT_EQ(result_byte(eb::result_busy), 1);
  EXPECT_EQ(cnc_.search(word).status, eb::busy_status);
  clock_.advance(100);
  // No serve() ran since the time came, so search() itself has to end the due search before it
  // takes this one. The new search started at 100 and runs to 200, which is why serve() still
  // finds it running.
  EXPECT_EQ(cnc_.search(word).status, 0);  // the first one ended first
  cnc_.serve();
  EXPECT_TRUE(cnc_.searching());
  clock_.advance(100);
  cnc_.serve();
  EXPECT_FALSE(cnc_.searching());
  EXPECT_EQ(result_byte(eb::result_busy), 0);
  EXPECT_EQ(result_byte(eb::result_done), 1);
}

struct StoreCase {
  const char* name;
  uint16_t type;
  uint16_t length;
  uint16_t status;
};

TEST_F(EthernetBoardCncTest, GroupStoreTakesExactlyTheBytesOfItsType) {
  const StoreCase cases[] = {
      {"type 0", 0, 48, 0},
      {"type 2", 2, 210, 0},
      {"type 4", 4, 192, 0},
      {"type 5", 5, 20, eb::refused_status},
      {"type 1 short", 1, 48, eb::refused_status},
      {"type 9", 9, 210, eb::refused_status},
  };
  const uint32_t board = table_entry_in(mem_, 1, ds::board_table).address;
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes(c.length, 0x41);
    EXPECT_EQ(cnc_.store_group(request(eb::write_request, c.length, bytes, c.type)).status,
              c.status);
    // A refused request has no stored bytes to compare.
    if (c.status != 0) continue;
    std::vector<uint8_t> stored(c.length);
    mem_.peek_bytes(0, board + eb::group_offset(c.type), stored.data(), c.length);
    EXPECT_EQ(stored, bytes);
  }
}

}  // namespace
}  // namespace kelvo::sim
