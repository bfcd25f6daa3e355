// A simulated CNC with the screen handlers (sim/screens_handlers.h), the library attached and a
// handle open: the fixture of the screen and screen display program tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/screens_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis::test {

class ScreensTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Writes the CNC to node 0, serves it and opens a handle on `path`.
  void open(uint16_t path = 1) {
    for (uint16_t p = 1; p <= sim::CncImage::max_paths; ++p) {
      if (!cnc.has_path(p)) continue;
      sim::ParamBuilder builder(cnc, p);  // the option byte that opens the gate
      builder.add({.number = 9968, .type = 0, .values = {1}});
      builder.build();
    }
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    screens = sim::install_screen_handlers(*server, mem(), decl);
    h = open_handle();
    ASSERT_NE(h, 0);
    if (path != 1) {
      ASSERT_EQ(cnc_setpath(h, static_cast<int16_t>(path)), 0);
    }
  }

  sim::BusMemory& mem() { return board_->node(0); }
  core::connection* conn() { return connection_of(h); }

  sim::CncImage cnc = sim::CncImage::mill();
  sim::ScreenDecl decl;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::ScreenCnc> screens;
  uint16_t h = 0;
};

}  // namespace kelvo::diagnosis::test
