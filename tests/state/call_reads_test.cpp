// What one exported call reads of the CNC's description of its memory it reads once, also while
// a worker calls another export for every value; the next call reads it afresh.
#include <gtest/gtest.h>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

class CallReads : public StateTest {
 protected:
  // Reads of a word of path 1's window since the log was cleared.
  int window_reads(uint32_t offset) {
    int n = 0;
    for (const sim::SimBoard::Access& a : board_->log())
      if (a.kind == sim::SimBoard::Access::Kind::Read && a.space == core::cnc_window_space &&
          a.addr == core::cnc_window_base + offset)
        ++n;
    return n;
  }
};

TEST_F(CallReads, AScaledPositionReadReadsTheMachineTypeAndTheDirectoryOnce) {
  // Doubling on: every axis value asks the PMC for F296 through pmc_rdpmcrng.
  cnc.path(1).table(16, {11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0});
  f296(0x07);
  byte_param(9906, 0x20);
  axis_params(1006, {0, 0, 0});
  open();
  const uint32_t machining_kind = core::current_connection()->system_info_address + 0x18;
  const uint32_t directory_count = core::window_header::directory_count;
  kv_axis_values r{};
  board_->clear_log();
  ASSERT_EQ(cnc_absolute(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(r.values[0], 2 * 11);  // scaled
  EXPECT_EQ(window_reads(machining_kind), 1);
  EXPECT_EQ(window_reads(directory_count), 1);
  ASSERT_EQ(cnc_absolute(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(window_reads(machining_kind), 2) << "the next call reads them again";
  EXPECT_EQ(window_reads(directory_count), 2);
}

}  // namespace
}  // namespace kelvo::state::test
