// A simulated CNC with a PMC laid out by the test, the library attached with the real handle
// open, and a handle on it: the fixture of the PMC tests. A test arranges the PMC (areas, keep
// memory, title), opens, calls the export and compares the record and what reached the CNC.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/pmc_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::pmc::test {

using sim::CncImage;
using sim::PmcBuilder;
using bytes = std::vector<uint8_t>;

class PmcTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    core::test::OpenTest::TearDown();
  }

  // Path 1's PMC, made on first use (the builder replaces the preset's PMC).
  PmcBuilder& pmc() {
    if (!pmc_) pmc_ = std::make_unique<PmcBuilder>(cnc);
    return *pmc_;
  }

  // Writes the CNC to node 0 and opens a handle on `path`.
  void open(int16_t path = 1) {
    pmc();
    h = open_on(cnc);
    ASSERT_NE(h, 0);
    if (path != 1) {
      ASSERT_EQ(cnc_setpath(h, path), 0);
    }
  }

  sim::BusMemory& mem() { return board_->node(0); }
  core::connection& conn() { return *connection_of(h); }

  CncImage cnc = CncImage::mill();
  std::unique_ptr<PmcBuilder> pmc_;
  uint16_t h = 0;
};

}  // namespace kelvo::pmc::test
