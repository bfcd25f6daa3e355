// The laser preset on the simulated board, served with its request handlers, the library
// attached and a handle open on it: the fixture of the laser tests. A test may change the
// machine before it is built and the image before it is written.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis::test {

class LaserTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Builds the machine (the laser preset unless given), lets `change` alter the image, serves it
  // and opens a handle.
  void open(sim::Preset preset = sim::Preset::laser,
            const std::function<void(sim::CncImage&)>& change = {}) {
    machine = sim::make_machine(preset);
    cnc = machine.build();
    if (change) change(cnc);
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }
  sim::BusMemory& mem() { return board_->node(0); }

  sim::Machine machine;
  sim::CncImage cnc;
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

}  // namespace kelvo::diagnosis::test
