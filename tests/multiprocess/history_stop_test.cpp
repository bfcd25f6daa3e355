// The operator message history's stop, held by one handle of a node across processes through
// the shared block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/presets.h"
#include "tests/multiprocess/fixture.h"

namespace kelvo::testing {
namespace {

// The simulator's node 0 as kelvo-sim's mill: its histories and their request handlers.
void serve_mill_preset(sim::SharedSimulator& s) {
  const sim::Machine m = sim::make_machine(sim::Preset::mill);
  sim::CncServer& server = s.add_cnc(0, m.build());
  sim::install_handlers(m, server, s.board().node(0));
}

// A process that opens a handle, then on each start signal runs one step and reports its
// result.
int run_steps(int fd, const StartSignal& go, const std::vector<int16_t (*)(uint16_t)>& steps) {
  uint16_t h = 0;
  if (attach_and_open(fd, h) != 0) return 1;
  report(fd, "open");
  for (auto step : steps) {
    if (!go.wait()) return 2;
    report(fd, std::to_string(step(h)));
  }
  cnc_freelibhndl(h);
  core::process_detach();
  return 0;
}

TEST_F(MultiProcessTest, OperatorMessageHistoryStopIsOneForAllProcesses) {
  start_simulator(serve_mill_preset);
  StartSignal go_first, go_second;
  ChildProcess first = ChildProcess::fork([&](int fd) {
    return run_steps(fd, go_first, {cnc_stopomhis, cnc_startomhis});
  });
  ChildProcess second = ChildProcess::fork([&](int fd) {
    return run_steps(fd, go_second, {cnc_stopomhis, cnc_stopomhis, cnc_startomhis});
  });
  ASSERT_EQ(first.read_line(), "open");
  ASSERT_EQ(second.read_line(), "open");

  go_first.release(1);
  EXPECT_EQ(first.read_line(), "0") << "the first process stops the history";
  go_second.release(1);
  EXPECT_EQ(second.read_line(), "1") << "the second is refused while the first holds it";
  go_first.release(1);
  EXPECT_EQ(first.read_line(), "0") << "the first restarts it";
  go_second.release(1);
  EXPECT_EQ(second.read_line(), "0") << "now the second may stop it";
  go_second.release(1);
  EXPECT_EQ(second.read_line(), "0");
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);

  std::vector<uint16_t> codes;
  for (const LoggedRequest& r : stop_simulator())
    if (r.code >= 634 && r.code <= 636) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<uint16_t>{634, 635, 634, 635})) << "a refused stop sends nothing";
}

}  // namespace
}  // namespace kelvo::testing
