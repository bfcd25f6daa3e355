// The scenario kinds of the reserved channel's drive control value, the operator panel and the
// communication messages, read back through the calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/ring_records.h"
#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/scenario.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis {
namespace {

// Feeds short TOML scenarios to the simulated CNC and reads the values back through the library
// calls. The text passes through apply_scenario into a SimulatorSetup, machine 0 of that setup is
// built into cnc_, and a CncServer on the fixture's board must have its handlers before the handle
// opens. The other tests check which entries raise ScenarioError, and that request calls answer -6
// while this thread holds the request lock.
class PanelScenarioTest : public core::test::OpenTest {
 protected:
  // The server is built on the inherited board_, so it is destroyed before the base teardown runs.
  void TearDown() override {
    server_.reset();
    OpenTest::TearDown();
  }
  uint16_t open_scenario(const char* text) {
    sim::SimulatorSetup setup;
    setup.machines[0] = sim::make_machine(sim::Preset::mill);
    sim::apply_scenario(text, "panel.toml", setup, sim::Preset::mill);
    const sim::Machine& m = setup.machines.at(0);
    cnc_ = m.build();
    install(cnc_);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    sim::install_handlers(m, *server_, board_->node(0));
    return open_handle();
  }
  sim::CncImage cnc_;
  std::unique_ptr<sim::CncServer> server_;
};

TEST_F(PanelScenarioTest, LaysTheTablesTheCallsRead) {
  const uint16_t h = open_scenario(
      "[[node]]\nnumber = 0\n"
      "[[node.drive_control]]\nvalue = 9\n"
      "[[node.operator_panel]]\nswitches = [0, 1]\nsignals = [4]\nnames = [\"A\", \"LONGNAME\"]\n"
      "[[node.comm_messages]]\nlog = \"UP\"\noperation = [\"ONE\"]\nreceived = \"HELLO\"\n");
  uint16_t value = 0;
  ASSERT_EQ(cnc_srcsrddrvcp(h, &value), 0);
  EXPECT_EQ(value, 9);
  kv_opnl_general g{};
  ASSERT_EQ(cnc_rdopnlgnrl(h, 0xff, &g), 0);
  // The switches pack into bits by position: [0, 1] gives bit 0 clear and bit 1 set, hence 0x02.
  EXPECT_EQ(g.switches, 0x02);
  kv_opnl_names n{};
  ASSERT_EQ(cnc_rdopnlgsname(h, 0x03, &n), 0);
  // Names come back blank-padded to eight characters, so "A" gains seven blanks while "LONGNAME"
  // fills its field.
  EXPECT_STREQ(n.names[0], "A       ");
  EXPECT_STREQ(n.names[1], "LONGNAME");
  kv_opnl_signals s{};
  ASSERT_EQ(cnc_rdopnlsgnl(h, 0x01, &s), 0);
  EXPECT_EQ(s.signals[0], 4);
  std::vector<char> text(KV_COM_LOG_TEXT);
  ASSERT_EQ(cnc_rdcomlogmsg(h, text.data()), 0);
  EXPECT_STREQ(text.data(), "UP");
  ASSERT_EQ(cnc_rdcomopemsg(h, text.data()), 0);
  EXPECT_STREQ(text.data(), "ONE");
  int16_t waiting = 0;
  ASSERT_EQ(cnc_rdrcvstat(h, &waiting), 0);
  EXPECT_EQ(waiting, 1);
  ASSERT_EQ(cnc_rdrcvmsg(h, text.data()), 0);
  // Only the first five bytes are compared, so nothing is asserted about what follows the message.
  EXPECT_EQ(std::string(text.data(), 5), "HELLO");
}

TEST(PanelScenario, RefusesValuesThatDoNotFit) {
  // The entries break one rule apiece: 256 is one past a byte, a switch is 0 or 1, a name has at
  // most eight characters, six operation texts are too many, and "logs" is an unknown key.
  const char* bad[] = {
      "[[node.drive_control]]\nvalue = 256\n",
      "[[node.operator_panel]]\nswitches = [2]\n",
      "[[node.operator_panel]]\nnames = [\"NINECHARS\"]\n",
      "[[node.comm_messages]]\noperation = [\"1\", \"2\", \"3\", \"4\", \"5\", \"6\"]\n",
      "[[node.comm_messages]]\nlogs = \"x\"\n",
  };
  for (const char* entry : bad) {
    const std::string text = std::string("[[node]]\nnumber = 0\n") + entry;
    sim::SimulatorSetup setup;
    setup.machines[0] = sim::make_machine(sim::Preset::mill);
    EXPECT_THROW(sim::apply_scenario(text, "bad.toml", setup, sim::Preset::mill),
                 sim::ScenarioError)
        << text;
  }
}

}  // namespace
}  // namespace kelvo::diagnosis

namespace kelvo::diagnosis {
namespace {

// Every call that sends a request refuses with -6, sending nothing, while the calling thread
// already holds the request lock.
TEST_F(PanelScenarioTest, RequestCallsRefuseWhileThisThreadHoldsTheRequestLock) {
  const uint16_t h =
      open_scenario("[[node]]\nnumber = 0\n[[node.operator_panel]]\nswitches = [1]\n");
  // Without a reservation the channel calls would answer 1, which would hide the -6 under test.
  ASSERT_EQ(cnc_srcsrsvchnl(h), 0);
  // The reservation above was itself a request; dropping it lets the final check demand an empty
  // log.
  server_->clear_log();
  with_connection(h, [] { return core::take_lock(core::request_channel); });
  kv_srcs_id_info info{};
  const kv_opnl_general g{0, 1, 1};
  kv_opnl_names names{};
  names.mask = 1;
  const kv_opnl_signals signals{};
  std::vector<char> text(KV_COM_MSG_TEXT);
  EXPECT_EQ(cnc_srcsrdidinfo(h, 0, 0, 4, &info), -6);
  EXPECT_EQ(cnc_srcsstartrd(h, 0, 0), -6);
  EXPECT_EQ(cnc_srcsstopexec(h), -6);
  EXPECT_EQ(cnc_srcsfreechnl(h), -6);
  EXPECT_EQ(cnc_wropnlgnrl(h, &g), -6);
  EXPECT_EQ(cnc_wropnlgsname(h, &names), -6);
  EXPECT_EQ(cnc_wropnlsgnl(h, &signals), -6);
  EXPECT_EQ(cnc_rdrcvmsg(h, text.data()), -6);
  // The lock must be given back before the last call, whose 0 also shows that the refused
  // cnc_srcsfreechnl left the reservation in place.
  with_connection(h, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_TRUE(server_->log().empty());
  EXPECT_EQ(cnc_srcsfreechnl(h), 0);
}

}  // namespace
}  // namespace kelvo::diagnosis
