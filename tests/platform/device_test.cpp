/*
 * Checks that a device opens by name only while its board is installed, and which last error each
 * failure leaves: 2 for an unknown name, the injected code for a fault.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "sim/sim_board.h"

namespace kelvo::platform {
namespace {

TEST(Device, OpensTheInstalledDeviceByName) {
  auto board = std::make_shared<sim::SimBoard>();
  board->install();
  EXPECT_EQ(open_device(sim::SimBoard::device_name), board);
  EXPECT_EQ(std::string(sim::SimBoard::device_name), "\\\\.\\ZADOZI");

  // Cleared first, so the 2 must come from the failed open.
  set_last_error(0);
  EXPECT_EQ(open_device("\\\\.\\OTHER"), nullptr);
  EXPECT_EQ(last_error(), 2u);

  inject_fault(Fault::OpenDevice, 5);
  EXPECT_EQ(open_device(sim::SimBoard::device_name), nullptr);
  EXPECT_EQ(last_error(), 5u);
  EXPECT_EQ(open_device(sim::SimBoard::device_name), board);  // the fault fired once

  board->uninstall();
  EXPECT_EQ(open_device(sim::SimBoard::device_name), nullptr);
  EXPECT_EQ(last_error(), 2u);
}

}  // namespace
}  // namespace kelvo::platform
