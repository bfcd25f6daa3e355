// End to end through the exported calls, on each simulated machine and each board: open a
// handle, walk its paths, write and read PMC ranges, read the axis figures and the detail codes,
// and free the handle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "sim/sim_board.h"
#include "tests/core/attached_fixture.h"

namespace kelvo::e2e {
namespace {

using sim::CncImage;

// case_name turns these values into indexes of its name table, so the order here and there must
// match.
enum class Board { type2_device, type1_device, type2_ports };

// One simulated CNC and what the tests expect of it; highest is the largest path number, not a
// count, so the loader machine has three paths but highest 6.
struct Machine {
  const char* name;
  CncImage (*preset)();
  std::vector<int16_t> paths;  // the paths cnc_setpath accepts
  int16_t highest;
};

// Gives with_loader, which takes an argument, the argument-free signature that Machine::preset
// needs.
CncImage loader_cnc() { return CncImage::with_loader(2); }

const Machine machines[] = {
    {"Mill", &CncImage::mill, {1}, 1},
    {"Lathe", &CncImage::lathe, {1}, 1},
    {"TwoPaths", &CncImage::two_path, {1, 2}, 2},
    {"Loader", &loader_cnc, {1, 5, 6}, 6},
};

struct E2eCase {
  Machine machine;
  Board board;
};

// Joins machine and board into the test's name, for example "LoaderType2Ports"; gtest requires
// these names to be unique and free of spaces.
std::string case_name(const ::testing::TestParamInfo<E2eCase>& info) {
  static const char* boards[] = {"Type2", "Type1", "Type2Ports"};
  return std::string(info.param.machine.name) + boards[static_cast<int>(info.param.board)];
}

// Crosses the four machines with the three boards, which makes twelve cases.
std::vector<E2eCase> all_cases() {
  std::vector<E2eCase> cases;
  for (const Machine& m : machines)
    for (Board b : {Board::type2_device, Board::type1_device, Board::type2_ports})
      cases.push_back({m, b});
  return cases;
}

// The PMC record of a range: header, then the bytes.
std::vector<uint8_t> pmc_record(int16_t type, uint16_t first, uint16_t last,
                                const std::vector<uint8_t>& data = {}) {
  // The header is four 16-bit words, 8 bytes, so a range of two bytes makes a record of 10, the
  // length the tests pass when reading.
  std::vector<uint8_t> r(8 + data.size());
  const int16_t head[4] = {type, 0, static_cast<int16_t>(first), static_cast<int16_t>(last)};
  std::memcpy(r.data(), head, sizeof head);
  std::memcpy(r.data() + 8, data.data(), data.size());
  return r;
}
constexpr int16_t pmc_r = 5;

class Presets : public core::test::AttachedTest, public ::testing::WithParamInterface<E2eCase> {
 protected:
  void SetUp() override {
    // Keeps the base fixture from attaching, because the OS version, board type and CNC memory
    // must be in place first; this method attaches itself as its last step.
    attach_in_setup_ = false;
    AttachedTest::SetUp();
    core::reset_open_steps();  // the library's own open
    const E2eCase& c = GetParam();
    // The ports case differs from type2_device only in the reported OS version; the board type
    // stays 2.
    if (c.board == Board::type2_ports) {
      platform::OsVersion version;
      version.major = 4;
      version.platform_id = platform::platform_9x;
      platform::set_os_version(version);
    }
    board_->board_type = c.board == Board::type1_device ? 1 : 2;

    CncImage cnc = c.machine.preset();
    sim::ParamBuilder(cnc).add({.number = 9968, .type = 1, .values = {1}}).build();
    sim::PmcBuilder(cnc).area('F', 0, 200).area('R', 0, 100);
    // Of the machines here only the loader one has paths in this range, 5 and 6; each gets an R
    // area large enough for the addresses the tests use.
    for (uint16_t p = 5; p <= 8; ++p)
      if (cnc.has_path(p)) sim::PmcBuilder(cnc, p).area('R', 0, 100);
    cnc.write_to(board_->node(0));
    ASSERT_EQ(core::process_attach(core::test::test_module_handle), 1);
  }
};

TEST_P(Presets, OpenWalkThePathsAndFree) {
  const Machine& m = GetParam().machine;
  uint16_t h = 0;
  ASSERT_EQ(cnc_allclibhndl2(0, &h), 0);

  int16_t path = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h, &path, &highest), 0);
  EXPECT_EQ(path, 1);
  EXPECT_EQ(highest, m.highest);

