// A simulated board holding a CNC image, and a current connection loaded with a path's tables as
// the open and a path change would load them (path offset, ring descriptors, system info
// address).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/directory.h"
#include "core/rings.h"
#include "sim/cnc_image.h"
#include "tests/core/board_fixture.h"

namespace kelvo::testing {

class ImageTest : public ::testing::Test, public BoardFixture {
 protected:
  void SetUp() override {
    attach(Transport::device);
    enter_call();
  }
  void TearDown() override { detach(); }

  // Writes the image to node 0 and makes path p current with its tables loaded.
  void load(const sim::CncImage& image, uint16_t p = 1) {
    image.write_to(board->node(0));
    select(p);
  }
  void select(uint16_t p) {
    conn->current_path = p;
    conn->path_offset = uint32_t(p - 1) << 16;
    core::load_ring_descriptors();
    core::load_system_info_address();
  }

  sim::BusMemory& mem() { return board->node(0); }

  // Reads the board saw in one bus space.
  int reads_in_space(uint8_t space) const {
    int n = 0;
    for (const auto& a : bus_accesses()) n += a.kind == 'R' && a.space == space;
    return n;
  }
};

}  // namespace kelvo::testing
