// The shared-memory board in one process: the simulator's side (SharedSimulator) and a library
// user's device (platform::open_device without an installed device) meet in the same object, so
// each step of the road between two processes can be checked deterministically: the simulator
// runs the write notices only when the test says so (run_once).
#include "sim/shared_simulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/rings.h"
#include "platform/platform.h"
#include "platform/posix/shared_board.h"
#include "sim/cnc_image.h"

namespace kelvo::sim {
namespace {

namespace shared_board = platform::shared_board;

uint64_t position(uint8_t node, uint8_t space, uint32_t addr) {
  return (uint64_t{node} << 32) | (uint32_t{space} << 24) | addr;
}

class SharedSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    sim_ = SharedSimulator::create(error);
    ASSERT_NE(sim_, nullptr) << error;
    cnc_ = CncImage::mill();
    sim_->add_cnc(0, cnc_);
    sim_->start_serving();
    device_ = platform::open_device(shared_board::device_name);
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    device_.reset();
    sim_.reset();
  }

  uint16_t read16(uint8_t node, uint8_t space, uint32_t addr) {
    uint16_t v = 0;
    EXPECT_TRUE(device_->read(position(node, space, addr), &v, sizeof v));
    return v;
  }
  void write16(uint8_t node, uint8_t space, uint32_t addr, uint16_t v) {
    EXPECT_TRUE(device_->write(position(node, space, addr), &v, sizeof v));
  }
  void write_bytes(uint32_t window_offset, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(device_->write(position(0, window_space, window_base + window_offset), bytes.data(),
                               static_cast<uint32_t>(bytes.size())));
  }
  int32_t query(uint32_t code, uint32_t node = 0) {
    int32_t out = 0x7fff;
    uint32_t returned = 0;
    if (!device_->control(code, &node, 4, &out, 4, &returned)) return -0x10000;
    EXPECT_EQ(returned, 4u);
    return out;
  }

  std::unique_ptr<SharedSimulator> sim_;
  CncImage cnc_;
  std::shared_ptr<platform::Device> device_;
};

TEST(SharedBoard, OpensOnlyWhileASimulatorServesIt) {
  EXPECT_EQ(platform::open_device(shared_board::device_name), nullptr);  // no object at all
  EXPECT_EQ(platform::last_error(), 2u);

  std::string error;
  auto sim = SharedSimulator::create(error);
  ASSERT_NE(sim, nullptr) << error;
  const std::string path = "/dev/shm" + shared_board::SharedBoard::shm_name();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(platform::open_device(shared_board::device_name), nullptr);  // not serving yet
  EXPECT_EQ(platform::last_error(), 2u);
  EXPECT_EQ(platform::open_device("\\\\.\\OTHER"), nullptr);  // only the board's name

  sim->start_serving();
  EXPECT_NE(platform::open_device(shared_board::device_name), nullptr);

  // A second simulator under the same prefix is refused while the first one lives.
  std::string second_error;
  EXPECT_EQ(SharedSimulator::create(second_error), nullptr);
  EXPECT_NE(second_error.find("already serves"), std::string::npos);

  sim.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(platform::open_device(shared_board::device_name), nullptr);
}

