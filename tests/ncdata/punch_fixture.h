// The punch-press CNC of the zone and item-table tests: the family fixture with the machine type
// " P", the option byte, and the CNC answering request 189 from its item tables.
#pragma once

#include <cstring>
#include <vector>

#include "sim/punch_data.h"
#include "sim/punch_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {

class PunchTest : public NcdataTest {
 protected:
  void SetUp() override {
    NcdataTest::SetUp();
    cnc.path(1).info().machine_type = sim::two_chars(" P");
    params[1].push_back(option_on);
  }
  void open_punch() {
    open();
    sim::install_punch_handlers(*server, board_->node(0));
  }
  // A little-endian value of `width` bytes at (table space, address) as the CNC holds it now.
  int64_t cnc_value(uint32_t address, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t b = 0; b < width; ++b)
      v |= uint64_t{board_->node(0).peek8(sim::CncImage::table_space, address + b)} << (8 * b);
    return static_cast<int64_t>(v);
  }
  kv_detail_error detail() {
    kv_detail_error d{};
    EXPECT_EQ(cnc_getdtailerr(handle, &d), 0);
    return d;
  }
};

}  // namespace kelvo::ncdata::test
