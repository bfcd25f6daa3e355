// A mill with the program transfer area and the CNC side of its ring, the library attached with
// the real handle open: the fixture of the transfer ring tests. A test arranges the ring (its
// indexes, mode, busy and error words through `ring`), calls the export and compares the header,
// the buffer and what the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/transfer_ring_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {

namespace tr = sim::transfer_ring;

class TransferRingTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    ring.reset();
    server.reset();
    OpenTest::TearDown();
  }

  // Lays the area with a buffer of `size` bytes (none when 0), serves the CNC and opens a handle.
  void open(uint32_t size = 4096, std::string offered = "%\nO0001\nG00X0\nM30\n%") {
    if (size != 0) cnc.transfer_area(5, size);
    serve_and_open(std::move(offered));
    ASSERT_EQ(size == 0, ring == nullptr);
  }
  // Serves the CNC as `cnc` lays it and opens a handle.
  void serve_and_open(std::string offered = {}) {
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    ring = sim::install_transfer_ring_handlers(*server, mem(), std::move(offered));
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }

  // The indexes as they stand in the header, and set there by the CNC.
  uint32_t write_index() const { return ring->header_long(tr::write_index); }
  uint32_t read_index() const { return ring->header_long(tr::read_index); }
  void set_indexes(uint32_t w, uint32_t r) {
    ring->set_header_long(tr::write_index, w);
    ring->set_header_long(tr::read_index, r);
  }

  // Bytes of the data buffer.
  std::string buffer_bytes(uint32_t at, uint32_t n) {
    std::string out(n, '\0');
    mem().peek_bytes(5, ring->data_address() + at, out.data(), n);
    return out;
  }
  void set_buffer_bytes(uint32_t at, const std::string& bytes) {
    mem().poke_bytes(5, ring->data_address() + at, bytes.data(), bytes.size());
  }

  uint16_t detail() {
    kv_detail_error d{};
    EXPECT_EQ(cnc_getdtailerr(h, &d), 0);
    return static_cast<uint16_t>(d.number);
  }

  sim::CncImage cnc = sim::CncImage::mill();
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::TransferRingCnc> ring;
  uint16_t h = 0;
};

// A run of n distinct bytes starting at `seed`.
inline std::string pattern(size_t n, uint8_t seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('!' + (seed + i) % 90);
  return s;
}

}  // namespace kelvo::programs::test
