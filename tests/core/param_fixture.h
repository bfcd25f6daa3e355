// A simulated CNC on node 0 with a connection current on one of its paths, switched there in full
// (window offset, ring descriptors, system information and PMC window of that path): the fixture
// of the parameter, parameter-cache and diagnosis tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "board_fixture.h"
#include "core/paths.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"

namespace kelvo::testing {

class ParamFixture : public ::testing::Test, public BoardFixture {
 protected:
  void SetUp() override { attach(Transport::device); }
  void TearDown() override { detach(); }

  // Copies the image into node 0 and makes `path` current.
  void load(uint16_t path = 1) {
    cnc.write_to(board->node(0));
    use_path(path);
  }
  void use_path(uint16_t path) { core::switch_to_path(path); }

  sim::CncImage cnc = sim::CncImage::mill();  // 8 axis slots, 3 controlled axes, 1 spindle
};

// A record as the readers write it: number, axis byte, type byte, then the values at `size`.
inline std::vector<uint8_t> record_bytes(uint16_t number, uint8_t axis, uint8_t type,
                                         const std::vector<int64_t>& values, uint32_t size) {
  std::vector<uint8_t> out = {uint8_t(number), uint8_t(number >> 8), axis, type};
  for (int64_t v : values) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (uint32_t i = 0; i < size; ++i) out.push_back(uint8_t(u >> (8 * i)));
  }
  return out;
}

}  // namespace kelvo::testing