TEST(SharedBoard, ObjectOfAnotherLayoutIsNotOpened) {
  // Something else under the board's name: too small, then of the right size but no board.
  auto other = platform::create_or_open_mapping(shared_board::object_name, 100, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(platform::open_device(shared_board::device_name), nullptr);
  other.reset();
  platform::remove_mapping_name(shared_board::object_name);
  other = platform::create_or_open_mapping(shared_board::object_name, shared_board::object_size,
                                           nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(platform::open_device(shared_board::device_name), nullptr);
  EXPECT_EQ(platform::last_error(), 2u);

  // A simulator replaces it (no live simulator owns it).
  std::string error;
  auto sim = SharedSimulator::create(error);
  ASSERT_NE(sim, nullptr) << error;
  sim->start_serving();
  EXPECT_NE(platform::open_device(shared_board::device_name), nullptr);
}

TEST(SharedBoard, FullPoolRefusesNewPagesAndKeepsTheOldOnes) {
  std::string error;
  auto board = shared_board::SharedBoard::create(error);
  ASSERT_NE(board, nullptr) << error;
  for (uint32_t i = 0; i < shared_board::pool_pages; ++i) {
    uint8_t* p = board->page(static_cast<uint8_t>(i >> 12), 0x55, i & 0xfff, true);
    ASSERT_NE(p, nullptr) << i;
    p[0] = static_cast<uint8_t>(i);
  }
  EXPECT_EQ(board->page(7, 0x56, 0, true), nullptr);
  EXPECT_EQ(board->head().pages_refused, 1u);
  const uint8_t v = 9;
  board->write(7, 0x56, 0x10, &v, 1);  // dropped: no room for its page
  uint8_t back = 1;
  board->read(7, 0x56, 0x10, &back, 1);
  EXPECT_EQ(back, 0);
  board->read(1, 0x55, 0x5000, &back, 1);  // page 5 of node 1 = page 4096 + 5 of the pool
  EXPECT_EQ(back, static_cast<uint8_t>(4096 + 5));
}

// Reads and writes are copied in words of up to eight bytes where the address allows: every
// start and length around a page edge stores exactly its bytes and reads them back.
TEST(SharedBoard, CopiesEveryAlignmentAndLengthAcrossAPageEdge) {
  std::string error;
  auto board = shared_board::SharedBoard::create(error);
  ASSERT_NE(board, nullptr) << error;
  constexpr uint32_t first = 0xfe0, room = 0x40;  // the page edge lies at 0x1000
  std::vector<uint8_t> model(room, 0);
  uint8_t next = 1;
  for (uint32_t addr = 0xff0; addr < 0x1000; ++addr) {
    for (uint32_t size = 1; size <= 24; ++size) {
      uint8_t data[25];
      for (uint32_t i = 0; i < size; ++i) data[1 + i] = model[addr - first + i] = next++;
      board->write(2, 0x55, addr, data + 1, size);  // from an odd place in memory, too
      uint8_t back[room + 1] = {};
      board->read(2, 0x55, first, back + 1, room);
      ASSERT_EQ(std::vector<uint8_t>(back + 1, back + 1 + room), model)
          << "address " << addr << ", " << size << " bytes";
    }
  }
}

TEST(SharedBoard, AnInstalledDeviceStillComesFirst) {
  std::string error;
  auto sim = SharedSimulator::create(error);
  ASSERT_NE(sim, nullptr) << error;
  sim->start_serving();
  auto local = std::make_shared<SimBoard>();
  local->install();
  EXPECT_EQ(platform::open_device(shared_board::device_name), local);
  local->uninstall();
}

TEST_F(SharedSimulatorTest, DeviceReadsTheSimulatedCncAndEitherSideMakesPages) {
  // The path window's directory count, as the image wrote it in the simulator.
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), CncImage::default_directory_count);
  EXPECT_EQ(read16(0, board_area, window_space_code_word), default_window_space_code);
  EXPECT_EQ(read16(0, 0x55, 0x123456), 0);  // never written: zeros, and no page made

  write16(0, 0x55, 0x123456, 0xbeef);  // a page the device makes
  EXPECT_EQ(sim_->board().node(0).peek16(0x55, 0x123456), 0xbeef);
  sim_->board().node(1).poke16(0x55, 0x123456, 0x1234);  // the same page of another node
  EXPECT_EQ(read16(1, 0x55, 0x123456), 0x1234);
  EXPECT_EQ(read16(0, 0x55, 0x123456), 0xbeef);

  // Values across a page boundary, and a node beyond 7.
  const uint32_t v = 0x44332211;
  ASSERT_TRUE(device_->write(position(0, 0x55, 0x1ffe), &v, 4));
  EXPECT_EQ(sim_->board().node(0).peek32(0x55, 0x1ffe), v);
  uint32_t back = 0;
  EXPECT_FALSE(device_->read(position(8, 0x55, 0), &back, 4));
  EXPECT_FALSE(device_->write(position(8, 0x55, 0), &v, 4));
}

TEST_F(SharedSimulatorTest, WritesRunTheSimulatorsHooksInOrderOnlyWhenItRunsTheNotices) {
  std::vector<std::vector<uint32_t>> seen;
  BusMemory& mem = sim_->board().node(0);
  mem.on_write(0x55, 0x100, 0x10, [&](uint8_t space, uint32_t addr, uint32_t size) {
    seen.push_back({space, addr, size, mem.peek16(space, addr)});
  });
  write16(0, 0x55, 0x100, 1);
  write16(0, 0x55, 0x200, 2);  // outside the hook's range
  write16(0, 0x55, 0x10e, 3);
  write16(0, 0x56, 0x100, 4);  // another space
  write16(1, 0x55, 0x100, 5);  // another node
  EXPECT_TRUE(seen.empty());   // nothing runs in the writer's process

  // Only the writes that touch a hook's range were noticed, one notice per write.
  EXPECT_EQ(sim_->run_once(0), 2u);
  EXPECT_EQ(seen, (std::vector<std::vector<uint32_t>>{{0x55, 0x100, 2, 1}, {0x55, 0x10e, 2, 3}}));
  EXPECT_EQ(sim_->run_once(0), 0u);
  EXPECT_EQ(sim_->notices_handled(), 2u);

  // A write of a whole range is one notice, and the hook sees the range.
  const std::vector<uint8_t> block(0x40, 7);
  ASSERT_TRUE(device_->write(position(0, 0x55, 0xf0), block.data(), 0x40));
  EXPECT_EQ(sim_->run_once(0), 1u);
  EXPECT_EQ(seen.back(), (std::vector<uint32_t>{0x55, 0xf0, 0x40, 0x0707}));
}

