// A simulated CNC whose request service answers every request with status 0 unless a test
// installs the CNC side of a byte channel, the library attached with the real handle open, and a
// handle on it: the fixture of the servo data transfer, graphics command and remote diagnosis
// tests. A test arranges the CNC's memory, calls the export and compares what the library
// copied, what it left in CNC memory and the requests the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kelvo32.h"
#include "sim/byte_ring.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis::test {

using bytes = std::vector<uint8_t>;

class ByteChannelTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Writes the CNC to node 0 with the option byte opening the gate, serves it and opens a handle.
  void open() {
    sim::ParamBuilder params(cnc, 1);
    params.add({.number = 9968, .type = 0, .values = {1}});
    params.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  sim::BusPlace table_place(uint16_t n) { return sim::place_of(sim::table_entry_in(mem(), 1, n)); }
  uint16_t word_at(const sim::BusPlace& p, uint32_t offset = 0) {
    return mem().peek16(p.space, p.address + offset);
  }
  void set_word(const sim::BusPlace& p, uint32_t offset, uint16_t v) {
    mem().poke16(p.space, p.address + offset, v);
  }
  void set_bytes(const sim::BusPlace& p, uint32_t offset, const bytes& b) {
    mem().poke_bytes(p.space, p.address + offset, b.data(), b.size());
  }
  bytes bytes_at(const sim::BusPlace& p, uint32_t offset, size_t n) {
    bytes out(n);
    mem().peek_bytes(p.space, p.address + offset, out.data(), n);
    return out;
  }
  kv_detail_error details() {
    kv_detail_error d{};
    EXPECT_EQ(cnc_getdtailerr(h, &d), 0);
    return d;
  }

  sim::CncImage cnc = sim::CncImage::mill();
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

// n bytes counting up from `first`.
inline bytes counting(size_t n, uint8_t first = 0) {
  bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

}  // namespace kelvo::diagnosis::test
