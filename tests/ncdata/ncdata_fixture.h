// The family fixture of the NC data tests: a simulated CNC arranged with the builders (its
// parameters and diagnosis data listed per path), served by a CncServer that applies parameter
// writes, the library attached and a handle opened on it. A test arranges the CNC, calls open(),
// calls the export, and compares the record and the requests the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/macro_handlers.h"
#include "sim/param_builder.h"
#include "sim/param_write_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"
#include "tests/core/param_fixture.h"

namespace kelvo::ncdata::test {

using sim::DiagSpec;
using sim::ParamSpec;
using sim::ValueKind;

// The 9968 byte with bit 0 set: the optional calls (the high-speed reads) are open.
inline const ParamSpec option_on{.number = 9968, .type = 1, .values = {0x01}};

class NcdataTest : public core::test::OpenTest {
 protected:
  // Builds the listed data into the image, writes it to node 0, serves it and opens a handle.
  void open() {
    for (auto& [path, decls] : params) {
      sim::ParamBuilder builder(cnc, path);
      for (const ParamSpec& s : decls) builder.add(s);
      if (max_gap[path] != 0) builder.max_gap(max_gap[path]);
      for (const Route& r : routes[path]) builder.route(r.first, r.last, r.table, r.base_offset);
      builder.build();
    }
    for (auto& [path, decls] : diags) {
      sim::DiagBuilder builder(cnc, path);
      for (const DiagSpec& s : decls) builder.add(s);
      builder.build();
    }
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_param_write_handlers(*server, board_->node(0));
    sim::install_macro_handlers(*server, board_->node(0));
    handle = open_handle();
  }
  // Serves a kelvo-sim preset as kelvo-sim does (its data and every family's handlers) and opens
  // a handle on it.
  void open_preset(sim::Preset preset) {
    const sim::Machine machine = sim::make_machine(preset);
    cnc = machine.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    handle = open_handle();
  }
  void TearDown() override {
    server.reset();
    core::test::OpenTest::TearDown();
  }

  sim::CncImage cnc = sim::CncImage::mill();          // 8 axis slots, 3 controlled axes, 1 spindle
  std::map<uint16_t, std::vector<ParamSpec>> params;  // by path
  std::map<uint16_t, std::vector<DiagSpec>> diags;    // by path
  std::map<uint16_t, uint16_t> max_gap;               // by path; 0: the builder's default
  struct Route {  // numbers first..last laid into another table (the fallback tables)
    uint16_t first, last, table, base_offset;
  };
  std::map<uint16_t, std::vector<Route>> routes;  // parameter routes by path
  std::unique_ptr<sim::CncServer> server;
  uint16_t handle = 0;
};

// Bytes of a record: number, axis byte, type byte, then the values at `size` bytes each.
using kelvo::testing::record_bytes;

// A record padded with `fill` to a multiple of 4 bytes, as the range reads and the multi-writes
// lay them out.
inline std::vector<uint8_t> padded(std::vector<uint8_t> record, uint8_t fill = 0) {
  while (record.size() % 4 != 0) record.push_back(fill);
  return record;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace kelvo::ncdata::test