TEST_F(SharedSimulatorTest, WatchedRangesFollowTheHooks) {
  BusMemory& mem = sim_->board().node(3);
  const int id = mem.on_write(0x55, 0x100, 4, [](uint8_t, uint32_t, uint32_t) {});
  shared_board::SharedBoard& shared = sim_->shared();
  struct Case {
    uint8_t node, space;
    uint32_t addr, size;
    bool watched;
  };
  const Case cases[] = {
      {3, 0x55, 0x100, 1, true},  {3, 0x55, 0x0fc, 4, false},     {3, 0x55, 0x0fd, 4, true},
      {3, 0x55, 0x103, 1, true},  {3, 0x55, 0x104, 8, false},     {3, 0x56, 0x100, 4, false},
      {2, 0x55, 0x100, 4, false}, {3, 0x55, 0x000, 0x1000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shared.watched(c.node, c.space, c.addr, c.size), c.watched) << std::hex << c.addr;
  mem.remove_hook(id);
  EXPECT_FALSE(shared.watched(3, 0x55, 0x100, 4));
  // The doorbells of node 0's CNC stay watched while node 3's hooks change.
  const RingLayout request = cnc_.path(1).ring_layout(sim::channel::request);
  EXPECT_TRUE(shared.watched(0, request.doorbell_space, request.doorbell, 2));

  // More ranges than the list holds: every write is noticed.
  std::vector<shared_board::SharedBoard::range> many(shared_board::watch_capacity + 1,
                                                     {0x57, 0, 1});
  shared.set_watched(4, many.data(), static_cast<uint32_t>(many.size()));
  EXPECT_TRUE(shared.watched(2, 0x11, 0x500, 1));
  shared.set_watched(4, nullptr, 0);
  EXPECT_FALSE(shared.watched(2, 0x11, 0x500, 1));
  EXPECT_TRUE(shared.watched(0, request.doorbell_space, request.doorbell, 2));
}

TEST_F(SharedSimulatorTest, RequestPostedThroughTheDeviceIsServedAndAnswered) {
  std::vector<ReceivedRequest> received;
  sim_->on_request([&](uint8_t node, const ReceivedRequest& r) {
    EXPECT_EQ(node, 0);
    received.push_back(r);
  });
  sim_->server(0)->on(321, [](const ReceivedRequest& r) { return Answer::ok(r.data); });

  // As the library posts a request: the 12-byte form in slot 0, its length, the PC index and
  // the doorbell.
  const RingLayout request = cnc_.path(1).ring_layout(sim::channel::request);
  const RingLayout response = cnc_.path(1).ring_layout(sim::channel::response);
  write_bytes(request.buffers, {0x41, 0x01, 1, 0, 2, 0, 7, 0, 8, 0, 9, 0, 0xaa, 0xbb});
  write16(0, window_space, window_base + request.slot_array, 14);
  write16(0, window_space, window_base + request.index_block + 2, 1);
  write16(0, request.doorbell_space, request.doorbell, 1);
  EXPECT_EQ(read16(0, window_space, window_base + response.index_block), 0);  // not yet served

  sim_->run_once(0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].code, 321);
  EXPECT_EQ(received[0].arguments, (std::array<uint16_t, 3>{7, 8, 9}));
  EXPECT_EQ(received[0].data, (std::vector<uint8_t>{0xaa, 0xbb}));
  EXPECT_EQ(sim_->server(0)->received(), 0u);  // handed on, not kept

  // The response: CNC index 1, and {code, status 0, length 2, the data} in slot 0.
  EXPECT_EQ(read16(0, window_space, window_base + response.index_block), 1);
  EXPECT_EQ(read16(0, window_space, window_base + response.slot_array), 8);
  uint8_t answer[8] = {};
  ASSERT_TRUE(device_->read(position(0, window_space, window_base + response.buffers), answer, 8));
  EXPECT_EQ(std::vector<uint8_t>(answer, answer + 8),
            (std::vector<uint8_t>{0x41, 0x01, 0, 0, 2, 0, 0xaa, 0xbb}));
}

