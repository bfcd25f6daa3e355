// What one exported call reads of the CNC's description of its memory it reads once, also while
// a worker calls another export for every value; the next call reads it afresh.
#include <gtest/gtest.h>

#include "core/directory.h"
#include "core/memory.h"
#include "kelvo32.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {
namespace {

class CallReads : public StateTest {
 protected:
  // Reads of the directory's entry count word of path 1 since the log was cleared.
  int directory_count_reads() {
    int n = 0;
    for (const sim::SimBoard::Access& a : board_->log())
      if (a.kind == sim::SimBoard::Access::Kind::Read && a.space == core::cnc_window_space &&
          a.addr == core::cnc_window_base + core::window_header::directory_count)
        ++n;
    return n;
  }
};

TEST_F(CallReads, AScaledPositionReadReadsTheDirectoryOnce) {
  // Doubling on: every axis value asks the PMC for F296 through pmc_rdpmcrng.
  f296(0x07);
  byte_param(9906, 0x20);
  axis_params(1006, {0, 0, 0});
  open();
  kv_axis_values r{};
  board_->clear_log();
  ASSERT_EQ(cnc_absolute(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(directory_count_reads(), 1);
  ASSERT_EQ(cnc_absolute(h, -1, sizeof r, &r), 0);
  EXPECT_EQ(directory_count_reads(), 2) << "the next call reads the directory again";
}

}  // namespace
}  // namespace kelvo::state::test