  for (int16_t p : m.paths) {
    SCOPED_TRACE("path " + std::to_string(p));
    ASSERT_EQ(cnc_setpath(h, p), 0);
    ASSERT_EQ(cnc_getpath(h, &path, &highest), 0);
    EXPECT_EQ(path, p);

    // Paths 1 to 4 share path 1's PMC; each loader path has its own.
    const auto value = static_cast<uint8_t>(p >= 5 ? 0x50 + p : 0x11);
    // Path 2 writes nothing and must read back the 0x11 that path 1 left, so path 1 has to come
    // first in the list. Loader paths write values of their own, 0x55 and 0x56, which would expose
    // a mix-up between PMCs.
    if (p == 1 || p >= 5) {
      const std::vector<uint8_t> out = pmc_record(pmc_r, 10, 11, {value, 0x22});
      ASSERT_EQ(pmc_wrpmcrng(h, static_cast<uint16_t>(out.size()), out.data()), 0);
    }
    std::vector<uint8_t> in(10);
    ASSERT_EQ(pmc_rdpmcrng(h, pmc_r, 0, 10, 11, 10, in.data()), 0);
    EXPECT_EQ(in, pmc_record(pmc_r, 10, 11, {value, 0x22}));

    int16_t figures = 0;
    int16_t input[10] = {}, output[10] = {};
    EXPECT_EQ(cnc_getfigure(h, 0, &figures, input, output), 0);
    EXPECT_GT(figures, 0);
  }
  // One past the highest path is refused with 11: path 2 on the mill, path 7 on the loader
  // machine.
  EXPECT_EQ(cnc_setpath(h, static_cast<int16_t>(m.highest + 1)), 11);

  // Starts at -1 so that the zeros expected below can only come from the call.
  kv_detail_error detail{-1, -1};
  EXPECT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 0);
  EXPECT_EQ(detail.data, 0);
  EXPECT_EQ(cnc_getdtailerr2(h, &detail), 1) << "it does not explain cnc_getdtailerr";

  EXPECT_EQ(cnc_freelibhndl(h), 0);
  // The freed handle must no longer be accepted.
  EXPECT_EQ(cnc_getpath(h, &path, &highest), -8);

  bool port_cycles = false;
  // A single port access sets the flag, so the other two boards must show none at all in the log.
  for (const sim::SimBoard::Access& a : board_->log()) port_cycles |= a.via_port;
  EXPECT_EQ(port_cycles, GetParam().board == Board::type2_ports);
}

// Threads of one process each open a handle of their own on the same CNC and use it at the same
// time: each reads back what it wrote, and the ThreadSanitizer build checks that they share no
// unguarded state.
TEST_P(Presets, ThreadsWithHandlesOfTheirOwnDoNotMeet) {
  constexpr int threads = 4;
  constexpr int rounds = 20;
  const Machine& m = GetParam().machine;
  std::atomic<int> failures{0};
  auto work = [&](int t) {
    // Each thread has two bytes to itself, 20 and 21 for thread 0 up to 26 and 27 for thread 3, so
    // shared PMC memory causes no false mismatch.
    const auto address = static_cast<uint16_t>(20 + 2 * t);
    uint16_t h = 0;
    if (cnc_allclibhndl2(0, &h) != 0) {
      ++failures;
      return;
    }
    for (int round = 0; round < rounds; ++round) {
      // Cycles through the paths, on the loader machine 1, 5, 6, 1 and so on, so threads are often
      // on different paths at once.
      const int16_t p = m.paths[static_cast<std::size_t>(round) % m.paths.size()];
      // Differs in every round of a thread, so a stale read shows up; the largest is 16 * 3 + 19 =
      // 67, which fits a byte.
      const auto value = static_cast<uint8_t>(16 * t + round);
      const std::vector<uint8_t> out = pmc_record(pmc_r, address, address + 1, {value, 0x5a});
      std::vector<uint8_t> in(10);
      int16_t path = 0, highest = 0, figures = 0;
      int16_t input[10] = {}, output[10] = {};
      // Stops at the first step that fails, so a bad round counts as one failure and the next
      // round still runs.
      const bool ok = cnc_setpath(h, p) == 0 && cnc_getpath(h, &path, &highest) == 0 && path == p &&
                      pmc_wrpmcrng(h, static_cast<uint16_t>(out.size()), out.data()) == 0 &&
                      pmc_rdpmcrng(h, pmc_r, 0, address, address + 1, 10, in.data()) == 0 &&
                      in == out && cnc_getfigure(h, 0, &figures, input, output) == 0;
      if (!ok) ++failures;
    }
    if (cnc_freelibhndl(h) != 0) ++failures;
  };
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) running.emplace_back(work, t);
  // The threads use this function's locals by reference, so they must end before it returns and
  // before the count is final.
  for (std::thread& t : running) t.join();
  EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, Presets, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace kelvo::e2e