TEST_F(SharedSimulatorTest, DelayedAnswerComesWhenItsTimeIsDueAndHoldsBackTheNextOne) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  sim_->server(0)->answer(321, Answer::ok({0x11}).after_time(50));
  const RingLayout request = cnc_.path(1).ring_layout(sim::channel::request);
  const RingLayout response = cnc_.path(1).ring_layout(sim::channel::response);
  auto post = [&](uint16_t slot, uint16_t code) {
    write_bytes(request.buffers + slot * request.buffer_size,
                {uint8_t(code), uint8_t(code >> 8), 1, 0, 0, 0});
    write16(0, window_space, window_base + request.slot_array + 8u * slot, 6);
    write16(0, window_space, window_base + request.index_block + 2, uint16_t(slot + 1));
    write16(0, request.doorbell_space, request.doorbell, uint16_t(slot + 1));
  };
  auto responses = [&] { return read16(0, window_space, window_base + response.index_block); };
  post(0, 321);
  post(1, 322);  // answered at once, but behind the delayed one
  sim_->run_once(0);
  EXPECT_EQ(sim_->server(0)->next_due_ms(), 50u);
  EXPECT_EQ(responses(), 0);
  clock.advance(49);
  sim_->run_once(0);
  EXPECT_EQ(responses(), 0);
  clock.advance(1);
  sim_->run_once(0);
  EXPECT_EQ(responses(), 2);
  EXPECT_EQ(sim_->server(0)->next_due_ms(), std::nullopt);
  platform::set_clock(nullptr);
}

TEST_F(SharedSimulatorTest, LostLinkReadsAllOnesOutsideTheBoardsOwnSpaces) {
  sim_->board().set_link_up(0, false);
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), 0xffff);
  EXPECT_EQ(read16(0, board_area, window_space_code_word), default_window_space_code);
  EXPECT_EQ(read16(0, board_registers, link_register_addr), cnc_ready_bit);
  EXPECT_EQ(read16(1, 0x55, 0), 0);  // other nodes keep their link
  sim_->board().set_link_up(0, true);
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), CncImage::default_directory_count);
}

TEST_F(SharedSimulatorTest, ControlCallsAnswerAsTheInProcessBoard) {
  sim_->set_board_type(1);
  struct Case {
    uint32_t code;
    uint32_t node;
    int32_t expected;
  };
  const Case cases[] = {
      {SimBoard::nt_check_driver, 0, 0},      {SimBoard::w9x_check_driver, 0, 0},
      {SimBoard::nt_board_type, 0, 1},        {SimBoard::w9x_board_type, 5, 1},
      {SimBoard::nt_port_base, 3, 0x360},     {SimBoard::w9x_port_base, 0, 0x300},
      {SimBoard::w9x_driver_level, 0, 2},     {SimBoard::nt_read_screen, 0, 0},
      {SimBoard::nt_board_type, 8, -0x10000}, {0x12345678, 0, -0x10000},
  };
  for (const Case& c : cases) EXPECT_EQ(query(c.code, c.node), c.expected) << std::hex << c.code;

  const uint32_t screen = 7;
  EXPECT_TRUE(device_->control(SimBoard::nt_select_screen, &screen, 4, nullptr, 0, nullptr));
  EXPECT_EQ(query(SimBoard::w9x_read_screen), 7);

  sim_->set_driver_status(-5);
  EXPECT_EQ(query(SimBoard::nt_check_driver), -5);
  sim_->shared().set_serving(false);  // the simulator is stopping: the driver is unusable
  EXPECT_EQ(query(SimBoard::nt_check_driver), -1);
}

