// A kelvo-sim preset on the simulated board, served with its request handlers as kelvo-sim
// serves it, the library attached and a handle open on it: the fixture of the tests that run
// exports against the presets.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::core::test {

class PresetTest : public OpenTest {
 protected:
  void TearDown() override {
    server_.reset();
    OpenTest::TearDown();
  }
  // The handle, or 0 when the open failed.
  uint16_t open_preset(sim::Preset preset) {
    const sim::Machine machine = sim::make_machine(preset);
    const sim::CncImage cnc = machine.build();
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server_, board_->node(0));
    return open_handle();
  }
  std::unique_ptr<sim::CncServer> server_;
};

}  // namespace kelvo::core::test
