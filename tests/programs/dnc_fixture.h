// A simulated CNC serving the DNC ring of path 1 (its runner takes and runs what the PC
// writes), the library attached with the real handle open, and a handle on it: the fixture of
// the DNC tests. A test lays out the ring (record ring by default, byte ring with byte_ring),
// a DNC2 block or the DNC tables, opens, calls the export and compares the ring, the runner's
// log and the requests the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "programs/transfer_state.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/dnc_data.h"
#include "sim/dnc_handlers.h"
#include "sim/param_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {

class DncTest : public core::test::OpenTest {
 public:
  void TearDown() override {
    runners.clear();
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // The DNC ring as a byte ring of `size` bytes with the CNC's and the PC's indexes.
  void byte_ring(uint16_t size, uint16_t read = 0, uint16_t write = 0) {
    sim::lay_dnc_byte_ring(cnc.path(1), size, read, write);
  }

  // Writes the CNC (with the option byte that opens the DNC calls), serves it, opens a handle.
  void open() {
    sim::ParamBuilder params(cnc, 1);
    params.add({.number = 9968, .type = 0, .values = {1}});
    params.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    runners = sim::install_dnc_handlers(*server, mem(), {1});
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  sim::RingLayout layout() { return sim::ring_layout_in(mem(), 1, sim::channel::dnc); }
  sim::RingView ring() { return {mem(), layout()}; }
  sim::DncRunner& runner() { return *runners.at(1); }

  // The byte ring of path 1 as the CNC holds it.
  static constexpr uint32_t base = sim::dnc::byte_ring_segments;
  uint16_t read_index() { return mem().window16(base + sim::dnc::byte_read_index); }
  uint16_t write_index() { return mem().window16(base + sim::dnc::byte_write_index); }
  std::string byte_data(uint32_t from, uint32_t n) {
    std::string out(n, '\0');
    mem().peek_bytes(sim::window_space, sim::window_base + base + sim::dnc::byte_data + from,
                     out.data(), n);
    return out;
  }

  // The DNC2 block of path 1 (laid by sim::lay_dnc2_block at `block`).
  uint16_t block_word(uint32_t offset) { return mem().window16(block + offset); }
  uint32_t block_long(uint32_t offset) { return mem().window32(block + offset); }

  core::connection& conn() { return *connection_of(h); }
  bool dnc_open() { return conn().dnc_active != 0 || transfers_of(conn()).dnc_path != 0; }
  int dnc_lock_count() {
    return with_connection(h, [] { return core::held_count(core::dnc_channel); });
  }

  sim::CncImage cnc = sim::CncImage::mill();  // its DNC ring: 8 records of 256 bytes
  uint32_t block = 0;
  std::unique_ptr<sim::CncServer> server;
  std::map<uint16_t, std::shared_ptr<sim::DncRunner>> runners;
  uint16_t h = 0;
};

// A program as an application feeds it.
inline const std::string program_text = "%\nO0100\nG90G01X10.Y5.F200\nM30\n%";

}  // namespace kelvo::programs::test