TEST_F(SharedSimulatorTest, PortCyclesReadAndWriteTheNodesSpaces) {
  const uint16_t base = 0x300 + 0x20 * 2;  // node 2
  sim_->board().node(2).poke16(0x55, 0x40, 0x5aa5);
  EXPECT_EQ(device_->port_in(base + 9, 1), 0x40u);  // alive, not busy
  device_->port_out(base + 4, 4, 0x55000040);
  device_->port_out(base + 8, 1, 0x82);  // read a word
  EXPECT_EQ(device_->port_in(base + 0, 2), 0x5aa5u);

  sim_->board().node(2).on_write(0x55, 0x80, 2, [](uint8_t, uint32_t, uint32_t) {});
  device_->port_out(base + 0, 2, 0x1234);
  device_->port_out(base + 4, 4, 0x55000080);
  device_->port_out(base + 8, 1, 0x02);  // write a word
  EXPECT_EQ(sim_->board().node(2).peek16(0x55, 0x80), 0x1234);
  EXPECT_EQ(sim_->run_once(0), 1u);  // the write's notice

  EXPECT_EQ(device_->port_in(0x100, 1), 0xffu);  // no board there
  sim_->board().set_link_up(2, false);
  EXPECT_EQ(device_->port_in(base + 9, 1), 0x00u);
}

TEST_F(SharedSimulatorTest, NoticesOfAStoppedSimulatorAreDroppedWithoutWaiting) {
  sim_->board().node(0).on_write(0x55, 0x100, 2, [](uint8_t, uint32_t, uint32_t) {});
  sim_->shared().set_serving(false);
  for (int i = 0; i < 3; ++i) write16(0, 0x55, 0x100, 1);
  EXPECT_EQ(sim_->shared().head().notices_dropped, 3u);
  EXPECT_EQ(sim_->run_once(0), 0u);
}

TEST_F(SharedSimulatorTest, StoppedSimulatorLeavesEveryLinkDownAndTheBoardDead) {
  const RingLayout request = cnc_.path(1).ring_layout(sim::channel::request);
  sim_.reset();  // the device keeps its mapping of the removed object
  EXPECT_EQ(read16(0, board_registers, link_register_addr) & link_up_bit, 0);
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), 0xffff);
  EXPECT_EQ(read16(0, board_area, window_space_code_word), default_window_space_code);
  EXPECT_EQ(query(SimBoard::nt_check_driver), -1);
  write16(0, request.doorbell_space, request.doorbell, 1);  // nobody to notice it: no wait
  EXPECT_EQ(read16(5, board_registers, link_register_addr) & link_up_bit, 0);
}

TEST_F(SharedSimulatorTest, ReaderFindsAGoneSimulatorAtItsNextLifeCheck) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  device_ = platform::open_device(shared_board::device_name);
  ASSERT_NE(device_, nullptr);
  const uint16_t up = link_up_bit | cnc_ready_bit;
  // The simulator no longer serves, but its links still read as up (as after a SIGKILL).
  sim_->shared().set_serving(false);
  EXPECT_EQ(read16(0, board_registers, link_register_addr), up);  // not looked at yet
  clock.advance(150);
  EXPECT_EQ(read16(0, board_registers, link_register_addr), up);
  clock.advance(100);
  EXPECT_EQ(read16(0, board_registers, link_register_addr), 0);  // found out
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), 0xffff);
  EXPECT_EQ(query(SimBoard::nt_check_driver), -1);
  sim_->shared().set_serving(true);  // once gone, always gone
  clock.advance(1000);
  EXPECT_EQ(read16(0, board_registers, link_register_addr), 0);
  platform::set_clock(nullptr);
}

// A request engine waiting for an answer polls the response ring only: those reads find a gone
// simulator too, so the wait ends with the link instead of the engine's time-out.
TEST_F(SharedSimulatorTest, RingPollerFindsAGoneSimulatorWithoutReadingTheBoardRegisters) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  device_ = platform::open_device(shared_board::device_name);
  ASSERT_NE(device_, nullptr);
  const uint16_t before = read16(0, window_space, window_base + 0x1c);
  ASSERT_NE(before, 0xffff);
  sim_->shared().set_serving(false);
  clock.advance(150);
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), before);  // not looked at yet
  clock.advance(100);
  EXPECT_EQ(read16(0, window_space, window_base + 0x1c), 0xffff);  // found out
  EXPECT_EQ(read16(0, board_registers, link_register_addr), 0);
  platform::set_clock(nullptr);
}

TEST(SharedBoard, LifeLockTellsWhetherTheSimulatorLives) {
  std::string error;
  auto sim = SharedSimulator::create(error);
  ASSERT_NE(sim, nullptr) << error;
  sim->start_serving();
  auto user = shared_board::SharedBoard::open();
  ASSERT_NE(user, nullptr);
  EXPECT_TRUE(user->simulator_alive());
  EXPECT_TRUE(user->simulator_alive());  // asking changes nothing
  sim.reset();
  EXPECT_FALSE(user->simulator_alive());
  EXPECT_FALSE(user->simulator_alive());
}

}  // namespace
}  // namespace kelvo::sim
